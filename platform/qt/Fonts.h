// The fonts the forms are drawn with.
#pragma once

#include <QFont>
#include <QString>

namespace tarnela {

// family at pixelSize when it is installed. Otherwise the desktop's general
// font at its condensed width: the usual desktop faces run wider than the
// faces the forms are laid out for, and would not fit their fields.
QFont FormFont(const QString& family, int pixelSize);

}  // namespace tarnela
