// Tables from real documents into the table window: the texts mutool and
// pdftotext make of LibreOffice Calc's and Writer's PDFs of one water-density
// table, Writer's plain text, and Writer's HTML beside it on the clipboard
// (all made by tests/documents/make_documents.py). Each text that holds the
// table is pasted, goes through the "Разделить на ячейки" preview as proposed,
// and leaves in the grid the cells of Calc's own TSV of the sheet, answering
// as tarnela-calc --table answers on that TSV. The texts that do not hold it
// whole (a word processor's glued row nodes, pdftotext without -layout) are
// not read as a table: the preview says so.
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QMimeData>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdio>
#include <functional>
#include <memory>

#include "ClipboardTable.h"
#include "FormatSettings.h"
#include "GuiTestSupport.h"
#include "MainWindowFixture.h"
#include "SplitPreview.h"
#include "Schemes.h"
#include "SplitText.h"
#include "TableGrid.h"
#include "uMain.h"
#include "uTable.h"

using namespace guitest;

namespace {

const QString kDocuments = QStringLiteral(DOCUMENTS_DIR);

QChar Sep() { return QChar::fromLatin1(tarnela::DecimalSeparator()); }
// A document's number as the window's fields and grid show it in this locale.
QString Num(QString text) { return text.replace(u',', Sep()); }

QString Read(const QString& name)
{
    QFile file(kDocuments + u'/' + name);
    if (!file.open(QIODevice::ReadOnly)) qFatal("cannot read %s", qPrintable(file.fileName()));
    QString text = QString::fromUtf8(file.readAll());
    // A text export starts with a byte order mark; the clipboard's text has none.
    if (text.startsWith(QChar(0xFEFF))) text.remove(0, 1);
    return text;
}

// Calc's TSV of the sheet without its caption row: the table as the grid is
// to hold it, its corner label included.
QList<QStringList> SheetCells()
{
    QList<QStringList> rows;
    for (const QString& line : Read(QStringLiteral("water.tsv")).split(u'\n', Qt::SkipEmptyParts)) {
        const QStringList cells = line.split(u'\t');
        if (rows.isEmpty() && cells.value(0) != QStringLiteral("t, °C")) continue;  // the caption
        rows << cells;
    }
    return rows;
}


}  // namespace

class DocumentTablesTest : public QObject, protected TableWindow11 {
    Q_OBJECT

private:
    QList<QStringList> sheet;
    bool PasteThrough(QMimeData* mime, const std::function<void(QDialog*)>& answer)
    {
        return PasteThroughPreview(Table(), mime, answer);
    }
    static QMimeData* PlainText(const QString& text)
    {
        auto* mime = new QMimeData;
        mime->setText(text);
        return mime;
    }
    QString Answer(const QString& a, const QString& b)
    {
        Type(Table()->Field(u"A"), QString(kSelectAll) + u'\b' + a);
        Type(Table()->Field(u"B"), QString(kSelectAll) + u'\b' + b);
        QTest::mouseClick(Child<QPushButton>(Table(), QStringLiteral("bInterpolate")), Qt::LeftButton);
        return Table()->Field(u"V")->text();
    }
    // tarnela-calc on Calc's TSV of the same sheet, in this locale's notation.
    static QString CalcAnswer(const QString& a, const QString& b)
    {
        QProcess calc;
        calc.start(QStringLiteral(TARNELA_CALC),
                   {QStringLiteral("--decimal-separator=,"), QStringLiteral("1-1"),
                    QStringLiteral("--table=") + kDocuments + QStringLiteral("/water.tsv"), QStringLiteral("A=") + a,
                    QStringLiteral("B=") + b});
        calc.waitForFinished();
        return Num(QString::fromUtf8(calc.readAllStandardOutput() + calc.readAllStandardError()).trimmed());
    }
    // The grid holds the sheet's table at A1, its corner as given, nothing
    // beyond it; the window answers as tarnela-calc on the TSV.
    void CheckGridAndAnswers(const QString& corner)
    {
        QCOMPARE(Sheet()->Text(0, 0), corner);
        for (int r = 0; r < sheet.size(); ++r)
            for (int c = 0; c < sheet[r].size(); ++c)
                if (r || c) QCOMPARE(Sheet()->Text(r, c), Num(sheet[r][c]));
        QCOMPARE(Sheet()->Text(int(sheet.size()), 0), QString());
        QCOMPARE(Sheet()->Text(0, int(sheet[0].size())), QString());
        // Nodes, between nodes of each argument, between both, the corners.
        for (const auto& [a, b] : {std::pair{"20", "5"}, {"30", "5"}, {"20", "7,5"}, {"70", "35"}, {"0", "0,1"},
                                   {"80", "50"}, {"10", "2,55"}}) {
            const QString expected = CalcAnswer(QString::fromLatin1(a), QString::fromLatin1(b));
            QVERIFY(!expected.isEmpty());
            QCOMPARE(Answer(Num(QString::fromLatin1(a)), Num(QString::fromLatin1(b))), expected);
        }
    }

private slots:
    void initTestCase()
    {
        QuietOffscreenPlatform();
        QVERIFY(config.isValid());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, config.path());
        sheet = SheetCells();
        QCOMPARE(sheet.size(), 6);
        QCOMPARE(sheet[0].size(), 6);
    }
    void cleanup()
    {
        if (window) CloseMainWindow(window);
    }

    // Each text that holds the table: the preview opens with the layout it
    // proposes (one cell per line proposed by rows, with by columns noted as
    // the other reading), shows the sheet's cells and what it drops, and
    // "Вставить" as proposed gives the sheet's table and answers.
    void wholeTexts_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("layout");   // the radio button checked
        QTest::addColumn<QString>("corner");   // the grid's A1 afterwards
        QTest::addColumn<QStringList>("dropped");
        const QString byRows = QStringLiteral("По ячейке в строке, по строкам");
        const QString spaces = QStringLiteral("Ячейки разделены пробелами");
        const QString caption = QStringLiteral("Плотность воды, кг/м³");
        // The sheet's name and page footer come first in mutool's text; the
        // corner label stands on a line of its own.
        QTest::newRow("Calc PDF, mutool") << QStringLiteral("calc.mutool.txt") << byRows << QString()
                                          << QStringList{QStringLiteral("Лист1"), QStringLiteral("Page 1"), caption,
                                                         QStringLiteral("t, °C")};
        QTest::newRow("Writer PDF, mutool") << QStringLiteral("writer.mutool.txt") << byRows << QString()
                                            << QStringList{caption};
        // The corner label on the line of the column nodes: kept as the label.
        QTest::newRow("Calc PDF, pdftotext -layout")
            << QStringLiteral("calc.layout.txt") << spaces << QStringLiteral("t, °C")
            << QStringList{QStringLiteral("Лист1"), caption, QStringLiteral("Page 1")};
        QTest::newRow("Writer PDF, pdftotext -layout") << QStringLiteral("writer.layout.txt") << spaces << QString()
                                                       << QStringList{caption};
        // Writer's own plain text of the table, when no HTML comes with it.
        QTest::newRow("Writer text/plain") << QStringLiteral("writer.txt") << byRows << QString()
                                           << QStringList{caption};
    }
    void wholeTexts()
    {
        QFETCH(QString, file);
        QFETCH(QString, layout);
        QFETCH(QString, corner);
        QFETCH(QStringList, dropped);
        const QString text = Read(file);
        Start();
        const bool came = PasteThrough(PlainText(text), [&](QDialog* dialog) {
            QCOMPARE(dialog->windowTitle(), QStringLiteral("Разделить на ячейки"));
            QCOMPARE(Sheet()->Text(0, 1), QString());
            auto* checked = Named<QRadioButton>(dialog, layout);
            QVERIFY(checked && checked->isChecked());
            auto* preview = Named<QTableWidget>(dialog, QStringLiteral("Получится"));
            QVERIFY(preview);
            QCOMPARE(preview->rowCount(), int(sheet.size()));
            QCOMPARE(preview->columnCount(), int(sheet[0].size()));
            for (int r = 0; r < sheet.size(); ++r)
                for (int c = 0; c < sheet[r].size(); ++c)
                    QCOMPARE(preview->item(r, c)->text(), r || c ? sheet[r][c] : corner);
            auto* droppedLabel = Named<QLabel>(dialog, QStringLiteral("Отброшено"));
            QCOMPARE(droppedLabel->text(), QStringLiteral("Отброшено (не числа): ") + dropped.join(QStringLiteral("; ")));
            auto* note = Named<QLabel>(dialog, QStringLiteral("Пояснение"));
            QVERIFY2(note->text().startsWith(QStringLiteral("Читается как таблица схемы 1-1.")), qPrintable(note->text()));
            // One cell per line reads as the table's transpose too: said.
            QCOMPARE(note->text().contains(QStringLiteral("по столбцам")), layout != QStringLiteral("Ячейки разделены пробелами"));
            auto* insert = Named<QPushButton>(dialog, QStringLiteral("Вставить"));
            QVERIFY(insert && insert->isEnabled());
            QTest::mouseClick(insert, Qt::LeftButton);
        });
        QVERIFY(came);
        CheckGridAndAnswers(corner);
    }

    // Texts that do not hold the table whole are not read as one. Writer's
    // table with its node column aligned to the right: every node glued to
    // its first value ("20998,21"), which the preview says, "Вставить"
    // disabled; mutool's text of it and pdftotext's without -layout (the
    // first two columns interleaved, then column by column) read as no table
    // in any layout, and the preview says that.
    void refusedTexts_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("note");
        QTest::addColumn<bool>("insertable");  // a column as it stands may still be inserted
        QTest::newRow("glued, pdftotext -layout")
            << QStringLiteral("glued.layout.txt") << QStringLiteral("узел каждой строки мог слиться") << false;
        const QString unread = QStringLiteral("Таблицей схемы 1-1 это не читается");
        QTest::newRow("glued, mutool") << QStringLiteral("glued.mutool.txt") << unread << true;
        QTest::newRow("glued, pdftotext") << QStringLiteral("glued.raw.txt") << unread << true;
        QTest::newRow("Calc PDF, pdftotext") << QStringLiteral("calc.raw.txt") << unread << true;
        QTest::newRow("Writer PDF, pdftotext") << QStringLiteral("writer.raw.txt") << unread << true;
    }
    void refusedTexts()
    {
        QFETCH(QString, file);
        QFETCH(QString, note);
        QFETCH(bool, insertable);
        const QString text = Read(file);
        const std::string bytes = text.toStdString();
        QVERIFY(!tarnela::ProposeSplit(bytes, tarnela::Scheme::S11, tarnela::DecimalSeparator()));
        Start();
        const bool came = PasteThrough(PlainText(text), [&](QDialog* dialog) {
            auto* said = Named<QLabel>(dialog, QStringLiteral("Пояснение"));
            QVERIFY2(said->text().contains(note), qPrintable(said->text()));
            QCOMPARE(Named<QPushButton>(dialog, QStringLiteral("Вставить"))->isEnabled(), insertable);
            QTest::mouseClick(Named<QPushButton>(dialog, QStringLiteral("Отмена")), Qt::LeftButton);
        });
        QVERIFY(came);
        QCOMPARE(Sheet()->Text(0, 0), QString());
        QCOMPARE(Sheet()->Text(1, 1), QString());
    }

    // A copy from Writer: its plain text (one cell per line) and beside it
    // its HTML table. The cells come from the HTML, without the preview, and
    // give the sheet's table (Writer's corner is empty).
    void writerHtmlClipboard()
    {
        auto* mime = new QMimeData;
        mime->setText(Read(QStringLiteral("writer.txt")));
        mime->setHtml(Read(QStringLiteral("writer.html")));
        QList<QStringList> cells = sheet;
        cells[0][0].clear();
        QString expected;
        for (const QStringList& row : cells) expected += row.join(u'\t') + u'\n';
        QCOMPARE(tarnela::TableTextOf(mime), expected);
        Start();
        QVERIFY(!PasteThrough(mime, [](QDialog*) {}));
        CheckGridAndAnswers(QString());
    }
};

int main(int argc, char** argv)
{
    if (!QFile::exists(kDocuments + QStringLiteral("/water.tsv"))) {
        std::printf("SKIPPED: no documents in %s (make_documents.py was skipped)\n", DOCUMENTS_DIR);
        return 77;
    }
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    DocumentTablesTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_document_tables.moc"
