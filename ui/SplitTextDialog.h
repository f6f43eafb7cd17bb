// "Разделить на ячейки": text without TABs pasted into the table window's grid
// (from a PDF viewer or a text extractor) shown split into cells before any of
// it enters the grid. The splitting is SplitText.h's; this is its preview.
#pragma once

#include <optional>
#include <string>

#include <QDialog>

#include "Schemes.h"
#include "SplitText.h"

class QCheckBox;
class QDialogButtonBox;
class QLabel;
class QRadioButton;
class QSpinBox;
class QTableWidget;

namespace tarnela {

class SplitTextDialog final : public QDialog {
    Q_OBJECT
public:
    // Proposes the layout under which text reads as a table of scheme.
    SplitTextDialog(std::string text, Scheme scheme, char decimalSeparator, QWidget* parent = nullptr);

    // The cells as the chosen layout splits them (not yet field texts).
    const Block& Cells() const { return split_.block; }
    SplitLayout Layout() const;

    // Whether text is one a paste should show here first: no TAB, and either
    // a line of several numbers that is not one number ("1 000,30" is a cell
    // as it is, and so is "t, °C"), or several lines among which are lines
    // that are no number or that read as a table of scheme laid out by rows
    // or columns. A spreadsheet's single column, which has no TABs either,
    // is pasted as it is.
    static bool WantsSplitting(const std::string& text, Scheme scheme, char decimalSeparator);

private:
    void Update();

    std::string text_;
    Scheme scheme_;
    char separator_;
    std::optional<SplitProposal> proposal_;
    SplitResult split_;

    QRadioButton* spaces_;
    QRadioButton* byRows_;
    QRadioButton* byColumns_;
    QSpinBox* columns_;
    QCheckBox* cornerless_;
    QLabel* note_;
    QTableWidget* preview_;
    QLabel* dropped_;
    QDialogButtonBox* buttons_;
};

}  // namespace tarnela
