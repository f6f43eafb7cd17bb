// The table window driven through real events: opening it, following the main
// window's scheme, pastes, typing, Delete and undo in the grid, the answer with
// its cell marked, the messages with their cell or field, "В панель", the
// keyboard and the accessibility names.
#include <QAccessible>
#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QTableView>
#include <QToolBar>
#include <QtTest>

#include <memory>
#include <set>

#include "MainLayout.h"
#include "TableSamples.h"
#include "TableWindowFixture.h"
#include "WholeTable.h"

using namespace guitest;
using tarnela::CellRef;
using tarnela::Scheme;
namespace ml = tarnela::mainlayout;

namespace {

QString Name(const QObject* object)
{
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(const_cast<QObject*>(object));
    return a ? a->text(QAccessible::Name) : QString();
}

}  // namespace

class TableWindowTest : public TableWindowFixture {
    Q_OBJECT

private:
    QString Cell(int row, int column) const { return Sheet()->Text(row, column); }

    void OpenTable()
    {
        window->nTableClick();
        QVERIFY(QTest::qWaitForWindowExposed(Table()));
    }
    void SetQueries(const QStringList& texts)
    {
        const QStringList names = QueriesOf(Table()->CurrentScheme());
        for (qsizetype i = 0; i < names.size(); ++i) {
            QLineEdit* e = Table()->Field(names[i]);
            e->setFocus();
            Type(e, QString(kSelectAll) + u'\b' + texts.value(i));
        }
    }
    // Keys to whatever has the focus, as the X server sends them: the first
    // key typed on the grid opens the cell's editor, which takes the rest.
    static void TypeToFocus(const QString& keys)
    {
        for (QChar c : keys) Type(QApplication::focusWidget(), QString(c));
    }
    void Press() { QTest::mouseClick(Button("bInterpolate"), Qt::LeftButton); }

private slots:
    void opensEachWay_data()
    {
        QTest::addColumn<int>("way");
        QTest::newRow("menu") << 0;
        QTest::newRow("Ctrl+T") << 1;
        QTest::newRow("toolbar") << 2;
    }
    void opensEachWay()
    {
        QFETCH(int, way);
        QVERIFY(!Table());
        if (way == 0) Child<QAction>(window.get(), "nTable")->trigger();
        if (way == 1) QTest::keyClick(window.get(), Qt::Key_T, Qt::ControlModifier);
        if (way == 2) {
            auto* bar = Child<QToolBar>(window.get(), "ToolBar1");
            QWidget* button = bar->widgetForAction(Child<QAction>(window.get(), "tbTable"));
            // After the scheme buttons.
            QCOMPARE(bar->actions().indexOf(Child<QAction>(window.get(), "tbTable")),
                     bar->actions().indexOf(Child<QAction>(window.get(), "tbInter22")) + 1);
            QCOMPARE(Name(button), QStringLiteral("Таблица…"));
            QTest::mouseClick(button, Qt::LeftButton);
        }
        QVERIFY(Table());
        QVERIFY(QTest::qWaitForWindowExposed(Table()));
        QCOMPARE(Table()->windowTitle(), QStringLiteral("Таблица — схема 2-2"));
        QVERIFY(!Table()->isModal());
        QVERIFY(Table()->isWindow());
        QVERIFY(!QApplication::activeModalWidget());
        // Centred over the main window.
        const QPoint offset = Table()->frameGeometry().center() - window->frameGeometry().center();
        QVERIFY2(std::abs(offset.x()) <= 1 && std::abs(offset.y()) <= 1,
                 qPrintable(QStringLiteral("%1,%2").arg(offset.x()).arg(offset.y())));
        // The main window goes on working beside it.
        SelectScheme(Scheme::S10);
        QCOMPARE(Table()->windowTitle(), QStringLiteral("Таблица — схема 1-0"));
        // Closed and opened again: the same window, centred again.
        Table()->move(Table()->pos() + QPoint(40, 30));
        Table()->close();
        QVERIFY(!Table()->isVisible());
        TfTable* before = Table();
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        QTest::keyClick(window.get(), Qt::Key_T, Qt::ControlModifier);
        QCOMPARE(Table(), before);
        QVERIFY(QTest::qWaitForWindowExposed(Table()));
        const QPoint again = Table()->frameGeometry().center() - window->frameGeometry().center();
        QVERIFY2(std::abs(again.x()) <= 1 && std::abs(again.y()) <= 1,
                 qPrintable(QStringLiteral("%1,%2").arg(again.x()).arg(again.y())));
    }

    void followsTheScheme_data()
    {
        QTest::addColumn<Scheme>("scheme");
        for (Scheme s : tarnela::kAllSchemes) QTest::newRow(tarnela::GetScheme(s).name.data()) << s;
    }
    void followsTheScheme()
    {
        QFETCH(Scheme, scheme);
        OpenTable();
        SelectScheme(scheme);
        const QString name = QString::fromLatin1(tarnela::GetScheme(scheme).name.data());
        QCOMPARE(Table()->windowTitle(), "Таблица — схема " + name);
        QCOMPARE(Table()->CurrentScheme(), scheme);
        QStringList shown;
        for (const char* q : {"AA", "A", "BB", "B"})
            if (Table()->Field(QString::fromLatin1(q))->isVisible()) shown << QLatin1String(q);
        QCOMPARE(shown, QueriesOf(scheme));
        // The empty grid's hint names the scheme, and a screen reader gets it.
        QVERIFY(Sheet()->IsEmpty());
        QVERIFY(Grid()->accessibleDescription().contains("схемы " + name));
        QCOMPARE(Grid()->accessibleDescription(), TfTable::Hint(scheme));
    }

    void eachSchemeKeepsItsTable()
    {
        OpenTable();
        SelectScheme(Scheme::S11);
        PasteAt(0, 0, TableText(Scheme::S11, EvenAxes(Scheme::S11, 3), Sep()));
        SetQueries({Loc("1,5"), Loc("2,5")});
        Press();
        const QString result = Table()->Field(u"V")->text();
        QVERIFY(!result.isEmpty());
        QVERIFY(Grid()->accessibleDescription().isEmpty());  // no hint over a table

        SelectScheme(Scheme::S22);
        QVERIFY(Sheet()->IsEmpty());
        QCOMPARE(Table()->Field(u"A")->text(), QString());
        QCOMPARE(Table()->Field(u"V")->text(), QString());
        PasteAt(0, 0, QStringLiteral("7"));

        // Closed and opened again in between: nothing is lost.
        Table()->close();
        SelectScheme(Scheme::S11);
        window->nTableClick();
        QCOMPARE(Cell(0, 1), QStringLiteral("1"));
        QCOMPARE(Cell(3, 3), QStringLiteral("33"));
        QCOMPARE(Table()->Field(u"B")->text(), Loc("2,5"));
        QCOMPARE(Table()->Field(u"V")->text(), result);
        QVERIFY(!Marked().empty());
        SelectScheme(Scheme::S22);
        QCOMPARE(Cell(0, 0), QStringLiteral("7"));
        // Each keeps its own undo history.
        QTest::keyClick(Grid(), Qt::Key_Z, Qt::ControlModifier);
        QVERIFY(Sheet()->IsEmpty());
        SelectScheme(Scheme::S11);
        QCOMPARE(Cell(0, 1), QStringLiteral("1"));
    }

    void paste_data()
    {
        QTest::addColumn<int>("way");
        QTest::newRow("Ctrl+V") << 0;
        QTest::newRow("Shift+Insert") << 1;
        QTest::newRow("context menu") << 2;
    }
    void paste()
    {
        QFETCH(int, way);
        OpenTable();
        // Quoted cells, CRLF, a ragged block, an empty cell within.
        QApplication::clipboard()->setText(QStringLiteral("1\t\"2\t3\"\r\n\t5\t6\t7\r\n8\r\n"));
        Grid()->setFocus();
        Grid()->setCurrentIndex(Sheet()->index(1, 2));
        if (way == 0)
            QTest::sendKeyEvent(QTest::Click, Grid(), Qt::Key_V, QString(QChar(0x16)), Qt::ControlModifier);
        if (way == 1) QTest::sendKeyEvent(QTest::Click, Grid(), Qt::Key_Insert, QString(), Qt::ShiftModifier);
        if (way == 2) {
            // A right click on another cell: the menu's commands act there.
            Grid()->setCurrentIndex(Sheet()->index(7, 7));
            const QRect cell = Grid()->visualRect(Sheet()->index(1, 2));
            QContextMenuEvent event(QContextMenuEvent::Mouse, cell.center(),
                                    Grid()->viewport()->mapToGlobal(cell.center()));
            QApplication::sendEvent(Grid()->viewport(), &event);
            QMenu* menu = nullptr;
            QTRY_VERIFY((menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())));
            QStringList texts;
            for (QAction* a : menu->actions())
                if (!a->isSeparator()) texts << a->text();
            QCOMPARE(texts, QStringList({"Отменить", "Повторить", "Вырезать", "Копировать", "Вставить",
                                         "Удалить", "Вставить строки", "Удалить строки", "Вставить столбцы",
                                         "Удалить столбцы", "Выделить всё"}));
            QCOMPARE(menu->font(), Table()->font());
            menu->findChild<QAction*>("edit-paste")->trigger();
            menu->close();
        }
        const QString expected[3][4] = {{"1", "2\t3", "", ""}, {"", "5", "6", "7"}, {"8", "", "", ""}};
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 4; ++c) QCOMPARE(Cell(1 + r, 2 + c), expected[r][c]);
        QCOMPARE(Cell(0, 2), QString());
        QCOMPARE(Cell(1, 1), QString());
        QCOMPARE(Grid()->selectionModel()->selectedIndexes().size(), 12);  // the block, selected

        // One paste is one undo step, and it comes back.
        QTest::keyClick(Grid(), Qt::Key_Z, Qt::ControlModifier);
        QVERIFY(Sheet()->IsEmpty());
        QTest::keyClick(Grid(), Qt::Key_Y, Qt::ControlModifier);
        QCOMPARE(Cell(2, 5), QStringLiteral("7"));
        QTest::keyClick(Grid(), Qt::Key_Z, Qt::ControlModifier);
        QTest::keyClick(Grid(), Qt::Key_Z, Qt::ShiftModifier | Qt::ControlModifier);
        QCOMPARE(Cell(3, 2), QStringLiteral("8"));
    }

    void pasteReadsCellsAsSpreadsheetsShowThem()
    {
        OpenTable();
        PasteAt(0, 0, Loc("1 012,00\t10,00%\t\u22123\tabc\n"));
        QCOMPARE(Cell(0, 0), Loc("1012,00"));
        QCOMPARE(Cell(0, 1), Loc("0,1000"));
        QCOMPARE(Cell(0, 2), QStringLiteral("-3"));
        QCOMPARE(Cell(0, 3), QStringLiteral("abc"));  // any other text stays as it is
        // A single value, no TAB or line end, is one cell too; grouped by a
        // no-break space, as spreadsheets group.
        PasteAt(2, 0, Loc("2\u00a0500,5"));
        QCOMPARE(Cell(2, 0), Loc("2500,5"));
        // Text without a TAB (a row copied from a PDF): a plain space
        // separates cells, so a node and its value are never one number.
        PasteAt(3, 0, Loc("20 998,21"));
        QCOMPARE(Cell(3, 0), QStringLiteral("20"));
        QCOMPARE(Cell(3, 1), Loc("998,21"));
        // The other decimal mark from the clipboard is this one's, and the
        // calculation reads the cell.
        SelectScheme(Scheme::S10);
        PasteAt(0, 0, QStringLiteral("1\t10\n2\t20\n"));
        PasteAt(1, 1, QStringLiteral("2.5"));
        QCOMPARE(Cell(1, 1), Loc("2,5"));
        SetQueries({Loc("1,5")});
        Press();
        QCOMPARE(Table()->Field(u"V")->text(), Loc("6,25"));
    }

    void pasteBeyondTheGrid_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");  // "" when it fits
        QTest::newRow("fits into the corner") << 198 << 198 << "1\t2\n3\t4\n"
                                              << "";
        QTest::newRow("empty edge beyond") << 199 << 199 << "1\t\t\n\t\n"
                                           << "";
        QTest::newRow("one column too far") << 198 << 199 << "1\t2\n3\t4\n" << MisfitText(2);
        QTest::newRow("a long column") << 0 << 0 << QString("1\n").repeated(201) << MisfitText(1);
    }
    void pasteBeyondTheGrid()
    {
        QFETCH(int, row);
        QFETCH(int, column);
        QFETCH(QString, text);
        QFETCH(QString, message);
        OpenTable();
        PasteAt(5, 5, "9");
        PasteAt(row, column, text);
        QCOMPARE(Table()->StatusText(), message);
        if (!message.isEmpty()) {
            QCOMPARE(Sheet()->UsedBlock().size(), std::size_t(6));  // only the 9 before
            QCOMPARE(Cell(row, column), QString());
        } else {
            QCOMPARE(Cell(row, column), QStringLiteral("1"));
        }
    }

    void deleteTypeAndUndo()
    {
        OpenTable();
        PasteAt(0, 0, QStringLiteral("1\t2\t3\n4\t5\t6\n"));
        // Delete as X11 sends it, text "\x7f": the selection empties, no typing starts.
        Grid()->selectionModel()->select(QItemSelection(Sheet()->index(0, 1), Sheet()->index(1, 2)),
                                         QItemSelectionModel::ClearAndSelect);
        Type(Grid(), QString(kDelete));
        QVERIFY(!Grid()->Editing());
        QCOMPARE(Cell(0, 0), QStringLiteral("1"));
        QCOMPARE(Cell(1, 0), QStringLiteral("4"));
        for (auto [r, c] : {std::pair{0, 1}, {0, 2}, {1, 1}, {1, 2}}) QCOMPARE(Cell(r, c), QString());
        QTest::keyClick(Grid(), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(Cell(1, 2), QStringLiteral("6"));

        // Typing into a cell goes through the fields' key filter; Enter keeps
        // the text and does not press.
        Grid()->setCurrentIndex(Sheet()->index(4, 1));
        TypeToFocus(QStringLiteral("-1x2.5\r"));
        QCOMPARE(Cell(4, 1), Loc("-12,5"));
        QCOMPARE(Table()->StatusText(), QString());
        QVERIFY(!Grid()->Editing());
        // Typing over a cell replaces its text.
        Grid()->setCurrentIndex(Sheet()->index(0, 0));
        TypeToFocus(QStringLiteral("7\r"));
        QCOMPARE(Cell(0, 0), QStringLiteral("7"));
        QTest::keyClick(Grid(), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(Cell(0, 0), QStringLiteral("1"));
        // Escape drops what is being typed and leaves the window open; a
        // second one closes it.
        Grid()->setCurrentIndex(Sheet()->index(0, 0));
        TypeToFocus(QStringLiteral("99\x1b"));
        QVERIFY(!Grid()->Editing());
        QCOMPARE(Cell(0, 0), QStringLiteral("1"));
        QVERIFY(Table()->isVisible());
        QTest::keyClick(Grid(), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(Cell(4, 1), QString());
        // Copy gives the selection back as a block.
        Grid()->selectionModel()->select(QItemSelection(Sheet()->index(0, 0), Sheet()->index(1, 1)),
                                         QItemSelectionModel::ClearAndSelect);
        QTest::keyClick(Grid(), Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("1\t2\n4\t5\n"));
    }

    // Every scheme, both node orders, queries between nodes, on an inner node
    // and just beyond an end: the result is the one the values' linear rule
    // gives, the cell marked is the one the queries lie in, in the panel's
    // colours, and "В панель" puts exactly those texts into the main window,
    // whose own press then gives the same result.
    void answerMarkedAndToPanel_data()
    {
        QTest::addColumn<Scheme>("scheme");
        QTest::addColumn<bool>("descending");
        QTest::addColumn<QStringList>("queries");
        QTest::addColumn<QString>("result");
        QTest::addColumn<bool>("emptyCopies");  // 2-0: B nodes only under the first BB node
        QTest::newRow("1-0") << Scheme::S10 << false << QStringList{"2,5"} << "2,5" << false;
        QTest::newRow("1-0 descending, on a node") << Scheme::S10 << true << QStringList{"3"} << "3" << false;
        QTest::newRow("1-1") << Scheme::S11 << false << QStringList{"3,5", "1,5"} << "36,5" << false;
        QTest::newRow("1-1 just beyond") << Scheme::S11 << true << QStringList{"4,0005", "1"} << "" << false;
        QTest::newRow("2-0") << Scheme::S20 << false << QStringList{"2,5", "3,5"} << "28,5" << false;
        QTest::newRow("2-0, repeated B nodes left empty")
            << Scheme::S20 << false << QStringList{"2,5", "3,5"} << "28,5" << true;
        QTest::newRow("2-1") << Scheme::S21 << true << QStringList{"1,5", "2,5", "3,5"} << "178,5" << false;
        QTest::newRow("2-2") << Scheme::S22 << false << QStringList{"3,5", "1,5", "2,5", "3,5"} << "3678,5"
                             << false;
        QTest::newRow("2-2 descending")
            << Scheme::S22 << true << QStringList{"1", "4", "2,5", "1,5"} << "1426,5" << false;
    }
    void answerMarkedAndToPanel()
    {
        QFETCH(Scheme, scheme);
        QFETCH(bool, descending);
        QFETCH(QStringList, queries);
        QFETCH(QString, result);
        QFETCH(bool, emptyCopies);
        OpenTable();
        SelectScheme(scheme);
        const tarnela::SchemeDef& def = tarnela::GetScheme(scheme);
        QString table = TableText(scheme, EvenAxes(scheme, 4, descending), Sep());
        if (emptyCopies) {
            // The second row of a 2-0 table: the four B nodes, then their copies.
            QStringList rows = table.split(u'\n');
            QStringList nodes = rows[1].split(u'\t');
            for (qsizetype i = 4; i < nodes.size(); ++i) nodes[i].clear();
            rows[1] = nodes.join(u'\t');
            table = rows.join(u'\n');
        }
        PasteAt(0, 0, table);
        for (QString& q : queries) q = Loc(q);
        SetQueries(queries);
        Press();
        QCOMPARE(Table()->StatusText().left(8), QStringLiteral("Ячейка: "));
        const QString shown = Table()->Field(u"V")->text();
        QVERIFY(!shown.isEmpty());
        if (!result.isEmpty()) QCOMPARE(shown, Loc(result));
        // The worked calculation: its first line names the cell picked, its
        // last is the result shown.
        const QStringList worked = Table()->Field(u"V")->toolTip().split(u'\n');
        QCOMPARE(worked.first().section(u':', 0, 0),
                 QStringLiteral("Схема %1, ячейка %2")
                     .arg(QLatin1String(def.name.data(), qsizetype(def.name.size())),
                          Table()->StatusText().mid(8)));
        QCOMPARE(worked.last(), "V = " + shown);
        // The marked cells are exactly those whose texts the panel gets, each
        // in its operand's colour.
        const std::set<std::pair<int, int>> marked = Marked();
        QVERIFY(!marked.empty());
        QVERIFY(Button("bToPanel")->isEnabled());
        QTest::mouseClick(Button("bToPanel"), Qt::LeftButton);
        QCOMPARE(window->Field(scheme, u"V")->text(), QString());
        std::multiset<QString> markedTexts, panelTexts;
        for (auto [r, c] : marked) {
            QVERIFY2(!Cell(r, c).isEmpty(), qPrintable(QString::fromStdString(tarnela::CellName({r, c}))));
            markedTexts.insert(Cell(r, c));
            const QColor colour = Sheet()->index(r, c).data(Qt::BackgroundRole).value<QColor>();
            QVERIFY(colour == QColor(ml::kInnerArgumentColour) ||
                    colour == QColor(ml::kOuterArgumentColour) || colour == QColor(Qt::white));
        }
        for (std::string_view op : def.operands) {
            const QString operand = QString::fromLatin1(op.data(), qsizetype(op.size()));
            const QString text = window->Field(scheme, operand)->text();
            if (QueriesOf(scheme).contains(operand)) {
                QCOMPARE(text, queries[QueriesOf(scheme).indexOf(operand)]);
                continue;
            }
            panelTexts.insert(text);
        }
        // An inner argument's nodes are marked in both groups picked, as the
        // panel shows them twice (B3, B4, A3, A4 repeat B1, B2, A1, A2);
        // where those copies are empty, once, at the first copies.
        for (QStringView repeated : {u"B3", u"B4", u"A3", u"A4"})
            if (QLineEdit* copy = window->Field(scheme, repeated); copy && !emptyCopies)
                panelTexts.insert(copy->text());
        QCOMPARE(panelTexts, markedTexts);
        // The panel's own press: the same result, worked the same way.
        window->findChild<QPushButton*>("bInterpolate")->click();
        QCOMPARE(window->Field(scheme, u"V")->text(), shown);
        const QStringList panelWorked = window->Field(scheme, u"V")->toolTip().split(u'\n');
        QCOMPARE(panelWorked.mid(1), worked.mid(1));
        QCOMPARE(panelWorked.first().section(u':', 1), worked.first().section(u':', 1));
        QCOMPARE(window->StatusText(), QString());

        // Any change takes the answer away.
        PasteAt(30, 30, "1");
        QVERIFY(Marked().empty());
        QCOMPARE(Table()->Field(u"V")->text(), QString());
        QCOMPARE(Table()->Field(u"V")->toolTip(), QString());
        QVERIFY(!Button("bToPanel")->isEnabled());
    }

    void malformedTableNamesItsCell_data()
    {
        QTest::addColumn<Scheme>("scheme");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("cell");
        QTest::newRow("a node that is no number") << Scheme::S10 << "1\t10\n2\t20\nx\t30\n"
                                                  << "A3";
        QTest::newRow("nodes out of order") << Scheme::S10 << "1\t10\n3\t20\n2\t30\n"
                                            << "A3";
        QTest::newRow("one node") << Scheme::S10 << "1\t10\n"
                                  << "";
        QTest::newRow("a cell in the corner") << Scheme::S11 << "0\t1\t2\n1\t5\t6\n2\t7\t8\n"
                                              << "A1";
        QTest::newRow("a B node repeated wrongly") << Scheme::S20 << "1\t\t2\t\n1\t2\t1\t3\n5\t6\t7\t8\n"
                                                   << "D2";
        QString longTable;
        for (int i = 1; i < 70; ++i) longTable += QStringLiteral("%1\t10\n").arg(i);
        QTest::newRow("far down the grid") << Scheme::S10 << longTable + "5\t10\n"
                                           << "A70";
    }
    void malformedTableNamesItsCell()
    {
        QFETCH(Scheme, scheme);
        QFETCH(QString, table);
        QFETCH(QString, cell);
        OpenTable();
        SelectScheme(scheme);
        PasteAt(0, 0, table);
        SetQueries({"1", "1", "1", "1"});
        Table()->Field(u"V")->setText("stale");
        Press();
        tarnela::TableProblem problem;
        QVERIFY(
            !tarnela::ParseWholeTable(scheme, Sheet()->UsedBlock(), tarnela::DecimalSeparator(), problem));
        QCOMPARE(Table()->StatusText(), QString::fromStdString(problem.message));
        QCOMPARE(Table()->Field(u"V")->text(), QString());
        QVERIFY(Marked().empty());
        if (cell.isEmpty()) cell = QString::fromStdString(tarnela::CellName(problem.cell));
        QVERIFY2(Table()->StatusText().contains(cell), qPrintable(Table()->StatusText()));
        // That cell is selected, current and in view, and the grid has the focus.
        const QModelIndex current = Grid()->currentIndex();
        QCOMPARE(QString::fromStdString(tarnela::CellName({current.row(), current.column()})), cell);
        QCOMPARE(Grid()->selectionModel()->selectedIndexes(), QModelIndexList{current});
        QVERIFY(Grid()->viewport()->rect().intersects(Grid()->visualRect(current)));
        QVERIFY(Grid()->hasFocus());
    }

    void problemsGoToTheirFieldOrCell_data()
    {
        QTest::addColumn<QStringList>("queries");
        QTest::addColumn<QString>("valueCell");  // a value cell to spoil, "" for none
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("focus");  // a query's name, or a cell
        QTest::newRow("an empty query")
            << QStringList{"2", ""} << "" << ProblemText(tarnela::InputProblem::Empty) << "B";
        QTest::newRow("a query that is no number")
            << QStringList{"-", "2"} << "" << ProblemText(tarnela::InputProblem::NotNumber) << "A";
        QTest::newRow("far beyond the table")
            << QStringList{"2", "9"} << "" << ProblemText(tarnela::InputProblem::OutOfRange) << "B";
        QTest::newRow("a picked value that is no number") << QStringList{"1,5", "1,5"} << "C3"
                                                          << ""
                                                          << "C3";
        QTest::newRow("a value elsewhere spoilt") << QStringList{"1,5", "1,5"} << "D4"
                                                  << "ok"
                                                  << "";
    }
    void problemsGoToTheirFieldOrCell()
    {
        QFETCH(QStringList, queries);
        QFETCH(QString, valueCell);
        QFETCH(QString, message);
        QFETCH(QString, focus);
        OpenTable();
        SelectScheme(Scheme::S11);
        PasteAt(0, 0, TableText(Scheme::S11, EvenAxes(Scheme::S11, 3), Sep()));
        if (!valueCell.isEmpty()) {
            const int column = valueCell.at(0).unicode() - u'A', row = valueCell.mid(1).toInt() - 1;
            PasteAt(row, column, "12a");
        }
        for (QString& q : queries) q = Loc(q);
        SetQueries(queries);
        Press();
        if (message == "ok") {
            QVERIFY(!Table()->Field(u"V")->text().isEmpty());
            return;
        }
        QCOMPARE(Table()->Field(u"V")->text(), QString());
        if (!message.isEmpty()) QCOMPARE(Table()->StatusText(), message);
        if (QueriesOf(Scheme::S11).contains(focus)) {
            QLineEdit* field = Table()->Field(focus);
            QCOMPARE(QApplication::focusWidget(), field);
            QCOMPARE(field->selectedText(), field->text());
        } else {
            // The culprit value cell: named, selected, and the cell still marked.
            QVERIFY2(Table()->StatusText().contains(focus), qPrintable(Table()->StatusText()));
            QVERIFY(Table()->StatusText().startsWith(ProblemText(tarnela::InputProblem::NotNumber)));
            const QModelIndex current = Grid()->currentIndex();
            QCOMPARE(QString::fromStdString(tarnela::CellName({current.row(), current.column()})), focus);
            QVERIFY(Grid()->hasFocus());
            QVERIFY(Marked().count({current.row(), current.column()}));
            QVERIFY(Button("bToPanel")->isEnabled());
        }
    }

    void enterPresses_data()
    {
        QTest::addColumn<QString>("where");
        QTest::newRow("in a query field") << "A";
        QTest::newRow("on the grid") << "grid";
        QTest::newRow("on the result") << "V";
    }
    void enterPresses()
    {
        QFETCH(QString, where);
        OpenTable();
        SelectScheme(Scheme::S10);
        PasteAt(0, 0, TableText(Scheme::S10, EvenAxes(Scheme::S10, 3), Sep()));
        SetQueries({Loc("1,25")});
        QWidget* target = where == "grid" ? static_cast<QWidget*>(Grid()) : Table()->Field(where);
        target->setFocus();
        QTest::sendKeyEvent(QTest::Click, target, Qt::Key_Return, QStringLiteral("\r"), Qt::NoModifier);
        QCOMPARE(Table()->Field(u"V")->text(), Loc("1,25"));
        // The keypad's Enter too.
        Table()->Field(u"V")->clear();
        QTest::sendKeyEvent(QTest::Click, target, Qt::Key_Enter, QStringLiteral("\r"), Qt::KeypadModifier);
        QCOMPARE(Table()->Field(u"V")->text(), Loc("1,25"));
    }

    void queryFieldsFilterKeys()
    {
        OpenTable();
        QLineEdit* a = Table()->Field(u"A");
        a->setFocus();
        Type(a, QStringLiteral("1a.5,-e2"));
        QVERIFY2(!a->text().contains(u'a') && !a->text().contains(u'e'), qPrintable(a->text()));
        QLineEdit* panelField = window->Field(Scheme::S22, u"A");
        panelField->clear();
        panelField->setFocus();
        Type(panelField, QStringLiteral("1a.5,-e2"));
        QCOMPARE(a->text(), panelField->text());
        QVERIFY(Table()->Field(u"V")->isReadOnly());
        QCOMPARE(Table()->Field(u"V")->palette().color(QPalette::Base), QColor(ml::kResultColour));
        QCOMPARE(a->palette().color(QPalette::Base), QColor(ml::kInnerArgumentColour));
        QCOMPARE(Table()->Field(u"AA")->palette().color(QPalette::Base), QColor(ml::kOuterArgumentColour));
        // Escape, which the filter takes for a character, closes the window.
        a->setFocus();
        Type(a, QStringLiteral("\x1b"));
        QVERIFY(!Table()->isVisible());
    }

    // Tab walks every control, the grid included, and comes back round.
    void keyboardOnly()
    {
        OpenTable();
        PasteAt(0, 0, TableText(Scheme::S22, EvenAxes(Scheme::S22, 2), Sep()));
        SetQueries({"1", "1", "1", "1"});
        Press();
        QVERIFY(Button("bToPanel")->isEnabled());
        Grid()->setFocus();
        QStringList order;
        for (int i = 0; i < 13; ++i) {
            QWidget* focus = QApplication::focusWidget();
            order << Name(focus);
            QTest::sendKeyEvent(QTest::Click, focus, Qt::Key_Tab, QStringLiteral("\t"), Qt::NoModifier);
        }
        // Then the solving's controls and the plot (a combo box is read by
        // its item: "нет" sought, the plot along AA; V to seek is hidden).
        QCOMPARE(order, QStringList({"Таблица", "AA", "A", "BB", "B", "Интерполировать", "V", "В панель",
                                     "нет", "Из панели", "AA", "График", "Таблица"}));
        // Space on the focused "В панель" presses it.
        Button("bToPanel")->setFocus();
        QTest::sendKeyEvent(QTest::Click, Button("bToPanel"), Qt::Key_Space, QStringLiteral(" "),
                            Qt::NoModifier);
        QCOMPARE(window->Field(Scheme::S22, u"AA")->text(), QStringLiteral("1"));
    }

    void namedForScreenReaders()
    {
        OpenTable();
        QCOMPARE(Name(Grid()), QStringLiteral("Таблица"));
        for (const char* q : {"AA", "A", "BB", "B", "V"})
            QCOMPARE(Name(Table()->Field(QString::fromLatin1(q))), QLatin1String(q));
        QCOMPARE(Name(Button("bInterpolate")), QStringLiteral("Интерполировать"));
        QCOMPARE(Name(Button("bToPanel")), QStringLiteral("В панель"));
        SetQueries({});
        Press();
        QLabel* status = Child<QLabel>(Table(), "labStatus");
        QVERIFY(!status->text().isEmpty());
        QCOMPARE(Name(status), status->text());
    }

    // No caption, field or message is cut, at whatever scale the test runs
    // (the suite runs it at 1 and 2), and the window fits its screen.
    void nothingClipped_data()
    {
        QTest::addColumn<Scheme>("scheme");
        for (Scheme s : tarnela::kAllSchemes) QTest::newRow(tarnela::GetScheme(s).name.data()) << s;
    }
    void nothingClipped()
    {
        QFETCH(Scheme, scheme);
        OpenTable();
        SelectScheme(scheme);
        PasteAt(0, 0, "x");
        SetQueries({});
        Press();  // the longest message: a node that is no number, with its cell
        QVERIFY(!Table()->StatusText().isEmpty());
        QApplication::processEvents();
        QVERIFY(Table()->screen()->availableGeometry().contains(Table()->frameGeometry()));
        for (QWidget* w : Table()->findChildren<QWidget*>()) {
            if (!w->isVisible() || !(qobject_cast<QLabel*>(w) || qobject_cast<QAbstractButton*>(w) ||
                                     qobject_cast<QLineEdit*>(w)))
                continue;
            if (auto* label = qobject_cast<QLabel*>(w); label && label->wordWrap()) {
                QVERIFY2(w->height() >= label->heightForWidth(w->width()), qPrintable(w->objectName()));
                continue;
            }
            QVERIFY2(
                w->width() >= w->minimumSizeHint().width() && w->height() >= w->minimumSizeHint().height(),
                qPrintable(w->objectName()));
            if (qobject_cast<QAbstractButton*>(w) || qobject_cast<QLabel*>(w))
                QVERIFY2(w->width() >= w->sizeHint().width(), qPrintable(w->objectName()));
        }
        // A whole cell text of a typical width shows in a column.
        const QFontMetrics metrics(Grid()->font());
        QVERIFY(Grid()->columnWidth(0) > metrics.horizontalAdvance(Loc("-1234,5678")));
    }
};

QTEST_MAIN(TableWindowTest)
#include "test_table_window.moc"
