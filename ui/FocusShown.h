// Keyboard focus made visible on the buttons of a window, whatever the
// desktop's style draws for it (some draw nothing).
#pragma once

class QWidget;

namespace tarnela {

// Push buttons get a frame in the highlight colour while focused; the other
// buttons (tool buttons, choices, check and radio buttons) a QFocusFrame, a
// ring in the window's text colour round the one that has the focus. Both by
// palette role, so on light and dark desktops alike. Call once the window's
// buttons are all made.
void ShowKeyboardFocus(QWidget* window);

}  // namespace tarnela
