#include "uAbout.h"

#include "uMain.h"

#include <QGuiApplication>
#include <QShowEvent>
#include <QWindow>

#include "Centring.h"

#ifndef TARNELA_MAKER_HOST
#error "TARNELA_MAKER_HOST must be set by the build"
#endif
#ifndef TARNELA_MAKER_EMAIL
#error "TARNELA_MAKER_EMAIL must be set by the build"
#endif

using tarnela::CentreOver;
using tarnela::OuterRect;

TfAbout* fAbout = nullptr;

TfAbout::TfAbout(QWidget* parent, const QString& exeName) : TAboutBoxMy(parent, exeName)
{
    SetEmblem(QStringLiteral(":/about/emblem.png"));
    SetWebSite(QStringLiteral(TARNELA_MAKER_HOST));
    SetEmail(QStringLiteral(TARNELA_MAKER_EMAIL));
    // On X11, transient for the main window (WM_TRANSIENT_FOR) rather than
    // for the program as a whole: window managers then minimise and restore
    // the two together, so that the main window never stays blocked by a
    // modal window out of sight.
    if (fMain && QGuiApplication::platformName() == QLatin1String("xcb")) {
        fMain->winId();
        create();
        windowHandle()->setTransientParent(fMain->windowHandle());
    }
}

// Centres the window over the main window, outer sizes of both; the halves
// are whole numbers, truncated as integer division does.
void TfAbout::FormShow()
{
    if (!fMain)
        return;
    CentreOver(this, [] { return fMain ? OuterRect(fMain) : QRect(); });
}

void TfAbout::showEvent(QShowEvent* event)
{
    TAboutBoxMy::showEvent(event);
    if (!event->spontaneous())
        FormShow();
}

void TfAbout::RestoreOverMainWindow()
{
    if (!isVisible() || !(windowState() & Qt::WindowMinimized))
        return;
    setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
}
