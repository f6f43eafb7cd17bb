// Hands an address to the desktop: the default browser for a web page, the
// mail program for a mailto: link.  Tests put a hook in its place so that
// nothing is started.
#pragma once

#include <QUrl>
#include <functional>

namespace tarnela {

using OpenUrlHook = std::function<bool(const QUrl&)>;

// Opens `url` with the desktop's default handler (or the hook, if one is set).
// The result says whether the desktop accepted it; callers may ignore it.
bool ShellOpen(const QUrl& url);

// Replaces the handler; an empty hook restores the desktop's.  Returns the
// previous hook.
OpenUrlHook SetShellOpenHook(OpenUrlHook hook);

}  // namespace tarnela
