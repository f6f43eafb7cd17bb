// The fonts the forms are drawn with.
#pragma once

#include <QFont>
#include <QString>

namespace tarnela {

// family at pixelSize when it is installed. Otherwise the desktop's general
// font at its condensed width: the usual desktop faces run wider than the
// faces the forms are laid out for, and would not fit their fields.
QFont FormFont(const QString& family, int pixelSize);

// QFontDatabase::hasFamily(family), taken from the answer a start before
// wrote to the user's cache when nothing it depends on has changed since:
// asking the font configuration's substitution rules costs every start a
// noticeable share of its work. Without a usable cache it asks Qt. Needs the
// application object; application fonts must not have been added yet.
bool FamilyInstalled(const QString& family);

}  // namespace tarnela
