// The numeric key filter on an in-memory field: which keys pass, and how a
// typed separator is inserted.

#include <string>

#include <gtest/gtest.h>

#include "Functions.h"
#include "MemoryEditField.h"

using namespace tarnela;
using tarnela::test::MemoryEditField;

namespace {

struct KeyCase {
    const char16_t* text;
    int selStart, selLength;
    char16_t key;
    char separator;
    const char16_t* expectedText;  // the field after the filter (before the control acts on key)
    int expectedCaret;
    char16_t expectedKey;  // 0: discarded
};

std::string Utf8(const std::u16string& s)
{
    std::string out;
    for (char16_t c : s) out += c < 0x80 ? char(c) : '?';
    return out;
}

}  // namespace

TEST(NumericKeyFilter, Keystrokes)
{
    const KeyCase cases[] = {
        // Digits and Backspace pass unchanged.
        {u"12", 2, 0, u'7', ',', u"12", 2, u'7'},
        {u"12", 0, 2, u'0', ',', u"12", 0, u'0'},
        {u"12", 2, 0, 8, ',', u"12", 2, 8},
        // One minus sign, anywhere.
        {u"", 0, 0, u'-', ',', u"", 0, u'-'},
        {u"12", 2, 0, u'-', ',', u"12", 2, u'-'},
        {u"12-", 3, 0, u'-', ',', u"12-", 3, 0},
        {u"-12", 3, 0, u'-', ',', u"-12", 3, 0},
        // Typed over a selection, a key is judged by the text it leaves: the
        // old sign or separator is going, so a new one may come.
        {u"-12", 0, 3, u'-', ',', u"-12", 0, u'-'},  // all selected (Tab, double click)
        {u"-5", 0, 2, u'-', ',', u"-5", 0, u'-'},
        {u"-12", 0, 1, u'-', ',', u"-12", 0, u'-'},  // the old minus alone
        {u"-12", 1, 2, u'-', ',', u"-12", 1, 0},     // the old one stays
        {u"12-", 1, 1, u'-', ',', u"12-", 1, 0},
        // Everything else is discarded.
        {u"12", 2, 0, u'a', ',', u"12", 2, 0},
        {u"12", 2, 0, u' ', ',', u"12", 2, 0},
        {u"12", 2, 0, u'+', ',', u"12", 2, 0},
        {u"12", 2, 0, u'e', ',', u"12", 2, 0},
        {u"12", 2, 0, u'E', ',', u"12", 2, 0},
        {u"12", 2, 0, 13, ',', u"12", 2, 0},         // Enter
        {u"12", 2, 0, 27, ',', u"12", 2, 0},         // Escape
        {u"12", 2, 0, 22, ',', u"12", 2, 0},         // Ctrl+V
        {u"12", 2, 0, 26, ',', u"12", 2, 0},         // Ctrl+Z
        {u"12", 2, 0, u'\u0661', ',', u"12", 2, 0},  // a non-ASCII digit
        {u"12", 2, 0, u'\u2212', ',', u"12", 2, 0},  // the Unicode minus
        // A point or a comma becomes the separator, inserted by the filter.
        {u"", 0, 0, u'.', ',', u"0,", 2, 0},
        {u"", 0, 0, u',', ',', u"0,", 2, 0},
        {u"5", 0, 0, u',', ',', u"0,5", 2, 0},
        {u"12", 2, 0, u'.', ',', u"12,", 3, 0},
        {u"123", 1, 0, u'.', ',', u"1,23", 2, 0},
        {u"123", 0, 3, u',', ',', u"0,", 2, 0},  // the selection is replaced first
        {u"123", 1, 2, u',', ',', u"1,", 2, 0},
        {u"-5", 1, 0, u',', ',', u"-,5", 2, 0},  // not first: no leading "0"
        {u"-", 0, 0, u',', ',', u"0,-", 2, 0},   // first, in front of the minus
        // A second separator changes nothing, wherever the caret is.
        {u"1,5", 3, 0, u',', ',', u"1,5", 3, 0},
        {u"1,5", 0, 0, u'.', ',', u"1,5", 0, 0},
        {u"1,5", 1, 2, u'.', ',', u"1,", 2, 0},  // outside the selection: none
        // Over a selection that holds the old separator.
        {u"1,5", 0, 3, u',', ',', u"0,", 2, 0},
        {u"-1,5", 1, 3, u'.', ',', u"-,", 2, 0},
        {u"1,5", 0, 2, u',', ',', u"0,5", 2, 0},
        {u"1,5", 2, 1, u',', ',', u"1,5", 2, 0},  // the old one stays
        // With the point as the separator.
        {u"", 0, 0, u',', '.', u"0.", 2, 0},
        {u"5", 0, 0, u'.', '.', u"0.5", 2, 0},
        {u"12", 2, 0, u',', '.', u"12.", 3, 0},
        {u"1.5", 1, 0, u',', '.', u"1.5", 1, 0},
        // A comma in a point-locale text is not the separator: one point may still come.
        {u"1,5", 3, 0, u'.', '.', u"1,5.", 4, 0},
    };
    for (const KeyCase& c : cases) {
        MemoryEditField field(c.text, c.selStart, c.selLength);
        char16_t key = c.key;
        NumericKeyFilter(field, key, true, false, c.separator);
        SCOPED_TRACE("text \"" + Utf8(c.text) + "\" caret " + std::to_string(c.selStart) + "+" +
                     std::to_string(c.selLength) + " key " + std::to_string(int(c.key)) + " separator '" +
                     c.separator + "'");
        EXPECT_EQ(Utf8(field.Text()), Utf8(c.expectedText));
        EXPECT_EQ(field.SelStart(), c.expectedCaret);
        EXPECT_EQ(int(key), int(c.expectedKey));
    }
}

TEST(NumericKeyFilter, FlagsRestrictTheKeys)
{
    {
        MemoryEditField field(u"12");
        char16_t key = u'-';
        NumericKeyFilter(field, key, /*allowMinus=*/false, false, ',');
        EXPECT_EQ(key, 0);
        EXPECT_EQ(field.Text(), u"12");
    }
    for (char16_t typed : {u',', u'.'}) {
        MemoryEditField field(u"12");
        char16_t key = typed;
        NumericKeyFilter(field, key, true, /*noFraction=*/true, ',');
        EXPECT_EQ(key, 0);
        EXPECT_EQ(field.Text(), u"12");
    }
    {
        MemoryEditField field(u"12");
        char16_t key = u'3';
        NumericKeyFilter(field, key, false, true, ',');
        EXPECT_EQ(key, u'3');
    }
}
