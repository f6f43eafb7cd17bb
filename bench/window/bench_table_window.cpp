// The table window's paste and press, on Qt's offscreen platform: a 100 x 100
// block (a 2-2 table of 7 x 14 nodes per side, laid out as a spreadsheet
// copies it) pasted at A1 with Ctrl+V, then "Интерполировать" pressed. Each
// iteration pastes the other of two tables, so every paste changes every
// cell and every press parses a new table.
//   QT_QPA_PLATFORM=offscreen build/bench/window/tarnela-bench-table-window
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <cstdlib>

#include "Application.h"
#include "FormatSettings.h"
#include "TableGrid.h"
#include "TableSamples.h"
#include "uMain.h"
#include "uTable.h"

namespace {

QString Block(double offset)
{
    // 2 header rows + 7 AA groups of 14 A nodes = 100 rows; 2 leading
    // columns + 7 BB groups of 14 B nodes = 100 columns.
    std::vector<double> seven, fourteen;
    for (int i = 0; i < 7; ++i) seven.push_back(i + 1);
    for (int i = 0; i < 14; ++i) fourteen.push_back(i + 1);
    return guitest::TableText(
        tarnela::Scheme::S22, {seven, fourteen, seven, fourteen},
        QChar::fromLatin1(tarnela::DecimalSeparator()),
        [offset](const std::vector<double>& at) { return guitest::LinearValue(at) / 7 + offset; });
}

void PasteAndPress(benchmark::State& state)
{
    TfMain window;
    fMain = &window;
    window.show();
    window.nTableClick();
    TfTable* table = window.TableWindow();
    if (!QTest::qWaitForWindowExposed(table)) {
        state.SkipWithError("the table window was not shown");
        return;
    }
    tarnela::TableGridView* grid = table->Grid();
    const QString blocks[] = {Block(0), Block(0.5)};
    if (blocks[0].count(u'\n') != 100 || blocks[0].section(u'\n', 0, 0).count(u'\t') != 99) {
        state.SkipWithError("the block is not 100 x 100");
        return;
    }
    const char sep = tarnela::DecimalSeparator();
    const QString queries[] = {QStringLiteral("3") + QChar::fromLatin1(sep) + QStringLiteral("5"),
                               QStringLiteral("7"), QStringLiteral("4"),
                               QStringLiteral("9") + QChar::fromLatin1(sep) + QStringLiteral("25")};
    const char* names[] = {"AA", "A", "BB", "B"};
    for (int i = 0; i < 4; ++i) table->Field(QString::fromLatin1(names[i]))->setText(queries[i]);
    auto* button = table->findChild<QPushButton*>(QStringLiteral("bInterpolate"));
    QLineEdit* result = table->Field(u"V");
    int n = 0;
    for (auto _ : state) {
        QApplication::clipboard()->setText(blocks[n++ % 2]);
        grid->setCurrentIndex(grid->model()->index(0, 0));
        QTest::sendKeyEvent(QTest::Click, grid, Qt::Key_V, QString(QChar(0x16)), Qt::ControlModifier);
        button->click();
        // The repaint the paste and the marks ask for is part of the cost.
        QApplication::processEvents();
        if (result->text().isEmpty()) {
            state.SkipWithError(qPrintable("no result: " + table->StatusText()));
            break;
        }
    }
    fMain = nullptr;
}
BENCHMARK(PasteAndPress)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

int main(int argc, char** argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    tarnela::TApplication application(argv[0]);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
