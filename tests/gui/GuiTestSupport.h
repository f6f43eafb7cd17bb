// Helpers for driving the main window through real events.
#pragma once

#include <QApplication>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QString>
#include <QTest>
#include <QTimer>

#include <functional>

#include "FormatSettings.h"
#include "Schemes.h"
#include "SpreadsheetBlock.h"

namespace guitest {

// The locale's separator in place of every ',' of a text written for the tests.
inline QString Loc(QString text)
{
    return text.replace(QLatin1Char(','), QLatin1Char(tarnela::DecimalSeparator()));
}

// The status texts as the engine words them, for tests whose point is which
// problem or how many cells, not the wording (the engine's tests hold that).
inline QString ProblemText(tarnela::InputProblem problem)
{
    const std::string_view text = tarnela::ProblemMessage(problem);
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}
inline QString MisfitText(int cells) { return QString::fromStdString(tarnela::BlockMisfitMessage(cells)); }

// Special keys inside a typed string: they are sent as the key, not as text.
inline constexpr char16_t kLeft = u'\u2190';         // arrow left, no character
inline constexpr char16_t kDelete = u'\u2326';       // Delete: X11 gives it the text "\x7f"
inline constexpr char16_t kHome = u'\u21F1';         // Home, no character
inline constexpr char16_t kCtrlVChar = u'\u24E5';    // Ctrl+V arriving as the character 0x16
inline constexpr char16_t kCtrlVPlain = u'\u24CB';   // Ctrl+V as QTest sends it (text "v")
inline constexpr char16_t kShiftInsert = u'\u2380';  // Shift+Insert: a paste without a character
inline constexpr char16_t kSelectAll = u'\u21D4';    // Home, then Shift+End: the whole text selected

// One key as the X server hands it to Qt: the key code, the modifiers and the
// text the keyboard layout gives (none for arrows, Home, End).
struct Stroke {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    QString text;
};

inline Stroke KeyStroke(QChar c)
{
    const char16_t u = c.unicode();
    Qt::KeyboardModifiers mods = Qt::NoModifier;
    Qt::Key key;
    if (u >= u'0' && u <= u'9')
        key = Qt::Key(Qt::Key_0 + (u - u'0'));
    else if (u >= u'a' && u <= u'z')
        key = Qt::Key(Qt::Key_A + (u - u'a'));
    else if (u >= u'A' && u <= u'Z')
        key = Qt::Key(Qt::Key_A + (u - u'A')), mods = Qt::ShiftModifier;
    else if (u == u',')
        key = Qt::Key_Comma;
    else if (u == u'.')
        key = Qt::Key_Period;
    else if (u == u'-')
        key = Qt::Key_Minus;
    else if (u == u'+')
        key = Qt::Key_Plus, mods = Qt::ShiftModifier;
    else if (u == u' ')
        key = Qt::Key_Space;
    else
        key = Qt::Key(c.toUpper().unicode());  // a Cyrillic letter: Qt's key is its capital
    return {key, mods, QString(c)};
}

// Types text into widget one key event at a time, each key with the text the
// X server's keyboard gives it: digits and signs as themselves, Backspace
// "\b", Return "\r", Escape "\x1b", Delete "\x7f", arrows and Home none.
// (QTest::keyClicks cannot send non-Latin characters, nor these texts.)
inline void Type(QWidget* widget, const QString& keys)
{
    for (QChar c : keys) {
        const char16_t u = c.unicode();
        switch (u) {
        case kLeft:
            QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_Left, QString(), Qt::NoModifier);
            continue;
        case kDelete:
            QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_Delete, QString(QChar(0x7f)), Qt::NoModifier);
            continue;
        case kSelectAll:
            QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_Home, QString(), Qt::NoModifier);
            QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_End, QString(), Qt::ShiftModifier);
            continue;
        case kHome:
            QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_Home, QString(), Qt::NoModifier);
            continue;
        case kCtrlVChar:
            QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_V, QString(QChar(0x16)), Qt::ControlModifier);
            continue;
        case kCtrlVPlain: QTest::keyClick(widget, Qt::Key_V, Qt::ControlModifier); continue;
        case kShiftInsert:
            QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_Insert, QString(), Qt::ShiftModifier);
            continue;
        default: break;
        }
        Stroke k = KeyStroke(c);
        if (u == u'\b')
            k = {Qt::Key_Backspace, Qt::NoModifier, QString(c)};
        else if (u == u'\r')
            k = {Qt::Key_Return, Qt::NoModifier, QString(c)};
        else if (u == 0x1b)
            k = {Qt::Key_Escape, Qt::NoModifier, QString(c)};
        QTest::sendKeyEvent(QTest::Click, widget, k.key, k.text, k.modifiers);
    }
}

// What an input method (a dead key, a compose sequence, an IME) hands the
// field: a commit string, possibly with a pre-edit text still being composed.
inline void Commit(QWidget* widget, const QString& commit, const QString& preedit = QString())
{
    QInputMethodEvent event(preedit, {});
    event.setCommitString(commit);
    QApplication::sendEvent(widget, &event);
}

// What an error message box showed before the test closed it.
struct SeenBox {
    bool shown = false;
    QString title, text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
};

// Closes the first message box that turns up while action runs and reports
// what it showed. A box that never comes leaves shown false.
inline SeenBox CloseNextMessageBox(const std::function<void()>& action, int waitMs = 200)
{
    SeenBox seen;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            seen.shown = true;
            seen.title = box->windowTitle();
            seen.text = box->text();
            seen.icon = box->icon();
            box->done(QMessageBox::Ok);
        }
    });
    poll.start();
    action();
    QTest::qWait(waitMs);  // lets a box that would come late be caught too
    poll.stop();
    return seen;
}

}  // namespace guitest
