// The main window's fixed geometry, colours and font. The sizes that differ
// from scheme to scheme sit in the scheme table of uMain.cpp.
#pragma once

#include <QColor>

#include <optional>

#include "Schemes.h"

namespace tarnela::mainlayout {

// A scheme's window size is given as an outer size that counts a frame of 6
// pixels across and 52 down (borders, caption and menu line). The client area
// is what remains; Qt's menu bar and the window manager's frame come on top
// of it.
inline constexpr int kFrameWidth = 6;
inline constexpr int kFrameHeight = 52;

inline constexpr Scheme kStartScheme = Scheme::S22;

inline constexpr int kToolBarHeight = 29;
inline constexpr int kToolButtonWidth = 24;
inline constexpr int kToolButtonHeight = 23;
inline constexpr int kToolSeparatorWidth = 8;
inline constexpr int kStatusBarHeight = 19;

// Fixed colours rather than the desktop theme's, so that the fields look and
// read the same on any theme: black text stays legible on each.
inline constexpr QRgb kWindowColour = 0xF0F0F0;         // button face: the window background
inline constexpr QRgb kInnerArgumentColour = 0xFFFFE1;  // tooltip yellow: A and B fields
inline constexpr QRgb kOuterArgumentColour = 0xD4DDE9;  // pale blue-grey: AA and BB fields
inline constexpr QRgb kResultColour = 0xE0E0E0;         // light grey: result fields
inline constexpr QRgb kTextColour = 0x000000;

// The background of a field by what it stands for; table values keep the
// style's.
constexpr std::optional<QRgb> FieldColour(Role role)
{
    switch (role) {
    case Role::InnerArgument: return kInnerArgumentColour;
    case Role::OuterArgument: return kOuterArgumentColour;
    case Role::Result: return kResultColour;
    case Role::TableValue: break;
    }
    return std::nullopt;
}
inline constexpr QRgb kEdgeColour = 0xA0A0A0;  // lines along the toolbar and the status bar

// The window font: Tahoma where installed, else the desktop's sans serif
// condensed (FormFont), both 11 pixels high.
inline constexpr const char* kFontFamily = "Tahoma";
inline constexpr int kFontPixelSize = 11;

}  // namespace tarnela::mainlayout
