// The viewer's layout mode: the panel held still while a designer lays it
// out by hand. Gauges are dragged (moved), dragged by their bottom-right
// corner (sized; Shift keeps their shape) and nudged with the arrow keys;
// windows are dragged by their body (moved, window_pos) and their edges
// (sized, window_size); gauge lines are removed and added; every edit is
// one step of undo. The edits go to a PanelEdit of the panel's file, which
// saves it every other byte kept.
//
// Everything here works in the panel's screen pixels (the viewer turns
// window pixels into those) and writes the window's own coordinates, as its
// gauge lines hold them: a drag of d screen pixels in a window whose space
// is shown k screen pixels a unit moves the gauge by d / k units, rounded.
// The panel drawn is the one the viewer placed from config() after the
// last edit; a drag in progress moves only its outline.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "host/core/core.h"
#include "host/panel_files/panel_files.h"
#include "host/renderer/renderer.h"

constexpr int LAYOUT_GRID_UNITS = 10;     // the snap grid, in the window's units
constexpr int LAYOUT_HANDLE_PIXELS = 6;   // a corner or edge is taken this near, in screen pixels

class LayoutMode {
public:
    // The file edited: the viewer's panel file. False with why.
    bool open(const std::string& panel_file, std::string* error);
    bool is_open() const { return opened_; }
    PanelEdit& edit() { return edit_; }
    const PanelEdit& edit() const { return edit_; }

    // What lies at screen pixel x, y of the placed panel.
    enum class Part { none, gauge, gauge_corner, window_body, window_edge };
    struct Target {
        Part part = Part::none;
        std::string id;          // a gauge's
        int window = -1;         // index into config.windows
        int edges = 0;           // EDGE_* of a window edge
    };
    static constexpr int EDGE_LEFT = 1, EDGE_RIGHT = 2, EDGE_TOP = 4, EDGE_BOTTOM = 8;
    // handle: how near, in screen pixels, a corner or edge is taken. A
    // window's edge comes before the gauges along it; window_only passes
    // over the gauges (a window its gauges cover is moved so, with Ctrl).
    Target target_at(const Panel& panel, const PanelConfig& placed, int x, int y, int handle,
                     bool window_only = false) const;

    // The left button down at screen pixel x, y: what is there is selected
    // and the drag begins. False over nothing (the selection is cleared).
    bool press(const Panel& panel, const PanelConfig& placed, int x, int y, int handle, bool window_only = false);
    // The pointer at x, y while held; shift keeps a sized gauge's shape.
    void drag_to(int x, int y, bool shift);
    bool dragging() const { return drag_.part != Part::none; }
    // The drag ends: its edit is made (none when nothing moved). True when
    // the file's bytes changed; *status says what was done or why not.
    bool release(std::string* status);

    // The selected gauge moved by dx, dy units (the grid's step when snapping).
    bool nudge(int dx, int dy, std::string* status);
    bool remove_selected(std::string* status);
    // MODULE!GAUGE added in the window under screen pixel x, y (the main
    // panel's elsewhere), its top-left there; it is selected.
    bool add(const PanelConfig& placed, const std::string& module, const std::string& gauge, int x, int y,
             std::string* status);
    bool undo(std::string* status);
    bool redo(std::string* status);
    // Ctrl+S: the file written (overwrite: also over another's changes).
    // A file changed on disk asks for overwrite in *status and is left.
    bool save(bool overwrite, std::string* status);

    bool snap() const { return snap_; }
    void toggle_snap() { snap_ = !snap_; }
    const std::string& selected() const { return selected_; }
    void select(const std::string& id) { selected_ = id; }

    // The outlines to draw, in screen pixels: every window, then every
    // gauge, each with its line ("Window00 gauge07: MODULE!GAUGE, 20, 300").
    struct Outline {
        Rect area;
        std::string label;
        bool window = false, selected = false;
    };
    void outlines(const Panel& panel, const PanelConfig& placed, std::vector<Outline>& out) const;
    // The line shown for a gauge ("Window00 gauge07: ...") or a window
    // ("Window01: window_pos=..., window_size=..."), as the file holds it now.
    std::string gauge_label(const std::string& id) const;
    std::string window_label(int number) const;

    // A gauge line's area on the placed panel, in screen pixels.
    static std::optional<Rect> gauge_area(const Panel& panel, const PanelConfig& placed, const std::string& id);

private:
    struct Drag {
        Part part = Part::none;
        std::string id;
        int window = -1, edges = 0;
        int window_number = 0;            // its [WindowNN]
        int from_x = 0, from_y = 0;       // screen pixel of the press
        int to_x = 0, to_y = 0;           // and where the pointer is now
        bool shift = false;
        Rect start;                       // the thing's screen area at the press
        double scale_x = 1.0, scale_y = 1.0;   // screen pixels per unit of its window
        int units_x = 0, units_y = 0, units_w = 1, units_h = 1;   // a gauge's line at the press
        int screen_width = 1, screen_height = 1;
    };
    // What the drag would make of its gauge (units) or window (screen pixels).
    void dragged_gauge(int& x, int& y, int& width, int& height) const;
    Rect dragged_window() const;
    int snapped(int units) const;

    PanelEdit edit_;
    bool opened_ = false;
    bool snap_ = false;
    std::string selected_;
    Drag drag_;
};

// The gauges the modules folder's modules hold, "MODULE!TITLE" each, in
// file name order: what Insert offers. Loads the modules into the panel.
std::vector<std::string> module_gauge_list(Panel& panel);
