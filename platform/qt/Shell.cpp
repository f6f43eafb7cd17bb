/*
 * Keeps one process-wide hook in a function-local static: ShellOpen() calls it when set, otherwise
 * the desktop; SetShellOpenHook() swaps it.
 */
#include "Shell.h"

#include <QDesktopServices>
#include <utility>

namespace tarnela {
namespace {
OpenUrlHook& hook()
{
    static OpenUrlHook h;
    return h;
}
}  // namespace

bool ShellOpen(const QUrl& url)
{
    if (const auto& h = hook()) return h(url);
    return QDesktopServices::openUrl(url);
}

OpenUrlHook SetShellOpenHook(OpenUrlHook h) { return std::exchange(hook(), std::move(h)); }

}  // namespace tarnela
