// Centring top-level windows by their outer size, the window manager's frame
// included.
#pragma once

#include <QRect>

#include <functional>

class QWidget;

namespace tarnela {

// The outer rectangle of a top-level window: its frame as the window manager
// reports it, or the frame it will most likely get while it has none yet.
QRect OuterRect(const QWidget* window);

// Centres `window` over the rectangle `area` returns: Left = area.left +
// area.width / 2 - outer width / 2 (each half truncated), Top likewise. Called
// while the window is being shown, before the window manager has framed it,
// the frame is assumed to be the last one seen; once the window is on the
// screen with its real frame, it is centred again if that frame differs.
void CentreOver(QWidget* window, const std::function<QRect()>& area);

}  // namespace tarnela
