// The table window's tables as files and kept between runs: opening (the
// dialog, a drop from a file manager, recent files), saving in the layout
// tarnela-calc --table reads, the unsaved mark and the question at quit, a
// failed save that leaves the old file whole, and the tables of the last run
// read back when the window is first opened.
#include <QAction>
#include <QToolButton>
#include <QAbstractButton>
#include <QComboBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QDropEvent>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>
#include <QUrl>
#include <QHeaderView>
#include <QLabel>
#include <QStyle>
#include <QStyleFactory>
#include <QTableView>
#include <QTableWidget>
#include <QtTest>

#include <cmath>

#include <csignal>
#include <functional>
#include <memory>
#include <sys/resource.h>
#include <unistd.h>

#include "FormatSettings.h"
#include "GuiTestSupport.h"
#include "MainWindowFixture.h"
#include "Schemes.h"
#include "SplitTextDialog.h"
#include "TableDocument.h"
#include "TableGrid.h"
#include "TableSamples.h"
#include "uMain.h"
#include "uTable.h"

using namespace guitest;
using tarnela::Scheme;

namespace {

QChar Sep() { return QChar::fromLatin1(tarnela::DecimalSeparator()); }

QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

void WriteAll(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

// Runs action while a modal window that turns up is handed to answer; true
// when one came.
bool AnswerModal(const std::function<void()>& action, const std::function<void(QWidget*)>& answer)
{
    bool came = false;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (QWidget* modal = QApplication::activeModalWidget(); modal && !came) {
            came = true;
            answer(modal);
            // A failed check inside answer must not leave the program held.
            if (auto* dialog = qobject_cast<QDialog*>(modal); dialog && dialog->isVisible()) dialog->reject();
        }
    });
    poll.start();
    action();
    QTest::qWait(50);
    poll.stop();
    return came;
}

// A workbook LibreOffice (or Gnumeric) wrote, among the reader's fixtures.
QByteArray WorkbookFixture(const char* name)
{
    return ReadAll(QStringLiteral(READ_FIXTURES "/") + QLatin1String(name));
}

// Every entry of the zip marked encrypted (flag bit 0) in the central
// directory and in its local header, as a zip tool's password leaves it.
QByteArray MarkedEncrypted(QByteArray zip)
{
    auto u16 = [&](qsizetype at) { return qsizetype(uchar(zip[at]) | uchar(zip[at + 1]) << 8); };
    auto u32 = [&](qsizetype at) { return u16(at) | u16(at + 2) << 16; };
    const qsizetype end = zip.lastIndexOf(QByteArray("PK\x05\x06", 4));
    if (end < 0) return {};
    qsizetype at = u32(end + 16);
    for (qsizetype i = 0, n = u16(end + 10); i < n; ++i) {
        zip[at + 8] = char(zip[at + 8] | 1);
        const qsizetype local = u32(at + 42);
        zip[local + 6] = char(zip[local + 6] | 1);
        at += 46 + u16(at + 28) + u16(at + 30) + u16(at + 32);
    }
    return zip;
}

// The 1-1 table used throughout: A nodes 1..3, B nodes 1..3, V = 10A + B.
QString Sample() { return TableText(Scheme::S11, EvenAxes(Scheme::S11, 3), Sep()); }

// The same as the file tarnela-calc reads for the window's decimal mark.
QByteArray SampleFile() { return Sample().toUtf8(); }

// The program's style before any was set here.
QString& StartStyle()
{
    static QString name;
    return name;
}

// A desktop style and its own palette for the whole program; false when the
// style is not installed.
bool UseStyle(const QString& name)
{
    if (StartStyle().isEmpty()) StartStyle() = QApplication::style()->name();
    QStyle* style = QStyleFactory::create(name);
    if (!style) return false;
    QApplication::setStyle(style);
    QApplication::setPalette(style->standardPalette());
    return true;
}

void RestoreStyle()
{
    QApplication::setStyle(StartStyle());
    QApplication::setPalette(QApplication::style()->standardPalette());
}

// A colour's relative luminance (WCAG).
double Luminance(QRgb c)
{
    auto lin = [](int v) {
        const double s = v / 255.0;
        return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * lin(qRed(c)) + 0.7152 * lin(qGreen(c)) + 0.0722 * lin(qBlue(c));
}

// The contrast of the text in a picture (WCAG): its most different pixels.
double Contrast(QWidget* widget, QRect area)
{
    const auto luminance = Luminance;
    const QImage image = widget->grab(area).toImage();
    double lo = 1, hi = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const double l = luminance(image.pixel(x, y));
            lo = std::min(lo, l);
            hi = std::max(hi, l);
        }
    return (hi + 0.05) / (lo + 0.05);
}

}  // namespace

class TableFilesTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TfMain> window;
    QTemporaryDir config, files;

    TfTable* Table() const { return window->TableWindow(); }
    tarnela::TableModel* Sheet() const { return Table()->Grid()->Sheet(); }
    tarnela::TableDocuments* Docs() const { return Table()->Documents(); }
    QString Path(const QString& name) const { return files.filePath(name); }
    QString SettingsFile() const { return config.filePath(QStringLiteral("tarnela/tarnela.ini")); }

    void Start(Scheme scheme = Scheme::S11)
    {
        QVERIFY(OpenMainWindow(window));
        static const char* const actions[] = {"nInter10", "nInter11", "nInter20", "nInter21", "nInter22"};
        Child<QAction>(window.get(), QLatin1String(actions[static_cast<int>(scheme)]))->trigger();
        window->nTableClick();
        QVERIFY(QTest::qWaitForWindowActive(Table()));
    }
    // Ends the program as "Сервис → Выход" does, answering a question about
    // unsaved tables with the button named (none expected when empty).
    void Quit(const char* button = nullptr)
    {
        const bool asked = AnswerModal([&] { Child<QAction>(window.get(), QStringLiteral("nQuit"))->trigger(); },
                                       [&](QWidget* modal) {
                                           if (button)
                                               QTest::mouseClick(Child<QPushButton>(modal, QLatin1String(button)),
                                                                 Qt::LeftButton);
                                       });
        QCOMPARE(asked, button != nullptr);
        CloseMainWindow(window);
    }
    void PasteTable(const QString& text)
    {
        QApplication::clipboard()->setText(text);
        Table()->Grid()->setFocus();
        Table()->Grid()->setCurrentIndex(Sheet()->index(0, 0));
        QTest::sendKeyEvent(QTest::Click, Table()->Grid(), Qt::Key_V, QString(QChar(0x16)), Qt::ControlModifier);
    }
    // Keys to whatever has the focus: the first typed on the grid opens the
    // cell's editor, which takes the rest.
    void TypeCell(int row, int column, const QString& text)
    {
        Table()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(Table()));
        Table()->Grid()->setFocus();
        Table()->Grid()->setCurrentIndex(Sheet()->index(row, column));
        for (QChar c : text + u'\r') {
            QVERIFY(QApplication::focusWidget());
            Type(QApplication::focusWidget(), QString(c));
        }
    }
    void Ask(const QString& a, const QString& b)
    {
        Type(Table()->Field(u"A"), QString(kSelectAll) + u'\b' + a);
        Type(Table()->Field(u"B"), QString(kSelectAll) + u'\b' + b);
        QTest::mouseClick(Child<QPushButton>(Table(), QStringLiteral("bInterpolate")), Qt::LeftButton);
    }
    QString Answer() const { return Table()->Field(u"V")->text(); }
    // tarnela-calc's answer from the file, for the window's decimal mark.
    static QString CalcAnswer(const QString& table, const QString& a, const QString& b)
    {
        QProcess calc;
        calc.start(QStringLiteral(TARNELA_CALC),
                   {QStringLiteral("--decimal-separator=") + Sep(), QStringLiteral("1-1"),
                    QStringLiteral("--table=") + table, QStringLiteral("A=") + a, QStringLiteral("B=") + b});
        calc.waitForFinished();
        return QString::fromUtf8(calc.readAllStandardOutput() + calc.readAllStandardError()).trimmed();
    }

private slots:
    void initTestCase()
    {
        QuietOffscreenPlatform();
        QVERIFY(config.isValid() && files.isValid());
        // Never the user's own settings.
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, config.path());
    }
    void init()
    {
        QFile::remove(SettingsFile());
        QApplication::clipboard()->clear();
    }
    void cleanup()
    {
        if (window) CloseMainWindow(window);
    }

    // Opened through the dialog by a typed path, edited, saved with Ctrl+S:
    // the file is what tarnela-calc --table reads, to the same answer.
    void openEditSave_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("written");  // as a spreadsheet writes it
        QTest::addColumn<QString>("delimiter");
        const QByteArray tsv = SampleFile();
        QByteArray crlf = tsv;
        crlf.replace("\n", "\r\n");
        QByteArray csv = tsv;
        const char delimiter = Sep() == u',' ? ';' : ',';
        csv.replace('\t', delimiter);
        QTest::newRow("tsv") << "steam-1.tsv" << tsv << "\t";
        QTest::newRow("bom crlf txt") << "steam-2.txt" << QByteArray("\xEF\xBB\xBF") + crlf << "\t";
        QTest::newRow("csv") << "steam-3.csv" << csv << QString(QChar::fromLatin1(delimiter));
    }
    void openEditSave()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, written);
        QFETCH(QString, delimiter);
        const QString path = Path(name);
        WriteAll(path, written);
        Start();
        // Ctrl+O: the dialog comes with its file name field focused; a path
        // typed there and Enter open the file.
        const bool dialog = AnswerModal(
            [&] {
                QTest::sendKeyEvent(QTest::Click, Table()->Grid(), Qt::Key_O, QString(QChar(0x0f)),
                                    Qt::ControlModifier);
            },
            [&](QWidget* modal) {
                auto* fileDialog = qobject_cast<QFileDialog*>(modal);
                QVERIFY(fileDialog);
                QVERIFY(fileDialog->nameFilters().value(0).contains(QStringLiteral("*.tsv *.txt *.csv *.xlsx *.ods")));
                QVERIFY(QTest::qWaitForWindowActive(fileDialog));
                QTRY_VERIFY(QApplication::focusWidget() && QApplication::focusWidget()->window() == fileDialog);
                QWidget* focus = QApplication::focusWidget();
                QCOMPARE(focus->objectName(), QStringLiteral("fileNameEdit"));
                Type(focus, path + u'\r');
            });
        QVERIFY(dialog);
        QCOMPARE(Table()->windowTitle(), name + QStringLiteral(" — Таблица — схема 1-1"));
        QCOMPARE(Sheet()->Text(1, 0), QStringLiteral("1"));
        QCOMPARE(Sheet()->Text(3, 3), QStringLiteral("33"));
        Ask(QStringLiteral("2") + Sep() + u'5', QStringLiteral("1") + Sep() + u'5');
        QCOMPARE(Answer(), CalcAnswer(path, QStringLiteral("2") + Sep() + u'5', QStringLiteral("1") + Sep() + u'5'));

        // An edit marks the table; the same value at B3 and C3 of the grid.
        TypeCell(3, 3, QStringLiteral("330"));
        QCOMPARE(Table()->windowTitle(), name + QStringLiteral("* — Таблица — схема 1-1"));
        QTest::sendKeyEvent(QTest::Click, Table()->Grid(), Qt::Key_S, QString(QChar(0x13)), Qt::ControlModifier);
        QCOMPARE(Table()->windowTitle(), name + QStringLiteral(" — Таблица — схема 1-1"));
        QVERIFY2(Table()->StatusText().contains(path), qPrintable(Table()->StatusText()));
        // Written as the sheet holds it: every row as long as the longest,
        // in the file's own delimiter, plain line ends.
        QString expected = Sample();
        expected.replace(QStringLiteral("\t33\n"), QStringLiteral("\t330\n"));
        expected.replace(u'\t', delimiter);
        QCOMPARE(QString::fromUtf8(ReadAll(path)), expected);
        Ask(QStringLiteral("3"), QStringLiteral("2") + Sep() + u'5');
        QCOMPARE(Answer(), CalcAnswer(path, QStringLiteral("3"), QStringLiteral("2") + Sep() + u'5'));
        QCOMPARE(Answer(), QStringLiteral("181"));
        // No temporary file left beside it.
        QCOMPARE(QDir(files.path()).entryList(QDir::Files | QDir::Hidden).filter(QStringLiteral(".")).size(),
                 QDir(files.path()).entryList(QDir::Files | QDir::Hidden).size());
        for (const QString& f : QDir(files.path()).entryList(QDir::Files | QDir::Hidden))
            QVERIFY2(!f.contains(QStringLiteral("XXXX")) && !f.startsWith(u'.'), qPrintable(f));
        Quit();  // nothing unsaved: no question
    }

    // Tables as users' files hold them: text written by LibreOffice in
    // UTF-8, windows-1251 and UTF-16, with a title row and a corner label; the
    // window's answer is tarnela-calc's from the same file.
    void openAsTarnelaCalcReads_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        const QString texts = QStringLiteral(TEXT_FIXTURES "/");
        if (Sep() != u',') QSKIP("the files are a Russian spreadsheet's");
        const QString t = QStringLiteral("30"), p = QStringLiteral("0,3");
        QTest::newRow("TSV, UTF-8") << texts + "table-1-1-utf8.tsv" << t << p;
        QTest::newRow("CSV, windows-1251") << texts + "table-1-1-cp1251.csv" << t << p;
        QTest::newRow("CSV, windows-1251, lone CR") << texts + "table-1-1-cp1251-cr.csv" << t << p;
        QTest::newRow("CSV, UTF-16") << texts + "table-1-1-utf16.csv" << t << p;
    }
    void openAsTarnelaCalcReads()
    {
        QFETCH(QString, file);
        QFETCH(QString, a);
        QFETCH(QString, b);
        Start();
        QVERIFY2(Docs()->Open(file), qPrintable(Table()->StatusText()));
        Ask(a, b);
        const QString expected = CalcAnswer(file, a, b);
        QVERIFY2(!expected.isEmpty() && !expected.contains(u':'), qPrintable(expected));
        QCOMPARE(Answer(), expected);
    }

    // Files the window does not take: the reason in the status line, the
    // table as it was.
    void openRefused_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("reason");
        QTest::newRow("missing") << "none.tsv" << QByteArray() << "файл не найден";
        const QByteArray csvDelimiter(1, Sep() == u',' ? ';' : ',');
        QTest::newRow("quote") << "quote.csv" << "1" + csvDelimiter + "\"2\n" << "Ячейка B1: кавычка не закрыта";
        QTest::newRow("cut workbook")
            << "book.xlsx" << QByteArray("PK\x03\x04rest", 8) << "книга повреждена: архив zip не читается";
        QTest::newRow("too wide") << "wide.tsv" << QByteArray(201, '\t') + "1\n" << "не помещается в сетку";
        // Workbooks the core's reader refuses, in its words.
        const QByteArray ods = WorkbookFixture("table_ru.ods");
        QTest::newRow("encrypted workbook")
            << "locked.xlsx" << MarkedEncrypted(WorkbookFixture("table_ru.xlsx"))
            << "книга зашифрована паролем: сохраните её без пароля";
        QTest::newRow("damaged workbook")
            << "cut.ods" << ods.left(ods.size() / 2) << "книга повреждена: архив zip не читается";
        QTest::newRow("old Excel")
            << "old.xls" << WorkbookFixture("table_ru.xls")
            << "книга в старом формате Excel 97–2003 (.xls): сохраните лист как .xlsx, .ods или CSV";
    }
    void openRefused()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, reason);
        if (!bytes.isEmpty()) WriteAll(Path(name), bytes);
        Start();
        PasteTable(Sample());
        const QString title = Table()->windowTitle();
        QVERIFY(!Docs()->Open(Path(name)));
        QVERIFY2(Table()->StatusText().contains(reason), qPrintable(Table()->StatusText()));
        QCOMPARE(Table()->windowTitle(), title);
        QCOMPARE(Sheet()->Text(3, 3), QStringLiteral("33"));
    }

    // A workbook LibreOffice wrote opens into the same cells as the same
    // table from TSV, numbers as stored in the window's decimal mark, to the
    // answer tarnela-calc gives from the workbook; told by its bytes, not
    // its name.
    void workbookReadsAsItsTsv_data()
    {
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<QString>("name");
        QTest::newRow("xlsx, Russian Calc") << "table_ru.xlsx" << "table.xlsx";
        QTest::newRow("ods, Russian Calc") << "table_ru.ods" << "table.ods";
        QTest::newRow("xlsx, English Calc") << "table_en.xlsx" << "table-en.xlsx";
        QTest::newRow("ods, English Calc") << "table_en.ods" << "table-en.ods";
        QTest::newRow("ods under a .tsv name") << "table_ru.ods" << "workbook.tsv";
    }
    void workbookReadsAsItsTsv()
    {
        QFETCH(QString, fixture);
        QFETCH(QString, name);
        const QString tsv = Path(QStringLiteral("table-as-text.tsv"));
        WriteAll(tsv, QStringLiteral("\t10\t20\t30\n1\t1,5\t2,25\t3\n2\t4\t5,125\t6\n3\t7\t8\t-9,0001\n")
                          .replace(u',', Sep())
                          .toUtf8());
        const QString book = Path(name);
        WriteAll(book, WorkbookFixture(fixture.toLatin1().constData()));
        const QString a = QStringLiteral("2") + Sep() + u'5', b = QStringLiteral("25");
        Start();
        QVERIFY2(Docs()->Open(tsv), qPrintable(Table()->StatusText()));
        const tarnela::Block cells = Sheet()->UsedBlock();
        Ask(a, b);
        const QString answer = Answer();
        QVERIFY(!answer.isEmpty());

        QVERIFY2(Docs()->Open(book), qPrintable(Table()->StatusText()));
        QCOMPARE(Table()->windowTitle(), name + QStringLiteral(" — Таблица — схема 1-1"));
        QCOMPARE(Sheet()->UsedBlock(), cells);
        QCOMPARE(Sheet()->Text(3, 3), QStringLiteral("-9") + Sep() + QStringLiteral("0001"));
        Ask(a, b);
        QCOMPARE(Answer(), answer);
        QCOMPARE(Answer(), CalcAnswer(book, a, b));
        Quit();
    }

    // A workbook of several sheets asks which, the first preselected;
    // Cancel leaves the grid. The sheet chosen stays with the table: Ctrl+S
    // never writes text over the workbook, and the restore at start and the
    // recent files open the same sheet again without asking.
    void workbookSheetChosen_data()
    {
        QTest::addColumn<QString>("fixture");
        QTest::newRow("xlsx") << "sheets.xlsx";
        QTest::newRow("ods") << "sheets.ods";
    }
    void workbookSheetChosen()
    {
        QFETCH(QString, fixture);
        const QString name = QStringLiteral("книга ") + fixture;
        const QString book = Path(name);
        const QByteArray bytes = WorkbookFixture(fixture.toLatin1().constData());
        WriteAll(book, bytes);
        const QString oneAndHalf = QStringLiteral("1") + Sep() + u'5';
        const tarnela::Block second = {{"a", oneAndHalf.toStdString()}};
        Start();
        PasteTable(Sample());
        const QString title = Table()->windowTitle();
        QInputDialog* chooser = nullptr;
        auto open = [&](bool expected) { return [&, expected] { QCOMPARE(Docs()->Open(book), expected); }; };
        QVERIFY(AnswerModal(open(false), [&](QWidget* modal) {
            chooser = qobject_cast<QInputDialog*>(modal);
            QVERIFY(chooser);
            QCOMPARE(chooser->objectName(), QStringLiteral("SheetChooser"));
            QVERIFY(!chooser->accessibleName().isEmpty());
            QCOMPARE(chooser->comboBoxItems(),
                     (QStringList{QStringLiteral("Числа"), QStringLiteral("Второй")}));
            auto* list = Child<QComboBox>(chooser, QStringLiteral("SheetList"));
            QCOMPARE(list->currentText(), QStringLiteral("Числа"));
            QVERIFY(!list->accessibleName().isEmpty());
            QTest::keyClick(list, Qt::Key_Escape);
        }));
        QCOMPARE(Table()->windowTitle(), title);
        QCOMPARE(Sheet()->Text(3, 3), QStringLiteral("33"));

        // The second sheet, picked with the keyboard.
        const QString pasted = Path(fixture + QStringLiteral(".pasted.tsv"));
        QVERIFY(Docs()->SaveTo(pasted));
        QVERIFY(AnswerModal(open(true), [&](QWidget* modal) {
            auto* list = Child<QComboBox>(modal, QStringLiteral("SheetList"));
            QTest::keyClick(list, Qt::Key_Down);
            QCOMPARE(list->currentText(), QStringLiteral("Второй"));
            QTest::keyClick(list, Qt::Key_Return);
        }));
        QCOMPARE(Sheet()->UsedBlock(), second);
        QCOMPARE(Docs()->Sheet(Scheme::S11), QStringLiteral("Второй"));
        QCOMPARE(Docs()->RecentFiles().front(),
                 QStringLiteral("1-1|sheet=") +
                     QString::fromLatin1(QUrl::toPercentEncoding(QStringLiteral("Второй"))) + u'|' + book);

        // Edited, Ctrl+S: the save dialog proposes a TSV beside the workbook.
        TypeCell(0, 2, QStringLiteral("7"));
        const QString copy = Path(QStringLiteral("второй лист %1.tsv").arg(fixture));
        QVERIFY(AnswerModal(
            [&] {
                QTest::sendKeyEvent(QTest::Click, Table()->Grid(), Qt::Key_S, QString(QChar(0x13)),
                                    Qt::ControlModifier);
            },
            [&](QWidget* modal) {
                auto* dialog = qobject_cast<QFileDialog*>(modal);
                QVERIFY(dialog);
                QCOMPARE(dialog->acceptMode(), QFileDialog::AcceptSave);
                QTRY_VERIFY(QApplication::focusWidget() && QApplication::focusWidget()->window() == dialog);
                auto* field = qobject_cast<QLineEdit*>(QApplication::focusWidget());
                QVERIFY(field);
                QCOMPARE(field->text(), QStringLiteral("книга sheets.tsv"));
                Type(field, QString(kSelectAll) + u'\b' + copy + u'\r');
            }));
        QCOMPARE(ReadAll(book), bytes);
        QCOMPARE(QString::fromUtf8(ReadAll(copy)),
                 QStringLiteral("a\t") + oneAndHalf + QStringLiteral("\t7\n"));
        QCOMPARE(Table()->windowTitle(),
                 QFileInfo(copy).fileName() + QStringLiteral(" — Таблица — схема 1-1"));
        // Nor as a name typed for the copy.
        QVERIFY(!Docs()->SaveTo(book));
        QVERIFY2(Table()->StatusText().contains(QStringLiteral("это книга электронной таблицы")),
                 qPrintable(Table()->StatusText()));
        QCOMPARE(ReadAll(book), bytes);

        // The workbook's second sheet again, then the next run.
        QVERIFY(AnswerModal(open(true), [&](QWidget* modal) {
            qobject_cast<QInputDialog*>(modal)->setTextValue(QStringLiteral("Второй"));
            qobject_cast<QInputDialog*>(modal)->accept();
        }));
        Quit();
        bool asked = true;
        asked = AnswerModal([&] { Start(); }, [](QWidget*) {});
        QVERIFY(!asked);
        QCOMPARE(Sheet()->UsedBlock(), second);
        QCOMPARE(Table()->windowTitle(), name + QStringLiteral(" — Таблица — схема 1-1"));
        // Another table, then the workbook from the recent files: the same
        // sheet, not asked.
        QVERIFY(Docs()->Open(pasted));
        auto* menu = Child<QMenu>(Table(), QStringLiteral("TableRecentMenu"));
        emit menu->aboutToShow();
        QAction* recent = Child<QAction>(menu, QStringLiteral("nRecent2"));
        QCOMPARE(recent->text(), QStringLiteral("&2 %1, лист «Второй» (схема 1-1)").arg(name));
        asked = AnswerModal([&] { recent->trigger(); }, [](QWidget*) {});
        QVERIFY(!asked);
        QCOMPARE(Sheet()->UsedBlock(), second);
        Quit();
    }

    // A drop as Qt makes it from a file manager's text/uri-list, through the
    // window's own drag handling at a point over the grid.
    void dropOpens()
    {
        const QString path = Path(QStringLiteral("dropped table.tsv"));
        WriteAll(path, SampleFile());
        Start();
        QMimeData mime;
        mime.setData(QStringLiteral("text/uri-list"), QUrl::fromLocalFile(path).toEncoded() + "\r\n");
        QWindow* handle = Table()->windowHandle();
        const QPointF at = Table()->Grid()->viewport()->mapTo(Table(), QPoint(40, 40));
        QDragEnterEvent enter(at.toPoint(), Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, &mime, Qt::LeftButton,
                              Qt::NoModifier);
        QApplication::sendEvent(handle, &enter);
        QVERIFY(enter.isAccepted());
        QDragMoveEvent move(at.toPoint(), Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, &mime, Qt::LeftButton,
                            Qt::NoModifier);
        QApplication::sendEvent(handle, &move);
        QVERIFY(move.isAccepted());
        QDropEvent drop(at, Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(handle, &drop);
        QVERIFY(drop.isAccepted());
        QTRY_COMPARE(Table()->windowTitle(), QStringLiteral("dropped table.tsv — Таблица — схема 1-1"));
        QCOMPARE(Sheet()->Text(3, 3), QStringLiteral("33"));
        // Text dropped is not a file: refused at the door.
        QMimeData text;
        text.setText(QStringLiteral("1\t2"));
        QDragEnterEvent other(at.toPoint(), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(handle, &other);
        QVERIFY(!other.isAccepted());
    }

    // A save that fails says why and leaves both the old file and the
    // table's unsaved mark.
    void saveFailureKeepsOldFile_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("read-only directory") << "readonly";
        QTest::newRow("disk full") << "full";
        QTest::newRow("file size limit") << "limit";
    }
    void saveFailureKeepsOldFile()
    {
        QFETCH(QString, how);
        QTemporaryDir place(files.filePath(QStringLiteral("place-XXXXXX")));
        QVERIFY(place.isValid());
        const QString dir = place.path();
        const QString path = dir + QStringLiteral("/kept.tsv");
        const QByteArray old = SampleFile();
        WriteAll(path, old);
        QString reason;
        bool mounted = false;
        struct rlimit limit {};
        const bool root = ::geteuid() == 0;
        auto mount = [&](const QStringList& options) {
            // A tmpfs over the directory, when the test may mount one.
            if (!root) return false;
            QProcess run;
            run.start(QStringLiteral("mount"), QStringList{QStringLiteral("-t"), QStringLiteral("tmpfs"),
                                                           QStringLiteral("-o"), options.join(u','),
                                                           QStringLiteral("tmpfs"), dir});
            return run.waitForFinished() && run.exitCode() == 0;
        };
        if (how == u"readonly") {
            reason = QStringLiteral("файловая система только для чтения");
            if (root) {
                // Root passes a directory's permissions: a read-only mount holds the file instead.
                QVERIFY(mount({QStringLiteral("size=1m")}));
                mounted = true;
                WriteAll(path, old);
                QProcess remount;
                remount.start(QStringLiteral("mount"),
                              {QStringLiteral("-o"), QStringLiteral("remount,ro"), dir});
                QVERIFY(remount.waitForFinished() && remount.exitCode() == 0);
            } else {
                reason = QStringLiteral("нет доступа");
                QVERIFY(QFile::setPermissions(dir, QFile::ReadOwner | QFile::ExeOwner));
            }
        } else if (how == u"full") {
            // A full tmpfs, when the test may mount one.
            if (!mount({QStringLiteral("size=64k")})) QSKIP("no tmpfs can be mounted here");
            reason = QStringLiteral("на диске нет места");
            mounted = true;
            WriteAll(path, old);
            // Filled to the last block, the old file kept.
            QFile filler(dir + QStringLiteral("/filler"));
            QVERIFY(filler.open(QIODevice::WriteOnly));
            const QByteArray block(4096, 'x');
            while (filler.write(block) == block.size() && filler.flush()) {
            }
            filler.close();
            QCOMPARE(QStorageInfo(dir).bytesAvailable(), 0);
        } else {
            // A file size limit (set just before the save) stops the write as a full disk does.
            reason = QStringLiteral("файл превысил допустимый размер");
            std::signal(SIGXFSZ, SIG_IGN);
            QVERIFY(::getrlimit(RLIMIT_FSIZE, &limit) == 0);
        }
        auto restore = qScopeGuard([&] {
            if (mounted) QProcess::execute(QStringLiteral("umount"), {QStringLiteral("-l"), dir});
            if (how == u"limit") ::setrlimit(RLIMIT_FSIZE, &limit);
            QFile::setPermissions(dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        });

        Start();
        QVERIFY(Docs()->Open(path));
        // Longer than the old file, so that a full disk cannot take it.
        QString text = Sample();
        for (int i = 0; i < 150; ++i) text += QStringLiteral("%1\t1\t2\t3\n").arg(i + 4);
        PasteTable(text);
        QVERIFY(Table()->windowTitle().startsWith(QStringLiteral("kept.tsv*")));
        if (how == u"limit") {
            struct rlimit small = limit;
            small.rlim_cur = 64;
            QVERIFY(::setrlimit(RLIMIT_FSIZE, &small) == 0);
        }
        QVERIFY(!Docs()->Save());
        if (how == u"limit") ::setrlimit(RLIMIT_FSIZE, &limit);
        QCOMPARE(Table()->StatusText(),
                 QStringLiteral("Таблица не сохранена в «%1»: %2").arg(path, reason));
        QVERIFY(Table()->windowTitle().startsWith(QStringLiteral("kept.tsv*")));
        QCOMPARE(Sheet()->Text(150, 0), QStringLiteral("150"));
        QCOMPARE(ReadAll(path), old);
        const QStringList left = QDir(dir).entryList(QDir::Files | QDir::Hidden);
        QVERIFY2(left == QStringList{QStringLiteral("kept.tsv")} ||
                     left == (QStringList{QStringLiteral("filler"), QStringLiteral("kept.tsv")}),
                 qPrintable(left.join(u' ')));
    }

    // Quitting with unsaved changes asks for each table; Отмена keeps the
    // program, Сохранить writes the file, Не сохранять ends it.
    void quitAsks()
    {
        const QString path = Path(QStringLiteral("asked.tsv"));
        WriteAll(path, SampleFile());
        Start();
        QVERIFY(Docs()->Open(path));
        TypeCell(1, 1, QStringLiteral("7"));
        QString question;
        auto answer = [&](const char* button) {
            return [&question, button](QWidget* modal) {
                auto* box = qobject_cast<QMessageBox*>(modal);
                QVERIFY(box);
                question = box->text();
                QCOMPARE(box->buttons().size(), 3);
                QTest::mouseClick(Child<QPushButton>(box, QLatin1String(button)), Qt::LeftButton);
            };
        };
        // Closing the main window: cancelled, everything stays.
        QVERIFY(AnswerModal([&] { window->close(); }, answer("bCancel")));
        QCOMPARE(question, QStringLiteral("Сохранить изменения в таблице «asked.tsv»?"));
        QVERIFY(window->isVisible());
        QVERIFY(Table()->windowTitle().startsWith(QStringLiteral("asked.tsv*")));
        // Escape in a query field does not put the unsaved table away.
        Type(Table()->Field(u"A"), QStringLiteral("\x1b"));
        QVERIFY(Table()->isVisible());
        // Saved on the way out.
        QVERIFY(AnswerModal([&] { window->close(); }, answer("bSave")));
        QVERIFY(!window->isVisible());
        QVERIFY(ReadAll(path).startsWith("\t1\t2\t3\n1\t7\t"));
        CloseMainWindow(window);

        // A table of no file, asked about by its scheme.
        QFile::remove(SettingsFile());
        Start(Scheme::S11);
        PasteTable(Sample());
        QCOMPARE(Table()->windowTitle(), QStringLiteral("*Таблица — схема 1-1"));
        question.clear();
        QVERIFY(AnswerModal([&] { Child<QAction>(window.get(), QStringLiteral("nQuit"))->trigger(); },
                            answer("bDiscard")));
        QCOMPARE(question, QStringLiteral("Сохранить изменения в таблице схемы 1-1?"));
    }

    // Next run: each scheme's table comes back when the table window is first
    // opened, with its queries and answer; a file that changed or went is
    // said so.
    void restoredAtStart()
    {
        const QString path = Path(QStringLiteral("restored.tsv"));
        WriteAll(path, SampleFile());
        Start(Scheme::S11);
        QVERIFY(Docs()->Open(path));
        Ask(QStringLiteral("2"), QStringLiteral("3"));
        QCOMPARE(Answer(), QStringLiteral("23"));
        // Scheme 1-0: a table of no file, typed.
        Child<QAction>(window.get(), QStringLiteral("nInter10"))->trigger();
        PasteTable(QStringLiteral("1\t10\n2\t20\n"));
        Child<QAction>(window.get(), QStringLiteral("nInter11"))->trigger();
        Quit("bDiscard");  // the 1-0 table is asked about, and kept anyway

        // The main window alone reads nothing of it.
        QVERIFY(OpenMainWindow(window));
        QVERIFY(!window->TableWindow());
        CloseMainWindow(window);

        Start(Scheme::S11);
        QCOMPARE(Table()->windowTitle(), QStringLiteral("restored.tsv — Таблица — схема 1-1"));
        QCOMPARE(Sheet()->Text(3, 3), QStringLiteral("33"));
        QCOMPARE(Table()->Field(u"A")->text(), QStringLiteral("2"));
        QCOMPARE(Answer(), QStringLiteral("23"));
        Child<QAction>(window.get(), QStringLiteral("nInter10"))->trigger();
        QCOMPARE(Table()->windowTitle(), QStringLiteral("*Таблица — схема 1-0"));
        QCOMPARE(Table()->Grid()->Sheet()->Text(1, 1), QStringLiteral("20"));
        // Recent files, with their schemes.
        QCOMPARE(Docs()->RecentFiles(), QStringList{QStringLiteral("1-1|") + path});
        Child<QAction>(window.get(), QStringLiteral("nInter11"))->trigger();
        Quit("bDiscard");

        // The file changed meanwhile: read again, and said so.
        QByteArray changed = SampleFile();
        changed.replace("\t33\n", "\t330\n");
        WriteAll(path, changed);
        QFile(path).setFileTime(QDateTime::currentDateTime().addSecs(5), QFileDevice::FileModificationTime);
        Start(Scheme::S11);
        QCOMPARE(Sheet()->Text(3, 3), QStringLiteral("330"));
        QVERIFY2(Table()->StatusText().startsWith(QStringLiteral("Файл «%1» изменился с прошлого раза").arg(path)),
                 qPrintable(Table()->StatusText()));
        Quit("bDiscard");

        // The file gone: said so, the table empty.
        QVERIFY(QFile::remove(path));
        Start(Scheme::S11);
        QVERIFY(Sheet()->IsEmpty());
        QCOMPARE(Table()->StatusText(),
                 QStringLiteral("Файл «%1» больше не найден: таблица не восстановлена.").arg(path));
        QCOMPARE(Table()->windowTitle(), QStringLiteral("Таблица — схема 1-1"));
    }

    // Up to eight recent files, newest first, each opened in its own scheme.
    void recentFiles()
    {
        Start(Scheme::S11);
        for (int i = 1; i <= 10; ++i) {
            const QString path = Path(QStringLiteral("recent-%1.tsv").arg(i));
            WriteAll(path, SampleFile());
            QVERIFY(Docs()->Open(path));
        }
        QCOMPARE(Docs()->RecentFiles().size(), 8);
        QCOMPARE(Docs()->RecentFiles().front(), QStringLiteral("1-1|") + Path(QStringLiteral("recent-10.tsv")));
        Child<QAction>(window.get(), QStringLiteral("nInter10"))->trigger();
        auto* menu = Child<QMenu>(Table(), QStringLiteral("TableRecentMenu"));
        emit menu->aboutToShow();
        QAction* third = Child<QAction>(menu, QStringLiteral("nRecent3"));
        QCOMPARE(third->text(), QStringLiteral("&3 recent-8.tsv (схема 1-1)"));
        third->trigger();
        QCOMPARE(window->CurrentScheme(), Scheme::S11);
        QCOMPARE(Table()->windowTitle(), QStringLiteral("recent-8.tsv — Таблица — схема 1-1"));
    }
    // A table from a word processor or a web page: one cell per line in the
    // plain text, the table in the HTML beside it; taken from the HTML, in
    // the grid and in a panel alike.
    void htmlTablePastes()
    {
        const QString s = Sep();
        // As Writer writes a table: paragraphs in cells, a caption above, a
        // caption row spanning the table, grouping by a no-break space.
        const QString html = QStringLiteral(
            "<html><body><p>Плотность воды</p><table cellpadding=\"4\"><tr><td colspan=\"3\"><p>t, °C</p></td></tr>"
            "<tr><td><p></p></td><td><p>1</p></td><td><p>2</p></td></tr>"
            "<tr><td><p>10</p></td><td><p>1\u00A0011%1</p></td><td><p>12%1</p>\n</td></tr>"
            "<tr><td><p>20</p></td><td><p>21</p></td><td><p>22</p></td></tr></table></body></html>").arg(s + u'5');
        QMimeData* mime = new QMimeData;
        mime->setHtml(html);
        mime->setText(QStringLiteral("t, °C\n\n1\n2\n10\n1 011%1\n12%1\n20\n21\n22\n").arg(s + u'5'));
        Start(Scheme::S11);
        QApplication::clipboard()->setMimeData(mime);
        Table()->Grid()->setFocus();
        Table()->Grid()->setCurrentIndex(Sheet()->index(0, 0));
        QTest::sendKeyEvent(QTest::Click, Table()->Grid(), Qt::Key_V, QString(QChar(0x16)), Qt::ControlModifier);
        QStringList rows;
        for (int r = 0; r < 5; ++r) {
            QStringList cells;
            for (int c = 0; c < 4; ++c) cells << Sheet()->Text(r, c);
            rows << cells.join(u'|');
        }
        QCOMPARE(rows, (QStringList{QStringLiteral("t, °C|||"), QStringLiteral("|1|2|"),
                                    QStringLiteral("10|1011%1|12%1|").arg(s + u'5'), QStringLiteral("20|21|22|"),
                                    QStringLiteral("|||")}));

        // Plain text with TABs wins: a spreadsheet's own copy.
        auto* both = new QMimeData;
        both->setHtml(html);
        both->setText(QStringLiteral("7\t8\n"));
        QApplication::clipboard()->setMimeData(both);
        Table()->Grid()->setCurrentIndex(Sheet()->index(6, 0));
        QTest::sendKeyEvent(QTest::Click, Table()->Grid(), Qt::Key_V, QString(QChar(0x16)), Qt::ControlModifier);
        QCOMPARE(Sheet()->Text(6, 1), QStringLiteral("8"));

        // A panel's block paste: the 1-0 panel from its first field.
        Child<QAction>(window.get(), QStringLiteral("nInter10"))->trigger();
        auto* panel = new QMimeData;
        panel->setHtml(QStringLiteral("<table><tr><td>1</td><td>10</td></tr><tr><td>2</td><td>20</td></tr></table>"));
        panel->setText(QStringLiteral("1\n10\n2\n20\n"));
        QApplication::clipboard()->setMimeData(panel);
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        QLineEdit* first = window->Field(Scheme::S10, u"A1_1");
        first->setFocus();
        QTest::sendKeyEvent(QTest::Click, first, Qt::Key_V, QString(QChar(0x16)), Qt::ControlModifier);
        QStringList texts;
        for (const char* name : {"A1_1", "V1", "A1_2", "V2"})
            texts << window->Field(Scheme::S10, QString::fromLatin1(name))->text();
        QCOMPARE(texts, (QStringList{"1", "10", "2", "20"}));
    }
    // Ctrl+Shift+C in the table window copies its worked calculation, from
    // the grid and from a query field, as the main window's shortcut does.
    void copyWorkedByShortcut()
    {
        Start(Scheme::S11);
        PasteTable(Sample());
        Ask(QStringLiteral("2"), QStringLiteral("3"));
        QCOMPARE(Answer(), QStringLiteral("23"));
        const QString tip = Table()->Field(u"V")->toolTip();
        QVERIFY(tip.contains(QStringLiteral("23")));
        for (QWidget* target : {static_cast<QWidget*>(Table()->Grid()), static_cast<QWidget*>(Table()->Field(u"B"))}) {
            QApplication::clipboard()->clear();
            target->setFocus();
            QTest::sendKeyEvent(QTest::Click, target, Qt::Key_C, QString(QChar(0x03)),
                                Qt::ControlModifier | Qt::ShiftModifier);
            QCOMPARE(QApplication::clipboard()->text(), tip + u'\n');
        }
        // Beside the text, the steps as an HTML table, as a word processor
        // reads it: one row per step, the result in the last column.
        const QMimeData* mime = QApplication::clipboard()->mimeData();
        QVERIFY(mime && mime->hasHtml());
        QTextDocument document;
        document.setHtml(mime->html());
        QTextTable* table = nullptr;
        for (QTextFrame* frame : document.rootFrame()->childFrames())
            if ((table = qobject_cast<QTextTable*>(frame))) break;
        QVERIFY(table);
        const QStringList lines = tip.split(u'\n');
        QCOMPARE(table->rows(), lines.size() - 1);
        QCOMPARE(document.begin().text(), lines.first());
        for (int row = 0; row < table->rows(); ++row) {
            const QTextTableCell last = table->cellAt(row, table->columns() - 1);
            QTextCursor cursor = last.firstCursorPosition();
            cursor.setPosition(last.lastCursorPosition().position(), QTextCursor::KeepAnchor);
            QVERIFY2(lines[row + 1].endsWith(QStringLiteral("= ") + cursor.selectedText()), qPrintable(lines[row + 1]));
        }
        QVERIFY(lines.last().endsWith(QStringLiteral("= 23")));
    }
    // Rows and columns inserted and removed by Ctrl++ and Ctrl+- (whole
    // columns when whole columns are selected), each one undo step; an
    // insertion that would push a text off the sheet is refused.
    void insertAndRemoveLines_data()
    {
        QTest::addColumn<bool>("columns");
        QTest::addColumn<int>("key");
        QTest::addColumn<QStringList>("after");
        // The sheet before: rows "a|b|c", "d|e|f", "g|h|i"; selection over rows or columns 2-3.
        QTest::newRow("insert rows") << false << int(Qt::Key_Plus)
                                     << QStringList{"a|b|c", "||", "||", "d|e|f", "g|h|i"};
        QTest::newRow("insert rows, Ctrl+=") << false << int(Qt::Key_Equal)
                                             << QStringList{"a|b|c", "||", "||", "d|e|f", "g|h|i"};
        QTest::newRow("remove rows") << false << int(Qt::Key_Minus) << QStringList{"a|b|c", "||", "||", "||", "||"};
        QTest::newRow("insert columns") << true << int(Qt::Key_Plus)
                                        << QStringList{"a|||b|c", "d|||e|f", "g|||h|i", "||||", "||||"};
        QTest::newRow("remove columns") << true << int(Qt::Key_Minus)
                                        << QStringList{"a||||", "d||||", "g||||", "||||", "||||"};
    }
    void insertAndRemoveLines()
    {
        QFETCH(bool, columns);
        QFETCH(int, key);
        QFETCH(QStringList, after);
        Start(Scheme::S11);
        PasteTable(QStringLiteral("a\tb\tc\nd\te\tf\ng\th\ti\n"));
        auto* grid = Table()->Grid();
        grid->clearSelection();
        if (columns) {
            grid->selectColumn(1);
            grid->selectionModel()->select(Sheet()->index(0, 2),
                                           QItemSelectionModel::Select | QItemSelectionModel::Columns);
        } else {
            grid->selectionModel()->select(QItemSelection(Sheet()->index(1, 1), Sheet()->index(2, 2)),
                                           QItemSelectionModel::ClearAndSelect);
        }
        auto rows = [&] {
            QStringList shown;
            for (int r = 0; r < 5; ++r) {
                QStringList cells;
                for (int c = 0; c < 5; ++c) cells << Sheet()->Text(r, c);
                while (cells.size() > after.value(0).count(u'|') + 1) cells.removeLast();
                shown << cells.join(u'|');
            }
            return shown;
        };
        const QStringList before = rows();
        QTest::sendKeyEvent(QTest::Click, grid, Qt::Key(key), QString(), Qt::ControlModifier);
        QCOMPARE(rows(), after);
        Sheet()->History().undo();
        QCOMPARE(rows(), before);
    }
    void insertRefusedAtTheEdge()
    {
        Start(Scheme::S11);
        Sheet()->Paste(tarnela::TableModel::kRows - 1, 0, {{QStringLiteral("1")}});
        Table()->Grid()->SelectCell({0, 0});
        QTest::sendKeyEvent(QTest::Click, Table()->Grid(), Qt::Key_Plus, QString(), Qt::ControlModifier);
        QCOMPARE(Sheet()->Text(tarnela::TableModel::kRows - 1, 0), QStringLiteral("1"));
        QVERIFY2(Table()->StatusText().startsWith(QStringLiteral("Строки не вставлены")),
                 qPrintable(Table()->StatusText()));
    }
    // Ctrl+End goes to the last cell of the table, Ctrl+Shift+End selects up
    // to it, Shift+arrows extend a selection.
    void selectionKeys()
    {
        Start(Scheme::S11);
        PasteTable(Sample());  // 4 rows, 4 columns
        auto* grid = Table()->Grid();
        grid->SelectCell({1, 1});
        QTest::sendKeyEvent(QTest::Click, grid, Qt::Key_End, QString(), Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(grid->currentIndex(), Sheet()->index(3, 3));
        QCOMPARE(grid->selectionModel()->selectedIndexes().size(), 9);
        // From a cell the program selected (as after a message naming a
        // cell), and from one clicked.
        grid->SelectCell({0, 0});
        QTest::sendKeyEvent(QTest::Click, grid, Qt::Key_Right, QString(), Qt::ShiftModifier);
        QTest::sendKeyEvent(QTest::Click, grid, Qt::Key_Down, QString(), Qt::ShiftModifier);
        QCOMPARE(grid->currentIndex(), Sheet()->index(1, 1));
        QCOMPARE(grid->selectionModel()->selectedIndexes().size(), 4);
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(Sheet()->index(2, 2)).center());
        QTest::sendKeyEvent(QTest::Click, grid, Qt::Key_Left, QString(), Qt::ShiftModifier);
        QCOMPARE(grid->selectionModel()->selectedIndexes().size(), 2);
        grid->SelectCell({0, 0});
        QTest::sendKeyEvent(QTest::Click, grid, Qt::Key_Right, QString(), Qt::ShiftModifier);
        QTest::sendKeyEvent(QTest::Click, grid, Qt::Key_Down, QString(), Qt::ShiftModifier);
        QCOMPARE(grid->currentIndex(), Sheet()->index(1, 1));
        QCOMPARE(grid->selectionModel()->selectedIndexes().size(), 4);
        QTest::sendKeyEvent(QTest::Click, grid, Qt::Key_End, QString(), Qt::ControlModifier);
        QCOMPARE(grid->currentIndex(), Sheet()->index(3, 3));
        QCOMPARE(grid->selectionModel()->selectedIndexes().size(), 1);
    }
    // A title row above the table and a label in its corner are the
    // table's name and its axes' labels: the name in the toolbar (the whole
    // of it in its tooltip, read out by its accessible name) and in the window's title, the cells shown as
    // such, an argument the corner names labelled so at its query; the
    // answer is the one without them, and tarnela-calc's.
    void headingShown_data()
    {
        QTest::addColumn<QString>("text");  // as the clipboard holds it
        QTest::addColumn<QString>("name");  // the whole title
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("labelA");
        QTest::addColumn<QString>("labelB");
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        const QString base = QStringLiteral(" — Таблица — схема 1-1");
        const QString half = QStringLiteral("2") + Sep() + u'5';
        // Written by LibreOffice Calc (a title row with trailing TABs, an
        // empty row, "t, °C \ p, МПа" in the corner, grouping by U+00A0).
        if (Sep() == u',') {
            const QString calc =
                QString::fromUtf8(ReadAll(QStringLiteral(TEXT_FIXTURES "/table-1-1-utf8.tsv")));
            const QString name = QStringLiteral("Таблица 5. Плотность, кг/куб. м");
            QTest::newRow("Calc: title, empty row, both axes") << calc << name << name + base << "A (t, °C) ="
                                                               << "B (p, МПа) ="
                                                               << "30"
                                                               << "0,3";
        }
        QString captioned = Sample();
        captioned.prepend(QStringLiteral("Плотность воды\t\t\t\n"));
        captioned.insert(captioned.indexOf(u'\n') + 1, QStringLiteral("t, °C"));
        QTest::newRow("title, corner without backslash") << captioned << "Плотность воды"
                                                         << "Плотность воды" + base << "A ="
                                                         << "B =" << half << half;
        QString rowsOnly = Sample();
        rowsOnly.prepend(QStringLiteral("t, °C \\ "));
        QTest::newRow("corner alone") << rowsOnly << ""
                                      << "Таблица — схема 1-1"
                                      << "A (t, °C) ="
                                      << "B =" << half << "1";
        QString twoLines = Sample();
        const QString longName = QStringLiteral(
            "Кинематическая вязкость насыщенного водяного пара при высоких "
            "давлениях, мм²/с");
        twoLines.prepend(longName + QStringLiteral("\t\t\t\nпо данным справочника\t\t\t\n\t\t\t\n"));
        QTest::newRow("two title rows, a long name")
            << twoLines << longName + QStringLiteral("\nпо данным справочника")
            << longName.left(47).trimmed() + QStringLiteral("…") + base << "A ="
            << "B ="
            << "3"
            << "2";
    }
    void headingShown()
    {
        QFETCH(QString, text);
        QFETCH(QString, name);
        QFETCH(QString, title);
        QFETCH(QString, labelA);
        QFETCH(QString, labelB);
        QFETCH(QString, a);
        QFETCH(QString, b);
        const QString path = Path(QStringLiteral("headed.tsv"));
        WriteAll(path, text.toUtf8());
        const QString expected = CalcAnswer(path, a, b);
        QVERIFY2(!expected.isEmpty() && !expected.contains(u':'), qPrintable(expected));

        Start(Scheme::S11);
        auto shown = [&](const QString& fileName) {
            QApplication::processEvents();  // the toolbar lays itself out
            auto* label = Child<QLabel>(Table(), QStringLiteral("labTableName"));
            auto* labA = Child<QLabel>(Table(), QStringLiteral("labA"));
            auto* labB = Child<QLabel>(Table(), QStringLiteral("labB"));
            QCOMPARE(label->isVisible(), !name.isEmpty());
            QCOMPARE(label->text(), name.section(u'\n', 0, 0));
            QCOMPARE(label->toolTip(), name);
            QCOMPARE(label->accessibleName(), QString(name).replace(u'\n', QStringLiteral("; ")));
            QCOMPARE(Table()->windowTitle(),
                     fileName.isEmpty() ? u'*' + title : fileName + QStringLiteral(" — ") + title);
            QCOMPARE(labA->text(), labelA);
            QCOMPARE(labB->text(), labelB);
        };
        PasteTable(text);
        shown(QString());
        // The name's and the corner's cells say what they are.
        int top = 0;  // the header row: the first with a node in B
        while (Sheet()->Text(top, 1).isEmpty()) ++top;
        const QModelIndex corner = Sheet()->index(top, 0);
        QCOMPARE(Sheet()->data(corner, Qt::FontRole).value<QFont>().italic(),
                 !Sheet()->Text(top, 0).isEmpty());
        if (!name.isEmpty()) {
            QVERIFY(Sheet()->data(Sheet()->index(0, 0), Qt::FontRole).value<QFont>().bold());
            QCOMPARE(Sheet()->data(Sheet()->index(0, 0), Qt::ToolTipRole).toString(),
                     QStringLiteral("Название таблицы"));
        }
        QVERIFY(!Sheet()->data(Sheet()->index(top + 1, 1), Qt::FontRole).isValid());
        Ask(a, b);
        QCOMPARE(Answer(), expected);

        // Saved and read back: by tarnela-calc, and into the window at the next start.
        QVERIFY(Docs()->SaveTo(path));
        QCOMPARE(CalcAnswer(path, a, b), expected);
        shown(QStringLiteral("headed.tsv"));
        Quit();
        Start(Scheme::S11);
        shown(QStringLiteral("headed.tsv"));
        QCOMPARE(Answer(), expected);
        // Another scheme's table has none of it; back again, the same.
        Child<QAction>(window.get(), QStringLiteral("nInter10"))->trigger();
        QApplication::processEvents();
        QCOMPARE(Child<QLabel>(Table(), QStringLiteral("labA"))->text(), QStringLiteral("A ="));
        QVERIFY(Child<QLabel>(Table(), QStringLiteral("labTableName"))->isHidden());
        Child<QAction>(window.get(), QStringLiteral("nInter11"))->trigger();
        shown(QStringLiteral("headed.tsv"));
    }

    // A workbook's title row and corner label come in as a pasted table's
    // do. The workbook is the Calc-written table-1-1-utf8.tsv read by Calc
    // in ru_RU.UTF-8 and saved as .xlsx (soffice --headless --infilter="Text
    // - txt - csv (StarCalc):9,34,76,1,,1049" --convert-to xlsx).
    void headingFromWorkbook()
    {
        const QString book = QStringLiteral(READ_FIXTURES "/table-1-1-titled.xlsx");
        const QString a = QStringLiteral("30"), b = QStringLiteral("0") + Sep() + u'3';
        const QString expected = CalcAnswer(book, a, b);
        QVERIFY2(!expected.isEmpty() && !expected.contains(u':'), qPrintable(expected));
        Start(Scheme::S11);
        if (!Docs()->Open(book) &&
            Table()->StatusText().contains(QStringLiteral("книга электронной таблицы:")))
            QSKIP("the window does not read workbooks in this build");
        QVERIFY2(Docs()->FilePath(Scheme::S11).endsWith(QStringLiteral(".xlsx")),
                 qPrintable(Table()->StatusText()));
        QApplication::processEvents();
        const QString name = QStringLiteral("Таблица 5. Плотность, кг/куб. м");
        QCOMPARE(Child<QLabel>(Table(), QStringLiteral("labTableName"))->text(), name);
        QVERIFY(Child<QLabel>(Table(), QStringLiteral("labTableName"))->isVisible());
        QCOMPARE(Table()->windowTitle(), QStringLiteral("table-1-1-titled.xlsx — ") + name +
                                             QStringLiteral(" — Таблица — схема 1-1"));
        QCOMPARE(Child<QLabel>(Table(), QStringLiteral("labA"))->text(), QStringLiteral("A (t, °C) ="));
        QCOMPARE(Child<QLabel>(Table(), QStringLiteral("labB"))->text(), QStringLiteral("B (p, МПа) ="));
        Ask(a, b);
        QCOMPARE(Answer(), expected);
    }

    // The title and the corner are cells like any other, typed as text
    // (past the numeric filter of the value cells): typed over, emptied and
    // undone, the name and the labels follow.
    void headingEdited()
    {
        if (Sep() != u',') QSKIP("the file is a Russian spreadsheet's");
        Start(Scheme::S11);
        QVERIFY(Docs()->Open(QStringLiteral(TEXT_FIXTURES "/table-1-1-utf8.tsv")));
        auto* label = Child<QLabel>(Table(), QStringLiteral("labTableName"));
        auto* labB = Child<QLabel>(Table(), QStringLiteral("labB"));
        QCOMPARE(labB->text(), QStringLiteral("B (p, МПа) ="));
        TypeCell(0, 0, QStringLiteral("Плотность воды"));
        QCOMPARE(label->text(), QStringLiteral("Плотность воды"));
        QCOMPARE(Table()->windowTitle(),
                 QStringLiteral("table-1-1-utf8.tsv* — Плотность воды — Таблица — схема 1-1"));
        TypeCell(2, 0, QStringLiteral("t \\ P, бар"));
        QCOMPARE(labB->text(), QStringLiteral("B (P, бар) ="));
        QCOMPARE(Child<QLabel>(Table(), QStringLiteral("labA"))->text(), QStringLiteral("A (t) ="));
        Ask(QStringLiteral("30"), QStringLiteral("0,3"));
        QCOMPARE(Answer(), CalcAnswer(QStringLiteral(TEXT_FIXTURES "/table-1-1-utf8.tsv"),
                                      QStringLiteral("30"), QStringLiteral("0,3")));
        // A value's cell keeps the numeric filter.
        TypeCell(3, 1, QStringLiteral("x9"));
        QCOMPARE(Sheet()->Text(3, 1), QStringLiteral("9"));
        // Emptied: no name, no labels; undone: back.
        Table()->Grid()->SelectCell({0, 0});
        QTest::sendKeyEvent(QTest::Click, Table()->Grid(), Qt::Key_Delete, QString(), Qt::NoModifier);
        QApplication::processEvents();
        QVERIFY(label->isHidden());
        QCOMPARE(Table()->windowTitle(), QStringLiteral("table-1-1-utf8.tsv* — Таблица — схема 1-1"));
        Sheet()->History().undo();
        QApplication::processEvents();
        QCOMPARE(label->text(), QStringLiteral("Плотность воды"));
        QVERIFY(label->isVisible());
        Quit("bDiscard");
    }

    // On light and dark desktop styles the window follows the desktop's
    // palette: the grid's headers and the buttons read (contrast of their
    // text at least 4.5:1, WCAG), the cells' texts too, while the coloured
    // fields keep black on their colours.
    void desktopContrast_data()
    {
        QTest::addColumn<QString>("style");
        QTest::addColumn<double>("headerAtLeast");
        QTest::newRow("Fusion") << "Fusion" << 4.5;
        QTest::newRow("Adwaita-Dark") << "Adwaita-Dark" << 4.5;
        // The light Adwaita dims its header labels to half of black on white:
        // 3.95:1 at most by colour (2.9:1 with its own text colour).
        QTest::newRow("Adwaita") << "Adwaita" << 3.9;
    }
    void desktopContrast()
    {
        QFETCH(QString, style);
        QFETCH(double, headerAtLeast);
        if (!UseStyle(style)) QSKIP("the style is not installed");
        auto back = qScopeGuard([] { RestoreStyle(); });
        Start(Scheme::S11);
        PasteTable(Sample());
        Table()->Grid()->clearSelection();
        QTest::qWait(50);
        QHeaderView* header = Table()->Grid()->horizontalHeader();
        const QRect section(header->sectionViewportPosition(1) + 3, 3, header->sectionSize(1) - 6, header->height() - 6);
        const double headerContrast = Contrast(header->viewport(), section);
        QPushButton* button = Child<QPushButton>(Table(), QStringLiteral("bInterpolate"));
        const double buttonContrast = Contrast(button, button->rect().adjusted(6, 6, -6, -6));
        QTableView* grid = Table()->Grid();
        const double cellContrast =
            Contrast(grid->viewport(), grid->visualRect(Sheet()->index(1, 0)).adjusted(2, 2, -2, -2));
        qInfo("%s contrast: header %.2f, button %.2f, cell %.2f", qPrintable(style), headerContrast,
              buttonContrast, cellContrast);
        QVERIFY2(headerContrast >= headerAtLeast, qPrintable(QString::number(headerContrast)));
        // The split preview's grid, as text from a PDF opens it.
        tarnela::SplitTextDialog split("5\n10\n0\n1\n2\n20\n3\n4\n", Scheme::S11, tarnela::DecimalSeparator(),
                                       Table());
        split.show();
        QVERIFY(QTest::qWaitForWindowExposed(&split));
        QHeaderView* previewHeader = split.findChild<QTableWidget*>()->horizontalHeader();
        QVERIFY(previewHeader->count() >= 2);
        const double previewContrast =
            Contrast(previewHeader->viewport(), QRect(previewHeader->sectionViewportPosition(1) + 3, 3,
                                                      previewHeader->sectionSize(1) - 6, previewHeader->height() - 6));
        qInfo("%s contrast: the split preview's header %.2f", qPrintable(style), previewContrast);
        QVERIFY2(previewContrast >= headerAtLeast, qPrintable(QString::number(previewContrast)));
        split.close();
        QVERIFY2(buttonContrast >= 4.5, qPrintable(QString::number(buttonContrast)));
        QVERIFY2(cellContrast >= 4.5, qPrintable(QString::number(cellContrast)));
        QCOMPARE(Table()->palette().color(QPalette::Window), QApplication::palette().color(QPalette::Window));
    }

    // Every button that the keyboard reaches shows when it has the focus:
    // its picture with the focus differs from the one without all round its
    // edge, in both windows, on light and dark desktops.
    void keyboardFocusShown_data()
    {
        QTest::addColumn<QString>("style");
        for (const char* style : {"Fusion", "Adwaita-Dark", "Adwaita"}) QTest::newRow(style) << style;
    }
    void keyboardFocusShown()
    {
        QFETCH(QString, style);
        if (!UseStyle(style)) QSKIP("the style is not installed");
        auto back = qScopeGuard([] { RestoreStyle(); });
        Start(Scheme::S11);
        PasteTable(Sample());
        Ask(QStringLiteral("2"), QStringLiteral("2"));  // "В панель" enabled
        QCOMPARE(Answer(), QStringLiteral("22"));
        int seen = 0;
        for (QWidget* w : {static_cast<QWidget*>(window.get()), static_cast<QWidget*>(Table())}) {
            w->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(w));
            QList<QWidget*> buttons;
            // The main window's buttons are its own design, but a toolbar's
            // buttons that take the focus show it too.
            const bool toolsOnly = w == window.get();
            for (QWidget* child : w->findChildren<QWidget*>())
                if ((qobject_cast<QAbstractButton*>(child) || qobject_cast<QComboBox*>(child)) &&
                    (!toolsOnly || qobject_cast<QToolButton*>(child)) && child->isVisible() &&
                    child->isEnabled() && child->window() == w && (child->focusPolicy() & Qt::TabFocus))
                    buttons << child;
            for (QWidget* button : buttons) {
                // The focus elsewhere: on a field of the window.
                QLineEdit* elsewhere = nullptr;
                for (QLineEdit* edit : w->findChildren<QLineEdit*>())
                    if (edit->isVisible() && edit->window() == w && !edit->isAncestorOf(button))
                        elsewhere = edit;
                QVERIFY(elsewhere);
                elsewhere->setFocus(Qt::TabFocusReason);
                QTest::qWait(20);
                // The button and a little round it, as the window shows it
                // (a focus ring may be drawn just outside).
                const QRect area =
                    QRect(button->mapTo(w, QPoint(0, 0)), button->size()).adjusted(-3, -3, 3, 3);
                const QImage plain = w->grab(area).toImage();
                button->setFocus(Qt::TabFocusReason);
                QTest::qWait(20);
                QVERIFY2(button->hasFocus(), qPrintable(button->objectName()));
                const QImage focused = w->grab(area).toImage();
                QCOMPARE(focused.size(), plain.size());
                // Along the four edges, three pixels out and three in.
                // What changed must stand out from the window (3:1, WCAG's
                // figure for a focus indicator).
                const double ground = Luminance(w->palette().color(QPalette::Window).rgb());
                int edge = 0, changed = 0;
                double standsOut = 1;
                for (int y = 0; y < plain.height(); ++y)
                    for (int x = 0; x < plain.width(); ++x) {
                        const int depth = std::min({x, y, plain.width() - 1 - x, plain.height() - 1 - y});
                        if (depth >= 6) continue;
                        ++edge;
                        if (plain.pixel(x, y) == focused.pixel(x, y)) continue;
                        ++changed;
                        const double l = Luminance(focused.pixel(x, y));
                        standsOut =
                            std::max(standsOut, (std::max(l, ground) + 0.05) / (std::min(l, ground) + 0.05));
                    }
                QVERIFY2(standsOut >= 3,
                         qPrintable(QStringLiteral("%1: %2").arg(button->objectName()).arg(standsOut)));
                qInfo("%s: %s %d of %d edge pixels changed", qPrintable(style),
                      qPrintable(button->objectName()), changed, edge);
                QVERIFY2(changed * 4 > edge,
                         qPrintable(QStringLiteral("%1 %2: %3 of %4 edge pixels changed")
                                        .arg(button->metaObject()->className(), button->objectName())
                                        .arg(changed)
                                        .arg(edge)));
                ++seen;
            }
        }
        QVERIFY(seen >= 4);  // at least the buttons and choices of the table window
    }
};

QTEST_MAIN(TableFilesTest)
#include "test_table_files.moc"
