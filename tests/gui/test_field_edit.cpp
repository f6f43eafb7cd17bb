// The panels' line edit draws an empty field's cue text its own way: pixel
// for pixel it must be what QLineEdit draws, for every cue, alignment, size
// and state, at the normal scale and at higher ones.
#include <QLineEdit>
#include <QtTest>

#include "FieldEdit.h"
#include "MainLayout.h"
#include "Pictures.h"
#include "ToolBarStyle.h"
#include "uMain.h"

using tarnela::FieldEdit;

namespace {

struct Look {
    QString cue{};
    QString text{};
    QSize size{};
    Qt::Alignment alignment{};
    int pixelSize = 0;  // 0: the form's font
    QMargins margins{};
    QRgb base = 0;  // 0: the palette's
    bool enabled = true;
    bool frame = true;
};

void Apply(QLineEdit& edit, const Look& look)
{
    ApplyFormLook(edit);
    if (look.pixelSize > 0) {
        QFont font = edit.font();
        font.setPixelSize(look.pixelSize);
        edit.setFont(font);
    }
    if (look.base) {
        QPalette palette = edit.palette();
        palette.setColor(QPalette::Base, QColor(look.base));
        edit.setPalette(palette);
    }
    edit.resize(look.size);
    edit.setAlignment(look.alignment);
    edit.setPlaceholderText(look.cue);
    edit.setText(look.text);
    edit.setEnabled(look.enabled);
    edit.setFrame(look.frame);
    edit.setTextMargins(look.margins);
}

// The widget drawn into an image of the given scale.
QImage Render(QWidget& widget, qreal scale) { return RenderAt(widget, scale, Qt::magenta); }

}  // namespace

Q_DECLARE_METATYPE(Look)

class FieldEditTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { tarnela::UseToolBarStyle(); }

    void drawsAsLineEdit_data()
    {
        QTest::addColumn<Look>("look");
        constexpr Qt::Alignment centre = Qt::AlignCenter;
        const QSize field(50, 21);
        // As the panels have them.
        QTest::newRow("node cue") << Look{.cue = "A1-1", .size = field, .alignment = centre};
        QTest::newRow("wide field") << Look{.cue = "B1-2", .size = QSize(104, 21), .alignment = centre};
        QTest::newRow("tinted field")
            << Look{.cue = "A2-1", .size = field, .alignment = centre, .base = 0xFFFFE0};
        QTest::newRow("disabled") << Look{
            .cue = "A1-1", .size = field, .alignment = centre, .enabled = false};
        // Every alignment, and a cue in Russian.
        QTest::newRow("left") << Look{
            .cue = "B2", .size = field, .alignment = Qt::AlignLeft | Qt::AlignVCenter};
        QTest::newRow("right") << Look{
            .cue = "B2", .size = field, .alignment = Qt::AlignRight | Qt::AlignVCenter};
        QTest::newRow("top") << Look{
            .cue = "Узел", .size = QSize(60, 40), .alignment = Qt::AlignTop | Qt::AlignHCenter};
        QTest::newRow("bottom") << Look{
            .cue = "Узел", .size = QSize(60, 40), .alignment = Qt::AlignBottom | Qt::AlignRight};
        QTest::newRow("baseline") << Look{
            .cue = "V11", .size = QSize(60, 40), .alignment = Qt::AlignBaseline | Qt::AlignLeft};
        // Fonts whose ascent and descent add up to just under or over a
        // whole pixel, in fields lower and higher than the line: the line's
        // height and the half pixels of the centring.
        for (int pixelSize : {9, 11, 12, 14, 17, 23, 31})
            for (int height : {pixelSize, pixelSize + 3, pixelSize + 4, pixelSize + 9})
                QTest::addRow("font %d px, field %d px high", pixelSize, height) << Look{
                    .cue = "A1-1", .size = QSize(90, height), .alignment = centre, .pixelSize = pixelSize};
        // Ink above the font's ascent or below its descent.
        QTest::newRow("tall ink") << Look{
            .cue = "ÅÉÇ|gjq", .size = QSize(120, 30), .alignment = centre, .pixelSize = 15};
        QTest::newRow("margins") << Look{
            .cue = "A1-1", .size = QSize(70, 30), .alignment = centre, .margins = {7, 3, 2, 5}};
        QTest::newRow("no frame") << Look{
            .cue = "A1-1", .size = field, .alignment = Qt::AlignLeft, .frame = false};
        // Too long for the field: elided.
        QTest::newRow("elided") << Look{.cue = "Очень длинная подсказка", .size = field, .alignment = centre};
        QTest::newRow("just fits") << Look{.cue = "A1-1", .size = QSize(38, 21), .alignment = centre};
        // Drawn by QLineEdit itself: a text, cues that text drawing changes.
        QTest::newRow("with text") << Look{
            .cue = "A1-1", .text = "-3,25", .size = field, .alignment = centre};
        QTest::newRow("trailing space") << Look{.cue = "A1 ", .size = field, .alignment = centre};
        QTest::newRow("ampersand") << Look{.cue = "A&B", .size = field, .alignment = centre};
        QTest::newRow("tab") << Look{.cue = "A\tB", .size = QSize(80, 21), .alignment = centre};
        QTest::newRow("right to left") << Look{.cue = "שלום", .size = QSize(80, 21), .alignment = centre};
    }
    void drawsAsLineEdit()
    {
        QFETCH(Look, look);
        QLineEdit plain;
        FieldEdit field;
        Apply(plain, look);
        Apply(field, look);
        for (qreal scale : {1.0, 1.25, 1.5, 2.0, 3.0}) {
            const QImage expected = Render(plain, scale);
            const QImage actual = Render(field, scale);
            QVERIFY2(
                actual == expected,
                qPrintable(QStringLiteral("at %1x: %2").arg(scale).arg(FirstDifference(actual, expected))));
        }
    }

    void cueFollowsState()
    {
        // A field drawn first empty, then with text, then empty again draws
        // what QLineEdit draws at each step.
        const Look look{"A1-1", {}, QSize(50, 21), Qt::AlignCenter, 0};
        QLineEdit plain;
        FieldEdit field;
        Apply(plain, look);
        Apply(field, look);
        for (const QString& text : {QString(), QStringLiteral("12"), QString(), QStringLiteral("-7,5")}) {
            plain.setText(text);
            field.setText(text);
            QCOMPARE(Render(field, 1), Render(plain, 1));
        }
    }
};

QTEST_MAIN(FieldEditTest)
#include "test_field_edit.moc"
