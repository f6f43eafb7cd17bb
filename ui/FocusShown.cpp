#include "FocusShown.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QFocusFrame>
#include <QPointer>
#include <QPushButton>

namespace tarnela {

void ShowKeyboardFocus(QWidget* window)
{
    // On each push button alone: a style sheet on the window would take over
    // the palettes and fonts of everything in it.
    for (QPushButton* button : window->findChildren<QPushButton*>())
        button->setStyleSheet(QStringLiteral(
            "QPushButton:focus { border: 2px solid palette(highlight); border-radius: 3px;"
            " background-color: palette(button); color: palette(button-text); padding: 3px 8px; }"));
    // One ring that follows the focus among the window's other buttons.
    auto* frame = new QFocusFrame(window);
    frame->setObjectName(QStringLiteral("KeyboardFocusFrame"));
    QPointer<QFocusFrame> guarded(frame);
    QObject::connect(qApp, &QApplication::focusChanged, frame, [guarded, window](QWidget*, QWidget* now) {
        if (!guarded) return;
        const bool framed = now && now->window() == window && !qobject_cast<QPushButton*>(now) &&
                            (qobject_cast<QAbstractButton*>(now) || qobject_cast<QComboBox*>(now));
        guarded->setWidget(framed ? now : nullptr);
    });
}

}  // namespace tarnela
