#include "ToolBarStyle.h"

#include "Images.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QStyleOption>
#include <QWidget>

namespace tarnela {

namespace {
// Read when first drawn: every toolbar asks for its extension button's
// picture when it is made, though the button shows only when the toolbar is
// too short for its buttons.
QIcon QtImages(const char* name, std::initializer_list<int> sizes)
{
    QStringList files;
    for (int size : sizes)
        files.append(QStringLiteral(":/qt-project.org/styles/commonstyle/images/%1-%2.png")
                         .arg(QLatin1String(name))
                         .arg(size));
    return LazyPngIcon(files);
}
}  // namespace

ToolBarStyle::ToolBarStyle(const QString& baseKey) : QProxyStyle(baseKey) {}

QIcon ToolBarStyle::standardIcon(StandardPixmap standardIcon, const QStyleOption* option,
                                 const QWidget* widget) const
{
    // The same pictures, in the same sizes, as Qt's common style.
    switch (standardIcon) {
    case SP_ToolBarHorizontalExtensionButton: {
        const bool rtl = (option ? option->direction : QGuiApplication::layoutDirection()) == Qt::RightToLeft;
        return rtl ? QtImages("toolbar-ext-h-rtl", {8, 16, 32}) : QtImages("toolbar-ext-h", {8, 16, 32});
    }
    case SP_ToolBarVerticalExtensionButton: return QtImages("toolbar-ext-v", {5, 10, 20});
    default: return QProxyStyle::standardIcon(standardIcon, option, widget);
    }
}

int ToolBarStyle::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                            QStyleHintReturn* returnData) const
{
    if (hint == SH_UnderlineShortcut && !altHeld_) return 0;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
}

bool ToolBarStyle::eventFilter(QObject* watched, QEvent* event)
{
    bool held = altHeld_;
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
        if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Alt) held = event->type() == QEvent::KeyPress;
        break;
    case QEvent::ApplicationDeactivate:
    case QEvent::WindowDeactivate:
        held = false;  // the release may go to another program
        break;
    default: break;
    }
    if (held != altHeld_) {
        altHeld_ = held;
        for (QWidget* w : QApplication::allWidgets())
            if (w->isVisible() && (qobject_cast<QMenuBar*>(w) || qobject_cast<QMenu*>(w))) w->update();
    }
    return QProxyStyle::eventFilter(watched, event);
}

void UseToolBarStyle()
{
    auto* style = new ToolBarStyle(QApplication::style()->name());
    QApplication::setStyle(style);
    qApp->installEventFilter(style);
}

}  // namespace tarnela
