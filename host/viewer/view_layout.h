// Where the panel sits in the viewer's window, and which gauge a point of
// the panel falls on.
//
// The panel picture is fitted into the window's panel area keeping its
// shape, centred. A window pixel maps to a picture pixel the way the host
// scales a placed picture from its bitmap (picture pixel = window offset x
// picture size / shown size, rounded down), and a picture pixel is panel
// pixel minus the picture's origin; a panel pixel minus a gauge's x, y is
// the gauge's placed pixel, which pointer events take.
#pragma once

#include "host/core/core.h"
#include "host/panel_files/panel_files.h"
#include "host/renderer/renderer.h"

struct ViewRect {
    int x = 0, y = 0, width = 0, height = 0;

    bool contains(int px, int py) const { return px >= x && px < x + width && py >= y && py < y + height; }
};

struct ViewLayout {
    int picture_width = 1, picture_height = 1;   // the panel picture
    int origin_x = 0, origin_y = 0;              // panel pixel of the picture's top-left
    ViewRect shown;                              // where the picture is drawn in the window

    // Fits the picture into area (window pixels).
    static ViewLayout fit(int picture_width, int picture_height, int origin_x, int origin_y, const ViewRect& area);

    // False outside the shown picture.
    bool window_to_panel(int window_x, int window_y, int& panel_x, int& panel_y) const;
    // Any window pixel, also outside the picture (a drag that leaves it).
    void window_to_panel_unclipped(int window_x, int window_y, int& panel_x, int& panel_y) const;
    // The window pixel at the top-left of a panel pixel.
    void panel_to_window(int panel_x, int panel_y, int& window_x, int& window_y) const;
};

// The gauge on top at panel pixel x, y, in the order the panel is painted
// (the shown windows in painting order, then gauges of windows the
// configuration does not name); a shown window hides what lies under it.
// Null where no gauge is.
PlacedGauge* gauge_at(const Panel& panel, const PanelConfig* config, int x, int y);
