// The context menu of the window's entry fields.
#pragma once

class QLineEdit;
class QMenu;
class QPoint;

namespace tarnela {

// Qt's standard edit menu for `edit` (in Qt's translation of the program's
// language), in the field's font and without shortcut hints: the numeric
// fields discard Ctrl+Z, Ctrl+V, Ctrl+A and the like, so the menu must not
// advertise them. The commands are named "edit-undo", "edit-redo",
// "edit-cut", "edit-copy", "edit-paste", "edit-delete" and "select-all", so
// that an owner can find one (findChild<QAction*>) and change what it does.
// The caller owns the menu.
QMenu* CreateFieldContextMenu(QLineEdit* edit);

// Makes a right click (or the Menu key) on `edit` pop up that menu.
void UseFieldContextMenu(QLineEdit* edit);

}  // namespace tarnela
