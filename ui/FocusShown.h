// Keyboard focus made visible on the buttons of a window, whatever the
// desktop's style draws for it (some draw nothing, some a frame in the
// highlight colour that hardly stands out from a dark window).
#pragma once

class QWidget;

namespace tarnela {

// A QFocusFrame, a ring in the window's text colour, round the button
// (push and tool buttons, choices, check and radio buttons) that has the
// keyboard's focus: by palette role, so black on a light desktop and white on
// a dark one.
void ShowKeyboardFocus(QWidget* window);

}  // namespace tarnela
