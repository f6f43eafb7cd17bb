// Blocks copied from a spreadsheet, pasted into the main window's fields by
// Shift+Insert and by the field's context menu: where the cells land, what a
// block that does not fit leaves behind, and that other pastes are as before.
#include <QAccessible>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QtTest>

#include <map>
#include <memory>

#include "Application.h"
#include "GuiTestSupport.h"
#include "MainWindowFixture.h"
#include "Schemes.h"
#include "uMain.h"

using namespace guitest;
using tarnela::Scheme;

Q_DECLARE_METATYPE(Scheme)

using FieldTexts = std::map<QString, QString>;  // operand -> text (',' = locale separator)
Q_DECLARE_METATYPE(FieldTexts)

namespace {

const char* const kSchemeKeys[] = {"10", "11", "20", "21", "22"};
QString Key(Scheme s) { return QString::fromLatin1(kSchemeKeys[static_cast<int>(s)]); }
QString Prefix(Scheme s) { return QStringLiteral("ed") + Key(s) + u'_'; }

// The two ways a field takes a paste.
enum class Via { ShiftInsert, CtrlV, ContextMenu };
const Via kEveryWay[] = {Via::ShiftInsert, Via::CtrlV, Via::ContextMenu};
const char* Name(Via via) {
    return via == Via::ShiftInsert ? "Shift+Insert" : via == Via::CtrlV ? "Ctrl+V" : "context menu";
}

FieldTexts Merge(FieldTexts a, const FieldTexts& b) {
    for (const auto& [k, v] : b) a[k] = v;
    return a;
}

}  // namespace

class BlockPasteTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TfMain> window;

    template <class T = QWidget>
    T* W(const QString& name) const { return Child<T>(window.get(), name); }
    QLineEdit* F(Scheme s, const QString& operand) const { return W<QLineEdit>(Prefix(s) + operand); }
    QList<QLineEdit*> PanelFields(Scheme s) const {
        return W("Inter" + Key(s))->findChildren<QLineEdit*>(Qt::FindDirectChildrenOnly);
    }
    static QString Operand(const QLineEdit* e) { return e->objectName().mid(5); }
    void Select(Scheme s) { W<QAction>("nInter" + Key(s))->trigger(); }
    void Press() { QTest::mouseClick(W<QPushButton>("bInterpolate"), Qt::LeftButton); }

    // Every field of the panel to the given text, the others empty.
    void Reset(Scheme s, const FieldTexts& texts) {
        for (QLineEdit* e : PanelFields(s)) e->setText(texts.count(Operand(e)) ? Loc(texts.at(Operand(e))) : QString());
    }
    FieldTexts Texts(Scheme s) const {
        FieldTexts t;
        for (QLineEdit* e : PanelFields(s)) t[Operand(e)] = e->text();
        return t;
    }

    // Puts text on the clipboard and pastes it into field the way a user does:
    // Shift+Insert as the keyboard sends it (no character), or a right click's
    // menu and a click on its Paste item.
    void Paste(QLineEdit* field, const QString& text, Via via) {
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
    void init() {
        QVERIFY(OpenMainWindow(window));
    }
    void cleanup() { CloseMainWindow(window); }

    // A printed table, copied with its empty corner, pasted into the first
    // node field of the top row, gives each scheme the same result as the
    // same numbers typed in.
    void wholeTable_data() {
        QTest::addColumn<Scheme>("scheme");
        QTest::addColumn<QString>("anchor");
        QTest::addColumn<QString>("block");
        QTest::addColumn<FieldTexts>("table");  // what the block holds, by field
        QTest::addColumn<FieldTexts>("queries");
        QTest::newRow("1-0") << Scheme::S10 << "A1_1" << "1\t10\n2\t20\n"
                             << FieldTexts{{"A1_1", "1"}, {"V1", "10"}, {"A1_2", "2"}, {"V2", "20"}}
                             << FieldTexts{{"A", "1,5"}};
        QTest::newRow("1-1") << Scheme::S11 << "B1" << "\t100\t200\r\n0\t1,5\t2,5\r\n10\t3,5\t4,75\r\n"
                             << FieldTexts{{"B1", "100"}, {"B2", "200"}, {"A1", "0"}, {"V11", "1,5"}, {"V12", "2,5"},
                                           {"A2", "10"}, {"V21", "3,5"}, {"V22", "4,75"}}
                             << FieldTexts{{"A", "2,5"}, {"B", "130"}};
        // The outer nodes stand over two columns: the cell beside each is empty.
        QTest::newRow("2-0") << Scheme::S20 << "BB1" << "10\t\t20\t\n1\t2\t1\t2\n5\t6\t7\t8\n"
                             << FieldTexts{{"BB1", "10"}, {"BB2", "20"}, {"B1", "1"}, {"B2", "2"}, {"B3", "1"},
                                           {"B4", "2"}, {"V1", "5"}, {"V2", "6"}, {"V3", "7"}, {"V4", "8"}}
                             << FieldTexts{{"BB", "15"}, {"B", "1,5"}};
        QTest::newRow("2-1") << Scheme::S21 << "BB1"
                             << "\t-10\t\t10\t\n\t0\t100\t0\t100\n0,5\t12,1\t12,4\t13,9\t14,2\n1\t15\t15,6\t16,3\t17"
                             << FieldTexts{{"BB1", "-10"}, {"BB2", "10"}, {"B1", "0"}, {"B2", "100"}, {"B3", "0"},
                                           {"B4", "100"}, {"A1", "0,5"}, {"A2", "1"}, {"V11", "12,1"}, {"V12", "12,4"},
                                           {"V13", "13,9"}, {"V14", "14,2"}, {"V21", "15"}, {"V22", "15,6"},
                                           {"V23", "16,3"}, {"V24", "17"}}
                             << FieldTexts{{"A", "0,75"}, {"BB", "2,5"}, {"B", "40"}};
        // The repeated inner nodes left blank, as a table often prints them.
        QTest::newRow("2-2") << Scheme::S22 << "BB1"
                             << "\t\t20\t\t40\t\n"
                                "\t\t0,1\t0,2\t\t\n"
                                "1\t0\t1,012\t1,018\t1,022\t1,029\n"
                                "\t50\t1,107\t1,116\t1,124\t1,131\n"
                                "2\t\t1,215\t1,221\t1,236\t1,24\n"
                                "\t\t1,308\t1,317\t1,325\t1,338\n"
                             << FieldTexts{{"BB1", "20"}, {"BB2", "40"}, {"B1", "0,1"}, {"B2", "0,2"}, {"B3", "0,1"},
                                           {"B4", "0,2"}, {"AA1", "1"}, {"AA2", "2"}, {"A1", "0"}, {"A2", "50"},
                                           {"A3", "0"}, {"A4", "50"}, {"V11", "1,012"}, {"V12", "1,018"},
                                           {"V13", "1,022"}, {"V14", "1,029"}, {"V21", "1,107"}, {"V22", "1,116"},
                                           {"V23", "1,124"}, {"V24", "1,131"}, {"V31", "1,215"}, {"V32", "1,221"},
                                           {"V33", "1,236"}, {"V34", "1,24"}, {"V41", "1,308"}, {"V42", "1,317"},
                                           {"V43", "1,325"}, {"V44", "1,338"}}
                             << FieldTexts{{"AA", "1,4"}, {"A", "12,5"}, {"BB", "25"}, {"B", "0,15"}};
    }
    void wholeTable() {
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
            if (QStringList{"A3", "A4", "B3", "B4"}.contains(operand)) continue;  // mirrors follow their sources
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
    void blocks_data() {
        QTest::addColumn<Scheme>("scheme");
        QTest::addColumn<FieldTexts>("before");
        QTest::addColumn<QString>("anchor");
        QTest::addColumn<QString>("block");
        QTest::addColumn<FieldTexts>("changed");  // empty: nothing may change
        QTest::addColumn<QString>("message");

        const FieldTexts old22{{"AA1", "7"}, {"V11", "9"}, {"V12", "9"}, {"V44", "9"}, {"B1", "5"}, {"B3", "5"},
                               {"A", "3"}};
        QTest::newRow("4x4 values at V11, CRLF and a final break")
            << Scheme::S22 << old22 << "V11" << "1\t2\t3\t4\r\n5\t6\t7\t8\r\n9\t10\t11\t12\r\n13\t14\t15\t16\r\n"
            << FieldTexts{{"V11", "1"}, {"V12", "2"}, {"V13", "3"}, {"V14", "4"}, {"V21", "5"}, {"V22", "6"},
                          {"V23", "7"}, {"V24", "8"}, {"V31", "9"}, {"V32", "10"}, {"V33", "11"}, {"V34", "12"},
                          {"V41", "13"}, {"V42", "14"}, {"V43", "15"}, {"V44", "16"}}
            << QString();
        QTest::newRow("single row of values")
            << Scheme::S21 << FieldTexts{{"V24", "8"}} << "V21" << "1,5\t2,5\t3,5\t4,5\n"
            << FieldTexts{{"V21", "1,5"}, {"V22", "2,5"}, {"V23", "3,5"}, {"V24", "4,5"}} << QString();
        QTest::newRow("single column of nodes and query")
            << Scheme::S11 << FieldTexts{{"B1", "4"}} << "A1" << "0\n10\n5"
            << FieldTexts{{"A1", "0"}, {"A2", "10"}, {"A", "5"}} << QString();
        // The query fields have their places too: right of the top rows and
        // below the table.
        QTest::newRow("table with its queries")
            << Scheme::S11 << FieldTexts{} << "B1" << "\t100\t200\t130\n0\t1,5\t2,5\n10\t3,5\t4,75\n2,5\t\t\t\n"
            << FieldTexts{{"B1", "100"}, {"B2", "200"}, {"B", "130"}, {"A1", "0"}, {"V11", "1,5"}, {"V12", "2,5"},
                          {"A2", "10"}, {"V21", "3,5"}, {"V22", "4,75"}, {"A", "2,5"}}
            << QString();
        // A spreadsheet copies a single cell with a line break after it: the
        // cell replaces the field's text, and the break stays out.
        QTest::newRow("one cell with its line break")
            << Scheme::S22 << old22 << "V11" << "-2,5\n" << FieldTexts{{"V11", "-2,5"}} << QString();
        QTest::newRow("empty cell empties its field")
            << Scheme::S22 << old22 << "V11" << "1\t\t3" << FieldTexts{{"V11", "1"}, {"V12", ""}, {"V13", "3"}}
            << QString();
        QTest::newRow("mirror row follows into its sources")
            << Scheme::S22 << old22 << "B3" << "7\t8" << FieldTexts{{"B1", "7"}, {"B2", "8"}, {"B3", "7"}, {"B4", "8"}}
            << QString();
        QTest::newRow("quoted cells")
            << Scheme::S22 << old22 << "V11" << "\"1,5\"\t\"x\ty\"\t\"say \"\"2\"\"\"\n\"3\n4\"\t\"\"\n"
            << FieldTexts{{"V11", "1,5"}, {"V12", "x\ty"}, {"V13", "say \"2\""}, {"V21", "3\n4"}, {"V22", ""}}
            << QString();

        QTest::newRow("one cell right of the values")
            << Scheme::S22 << old22 << "V11" << "1\t2\t3\t4\t5" << FieldTexts{}
            << "Вставка отменена: 1 ячейка не помещается.";
        QTest::newRow("4x4 values at V13")
            << Scheme::S22 << old22 << "V13" << "1\t2\t3\t4\n5\t6\t7\t8\n9\t10\t11\t12\n13\t14\t15\t16\n" << FieldTexts{}
            << "Вставка отменена: 8 ячеек не помещаются.";
        QTest::newRow("on the result field")
            << Scheme::S10 << FieldTexts{{"A", "1"}} << "A" << "1,5\t15" << FieldTexts{}
            << "Вставка отменена: 1 ячейка не помещается.";
        QTest::newRow("mirrors against their sources")
            << Scheme::S20 << FieldTexts{{"B1", "1"}, {"B3", "1"}} << "B1" << "1\t2\t3\t4" << FieldTexts{}
            << "Вставка отменена: 2 ячейки не помещаются.";
        QTest::newRow("below the panel and on a place without a field")
            << Scheme::S11 << FieldTexts{{"A1", "1"}} << "A1" << "1\t2\n3\t4\n5\t6\n7\t8\n" << FieldTexts{}
            << "Вставка отменена: 3 ячейки не помещаются.";
    }
    void blocks() {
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

    // Text without a TAB or a line break goes in at the caret as before, by
    // every way.
    void plainTextAsBefore() {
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
    void messageReadAndCleared() {
        Select(Scheme::S10);  // the narrowest status bar
        QLineEdit* a11 = F(Scheme::S10, "A1_1");
        Paste(a11, "1\t2\t3\n4\t5\t6\n7\t8\t9\n10\t11\t12", Via::ShiftInsert);
        const QString message = QStringLiteral("Вставка отменена: 7 ячеек не помещаются.");
        QCOMPARE(window->StatusText(), message);
        auto* label = window->findChild<QLabel*>("labStatus");
        QCOMPARE(QAccessible::queryAccessibleInterface(label)->text(QAccessible::Name), message);
        QVERIFY2(label->fontMetrics().horizontalAdvance(message) <= label->contentsRect().width(),
                 qPrintable(QString::number(label->contentsRect().width())));
        QVERIFY(a11->hasFocus());

        Paste(a11, "1\t10\n2\t20", Via::ShiftInsert);
        QCOMPARE(window->StatusText(), QString());

        Press();  // the query is empty
        const QString empty = QStringLiteral("Не задано одно из значений.");
        QCOMPARE(window->StatusText(), empty);
        Paste(a11, "1\t10\n2\t20", Via::ContextMenu);
        QCOMPARE(window->StatusText(), empty);
    }
};

int main(int argc, char* argv[]) {
    tarnela::TApplication application(argv[0]);
    application.SetTitle(QStringLiteral("Тарнела"));
    BlockPasteTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_block_paste.moc"
