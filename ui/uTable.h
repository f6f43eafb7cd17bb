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
class QComboBox;
class QDragEnterEvent;
class QDragMoveEvent;
class QDropEvent;
class QLineEdit;
class QLabel;
class QPushButton;

namespace Ui {
class TfTable;
}

namespace tarnela {
class NumericFieldInput;
class TableDocuments;
class TableGridView;
class TableModel;
class TablePlot;
struct PlotData;
struct SolveOutcome;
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
    // The table's name as its title rows give it (the first line, shortened
    // to fit a window title), "" without one.
    QString TableName(tarnela::Scheme scheme) const;
    // The label in the toolbar that shows the table's name.
    QLabel* NameLabel() const { return name_; }

    // Solving for an argument: the choice of the argument sought ("Найти
    // аргумент"; its first item, interpolation), the target field V, the
    // field the roots appear in (the result's).
    QComboBox* SoughtChoice() const { return sought_; }
    QLineEdit* Target() const { return target_; }
    QLineEdit* Result() const;
    // The plot under the grid and the choice of its argument.
    tarnela::TablePlot* Plot() const { return plot_; }
    QComboBox* PlotAxisChoice() const { return plotAxis_; }

    // Event handlers, run under tarnela::Guard.
    void bInterpolateClick();
    void bToPanelClick();
    void bFromPanelClick();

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
        int sought = -1;  // the axis solved for; -1: interpolation
        QString target;
        int plotAxis = 0;  // the plot's argument when interpolating
        std::shared_ptr<const tarnela::PlotData> plot;  // of the last answer
        bool answerPending = false;  // restored queries not yet answered
        tarnela::TableHeading heading;  // the title and labels the sheet holds now
    };

    SchemeState& State() { return states_[static_cast<std::size_t>(scheme_)]; }
    void SaveState();
    void LoadState();
    void SetStatusText(const QString& text);
    void Forget();  // the answer no longer stands for what the window holds
    // Reads a sheet's title and corner label again after a change; the
    // shown scheme's are shown.
    void UpdateHeading(tarnela::Scheme scheme);
    void ShowHeading();
    [[noreturn]] void ReportInField(QLineEdit* field, const QString& message);
    [[noreturn]] void ReportInCell(tarnela::CellRef cell, const QString& message);

    // uTableSolve.cpp
    void SetUpSolve();
    void LoadSolveState();  // the mode and the plot's argument of the scheme shown
    void ModeChanged();
    int Sought() const;  // the axis solved for, -1 when interpolating
    void Solve();
    // The plot for the queries (texts in the reading order, one per axis).
    // Solving: the outcome, the target's text.
    void ShowPlot(const tarnela::WholeTable& table, int axis, const std::vector<std::string>& queries,
                  const tarnela::SolveOutcome* solved = nullptr);
    void ClearPlot();

    std::unique_ptr<Ui::TfTable> ui;
    TfMain* owner_;
    tarnela::NumericFieldInput* fieldInput_ = nullptr;
    std::array<QLineEdit*, 4> queryFields_{};  // AA, A, BB, B
    std::array<QLabel*, 4> queryLabels_{};
    QLabel* name_ = nullptr;         // the table's name in the toolbar
    QAction* nameAction_ = nullptr;  // its place there, hidden without a name
    std::array<SchemeState, tarnela::kAllSchemes.size()> states_;
    tarnela::Scheme scheme_ = tarnela::Scheme::S22;
    bool centre_ = true;             // at the next show
    QAction* copyWorked_ = nullptr;  // "Копировать расчёт" in the result's menu
    QComboBox* sought_ = nullptr;
    QLabel* targetLabel_ = nullptr;
    QLineEdit* target_ = nullptr;
    QPushButton* fromPanel_ = nullptr;
    tarnela::TablePlot* plot_ = nullptr;
    QComboBox* plotAxis_ = nullptr;
    QLabel* plotAxisLabel_ = nullptr;
    tarnela::TableDocuments* documents_ = nullptr;
};
