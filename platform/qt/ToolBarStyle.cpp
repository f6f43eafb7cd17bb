#include "ToolBarStyle.h"

#include "Images.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLibraryInfo>
#include <QMenu>
#include <QMenuBar>
#include <QPaintEngine>
#include <QPainter>
#include <QStyleOption>
#include <QVersionNumber>
#include <QWidget>

#include <algorithm>
#include <cstring>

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

// Whether every pixel of `rect` in the 32-bit `image` is `pixel`.
bool Uniform(const QImage& image, const QRect& rect, QRgb pixel)
{
    const auto row = [&](int y) {
        return reinterpret_cast<const QRgb*>(image.constScanLine(y)) + rect.left();
    };
    const QRgb* first = row(rect.top());
    if (!std::all_of(first, first + rect.width(), [pixel](QRgb p) { return p == pixel; })) return false;
    // The other rows against the first: memcmp is the fastest comparison here.
    const size_t bytes = size_t(rect.width()) * sizeof(QRgb);
    for (int y = rect.top() + 1; y <= rect.bottom(); ++y)
        if (std::memcmp(row(y), first, bytes) != 0) return false;
    return true;
}

// Enough frames for every look of the windows' fields at two scales.
constexpr qsizetype kMaxFieldFrames = 64;
}  // namespace

size_t qHash(const ToolBarStyle::FieldKey& key, size_t seed)
{
    return qHashMulti(seed, key.deviceSize.width(), key.deviceSize.height(), key.scale, key.lineWidth,
                      key.focus, key.base, key.window, key.highlight, key.ground, int(key.format),
                      key.renderHints);
}

ToolBarStyle::ToolBarStyle(const QString& baseKey) : QProxyStyle(baseKey)
{
    // The frame cache's key names what this Fusion reads to draw a field; a
    // style derived from it, or another version of it, may read more.
    const QVersionNumber qt = QLibraryInfo::version();
    fusion64_ = qstrcmp(baseStyle()->metaObject()->className(), "QFusionStyle") == 0 &&
                qt.majorVersion() == 6 && qt.minorVersion() == 4;
}

void ToolBarStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                                 const QWidget* widget) const
{
    if (element == PE_PanelLineEdit && drawCachedFieldFrame(option, painter, widget)) return;
    QProxyStyle::drawPrimitive(element, option, painter, widget);
}

// A window shows dozens of text fields, most of them alike, and Fusion's
// antialiased frame of each costs about a tenth of a million instructions.
// So a field's frame is drawn once into an image first filled with the ground
// it stands on, and later fields of the same look have that image copied into
// place. The copy gives the very pixels direct drawing would only where the
// arithmetic is the same: the same antialiasing over the same ground pixel by
// pixel, in the same pixel format, shifted by whole device pixels. Anything
// that leaves this unsure draws directly instead:
// - the painter is not the raster engine writing into a 32-bit image we can
//   read (a widget's backing store, or a picture of it);
// - the transform is more than a whole-number scale and a shift by whole
//   device pixels, or the painter clips, blends, is translucent or has a brush
//   (Fusion strokes the outline with the painter's brush);
// - the ground under the field is not one colour: blending a frame made over
//   one ground into another is not the same arithmetic, even by one step of
//   one channel in a corner;
// - the palette's colours are not plain RGB (Fusion derives its outline from
//   the window colour, and another colour model rounds otherwise).
// Fusion reads of the option only the rectangle, the frame's width, the focus
// and these palette colours of the current colour group; the key holds them
// all, with the ground, the scale, the format and the render hints.
bool ToolBarStyle::drawCachedFieldFrame(const QStyleOption* option, QPainter* painter,
                                        const QWidget* widget) const
{
    const auto* frame = qstyleoption_cast<const QStyleOptionFrame*>(option);
    if (!fusion64_ || !frame || frame->lineWidth <= 0 || option->rect.isEmpty()) return false;
    QPaintEngine* engine = painter->paintEngine();
    if (!engine || engine->type() != QPaintEngine::Raster || !engine->paintDevice() ||
        engine->paintDevice()->devType() != QInternal::Image)
        return false;
    // Read only: a non-const access would detach the image from the painter.
    const QImage& target = *static_cast<const QImage*>(engine->paintDevice());
    if (target.format() != QImage::Format_RGB32 && target.format() != QImage::Format_ARGB32_Premultiplied)
        return false;
    if (painter->hasClipping() || painter->opacity() != 1.0 ||
        painter->compositionMode() != QPainter::CompositionMode_SourceOver ||
        painter->brush().style() != Qt::NoBrush)
        return false;

    const QTransform& toDevice = painter->deviceTransform();
    const qreal scale = toDevice.m11();
    if (toDevice.type() > QTransform::TxScale || toDevice.m12() != 0 || toDevice.m21() != 0 ||
        toDevice.m22() != scale || scale < 1 || scale != qreal(int(scale)))
        return false;
    const QRectF mapped = toDevice.mapRect(QRectF(option->rect));
    const QRect place = mapped.toRect();
    if (QRectF(place) != mapped || !target.rect().contains(place)) return false;

    const QPalette& palette = option->palette;
    const QBrush& base = palette.brush(QPalette::Base);
    const QBrush& window = palette.brush(QPalette::Window);
    const bool focus = option->state & State_HasFocus;
    const QColor highlight = focus ? palette.color(QPalette::Highlight) : QColor(Qt::black);
    if (base.style() != Qt::SolidPattern || window.style() != Qt::SolidPattern ||
        base.color().spec() != QColor::Rgb || window.color().spec() != QColor::Rgb ||
        highlight.spec() != QColor::Rgb)
        return false;

    const QRgb ground = reinterpret_cast<const QRgb*>(target.constScanLine(place.top()))[place.left()];
    if (!Uniform(target, place, ground)) return false;

    const FieldKey key{place.size(),          int(scale),
                       frame->lineWidth,      focus,
                       base.color().rgba64(), window.color().rgba64(),
                       highlight.rgba64(),    ground,
                       target.format(),       int(painter->renderHints())};
    auto found = fieldFrames_.constFind(key);
    if (found == fieldFrames_.cend()) {
        if (fieldFrames_.size() >= kMaxFieldFrames) fieldFrames_.clear();
        found = fieldFrames_.insert(key, drawFieldFrame(key, *frame, widget));
        ++fieldCounts_.misses;
    } else {
        ++fieldCounts_.hits;
    }
    if (found->isNull()) return false;  // this look cannot be copied

    // Copy in device pixels: undo the painter's transform, replace the pixels.
    painter->save();
    painter->setWorldTransform(toDevice.inverted() * painter->worldTransform());
    const bool exact = painter->deviceTransform() == QTransform();
    if (exact) {
        painter->setCompositionMode(QPainter::CompositionMode_Source);
        painter->drawImage(place.topLeft(), *found);
    }
    painter->restore();
    return exact;
}

// The field's frame over its ground, as Fusion draws it, in device pixels; a
// null image if the drawing reaches outside the field's rectangle, which a
// copy of the rectangle would not reproduce.
QImage ToolBarStyle::drawFieldFrame(const FieldKey& key, const QStyleOption& option,
                                    const QWidget* widget) const
{
    const int margin = key.scale;  // one pixel of the field's own coordinates
    QImage image(key.deviceSize + QSize(2 * margin, 2 * margin), key.format);
    image.fill(key.ground);
    image.setDevicePixelRatio(key.scale);
    {
        QPainter painter(&image);
        painter.setRenderHints(painter.renderHints(), false);
        painter.setRenderHints(QPainter::RenderHints::fromInt(key.renderHints));
        QStyleOptionFrame moved(*qstyleoption_cast<const QStyleOptionFrame*>(&option));
        moved.rect.moveTo(1, 1);
        QProxyStyle::drawPrimitive(PE_PanelLineEdit, &moved, &painter, widget);
    }
    const QRect field(QPoint(margin, margin), key.deviceSize);
    const QRect all = image.rect();
    const bool inside = Uniform(image, QRect(0, 0, all.width(), margin), key.ground) &&
                        Uniform(image, QRect(0, field.bottom() + 1, all.width(), margin), key.ground) &&
                        Uniform(image, QRect(0, margin, margin, field.height()), key.ground) &&
                        Uniform(image, QRect(field.right() + 1, margin, margin, field.height()), key.ground);
    if (!inside) return QImage();
    QImage copy = image.copy(field);
    copy.setDevicePixelRatio(1);
    return copy;
}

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
