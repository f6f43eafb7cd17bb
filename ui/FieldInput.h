// How the window's entry fields take input from the keyboard and from the
// program: the character filter applied to whatever the user types or an input
// method commits, the fields' context menu, and the rules for texts and focus
// that the program itself sets.
#pragma once

#include <QObject>

#include <functional>

class QFont;
class QLineEdit;
class QKeyEvent;
class QInputMethodEvent;
class QString;
class QWidget;

namespace tarnela {

// An event filter for the numeric fields. Every character a field would
// receive, typed or committed by an input method, goes through `keyPress`
// (key in and out, u'\0' discards it) one at a time; keys that carry no
// character (arrows, Home, Delete) reach the field untouched. A right click
// opens FieldContextMenu. The editing chords (IsEditingChord) reach the field
// as commands. A field left for another one shows its text from the first
// character. Everything runs under Guard.
class NumericFieldInput final : public QObject {
public:
    using KeyPress = std::function<void(QLineEdit* sender, char16_t& key)>;
    NumericFieldInput(KeyPress keyPress, QObject* parent);

    // Installs the filter on a field.
    void Watch(QLineEdit* edit);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool FilterKey(QLineEdit* edit, QKeyEvent* event);
    void FilterCommit(QLineEdit* edit, QInputMethodEvent* event);
    // Runs one character through the filter and applies what comes out.
    void Feed(QLineEdit* edit, char16_t typed);

    KeyPress keyPress_;
};

// Ctrl+C, Ctrl+X, Ctrl+V, Ctrl+A, Ctrl+Z, Ctrl+Shift+Z and their other keys
// of the desktop: commands for the field, not characters.
bool IsEditingChord(const QKeyEvent& event);

// Puts a text into a field the way the program does: the field shows it from
// its first character, wherever the caret stood before.
void PutText(QLineEdit* edit, const QString& text);

// The font a text is drawn in so that it shows whole in its field: `normal`
// when it fits, else the largest smaller size that fits, never below
// kSmallestFittedPixelSize; at that size, extra-condensed if it still does not.
inline constexpr int kSmallestFittedPixelSize = 8;
QFont FittedFont(const QLineEdit* edit, const QFont& normal, const QString& text);
// Gives the field that font for the text it holds now; the normal font is its
// panel's.
void FitTextToField(QLineEdit* edit);

// Gives a field the focus from the program: its whole text selected, so that
// typing replaces it.
void FocusField(QLineEdit* edit);

// Before `container` is hidden: if the focus is inside it, the focus goes to
// the window itself rather than on to the next field, so that the next
// keystroke changes no field.
void ParkFocusOutside(QWidget* container);

}  // namespace tarnela
