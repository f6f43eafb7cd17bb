#include "FieldInput.h"

#include <QApplication>
#include <QFocusEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionFrame>

#include <algorithm>
#include <cmath>
#include <utility>

#include "Application.h"

namespace tarnela {

NumericFieldInput::NumericFieldInput(KeyPress keyPress, QObject* parent)
    : QObject(parent), keyPress_(std::move(keyPress))
{
}

void NumericFieldInput::Watch(QLineEdit* edit) { edit->installEventFilter(this); }

bool NumericFieldInput::eventFilter(QObject* watched, QEvent* event)
{
    auto* edit = qobject_cast<QLineEdit*>(watched);
    if (!edit) return false;
    bool consumed = false;
    switch (event->type()) {
    case QEvent::KeyPress: Guard([&] { consumed = FilterKey(edit, static_cast<QKeyEvent*>(event)); }); break;
    case QEvent::InputMethod:
        Guard([&] { FilterCommit(edit, static_cast<QInputMethodEvent*>(event)); });
        break;
    case QEvent::FocusOut: {
        // A long text left with the caret at its end would go on showing its
        // tail, its sign hidden. A context menu or another window taking the
        // focus for a moment is no leaving: the caret stays for the return.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason)
            Guard([&] { edit->setCursorPosition(0); });
        break;
    }
    default: break;
    }
    return consumed;
}

bool IsEditingChord(const QKeyEvent& event)
{
    for (QKeySequence::StandardKey chord : {QKeySequence::Copy, QKeySequence::Cut, QKeySequence::Paste,
                                            QKeySequence::SelectAll, QKeySequence::Undo, QKeySequence::Redo})
        if (event.matches(chord)) return true;
    return false;
}

void NumericFieldInput::Feed(QLineEdit* edit, char16_t typed)
{
    char16_t key = typed;
    keyPress_(edit, key);
    if (key == u'\0') return;
    if (key == u'\b')
        edit->backspace();
    else
        edit->insert(QString(QChar(key)));
}

// Returns true when the event is used up here.
bool NumericFieldInput::FilterKey(QLineEdit* edit, QKeyEvent* event)
{
    // Focus keys never reach a field's character handler.
    if (event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab) return false;
    // Delete is an editing key, not a character, although X11 hands it the
    // text "\x7f" (and Shift+Delete, the cut, likewise).
    if (event->key() == Qt::Key_Delete) return false;
    // The clipboard and undo chords arrive with control characters that the
    // filter would drop; they are commands, and the field carries them out.
    if (IsEditingChord(*event)) return false;
    const QString text = event->text();
    if (text.isEmpty()) return false;  // arrows, Home, Insert: no character
    if (text.size() == 1) {
        const char16_t typed = text.front().unicode();
        char16_t key = typed;
        keyPress_(edit, key);
        if (key == typed) return false;  // the field handles it as usual
        if (key != u'\0') edit->insert(QString(QChar(key)));
        return true;
    }
    // Several characters in one event: each one in turn.
    for (QChar c : text) Feed(edit, c.unicode());
    return true;
}

// Dead keys, compose sequences and input methods hand their result over as a
// commit: its characters are filtered one by one, as if typed, and the field
// is left only the pre-edit text to show.
void NumericFieldInput::FilterCommit(QLineEdit* edit, QInputMethodEvent* event)
{
    const QString commit = event->commitString();
    if (commit.isEmpty()) return;
    event->setCommitString(QString());
    for (QChar c : commit) Feed(edit, c.unicode());
}

void PutText(QLineEdit* edit, const QString& text)
{
    edit->setText(text);
    // setText leaves the caret at the end, which scrolls a long text so that
    // its sign and first digits are hidden.
    edit->setCursorPosition(0);
}

namespace {

// Whether text drawn in font shows whole in the field. A text that the field
// does not centre is drawn from the left margin on, and may run into the
// right one: its advance and the caret's pixel must fit in between.
bool FitsField(const QLineEdit* edit, const QFont& font, const QString& text)
{
    QStyleOptionFrame frame;
    frame.initFrom(edit);
    frame.rect = edit->rect();
    frame.lineWidth =
        edit->hasFrame() ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &frame, edit) : 0;
    frame.midLineWidth = 0;
    frame.state |= QStyle::State_Sunken;
    if (edit->isReadOnly()) frame.state |= QStyle::State_ReadOnly;
    const QMargins margins = edit->textMargins();
    constexpr int kInnerMargin = 2;  // the field's own, each side
    const int room = edit->style()->subElementRect(QStyle::SE_LineEditContents, &frame, edit).width() -
                     margins.left() - margins.right() - kInnerMargin;
    return std::ceil(QFontMetricsF(font, edit).horizontalAdvance(text)) + 1 <= room;
}

}  // namespace

QFont FittedFont(const QLineEdit* edit, const QFont& normal, const QString& text)
{
    if (FitsField(edit, normal, text)) return normal;
    // Smaller, down to the smallest size; then narrower at that size. Glyphs
    // squeezed further lose their minus sign first.
    QFont font = normal;
    const int largest = normal.pixelSize() > 0 ? normal.pixelSize() : QFontInfo(normal).pixelSize();
    for (int size = largest - 1; size >= kSmallestFittedPixelSize; --size) {
        font.setPixelSize(size);
        if (FitsField(edit, font, text)) return font;
    }
    const int stretch = normal.stretch() > 0 ? normal.stretch() : int(QFont::Unstretched);
    font.setStretch(std::min(stretch, int(QFont::ExtraCondensed)));
    return font;  // a text beyond even this scrolls as usual
}

void FitTextToField(QLineEdit* edit)
{
    const QFont normal = edit->parentWidget() ? edit->parentWidget()->font() : QApplication::font(edit);
    const QFont fitted = FittedFont(edit, normal, edit->text());
    if (edit->font() != fitted) edit->setFont(fitted);
}

void FocusField(QLineEdit* edit)
{
    edit->setFocus(Qt::OtherFocusReason);
    edit->selectAll();
}

void ParkFocusOutside(QWidget* container)
{
    QWidget* focus = QApplication::focusWidget();
    // Left alone, Qt would hand the focus to the next field in the chain with
    // its text selected, ready to be overwritten by the next keystroke.
    if (focus && container->isAncestorOf(focus)) container->window()->setFocus(Qt::OtherFocusReason);
}

}  // namespace tarnela
