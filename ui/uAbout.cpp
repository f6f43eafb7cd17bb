#include "uAbout.h"

#include "uMain.h"

#include <QShowEvent>
#include <QWindow>

#ifndef TARNELA_MAKER_HOST
#error "TARNELA_MAKER_HOST must be set by the build"
#endif
#ifndef TARNELA_MAKER_EMAIL
#error "TARNELA_MAKER_EMAIL must be set by the build"
#endif

TfAbout* fAbout = nullptr;

TfAbout::TfAbout(QWidget* parent, const QString& exeName) : TAboutBoxMy(parent, exeName)
{
    SetEmblem(QStringLiteral(":/about/emblem.png"));
    SetWebSite(QStringLiteral(TARNELA_MAKER_HOST));
    SetEmail(QStringLiteral(TARNELA_MAKER_EMAIL));
}

// Centres the window over the main window, outer sizes of both; the halves
// are whole numbers, truncated as integer division does.
void TfAbout::FormShow()
{
    if (!fMain)
        return;
    const QRect main = fMain->frameGeometry();
    // While the window is being shown its own frame geometry does not count
    // the frame yet; the platform window knows the margins.
    QSize self = frameGeometry().size();
    if (const QWindow* window = windowHandle())
        self = size().grownBy(window->frameMargins());
    move(main.left() + main.width() / 2 - self.width() / 2,
         main.top() + main.height() / 2 - self.height() / 2);
}

void TfAbout::showEvent(QShowEvent* event)
{
    TAboutBoxMy::showEvent(event);
    if (!event->spontaneous())
        FormShow();
}
