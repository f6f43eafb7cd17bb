// How the window tests name a scheme's controls: the key "10" … "22" in the
// panel "Inter22", the menu item "nInter22", the toolbar button "tbInter22"
// and the prefix "ed22_" of the panel's fields.
#pragma once

#include <QString>

#include "Schemes.h"

namespace guitest {

// The key is the engine's name of the scheme without the dash.
inline QString Key(tarnela::Scheme s)
{
    QString key = QString::fromLatin1(tarnela::GetScheme(s).name);
    key.remove(u'-');
    return key;
}
inline QString Prefix(tarnela::Scheme s) { return QStringLiteral("ed") + Key(s) + u'_'; }

}  // namespace guitest
