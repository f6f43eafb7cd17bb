#include "Functions.h"

namespace tarnela {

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
