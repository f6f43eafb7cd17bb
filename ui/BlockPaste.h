// Pasting a block copied from a spreadsheet into a panel of fields: the
// window's side of it. Where each cell goes is the engine's rule
// (SpreadsheetBlock.h); this hands it the places of the panel's fields, as the
// window describes them, and puts the texts in.
#pragma once

#include <QClipboard>
#include <QObject>

#include <functional>
#include <string>
#include <vector>

class QLineEdit;
class QMenu;
class QString;

namespace tarnela {

// One field of a panel as a paste sees it.
struct PasteField {
    QLineEdit* edit = nullptr;
    std::string name;   // what the status bar calls it ("B3")
    int mirrorOf = -1;  // index of the field whose text this one repeats, or -1
};
using PastePanel = std::vector<PasteField>;

struct BlockPasteOutcome {
    bool block = false;   // the text was a block; false: paste it the usual way
    int misfits = 0;      // cells with no field to go to
    std::string problem;  // the status text when nothing was changed, else empty
};

// When text holds a TAB or a line break, spreads it over the fields of panel,
// its first non-empty cell going into field, one of them; each cell is read as
// a spreadsheet shows it (SpreadsheetCell.h) in the locale of
// decimalSeparator. Other text is left alone (block stays false).
BlockPasteOutcome PasteBlock(QLineEdit& field, const PastePanel& panel, const QString& text,
                             char decimalSeparator);

// A pasted text without a TAB or line break, read as one spreadsheet cell:
// the text to paste instead of it, or an empty string when it reads as itself.
QString PastedCellText(const QString& text, char decimalSeparator);

// Sends the Paste command of field's context menu to paste instead of the
// field's own paste.
void RoutePaste(QMenu& menu, QLineEdit& field, const std::function<void()>& paste);

// An event filter that takes over the ways a field takes a paste: the paste
// keys (Shift+Insert, Ctrl+V), the Paste item of the field's context menu and
// the middle button (the primary selection): a block is spread over the
// panel and reported to `pasted`; a single value is read as a spreadsheet
// cell and pasted. Everything runs under Guard.
class BlockPasteFilter final : public QObject {
public:
    // problem: the status text when a block changed nothing, else empty.
    using Pasted = std::function<void(QLineEdit* field, const std::string& problem)>;
    // The panel a watched field belongs to.
    using PanelOf = std::function<const PastePanel&(const QLineEdit* field)>;
    BlockPasteFilter(PanelOf panelOf, Pasted pasted, QObject* parent);

    // Installs the filter on an editable field.
    void Watch(QLineEdit* edit);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool PasteFromClipboard(QLineEdit* edit, QClipboard::Mode mode);  // false: no block, paste as usual

    PanelOf panelOf_;
    Pasted pasted_;
};

}  // namespace tarnela
