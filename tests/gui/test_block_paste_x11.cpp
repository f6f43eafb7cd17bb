// A spreadsheet block through the real X clipboard (and the primary
// selection, for the middle button): xclip owns the selection as a
// spreadsheet would, and the keys and clicks come through the X server
// (xdotool). Run on an X display of its own (xvfb-run) with the xcb platform.
#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QtTest>

#include <memory>

#include "Application.h"
#include "GuiTestSupport.h"
#include "MainWindowFixture.h"
#include "uMain.h"

using namespace guitest;

namespace {

// Runs a helper program to its end; its failure fails the test.
bool Run(const QString& program, const QStringList& arguments, const QByteArray& input = {})
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForStarted(5000)) {
        qWarning("cannot start %s", qPrintable(program));
        return false;
    }
    if (!input.isEmpty()) process.write(input);
    process.closeWriteChannel();
    // The event loop keeps running meanwhile: Qt may be asked for the
    // clipboard or receive the keys while the helper works.
    QElapsedTimer clock;
    clock.start();
    while (process.state() != QProcess::NotRunning && clock.elapsed() < 10000) QTest::qWait(20);
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        qWarning("%s failed: %s", qPrintable(program), process.readAllStandardError().constData());
        return false;
    }
    return true;
}

// Puts text on the X clipboard the way a spreadsheet does: another client
// owns the selection and hands the text over on request. xclip stays in the
// background serving it until the display goes.
bool CopyToClipboard(const QString& text)
{
    return Run(QStringLiteral("xclip"),
               {QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-i")},
               text.toUtf8());
}

// The same into the primary selection, which the middle button pastes.
bool CopyToPrimary(const QString& text)
{
    return Run(QStringLiteral("xclip"),
               {QStringLiteral("-selection"), QStringLiteral("primary"), QStringLiteral("-i")},
               text.toUtf8());
}

bool XdoTool(const QStringList& arguments) { return Run(QStringLiteral("xdotool"), arguments); }

// The 2-2 table as a spreadsheet copies it: the empty corner, the outer
// nodes over two columns each, the repeated inner nodes, CRLF line ends.
const char kTable22[] =
    "\t\t20\t\t40\t\r\n"
    "\t\t0,1\t0,2\t0,1\t0,2\r\n"
    "1\t0\t1,012\t1,018\t1,022\t1,029\r\n"
    "\t50\t1,107\t1,116\t1,124\t1,131\r\n"
    "2\t0\t1,215\t1,221\t1,236\t1,24\r\n"
    "\t50\t1,308\t1,317\t1,325\t1,338\r\n";

}  // namespace

class BlockPasteX11Test : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TfMain> window;

    QLineEdit* F(const char* name) const
    {
        auto* e = window->findChild<QLineEdit*>(QLatin1String(name));
        if (!e) qFatal("no field %s", name);
        return e;
    }
    bool MoveAndClick(QWidget* w, QPoint local, int button)
    {
        const QPoint p = w->mapToGlobal(local);
        return XdoTool(
            {"mousemove", QString::number(p.x()), QString::number(p.y()), "click", QString::number(button)});
    }
    void CheckTable()
    {
        QTRY_COMPARE(F("ed22_V44")->text(), Loc("1,338"));
        const std::pair<const char*, const char*> expected[] = {
            {"ed22_BB1", "20"},    {"ed22_BB2", "40"},    {"ed22_B1", "0,1"},  {"ed22_B2", "0,2"},
            {"ed22_B3", "0,1"},    {"ed22_B4", "0,2"},    {"ed22_AA1", "1"},   {"ed22_AA2", "2"},
            {"ed22_A1", "0"},      {"ed22_A2", "50"},     {"ed22_A3", "0"},    {"ed22_A4", "50"},
            {"ed22_V11", "1,012"}, {"ed22_V23", "1,124"}, {"ed22_V34", "1,24"}};
        for (const auto& [name, text] : expected) QCOMPARE(F(name)->text(), Loc(text));
    }

private slots:
    void init()
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("needs an X display (xvfb-run, QT_QPA_PLATFORM=xcb)");
        QVERIFY(OpenMainWindow(window));
    }
    void cleanup() { CloseMainWindow(window); }

    // Shift+Insert typed on the X keyboard spreads the block, and the table
    // then calculates.
    void shiftInsertFromTheXClipboard()
    {
        QVERIFY(CopyToClipboard(Loc(kTable22)));
        QTRY_COMPARE(QApplication::clipboard()->text(), Loc(kTable22));
        QLineEdit* anchor = F("ed22_BB1");
        QVERIFY(MoveAndClick(anchor, anchor->rect().center(), 1));
        QTRY_VERIFY(anchor->hasFocus());
        QVERIFY(XdoTool({"key", "--clearmodifiers", "shift+Insert"}));
        CheckTable();
        if (QTest::currentTestFailed()) return;
        QVERIFY(anchor->hasFocus());

        for (const auto& [name, text] :
             {std::pair{"ed22_AA", "1,4"}, {"ed22_A", "12,5"}, {"ed22_BB", "25"}, {"ed22_B", "0,15"}})
            F(name)->setText(Loc(text));
        QTest::mouseClick(window->findChild<QPushButton*>(QStringLiteral("bInterpolate")), Qt::LeftButton);
        QCOMPARE(window->StatusText(), QString());
        QVERIFY(!F("ed22_V")->text().isEmpty());
    }

    // The right button's menu, its Paste item clicked; then a block that
    // does not fit, by the same keys.
    void contextMenuFromTheXClipboard()
    {
        QVERIFY(CopyToClipboard(Loc(kTable22)));
        QLineEdit* anchor = F("ed22_BB1");
        QVERIFY(MoveAndClick(anchor, anchor->rect().center(), 1));
        QTRY_VERIFY(anchor->hasFocus());
        QVERIFY(MoveAndClick(anchor, anchor->rect().center(), 3));
        QMenu* menu = nullptr;
        QTRY_VERIFY((menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())));
        QTRY_VERIFY(menu->isVisible());
        QAction* paste = nullptr;
        for (QAction* action : menu->actions())
            if (action->text().section(u'\t', 0, 0) == QLineEdit::tr("&Paste")) paste = action;
        QVERIFY(paste);
        QVERIFY(MoveAndClick(menu, menu->actionGeometry(paste).center(), 1));
        CheckTable();
        if (QTest::currentTestFailed()) return;
        QTRY_VERIFY(anchor->hasFocus());

        QVERIFY(CopyToClipboard(QStringLiteral("1\t2\t3\t4\t5\n")));
        QLineEdit* v11 = F("ed22_V11");
        QVERIFY(MoveAndClick(v11, v11->rect().center(), 1));
        QTRY_VERIFY(v11->hasFocus());
        QVERIFY(XdoTool({"key", "--clearmodifiers", "shift+Insert"}));
        QTRY_COMPARE(window->StatusText(), MisfitText(1));
        CheckTable();
        if (QTest::currentTestFailed()) return;
        QVERIFY(v11->hasFocus());
    }

    // Clipboard texts that LibreOffice Calc wrote, as they are, served by
    // xclip: an English Calc's points into this Russian window, and a Russian
    // Calc's grouped thousands and percent nodes. Each calculates as the same
    // numbers typed in.
    void calcClipboardThroughX_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("expected");
        QTest::newRow("English Calc") << "en-2-2-whole-with-queries.txt"
                                      << "1,17";
        QTest::newRow("percent nodes") << "ru-2-2-percent-nodes.txt"
                                       << "1,17";
        // The values 1000 times the README's: the result as for them typed.
        QTest::newRow("grouped thousands") << "ru-2-2-grouped-thousands.txt" << QString();
    }
    void calcClipboardThroughX()
    {
        QFETCH(QString, file);
        QFETCH(QString, expected);
        QFile fixture(QStringLiteral(CALC_CLIPBOARD_DIR "/") + file);
        QVERIFY(fixture.open(QIODevice::ReadOnly));
        const QString clipboard = QString::fromUtf8(fixture.readAll());
        QVERIFY(CopyToClipboard(clipboard));
        QTRY_COMPARE(QApplication::clipboard()->text(), clipboard);
        window->findChild<QAction*>(QStringLiteral("nInter22"))->trigger();
        QLineEdit* anchor = F("ed22_BB1");
        QVERIFY(MoveAndClick(anchor, anchor->rect().center(), 1));
        QTRY_VERIFY(anchor->hasFocus());
        QVERIFY(XdoTool({"key", "--clearmodifiers", "shift+Insert"}));
        QTRY_VERIFY(!F("ed22_V44")->text().isEmpty());
        QCOMPARE(F("ed22_B3")->text(), F("ed22_B1")->text());
        auto* press = window->findChild<QPushButton*>(QStringLiteral("bInterpolate"));
        QTest::mouseClick(press, Qt::LeftButton);
        QCOMPARE(window->StatusText(), QString());
        const QString pasted = F("ed22_V")->text();
        if (expected.isEmpty()) {
            const char* const values[] = {"1012", "1018", "1022", "1029", "1107", "1116", "1124", "1131",
                                          "1215", "1221", "1236", "1240", "1308", "1317", "1325", "1338"};
            for (int i = 0; i < 16; ++i)
                F(qPrintable(QStringLiteral("ed22_V%1%2").arg(i / 4 + 1).arg(i % 4 + 1)))->setText(values[i]);
            QTest::mouseClick(press, Qt::LeftButton);
            QCOMPARE(window->StatusText(), QString());
            expected = F("ed22_V")->text();
        }
        QCOMPARE(pasted, expected);
    }

    // One value from an English spreadsheet, pasted by Shift+Insert.
    void singleValueThroughX()
    {
        QVERIFY(CopyToClipboard(QStringLiteral("12.5")));
        QLineEdit* field = F("ed22_V11");
        field->clear();
        QVERIFY(MoveAndClick(field, field->rect().center(), 1));
        QTRY_VERIFY(field->hasFocus());
        QVERIFY(XdoTool({"key", "--clearmodifiers", "shift+Insert"}));
        QTRY_COMPARE(field->text(), QStringLiteral("12,5"));
    }

    // The middle button pastes the primary selection the same way: a block
    // spreads, one that does not fit changes nothing, plain text goes in at
    // the pointer; never a TAB or a line end in a field.
    void middleButtonFromThePrimarySelection()
    {
        QVERIFY(CopyToPrimary(Loc(kTable22)));
        QLineEdit* anchor = F("ed22_BB1");
        QVERIFY(MoveAndClick(anchor, anchor->rect().center(), 2));
        CheckTable();
        if (QTest::currentTestFailed()) return;

        QVERIFY(CopyToPrimary(QStringLiteral("1\t2\t3\t4\t5\n")));
        QLineEdit* v11 = F("ed22_V11");
        QVERIFY(MoveAndClick(v11, v11->rect().center(), 2));
        QTRY_COMPARE(window->StatusText(), MisfitText(1));
        CheckTable();
        if (QTest::currentTestFailed()) return;

        QVERIFY(CopyToPrimary(QStringLiteral("7")));
        QLineEdit* v44 = F("ed22_V44");
        QVERIFY(MoveAndClick(v44, QPoint(1, v44->height() / 2), 2));  // before its first character
        QTRY_COMPARE(v44->text(), QStringLiteral("7") + Loc("1,338"));
        for (QLineEdit* e : window->findChildren<QLineEdit*>())
            QVERIFY2(!e->text().contains(u'\t') && !e->text().contains(u'\n') && !e->text().contains(u'\r'),
                     qPrintable(e->objectName()));
    }
};

int main(int argc, char* argv[])
{
    tarnela::TApplication application(argv[0]);
    application.SetTitle(QStringLiteral("Тарнела"));
    BlockPasteX11Test test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_block_paste_x11.moc"
