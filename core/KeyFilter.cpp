#include <algorithm>
#include <utility>

#include "Functions.h"

namespace tarnela {

MemoryEditField::MemoryEditField(std::u16string text, int selStart, int selLength)
    : text_(std::move(text)), selStart_(0), selLength_(0) {
    const int size = static_cast<int>(text_.size());
    selStart_ = selStart < 0 ? size : std::min(selStart, size);
    SetSelLength(selLength);
}

void MemoryEditField::SetSelStart(int position) {
    selStart_ = std::clamp(position, 0, static_cast<int>(text_.size()));
    selLength_ = 0;
}

void MemoryEditField::SetSelLength(int length) {
    selLength_ = std::clamp(length, 0, static_cast<int>(text_.size()) - selStart_);
}

void MemoryEditField::SetSelText(std::u16string_view text) {
    text_.replace(static_cast<std::size_t>(selStart_), static_cast<std::size_t>(selLength_), text);
    selStart_ += static_cast<int>(text.size());
    selLength_ = 0;
}

void NumericKeyFilter(EditField& field, char16_t& key, bool allowMinus, bool noFraction,
                      char decimalSeparator) {
    constexpr char16_t kBackspace = 8;
    if ((key >= u'0' && key <= u'9') || key == kBackspace) return;

    if (allowMinus && key == u'-') {
        if (field.Text().find(u'-') != std::u16string::npos) key = 0;
        return;
    }

    if (noFraction || (key != u',' && key != u'.')) {
        key = 0;
        return;
    }

    // Both ',' and '.' become the locale's separator, inserted here so that
    // a leading one can get its "0".
    const char16_t separator = static_cast<unsigned char>(decimalSeparator);
    key = 0;
    if (field.Text().find(separator) != std::u16string::npos) return;
    field.SetSelText(std::u16string_view(&separator, 1));
    if (field.SelStart() == 1) {
        field.SetSelStart(0);
        field.SetSelLength(0);
        field.SetSelText(u"0");
        field.SetSelStart(2);
    }
}

}  // namespace tarnela
