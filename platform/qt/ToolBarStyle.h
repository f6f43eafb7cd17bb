// The desktop's style, unchanged but for where the arrow of a toolbar's (and a
// menu bar's) extension button comes from. Every QToolBar and QMenuBar makes
// that button when it is built, and the style reads the arrow's picture through
// Qt's image reader, which loads every installed image format plugin first
// (see Images.h); here the same pictures from Qt's own resources are read by
// the built-in PNG decoder instead. The button shows only when a bar is too
// short for its items, which our fixed-size windows never are.
// Access keys of menus and buttons are underlined only while Alt is held, so
// that the captions read plainly the rest of the time.
#pragma once

#include <QProxyStyle>

namespace tarnela {

class ToolBarStyle : public QProxyStyle {
    Q_OBJECT
public:
    // `baseKey` names the style to wrap, as QStyleFactory knows it.
    explicit ToolBarStyle(const QString& baseKey);

    QIcon standardIcon(StandardPixmap standardIcon, const QStyleOption* option = nullptr,
                       const QWidget* widget = nullptr) const override;
    int styleHint(StyleHint hint, const QStyleOption* option = nullptr, const QWidget* widget = nullptr,
                  QStyleHintReturn* returnData = nullptr) const override;

    // Installed on the application: follows the Alt key.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool altHeld_ = false;
};

// Wraps the application's current style (the desktop's, or QT_STYLE_OVERRIDE)
// in a ToolBarStyle that follows the Alt key. Call it before the first window
// is made.
void UseToolBarStyle();

}  // namespace tarnela
