// The program's style copies text fields' frames from a cache over Fusion:
// every field must come out exactly as Fusion draws it, pixel for pixel, over
// any ground, in any palette and state, at any size and scale, and where a copy
// would not be exact the frame must be drawn directly.
#include <QFrame>
#include <QLineEdit>
#include <QPainter>
#include <QStyleFactory>
#include <QStyleOption>
#include <QVBoxLayout>
#include <QtTest>

#include <memory>

#include "ToolBarStyle.h"

using tarnela::ToolBarStyle;

namespace {

QString Describe(const QImage& a, const QImage& b)
{
    if (a.size() != b.size() || a.format() != b.format()) return QStringLiteral("size or format differs");
    int count = 0;
    QPoint first;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y) && count++ == 0) first = QPoint(x, y);
    if (count == 0) return QString();
    return QStringLiteral("%1 pixels differ, the first at %2,%3: %4 cached, %5 drawn")
        .arg(count)
        .arg(first.x())
        .arg(first.y())
        .arg(a.pixel(first), 8, 16, QLatin1Char('0'))
        .arg(b.pixel(first), 8, 16, QLatin1Char('0'));
}

// Palettes that differ from the first in one colour the frame is drawn with,
// and a dark one.
QList<QPalette> Palettes(const QPalette& light)
{
    QPalette highlight = light;
    highlight.setColor(QPalette::Highlight, QColor(200, 30, 30));
    QPalette window = light;
    window.setColor(QPalette::Window, QColor(200, 220, 255));
    QPalette translucentBase = light;  // the ground shows through the field
    translucentBase.setColor(QPalette::Base, QColor(0, 128, 255, 100));
    QPalette dark = light;
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        dark.setColor(group, QPalette::Window, QColor(53, 53, 53));
        dark.setColor(group, QPalette::Base, QColor(group == QPalette::Disabled ? 60 : 42, 42, 42));
        dark.setColor(group, QPalette::Highlight, QColor(42, 130, 218));
    }
    return {light, highlight, window, translucentBase, dark};
}

struct State {
    QStyle::State flags;
    QPalette::ColorGroup group;
};
const State kStates[] = {
    {QStyle::State_Enabled | QStyle::State_Sunken, QPalette::Active},
    {QStyle::State_Enabled | QStyle::State_Sunken | QStyle::State_HasFocus, QPalette::Active},
    {QStyle::State_Enabled | QStyle::State_Sunken | QStyle::State_ReadOnly, QPalette::Active},
    {QStyle::State_Sunken, QPalette::Disabled},
    {QStyle::State_Enabled | QStyle::State_Sunken, QPalette::Inactive},
};

// 120x24 and 60x12 take as many device pixels at scales 1 and 2; 7x5 is
// mostly corners.
const QSize kSizes[] = {{120, 24}, {60, 12}, {61, 23}, {7, 5}};

enum class Ground { Uniform, Stripes, OnePixelOff };
struct Band {
    Ground kind;
    QColor colour;
};
const Band kBands[] = {
    {Ground::Uniform, QColor(239, 239, 239)}, {Ground::Uniform, Qt::white},
    {Ground::Uniform, QColor(53, 53, 53)},    {Ground::Uniform, QColor(0, 0, 255, 128)},
    {Ground::Stripes, QColor(239, 239, 239)}, {Ground::OnePixelOff, QColor(239, 239, 239)},
};
// Even, so that the larger fields fall on whole device pixels at scale 1.5.
constexpr int kCell = 130;  // room for the widest field and a gap
constexpr int kRow = 30;

// Every field in every band, on one picture at the given scale. Odd columns
// place the field by its rectangle, even ones by the painter's translation,
// as a widget's painter does.
QImage Scene(const QStyle& style, QImage::Format format, qreal scale)
{
    const QList<QPalette> palettes = Palettes(QPalette(QColor(239, 239, 239)));
    const int bandHeight = kRow * int(std::size(kStates));
    const QSize extent(kCell * int(palettes.size() * std::size(kSizes)), bandHeight * int(std::size(kBands)));
    QImage image(extent * scale, format);
    image.setDevicePixelRatio(scale);
    QPainter painter(&image);
    const int lineWidth = style.pixelMetric(QStyle::PM_DefaultFrameWidth);
    for (int b = 0; b < int(std::size(kBands)); ++b) {
        const Band& band = kBands[b];
        const QRect bandRect(0, b * bandHeight, extent.width(), bandHeight);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.fillRect(bandRect, band.colour);
        if (band.kind == Ground::Stripes)
            for (int y = bandRect.top(); y <= bandRect.bottom(); y += 3)
                painter.fillRect(QRect(0, y, extent.width(), 1), band.colour.darker(103));
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        int column = 0;
        for (const QSize& size : kSizes)
            for (const QPalette& palette : palettes) {
                for (int s = 0; s < int(std::size(kStates)); ++s) {
                    const QPoint at(column * kCell + 4, bandRect.top() + s * kRow + 4);
                    QStyleOptionFrame option;
                    option.state = kStates[s].flags;
                    option.palette = palette;
                    option.palette.setCurrentColorGroup(kStates[s].group);
                    option.lineWidth = lineWidth;
                    option.rect = QRect(QPoint(), size);
                    if (band.kind == Ground::OnePixelOff) {
                        // Under the field's last corner: a cache that samples
                        // the ground in one place misses it.
                        const QRectF device =
                            QTransform::fromScale(scale, scale).mapRect(QRectF(QRect(at, size)));
                        const QPoint corner = device.toRect().bottomRight();
                        image.setPixel(
                            corner,
                            QColor(band.colour.red(), band.colour.green(), band.colour.blue() - 1).rgba());
                    }
                    painter.save();
                    if (column % 2) {
                        option.rect.moveTo(at);
                    } else {
                        painter.translate(at);
                    }
                    style.drawPrimitive(QStyle::PE_PanelLineEdit, &option, &painter);
                    painter.restore();
                }
                ++column;
            }
    }
    return image;
}

}  // namespace

class FieldFramesTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // A steady text cursor in the focused field, the same in both pictures.
        QApplication::setCursorFlashTime(0);
    }

    // Drawn by the style's own calls, in every combination; one cache for
    // all, so that an entry made for one case is offered to the others.
    void sameAsFusion()
    {
        std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
        ToolBarStyle cached(QStringLiteral("Fusion"));
        struct Case {
            QImage::Format format;
            qreal scale;
            bool copies;  // whether the cache is used at all
        };
        const Case cases[] = {
            {QImage::Format_ARGB32_Premultiplied, 1, true},
            {QImage::Format_RGB32, 1, true},
            {QImage::Format_ARGB32_Premultiplied, 2, true},
            {QImage::Format_RGB32, 2, true},
            {QImage::Format_ARGB32_Premultiplied, 1.5, false},  // fields off the device pixels
            {QImage::Format_ARGB32, 1, false},  // a format whose blending a copy would not keep
        };
        for (const Case& c : cases) {
            const auto before = cached.fieldCacheCounts();
            const QImage got = Scene(cached, c.format, c.scale);
            const QImage expected = Scene(*fusion, c.format, c.scale);
            const QString where = QStringLiteral("format %1 at scale %2: ").arg(int(c.format)).arg(c.scale);
            QVERIFY2(got == expected, qPrintable(where + Describe(got, expected)));
            const auto after = cached.fieldCacheCounts();
            if (c.copies) {
                QVERIFY2(after.hits - before.hits > after.misses - before.misses,
                         qPrintable(where + QStringLiteral("%1 copies, %2 drawn")
                                                .arg(after.hits - before.hits)
                                                .arg(after.misses - before.misses)));
            } else {
                QCOMPARE(after.hits + after.misses, before.hits + before.misses);
            }
        }
    }

    // The cache keeps what an earlier picture left: fields that take as many
    // device pixels at another scale, or the same look in another format,
    // must not be taken for one another.
    void scalesAndFormatsKeptApart()
    {
        std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
        ToolBarStyle cached(QStringLiteral("Fusion"));
        const auto picture = [](const QStyle& style, QImage::Format format, qreal scale) {
            QImage image(QSize(200, 40) * scale, format);
            image.setDevicePixelRatio(scale);
            image.fill(QColor(239, 239, 239));
            QPainter painter(&image);
            QStyleOptionFrame option;
            option.state = QStyle::State_Enabled | QStyle::State_Sunken;
            option.palette = QPalette(QColor(239, 239, 239));
            option.lineWidth = style.pixelMetric(QStyle::PM_DefaultFrameWidth);
            for (const QRect& rect : {QRect(2, 2, 120, 24), QRect(130, 2, 60, 12)}) {
                option.rect = rect;
                style.drawPrimitive(QStyle::PE_PanelLineEdit, &option, &painter);
            }
            return image;
        };
        for (int round = 0; round < 2; ++round)
            for (const auto format : {QImage::Format_ARGB32_Premultiplied, QImage::Format_RGB32})
                for (const qreal scale : {1.0, 2.0}) {
                    const QImage got = picture(cached, format, scale);
                    const QImage expected = picture(*fusion, format, scale);
                    QVERIFY2(got == expected, qPrintable(Describe(got, expected)));
                }
        QVERIFY(cached.fieldCacheCounts().hits > 0);
    }

    // Real fields painted by Qt into a picture of their window, at scales 1
    // and 2, on grounds of two colours: read-only, disabled, with colours of
    // their own, focused.
    void windowSameAsFusion()
    {
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        auto* panel = new QFrame;
        panel->setAutoFillBackground(true);
        QPalette panelPalette = panel->palette();
        panelPalette.setColor(QPalette::Window, QColor(70, 90, 110));
        panel->setPalette(panelPalette);
        auto* panelLayout = new QVBoxLayout(panel);
        QList<QLineEdit*> edits;
        // Alike fields in each area, as in the program's windows, so that some
        // are copies.
        for (int i = 0; i < 12; ++i) {
            auto* edit = new QLineEdit(QStringLiteral("%1,5").arg(i));
            edit->setFixedWidth(80 + (i % 2) * 37);
            (i < 6 ? layout : panelLayout)->addWidget(edit);
            edits.append(edit);
        }
        layout->addWidget(panel);
        edits[1]->setReadOnly(true);
        edits[2]->setEnabled(false);
        edits[8]->setEnabled(false);
        QPalette own = edits[3]->palette();
        own.setColor(QPalette::Base, QColor(255, 250, 205));
        own.setColor(QPalette::Window, QColor(120, 0, 0));
        own.setColor(QPalette::Highlight, QColor(0, 160, 0));
        for (const int i : {3, 9, 11}) edits[i]->setPalette(own);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        edits[11]->setFocus();
        QVERIFY(edits[11]->hasFocus());

        std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
        ToolBarStyle cached(QStringLiteral("Fusion"));
        for (const qreal scale : {1.0, 2.0}) {
            const auto picture = [&](QStyle* style) {
                window.setStyle(style);  // a widget's style does not pass to its children
                for (QWidget* child : window.findChildren<QWidget*>()) child->setStyle(style);
                QImage image(window.size() * scale, QImage::Format_ARGB32_Premultiplied);
                image.setDevicePixelRatio(scale);
                image.fill(Qt::transparent);
                window.render(&image);
                return image;
            };
            const auto before = cached.fieldCacheCounts();
            const QImage got = picture(&cached);
            const QImage expected = picture(fusion.get());
            QVERIFY2(got == expected, qPrintable(Describe(got, expected)));
            QVERIFY(cached.fieldCacheCounts().hits > before.hits);
        }
    }
};

QTEST_MAIN(FieldFramesTest)
#include "test_field_frames.moc"
