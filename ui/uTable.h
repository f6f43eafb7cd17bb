// The table window: a whole handbook table of the main window's scheme,
// pasted or typed into a grid, the query values under it, and the engine's
// answer with the cell it picked marked in the grid. Each scheme keeps its
// own table for as long as the program runs.
#pragma once

#include <QDialog>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "Schemes.h"
#include "WholeTable.h"

class QAction;
class QDragEnterEvent;
class QDragMoveEvent;
class QDropEvent;
class QLineEdit;
class QLabel;

namespace Ui {
class TfTable;
}

namespace tarnela {
class NumericFieldInput;
class TableDocuments;
class TableGridView;
class TableModel;
}  // namespace tarnela

class TfMain;

class TfTable final : public QDialog {
    Q_OBJECT
public:
    explicit TfTable(TfMain* owner);
    ~TfTable() override;

    // Shows the window (centred over the main window when it was closed) and
    // gives it the focus.
    void Open();
    // Switches to a scheme's table; the main window calls it on every switch.
    void ShowScheme(tarnela::Scheme scheme);

    tarnela::Scheme CurrentScheme() const { return scheme_; }
    QString StatusText() const;
    tarnela::TableGridView* Grid() const;
    tarnela::TableModel* Sheet(tarnela::Scheme scheme) const;
    // A query field by its operand ("A", "BB"), or the result "V".
    QLineEdit* Field(QStringView operand) const;
    // The tables as documents: their files, unsaved changes and settings.
    tarnela::TableDocuments* Documents() const { return documents_; }
    // Before the program ends: asks about unsaved tables and writes the
    // settings; false when the user cancels.
    bool MayQuit();
    // The layout hint of a scheme's empty grid.
    static QString Hint(tarnela::Scheme scheme);

    // Event handlers, run under tarnela::Guard.
    void bInterpolateClick();
    void bToPanelClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    friend class tarnela::TableDocuments;

    // What the window keeps of each scheme while another is shown.
    struct SchemeState {
        tarnela::TableModel* sheet = nullptr;
        std::array<QString, 4> queries;  // AA, A, BB, B
        QString result, status;
        // The texts of the last answer's cell and queries, in the reading
        // order; empty when no cell is picked or something changed since.
        std::vector<std::string> picked;
        QString worked;  // the answer's worked calculation ("" without one)
        bool answerPending = false;  // restored queries not yet answered
    };

    SchemeState& State() { return states_[static_cast<std::size_t>(scheme_)]; }
    void SaveState();
    void LoadState();
    void SetStatusText(const QString& text);
    void Forget();  // the answer no longer stands for what the window holds
    [[noreturn]] void ReportInField(QLineEdit* field, const QString& message);
    [[noreturn]] void ReportInCell(tarnela::CellRef cell, const QString& message);

    std::unique_ptr<Ui::TfTable> ui;
    TfMain* owner_;
    tarnela::NumericFieldInput* fieldInput_ = nullptr;
    std::array<QLineEdit*, 4> queryFields_{};  // AA, A, BB, B
    std::array<QLabel*, 4> queryLabels_{};
    std::array<SchemeState, tarnela::kAllSchemes.size()> states_;
    tarnela::Scheme scheme_ = tarnela::Scheme::S22;
    bool centre_ = true;             // at the next show
    QAction* copyWorked_ = nullptr;  // "Копировать расчёт" in the result's menu
    tarnela::TableDocuments* documents_ = nullptr;
};
