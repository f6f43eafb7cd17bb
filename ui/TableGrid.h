// The grid of the table window: a sheet of cells as a spreadsheet shows it,
// its texts per scheme with their own undo history, the cells of the last
// answer marked, and the view that takes pastes, typing and Delete.
#pragma once

#include <QAbstractTableModel>
#include <QRgb>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QUndoStack>

#include <functional>
#include <vector>

#include "SpreadsheetBlock.h"
#include "WholeTable.h"

namespace tarnela {

class NumericFieldInput;

// The texts of one scheme's sheet. Every change made through the model
// (typing, a paste, Delete) is one step of its undo history.
class TableModel final : public QAbstractTableModel {
    Q_OBJECT
public:
    // Large enough for any handbook table.
    static constexpr int kRows = 200;
    static constexpr int kColumns = 200;
    // The data role that tells a picked cell: true for each.
    static constexpr int kPickedRole = Qt::UserRole + 1;

    explicit TableModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // A text typed into a cell: one undo step.
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

    QString Text(int row, int column) const;
    bool IsEmpty() const { return filled_ == 0; }

    // The block from A1 to the last row and column that hold a text, as a
    // spreadsheet copies it: every row as long as the longest.
    Block UsedBlock() const;

    // Puts the cells of `block` into the sheet with its first cell at
    // (row, column), as one undo step. False when it would reach beyond the
    // sheet; nothing changes then.
    bool Paste(int row, int column, const std::vector<std::vector<QString>>& block);
    // Makes the sheet hold the block from A1 and nothing else, as one undo
    // step. False when it would reach beyond the sheet; nothing changes then.
    bool Replace(const Block& block, const QString& what);
    // Inserts count empty rows (columns) before `at`, or removes count from
    // `at` on, the rest moving up (left), as one undo step. False when an
    // insertion would push a text off the sheet's edge; nothing changes then.
    bool InsertLines(Qt::Orientation lines, int at, int count);
    void RemoveLines(Qt::Orientation lines, int at, int count);
    // Empties the cells, as one undo step (none when all were empty).
    void Clear(const QModelIndexList& cells);

    QUndoStack& History() { return history_; }

    // Marks the cells of an answer, each in its colour; replaced by the next
    // call, taken away by any change of a text.
    struct Mark {
        CellRef cell;
        QRgb colour;
    };
    void SetMarks(std::vector<Mark> marks);
    // The cells that hold the table's title and its corner's label
    // (ReadTableHeading): shown as such, in bold and in italics, each with a
    // tooltip that says what the window takes it for.
    void SetHeading(std::vector<CellRef> titleCells, std::vector<CellRef> cornerCells);
    void ClearMarks();
    bool HasMarks() const { return !marks_.empty(); }

    // What an undo step changes: cells by their index row * kColumns + column.
    struct Change {
        int cell;
        QString before, after;
    };
    // Applies the changes (after, or before when undoing); the undo steps call it.
    void Apply(const std::vector<Change>& changes, bool undo);

signals:
    // A text of the sheet changed, by the user or by undo and redo.
    void edited();

private:
    void Push(std::vector<Change> changes, const QString& what);
    // The changes that make the sheet hold next (all cells).
    std::vector<Change> ChangesTo(const std::vector<QString>& next) const;
    const Mark* MarkAt(int row, int column) const;
    static bool Holds(const std::vector<CellRef>& cells, int row, int column);

    std::vector<QString> cells_;
    int filled_ = 0;  // cells that hold a text
    std::vector<Mark> marks_;
    std::vector<CellRef> titleCells_, cornerCells_;
    QUndoStack history_;
};

// Draws a frame round each picked cell over its colour, and gives the cell
// editor the numeric key filter of the window's fields.
class TableCellDelegate final : public QStyledItemDelegate {
public:
    TableCellDelegate(NumericFieldInput* input, QObject* parent);
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    // The cells typed as text, past the numeric filter: where a table's
    // title and its corner's label stand.
    void SetTextCells(std::function<bool(const QModelIndex&)> textCell) { textCell_ = std::move(textCell); }

private:
    NumericFieldInput* input_;
    std::function<bool(const QModelIndex&)> textCell_;
};

// The view of a sheet. Paste (Ctrl+V, Shift+Insert, the context menu) puts a
// clipboard block at the current cell, Delete and Backspace empty the
// selected cells, Ctrl+Z and Ctrl+Y undo and redo, Ctrl+C copies the
// selection as a block. An empty sheet shows a grey hint. Tab leaves the grid.
// The view's header labels in the far colour of its text's lightness, which
// reads even where the style dims them; again on every palette change.
void FollowPaletteInHeaders(QTableView& view);

class TableGridView final : public QTableView {
    Q_OBJECT
public:
    explicit TableGridView(QWidget* parent = nullptr);

    TableModel* Sheet() const;
    void SetHint(const QString& hint);
    // Where pastes that do not fit and other messages of the grid go.
    void SetMessageSink(std::function<void(const QString&)> sink) { message_ = std::move(sink); }
    // What may split pasted text without TABs into cells (SplitTextDialog.h):
    // AsItIs leaves the text to the usual reading, Cancelled pastes nothing.
    enum class SplitOutcome { AsItIs, Cancelled, Split };
    using Splitter = std::function<SplitOutcome(const std::string& text, Block& cells)>;
    void SetSplitter(Splitter splitter) { splitter_ = std::move(splitter); }

    void PasteClipboard();
    void CopySelection() const;
    void ClearSelectedCells();
    // Inserts or removes the rows the selection spans, or its columns when
    // whole columns are selected (Ctrl++ and Ctrl+-, as in spreadsheets).
    void InsertLines(Qt::Orientation lines);
    void RemoveLines(Qt::Orientation lines);
    Qt::Orientation SelectedLines() const;
    // Whether a cell's text is being typed.
    bool Editing() const { return state() == QAbstractItemView::EditingState; }
    // Commits a text being typed into a cell, if any.
    void CommitEdit();
    // Makes the cell current and the only one selected, in view.
    void SelectCell(CellRef cell);

    void setModel(QAbstractItemModel* model) override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void UpdateHint();
    // The headers' label colour from the desktop's palette (see the definition).
    void FollowPalette();

    QString hint_;
    // Where Shift with an arrow key extends the selection from: the cell
    // last moved to without Shift, clicked or selected by the program.
    QPersistentModelIndex anchor_;
    std::function<void(const QString&)> message_;
    Splitter splitter_;
};

// The column's letters as a spreadsheet names them: 0 -> "A", 26 -> "AA".
QString ColumnName(int column);

}  // namespace tarnela
