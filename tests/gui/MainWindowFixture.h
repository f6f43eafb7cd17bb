// The main window as the window tests use it: a fresh one per test function,
// shown and active, with fMain pointing at it meanwhile.
#pragma once

#include <QString>
#include <QTest>
#include <QtGlobal>

#include <memory>

#include "uMain.h"

namespace guitest {

// The offscreen platform cannot pass size hints or grab the keyboard; its
// complaints about that are noise in these tests.
inline void QuietOffscreenPlatform()
{
    static QtMessageHandler previous = nullptr;
    previous =
        qInstallMessageHandler([](QtMsgType type, const QMessageLogContext& context, const QString& message) {
            if (message.startsWith(QLatin1String("This plugin does not support"))) return;
            previous(type, context, message);
        });
}

// Shows a new main window and makes it the active one; false if the platform
// never activates it.
[[nodiscard]] inline bool OpenMainWindow(std::unique_ptr<TfMain>& window)
{
    window = std::make_unique<TfMain>();
    fMain = window.get();
    window->show();
    window->activateWindow();
    return QTest::qWaitForWindowActive(window.get());
}

// A widget of the window by object name. A missing one ends the run: every
// later step of the test would be meaningless.
template <class T = QWidget>
T* Child(const QWidget* window, const QString& name)
{
    T* w = window->findChild<T*>(name);
    if (!w) qFatal("no widget %s", qPrintable(name));
    return w;
}

inline void CloseMainWindow(std::unique_ptr<TfMain>& window)
{
    fMain = nullptr;
    window.reset();
}

}  // namespace guitest
