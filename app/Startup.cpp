#include "Startup.h"

#include <QApplication>
#include <QDir>
#include <QFont>
#include <QEvent>
#include <QList>
#include <QPointer>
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

// Work that the first frame does not show, done once `window` has drawn it:
// the window icon (decoding its sizes), and the mouse pointers of the window's
// widgets. A widget's pointer other than the arrow (the text fields' I-beam) is
// loaded from the pointer theme as soon as the mouse rests over it when the
// window appears; until the first frame is on the screen there is nothing to
// point at, so each widget gets its own pointer back right after it.
class AfterFirstFrame : public QObject {
public:
    explicit AfterFirstFrame(QWidget* window) : QObject(window)
    {
        for (QWidget* widget : window->findChildren<QWidget*>()) {
            if (!widget->testAttribute(Qt::WA_SetCursor) || widget->cursor().shape() == Qt::ArrowCursor ||
                widget->cursor().shape() == Qt::BitmapCursor)
                continue;
            held_.append({widget, widget->cursor().shape()});
            widget->unsetCursor();
        }
        window->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            watched->removeEventFilter(this);
            // After the paint in hand and the flush to the screen.
            QTimer::singleShot(0, this, [this] {
                Guard([this] {
                    for (const auto& [widget, shape] : held_)
                        if (widget) widget->setCursor(shape);
                    SetWindowIcon();
                });
                deleteLater();
            });
        }
        return false;
    }

private:
    struct Held {
        QPointer<QWidget> widget;
        Qt::CursorShape shape;
    };
    QList<Held> held_;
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
