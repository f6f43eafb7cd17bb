// Pasting a block copied from a spreadsheet into a panel of fields: the
// window's side of it. Where each cell goes is the engine's rule
// (SpreadsheetBlock.h); this finds the panel's fields, hands their places
// to it and puts the texts in.
#pragma once

#include <functional>

class QLineEdit;
class QMenu;
class QString;

namespace tarnela {

struct BlockPasteOutcome {
    bool block = false;  // the text was a block; false: paste it the usual way
    int misfits = 0;     // cells that did not fit; when > 0 nothing was changed
};

// When text holds a TAB or a line break, spreads it over the fields of the
// panel that holds field, its first non-empty cell going into field itself.
// Other text is left alone (block stays false).
BlockPasteOutcome PasteBlock(QLineEdit& field, const QString& text);

// Sends the Paste command of field's context menu to paste instead of the
// field's own paste.
void RoutePaste(QMenu& menu, QLineEdit& field, const std::function<void()>& paste);

}  // namespace tarnela
