/*
 * TableModel holds kRows × kColumns texts in one row-major vector and routes every change of them
 * through its QUndoStack as CellsCommand, whose redo and undo call Apply with each cell's before
 * or after text. Apply keeps the count of filled cells, drops the picked-cell marks and signals
 * the changed rectangle, so Paste, Replace, InsertLines, RemoveLines, Clear and setData only
 * compute lists of changes and Push them. Title and corner cells, and marks, are kept beside the
 * texts and only change how cells look. TableCellDelegate runs typing through the field filter and
 * ends editing on Enter or Escape itself. TableGridView shows a hint over an empty sheet, handles
 * the clipboard, undo, selection from its own anchor_, line insertion and removal, and the context
 * menu, reporting failures through message_.
 */
#include "TableGrid.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFont>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QTextOption>
#include <QUndoCommand>

#include <algorithm>
#include <climits>
#include <utility>
#include <string>

#include "Application.h"
#include "ClipboardTable.h"
#include "FieldInput.h"
#include "FormatSettings.h"
#include "MainLayout.h"
#include "SpreadsheetCell.h"

namespace tarnela {

namespace {

// One change of the sheet's texts: a typed cell, a paste or a Delete.
class CellsCommand final : public QUndoCommand {
public:
    // text becomes the undo stack's name for this step, such as "вставка".
    CellsCommand(TableModel& model, std::vector<TableModel::Change> changes, const QString& text)
        : QUndoCommand(text), model_(model), changes_(std::move(changes))
    {
    }
    // QUndoStack::push calls redo at once, so pushing a command is what applies its changes.
    void redo() override { model_.Apply(changes_, false); }
    void undo() override { model_.Apply(changes_, true); }

private:
    // The command lives in the model's own history, so the model outlasts it.
    TableModel& model_;
    std::vector<TableModel::Change> changes_;
};

// A cell copied from a spreadsheet becomes the text a field would hold:
// "1 012,5" -> "1012,5", "10%" -> "0,1", as the panels' block paste reads it.
QString FieldTextOfCell(const std::string& cell, char separator)
{
    // Read as a clipboard cell, the same way the panels' block paste reads it.
    return QString::fromStdString(CellToFieldText(cell, separator, CellSource::Clipboard));
}

}  // namespace

// Letters in base 26 with no zero digit: column 0 gives n = 1, "A"; column 25 gives "Z"; column 26
// gives n = 27, first 'A' from 26 % 26, then n = 1 gives 'A', so "AA"; column 701 gives "ZZ".
QString ColumnName(int column)
{
    QString name;
    for (int n = column + 1; n > 0; n = (n - 1) / 26) name.prepend(QChar(u'A' + (n - 1) % 26));
    return name;
}

// --- the model --------------------------------------------------------------

TableModel::TableModel(QObject* parent)
    : QAbstractTableModel(parent), cells_(static_cast<std::size_t>(kRows) * kColumns)
{
}

// A flat table: no index has children.
int TableModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : kRows; }
int TableModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : kColumns; }

// Row-major: cell (r, c) sits at r × kColumns + c; the callers pass cells inside the grid.
QString TableModel::Text(int row, int column) const
{
    return cells_[static_cast<std::size_t>(row) * kColumns + static_cast<std::size_t>(column)];
}

// A linear search over the few marks; null for an unmarked cell.
const TableModel::Mark* TableModel::MarkAt(int row, int column) const
{
    for (const Mark& mark : marks_)
        if (mark.cell.row == row && mark.cell.column == column) return &mark;
    return nullptr;
}

QVariant TableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid()) return {};
    switch (role) {
    case Qt::DisplayRole:
    // The editor starts from the same text that is shown.
    case Qt::EditRole: return Text(index.row(), index.column());
    case Qt::BackgroundRole:
        if (const Mark* mark = MarkAt(index.row(), index.column())) return QColor(mark->colour);
        return {};
    case Qt::ForegroundRole:
        // Black on a marked cell's colour, as in the panels' fields; the
        // desktop's text colour elsewhere.
        if (MarkAt(index.row(), index.column())) return QColor(mainlayout::kTextColour);
        return {};
    // Read by the delegate to draw the frame and keep the colour over a selection.
    case kPickedRole: return MarkAt(index.row(), index.column()) != nullptr;
    case Qt::FontRole: {
        const bool title = Holds(titleCells_, index.row(), index.column());
        if (!title && !Holds(cornerCells_, index.row(), index.column())) return {};
        // Only the weight or the slant: the rest is the view's font.
        QFont font;
        // A cell both title and corner gets bold only: the title is checked first and excludes the
        // italic.
        if (title) font.setBold(true);
        if (!title) font.setItalic(true);
        return font;
    }
    case Qt::ToolTipRole:
        if (Holds(titleCells_, index.row(), index.column())) return QStringLiteral("Название таблицы");
        if (Holds(cornerCells_, index.row(), index.column())) return QStringLiteral("Подпись осей таблицы");
        return {};
    default: return {};
    }
}

QVariant TableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Columns are lettered, rows numbered from 1.
    if (role == Qt::DisplayRole)
        return orientation == Qt::Horizontal ? ColumnName(section) : QString::number(section + 1);
    if (role == Qt::TextAlignmentRole) return int(Qt::AlignCenter);
    return {};
}

Qt::ItemFlags TableModel::flags(const QModelIndex& index) const
{
    if (!index.isValid()) return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable;
}

// Typing into a cell becomes one undo step named by the cell: row 2, column 1 gives "ввод в ячейку
// B3". Text equal to the cell's reports success with no step.
bool TableModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || role != Qt::EditRole) return false;
    const QString text = value.toString();
    const int cell = index.row() * kColumns + index.column();
    if (cells_[static_cast<std::size_t>(cell)] == text) return true;
    Push({{cell, cells_[static_cast<std::size_t>(cell)], text}},
         QStringLiteral("ввод в ячейку %1%2").arg(ColumnName(index.column())).arg(index.row() + 1));
    return true;
}

void TableModel::Push(std::vector<Change> changes, const QString& what)
{
    // No changes, no undo step: pastes or deletions that change nothing leave the history as it
    // was.
    if (changes.empty()) return;
    history_.push(new CellsCommand(*this, std::move(changes), what));
}

// Applies the after texts, or the before texts on undo, keeping filled_ as the count of non-empty
// cells: "" to "x" adds 1, "x" to "" subtracts 1, "x" to "y" adds 0.
void TableModel::Apply(const std::vector<Change>& changes, bool undo)
{
    // The bounding rectangle of all changed cells, so one dataChanged covers them.
    int top = kRows, left = kColumns, bottom = -1, right = -1;
    for (const Change& change : changes) {
        QString& text = cells_[static_cast<std::size_t>(change.cell)];
        const QString& next = undo ? change.before : change.after;
        filled_ += int(!next.isEmpty()) - int(!text.isEmpty());
        text = next;
        const int row = change.cell / kColumns, column = change.cell % kColumns;
        top = std::min(top, row);
        bottom = std::max(bottom, row);
        left = std::min(left, column);
        right = std::max(right, column);
    }
    // An empty list leaves bottom at -1: no signal at all.
    if (bottom < 0) return;
    // The picked cell no longer stands for what the sheet holds.
    ClearMarks();
    emit dataChanged(index(top, left), index(bottom, right), {Qt::DisplayRole, Qt::EditRole});
    emit edited();
}

// The rectangle from A1 to the last row and the widest column that hold text, padded with "".
// Example: texts in A1 and C2 give 2 rows of 3 cells. With filled_ at 0 the scan is skipped and
// the block is empty.
Block TableModel::UsedBlock() const
{
    int rows = 0, columns = 0;
    if (filled_ > 0) {
        for (int row = 0; row < kRows; ++row)
            for (int column = 0; column < kColumns; ++column)
                if (!Text(row, column).isEmpty()) {
                    rows = row + 1;
                    columns = std::max(columns, column + 1);
                }
    }
    Block block(static_cast<std::size_t>(rows));
    for (int row = 0; row < rows; ++row) {
        auto& cells = block[static_cast<std::size_t>(row)];
        cells.reserve(static_cast<std::size_t>(columns));
        for (int column = 0; column < columns; ++column) cells.push_back(Text(row, column).toStdString());
    }
    return block;
}

// Cells of the block past the grid's edge may only be empty; a non-empty one returns false before
// anything is pushed, so the sheet is unchanged. Only cells whose text differs become changes.
bool TableModel::Paste(int row, int column, const std::vector<std::vector<QString>>& block)
{
    std::vector<Change> changes;
    for (std::size_t r = 0; r < block.size(); ++r) {
        for (std::size_t c = 0; c < block[r].size(); ++c) {
            const int y = row + int(r), x = column + int(c);
            if (y >= kRows || x >= kColumns) {
                if (!block[r][c].isEmpty()) return false;
                continue;  // the empty edge of a copied range
            }
            const int cell = y * kColumns + x;
            if (cells_[static_cast<std::size_t>(cell)] != block[r][c])
                changes.push_back({cell, cells_[static_cast<std::size_t>(cell)], block[r][c]});
        }
    }
    Push(std::move(changes), QStringLiteral("вставка"));
    return true;
}

// Empty cells at the end of a row do not count toward its width: a row of kColumns texts followed
// by two "" still fits. Every grid cell outside the block becomes "", all of it in one undo step.
bool TableModel::Replace(const Block& block, const QString& what)
{
    if (block.size() > std::size_t(kRows)) return false;
    for (const auto& row : block) {
        std::size_t length = row.size();
        while (length > 0 && row[length - 1].empty()) --length;
        if (length > std::size_t(kColumns)) return false;
    }
    std::vector<Change> changes;
    for (int row = 0; row < kRows; ++row)
        for (int column = 0; column < kColumns; ++column) {
            const std::size_t r = std::size_t(row), c = std::size_t(column);
            const QString next = r < block.size() && c < block[r].size() ? QString::fromStdString(block[r][c])
                                                                          : QString();
            const int cell = row * kColumns + column;
            if (cells_[static_cast<std::size_t>(cell)] != next)
                changes.push_back({cell, cells_[static_cast<std::size_t>(cell)], next});
        }
    Push(std::move(changes), what);
    return true;
}

// next must hold one text for each cell of the grid, in the same row-major order.
std::vector<TableModel::Change> TableModel::ChangesTo(const std::vector<QString>& next) const
{
    std::vector<Change> changes;
    for (std::size_t i = 0; i < cells_.size(); ++i)
        if (cells_[i] != next[i]) changes.push_back({int(i), cells_[i], next[i]});
    return changes;
}

// Vertical means rows, Horizontal columns. A start outside the grid or a count below 1 changes
// nothing and reports success; count is cut to the lines left from at. Lines before at keep their
// place, later lines move down or right by count, and the count lines from at become empty.
// Example: at 2, count 3 moves row 2 to row 5.
bool TableModel::InsertLines(Qt::Orientation lines, int at, int count)
{
    const bool rows = lines == Qt::Vertical;
    const int size = rows ? kRows : kColumns;
    if (count <= 0 || at < 0 || at >= size) return true;
    count = std::min(count, size - at);
    std::vector<QString> next(cells_.size());
    for (int r = 0; r < kRows; ++r)
        for (int c = 0; c < kColumns; ++c) {
            const int line = rows ? r : c;
            if (line < at) {
                next[std::size_t(r * kColumns + c)] = Text(r, c);
            } else if (line + count < size) {
                next[std::size_t((rows ? r + count : r) * kColumns + (rows ? c : c + count))] = Text(r, c);
            } else if (!Text(r, c).isEmpty()) {
                // A text that would be pushed past the last line refuses the whole insertion,
                // before anything is pushed.
                return false;  // would fall off the edge
            }
        }
    Push(ChangesTo(next), rows ? QStringLiteral("вставка строк") : QStringLiteral("вставка столбцов"));
    return true;
}

// Lines in [at, at + count) are dropped and the later ones move back by count, so the last count
// lines of the grid become empty.
void TableModel::RemoveLines(Qt::Orientation lines, int at, int count)
{
    const bool rows = lines == Qt::Vertical;
    const int size = rows ? kRows : kColumns;
    if (count <= 0 || at < 0 || at >= size) return;
    std::vector<QString> next(cells_.size());
    for (int r = 0; r < kRows; ++r)
        for (int c = 0; c < kColumns; ++c) {
            const int line = rows ? r : c;
            if (line < at)
                next[std::size_t(r * kColumns + c)] = Text(r, c);
            else if (line >= at + count)
                next[std::size_t((rows ? r - count : r) * kColumns + (rows ? c : c - count))] = Text(r, c);
        }
    Push(ChangesTo(next), rows ? QStringLiteral("удаление строк") : QStringLiteral("удаление столбцов"));
}

// Only non-empty cells become changes, so Delete on empty cells adds no undo step.
void TableModel::Clear(const QModelIndexList& cells)
{
    std::vector<Change> changes;
    for (const QModelIndex& index : cells) {
        const int cell = index.row() * kColumns + index.column();
        if (!cells_[static_cast<std::size_t>(cell)].isEmpty())
            changes.push_back({cell, cells_[static_cast<std::size_t>(cell)], QString()});
    }
    Push(std::move(changes), QStringLiteral("удаление"));
}

// The old marks are repainted without their colour before the new ones are painted with it; any
// text change clears them again in Apply.
void TableModel::SetMarks(std::vector<Mark> marks)
{
    ClearMarks();
    marks_ = std::move(marks);
    for (const Mark& mark : marks_) {
        const QModelIndex at = index(mark.cell.row, mark.cell.column);
        emit dataChanged(at, at, {Qt::BackgroundRole, kPickedRole});
    }
}

bool TableModel::Holds(const std::vector<CellRef>& cells, int row, int column)
{
    return std::any_of(cells.begin(), cells.end(),
                       [&](CellRef cell) { return cell.row == row && cell.column == column; });
}

// The same cells as before emit nothing. Otherwise the old and the new title and corner cells are
// all repainted, the old ones to lose their bold or italic, the new ones to gain it; cells outside
// the grid are skipped, since they have no index.
void TableModel::SetHeading(std::vector<CellRef> titleCells, std::vector<CellRef> cornerCells)
{
    auto same = [](const std::vector<CellRef>& a, const std::vector<CellRef>& b) {
        return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                          [](CellRef x, CellRef y) { return x.row == y.row && x.column == y.column; });
    };
    if (same(titleCells, titleCells_) && same(cornerCells, cornerCells_)) return;
    std::vector<CellRef> touched = std::exchange(titleCells_, std::move(titleCells));
    const std::vector<CellRef> oldCorner = std::exchange(cornerCells_, std::move(cornerCells));
    touched.insert(touched.end(), oldCorner.begin(), oldCorner.end());
    touched.insert(touched.end(), titleCells_.begin(), titleCells_.end());
    touched.insert(touched.end(), cornerCells_.begin(), cornerCells_.end());
    for (CellRef cell : touched) {
        if (cell.row < 0 || cell.row >= kRows || cell.column < 0 || cell.column >= kColumns) continue;
        const QModelIndex at = index(cell.row, cell.column);
        emit dataChanged(at, at, {Qt::FontRole, Qt::ToolTipRole});
    }
}

// marks_ is emptied before the signals, so a view reading the cells again already finds them
// unmarked.
void TableModel::ClearMarks()
{
    const std::vector<Mark> old = std::exchange(marks_, {});
    for (const Mark& mark : old) {
        const QModelIndex at = index(mark.cell.row, mark.cell.column);
        emit dataChanged(at, at, {Qt::BackgroundRole, kPickedRole});
    }
}

// --- the delegate -----------------------------------------------------------

TableCellDelegate::TableCellDelegate(NumericFieldInput* input, QObject* parent)
    : QStyledItemDelegate(parent), input_(input)
{
}

QWidget* TableCellDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                         const QModelIndex& index) const
{
    // The base delegate's editor; for the model's text data it is a QLineEdit.
    QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
    if (auto* edit = qobject_cast<QLineEdit*>(editor)) {
        edit->setObjectName(QStringLiteral("edCell"));
        // Typing into a cell passes the same filter as typing into a field,
        // but for a title or a corner's label.
        if (input_ && !(textCell_ && textCell_(index))) input_->Watch(edit);
        // Installed last, seen first: Enter and Escape end the typing here.
        edit->installEventFilter(const_cast<TableCellDelegate*>(this));
    }
    return editor;
}

bool TableCellDelegate::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        auto* editor = static_cast<QWidget*>(watched);
        // The grid takes the focus back from the editor it has closed, even
        // in a window that is not active just now (the view itself only does
        // so for an editor that has the focus this moment).
        auto handBack = [editor, this] {
            // Only when the editor still has its window's focus does the view take it; the view is
            // the delegate's parent.
            if (auto* view = qobject_cast<QWidget*>(parent());
                view && editor->window()->focusWidget() == editor)
                view->setFocus(Qt::OtherFocusReason);
        };
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // Enter keeps the text and ends the typing, and goes no further:
            // the window would take it for its Interpolate button.
            emit commitData(editor);
            emit closeEditor(editor, QAbstractItemDelegate::NoHint);
            handBack();
            return true;
        }
        if (key == Qt::Key_Escape) {
            // Escape drops what was typed (the key filter would eat it as a
            // character); a second one closes the window.
            emit closeEditor(editor, QAbstractItemDelegate::RevertModelCache);
            handBack();
            return true;
        }
    }
    return QStyledItemDelegate::eventFilter(watched, event);
}

void TableCellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const
{
    // Without State_Selected the style paints the cell's BackgroundRole colour instead of the
    // selection's.
    QStyleOptionViewItem plain = option;
    // A picked cell shows its own colour even while selected.
    if (index.data(TableModel::kPickedRole).toBool()) plain.state &= ~QStyle::State_Selected;
    QStyledItemDelegate::paint(painter, plain, index);
    if (!index.data(TableModel::kPickedRole).toBool()) return;
    painter->save();
    QPen pen(QColor(mainlayout::kTextColour));
    pen.setWidth(2);
    pen.setJoinStyle(Qt::MiterJoin);
    painter->setPen(pen);
    painter->setBrush(Qt::NoBrush);
    // A 2-pixel frame in the text colour, inset by one pixel so it stays inside the cell, with
    // square corners; save and restore keep the painter as the next cell expects it.
    painter->drawRect(option.rect.adjusted(1, 1, -1, -1));
    painter->restore();
}

// --- the view ---------------------------------------------------------------

TableGridView::TableGridView(QWidget* parent) : QTableView(parent)
{
    // Tab moves on to the query fields, as everywhere else in the window.
    setTabKeyNavigation(false);
    // Extended selection with Shift and Ctrl; any key typed starts editing the current cell.
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                    QAbstractItemView::AnyKeyPressed);
    setWordWrap(false);
    horizontalHeader()->setDefaultSectionSize(64);
    horizontalHeader()->setMinimumSectionSize(24);
    // Rows keep a fixed height; columns start 64 pixels wide and shrink to no less than 24.
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setHighlightSections(true);
    setContextMenuPolicy(Qt::DefaultContextMenu);
    // The header colours are set once here and again on each palette or style change.
    FollowPalette();
}

void FollowPaletteInHeaders(QTableView& view)
{
    // Some desktop styles draw the headers' labels dimmed, at about half
    // their colour (Adwaita-Dark: 4.2:1 against the header's ground). The
    // labels' colour goes to the far end of the text's own lightness, white
    // on a dark desktop and black on a light one, so that even dimmed they
    // read; by palette role, so the style draws them as it would.
    const QPalette own = view.palette();
    // Each group's colour is taken from the view's own palette and set into a copy of the
    // header's, so only the label roles change.
    for (QHeaderView* header : {view.horizontalHeader(), view.verticalHeader()}) {
        QPalette labels = header->palette();
        for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
            // Text lighter than its ground means a dark desktop: the labels go white; otherwise
            // black.
            const bool light = own.color(group, QPalette::WindowText).lightness() >
                               own.color(group, QPalette::Window).lightness();
            QColor extreme = light ? QColor(Qt::white) : QColor(Qt::black);
            // A disabled label stays as dim as the desktop shows it.
            if (group == QPalette::Disabled) extreme = own.color(group, QPalette::WindowText);
            for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::ButtonText})
                labels.setColor(group, role, extreme);
        }
        header->setPalette(labels);
    }
}

void TableGridView::FollowPalette() { FollowPaletteInHeaders(*this); }

void TableGridView::changeEvent(QEvent* event)
{
    QTableView::changeEvent(event);
    // The headers' palette is set explicitly and does not follow the desktop by itself, so it is
    // set again after a change.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange) FollowPalette();
}

TableModel* TableGridView::Sheet() const { return qobject_cast<TableModel*>(model()); }

void TableGridView::setModel(QAbstractItemModel* model)
{
    // Every connection from the old sheet to this view is cut, so edits in a sheet no longer shown
    // do not refresh the hint.
    if (QAbstractItemModel* old = this->model()) disconnect(old, nullptr, this, nullptr);
    QTableView::setModel(model);
    // An anchor left from another sheet would make Shift+arrows select across models.
    anchor_ = QPersistentModelIndex();  // of the sheet shown before
    if (model) {
        connect(model, &QAbstractItemModel::dataChanged, this, [this] { UpdateHint(); });
        // A sheet with no current cell starts at A1, so paste and the arrows have a place.
        if (!currentIndex().isValid()) setCurrentIndex(model->index(0, 0));
    }
    UpdateHint();
}

void TableGridView::SetHint(const QString& hint)
{
    hint_ = hint;
    UpdateHint();
}

void TableGridView::UpdateHint()
{
    // A screen reader gets the hint as the grid's description while it shows.
    const TableModel* sheet = Sheet();
    // The description holds the hint only while the sheet is empty; the repaint shows or hides the
    // drawn hint likewise.
    setAccessibleDescription(sheet && sheet->IsEmpty() ? hint_ : QString());
    viewport()->update();
}

void TableGridView::paintEvent(QPaintEvent* event)
{
    QTableView::paintEvent(event);
    const TableModel* sheet = Sheet();
    if (!sheet || !sheet->IsEmpty() || hint_.isEmpty()) return;
    QPainter painter(viewport());
    painter.setFont(font());
    const QFontMetrics metrics(font());
    // Over the cells from B2 on, so that A1 stays clear to paste into. The
    // picture of the layout is aligned by TABs, one cell's width apart.
    const int margin = metrics.height();
    // The area starts one column and one row in, plus half a margin, and keeps a margin from the
    // right and bottom edges.
    const QRect area =
        viewport()->rect().adjusted(columnWidth(0) + margin / 2, rowHeight(0) + margin / 2, -margin, -margin);
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    // Tab stops one cell's width apart: the width of "AA00" plus two average characters.
    option.setTabStopDistance(metrics.horizontalAdvance(QStringLiteral("AA00")) +
                              metrics.averageCharWidth() * 2);
    const QRectF bounds = painter.boundingRect(QRectF(area), hint_, option);
    painter.setPen(Qt::NoPen);
    // A nearly opaque white box behind the grey text, grown by half a margin round the text's
    // bounds, keeps the grid lines from showing through.
    painter.setBrush(QColor(255, 255, 255, 235));
    painter.drawRect(bounds.adjusted(-margin / 2, -margin / 2, margin / 2, margin / 2));
    painter.setPen(QColor(0x70, 0x70, 0x70));
    painter.drawText(QRectF(area), hint_, option);
}

void TableGridView::CommitEdit()
{
    // Nothing is done unless a cell is being edited.
    if (state() != QAbstractItemView::EditingState) return;
    if (QWidget* editor = indexWidget(currentIndex())) {
        // commitData writes the editor's text through setData, and so as an undo step, before the
        // editor closes.
        commitData(editor);
        closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
}

// A cell outside the grid, or no sheet, is ignored. The cell becomes the only selected one and the
// anchor for Shift+arrows.
void TableGridView::SelectCell(CellRef cell)
{
    TableModel* sheet = Sheet();
    if (!sheet || cell.row < 0 || cell.row >= TableModel::kRows || cell.column < 0 ||
        cell.column >= TableModel::kColumns)
        return;
    const QModelIndex at = sheet->index(cell.row, cell.column);
    setCurrentIndex(at);
    selectionModel()->select(at, QItemSelectionModel::ClearAndSelect);
    anchor_ = at;
    scrollTo(at, QAbstractItemView::EnsureVisible);
}

void TableGridView::mousePressEvent(QMouseEvent* event)
{
    QTableView::mousePressEvent(event);
    // A click with Shift extends from the old anchor; any other click sets it.
    if (!(event->modifiers() & Qt::ShiftModifier)) anchor_ = currentIndex();
}

void TableGridView::PasteClipboard()
{
    TableModel* sheet = Sheet();
    if (!sheet) return;
    CommitEdit();
    // A table from a word processor comes from its HTML (ClipboardTable.h).
    const std::string text = ClipboardTableText().toStdString();
    if (text.empty()) return;
    const char separator = DecimalSeparator();
    Block block;
    // The splitter may show the text split into cells (filling block), leave it as it is, or
    // cancel; with no splitter the text goes as it is.
    const SplitOutcome split = splitter_ ? splitter_(text, block) : SplitOutcome::AsItIs;
    if (split == SplitOutcome::Cancelled) return;
    // Text laid out as a block is parsed into rows and cells; any other text becomes one cell
    // holding all of it.
    if (split == SplitOutcome::AsItIs) block = IsBlockText(text) ? ParseBlock(text) : Block{{text}};
    std::vector<std::vector<QString>> cells(block.size());
    std::size_t widest = 0;
    for (std::size_t r = 0; r < block.size(); ++r) {
        cells[r].reserve(block[r].size());
        for (const std::string& cell : block[r]) cells[r].push_back(FieldTextOfCell(cell, separator));
        widest = std::max(widest, cells[r].size());
    }
    QModelIndex at = currentIndex();
    if (!at.isValid()) at = sheet->index(0, 0);
    // A paste that does not fit changes nothing; the non-empty cells past the edge are counted for
    // the message.
    if (!sheet->Paste(at.row(), at.column(), cells)) {
        int misfits = 0;
        for (std::size_t r = 0; r < cells.size(); ++r)
            for (std::size_t c = 0; c < cells[r].size(); ++c)
                if ((at.row() + int(r) >= TableModel::kRows ||
                     at.column() + int(c) >= TableModel::kColumns) &&
                    !cells[r][c].isEmpty())
                    ++misfits;
        if (message_) message_(QString::fromStdString(BlockMisfitMessage(misfits)));
        return;
    }
    // The block pasted is selected, as a spreadsheet shows it.
    const int bottom = std::min(TableModel::kRows, at.row() + int(cells.size())) - 1;
    const int right = std::min(TableModel::kColumns, at.column() + int(std::max<std::size_t>(widest, 1))) - 1;
    selectionModel()->select(
        QItemSelection(at, sheet->index(std::max(bottom, at.row()), std::max(right, at.column()))),
        QItemSelectionModel::ClearAndSelect);
    // An empty message clears an earlier one from the status line.
    if (message_) message_(QString());
}

void TableGridView::CopySelection() const
{
    const QModelIndexList selected =
        selectionModel() ? selectionModel()->selectedIndexes() : QModelIndexList();
    if (selected.isEmpty() || !Sheet()) return;
    // The selection's bounding rectangle is copied; cells inside it that are not selected give
    // empty fields, so columns stay aligned.
    int top = TableModel::kRows, left = TableModel::kColumns, bottom = 0, right = 0;
    for (const QModelIndex& index : selected) {
        top = std::min(top, index.row());
        bottom = std::max(bottom, index.row());
        left = std::min(left, index.column());
        right = std::max(right, index.column());
    }
    QString text;
    for (int row = top; row <= bottom; ++row) {
        for (int column = left; column <= right; ++column) {
            if (column > left) text += u'\t';
            if (selectionModel()->isSelected(Sheet()->index(row, column))) text += Sheet()->Text(row, column);
        }
        // Each row ends with a newline, the last too. Example: A1 "a" and C1 "c" selected give
        // "a\t\tc\n".
        text += u'\n';
    }
    QGuiApplication::clipboard()->setText(text);
}

void TableGridView::ClearSelectedCells()
{
    if (TableModel* sheet = Sheet()) sheet->Clear(selectionModel()->selectedIndexes());
}

// Columns only when whole columns are selected and no whole row is; select-all, which selects
// both, gives rows.
Qt::Orientation TableGridView::SelectedLines() const
{
    const bool columns = selectionModel() && !selectionModel()->selectedColumns().isEmpty() &&
                         selectionModel()->selectedRows().isEmpty();
    return columns ? Qt::Horizontal : Qt::Vertical;
}

namespace {
// The first line and the number of lines the selection (or the current cell) spans.
std::pair<int, int> Span(const QItemSelectionModel* selection, QModelIndex current, Qt::Orientation lines)
{
    // The first and last lines over all selected cells; a selection with a gap spans the gap too.
    int first = INT_MAX, last = -1;
    for (const QModelIndex& index : selection->selectedIndexes()) {
        const int line = lines == Qt::Vertical ? index.row() : index.column();
        first = std::min(first, line);
        last = std::max(last, line);
    }
    if (last < 0) {
        // With neither a selection nor a current cell the count is 0, and the model's calls then
        // change nothing.
        if (!current.isValid()) return {0, 0};
        first = last = lines == Qt::Vertical ? current.row() : current.column();
    }
    return {first, last - first + 1};
}
}  // namespace

void TableGridView::InsertLines(Qt::Orientation lines)
{
    TableModel* sheet = Sheet();
    if (!sheet) return;
    CommitEdit();
    const auto [at, count] = Span(selectionModel(), currentIndex(), lines);
    // A refusal from the model is reported only when a message_ handler is set.
    if (!sheet->InsertLines(lines, at, count) && message_)
        message_(lines == Qt::Vertical
                     ? QStringLiteral("Строки не вставлены: текст в последних строках сетки вышел бы за её край.")
                     : QStringLiteral("Столбцы не вставлены: текст в последних столбцах сетки вышел бы за её край."));
}

void TableGridView::RemoveLines(Qt::Orientation lines)
{
    TableModel* sheet = Sheet();
    if (!sheet) return;
    CommitEdit();
    const auto [at, count] = Span(selectionModel(), currentIndex(), lines);
    sheet->RemoveLines(lines, at, count);
}

void TableGridView::keyPressEvent(QKeyEvent* event)
{
    bool handled = true;
    // Guard wraps every key handled here; handled stays true unless the key is left to the view.
    Guard([&] {
        TableModel* sheet = Sheet();
        if (!sheet) {
            handled = false;
        } else if (event->matches(QKeySequence::Paste)) {
            PasteClipboard();
        } else if (event->matches(QKeySequence::Copy)) {
            CopySelection();
        } else if (event->matches(QKeySequence::Cut)) {
            CopySelection();
            ClearSelectedCells();
        } else if (event->matches(QKeySequence::Undo)) {
            sheet->History().undo();
        } else if (event->matches(QKeySequence::Redo)) {
            sheet->History().redo();
        } else if ((event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier)) == Qt::ShiftModifier &&
                   (event->key() == Qt::Key_Left || event->key() == Qt::Key_Right || event->key() == Qt::Key_Up ||
                    event->key() == Qt::Key_Down)) {
            // Shift+arrows extend the selection from the anchor, whichever way
            // the current cell was set (the view's own anchor is lost when the
            // program selects a cell).
            static constexpr std::pair<int, CursorAction> kMoves[] = {
                {Qt::Key_Left, MoveLeft}, {Qt::Key_Right, MoveRight}, {Qt::Key_Up, MoveUp}, {Qt::Key_Down, MoveDown}};
            CursorAction action = MoveLeft;
            for (const auto& [key, move] : kMoves)
                if (key == event->key()) action = move;
            const QModelIndex from = currentIndex().isValid() ? currentIndex() : sheet->index(0, 0);
            // An anchor from another sheet, or none, starts from the current cell.
            if (!anchor_.isValid() || anchor_.model() != sheet) anchor_ = from;
            const QModelIndex next = moveCursor(action, event->modifiers());
            if (next.isValid()) {
                // NoUpdate moves the current cell without touching the selection, which is set
                // from the anchor just below.
                selectionModel()->setCurrentIndex(next, QItemSelectionModel::NoUpdate);
                selectionModel()->select(QItemSelection(anchor_, next), QItemSelectionModel::ClearAndSelect);
                scrollTo(next);
            }
        } else if (event->key() == Qt::Key_End && (event->modifiers() & Qt::ControlModifier)) {
            // Ctrl+End goes to the last cell that holds a text, as in
            // spreadsheets (not the sheet's far corner); with Shift it
            // extends the selection there.
            const Block used = sheet->UsedBlock();
            // UsedBlock's rows all have the same width, so the first row gives the last column; an
            // empty sheet gives A1.
            const QModelIndex target = sheet->index(std::max<int>(int(used.size()) - 1, 0),
                                                    used.empty() ? 0 : std::max<int>(int(used[0].size()) - 1, 0));
            const QModelIndex from = currentIndex().isValid() ? currentIndex() : sheet->index(0, 0);
            if (event->modifiers() & Qt::ShiftModifier) {
                if (!anchor_.isValid() || anchor_.model() != sheet) anchor_ = from;
                selectionModel()->setCurrentIndex(target, QItemSelectionModel::NoUpdate);
                selectionModel()->select(QItemSelection(anchor_, target), QItemSelectionModel::ClearAndSelect);
            } else {
                SelectCell({target.row(), target.column()});
            }
            scrollTo(target);
        } else if ((event->modifiers() & Qt::ControlModifier) &&
                   (event->key() == Qt::Key_Plus || event->key() == Qt::Key_Equal)) {
            // Ctrl++ (Ctrl+= where + needs Shift): rows, or the whole columns selected.
            InsertLines(SelectedLines());
        } else if ((event->modifiers() & Qt::ControlModifier) && event->key() == Qt::Key_Minus) {
            RemoveLines(SelectedLines());
        } else if (event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace) {
            // X11 gives Delete the text "\x7f": it must not start typing it into the cell.
            ClearSelectedCells();
        } else {
            handled = false;
        }
    });
    if (!handled) {
        // Keys not handled above go to the view (typing, plain arrows, Page keys).
        QTableView::keyPressEvent(event);
        // A move without Shift sets where the next Shift+arrow starts.
        if (!(event->modifiers() & Qt::ShiftModifier)) anchor_ = currentIndex();
    }
}

void TableGridView::contextMenuEvent(QContextMenuEvent* event)
{
    TableModel* sheet = Sheet();
    if (!sheet) return;
    QPoint where = event->globalPos();
    if (event->reason() == QContextMenuEvent::Mouse) {
        // A right click outside the selection moves the current cell there
        // first (the click comes through the viewport, in its coordinates).
        const QModelIndex at = indexAt(event->pos());
        // A right click inside the selection keeps it, so the menu acts on all of it.
        if (at.isValid() && !selectionModel()->isSelected(at)) SelectCell({at.row(), at.column()});
    } else if (currentIndex().isValid()) {
        // The Menu key: the menu opens at the current cell.
        where = viewport()->mapToGlobal(visualRect(currentIndex()).center());
    }
    // Shown without waiting, and gone once closed, as a field's own menu.
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("TableMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setFont(font());
    auto add = [&](const char* name, const QString& text, QKeySequence::StandardKey key, bool enabled,
                   auto handler) {
        QAction* action = menu->addAction(text);
        action->setObjectName(QLatin1String(name));
        // The shortcut shows beside the item; the keys themselves are handled by keyPressEvent.
        action->setShortcut(key);
        action->setEnabled(enabled);
        connect(action, &QAction::triggered, this, [handler] { Guard(handler); });
    };
    const bool any = !selectionModel()->selectedIndexes().isEmpty();
    add("edit-undo", QStringLiteral("Отменить"), QKeySequence::Undo, sheet->History().canUndo(),
        [sheet] { sheet->History().undo(); });
    add("edit-redo", QStringLiteral("Повторить"), QKeySequence::Redo, sheet->History().canRedo(),
        [sheet] { sheet->History().redo(); });
    menu->addSeparator();
    add("edit-cut", QStringLiteral("Вырезать"), QKeySequence::Cut, any, [this] {
        CopySelection();
        ClearSelectedCells();
    });
    add("edit-copy", QStringLiteral("Копировать"), QKeySequence::Copy, any, [this] { CopySelection(); });
    // Enabled by plain clipboard text, while the paste itself reads the clipboard through
    // ClipboardTableText.
    add("edit-paste", QStringLiteral("Вставить"), QKeySequence::Paste,
        !QGuiApplication::clipboard()->text().isEmpty(), [this] { PasteClipboard(); });
    add("edit-delete", QStringLiteral("Удалить"), QKeySequence::Delete, any,
        [this] { ClearSelectedCells(); });
    menu->addSeparator();
    auto addLines = [&](const char* name, const QString& text, const QKeySequence& key, auto handler) {
        QAction* action = menu->addAction(text);
        action->setObjectName(QLatin1String(name));
        action->setShortcut(key);
        connect(action, &QAction::triggered, this, [handler] { Guard(handler); });
    };
    // Ctrl++ and Ctrl+- are shown beside the rows' items or the columns' items, whichever
    // SelectedLines makes them act on.
    const bool columns = SelectedLines() == Qt::Horizontal;
    addLines("insert-rows", QStringLiteral("Вставить строки"),
             columns ? QKeySequence() : QKeySequence(QStringLiteral("Ctrl++")),
             [this] { InsertLines(Qt::Vertical); });
    addLines("remove-rows", QStringLiteral("Удалить строки"),
             columns ? QKeySequence() : QKeySequence(QStringLiteral("Ctrl+-")),
             [this] { RemoveLines(Qt::Vertical); });
    addLines("insert-columns", QStringLiteral("Вставить столбцы"),
             columns ? QKeySequence(QStringLiteral("Ctrl++")) : QKeySequence(),
             [this] { InsertLines(Qt::Horizontal); });
    addLines("remove-columns", QStringLiteral("Удалить столбцы"),
             columns ? QKeySequence(QStringLiteral("Ctrl+-")) : QKeySequence(),
             [this] { RemoveLines(Qt::Horizontal); });
    menu->addSeparator();
    add("select-all", QStringLiteral("Выделить всё"), QKeySequence::SelectAll, true, [this] { selectAll(); });
    menu->popup(where);
}

}  // namespace tarnela
