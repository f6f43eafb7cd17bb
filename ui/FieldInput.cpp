#include "FieldInput.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>

#include <utility>

#include "Application.h"

namespace tarnela {

NumericFieldInput::NumericFieldInput(KeyPress keyPress, QObject* parent)
    : QObject(parent), keyPress_(std::move(keyPress)) {}

void NumericFieldInput::Watch(QLineEdit* edit) { edit->installEventFilter(this); }

bool NumericFieldInput::eventFilter(QObject* watched, QEvent* event) {
    auto* edit = qobject_cast<QLineEdit*>(watched);
    if (!edit) return false;
    bool consumed = false;
    switch (event->type()) {
    case QEvent::KeyPress:
        Guard([&] { consumed = FilterKey(edit, static_cast<QKeyEvent*>(event)); });
        break;
    case QEvent::InputMethod:
        Guard([&] { FilterCommit(edit, static_cast<QInputMethodEvent*>(event)); });
        break;
    default:
        break;
    }
    return consumed;
}

void NumericFieldInput::Feed(QLineEdit* edit, char16_t typed) {
    char16_t key = typed;
    keyPress_(edit, key);
    if (key == u'\0') return;
    if (key == u'\b')
        edit->backspace();
    else
        edit->insert(QString(QChar(key)));
}

// Returns true when the event is used up here.
bool NumericFieldInput::FilterKey(QLineEdit* edit, QKeyEvent* event) {
    // Focus keys never reach a field's character handler.
    if (event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab) return false;
    // Delete is an editing key, not a character, although X11 hands it the
    // text "\x7f" (and Shift+Delete, the cut, likewise).
    if (event->key() == Qt::Key_Delete) return false;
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
void NumericFieldInput::FilterCommit(QLineEdit* edit, QInputMethodEvent* event) {
    const QString commit = event->commitString();
    if (commit.isEmpty()) return;
    event->setCommitString(QString());
    for (QChar c : commit) Feed(edit, c.unicode());
}

void PutText(QLineEdit* edit, const QString& text) {
    edit->setText(text);
    // setText leaves the caret at the end, which scrolls a long text so that
    // its sign and first digits are hidden.
    edit->setCursorPosition(0);
}

void FocusField(QLineEdit* edit) {
    edit->setFocus(Qt::OtherFocusReason);
    edit->selectAll();
}

void ParkFocusOutside(QWidget* container) {
    QWidget* focus = QApplication::focusWidget();
    // Left alone, Qt would hand the focus to the next field in the chain with
    // its text selected, ready to be overwritten by the next keystroke.
    if (focus && container->isAncestorOf(focus)) container->window()->setFocus(Qt::OtherFocusReason);
}

}  // namespace tarnela
