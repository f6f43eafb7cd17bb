// The desktop's style, unchanged but for where the arrow of a toolbar's (and a
// menu bar's) extension button comes from. Every QToolBar and QMenuBar makes
// that button when it is built, and the style reads the arrow's picture through
// Qt's image reader, which loads every installed image format plugin first
// (see Images.h); here the same pictures from Qt's own resources are read by
// the built-in PNG decoder instead. The button shows only when a bar is too
// short for its items, which our fixed-size windows never are.
// Access keys of menus and buttons are underlined only while Alt is held, so
// that the captions read plainly the rest of the time.
// Over Fusion, the frames of text fields are drawn once for each look and
// copied after that (see drawPrimitive).
#pragma once

#include <QHash>
#include <QImage>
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

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;

    // Installed on the application: follows the Alt key.
    bool eventFilter(QObject* watched, QEvent* event) override;

    // How many field frames were copied from the cache, and how many drawn
    // into it.
    struct FieldCacheCounts {
        int hits = 0;
        int misses = 0;
    };
    FieldCacheCounts fieldCacheCounts() const { return fieldCounts_; }

    // Everything a field frame's pixels depend on (see drawCachedFieldFrame).
    struct FieldKey {
        QSize deviceSize;
        int scale;
        int lineWidth;
        bool focus;
        quint64 base, window, highlight;  // QRgba64
        QRgb ground;
        QImage::Format format;
        int renderHints;
        bool operator==(const FieldKey&) const = default;
    };

private:
    bool drawCachedFieldFrame(const QStyleOption* option, QPainter* painter, const QWidget* widget) const;
    QImage drawFieldFrame(const FieldKey& key, const QStyleOption& option, const QWidget* widget) const;

    bool altHeld_ = false;
    bool fusion64_ = false;  // the wrapped style is Qt 6.4's Fusion itself
    mutable QHash<FieldKey, QImage> fieldFrames_;
    mutable FieldCacheCounts fieldCounts_;
};

size_t qHash(const ToolBarStyle::FieldKey& key, size_t seed = 0);

// Wraps the application's current style (the desktop's, or QT_STYLE_OVERRIDE)
// in a ToolBarStyle that follows the Alt key. Call it before the first window
// is made.
void UseToolBarStyle();

}  // namespace tarnela
