#include "Functions.h"

namespace tarnela {

namespace {

// The text as it stands once the key has replaced the selection: what is
// left of it around the selection. A key is judged by that, not by the text
// it is about to overwrite.
std::u16string TextAroundSelection(const EditField& field)
{
    std::u16string text = field.Text();
    const auto start = static_cast<std::size_t>(field.SelStart());
    if (start < text.size()) text.erase(start, static_cast<std::size_t>(field.SelLength()));
    return text;
}

}  // namespace

void NumericKeyFilter(EditField& field, char16_t& key, bool allowMinus, bool noFraction,
                      char decimalSeparator)
{
    constexpr char16_t kBackspace = 8;
    if ((key >= u'0' && key <= u'9') || key == kBackspace) return;

    if (allowMinus && key == u'-') {
        if (TextAroundSelection(field).find(u'-') != std::u16string::npos) key = 0;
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
    if (TextAroundSelection(field).find(separator) != std::u16string::npos) return;
    field.SetSelText(std::u16string_view(&separator, 1));
    if (field.SelStart() == 1) {
        field.SetSelStart(0);
        field.SetSelLength(0);
        field.SetSelText(u"0");
        field.SetSelStart(2);
    }
}

}  // namespace tarnela
