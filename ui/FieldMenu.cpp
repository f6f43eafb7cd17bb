#include "FieldMenu.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>

#include "Application.h"

namespace tarnela {

namespace {
void StripShortcuts(QMenu* menu) {
    for (QAction* action : menu->actions()) {
        // Qt writes the hint after a tab: "&Вставить\tCtrl+V".
        const QString text = action->text();
        if (const qsizetype tab = text.indexOf(u'\t'); tab >= 0) action->setText(text.left(tab));
        action->setShortcut(QKeySequence());
        action->setShortcutVisibleInContextMenu(false);
        if (QMenu* sub = action->menu()) StripShortcuts(sub);
    }
}
}  // namespace

QMenu* CreateFieldContextMenu(QLineEdit* edit) {
    QMenu* menu = edit->createStandardContextMenu();
    // A popup is a window of its own and would take the desktop's larger font.
    menu->setFont(edit->font());
    StripShortcuts(menu);
    return menu;
}

void UseFieldContextMenu(QLineEdit* edit) {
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
