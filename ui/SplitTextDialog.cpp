/*
 * Offers to split a pasted text into table cells and previews the result before it is inserted.
 * WantsSplitting decides from the text alone whether the dialog is worth opening. The constructor
 * builds the mode choices, the column count, the cornerless option, a preview table and a line for
 * dropped text, preselects the layout ProposeSplit finds for the scheme, and wires every option to
 * Update. Update reads the chosen SplitLayout, splits text_ again into split_, fills the preview,
 * says whether the block reads as a table of the scheme, and enables Insert.
 */
#include "SplitTextDialog.h"

#include "FocusShown.h"

#include <algorithm>

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

#include "Application.h"
#include "TableGrid.h"
#include "WholeTable.h"

namespace tarnela {

bool SplitTextDialog::WantsSplitting(const std::string& text, Scheme scheme, char decimalSeparator)
{
    // Text holding a tab is taken as already in cells and is never offered.
    if (text.find('\t') != std::string::npos) return false;
    // Trailing line ends are dropped first, so that one line followed by a newline still counts as
    // a single line.
    std::string_view rest = text;
    while (!rest.empty() && (rest.back() == '\n' || rest.back() == '\r')) rest.remove_suffix(1);
    // A single line is offered only when HasSpacedRows accepts it and IsNumberCell does not take
    // it as one cell.
    if (rest.find_first_of("\r\n") == std::string_view::npos)
        return HasSpacedRows(rest, decimalSeparator) && !IsNumberCell(rest, decimalSeparator);
    // Several lines: spaced rows decide at once; otherwise they are read as one column, and any
    // line dropped there is worth showing to the user.
    if (HasSpacedRows(rest, decimalSeparator)) return true;
    const SplitResult column = SplitText(rest, {SplitMode::ByRows, 1, false}, decimalSeparator);
    if (!column.dropped.empty()) return true;
    // More cells than the grid holds are no table for it: spare the search.
    if (column.block.size() > std::size_t(TableModel::kRows) * TableModel::kColumns) return false;
    // Otherwise the text is offered only when some layout of it reads as a table of the scheme.
    return ProposeSplit(rest, scheme, decimalSeparator).has_value();
}

SplitTextDialog::SplitTextDialog(std::string text, Scheme scheme, char decimalSeparator, QWidget* parent)
    : QDialog(parent), text_(std::move(text)), scheme_(scheme), separator_(decimalSeparator)
{
    setWindowTitle(QStringLiteral("Разделить на ячейки"));
    setAccessibleName(windowTitle());

    spaces_ = new QRadioButton(QStringLiteral("Ячейки разделены пробелами"), this);
    byRows_ = new QRadioButton(QStringLiteral("По ячейке в строке, по строкам"), this);
    byColumns_ = new QRadioButton(QStringLiteral("По ячейке в строке, по столбцам"), this);
    auto* modes = new QButtonGroup(this);
    for (QRadioButton* button : {spaces_, byRows_, byColumns_}) {
        button->setAccessibleName(button->text());
        modes->addButton(button);
    }
    columns_ = new QSpinBox(this);
    columns_->setRange(1, 702);
    columns_->setValue(2);
    auto* columnsLabel = new QLabel(QStringLiteral("Столбцов:"), this);
    columnsLabel->setBuddy(columns_);
    columns_->setAccessibleName(QStringLiteral("Столбцов"));
    cornerless_ = new QCheckBox(QStringLiteral("Строка заголовка без угловой ячейки"), this);
    cornerless_->setAccessibleName(cornerless_->text());

    note_ = new QLabel(this);
    note_->setWordWrap(true);
    note_->setAccessibleName(QStringLiteral("Пояснение"));
    preview_ = new QTableWidget(this);
    preview_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    preview_->setAccessibleName(QStringLiteral("Получится"));
    FollowPaletteInHeaders(*preview_);
    // Preview columns are as wide as a signed number with four digits, a decimal comma and three
    // decimals, plus 10 pixels.
    preview_->horizontalHeader()->setDefaultSectionSize(preview_->fontMetrics().horizontalAdvance(
                                                            QStringLiteral("-0000,000")) + 10);
    dropped_ = new QLabel(this);
    dropped_->setWordWrap(true);
    dropped_->setAccessibleName(QStringLiteral("Отброшено"));
    buttons_ = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons_->button(QDialogButtonBox::Ok)->setText(QStringLiteral("Вставить"));
    buttons_->button(QDialogButtonBox::Ok)->setAccessibleName(QStringLiteral("Вставить"));
    buttons_->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Отмена"));
    buttons_->button(QDialogButtonBox::Cancel)->setAccessibleName(QStringLiteral("Отмена"));
    connect(buttons_, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons_, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* options = new QGridLayout;
    options->addWidget(spaces_, 0, 0, 1, 2);
    options->addWidget(byRows_, 1, 0, 1, 2);
    options->addWidget(byColumns_, 2, 0, 1, 2);
    options->addWidget(columnsLabel, 3, 0);
    options->addWidget(columns_, 3, 1);
    options->addWidget(cornerless_, 4, 0, 1, 2);
    options->setColumnStretch(2, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(options);
    layout->addWidget(note_);
    layout->addWidget(preview_, 1);
    layout->addWidget(dropped_);
    layout->addWidget(buttons_);

    // The proposal is kept for Update, which reads its transposed flag to warn that rows and
    // columns read alike.
    proposal_ = ProposeSplit(text_, scheme_, separator_);
    SplitLayout start;
    // Without a proposal, a text that does not split on spaces starts as one column read by rows;
    // otherwise SplitLayout's defaults stand.
    if (proposal_) {
        start = proposal_->layout;
    } else if (!HasSpacedRows(text_, separator_)) {
        // A column as it stands, as a spreadsheet's column arrives.
        start.mode = SplitMode::ByRows;
        start.columns = 1;
    }
    (start.mode == SplitMode::Spaces ? spaces_ : start.mode == SplitMode::ByRows ? byRows_ : byColumns_)
        ->setChecked(true);
    // These values are set before the signals are connected, so none of them runs Update; the
    // single first Update follows below.
    columns_->setValue(start.columns);
    cornerless_->setChecked(start.cornerless);

    // Each change splits the text again, inside Qt's event loop: Guard.
    for (QRadioButton* button : {spaces_, byRows_, byColumns_})
        connect(button, &QRadioButton::toggled, this, [this](bool on) {
            // Only the button turned on runs Update, not the one turned off, so that a mode change
            // splits the text once.
            if (on) Guard([this] { Update(); });
        });
    connect(columns_, &QSpinBox::valueChanged, this, [this] { Guard([this] { Update(); }); });
    connect(cornerless_, &QCheckBox::toggled, this, [this] { Guard([this] { Update(); }); });
    ShowKeyboardFocus(this);
    // The first preview, for the values set before any signal was connected.
    Update();
    resize(560, 480);
}

// The mode falls to ByColumns whenever neither of the other two buttons is checked.
SplitLayout SplitTextDialog::Layout() const
{
    SplitLayout layout;
    layout.mode = spaces_->isChecked() ? SplitMode::Spaces
                  : byRows_->isChecked() ? SplitMode::ByRows
                                          : SplitMode::ByColumns;
    layout.columns = columns_->value();
    layout.cornerless = cornerless_->isChecked();
    return layout;
}

void SplitTextDialog::Update()
{
    const SplitLayout layout = Layout();
    // The column count and the cornerless option take no part when cells are split by spaces.
    columns_->setEnabled(layout.mode != SplitMode::Spaces);
    cornerless_->setEnabled(layout.mode != SplitMode::Spaces);
    split_ = SplitText(text_, layout, separator_);
    // In spaces mode alone, split_ also goes through CheckSpacedHeader against the scheme before
    // it is shown.
    if (layout.mode == SplitMode::Spaces) CheckSpacedHeader(split_, scheme_, separator_);

    // The preview is as wide as the longest row; shorter rows leave their last cells empty. Rows
    // of 3, 5 and 4 cells give 5 columns.
    std::size_t width = 0;
    for (const auto& row : split_.block) width = std::max(width, row.size());
    // clear removes the items and the header labels, so both are rebuilt for every split.
    preview_->clear();
    preview_->setRowCount(int(split_.block.size()));
    preview_->setColumnCount(int(width));
    QStringList columnNames;
    for (std::size_t c = 0; c < width; ++c) columnNames << ColumnName(int(c));
    preview_->setHorizontalHeaderLabels(columnNames);
    for (std::size_t r = 0; r < split_.block.size(); ++r)
        for (std::size_t c = 0; c < split_.block[r].size(); ++c)
            preview_->setItem(int(r), int(c), new QTableWidgetItem(QString::fromStdString(split_.block[r][c])));

    QString note;
    TableProblem problem;
    // Reading as a table is tried only on a non-empty block; when it fails, `problem` holds the
    // reason that the note quotes.
    const bool reads = !split_.block.empty() &&
                       ParseWholeTable(scheme_, SplitCellsAsFieldTexts(split_.block, separator_), separator_,
                                       problem)
                           .has_value();
    const std::string_view name = GetScheme(scheme_).name;
    const QString schemeName = QString::fromUtf8(name.data(), qsizetype(name.size()));
    // A problem from the split goes first, then an empty block, then whether the scheme reads the
    // block.
    if (!split_.problem.empty()) {
        note = QString::fromStdString(split_.problem);
    } else if (split_.block.empty()) {
        note = QStringLiteral("В тексте нет чисел.");
    } else if (reads) {
        note = QStringLiteral("Читается как таблица схемы %1.").arg(schemeName);
        // The hint names the other direction of the current mode: "by columns" under ByRows, "by
        // rows" otherwise.
        if (proposal_ && proposal_->transposed)
            note += QStringLiteral(
                " Так же читается и %1: по тексту не понять, строки это или столбцы, — сверьте узлы с "
                "документом.")
                        .arg(layout.mode == SplitMode::ByRows ? QStringLiteral("по столбцам")
                                                              : QStringLiteral("по строкам"));
    } else {
        note = QStringLiteral("Таблицей схемы %1 это не читается: %2")
                   .arg(schemeName, QString::fromStdString(problem.message));
    }
    note_->setText(note);

    QStringList dropped;
    for (const std::string& line : split_.dropped) dropped << QString::fromStdString(line);
    // Dropped lines are joined with "; ", and the label is hidden when there are none.
    dropped_->setText(dropped.isEmpty() ? QString()
                                        : QStringLiteral("Отброшено (не числа): ") +
                                              dropped.join(QStringLiteral("; ")));
    dropped_->setVisible(!dropped.isEmpty());
    // Insert needs a split with no problem and at least one row; a block that the scheme does not
    // read can still be inserted.
    buttons_->button(QDialogButtonBox::Ok)->setEnabled(split_.problem.empty() && !split_.block.empty());
}

}  // namespace tarnela
