// Blocks copied from a spreadsheet, pasted into the main window's fields by
// Shift+Insert and by the field's context menu: where the cells land, what a
// block that does not fit leaves behind, and that other pastes are as before.
#include <QAccessible>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QtTest>

#include <map>
#include <memory>

#include "Application.h"
#include "FormatSettings.h"
#include "GuiTestSupport.h"
#include "MainWindowFixture.h"
#include "SchemeNames.h"
#include "Schemes.h"
#include "uMain.h"

using namespace guitest;
using tarnela::Scheme;

Q_DECLARE_METATYPE(Scheme)

using FieldTexts = std::map<QString, QString>;  // operand -> text (',' = locale separator)
Q_DECLARE_METATYPE(FieldTexts)

namespace {

// The two ways a field takes a paste.
enum class Via { ShiftInsert, CtrlV, ContextMenu };
const Via kEveryWay[] = {Via::ShiftInsert, Via::CtrlV, Via::ContextMenu};
const char* Name(Via via)
{
    return via == Via::ShiftInsert ? "Shift+Insert" : via == Via::CtrlV ? "Ctrl+V" : "context menu";
}

FieldTexts Merge(FieldTexts a, const FieldTexts& b)
{
    for (const auto& [k, v] : b) a[k] = v;
    return a;
}

}  // namespace

class BlockPasteTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TfMain> window;

    template <class T = QWidget>
    T* W(const QString& name) const
    {
        return Child<T>(window.get(), name);
    }
    QLineEdit* F(Scheme s, const QString& operand) const { return W<QLineEdit>(Prefix(s) + operand); }
    QList<QLineEdit*> PanelFields(Scheme s) const
    {
        return W("Inter" + Key(s))->findChildren<QLineEdit*>(Qt::FindDirectChildrenOnly);
    }
    static QString Operand(const QLineEdit* e) { return e->objectName().mid(5); }
    void Select(Scheme s) { W<QAction>("nInter" + Key(s))->trigger(); }
    void Press() { QTest::mouseClick(W<QPushButton>("bInterpolate"), Qt::LeftButton); }

    // Every field of the panel to the given text, the others empty.
    void Reset(Scheme s, const FieldTexts& texts)
    {
        for (QLineEdit* e : PanelFields(s))
            e->setText(texts.count(Operand(e)) ? Loc(texts.at(Operand(e))) : QString());
    }
    FieldTexts Texts(Scheme s) const
    {
        FieldTexts t;
        for (QLineEdit* e : PanelFields(s)) t[Operand(e)] = e->text();
        return t;
    }

    // Puts text on the clipboard and pastes it into field the way a user does:
    // Shift+Insert as the keyboard sends it (no character), or a right click's
    // menu and a click on its Paste item.
    void Paste(QLineEdit* field, const QString& text, Via via)
    {
        QApplication::clipboard()->setText(text);
        field->setFocus();
        QVERIFY(field->hasFocus());
        if (via == Via::ShiftInsert) {
            Type(field, QString(kShiftInsert));
            return;
        }
        if (via == Via::CtrlV) {  // as the X server sends it, with its control character
            Type(field, QString(kCtrlVChar));
            return;
        }
        const QPoint at = field->rect().center();
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, field->mapToGlobal(at));
        QApplication::sendEvent(field, &event);
        QMenu* menu = nullptr;
        QTRY_VERIFY((menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())));
        QAction* paste = nullptr;
        const QString caption = QLineEdit::tr("&Paste");
        for (QAction* action : menu->actions())
            if (action->text().section(u'\t', 0, 0) == caption) paste = action;
        QVERIFY2(paste, "the menu has no Paste item");
        QVERIFY(paste->isEnabled());
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(paste).center());
        QTRY_VERIFY(!QApplication::activePopupWidget());
        field->activateWindow();
        QTRY_VERIFY(field->hasFocus());
    }

private slots:
    void initTestCase() { QuietOffscreenPlatform(); }
    void init() { QVERIFY(OpenMainWindow(window)); }
    void cleanup() { CloseMainWindow(window); }

    // A printed table, copied with its empty corner, pasted into the first
    // node field of the top row, gives each scheme the same result as the
    // same numbers typed in.
    void wholeTable_data()
    {
        QTest::addColumn<Scheme>("scheme");
        QTest::addColumn<QString>("anchor");
        QTest::addColumn<QString>("block");
        QTest::addColumn<FieldTexts>("table");  // what the block holds, by field
        QTest::addColumn<FieldTexts>("queries");
        QTest::newRow("1-0") << Scheme::S10 << "A1_1"
                             << "1\t10\n2\t20\n"
                             << FieldTexts{{"A1_1", "1"}, {"V1", "10"}, {"A1_2", "2"}, {"V2", "20"}}
                             << FieldTexts{{"A", "1,5"}};
        QTest::newRow("1-1") << Scheme::S11 << "B1"
                             << "\t100\t200\r\n0\t1,5\t2,5\r\n10\t3,5\t4,75\r\n"
                             << FieldTexts{{"B1", "100"},  {"B2", "200"}, {"A1", "0"},    {"V11", "1,5"},
                                           {"V12", "2,5"}, {"A2", "10"},  {"V21", "3,5"}, {"V22", "4,75"}}
                             << FieldTexts{{"A", "2,5"}, {"B", "130"}};
        // The outer nodes stand over two columns: the cell beside each is empty.
        QTest::newRow("2-0") << Scheme::S20 << "BB1"
                             << "10\t\t20\t\n1\t2\t1\t2\n5\t6\t7\t8\n"
                             << FieldTexts{{"BB1", "10"}, {"BB2", "20"}, {"B1", "1"}, {"B2", "2"},
                                           {"B3", "1"},   {"B4", "2"},   {"V1", "5"}, {"V2", "6"},
                                           {"V3", "7"},   {"V4", "8"}}
                             << FieldTexts{{"BB", "15"}, {"B", "1,5"}};
        QTest::newRow("2-1")
            << Scheme::S21 << "BB1"
            << "\t-10\t\t10\t\n\t0\t100\t0\t100\n0,5\t12,1\t12,4\t13,9\t14,2\n1\t15\t15,6\t16,3\t17"
            << FieldTexts{{"BB1", "-10"},  {"BB2", "10"},   {"B1", "0"},     {"B2", "100"},
                          {"B3", "0"},     {"B4", "100"},   {"A1", "0,5"},   {"A2", "1"},
                          {"V11", "12,1"}, {"V12", "12,4"}, {"V13", "13,9"}, {"V14", "14,2"},
                          {"V21", "15"},   {"V22", "15,6"}, {"V23", "16,3"}, {"V24", "17"}}
            << FieldTexts{{"A", "0,75"}, {"BB", "2,5"}, {"B", "40"}};
        // The repeated inner nodes left blank, as a table often prints them.
        QTest::newRow("2-2") << Scheme::S22 << "BB1"
                             << "\t\t20\t\t40\t\n"
                                "\t\t0,1\t0,2\t\t\n"
                                "1\t0\t1,012\t1,018\t1,022\t1,029\n"
                                "\t50\t1,107\t1,116\t1,124\t1,131\n"
                                "2\t\t1,215\t1,221\t1,236\t1,24\n"
                                "\t\t1,308\t1,317\t1,325\t1,338\n"
                             << FieldTexts{{"BB1", "20"},    {"BB2", "40"},    {"B1", "0,1"},
                                           {"B2", "0,2"},    {"B3", "0,1"},    {"B4", "0,2"},
                                           {"AA1", "1"},     {"AA2", "2"},     {"A1", "0"},
                                           {"A2", "50"},     {"A3", "0"},      {"A4", "50"},
                                           {"V11", "1,012"}, {"V12", "1,018"}, {"V13", "1,022"},
                                           {"V14", "1,029"}, {"V21", "1,107"}, {"V22", "1,116"},
                                           {"V23", "1,124"}, {"V24", "1,131"}, {"V31", "1,215"},
                                           {"V32", "1,221"}, {"V33", "1,236"}, {"V34", "1,24"},
                                           {"V41", "1,308"}, {"V42", "1,317"}, {"V43", "1,325"},
                                           {"V44", "1,338"}}
                             << FieldTexts{{"AA", "1,4"}, {"A", "12,5"}, {"BB", "25"}, {"B", "0,15"}};
    }
    void wholeTable()
    {
        QFETCH(Scheme, scheme);
        QFETCH(QString, anchor);
        QFETCH(QString, block);
        QFETCH(FieldTexts, table);
        QFETCH(FieldTexts, queries);
        Select(scheme);
        QLineEdit* result = F(scheme, "V");

        // Typed key by key: the reference result.
        Reset(scheme, {});
        for (const auto& [operand, text] : Merge(table, queries)) {
            if (QStringList{"A3", "A4", "B3", "B4"}.contains(operand))
                continue;  // mirrors follow their sources
            F(scheme, operand)->setFocus();
            Type(F(scheme, operand), Loc(text));
        }
        Press();
        QCOMPARE(window->StatusText(), QString());
        const QString typed = result->text();
        QVERIFY(!typed.isEmpty());

        for (Via via : kEveryWay) {
            Reset(scheme, {});
            Paste(F(scheme, anchor), Loc(block), via);
            FieldTexts expected;
            for (QLineEdit* e : PanelFields(scheme)) expected[Operand(e)] = QString();
            for (const auto& [operand, text] : table) expected[operand] = Loc(text);
            QCOMPARE(Texts(scheme), expected);
            QVERIFY2(F(scheme, anchor)->hasFocus(), Name(via));
            for (const auto& [operand, text] : queries) F(scheme, operand)->setText(Loc(text));
            Press();
            QCOMPARE(window->StatusText(), QString());
            QCOMPARE(result->text(), typed);
        }
    }

    // Blocks put into panels that already hold texts: which fields change,
    // and when a cell does not fit, that none does.
    void blocks_data()
    {
        QTest::addColumn<Scheme>("scheme");
        QTest::addColumn<FieldTexts>("before");
        QTest::addColumn<QString>("anchor");
        QTest::addColumn<QString>("block");
        QTest::addColumn<FieldTexts>("changed");  // empty: nothing may change
        QTest::addColumn<QString>("message");

        const FieldTexts old22{{"AA1", "7"}, {"V11", "9"}, {"V12", "9"}, {"V44", "9"},
                               {"B1", "5"},  {"B3", "5"},  {"A", "3"}};
        QTest::newRow("4x4 values at V11, CRLF and a final break")
            << Scheme::S22 << old22 << "V11"
            << "1\t2\t3\t4\r\n5\t6\t7\t8\r\n9\t10\t11\t12\r\n13\t14\t15\t16\r\n"
            << FieldTexts{{"V11", "1"},  {"V12", "2"},  {"V13", "3"},  {"V14", "4"},
                          {"V21", "5"},  {"V22", "6"},  {"V23", "7"},  {"V24", "8"},
                          {"V31", "9"},  {"V32", "10"}, {"V33", "11"}, {"V34", "12"},
                          {"V41", "13"}, {"V42", "14"}, {"V43", "15"}, {"V44", "16"}}
            << QString();
        QTest::newRow("single row of values")
            << Scheme::S21 << FieldTexts{{"V24", "8"}} << "V21"
            << "1,5\t2,5\t3,5\t4,5\n"
            << FieldTexts{{"V21", "1,5"}, {"V22", "2,5"}, {"V23", "3,5"}, {"V24", "4,5"}} << QString();
        QTest::newRow("single column of nodes and query")
            << Scheme::S11 << FieldTexts{{"B1", "4"}} << "A1"
            << "0\n10\n5" << FieldTexts{{"A1", "0"}, {"A2", "10"}, {"A", "5"}} << QString();
        // The query fields have their places too: right of the top rows and
        // below the table.
        QTest::newRow("table with its queries")
            << Scheme::S11 << FieldTexts{} << "B1"
            << "\t100\t200\t130\n0\t1,5\t2,5\n10\t3,5\t4,75\n2,5\t\t\t\n"
            << FieldTexts{{"B1", "100"},  {"B2", "200"}, {"B", "130"},   {"A1", "0"},     {"V11", "1,5"},
                          {"V12", "2,5"}, {"A2", "10"},  {"V21", "3,5"}, {"V22", "4,75"}, {"A", "2,5"}}
            << QString();
        // A spreadsheet copies a single cell with a line break after it: the
        // cell replaces the field's text, and the break stays out.
        QTest::newRow("one cell with its line break") << Scheme::S22 << old22 << "V11"
                                                      << "-2,5\n"
                                                      << FieldTexts{{"V11", "-2,5"}} << QString();
        // A row copied from a PDF: a plain space separates its cells, so a
        // node and its value go to their two fields and are never read as
        // one number grouped by a space.
        QTest::newRow("PDF row: node and value")
            << Scheme::S10 << FieldTexts{{"A", "7"}} << "A1_1"
            << "20 998,21" << FieldTexts{{"A1_1", "20"}, {"V1", "998,21"}} << QString();
        QTest::newRow("PDF rows: spaces, line breaks")
            << Scheme::S10 << FieldTexts{} << "A1_1"
            << " 20  998,21\n40 100\u00a0958,40 \n"
            << FieldTexts{{"A1_1", "20"}, {"V1", "998,21"}, {"A1_2", "40"}, {"V2", "100958,40"}} << QString();
        QTest::newRow("PDF row too long for the panel")
            << Scheme::S10 << FieldTexts{} << "A1_1"
            << "20 998,21 1" << FieldTexts{} << MisfitText(1);
        QTest::newRow("spreadsheet cell grouped by a space")
            << Scheme::S10 << FieldTexts{} << "A1_1"
            << "20\t1 998,21\n" << FieldTexts{{"A1_1", "20"}, {"V1", "1998,21"}} << QString();
        QTest::newRow("empty cell empties its field")
            << Scheme::S22 << old22 << "V11"
            << "1\t\t3" << FieldTexts{{"V11", "1"}, {"V12", ""}, {"V13", "3"}} << QString();
        QTest::newRow("mirror row follows into its sources")
            << Scheme::S22 << old22 << "B3"
            << "7\t8" << FieldTexts{{"B1", "7"}, {"B2", "8"}, {"B3", "7"}, {"B4", "8"}} << QString();
        QTest::newRow("quoted cells")
            << Scheme::S22 << old22 << "V11"
            << "\"1,5\"\t\"x\ty\"\t\"say \"\"2\"\"\"\n\"3\n4\"\t\"\"\n"
            << FieldTexts{{"V11", "1,5"}, {"V12", "x\ty"}, {"V13", "say \"2\""}, {"V21", "3\n4"}, {"V22", ""}}
            << QString();

        QTest::newRow("one cell right of the values") << Scheme::S22 << old22 << "V11"
                                                      << "1\t2\t3\t4\t5" << FieldTexts{} << MisfitText(1);
        QTest::newRow("4x4 values at V13") << Scheme::S22 << old22 << "V13"
                                           << "1\t2\t3\t4\n5\t6\t7\t8\n9\t10\t11\t12\n13\t14\t15\t16\n"
                                           << FieldTexts{} << MisfitText(8);
        QTest::newRow("on the result field") << Scheme::S10 << FieldTexts{{"A", "1"}} << "A"
                                             << "1,5\t15" << FieldTexts{} << MisfitText(1);
        QTest::newRow("mirrors against their sources")
            << Scheme::S20 << FieldTexts{{"B1", "1"}, {"B3", "1"}} << "B1"
            << "1\t2\t3\t4" << FieldTexts{} << "Вставка отменена: повторный узел B3 не совпадает с B1.";
        // Cells with no field are counted; clashing repeated nodes apart.
        QTest::newRow("whole table with queries at V11")
            << Scheme::S22 << old22 << "V11"
            << "\t\t20\t\t40\t\t30\n\t\t0,1\t0,2\t0,1\t0,2\t0,15\n1\t0\t11\t12\t13\t14\t\n\t50\t21\t22\t23\t24\t\n"
               "2\t0\t31\t32\t33\t34\t\n\t50\t41\t42\t43\t44\t\n1,5\t25\t\t\t\t\t\n"
            << FieldTexts{} << MisfitText(13);
        QTest::newRow("below the panel and on a place without a field")
            << Scheme::S11 << FieldTexts{{"A1", "1"}} << "A1"
            << "1\t2\n3\t4\n5\t6\n7\t8\n"
            << FieldTexts{} << MisfitText(3);
    }
    void blocks()
    {
        QFETCH(Scheme, scheme);
        QFETCH(FieldTexts, before);
        QFETCH(QString, anchor);
        QFETCH(QString, block);
        QFETCH(FieldTexts, changed);
        QFETCH(QString, message);
        Select(scheme);
        for (Via via : kEveryWay) {
            Reset(scheme, before);
            const FieldTexts old = Texts(scheme);
            window->findChild<QLabel*>("labStatus")->clear();
            Paste(F(scheme, anchor), Loc(block), via);
            FieldTexts expected = old;
            for (const auto& [operand, text] : changed) expected[operand] = Loc(text);
            QCOMPARE(Texts(scheme), expected);
            QCOMPARE(window->StatusText(), message);
            QVERIFY2(F(scheme, anchor)->hasFocus(), Name(via));
        }
    }

    // Clipboard texts that LibreOffice Calc 7.4 wrote (fixtures/calc-clipboard,
    // as they are): the 2-2 table of their README, whole, without its queries,
    // its values alone, grouped by thousands, with percent nodes, and from an
    // English Calc. Each gives the result of the same numbers typed in; in a
    // point locale a Russian "1,012" is ambiguous (',' groups there) and
    // stays as it is.
    void calcClipboard_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("anchor");
        QTest::addColumn<bool>("thousands");  // the values are 1000 times the table's
        QTest::addColumn<bool>("ambiguousWithPoint");
        QTest::newRow("ru whole") << "ru-2-2-whole-with-queries.txt"
                                  << "BB1" << false << true;
        QTest::newRow("ru without queries") << "ru-2-2-table-without-queries.txt"
                                            << "BB1" << false << true;
        QTest::newRow("ru values") << "ru-2-2-values-only.txt"
                                   << "V11" << false << true;
        QTest::newRow("ru percent nodes") << "ru-2-2-percent-nodes.txt"
                                          << "BB1" << false << true;
        QTest::newRow("ru grouped thousands") << "ru-2-2-grouped-thousands.txt"
                                              << "BB1" << true << false;
        QTest::newRow("en whole") << "en-2-2-whole-with-queries.txt"
                                  << "BB1" << false << false;
        QTest::newRow("en values") << "en-2-2-values-only.txt"
                                   << "V11" << false << false;
    }
    void calcClipboard()
    {
        QFETCH(QString, file);
        QFETCH(QString, anchor);
        QFETCH(bool, thousands);
        QFETCH(bool, ambiguousWithPoint);
        QFile fixture(QStringLiteral(CALC_CLIPBOARD_DIR "/") + file);
        QVERIFY(fixture.open(QIODevice::ReadOnly));
        const QString clipboard = QString::fromUtf8(fixture.readAll());
        QVERIFY(clipboard.contains(u'\t'));

        // The table of the fixtures' README, typed.
        FieldTexts table{{"BB1", "20"}, {"BB2", "40"}, {"B1", "0,1"}, {"B2", "0,2"},
                         {"B3", "0,1"}, {"B4", "0,2"}, {"AA1", "1"},  {"AA2", "2"},
                         {"A1", "0"},   {"A2", "50"},  {"A3", "0"},   {"A4", "50"},
                         {"BB", "30"},  {"B", "0,15"}, {"AA", "1,5"}, {"A", "25"}};
        const char* const values[4][4] = {{"1,012", "1,018", "1,022", "1,029"},
                                          {"1,107", "1,116", "1,124", "1,131"},
                                          {"1,215", "1,221", "1,236", "1,24"},
                                          {"1,308", "1,317", "1,325", "1,338"}};
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c) {
                QString v = QString::fromLatin1(values[r][c]);
                if (thousands) v = QString::number(v.replace(u',', u'.').toDouble() * 1000, 'f', 0);
                table[QStringLiteral("V%1%2").arg(r + 1).arg(c + 1)] = v;
            }
        Select(Scheme::S22);
        Reset(Scheme::S22, table);
        Press();
        QCOMPARE(window->StatusText(), QString());
        const QString typed = F(Scheme::S22, "V")->text();
        if (!thousands) QCOMPARE(typed, Loc("1,17"));

        const bool ambiguous = ambiguousWithPoint && tarnela::DecimalSeparator() == '.';
        for (Via via : kEveryWay) {
            // What the block does not cover is typed; what it covers starts empty.
            FieldTexts before = table;
            for (const char* v : {"V11", "V12", "V13", "V14", "V21", "V22", "V23", "V24", "V31", "V32", "V33",
                                  "V34", "V41", "V42", "V43", "V44"})
                before.erase(v);
            if (anchor == "BB1")
                for (const char* node :
                     {"BB1", "BB2", "B1", "B2", "B3", "B4", "AA1", "AA2", "A1", "A2", "A3", "A4"})
                    before.erase(node);
            if (file.contains("whole"))
                for (const char* query : {"BB", "B", "AA", "A"}) before.erase(query);
            Reset(Scheme::S22, before);
            window->findChild<QLabel*>("labStatus")->clear();
            Paste(F(Scheme::S22, anchor), clipboard, via);
            QCOMPARE(window->StatusText(), QString());
            Press();
            if (ambiguous) {
                QCOMPARE(F(Scheme::S22, "V11")->text(), QStringLiteral("1,012"));
                QCOMPARE(window->StatusText(), ProblemText(tarnela::InputProblem::NotNumber));
                continue;
            }
            QCOMPARE(window->StatusText(), QString());
            QCOMPARE(F(Scheme::S22, "V")->text(), typed);
        }
    }

    // One value copied from a spreadsheet (no TAB, no line break) is read as
    // a cell too: the other decimal mark, grouping, a percent, U+2212. What
    // reads as itself pastes as before, at the caret.
    void singleValueAsACell()
    {
        const bool comma = tarnela::DecimalSeparator() == ',';
        QFile fixture(QStringLiteral(CALC_CLIPBOARD_DIR "/ru-single-cell.txt"));
        QVERIFY(fixture.open(QIODevice::ReadOnly));
        const QString calcCell = QString::fromUtf8(fixture.readAll());
        const std::pair<QString, QString> cases[] = {
            {comma ? "12.5" : "12,5", Loc("12,5")},
            {Loc("1\u00a0234,5"), Loc("1234,5")},
            {Loc("-1\u202f000\u202f000"), "-1000000"},
            {QStringLiteral("\u22125"), "-5"},
            {Loc("12,5%"), Loc("0,125")},
            {calcCell, "1,012"},  // as it is: a Russian comma, or ambiguous where ',' groups
        };
        Select(Scheme::S10);
        QLineEdit* e = F(Scheme::S10, "V1");
        for (const auto& [pasted, expected] : cases)
            for (Via via : kEveryWay) {
                e->clear();
                Paste(e, pasted, via);
                QCOMPARE(e->text(), expected);
            }
        // Into a selection, as a paste does; Undo brings the old text back.
        e->setText("777");
        e->setSelection(1, 1);
        Paste(e, comma ? "0.5" : "0,5", Via::ShiftInsert);
        QCOMPARE(e->text(), Loc("70,57"));
        e->undo();
        QCOMPARE(e->text(), QStringLiteral("777"));
    }

    // Text without a TAB or a line break goes in at the caret as before, by
    // every way.
    void plainTextAsBefore()
    {
        Select(Scheme::S22);
        for (Via via : kEveryWay) {
            Reset(Scheme::S22, {{"V11", "5"}, {"V12", "6"}});
            QLineEdit* e = F(Scheme::S22, "V11");
            e->setCursorPosition(1);
            Paste(e, "1;2 ", via);
            QCOMPARE(e->text(), QStringLiteral("51;2 "));
            QCOMPARE(F(Scheme::S22, "V12")->text(), QStringLiteral("6"));
        }
    }

    // The message of a block that did not fit: read by a screen reader,
    // shown whole, and gone once a block fits; another message stays.
    void messageReadAndCleared()
    {
        Select(Scheme::S10);  // the narrowest status bar
        QLineEdit* a11 = F(Scheme::S10, "A1_1");
        Paste(a11, "1\t2\t3\n4\t5\t6\n7\t8\t9\n10\t11\t12", Via::ShiftInsert);
        const QString message = MisfitText(7);
        QCOMPARE(window->StatusText(), message);
        auto* label = window->findChild<QLabel*>("labStatus");
        QCOMPARE(QAccessible::queryAccessibleInterface(label)->text(QAccessible::Name), message);
        QVERIFY2(label->fontMetrics().horizontalAdvance(message) <= label->contentsRect().width(),
                 qPrintable(QString::number(label->contentsRect().width())));
        QVERIFY(a11->hasFocus());

        Paste(a11, "1\t10\n2\t20", Via::ShiftInsert);
        QCOMPARE(window->StatusText(), QString());

        Press();  // the query is empty
        const QString empty = ProblemText(tarnela::InputProblem::Empty);
        QCOMPARE(window->StatusText(), empty);
        Paste(a11, "1\t10\n2\t20", Via::ContextMenu);
        QCOMPARE(window->StatusText(), empty);
    }
};

int main(int argc, char* argv[])
{
    tarnela::TApplication application(argv[0]);
    application.SetTitle(QStringLiteral("Тарнела"));
    BlockPasteTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_block_paste.moc"
