// The table window's "Найти аргумент" and its plot, driven through real
// events: the roots as the core gives them, the cells of the roots marked,
// the plot's line through the window's own answers at every node, "Из
// панели" and "В панель", the worked solve, the plot copied and saved.
#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QMenu>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <memory>
#include <random>
#include <set>

#include "Functions.h"
#include "MainLayout.h"
#include "Solve.h"
#include "TablePlot.h"
#include "TableSamples.h"
#include "TableWindowFixture.h"
#include "WholeTable.h"

using namespace guitest;
using tarnela::Scheme;
namespace ml = tarnela::mainlayout;

namespace {

// Not monotonic along any argument: a row may cross a level more than once.
double Wavy(const std::vector<double>& x)
{
    double v = 0, w = 1;
    for (auto it = x.rbegin(); it != x.rend(); ++it, w *= 3) v += w * ((*it - 2.6) * (*it - 2.6));
    return v;
}

// WCAG's contrast of two colours.
double Contrast(QRgb a, QRgb b)
{
    auto lum = [](QRgb c) {
        auto ch = [](int v) {
            const double s = v / 255.0;
            return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * ch(qRed(c)) + 0.7152 * ch(qGreen(c)) + 0.0722 * ch(qBlue(c));
    };
    const double x = lum(a), y = lum(b);
    return (std::max(x, y) + 0.05) / (std::min(x, y) + 0.05);
}

}  // namespace

class TableSolveTest : public TableWindowFixture {
    Q_OBJECT

private:
    void OpenTable(Scheme scheme)
    {
        SelectScheme(scheme);
        window->nTableClick();
        QVERIFY(QTest::qWaitForWindowExposed(Table()));
    }
    void TypeInto(QLineEdit* e, const QString& text)
    {
        e->setFocus();
        Type(e, QString(kSelectAll) + u'\b' + text);
    }
    // Chooses the argument sought as a user does: the list opened from the
    // keyboard, the item picked by its text.
    void Seek(const QString& argument)
    {
        QComboBox* box = Table()->SoughtChoice();
        const int index = box->findText(argument);
        QVERIFY(index >= 0);
        box->setFocus();
        box->setCurrentIndex(index);
        emit box->activated(index);
    }
    void Enter(QWidget* w) { QTest::keyClick(w, Qt::Key_Return); }
    tarnela::WholeTable Parsed() const
    {
        tarnela::TableProblem problem;
        auto table = tarnela::ParseWholeTable(Table()->CurrentScheme(), Sheet()->UsedBlock(),
                                              tarnela::DecimalSeparator(), problem);
        if (!table) qFatal("no table: %s", problem.message.c_str());
        return *table;
    }

private slots:
    // Every scheme and every argument: the roots the window shows are the
    // core's, each root's cell is marked, and the plot's line runs through
    // what the window itself interpolates at each node.
    void solvesEveryArgument_data()
    {
        QTest::addColumn<Scheme>("scheme");
        QTest::addColumn<QString>("argument");
        QTest::addColumn<bool>("descending");
        for (Scheme s : tarnela::kAllSchemes)
            for (const QString& a : QueriesOf(s))
                for (bool d : {false, true})
                    QTest::addRow("%s %s%s", tarnela::GetScheme(s).name.data(), qPrintable(a), d ? " descending" : "")
                        << s << a << d;
    }
    void solvesEveryArgument()
    {
        QFETCH(Scheme, scheme);
        QFETCH(QString, argument);
        QFETCH(bool, descending);
        OpenTable(scheme);
        PasteAt(0, 0, TableText(scheme, EvenAxes(scheme, 4, descending), Sep(), Wavy));
        Seek(argument);
        const QStringList names = QueriesOf(scheme);
        const int axis = static_cast<int>(names.indexOf(argument));
        QVERIFY(!Table()->Field(argument)->isVisible());
        QVERIFY(Table()->Target()->isVisible());
        // The others between their nodes; V that the wavy rows cross twice.
        std::vector<std::string> queries;
        for (const QString& n : names) {
            if (n != argument) TypeInto(Table()->Field(n), Loc("1,5"));
            queries.push_back(Table()->Field(n)->text().toStdString());
        }
        tarnela::WholeTable table = Parsed();
        // A level between the least and the greatest node value of the row.
        const std::vector<std::string_view> views(queries.begin(), queries.end());
        std::vector<std::string> at = queries;
        double low = INFINITY, high = -INFINITY;
        for (int i = 0; i < table.NodeCount(axis); ++i) {
            at[axis] = std::string(table.NodeText(axis, i));
            const std::vector<std::string_view> v(at.begin(), at.end());
            const double value = tarnela::CalculateInTable(table, v, tarnela::DecimalSeparator()).calc.value;
            low = std::min(low, value);
            high = std::max(high, value);
        }
        const QString target = Num(low + (high - low) * 0.37, Sep());
        TypeInto(Table()->Target(), target);
        Enter(Table()->Target());

        const tarnela::SolveOutcome expected = tarnela::SolveInTable(
            table, axis, views, target.toStdString(), tarnela::DecimalSeparator());
        QCOMPARE(expected.status, tarnela::SolveStatus::Roots);
        QCOMPARE(Table()->Result()->text(),
                 QString::fromStdString(tarnela::RootsText(expected.roots, tarnela::DecimalSeparator())));
        QCOMPARE(Table()->StatusText(),
                 "Ячейка: " + QString::fromStdString(tarnela::RootCellsText(table, expected.roots)));
        // Each root's cell: its nodes of the sought axis are marked.
        const auto marked = Marked();
        for (const auto& root : expected.roots)
            for (int i = 0; i < 2; ++i) {
                const tarnela::CellRef c = table.NodeCell(axis, root.cell.lower[axis] + i);
                bool found = marked.count({c.row, c.column}) > 0;
                if (table.IsInnerArgument(axis) && !found)
                    for (int o = 0; o < 2 && !found; ++o) {
                        const tarnela::CellRef copy =
                            table.NodeCopyCell(axis, root.cell.lower[axis] + i, root.cell.lower[axis - 1] + o);
                        found = marked.count({copy.row, copy.column}) > 0;
                    }
                QVERIFY2(found, qPrintable(QString::fromStdString(tarnela::CellName(c))));
            }
        // The worked solve is the core's.
        QCOMPARE(Table()->Result()->toolTip() + u'\n',
                 QString::fromStdString(tarnela::ExplainSolveInTable(table, axis, views, target.toStdString(),
                                                                     tarnela::DecimalSeparator(), expected)));

        // The plot: the sought argument, the line V = target, every root.
        const tarnela::PlotData plot = Table()->Plot()->Data();
        QCOMPARE(plot.axisTitle, argument);
        QVERIFY(plot.target.has_value());
        QCOMPARE(static_cast<float>(*plot.target), tarnela::ReadField(target.toStdString(), tarnela::DecimalSeparator()).value);
        QCOMPARE(plot.roots.size(), expected.roots.size());
        for (std::size_t i = 0; i < plot.roots.size(); ++i) QCOMPARE(plot.roots[i].low, double(expected.roots[i].low));
        QCOMPARE(static_cast<int>(plot.points.size()), table.NodeCount(axis));
        QVERIFY(Table()->Plot()->accessibleDescription().contains("корни: " + Table()->Result()->text()));
        const QString roots = Table()->Result()->text();

        // Back to interpolation: at each node as the query, the window's own
        // answer is the plot's point there.
        Seek(QStringLiteral("нет"));
        QVERIFY(Table()->Field(argument)->isVisible());
        for (std::size_t i = 0; i < plot.points.size(); ++i) {
            const std::string_view node = table.NodeText(axis, static_cast<int>(i));
            TypeInto(Table()->Field(argument), QString::fromUtf8(node.data(), qsizetype(node.size())));
            Enter(Table()->Field(argument));
            QVERIFY(plot.points[i].v.has_value());
            QCOMPARE(Table()->Field(u"V")->text(),
                     QString::fromStdString(tarnela::FormatValue(static_cast<float>(*plot.points[i].v),
                                                                 tarnela::DecimalSeparator())));
        }
        // Each root back as the query gives V again, as the result field
        // rounds it: within half a unit of its last digit.
        for (const QString& r : roots.split(QStringLiteral("; "))) {
            TypeInto(Table()->Field(argument), r.section(u'…', 0, 0));
            Enter(Table()->Field(argument));
            const QString shown = Table()->Field(u"V")->text();
            const double v = tarnela::ReadField(shown.toStdString(), tarnela::DecimalSeparator()).value;
            const double t = tarnela::ReadField(target.toStdString(), tarnela::DecimalSeparator()).value;
            const qsizetype mark = shown.indexOf(Sep());
            const double unit = std::pow(10.0, -(mark < 0 ? 0 : shown.size() - mark - 1));
            QVERIFY2(std::fabs(v - t) <= unit / 2 + 1e-6 * std::fabs(t), qPrintable(r + " " + shown));
        }
        // Interpolating, the plot marks the query and its result.
        const tarnela::PlotData forward = Table()->Plot()->Data();
        QVERIFY(!forward.target);
        QVERIFY(forward.queryX && forward.queryV);
        // Another argument picked for the plot: drawn along it at once.
        const int other = (axis + 1) % table.Arguments();
        QComboBox* along = Table()->PlotAxisChoice();
        QVERIFY(along->isEnabled());
        along->setCurrentIndex(other);
        emit along->activated(other);
        QCOMPARE(Table()->Plot()->Data().axisTitle, names[other]);
        QCOMPARE(static_cast<int>(Table()->Plot()->Data().points.size()), table.NodeCount(other));
    }

    void noRootAndProblems()
    {
        OpenTable(Scheme::S11);
        PasteAt(0, 0, TableText(Scheme::S11, EvenAxes(Scheme::S11, 3), Sep()));
        Seek("B");
        TypeInto(Table()->Field(u"A"), Loc("1,5"));
        // Beyond every value of the row: the message names the range reached.
        TypeInto(Table()->Target(), "99999");
        Enter(Table()->Field(u"A"));  // Enter in any field solves
        QCOMPARE(Table()->Result()->text(), QString());
        const tarnela::WholeTable table = Parsed();
        const std::string a = Table()->Field(u"A")->text().toStdString();
        const std::vector<std::string_view> q{a, ""};
        const auto none = tarnela::SolveInTable(table, 1, q, "99999", tarnela::DecimalSeparator());
        QCOMPARE(none.status, tarnela::SolveStatus::NoRoot);
        QCOMPARE(Table()->StatusText(), QString::fromStdString(none.message));
        QVERIFY(Table()->Plot()->Data().target.has_value());
        QVERIFY(Table()->Plot()->Data().roots.empty());
        // V unreadable: reported at the target field, which takes the focus.
        TypeInto(Table()->Target(), "");
        Enter(Table()->Target());
        const auto empty = tarnela::SolveInTable(table, 1, q, "", tarnela::DecimalSeparator());
        QCOMPARE(empty.status, tarnela::SolveStatus::Problem);
        QCOMPARE(Table()->StatusText(), QString::fromStdString(empty.message));
        QCOMPARE(QApplication::focusWidget(), Table()->Target());
        QVERIFY(Table()->Plot()->Data().Empty());
        // The accessible names the issue gives.
        QCOMPARE(Table()->SoughtChoice()->accessibleName(), QStringLiteral("Найти аргумент"));
        QCOMPARE(Table()->Target()->accessibleName(), QStringLiteral("V"));
        QCOMPARE(Table()->Plot()->accessibleName(), QStringLiteral("График"));
        QCOMPARE(Table()->Result()->accessibleName(), QStringLiteral("Корни"));
        // Interpolating, V names the result again and no other field.
        Seek(QStringLiteral("нет"));
        QCOMPARE(Table()->Result()->accessibleName(), QStringLiteral("V"));
        QCOMPARE(Table()->Target()->accessibleName(), QString());
        QVERIFY(!Table()->Target()->isVisible());
    }

    // "Из панели": the panel's cell becomes a two-node table whose answer is
    // the panel's own; "В панель" then sends the first root's cell back with
    // the root as its query.
    void fromPanelAndBack_data()
    {
        QTest::addColumn<Scheme>("scheme");
        for (Scheme s : tarnela::kAllSchemes) QTest::newRow(tarnela::GetScheme(s).name.data()) << s;
    }
    void fromPanelAndBack()
    {
        QFETCH(Scheme, scheme);
        const tarnela::SchemeDef& def = tarnela::GetScheme(scheme);
        SelectScheme(scheme);
        std::mt19937 rng(static_cast<unsigned>(scheme) + 7);
        std::uniform_int_distribution<int> digits(1, 899);
        const QStringList names = QueriesOf(scheme);
        std::vector<QString> texts;
        for (std::size_t i = 0; i < def.operands.size(); ++i) {
            const QString operand = QString::fromLatin1(def.operands[i].data(), qsizetype(def.operands[i].size()));
            QString text;
            const std::size_t nodes = 2 * static_cast<std::size_t>(names.size());
            if (i < nodes) text = QString::number(i % 2 == 0 ? 1 : 3);  // nodes 1 and 3
            else if (names.contains(operand)) text = Loc("1,5");  // off the middle, where every corner weighs alike
            else text = Loc(QStringLiteral("%1,%2").arg(digits(rng) / 10).arg(digits(rng) % 10));
            window->Field(scheme, operand)->setText(text);
            texts.push_back(text);
        }
        window->findChild<QPushButton*>("bInterpolate")->click();
        const QString panelV = window->Field(scheme, u"V")->text();
        QVERIFY(!panelV.isEmpty());

        window->nTableClick();
        QVERIFY(QTest::qWaitForWindowExposed(Table()));
        PasteAt(10, 10, "junk");  // gives way to the panel's cell
        QTest::mouseClick(Button("bFromPanel"), Qt::LeftButton);
        const tarnela::WholeTable table = Parsed();
        for (int k = 0; k < table.Arguments(); ++k) QCOMPARE(table.NodeCount(k), 2);
        QCOMPARE(Sheet()->Text(10, 10), QString());
        Enter(Table()->Field(names.first()));
        QCOMPARE(Table()->Field(u"V")->text(), panelV);
        // One undo step brings the sheet back.
        Sheet()->History().undo();
        QCOMPARE(Sheet()->Text(10, 10), QStringLiteral("junk"));
        Sheet()->History().redo();

        // Solve for the last argument at the panel's result: its query is the root.
        Seek(names.last());
        TypeInto(Table()->Target(), panelV);
        Enter(Table()->Target());
        const QString root = Table()->Result()->text();
        QVERIFY(!root.isEmpty());
        QVERIFY(Button("bToPanel")->isEnabled());
        for (const QString& n : names) window->Field(scheme, n)->setText("0");
        QTest::mouseClick(Button("bToPanel"), Qt::LeftButton);
        for (std::size_t i = 0; i < def.operands.size(); ++i) {
            const QString operand = QString::fromLatin1(def.operands[i].data(), qsizetype(def.operands[i].size()));
            QCOMPARE(window->Field(scheme, operand)->text(), operand == names.last() ? root : texts[i]);
        }
        // The panel's own press at the root: V again, as the field rounds it.
        window->findChild<QPushButton*>("bInterpolate")->click();
        const QString again = window->Field(scheme, u"V")->text();
        const double v = tarnela::ReadField(again.toStdString(), tarnela::DecimalSeparator()).value;
        const double t = tarnela::ReadField(panelV.toStdString(), tarnela::DecimalSeparator()).value;
        const qsizetype mark = again.indexOf(Sep());
        const double unit = std::pow(10.0, -(mark < 0 ? 0 : again.size() - mark - 1));
        QVERIFY2(std::fabs(v - t) <= unit / 2 + 1e-6 * std::fabs(t), qPrintable(again + " " + panelV));
    }

    // The plot's picture: on the clipboard as PNG (menu and Ctrl+C), saved as
    // PNG and SVG, legible ink.
    void plotCopiedAndSaved()
    {
        OpenTable(Scheme::S10);
        PasteAt(0, 0, TableText(Scheme::S10, EvenAxes(Scheme::S10, 5), Sep(), Wavy));
        Seek("A");
        TypeInto(Table()->Target(), Loc("1,5"));
        Enter(Table()->Target());
        QVERIFY(Table()->Result()->text().contains(QStringLiteral("; ")));  // the row falls, then rises
        tarnela::TablePlot* plot = Table()->Plot();
        QVERIFY(plot->isVisible());
        QVERIFY(plot->height() >= plot->minimumSizeHint().height());
        QVERIFY(plot->accessibleDescription().startsWith("V в зависимости от A"));

        // Ctrl+C is the plot's while it has the focus, even with a shortcut
        // of the window's on the same keys.
        auto* rival = new QAction(Table());
        rival->setShortcut(QKeySequence::Copy);
        Table()->addAction(rival);
        QSignalSpy rivalFired(rival, &QAction::triggered);
        plot->setFocus();
        QTest::keyClick(plot, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(rivalFired.count(), 0);
        delete rival;
        const QMimeData* mime = QApplication::clipboard()->mimeData();
        QVERIFY(mime && mime->hasFormat("image/png"));
        QImage copied;
        QVERIFY(copied.loadFromData(mime->data("image/png"), "PNG"));
        QCOMPARE(copied.size(), plot->size() * plot->devicePixelRatioF());
        // Something is drawn: the line's colour is in the picture.
        bool line = false;
        for (int y = 0; y < copied.height() && !line; ++y)
            for (int x = 0; x < copied.width() && !line; ++x)
                line = copied.pixel(x, y) == (0xFF000000 | tarnela::plotink::kLine);
        QVERIFY(line);

        // The same from its menu.
        QApplication::clipboard()->clear();
        QContextMenuEvent menuEvent(QContextMenuEvent::Keyboard, plot->rect().center(),
                                    plot->mapToGlobal(plot->rect().center()));
        QApplication::sendEvent(plot, &menuEvent);
        QMenu* menu = plot->findChild<QMenu*>();
        QVERIFY(menu);
        QAction* copyAction = menu->findChild<QAction*>("nCopyPlot");
        QVERIFY(copyAction);
        QCOMPARE(copyAction->text(), QStringLiteral("Копировать изображение"));
        copyAction->trigger();
        menu->close();
        QVERIFY(QApplication::clipboard()->mimeData()->hasFormat("image/png"));

        QTemporaryDir dir;
        QVERIFY(plot->SaveTo(dir.filePath("plot.png")));
        QImage saved(dir.filePath("plot.png"));
        QCOMPARE(saved.size(), copied.size());
        QVERIFY(plot->SaveTo(dir.filePath("plot.svg")));
        QFile svg(dir.filePath("plot.svg"));
        QVERIFY(svg.open(QIODevice::ReadOnly));
        const QByteArray text = svg.readAll();
        QVERIFY(text.contains("<svg"));
        QVERIFY(text.contains("<title>График</title>"));
        QVERIFY(!plot->SaveTo(dir.filePath("no/such/dir/plot.png")));

        // Ink against the sheet and the picked cell's shades.
        using namespace tarnela::plotink;
        for (QRgb ground : {kSheet, ml::kInnerArgumentColour, ml::kOuterArgumentColour})
            for (QRgb ink : {kText, kLine, kQuery, kTarget})
                QVERIFY2(Contrast(ink, ground) >= 4.5, qPrintable(QString::number(ink, 16)));
    }
};

QTEST_MAIN(TableSolveTest)
#include "test_table_solve.moc"
