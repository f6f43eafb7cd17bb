#include "Centring.h"

#include <QEvent>
#include <QPointer>
#include <QWidget>
#include <QWindow>

namespace tarnela {

namespace {

// Windows of one program get the same decoration from the window manager, so
// the last frame seen is the best guess for a window not framed yet.
QMargins g_lastFrame;

QMargins FrameOf(const QWidget* window)
{
    const QWindow* handle = window->windowHandle();
    const QMargins margins = handle ? handle->frameMargins() : QMargins();
    if (!margins.isNull()) {
        g_lastFrame = margins;
        return margins;
    }
    // Not framed (yet): a window being shown, or no window manager at all.
    return handle && handle->isExposed() ? margins : g_lastFrame;
}

void Place(QWidget* window, const QRect& area)
{
    const QMargins frame = FrameOf(window);
    const QSize outer = window->size().grownBy(frame);
    const QPoint outerTopLeft(area.left() + area.width() / 2 - outer.width() / 2,
                              area.top() + area.height() / 2 - outer.height() / 2);
    // The client area's own position: QWidget::move() would take the point
    // for the frame's corner or the client's depending on whether Qt has
    // learnt the frame yet.
    const QPoint client = outerTopLeft + QPoint(frame.left(), frame.top());
    if (QWindow* handle = window->windowHandle())
        handle->setPosition(client);
    else
        window->move(client);
}

// Centres the window once more at its first exposure, when the window
// manager has framed it, if the frame is not the one assumed.
class Recentre final : public QObject {
public:
    Recentre(QWidget* window, std::function<QRect()> area, QMargins assumed)
        : QObject(window->windowHandle()), window_(window), area_(std::move(area)), assumed_(assumed)
    {
        parent()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Expose && static_cast<QWindow*>(watched)->isExposed()) {
            if (window_ && FrameOf(window_) != assumed_) Place(window_, area_());
            deleteLater();
        } else if (event->type() == QEvent::Hide) {
            deleteLater();
        }
        return false;
    }

private:
    QPointer<QWidget> window_;
    std::function<QRect()> area_;
    QMargins assumed_;
};

}  // namespace

QRect OuterRect(const QWidget* window) { return window->geometry().marginsAdded(FrameOf(window)); }

void CentreOver(QWidget* window, const std::function<QRect()>& area)
{
    Place(window, area());
    if (QWindow* handle = window->windowHandle(); handle && !handle->isExposed())
        new Recentre(window, area, FrameOf(window));
}

}  // namespace tarnela
