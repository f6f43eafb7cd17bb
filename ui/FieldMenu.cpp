#include "FieldMenu.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>

#include "Application.h"

namespace tarnela {

namespace {

// Qt's own captions of its edit commands (translated as the menu shows them)
// and the object names given to them here.
struct Command {
    const char* caption;
    const char* name;
};
constexpr Command kCommands[] = {
    {"&Undo", "edit-undo"},   {"&Redo", "edit-redo"},    {"Cu&t", "edit-cut"},         {"&Copy", "edit-copy"},
    {"&Paste", "edit-paste"}, {"Delete", "edit-delete"}, {"Select All", "select-all"},
};

void StripShortcutsAndName(QMenu* menu)
{
    for (QAction* action : menu->actions()) {
        // Qt writes the hint after a tab: "В&ставить\tCtrl+V".
        QString text = action->text();
        if (const qsizetype tab = text.indexOf(u'\t'); tab >= 0) text.truncate(tab);
        action->setText(text);
        action->setShortcut(QKeySequence());
        action->setShortcutVisibleInContextMenu(false);
        for (const Command& command : kCommands)
            if (text == QLineEdit::tr(command.caption)) action->setObjectName(QLatin1String(command.name));
        if (QMenu* sub = action->menu()) StripShortcutsAndName(sub);
    }
}

}  // namespace

QMenu* CreateFieldContextMenu(QLineEdit* edit)
{
    QMenu* menu = edit->createStandardContextMenu();
    // A popup is a window of its own and would take the desktop's larger font.
    menu->setFont(edit->font());
    StripShortcutsAndName(menu);
    return menu;
}

void UseFieldContextMenu(QLineEdit* edit)
{
    edit->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(edit, &QWidget::customContextMenuRequested, edit, [edit](const QPoint& pos) {
        Guard([&] {
            QMenu* menu = CreateFieldContextMenu(edit);
            menu->setAttribute(Qt::WA_DeleteOnClose);
            menu->popup(edit->mapToGlobal(pos));
        });
    });
}

}  // namespace tarnela
