// Fills the main window with sample data, scheme by scheme, and saves a
// picture of the window (menu bar included) for each: scheme-1-0.png ...
// scheme-2-2.png in the folder given as the only argument; then two of
// pasted spreadsheet blocks, block-paste-2-2.png and block-paste-misfit.png;
// one of the largest result, long-result.png; then the table window: empty
// with its hint (table-empty.png), and a 1-1 and a 2-2 table pasted and
// calculated, the picked cell marked (table-1-1.png, the 1-1 with its name
// and axes' labels; table-2-2.png), a file, solving, and the preview that
// splits text from a PDF into cells (table-split.png).
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QSettings>
#include <QTemporaryDir>
#include <QComboBox>
#include <QTableView>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

#include <cmath>
#include <cstdio>
#include <map>

#include "Application.h"
#include "FormatSettings.h"
#include "TableDocument.h"
#include "SplitTextDialog.h"
#include "TableGrid.h"
#include "TableSamples.h"
#include "ToolBarStyle.h"
#include "uMain.h"
#include "uTable.h"

namespace {

struct Sample {
    void (TfMain::*select)();
    const char* file;
    const char* prefix;
    std::map<QString, QString> values;  // operand -> text, '.' is the locale's separator
    bool press;
};

void Fill(const char* prefix, const std::map<QString, QString>& values)
{
    const QChar separator = QLatin1Char(tarnela::DecimalSeparator());
    for (const auto& [operand, text] : values) {
        auto* edit = fMain->findChild<QLineEdit*>(QLatin1String(prefix) + operand);
        if (!edit) {
            std::fprintf(stderr, "no field %s%s\n", prefix, qPrintable(operand));
            continue;
        }
        edit->setText(QString(text).replace(QLatin1Char('.'), separator));
        edit->setCursorPosition(0);  // as a field shows its text once left
    }
}

// Pastes text into a field the way Shift+Insert does.
void PasteInto(const char* field, const QString& text)
{
    auto* edit = fMain->findChild<QLineEdit*>(QLatin1String(field));
    if (!edit) {
        std::fprintf(stderr, "no field %s\n", field);
        return;
    }
    QApplication::clipboard()->setText(
        QString(text).replace(QLatin1Char(','), QLatin1Char(tarnela::DecimalSeparator())));
    edit->setFocus();
    QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_Insert, QString(), Qt::ShiftModifier);
}

bool Save(const QDir& out, const char* file)
{
    QTest::qWait(50);
    const QString path = out.filePath(QString::fromLatin1(file));
    if (!fMain->grab().save(path)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    std::printf("%s  status: \"%s\"\n", qPrintable(path), qPrintable(fMain->StatusText()));
    return true;
}

// Pastes a table into the table window's grid at A1, types the queries and
// presses "Интерполировать".
void TableSample(const QString& table, const QStringList& queries)
{
    TfTable* t = fMain->TableWindow();
    tarnela::TableGridView* grid = t->Grid();
    QApplication::clipboard()->setText(table);
    grid->setFocus();
    grid->setCurrentIndex(grid->model()->index(0, 0));
    QTest::sendKeyEvent(QTest::Click, grid, Qt::Key_V, QString(QChar(0x16)), Qt::ControlModifier);
    const QStringList names{"AA", "A", "BB", "B"};
    int next = 0;
    for (const QString& name : names) {
        QLineEdit* field = t->Field(name);
        if (field->isVisible()) field->setText(queries.value(next++));
    }
    t->findChild<QPushButton*>(QStringLiteral("bInterpolate"))->click();
}

bool SaveTable(const QDir& out, const char* file)
{
    QTest::qWait(80);
    const QString path = out.filePath(QString::fromLatin1(file));
    if (!fMain->TableWindow()->grab().save(path)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    std::printf("%s  status: \"%s\"\n", qPrintable(path), qPrintable(fMain->TableWindow()->StatusText()));
    return true;
}

}  // namespace

int main(int argc, char* argv[])
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    // The tables of the user's own last run stay out of the pictures.
    QTemporaryDir settings;
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settings.path());
    tarnela::TApplication application(argv[0]);
    tarnela::UseToolBarStyle();  // the program's own: access keys underlined only while Alt is held
    application.SetTitle(QStringLiteral("Тарнела"));
    application.CreateForm(fMain);
    fMain->show();
    if (!QTest::qWaitForWindowExposed(fMain)) {
        std::fprintf(stderr, "the window was not shown\n");
        return 1;
    }

    const Sample samples[] = {
        {&TfMain::nInter10Click,
         "scheme-1-0.png",
         "ed10_",
         {{"A1_1", "1"}, {"A1_2", "2"}, {"V1", "10"}, {"V2", "20"}, {"A", "1.5"}},
         true},
        {&TfMain::nInter11Click,
         "scheme-1-1.png",
         "ed11_",
         {{"A1", "0"},
          {"A2", "10"},
          {"B1", "100"},
          {"B2", "200"},
          {"V11", "1.5"},
          {"V12", "2.5"},
          {"V21", "3.5"},
          {"V22", "4.75"},
          {"A", "2.5"},
          {"B", "130"}},
         true},
        // A query outside its nodes: the message in the status bar.
        {&TfMain::nInter20Click,
         "scheme-2-0.png",
         "ed20_",
         {{"BB1", "10"},
          {"BB2", "20"},
          {"B1", "1"},
          {"B2", "2"},
          {"V1", "5"},
          {"V2", "6"},
          {"V3", "7"},
          {"V4", "8"},
          {"BB", "25"},
          {"B", "1.5"}},
         true},
        {&TfMain::nInter21Click,
         "scheme-2-1.png",
         "ed21_",
         {{"A1", "0.5"},
          {"A2", "1"},
          {"BB1", "-10"},
          {"BB2", "10"},
          {"B1", "0"},
          {"B2", "100"},
          {"V11", "12.1"},
          {"V12", "12.4"},
          {"V13", "13.9"},
          {"V14", "14.2"},
          {"V21", "15"},
          {"V22", "15.6"},
          {"V23", "16.3"},
          {"V24", "17"},
          {"A", "0.75"},
          {"BB", "2.5"},
          {"B", "40"}},
         true},
        {&TfMain::nInter22Click,
         "scheme-2-2.png",
         "ed22_",
         {{"AA1", "1"},     {"AA2", "2"},     {"A1", "0"},      {"A2", "50"},     {"BB1", "20"},
          {"BB2", "40"},    {"B1", "0.1"},    {"B2", "0.2"},    {"V11", "1.012"}, {"V12", "1.018"},
          {"V13", "1.022"}, {"V14", "1.029"}, {"V21", "1.107"}, {"V22", "1.116"}, {"V23", "1.124"},
          {"V24", "1.131"}, {"V31", "1.215"}, {"V32", "1.221"}, {"V33", "1.236"}, {"V34", "1.24"},
          {"V41", "1.308"}, {"V42", "1.317"}, {"V43", "1.325"}, {"V44", "1.338"}, {"AA", "1.4"},
          {"A", "12.5"},    {"BB", "25"},     {"B", "0.15"}},
         true},
    };

    int failures = 0;
    for (const Sample& sample : samples) {
        (fMain->*sample.select)();
        Fill(sample.prefix, sample.values);
        if (sample.press)
            QTest::mouseClick(fMain->findChild<QPushButton*>(QStringLiteral("bInterpolate")), Qt::LeftButton);
        QTest::qWait(50);
        const QString path = out.filePath(QString::fromLatin1(sample.file));
        if (!fMain->grab().save(path)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            ++failures;
        } else {
            std::printf("%s  status: \"%s\"\n", qPrintable(path), qPrintable(fMain->StatusText()));
        }
    }

    // A table copied from a spreadsheet, pasted into the first node of the top
    // row of a cleared 2-2 panel; then a block too wide for the narrowest panel.
    fMain->nInter22Click();
    for (QLineEdit* edit : fMain->findChildren<QLineEdit*>(QRegularExpression(QStringLiteral("^ed22_"))))
        edit->clear();
    PasteInto("ed22_BB1",
              QStringLiteral("\t\t20\t\t40\t\n\t\t0,1\t0,2\t0,1\t0,2\n1\t0\t1,012\t1,018\t1,022\t1,029\n"
                             "\t50\t1,107\t1,116\t1,124\t1,131\n2\t0\t1,215\t1,221\t1,236\t1,24\n"
                             "\t50\t1,308\t1,317\t1,325\t1,338\n"));
    if (!Save(out, "block-paste-2-2.png")) ++failures;
    fMain->nInter10Click();
    PasteInto("ed10_A1_1", QStringLiteral("1\t10\t100\n2\t20\t200\n3\t30\t300\n"));
    if (!Save(out, "block-paste-misfit.png")) ++failures;

    // The largest result, wider than its field at the window's font: drawn
    // whole in a smaller one.
    Fill("ed10_", {{"A1_1", "0"},
                   {"A1_2", "1"},
                   {"V1", "-340282300000000000000000000000000000000"},
                   {"V2", "0"},
                   {"A", "0"}});
    QTest::mouseClick(fMain->findChild<QPushButton*>(QStringLiteral("bInterpolate")), Qt::LeftButton);
    if (!Save(out, "long-result.png")) ++failures;

    // The table window: the hint over an empty 2-2 grid, then real-looking
    // tables (a property over temperature and pressure) with their answers.
    fMain->nInter22Click();
    fMain->nTableClick();
    if (!QTest::qWaitForWindowExposed(fMain->TableWindow())) return 1;
    fMain->TableWindow()->resize(720, 470);
    if (!SaveTable(out, "table-empty.png")) ++failures;
    const QChar sep = QLatin1Char(tarnela::DecimalSeparator());
    auto property = [](const std::vector<double>& at) {
        // A smooth made-up property: three decimals, as handbooks print them.
        double v = 1.0;
        for (std::size_t i = 0; i < at.size(); ++i)
            v += (0.013 + 0.004 * double(i)) * at[i] + 0.0007 * at[i] * at[i];
        return std::round(v * 1000) / 1000;
    };
    fMain->nInter11Click();
    // With its name above it and the axes named in its corner, as a
    // spreadsheet copies them.
    QString named = guitest::TableText(tarnela::Scheme::S11, {{0, 20, 40, 60, 80, 100}, {1, 2, 5, 10, 20}},
                                       sep, property);
    named.prepend(QStringLiteral("Таблица 3. Свойство при давлении p\t\t\t\t\t\n") +
                  QStringLiteral("t, °C \\ p, МПа"));
    TableSample(named, {QStringLiteral("47") + sep + QStringLiteral("5"), QStringLiteral("7")});
    if (!SaveTable(out, "table-1-1.png")) ++failures;
    fMain->nInter22Click();
    TableSample(guitest::TableText(tarnela::Scheme::S22, {{1, 2, 3}, {0, 25, 50}, {10, 20, 30}, {0, 5, 10}},
                                   sep, property),
                {QStringLiteral("2") + sep + QStringLiteral("4"), QStringLiteral("30"), QStringLiteral("26"),
                 QStringLiteral("7") + sep + QStringLiteral("5")});
    if (!SaveTable(out, "table-2-2.png")) ++failures;
    // The 1-1 table saved to a file and opened from it: the file named.
    fMain->nInter11Click();
    QTemporaryDir files;
    QDir(files.path()).mkdir(QStringLiteral("Справочник"));
    const QString file = files.filePath(QStringLiteral("Справочник/вязкость.tsv"));
    if (!fMain->TableWindow()->Documents()->SaveTo(file) || !fMain->TableWindow()->Documents()->Open(file)) ++failures;
    fMain->TableWindow()->findChild<QPushButton*>(QStringLiteral("bInterpolate"))->click();
    if (!SaveTable(out, "table-file.png")) ++failures;
    // Solving: a property that rises and falls again along A, found at a
    // level it reaches twice; the plot shows both roots.
    fMain->nInter11Click();
    TfTable* t = fMain->TableWindow();
    t->resize(760, 640);
    t->Grid()->selectAll();  // a table of its own, none of the named one left
    t->Grid()->ClearSelectedCells();
    TableSample(guitest::TableText(tarnela::Scheme::S11, {{0, 20, 40, 60, 80, 100}, {1, 2, 5, 10, 20}}, sep,
                                   [](const std::vector<double>& at) {
                                       const double v = 1 + 0.03 * at[0] - 0.0003 * at[0] * at[0] + 0.02 * at[1];
                                       return std::round(v * 1000) / 1000;
                                   }),
                {QString(), QStringLiteral("7")});
    t->SoughtChoice()->setCurrentIndex(1);
    emit t->SoughtChoice()->activated(1);
    t->Target()->setText(QStringLiteral("1") + sep + QStringLiteral("7"));
    t->findChild<QPushButton*>(QStringLiteral("bInterpolate"))->click();
    if (!SaveTable(out, "table-solve.png")) ++failures;
    // Text without TABs, as a PDF viewer copies a table one cell per line
    // with the page's footer among them: split before it is pasted.
    {
        const std::string pdf = QStringLiteral(
                                    "0,1\n5\n10\n0\n999,84\n1002,37\n1004,88\n20\n998,21\n1000,43\n"
                                    "1002,64\n40\n992,22\n994,37\n996,51\nСтраница 1\n")
                                    .replace(u',', sep)
                                    .toStdString();
        tarnela::SplitTextDialog split(pdf, tarnela::Scheme::S11, tarnela::DecimalSeparator(), t);
        split.show();
        if (!QTest::qWaitForWindowExposed(&split)) return 1;
        QTest::qWait(80);
        const QString path = out.filePath(QStringLiteral("table-split.png"));
        if (!split.grab().save(path)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            ++failures;
        }
        std::printf("%s\n", qPrintable(path));
    }
    return failures == 0 ? 0 : 1;
}
