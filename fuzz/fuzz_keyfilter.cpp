// The key filter on an in-memory field, step by step, against a small model
// of its rules: digits and Backspace pass, one minus sign passes, anything
// but a separator key is dropped, and ',' or '.' puts the locale's separator
// at the caret (after a "0" when it would stand first) unless there is one.
// "There is one" counts only the text the key leaves standing: a key typed
// over a selection replaces it, old sign or separator included.
// Between keystrokes the input moves the caret, selects, and pastes text
// that no filter sees. After every step the field equals the model, the
// caret and selection lie inside the text, and typing never brought in a
// second separator or minus sign.
//
// Input: one byte (bit 0: separator ',' or '.'; bit 1: minus not allowed;
// bit 2: no fractions), then operations.

#include <algorithm>
#include <string>

#include "FuzzSupport.h"
#include "Functions.h"
#include "MemoryEditField.h"

namespace {

constexpr char16_t kBackspace = 8;

struct Model {
    std::u16string text;
    int caret = 0, selection = 0;

    void Replace(std::u16string_view s)
    {
        text.replace(static_cast<std::size_t>(caret), static_cast<std::size_t>(selection), s);
        caret += static_cast<int>(s.size());
        selection = 0;
    }
    // What the edit control does with a key the filter let through.
    void Insert(char16_t key)
    {
        if (key != kBackspace) {
            Replace(std::u16string_view(&key, 1));
        } else if (selection > 0) {
            Replace(u"");
        } else if (caret > 0) {
            --caret;
            selection = 1;
            Replace(u"");
        }
    }
    bool Keeps(char16_t c) const
    {
        std::u16string kept = text;
        kept.erase(static_cast<std::size_t>(caret), static_cast<std::size_t>(selection));
        return kept.find(c) != std::u16string::npos;
    }
    void Type(char16_t key, bool allowMinus, bool noFraction, char16_t separator)
    {
        const bool digit = key >= u'0' && key <= u'9';
        if (digit || key == kBackspace) return Insert(key);
        if (allowMinus && key == u'-') {
            if (!Keeps(u'-')) Insert(key);
            return;
        }
        if (noFraction || (key != u',' && key != u'.')) return;
        if (Keeps(separator)) return;
        Replace(std::u16string_view(&separator, 1));
        if (caret == 1) {
            text.insert(0, u"0");
            caret = 2;
        }
    }
};

void ControlInsert(tarnela::test::MemoryEditField& f, char16_t key)
{
    if (key != kBackspace) {
        f.SetSelText(std::u16string_view(&key, 1));
    } else if (f.SelLength() > 0) {
        f.SetSelText(u"");
    } else if (f.SelStart() > 0) {
        const int at = f.SelStart() - 1;
        f.SetSelStart(at);
        f.SetSelLength(1);
        f.SetSelText(u"");
    }
}

std::string Narrow(const std::u16string& s)
{
    std::string r;
    for (char16_t c : s) r += c < 0x80 ? static_cast<char>(c) : '?';
    return r;
}

long Count(const std::u16string& s, char16_t c) { return std::count(s.begin(), s.end(), c); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::Input in(data, size);
    const std::uint8_t flags = in.Byte();
    const char separator = (flags & 1) ? '.' : ',';
    const char16_t sep16 = static_cast<char16_t>(separator);
    const bool allowMinus = !(flags & 2);
    const bool noFraction = (flags & 4) != 0;
    static constexpr char16_t kKeys[] = {u'0',       u'1', u'5', u'9',      u'-',     u',', u'.',
                                         kBackspace, u'a', u' ', u'+',      u'e',     u'E', u'\r',
                                         0x1B,       0x16, 0x1A, u'\u0431', u'\u00a0'};

    tarnela::test::MemoryEditField field;
    Model model;
    std::string log;
    while (!in.Empty()) {
        const std::uint8_t op = in.Byte();
        switch (op % 8) {
        case 0:
        case 1:
        case 2:
        case 3: {
            const std::uint8_t k = in.Byte();
            const char16_t key =
                k < 200 ? kKeys[k % std::size(kKeys)] : static_cast<char16_t>(k | (in.Byte() << 8));
            log += " type " + std::to_string(key);
            const long separatorsBefore = Count(field.Text(), sep16);
            const long minusesBefore = Count(field.Text(), u'-');
            char16_t passed = key;
            tarnela::NumericKeyFilter(field, passed, allowMinus, noFraction, separator);
            if (passed != 0) ControlInsert(field, passed);
            model.Type(key, allowMinus, noFraction, sep16);
            if (Count(field.Text(), sep16) > std::max(separatorsBefore, 1L) ||
                Count(field.Text(), u'-') > std::max(minusesBefore, 1L))
                fuzz::Fail("typing brought in a second separator or minus",
                           log + " -> " + Narrow(field.Text()));
            break;
        }
        case 4: {  // a click: the caret somewhere, no selection
            const int at = in.Byte() % (static_cast<int>(model.text.size()) + 1);
            log += " caret " + std::to_string(at);
            field.SetSelStart(at);
            model.caret = at;
            model.selection = 0;
            break;
        }
        case 5: {  // a selection from the caret position chosen
            const int length = static_cast<int>(model.text.size());
            const int at = in.Byte() % (length + 1);
            const int n = in.Byte() % (length - at + 1);
            log += " select " + std::to_string(at) + "+" + std::to_string(n);
            field.SetSelStart(at);
            field.SetSelLength(n);
            model.caret = at;
            model.selection = n;
            break;
        }
        case 6: {  // a paste, unfiltered, over the selection
            std::u16string pasted;
            for (int n = in.Byte() % 12; n > 0 && !in.Empty(); --n) {
                const std::uint8_t c = in.Byte();
                pasted += static_cast<char16_t>(c < 0x80 ? c : 0x400 + (c & 0x7F));
            }
            log += " paste " + Narrow(pasted);
            field.SetSelText(pasted);
            model.Replace(pasted);
            break;
        }
        default:  // everything selected and deleted
            log += " clear";
            field.SetSelStart(0);
            field.SetSelLength(static_cast<int>(field.Text().size()));
            field.SetSelText(u"");
            model = Model{};
            break;
        }
        if (field.Text() != model.text || field.SelStart() != model.caret ||
            field.SelLength() != model.selection)
            fuzz::Fail("field differs from the model",
                       log + " -> \"" + Narrow(field.Text()) + "\" caret " +
                           std::to_string(field.SelStart()) + "+" + std::to_string(field.SelLength()) +
                           ", model \"" + Narrow(model.text) + "\" caret " + std::to_string(model.caret) +
                           "+" + std::to_string(model.selection));
        const int length = static_cast<int>(field.Text().size());
        if (field.SelStart() < 0 || field.SelStart() + field.SelLength() > length)
            fuzz::Fail("caret outside the text", log);
    }
    return 0;
}
