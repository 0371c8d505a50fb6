// Panel windows as a pilot handles them in the viewer: a shown window
// (not the main panel) is dragged by its background, anywhere that is not
// a click area, and closed with the close box in its top right corner,
// shown while the pointer is over the window. A window moves with its
// gauges and placeholders and stays on the screen; a closed window is
// hidden through the host's window toggle, as a toggle gauge or key would.
#pragma once

#include "host/core/core.h"
#include "host/panel_files/panel_files.h"

constexpr int CLOSE_BOX_PIXELS = 16;   // a side, in window pixels, whatever the zoom

// The topmost shown window at screen pixel x, y (the main panel included),
// as an index into config.windows; -1 over none.
int window_at(const Panel& panel, const PanelConfig& config, int x, int y);

// Moves window index's top-left to x, y, held so that the whole window
// stays on the config's screen (at its top-left when larger); its gauges
// and placeholders move with it. The main panel does not move.
void move_window(Panel& panel, PanelConfig& config, size_t index, int x, int y);

class WindowMover {
public:
    WindowMover(Panel& panel, PanelConfig& config) : panel_(panel), config_(config) {}

    // The left button went down at screen pixel x, y over window index's
    // background: the drag begins, and the window comes to the front.
    void grab(size_t index, int x, int y);
    // The pointer at screen pixel x, y while held (anywhere).
    void drag_to(int x, int y);
    void release() { index_ = -1; }
    bool dragging() const { return index_ >= 0; }
    int index() const { return index_; }

private:
    Panel& panel_;
    PanelConfig& config_;
    int index_ = -1;
    int grab_dx_ = 0, grab_dy_ = 0;   // from the window's top-left to the grab
};
