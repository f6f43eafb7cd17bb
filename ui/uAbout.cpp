#include "uAbout.h"

#include <QShowEvent>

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

// A parent makes the window transient for it (on X11, WM_TRANSIENT_FOR names
// the parent rather than the program as a whole): window managers then
// minimise and restore the two together, so that the parent never stays
// blocked by a modal window out of sight.
TfAbout::TfAbout(QWidget* parent, const QString& exeName) : TAboutBoxMy(parent, exeName)
{
    SetEmblem(QStringLiteral(":/about/emblem.png"));
    SetWebSite(QStringLiteral(TARNELA_MAKER_HOST));
    SetEmail(QStringLiteral(TARNELA_MAKER_EMAIL));
}

// Centres the window over its parent, outer sizes of both; the halves are
// whole numbers, truncated as integer division does.
void TfAbout::FormShow()
{
    if (!parentWidget()) return;
    CentreOver(this, [this] { return parentWidget() ? OuterRect(parentWidget()->window()) : QRect(); });
}

void TfAbout::showEvent(QShowEvent* event)
{
    TAboutBoxMy::showEvent(event);
    if (!event->spontaneous()) FormShow();
}

void TfAbout::RestoreOverMainWindow()
{
    if (!isVisible() || !(windowState() & Qt::WindowMinimized)) return;
    setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
}
