// The table window's solving for an argument ("Найти аргумент"), the panel
// taken in as a two-node table ("Из панели"), and the plot under the grid.
#include "uTable.h"

#include "ui_uTable.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>

#include <algorithm>
#include <string_view>

#include "Application.h"
#include "FieldInput.h"
#include "FieldMenu.h"
#include "FormatSettings.h"
#include "Functions.h"
#include "MainLayout.h"
#include "Solve.h"
#include "SysUtils.h"
#include "TableGrid.h"
#include "TablePlot.h"
#include "uMain.h"

using namespace tarnela;
namespace ml = tarnela::mainlayout;

namespace {

QString FromView(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

constexpr std::string_view kQueries[] = {"AA", "A", "BB", "B"};

// The query operands of a scheme in the reading order: its arguments by axis.
std::vector<std::string_view> Arguments(const SchemeDef& def)
{
    std::vector<std::string_view> out;
    for (std::string_view operand : kQueries)
        if (OperandIndex(def, operand) >= 0) out.push_back(operand);
    return out;
}

// The window's query field of an argument (AA, A, BB, B).
int FieldIndex(std::string_view operand)
{
    for (std::size_t i = 0; i < std::size(kQueries); ++i)
        if (kQueries[i] == operand) return static_cast<int>(i);
    return -1;
}

QRgb RoleColour(Role role) { return ml::FieldColour(role).value_or(0xFFFFFF); }

// A panel's texts (the reading order: two nodes per argument, the values,
// the queries) as a table of two nodes per argument, laid out as the grid
// takes the scheme's tables.
std::vector<std::vector<QString>> PanelBlock(Scheme scheme, const std::vector<QString>& texts)
{
    const int n = static_cast<int>(Arguments(GetScheme(scheme)).size());
    const int r = GetScheme(scheme).table.rowArguments, c = n - r;
    auto node = [&](int axis, int i) { return texts[static_cast<std::size_t>(2 * axis + i)]; };
    std::vector<std::vector<QString>> rows;
    // The column arguments' header rows: outer nodes over their groups, inner under every group.
    if (c == 1) {
        std::vector<QString> row(static_cast<std::size_t>(r));
        row.push_back(node(r, 0));
        row.push_back(node(r, 1));
        rows.push_back(row);
    } else if (c == 2) {
        std::vector<QString> outer(static_cast<std::size_t>(r)), inner(static_cast<std::size_t>(r));
        for (int i = 0; i < 2; ++i) {
            outer.push_back(node(r, i));
            outer.push_back(QString());
            inner.push_back(node(r + 1, 0));
            inner.push_back(node(r + 1, 1));
        }
        rows.push_back(outer);
        rows.push_back(inner);
    }
    const int valueRows = 1 << r, valueColumns = 1 << c;
    for (int vr = 0; vr < valueRows; ++vr) {
        std::vector<QString> row;
        if (r == 1) row.push_back(node(0, vr));
        if (r == 2) {
            row.push_back((vr & 1) == 0 ? node(0, vr >> 1) : QString());
            row.push_back(node(1, vr & 1));
        }
        // The corner's bits: the first argument's the highest.
        for (int vc = 0; vc < valueColumns; ++vc)
            row.push_back(texts[static_cast<std::size_t>(2 * n + ((vr << c) | vc))]);
        rows.push_back(row);
    }
    return rows;
}

// The grid's marks for a cell of the table: its nodes (an inner argument's
// where they stand in the picked groups, else the first copy) and its values,
// in the colours of the panel's fields.
void MarkCell(const WholeTable& table, const SchemeDef& def, const TableModel& sheet, const TablePick& pick,
              std::vector<TableModel::Mark>& marks)
{
    const int n = table.Arguments();
    for (int k = 0; k < n; ++k)
        for (int i = 0; i < 2; ++i) {
            const QRgb colour = RoleColour(def.roles[static_cast<std::size_t>(2 * k + i)]);
            bool copies = false;
            if (table.IsInnerArgument(k))
                for (int o = 0; o < 2; ++o) {
                    const CellRef cell = table.NodeCopyCell(k, pick.lower[k] + i, pick.lower[k - 1] + o);
                    if (cell.row >= 0 && !sheet.Text(cell.row, cell.column).isEmpty()) {
                        marks.push_back({cell, colour});
                        copies = true;
                    }
                }
            if (!copies) marks.push_back({table.NodeCell(k, pick.lower[k] + i), colour});
        }
    for (int v = 0; v < (1 << n); ++v) {
        int nodes[kMaxArguments] = {};
        for (int k = 0; k < n; ++k) nodes[k] = pick.lower[k] + ((v >> (n - 1 - k)) & 1);
        marks.push_back({table.ValueCell(std::span<const int>(nodes, static_cast<std::size_t>(n))),
                         RoleColour(def.roles[static_cast<std::size_t>(2 * n + v)])});
    }
}

// The texts of a cell in the reading order, as the panel takes them, with the queries.
std::vector<std::string> CellTexts(const WholeTable& table, const TablePick& pick,
                                   const std::vector<std::string>& queries)
{
    const int n = table.Arguments();
    std::vector<std::string> texts;
    for (int k = 0; k < n; ++k)
        for (int i = 0; i < 2; ++i) texts.emplace_back(table.NodeText(k, pick.lower[k] + i));
    for (int v = 0; v < (1 << n); ++v) {
        int nodes[kMaxArguments] = {};
        for (int k = 0; k < n; ++k) nodes[k] = pick.lower[k] + ((v >> (n - 1 - k)) & 1);
        texts.emplace_back(table.ValueText(std::span<const int>(nodes, static_cast<std::size_t>(n))));
    }
    texts.insert(texts.end(), queries.begin(), queries.end());
    return texts;
}

}  // namespace

QLineEdit* TfTable::Result() const { return ui->edV; }

void TfTable::SetUpSolve()
{
    const QFontMetrics metrics(font());
    // The row of the solving and the plot's argument, under the queries.
    auto* row = new QHBoxLayout;
    row->setSpacing(6);
    auto* soughtLabel = new QLabel(QStringLiteral("Найти аргумент:"), this);
    sought_ = new QComboBox(this);
    sought_->setObjectName(QStringLiteral("cbSought"));
    sought_->setAccessibleName(QStringLiteral("Найти аргумент"));
    soughtLabel->setBuddy(sought_);
    targetLabel_ = new QLabel(QStringLiteral("V ="), this);
    target_ = new QLineEdit(this);
    target_->setObjectName(QStringLiteral("edTarget"));
    target_->setAlignment(Qt::AlignCenter);
    target_->setFixedWidth(metrics.horizontalAdvance(QStringLiteral("-0,000000000")) + 12);
    {
        QPalette palette = target_->palette();
        palette.setColor(QPalette::Base, QColor(ml::kResultColour));
        palette.setColor(QPalette::Text, QColor(ml::kTextColour));
        target_->setPalette(palette);
    }
    targetLabel_->setBuddy(target_);
    UseFieldContextMenu(target_);
    fieldInput_->Watch(target_);
    target_->installEventFilter(this);  // Enter solves, Escape closes
    connect(target_, &QLineEdit::textEdited, this, [this] { Guard([this] { Forget(); }); });
    fromPanel_ = new QPushButton(QStringLiteral("Из панели"), this);
    fromPanel_->setObjectName(QStringLiteral("bFromPanel"));
    fromPanel_->setToolTip(QStringLiteral("Взять ячейку из панели главного окна как таблицу с двумя узлами"));
    plotAxisLabel_ = new QLabel(QStringLiteral("График по:"), this);
    plotAxis_ = new QComboBox(this);
    plotAxis_->setObjectName(QStringLiteral("cbPlotAxis"));
    plotAxis_->setAccessibleName(QStringLiteral("Ось графика"));
    plotAxisLabel_->setBuddy(plotAxis_);
    row->addWidget(soughtLabel);
    row->addWidget(sought_);
    row->addSpacing(8);
    row->addWidget(targetLabel_);
    row->addWidget(target_);
    row->addSpacing(8);
    row->addWidget(fromPanel_);
    row->addStretch(1);
    row->addWidget(plotAxisLabel_);
    row->addWidget(plotAxis_);
    ui->layWindow->insertLayout(ui->layWindow->indexOf(ui->labStatus) - 1, row);

    // The plot under the grid; the border between them can be dragged.
    plot_ = new TablePlot(this);
    plot_->SetMessageSink([this](const QString& message) { SetStatusText(message); });
    auto* splitter = new QSplitter(Qt::Vertical, this);
    splitter->setObjectName(QStringLiteral("splitGrid"));
    splitter->setChildrenCollapsible(false);
    // The layout hands back the grid's old item: ours to delete.
    delete ui->layWindow->replaceWidget(ui->tvTable, splitter);
    splitter->addWidget(ui->tvTable);
    splitter->addWidget(plot_);
    splitter->setStretchFactor(0, 3);
    splitter->setStretchFactor(1, 2);

    setTabOrder(ui->bToPanel, sought_);
    setTabOrder(sought_, target_);
    setTabOrder(target_, fromPanel_);
    setTabOrder(fromPanel_, plotAxis_);
    setTabOrder(plotAxis_, plot_);

    connect(sought_, &QComboBox::activated, this, [this](int index) {
        Guard([this, index] {
            State().sought = index - 1;
            ModeChanged();
            Forget();
            if (Sought() >= 0) FocusField(target_);
        });
    });
    connect(plotAxis_, &QComboBox::activated, this, [this](int index) {
        Guard([this, index] {
            State().plotAxis = index;
            // Redrawn for the queries of the answer shown, if any.
            if (!ui->edV->text().isEmpty()) bInterpolateClick();
        });
    });
    connect(fromPanel_, &QPushButton::clicked, this, [this] { Guard([this] { bFromPanelClick(); }); });
}

int TfTable::Sought() const { return states_[static_cast<std::size_t>(scheme_)].sought; }

void TfTable::LoadSolveState()
{
    const SchemeState& state = State();
    const std::vector<std::string_view> arguments = Arguments(GetScheme(scheme_));
    sought_->clear();
    sought_->addItem(QStringLiteral("нет"));
    plotAxis_->clear();
    for (std::string_view argument : arguments) {
        sought_->addItem(FromView(argument));
        plotAxis_->addItem(FromView(argument));
    }
    PutText(target_, state.target);
    ModeChanged();
    plot_->SetData(state.plot ? *state.plot : PlotData{});
}

void TfTable::ModeChanged()
{
    const SchemeDef& def = GetScheme(scheme_);
    const std::vector<std::string_view> arguments = Arguments(def);
    const int sought = Sought();
    sought_->setCurrentIndex(sought + 1);
    target_->setVisible(sought >= 0);
    targetLabel_->setVisible(sought >= 0);
    // The sought argument's query is not read: its field goes.
    for (std::size_t i = 0; i < std::size(kQueries); ++i) {
        const bool used = OperandIndex(def, kQueries[i]) >= 0 &&
                          !(sought >= 0 && arguments[static_cast<std::size_t>(sought)] == kQueries[i]);
        if (!used && queryFields_[i]->hasFocus()) ui->tvTable->setFocus(Qt::OtherFocusReason);
        queryFields_[i]->setVisible(used);
        queryLabels_[i]->setVisible(used);
    }
    // The result field shows the roots, under the sought argument's name.
    // One field at a time is named V for a screen reader: the target while
    // solving, the result otherwise.
    target_->setAccessibleName(sought >= 0 ? QStringLiteral("V") : QString());
    if (sought >= 0) {
        const QString name = FromView(arguments[static_cast<std::size_t>(sought)]);
        ui->labV->setText(name + QStringLiteral(" ="));
        ui->edV->setAccessibleName(QStringLiteral("Корни"));
        ui->bInterpolate->setText(QStringLiteral("Найти"));
        plotAxis_->setCurrentIndex(sought);
        plotAxis_->setEnabled(false);
    } else {
        ui->labV->setText(QStringLiteral("V ="));
        ui->edV->setAccessibleName(QStringLiteral("V"));
        ui->bInterpolate->setText(QStringLiteral("Интерполировать"));
        plotAxis_->setCurrentIndex(std::clamp(State().plotAxis, 0, static_cast<int>(arguments.size()) - 1));
        plotAxis_->setEnabled(true);
    }
    // The roots may be many: the field widens for them.
    ui->edV->setFixedWidth(target_->maximumWidth() * (sought >= 0 ? 2 : 1));
}

void TfTable::ClearPlot()
{
    State().plot.reset();
    if (plot_) plot_->SetData({});
}

void TfTable::Solve()
{
    ui->tvTable->CommitEdit();
    Forget();
    const SchemeDef& def = GetScheme(scheme_);
    const char separator = DecimalSeparator();
    const int axis = Sought();

    TableProblem problem;
    const std::optional<WholeTable> table =
        ParseWholeTable(scheme_, State().sheet->UsedBlock(), separator, problem);
    if (!table) ReportInCell(problem.cell, QString::fromStdString(problem.message));

    std::vector<std::string> texts;
    for (std::string_view operand : Arguments(def))
        texts.push_back(queryFields_[static_cast<std::size_t>(FieldIndex(operand))]->text().toStdString());
    const std::vector<std::string_view> queries(texts.begin(), texts.end());
    const std::string target = target_->text().toStdString();
    const SolveOutcome outcome = SolveInTable(*table, axis, queries, target, separator);
    const QString message = QString::fromStdString(outcome.message);

    if (outcome.status == SolveStatus::Problem) {
        const int operand = outcome.calc.operand;
        if (operand == TargetOperand(def)) ReportInField(target_, message);
        if (operand >= 0 && operand < static_cast<int>(def.operands.size()))
            if (const int i = FieldIndex(def.operands[static_cast<std::size_t>(operand)]); i >= 0)
                ReportInField(queryFields_[static_cast<std::size_t>(i)], message);
        SetStatusText(message);
        Abort();
    }
    if (outcome.status == SolveStatus::NoRoot) {
        // The curve and the line it misses say why.
        ShowPlot(*table, axis, texts, &outcome);
        SetStatusText(message);
        return;
    }

    std::vector<TableModel::Mark> marks;
    for (const SolveRoot& root : outcome.roots) MarkCell(*table, def, *State().sheet, root.cell, marks);
    State().sheet->SetMarks(std::move(marks));
    ui->tvTable->selectionModel()->clearSelection();

    PutText(ui->edV, QString::fromStdString(RootsText(outcome.roots, separator)));
    // "В панель": the first root's cell, the root as its query.
    const SolveRoot& first = outcome.roots.front();
    std::vector<std::string> withRoot = texts;
    withRoot[static_cast<std::size_t>(axis)] = RootsText({SolveRoot{first.low, first.low, first.cell, first.p, first.q}},
                                                         separator);
    State().picked = CellTexts(*table, first.cell, withRoot);
    ui->bToPanel->setEnabled(true);
    State().worked =
        QString::fromStdString(ExplainSolveInTable(*table, axis, queries, target, separator, outcome));
    QString tip = State().worked;
    if (tip.endsWith(u'\n')) tip.chop(1);
    ui->edV->setToolTip(tip);
    SetStatusText(QStringLiteral("Ячейка: %1").arg(QString::fromStdString(RootCellsText(*table, outcome.roots))));
    ShowPlot(*table, axis, texts, &outcome);
}

void TfTable::ShowPlot(const WholeTable& table, int axis, const std::vector<std::string>& queries,
                       const SolveOutcome* solved)
{
    const SchemeDef& def = GetScheme(scheme_);
    const char separator = DecimalSeparator();
    axis = std::clamp(axis, 0, table.Arguments() - 1);
    auto data = std::make_shared<PlotData>();
    data->decimalSeparator = separator;
    // The corner's label names the axis when it alone runs that way ("t, °C"
    // down the rows of a 1-1 table); else the argument's name.
    const std::string_view label = table.ArgumentLabel(axis);
    data->axisTitle = FromView(label.empty() ? table.ArgumentName(axis) : label);
    for (int k = 0; k < table.Arguments(); ++k)
        if (k != axis) {
            if (!data->heldAt.isEmpty()) data->heldAt += QStringLiteral("; ");
            data->heldAt += FromView(table.ArgumentName(k)) + QStringLiteral(" = ") +
                            QString::fromStdString(queries[static_cast<std::size_t>(k)]);
        }
    data->argumentColour = RoleColour(def.roles[static_cast<std::size_t>(2 * axis)]);
    data->valueColour = ml::kResultColour;
    // The value at every node of the axis, the others at their queries: each
    // the engine's own answer there.
    std::vector<std::string> at = queries;
    for (int i = 0; i < table.NodeCount(axis); ++i) {
        PlotData::Point point{table.NodeValue(axis, i), std::nullopt};
        at[static_cast<std::size_t>(axis)] = std::string(table.NodeText(axis, i));
        const std::vector<std::string_view> views(at.begin(), at.end());
        try {
            const TableAnswer answer = CalculateInTable(table, views, separator);
            if (answer.calc.problem == InputProblem::None) point.v = answer.calc.value;
        } catch (const EMathError&) {
            // No value there: the line breaks at the node.
        }
        data->points.push_back(point);
    }
    if (solved) {
        const FieldRead target = ReadField(target_->text().toStdString(), separator);
        if (target.problem == InputProblem::None && !target.overflow) data->target = target.value;
        for (const SolveRoot& root : solved->roots) data->roots.push_back({root.low, root.high});
        if (!solved->roots.empty()) data->pickedInterval = solved->roots.front().cell.lower[static_cast<std::size_t>(axis)];
        data->rootsText = QString::fromStdString(RootsText(solved->roots, separator));
    } else {
        const FieldRead query = ReadField(queries[static_cast<std::size_t>(axis)], separator);
        const std::vector<std::string_view> views(queries.begin(), queries.end());
        const TableAnswer answer = CalculateInTable(table, views, separator);
        if (query.problem == InputProblem::None && answer.calc.problem == InputProblem::None) {
            data->queryX = query.value;
            data->queryV = answer.calc.value;
            data->pickedInterval = PickInterval(table, axis, query.value);
        }
    }
    State().plot = data;
    plot_->SetData(*data);
}

void TfTable::bFromPanelClick()
{
    if (!owner_) return;
    ui->tvTable->CommitEdit();
    const SchemeDef& def = GetScheme(scheme_);
    std::vector<QString> texts;
    for (std::string_view operand : def.operands) {
        QLineEdit* field = owner_->Field(scheme_, FromView(operand));
        texts.push_back(field ? field->text() : QString());
    }
    TableModel& sheet = *State().sheet;
    // One undo step: the sheet's texts give way to the panel's cell.
    sheet.History().beginMacro(QStringLiteral("Из панели"));
    if (!sheet.IsEmpty()) {
        QModelIndexList all;
        const Block used = sheet.UsedBlock();
        for (std::size_t r = 0; r < used.size(); ++r)
            for (std::size_t c = 0; c < used[r].size(); ++c)
                if (!used[r][c].empty()) all.push_back(sheet.index(static_cast<int>(r), static_cast<int>(c)));
        sheet.Clear(all);
    }
    sheet.Paste(0, 0, PanelBlock(scheme_, texts));
    sheet.History().endMacro();
    // The panel's queries too, but for the sought argument's, which is not read.
    const std::vector<std::string_view> arguments = Arguments(def);
    const std::size_t queriesAt = def.operands.size() - arguments.size();
    for (std::size_t k = 0; k < arguments.size(); ++k)
        PutText(queryFields_[static_cast<std::size_t>(FieldIndex(arguments[k]))], texts[queriesAt + k]);
    Forget();
    SetStatusText(QStringLiteral("Ячейка панели схемы %1 взята как таблица.").arg(FromView(def.name)));
}
