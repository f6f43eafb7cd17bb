// How the window tests name a scheme's controls: the key "10" … "22" in the
// panel "Inter22", the menu item "nInter22", the toolbar button "tbInter22"
// and the prefix "ed22_" of the panel's fields.
#pragma once

#include <QString>

#include <array>

#include "Schemes.h"

namespace guitest {

inline constexpr std::array<const char*, tarnela::kAllSchemes.size()> kSchemeKeys{"10", "11", "20", "21",
                                                                                  "22"};

inline QString Key(tarnela::Scheme s)
{
    return QString::fromLatin1(kSchemeKeys[static_cast<std::size_t>(s)]);
}
inline QString Prefix(tarnela::Scheme s) { return QStringLiteral("ed") + Key(s) + u'_'; }

}  // namespace guitest
