#include "BlockPaste.h"

#include <QAction>
#include <QClipboard>
#include <QChildEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QString>

#include <string>
#include <utility>
#include <vector>

#include "Application.h"
#include "FormatSettings.h"
#include "SpreadsheetBlock.h"
#include "SpreadsheetCell.h"

namespace tarnela {

namespace {

// "A3" for "ed22_A3": the name without the scheme prefix.
QString OperandOf(const QLineEdit& edit) {
    const QString name = edit.objectName();
    return name.mid(name.indexOf(u'_') + 1);
}

}  // namespace

BlockPasteOutcome PasteBlock(QLineEdit& field, const QString& text, char decimalSeparator) {
    const std::string utf8 = text.toStdString();
    if (!IsBlockText(utf8)) return {};
    QWidget* panel = field.parentWidget();
    if (!panel) return {};

    // The panel's fields at their places; the grid is made of those places.
    const QList<QLineEdit*> edits = panel->findChildren<QLineEdit*>(Qt::FindDirectChildrenOnly);
    std::vector<GridField> grid;
    int anchor = -1;
    for (const QLineEdit* edit : edits) {
        if (edit == &field) anchor = static_cast<int>(grid.size());
        grid.push_back({edit->x(), edit->y(), edit->isReadOnly(), -1});
    }
    for (qsizetype i = 0; i < edits.size(); ++i) {
        const std::string source(MirrorSource(OperandOf(*edits[i]).toStdString()));
        if (source.empty()) continue;
        for (qsizetype j = 0; j < edits.size(); ++j)
            if (OperandOf(*edits[j]).toStdString() == source) grid[std::size_t(i)].mirrorOf = static_cast<int>(j);
    }

    const BlockPlan plan = PlaceBlock(grid, anchor, ReadBlockCells(ParseBlock(utf8), decimalSeparator));
    if (plan.misfits > 0) return {true, plan.misfits, BlockMisfitMessage(plan.misfits)};
    if (plan.clashes > 0)
        return {true, 0,
                BlockClashMessage(OperandOf(*edits[plan.clashField]).toStdString(),
                                  OperandOf(*edits[plan.clashSource]).toStdString())};
    for (const CellPlacement& placement : plan.placements) {
        QLineEdit* edit = edits[placement.field];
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

QString PastedCellText(const QString& text, char decimalSeparator) {
    const std::string utf8 = text.toStdString();
    const std::string read = CellToFieldText(utf8, decimalSeparator, CellSource::Clipboard);
    return read == utf8 ? QString() : QString::fromStdString(read);
}

void RoutePaste(QMenu& menu, QLineEdit& field, const std::function<void()>& paste) {
    // The field's Paste item is the action wired to its paste slot: found by
    // its connection, whatever language its text is in. Qt has wired it by
    // name and by function pointer in different versions.
    for (QAction* action : menu.actions()) {
        const bool wired = QObject::disconnect(action, &QAction::triggered, &field, &QLineEdit::paste) ||
                           QObject::disconnect(action, SIGNAL(triggered()), &field, SLOT(paste()));
        if (wired) QObject::connect(action, &QAction::triggered, &field, [paste] { paste(); });
    }
}

BlockPasteFilter::BlockPasteFilter(Pasted pasted, QObject* parent) : QObject(parent), pasted_(std::move(pasted)) {}

void BlockPasteFilter::Watch(QLineEdit* edit) { edit->installEventFilter(this); }

bool BlockPasteFilter::eventFilter(QObject* watched, QEvent* event) {
    auto* edit = qobject_cast<QLineEdit*>(watched);
    if (!edit) return false;
    bool consumed = false;
    switch (event->type()) {
    case QEvent::KeyPress: {
        // Shift+Insert carries no character. Ctrl+V arrives as one, and the
        // numeric fields discard it: it stays a paste that does nothing.
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->matches(QKeySequence::Paste) && key->text().isEmpty())
            Guard([&] { consumed = PasteFromClipboard(edit); });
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
                        if (!PasteFromClipboard(edit)) edit->paste();
                    });
                });
            });
        }
        break;
    default:
        break;
    }
    return consumed;
}

bool BlockPasteFilter::PasteFromClipboard(QLineEdit* edit) {
    const QString text = QGuiApplication::clipboard()->text();
    const char separator = DecimalSeparator();
    const BlockPasteOutcome outcome = PasteBlock(*edit, text, separator);
    if (outcome.block) {
        if (pasted_) pasted_(edit, outcome.problem);
        return true;
    }
    // One value copied from a spreadsheet ("1 234,5", "12.5", "10%") goes in
    // as the field text it stands for, as a paste does (Undo takes it back).
    const QString read = PastedCellText(text, separator);
    if (read.isEmpty() || edit->isReadOnly()) return false;
    edit->insert(read);
    return true;
}

}  // namespace tarnela
