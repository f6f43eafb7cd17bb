// Text without TABs pasted into the table window's grid, as PDF viewers and a
// text extractor put a table on the clipboard: the "Разделить на ячейки"
// preview proposes a layout, nothing enters the grid before it is accepted,
// and the table accepted answers as the handbook's.
#include <QAbstractButton>
#include <QAction>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>
#include <memory>

#include "../core/SplitSamples.h"
#include "FormatSettings.h"
#include "GuiTestSupport.h"
#include "MainWindowFixture.h"
#include "SplitPreview.h"
#include "Schemes.h"
#include "TableGrid.h"
#include "uMain.h"
#include "uTable.h"

using namespace guitest;
using tarnela::Scheme;

namespace {

QChar Sep() { return QChar::fromLatin1(tarnela::DecimalSeparator()); }
QString Num(const char* text) { return QString::fromLatin1(text).replace(u',', Sep()); }


}  // namespace

class TableSplitTest : public QObject, protected TableWindow11 {
    Q_OBJECT

private:
    // Pastes text with Ctrl+V at A1 while answer handles the preview; false
    // when no preview came.
    bool PasteThrough(const char* text, const std::function<void(QDialog*)>& answer)
    {
        auto* mime = new QMimeData;
        mime->setText(QString::fromUtf8(text));
        return PasteThroughPreview(Table(), mime, answer);
    }
    QString Answer(const QString& a, const QString& b)
    {
        Type(Table()->Field(u"A"), QString(kSelectAll) + u'\b' + a);
        Type(Table()->Field(u"B"), QString(kSelectAll) + u'\b' + b);
        QTest::mouseClick(Child<QPushButton>(Table(), QStringLiteral("bInterpolate")), Qt::LeftButton);
        return Table()->Field(u"V")->text();
    }

private slots:
    void initTestCase()
    {
        QuietOffscreenPlatform();
        QVERIFY(config.isValid());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, config.path());
    }
    void cleanup()
    {
        if (window) CloseMainWindow(window);
    }

    // Each viewer's text through the preview: the proposal accepted (column
    // by column needs the other reading chosen, as the text cannot tell),
    // the grid holds the table with its empty corner, the answer is right.
    void viewersTexts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("choose");   // accessible name of a layout to pick, or ""
        QTest::addColumn<QString>("dropped");  // what the preview says it drops
        QTest::newRow("mupdf") << QString::fromUtf8(split_samples::kRowByRow) << QString() << QString();
        QTest::newRow("evince") << QString::fromUtf8(split_samples::kColumnByColumn)
                                << QStringLiteral("По ячейке в строке, по столбцам")
                                << QStringLiteral("Лист1; Page 1");
        QTest::newRow("pdftotext -layout") << QString::fromUtf8(split_samples::kSpacedLayout) << QString()
                                           << QStringLiteral("Плотность воды, кг/м³; Page 1");
    }
    void viewersTexts()
    {
        QFETCH(QString, text);
        QFETCH(QString, choose);
        QFETCH(QString, dropped);
        Start();
        const QByteArray bytes = text.toUtf8();
        const bool came = PasteThrough(bytes.constData(), [&](QDialog* dialog) {
            QCOMPARE(dialog->windowTitle(), QStringLiteral("Разделить на ячейки"));
            // Nothing is in the grid while the preview is open.
            QCOMPARE(Sheet()->Text(0, 1), QString());
            if (!choose.isEmpty()) {
                auto* other = Named<QRadioButton>(dialog, choose);
                QVERIFY(other);
                QVERIFY(!other->isChecked());
                QTest::mouseClick(other, Qt::LeftButton);
            }
            auto* preview = Named<QTableWidget>(dialog, QStringLiteral("Получится"));
            QVERIFY(preview);
            QCOMPARE(preview->rowCount(), 7);
            QCOMPARE(preview->columnCount(), 7);
            QCOMPARE(preview->item(0, 1)->text(), QStringLiteral("0,1"));
            QCOMPARE(preview->item(6, 0)->text(), QStringLiteral("100"));
            auto* droppedLabel = Named<QLabel>(dialog, QStringLiteral("Отброшено"));
            QVERIFY(droppedLabel);
            QCOMPARE(droppedLabel->text().contains(dropped), true);
            QCOMPARE(droppedLabel->isVisible(), !dropped.isEmpty());
            auto* note = Named<QLabel>(dialog, QStringLiteral("Пояснение"));
            QVERIFY2(note->text().startsWith(QStringLiteral("Читается как таблица схемы 1-1.")),
                     qPrintable(note->text()));
            auto* insert = Named<QPushButton>(dialog, QStringLiteral("Вставить"));
            QVERIFY(insert && insert->isEnabled());
            QTest::mouseClick(insert, Qt::LeftButton);
        });
        QVERIFY(came);
        QCOMPARE(Sheet()->Text(0, 0), QString());
        QCOMPARE(Sheet()->Text(0, 1), Num("0,1"));
        QCOMPARE(Sheet()->Text(0, 6), QStringLiteral("50"));
        QCOMPARE(Sheet()->Text(6, 0), QStringLiteral("100"));
        QCOMPARE(Sheet()->Text(6, 6), Num("979,54"));
        QCOMPARE(Sheet()->Text(7, 0), QString());
        // 20 °C and 5 MPa: a node of each, the handbook's 1000,43 as the
        // window shows it by default; halfway between 5 and 10 MPa: 1001,545.
        QCOMPARE(Answer(QStringLiteral("20"), QStringLiteral("5")), Num("1000,4"));
        QCOMPARE(Answer(QStringLiteral("20"), Num("7,5")), Num("1001,5"));
        // Halfway between 60 and 80 °C at 50 MPa: 997,925.
        QCOMPARE(Answer(QStringLiteral("70"), QStringLiteral("50")), Num("997,9"));
    }

    // Cancelled, nothing is pasted; a text whose rows lost cells cannot be
    // accepted, and the preview says why.
    void cancelledAndRefused()
    {
        Start();
        QVERIFY(PasteThrough(split_samples::kRowByRow, [&](QDialog* dialog) {
            QTest::mouseClick(Named<QPushButton>(dialog, QStringLiteral("Отмена")), Qt::LeftButton);
        }));
        QCOMPARE(Sheet()->Text(0, 1), QString());
        QCOMPARE(Sheet()->Text(1, 0), QString());

        QVERIFY(PasteThrough(split_samples::kGluedRowNodes, [&](QDialog* dialog) {
            QVERIFY(Named<QRadioButton>(dialog, QStringLiteral("Ячейки разделены пробелами"))->isChecked());
            QVERIFY(!Named<QPushButton>(dialog, QStringLiteral("Вставить"))->isEnabled());
            QVERIFY(Named<QLabel>(dialog, QStringLiteral("Пояснение"))->text().contains(QStringLiteral("слиться")));
            // Enter does not slip the text in either.
            QTest::keyClick(dialog, Qt::Key_Return);
        }));
        QCOMPARE(Sheet()->Text(0, 1), QString());

        // One cell, even with grouping spaces, is pasted as it is; so is a
        // spreadsheet's single column, which has no TABs either.
        const QByteArray grouped = (QStringLiteral("1\u00a0000") + Sep() + u'5').toUtf8();
        QVERIFY(!PasteThrough(grouped.constData(), [](QDialog*) {}));
        QCOMPARE(Sheet()->Text(0, 0), Num("1000,5"));
        QVERIFY(!PasteThrough("7\n8\n9\n", [](QDialog*) {}));
        QCOMPARE(Sheet()->Text(2, 0), QStringLiteral("9"));
    }
};

QTEST_MAIN(TableSplitTest)
#include "test_table_split.moc"
