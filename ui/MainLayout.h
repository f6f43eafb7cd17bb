// The main window's fixed geometry, colours and font: every number the window
// is laid out with at run time lives here.
#pragma once

#include <QColor>

#include <array>

#include "Schemes.h"

namespace tarnela::mainlayout {

// Each scheme's window was designed with an outer size that includes a frame
// of 6 pixels across and 52 down (borders, caption and menu line). The client
// area is what remains; Qt's menu bar and the window manager's frame come on
// top of it.
inline constexpr int kFrameWidth = 6;
inline constexpr int kFrameHeight = 52;

struct SchemeGeometry {
    Scheme scheme;
    int outerWidth, outerHeight;  // as designed, frame included
    int buttonLeft, buttonTop;    // bInterpolate in the client area
    constexpr int clientWidth() const { return outerWidth - kFrameWidth; }
    constexpr int clientHeight() const { return outerHeight - kFrameHeight; }
};

inline constexpr std::array<SchemeGeometry, 5> kSchemeGeometry{{
    {Scheme::S10, 264, 243, 67, 138},
    {Scheme::S11, 264, 264, 67, 160},
    {Scheme::S20, 317, 232, 94, 128},
    {Scheme::S21, 372, 288, 122, 184},
    {Scheme::S22, 426, 336, 149, 232},
}};

constexpr const SchemeGeometry& GeometryOf(Scheme scheme) {
    for (const auto& g : kSchemeGeometry)
        if (g.scheme == scheme) return g;
    return kSchemeGeometry.back();
}

inline constexpr Scheme kStartScheme = Scheme::S22;

inline constexpr int kToolBarHeight = 29;
inline constexpr int kToolButtonWidth = 24;
inline constexpr int kToolButtonHeight = 23;
inline constexpr int kToolSeparatorWidth = 8;
inline constexpr int kToolImageSize = 16;
inline constexpr int kStatusBarHeight = 19;

// Fixed stand-ins for the designer's system colours, chosen to read the same
// way on any desktop theme: black text stays legible on each.
inline constexpr QRgb kWindowColour = 0xF0F0F0;      // button face: the window background
inline constexpr QRgb kInnerArgumentColour = 0xFFFFE1;  // tooltip yellow: A and B fields
inline constexpr QRgb kOuterArgumentColour = 0xD4DDE9;  // pale blue-grey: AA and BB fields
inline constexpr QRgb kResultColour = 0xE0E0E0;      // light grey: result fields
inline constexpr QRgb kTextColour = 0x000000;
inline constexpr QRgb kEdgeColour = 0xA0A0A0;  // lines along the toolbar and the status bar

// The window font: Tahoma where installed, else the desktop's sans serif, both
// 11 pixels high.
inline constexpr const char* kFontFamily = "Tahoma";
inline constexpr int kFontPixelSize = 11;
inline constexpr int kSubstituteFontStretch = 75;  // QFont::Condensed

}  // namespace tarnela::mainlayout
