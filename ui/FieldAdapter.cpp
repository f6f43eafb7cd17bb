/*
 * Adapts a QLineEdit to the engine's EditField, counting text, caret and selection in UTF-16 code
 * units; with nothing selected, the caret is reported as a selection of length zero.
 */
#include "FieldAdapter.h"

#include <QLineEdit>
#include <QString>

namespace tarnela {

std::u16string LineEditField::Text() const { return edit_.text().toStdU16String(); }

int LineEditField::SelStart() const
{
    return edit_.hasSelectedText() ? edit_.selectionStart() : edit_.cursorPosition();
}

int LineEditField::SelLength() const
{
    return edit_.hasSelectedText() ? static_cast<int>(edit_.selectedText().size()) : 0;
}

void LineEditField::SetSelStart(int position)
{
    edit_.deselect();
    edit_.setCursorPosition(position);
}

// The selection starts at SelStart, so SetSelStart(2) followed by SetSelLength(3) selects code
// units 2 to 4.
void LineEditField::SetSelLength(int length) { edit_.setSelection(SelStart(), length); }

void LineEditField::SetSelText(std::u16string_view text)
{
    edit_.insert(QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size())));
}

}  // namespace tarnela
