#include "BlockPaste.h"

#include <QAction>
#include <QClipboard>
#include <QChildEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QString>

#include <string>
#include <utility>
#include <vector>

#include "Application.h"
#include "ClipboardTable.h"
#include "FormatSettings.h"
#include "SpreadsheetBlock.h"
#include "SpreadsheetCell.h"

namespace tarnela {

BlockPasteOutcome PasteBlock(QLineEdit& field, const PastePanel& panel, const QString& text,
                             char decimalSeparator)
{
    const std::string utf8 = text.toStdString();
    if (!IsBlockText(utf8)) return {};

    // The panel's fields at their places; the grid is made of those places.
    std::vector<GridField> grid;
    int anchor = -1;
    for (const PasteField& each : panel) {
        if (each.edit == &field) anchor = static_cast<int>(grid.size());
        grid.push_back({each.edit->x(), each.edit->y(), each.edit->isReadOnly(), each.mirrorOf});
    }

    const BlockPlan plan = PlaceBlock(grid, anchor, ReadBlockCells(ParseBlock(utf8), decimalSeparator));
    if (plan.misfits > 0) return {true, plan.misfits, BlockMisfitMessage(plan.misfits)};
    if (plan.clashes > 0)
        return {true, 0,
                BlockClashMessage(panel[std::size_t(plan.clashField)].name,
                                  panel[std::size_t(plan.clashSource)].name)};
    for (const CellPlacement& placement : plan.placements) {
        QLineEdit* edit = panel[std::size_t(placement.field)].edit;
        const QString cell = QString::fromStdString(placement.text);
        if (edit->text() == cell) continue;
        // Replaced as a paste replaces a selection, so that each field's Undo
        // brings its old text back. A mirror's twin follows by its change signal.
        edit->selectAll();
        edit->insert(cell);
        // The other fields show their new texts from the start; the one pasted
        // into keeps its caret after the text, as after any paste.
        if (edit != &field) edit->setCursorPosition(0);
    }
    return {true, 0, {}};
}

QString PastedCellText(const QString& text, char decimalSeparator)
{
    const std::string utf8 = text.toStdString();
    const std::string read = CellToFieldText(utf8, decimalSeparator, CellSource::Clipboard);
    return read == utf8 ? QString() : QString::fromStdString(read);
}

void RoutePaste(QMenu& menu, QLineEdit& field, const std::function<void()>& paste)
{
    // The field's Paste item is the action wired to its paste slot: found by
    // its connection, whatever language its text is in. Qt has wired it by
    // name and by function pointer in different versions.
    for (QAction* action : menu.actions()) {
        const bool wired = QObject::disconnect(action, &QAction::triggered, &field, &QLineEdit::paste) ||
                           QObject::disconnect(action, SIGNAL(triggered()), &field, SLOT(paste()));
        if (wired) QObject::connect(action, &QAction::triggered, &field, [paste] { paste(); });
    }
}

BlockPasteFilter::BlockPasteFilter(PanelOf panelOf, Pasted pasted, QObject* parent)
    : QObject(parent), panelOf_(std::move(panelOf)), pasted_(std::move(pasted))
{
}

void BlockPasteFilter::Watch(QLineEdit* edit) { edit->installEventFilter(this); }

bool BlockPasteFilter::eventFilter(QObject* watched, QEvent* event)
{
    auto* edit = qobject_cast<QLineEdit*>(watched);
    if (!edit) return false;
    bool consumed = false;
    switch (event->type()) {
    case QEvent::KeyPress:
        // Shift+Insert and Ctrl+V (which arrives with a control character).
        if (static_cast<QKeyEvent*>(event)->matches(QKeySequence::Paste))
            Guard([&] { consumed = PasteFromClipboard(edit, QClipboard::Clipboard); });
        break;
    case QEvent::MouseButtonRelease: {
        // The middle button pastes the primary selection: the same path,
        // so that a block never lands in one field with its TABs and line
        // ends. The press before it has put the caret under the pointer.
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::MiddleButton && !edit->isReadOnly() &&
            QGuiApplication::clipboard()->supportsSelection())
            Guard([&] {
                if (!PasteFromClipboard(edit, QClipboard::Selection)) {
                    // Any other text goes in as the field itself would put it.
                    edit->deselect();
                    edit->insert(QGuiApplication::clipboard()->text(QClipboard::Selection));
                }
                consumed = true;
            });
        break;
    }
    case QEvent::ChildPolished:
        // The field's context menu is its child, polished just before it
        // shows, its items in place: whoever built it, its Paste item is
        // sent through the block paste here.
        if (auto* menu = qobject_cast<QMenu*>(static_cast<QChildEvent*>(event)->child())) {
            Guard([&] {
                RoutePaste(*menu, *edit, [this, edit] {
                    Guard([&] {
                        if (!PasteFromClipboard(edit, QClipboard::Clipboard)) edit->paste();
                    });
                });
            });
        }
        break;
    default: break;
    }
    return consumed;
}

bool BlockPasteFilter::PasteFromClipboard(QLineEdit* edit, QClipboard::Mode mode)
{
    const QString text = ClipboardTableText(mode);
    const char separator = DecimalSeparator();
    const BlockPasteOutcome outcome = PasteBlock(*edit, panelOf_(edit), text, separator);
    if (outcome.block) {
        if (pasted_) pasted_(edit, outcome.problem);
        return true;
    }
    // One value copied from a spreadsheet ("1 234,5", "12.5", "10%") goes in
    // as the field text it stands for, as a paste does (Undo takes it back).
    const QString read = PastedCellText(text, separator);
    if (read.isEmpty() || edit->isReadOnly()) return false;
    // The middle button pastes at the pointer; it replaces no selection.
    if (mode == QClipboard::Selection) edit->deselect();
    edit->insert(read);
    return true;
}

}  // namespace tarnela
