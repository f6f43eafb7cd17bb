#include "Startup.h"

#include <QApplication>
#include <QDir>
#include <QFont>
#include <QEvent>
#include <QStringList>
#include <QTimer>

#include "Application.h"
#include "Images.h"
#include "ToolBarStyle.h"
#include "uAbout.h"
#include "uMain.h"

namespace tarnela {

namespace {

// Hands every size of the program's icon to the desktop.
void SetWindowIcon()
{
    QStringList icons;
    for (const QString& name : QDir(QStringLiteral(":/icons")).entryList(QDir::Files))
        icons.append(QStringLiteral(":/icons/") + name);
    Application->setWindowIcon(PngIcon(icons));
}

// Decoding the icon's sizes is work the first frame does not show: the icon
// is set once `window` has drawn that frame.
class AfterFirstFrame : public QObject {
public:
    explicit AfterFirstFrame(QWidget* window) : QObject(window) { window->installEventFilter(this); }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            watched->removeEventFilter(this);
            // After the paint in hand and the flush to the screen.
            QTimer::singleShot(0, this, [this] {
                Guard(SetWindowIcon);
                deleteLater();
            });
        }
        return false;
    }
};

}  // namespace

void StartUp()
{
    Application->Initialize();
    UseToolBarStyle();
    Application->SetTitle(QStringLiteral("Тарнела"));
    // Names the desktop entry, so that the desktop shows the program's icon and name.
    Application->setDesktopFileName(QStringLiteral(TARNELA_APP_ID));
    // A field lays out its empty text in the application's font before it
    // takes the window's: with the window's font as the application's while
    // the window is made, no other font is loaded for that. Other windows
    // (messages, menus of their own) keep the desktop's font.
    const QFont desktopFont = QApplication::font();
    QApplication::setFont(FormLookFont());
    Application->CreateForm(fMain);
    QApplication::setFont(desktopFont);
    new AfterFirstFrame(fMain);
    Application->CreateForm(fAbout, fMain);
}

}  // namespace tarnela
