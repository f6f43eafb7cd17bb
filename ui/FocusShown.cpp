/*
 * Puts one QFocusFrame in `window` and, on every application focus change, moves it onto the newly
 * focused button or combo box of that window, or onto nothing otherwise.
 */
#include "FocusShown.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QFocusFrame>
#include <QPointer>

namespace tarnela {

void ShowKeyboardFocus(QWidget* window)
{
    // One ring that follows the focus among the window's buttons.
    QPointer<QFocusFrame> frame = new QFocusFrame(window);
    frame->setObjectName(QStringLiteral("KeyboardFocusFrame"));
    QObject::connect(qApp, &QApplication::focusChanged, frame, [frame, window](QWidget*, QWidget* now) {
        if (!frame) return;
        // Focus going to another window, to a field or to no widget at all leaves the ring on
        // nothing.
        const bool framed = now && now->window() == window &&
                            (qobject_cast<QAbstractButton*>(now) || qobject_cast<QComboBox*>(now));
        frame->setWidget(framed ? now : nullptr);
    });
}

}  // namespace tarnela
