// The shape of the screen a panel was made for, which the viewer lays it
// out on (render and run take the screen they are given).
//
// 4:3, the screens of the simulator's time, unless the main panel is sized
// to the whole screen (window_size=1,1 or within a hundredth of it) and its
// background bitmap (file=, else the first file_WIDTH=) or else its
// size_mm=W,H has another shape: a panel made for that screen, whose
// artwork and coordinates would be stretched on any other. window_size
// with the width alone keeps the window's own shape on any screen, so it
// says nothing about the screen's.
#pragma once

#include "panel_config.h"

struct ScreenShape {
    int width = 4, height = 3;   // a ratio, in whole numbers (a bitmap's pixels, say)

    double aspect() const { return double(width) / height; }
};

// Reads no more of the main panel's bitmap than its header; a bitmap that
// is missing or unreadable leaves the shape to size_mm (place_panel says
// what is wrong with it).
ScreenShape panel_screen_shape(const PanelConfig& config);

// The screen a panel is laid out on when none is given: 768 high, as the
// simulator's screens were, in the panel's shape (1024x768 at 4:3), no
// side over PLACED_SIDE_MAX.
void default_screen(const ScreenShape& shape, int& width, int& height);

// The largest screen of that shape, in whole pixels, within width x height
// (at least 1 x 1).
void fit_screen(const ScreenShape& shape, int width, int height, int& fitted_width, int& fitted_height);
