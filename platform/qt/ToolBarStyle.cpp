#include "ToolBarStyle.h"

#include "Images.h"

#include <QApplication>
#include <QStyleOption>
#include <QWidget>

namespace tarnela {

namespace {
QIcon QtImages(const char* name, std::initializer_list<int> sizes) {
    QIcon icon;
    for (int size : sizes) {
        const QImage image = ReadPng(
            QStringLiteral(":/qt-project.org/styles/commonstyle/images/%1-%2.png").arg(QLatin1String(name)).arg(size));
        if (!image.isNull()) icon.addPixmap(QPixmap::fromImage(image));
    }
    return icon;
}
}  // namespace

ToolBarStyle::ToolBarStyle(const QString& baseKey) : QProxyStyle(baseKey) {}

QIcon ToolBarStyle::standardIcon(StandardPixmap standardIcon, const QStyleOption* option,
                                 const QWidget* widget) const {
    // The same pictures, in the same sizes, as Qt's common style.
    switch (standardIcon) {
    case SP_ToolBarHorizontalExtensionButton: {
        const bool rtl = (option ? option->direction : QGuiApplication::layoutDirection()) == Qt::RightToLeft;
        return rtl ? QtImages("toolbar-ext-h-rtl", {8, 16, 32}) : QtImages("toolbar-ext-h", {8, 16, 32});
    }
    case SP_ToolBarVerticalExtensionButton:
        return QtImages("toolbar-ext-v", {5, 10, 20});
    default:
        return QProxyStyle::standardIcon(standardIcon, option, widget);
    }
}

void UseToolBarStyle() {
    QApplication::setStyle(new ToolBarStyle(QApplication::style()->name()));
}

}  // namespace tarnela
