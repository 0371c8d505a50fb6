/*
 * Turns presses, drags and keys over the placed panel into edits of the panel's file. press()
 * finds what lies under the pointer and records it in drag_ with the scales and sizes of that
 * moment; drag_to() changes only that record; release() works out the result and makes a single
 * edit through edit_. While the drag lasts, outlines() shows the coming result through the same
 * dragged_gauge() and dragged_window(). Screen positions come from the placed config handed in,
 * but labels, nudges and removals read the lines held by edit_.
 */
#include "layout_mode.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "host/core/core.h"

namespace {

// Halves go away from zero, 2.5 to 3 and -2.5 to -3, so equal drags left and right move a gauge
// equally far.
int round_units(double value) { return static_cast<int>(std::lround(value)); }

// A window 512 pixels wide showing a space of 1024 units gives 0.5. A space of zero or less gives
// 1.0, one pixel a unit, which avoids the division.
double scale_x_of(const PanelWindowConfig& window) {
    return window.space_width > 0 ? double(window.screen.width) / window.space_width : 1.0;
}
double scale_y_of(const PanelWindowConfig& window) {
    return window.space_height > 0 ? double(window.screen.height) / window.space_height : 1.0;
}

// The main window counts as shown without the panel being asked.
bool shown(const Panel& panel, const PanelWindowConfig& window) { return window.main() || panel.window_shown(window.ident); }

Rect screen_rect(const ScreenRect& area) { return {area.x, area.y, area.width, area.height}; }

// Right and bottom are outside: x 10 with width 5 holds 10 to 14, so two areas side by side do not
// both claim the pixel where they meet.
bool inside(const Rect& area, int x, int y) { return x >= area.x && x < area.right() && y >= area.y && y < area.bottom(); }

// The configured line of an id in the placed config, and its window's index.
const PanelGaugeLine* placed_line(const PanelConfig& placed, const std::string& id, size_t* index) {
    // The first match in file order wins. The pointer returned leads into placed and is good only
    // while that config stays as it is; *index is written only on a match.
    for (size_t w = 0; w < placed.windows.size(); ++w)
        for (const PanelGaugeLine& line : placed.windows[w].gauges)
            if (panel_gauge_id(placed.windows[w], line) == id) {
                if (index != nullptr) *index = w;
                return &line;
            }
    return nullptr;
}

// Three significant digits, 0.33333 as 0.333. This shortens the label only; the edit in release()
// gets the full value.
std::string fraction(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3g", value);
    return text;
}

}  // namespace

bool LayoutMode::open(const std::string& panel_file, std::string* error) {
    opened_ = edit_.open(panel_file, error);
    return opened_;
}

std::optional<Rect> LayoutMode::gauge_area(const Panel& panel, const PanelConfig& placed, const std::string& id) {
    // A loaded gauge answers with its area on the panel, so its line is not needed at all.
    if (const PlacedGauge* gauge = panel.find_gauge(id)) return Rect{gauge->x, gauge->y, gauge->width, gauge->height};
    // Not loaded: its placeholder, found where the line places it.
    size_t index = 0;
    const PanelGaugeLine* line = placed_line(placed, id, &index);
    if (line == nullptr) return std::nullopt;
    const PanelWindowConfig& window = placed.windows[index];
    // The search below compares exactly, so a position one pixel off finds no placeholder. A
    // window at 100 with scale 0.5 puts a line at x 30 on pixel 115.
    int x = window.screen.x + round_units(line->x * scale_x_of(window));
    int y = window.screen.y + round_units(line->y * scale_y_of(window));
    std::string label = line->module + "!" + line->gauge;
    // The position is compared as well as the label because one gauge may be placed more than
    // once.
    for (const PanelPlaceholder& box : window.placeholders)
        if (box.label == label && box.area.x == x && box.area.y == y) return screen_rect(box.area);
    return std::nullopt;
}

LayoutMode::Target LayoutMode::target_at(const Panel& panel, const PanelConfig& placed, int x, int y, int handle,
                                         bool window_only) const {
    Target target;
    // The selected gauge's corner first: it may lie under another gauge.
    if (!selected_.empty() && !window_only)
        if (auto area = gauge_area(panel, placed, selected_)) {
            // The square reaches past the gauge on both sides of its corner: with handle 6 and a
            // corner at 200, 100 it takes x 194 to 205 and y 94 to 105.
            Rect corner{area->right() - handle, area->bottom() - handle, 2 * handle, 2 * handle};
            // The window stays -1 here; press() finds it again from the id.
            if (inside(corner, x, y)) return {Part::gauge_corner, selected_, -1, 0};
        }
    // Topmost window first, its last gauge line (painted last) first.
    for (auto order = placed.paint_order.rbegin(); order != placed.paint_order.rend(); ++order) {
        const PanelWindowConfig& window = placed.windows[*order];
        if (!shown(panel, window)) continue;
        Rect body = screen_rect(window.screen);
        // Grown by handle so that an edge can be taken from just outside the window. A pixel
        // beyond this is left to the windows below, even if a gauge sticks out that far.
        Rect reach{body.x - handle, body.y - handle, body.width + 2 * handle, body.height + 2 * handle};
        if (!inside(reach, x, y)) continue;
        // An edge before the gauges, which may lie along it.
        int edges = 0;
        // The bits add up near a corner: close to the left and the top gives 1 + 4 = 5, and the
        // drag then sizes both ways. With handle 6 a left side at 100 is taken from 95 to 105.
        if (std::abs(x - body.x) < handle) edges |= EDGE_LEFT;
        if (std::abs(x - body.right()) < handle) edges |= EDGE_RIGHT;
        if (std::abs(y - body.y) < handle) edges |= EDGE_TOP;
        if (std::abs(y - body.bottom()) < handle) edges |= EDGE_BOTTOM;
        if (edges != 0) return {Part::window_edge, "", static_cast<int>(*order), edges};
        for (auto line = window.gauges.rbegin(); !window_only && line != window.gauges.rend(); ++line) {
            std::string id = panel_gauge_id(window, *line);
            auto area = gauge_area(panel, placed, id);
            // A gauge without an area is neither loaded nor has a placeholder, so there is nothing
            // on screen to take.
            if (!area || !inside(*area, x, y)) continue;
            // Only the inner square counts for a gauge not selected yet, as the test above has
            // already put the pointer inside its area.
            Rect corner{area->right() - handle, area->bottom() - handle, handle, handle};
            return {inside(corner, x, y) ? Part::gauge_corner : Part::gauge, id, static_cast<int>(*order), 0};
        }
        // The search ends at the topmost body, so nothing in a window beneath can be picked
        // through it.
        if (inside(body, x, y)) {
            // The main panel stays where the screen holds it; only its edges size it.
            if (window.main()) return target;
            return {Part::window_body, "", static_cast<int>(*order), 0};
        }
    }
    return target;
}

bool LayoutMode::press(const Panel& panel, const PanelConfig& placed, int x, int y, int handle, bool window_only) {
    Target target = target_at(panel, placed, x, y, handle, window_only);
    // A drag still open is dropped without an edit before the new one is recorded.
    drag_ = {};
    if (target.part == Part::none) {
        selected_.clear();
        return false;
    }
    drag_.part = target.part;
    drag_.id = target.id;
    drag_.edges = target.edges;
    // Both ends start at the press, so a click without a move is told from a drag in release() by
    // comparing them.
    drag_.from_x = drag_.to_x = x;
    drag_.from_y = drag_.to_y = y;
    // Held at 1 or more because release() divides by them.
    drag_.screen_width = std::max(1, placed.screen_width);
    drag_.screen_height = std::max(1, placed.screen_height);
    if (target.part == Part::gauge || target.part == Part::gauge_corner) {
        size_t index = 0;
        // Looked up by id again, since a target found by the selected gauge's corner carries no
        // window index.
        const PanelGaugeLine* line = placed_line(placed, target.id, &index);
        auto area = gauge_area(panel, placed, target.id);
        if (line == nullptr || !area) return drag_ = {}, false;
        const PanelWindowConfig& window = placed.windows[index];
        drag_.window = static_cast<int>(index);
        drag_.start = *area;
        // The scales are kept from the press, so the whole drag is measured by one factor.
        drag_.scale_x = scale_x_of(window);
        drag_.scale_y = scale_y_of(window);
        drag_.units_x = line->x;
        drag_.units_y = line->y;
        // A line without a size has the size the gauge was placed at.
        drag_.units_w = line->width.value_or(std::max(1, round_units(area->width / drag_.scale_x)));
        drag_.units_h = line->height.value_or(std::max(1, round_units(area->height / drag_.scale_y)));
        selected_ = target.id;
    } else {
        drag_.window = target.window;
        drag_.start = screen_rect(placed.windows[static_cast<size_t>(target.window)].screen);
        // The index is good only for the placed config; edit_ is asked by this number.
        drag_.window_number = placed.windows[static_cast<size_t>(target.window)].number;
        // With a window taken no gauge is selected, so nudge() and remove_selected() have nothing
        // to act on.
        selected_.clear();
    }
    return true;
}

void LayoutMode::drag_to(int x, int y, bool shift) {
    // Pointer moves also come with no button held; those change nothing.
    if (!dragging()) return;
    drag_.to_x = x;
    drag_.to_y = y;
    drag_.shift = shift;
}

// To the nearest multiple of the grid: 14 gives 10, 15 gives 20 and -15 gives -20. Without
// snapping the value passes through.
int LayoutMode::snapped(int units) const {
    if (!snap_) return units;
    return static_cast<int>(std::lround(units / double(LAYOUT_GRID_UNITS))) * LAYOUT_GRID_UNITS;
}

void LayoutMode::dragged_gauge(int& x, int& y, int& width, int& height) const {
    // Measured from the press each time, not added up move by move, so rounding errors cannot
    // gather. 25 pixels at scale 0.5 are 50 units.
    int dx = round_units((drag_.to_x - drag_.from_x) / drag_.scale_x);
    int dy = round_units((drag_.to_y - drag_.from_y) / drag_.scale_y);
    x = drag_.units_x, y = drag_.units_y, width = drag_.units_w, height = drag_.units_h;
    if (drag_.part == Part::gauge) {
        // The position is snapped, not the distance: a gauge at 13 dragged by 4 goes to 17 and
        // lands on 20, so it ends on the grid wherever it began.
        x = snapped(x + dx);
        y = snapped(y + dy);
        return;
    }
    // The right edge is snapped, not the width: x 13 and width 40 dragged by 5 put the edge at 58,
    // which snaps to 60 and gives width 47. The size cannot fall below 1.
    width = std::max(1, snapped(drag_.units_x + drag_.units_w + dx) - drag_.units_x);
    height = std::max(1, snapped(drag_.units_y + drag_.units_h + dy) - drag_.units_y);
    if (drag_.shift) {
        // The shape kept: the side that moved further leads.
        double across = double(width) / drag_.units_w, down = double(height) / drag_.units_h;
        // A gauge of 100 by 50 dragged to 150 by 60 has 1.5 across and 1.2 down; 1.5 moved further
        // from 1, so it becomes 150 by 75. Snapping came before this, so the side that follows may
        // end off the grid.
        double factor = std::abs(across - 1.0) >= std::abs(down - 1.0) ? across : down;
        width = std::max(1, round_units(drag_.units_w * factor));
        height = std::max(1, round_units(drag_.units_h * factor));
    }
}

Rect LayoutMode::dragged_window() const {
    int dx = drag_.to_x - drag_.from_x, dy = drag_.to_y - drag_.from_y;
    Rect area = drag_.start;
    if (drag_.part == Part::window_body) return {area.x + dx, area.y + dy, area.width, area.height};
    int left = area.x, top = area.y, right = area.right(), bottom = area.bottom();
    // A side stops one pixel short of the opposite one: with left 100 and right 300, a drag of 250
    // gives 299 and a width of 1, never a window turned inside out. Windows do not snap.
    if (drag_.edges & EDGE_LEFT) left = std::min(left + dx, right - 1);
    if (drag_.edges & EDGE_RIGHT) right = std::max(right + dx, left + 1);
    if (drag_.edges & EDGE_TOP) top = std::min(top + dy, bottom - 1);
    if (drag_.edges & EDGE_BOTTOM) bottom = std::max(bottom + dy, top + 1);
    return {left, top, right - left, bottom - top};
}

bool LayoutMode::release(std::string* status) {
    if (!dragging()) return false;
    // The copy outlives drag_, which each branch clears before its edit, so that no path out
    // leaves a drag open.
    Drag drag = drag_;
    bool moved = drag.to_x != drag.from_x || drag.to_y != drag.from_y;
    std::string error;
    bool done = false;
    if (moved && (drag.part == Part::gauge || drag.part == Part::gauge_corner)) {
        int x, y, width, height;
        // This reads drag_, so it has to run before drag_ is cleared.
        dragged_gauge(x, y, width, height);
        drag_ = {};
        const PanelGaugeLine* line = edit_.gauge(drag.id);
        if (line == nullptr) return *status = "no gauge " + drag.id, false;
        if (drag.part == Part::gauge) {
            // A drag that snaps back to where it began makes no edit and so no step of undo;
            // *status is left alone.
            if (x == line->x && y == line->y) return false;
            done = edit_.move_gauge(drag.id, x, y, &error);
        } else {
            // A line without a size compares unequal to any number, so sizing it writes a size
            // even when the numbers match the area it was placed at.
            if (line->width == width && line->height == height) return false;
            done = edit_.size_gauge(drag.id, width, height, &error);
        }
        // Read after the edit, so the label carries the new numbers.
        if (done) *status = gauge_label(drag.id);
    } else if (moved) {
        Rect area = dragged_window();
        drag_ = {};
        // Fractions of the screen, as window_pos and window_size hold them.
        std::optional<std::pair<double, double>> position, size;
        double sw = drag.screen_width, sh = drag.screen_height;
        // Only what changed is given: the right edge changes the size alone, the left edge both.
        // Pixel 960 of a screen 1920 wide is held as 0.5.
        if (area.x != drag.start.x || area.y != drag.start.y) position = std::make_pair(area.x / sw, area.y / sh);
        if (area.width != drag.start.width || area.height != drag.start.height)
            size = std::make_pair(area.width / sw, area.height / sh);
        // Reached when the pointer moved only along the edge it holds, such as straight down on a
        // left edge.
        if (!position && !size) return false;
        done = edit_.set_window(drag.window_number, position, size, &error);
        if (done) *status = window_label(drag.window_number);
    } else {
        // A click without a move only shows the gauge's line; a window's click leaves *status as
        // it was.
        drag_ = {};
        if (!drag.id.empty()) *status = gauge_label(drag.id);
        return false;
    }
    if (!done) *status = error;
    return done;
}

bool LayoutMode::nudge(int dx, int dy, std::string* status) {
    const PanelGaugeLine* line = selected_.empty() ? nullptr : edit_.gauge(selected_);
    if (line == nullptr) return *status = "No gauge selected: click one", false;
    int step = snap_ ? LAYOUT_GRID_UNITS : 1;
    int x = line->x + dx * step, y = line->y + dy * step;
    // Snapped after the step, on both axes: from 13, 7 one step right goes to 23, 7 and ends at
    // 20, 10.
    if (snap_) x = snapped(x), y = snapped(y);
    std::string error;
    if (!edit_.move_gauge(selected_, x, y, &error)) return *status = error, false;
    *status = gauge_label(selected_);
    return true;
}

bool LayoutMode::remove_selected(std::string* status) {
    const PanelWindowConfig* window = nullptr;
    const PanelGaugeLine* line = selected_.empty() ? nullptr : edit_.gauge(selected_, &window);
    if (line == nullptr) return *status = "No gauge selected: click one", false;
    // Worded before the removal, while line and window still lead to the gauge's entry.
    std::string removed = window->section + " " + line->key + " removed";
    std::string error;
    if (!edit_.remove_gauge(selected_, &error)) return *status = error, false;
    selected_.clear();
    *status = removed;
    return true;
}

bool LayoutMode::add(const PanelConfig& placed, const std::string& module, const std::string& gauge, int x, int y,
                     std::string* status) {
    // The topmost window there that the file has; the main panel elsewhere.
    const PanelWindowConfig* into = nullptr;
    for (auto order = placed.paint_order.rbegin(); order != placed.paint_order.rend() && into == nullptr; ++order) {
        const PanelWindowConfig& window = placed.windows[*order];
        if (inside(screen_rect(window.screen), x, y)) into = &window;
    }
    // Has an effect only when no window lay under the point.
    for (const PanelWindowConfig& window : placed.windows)
        if (into == nullptr && window.main()) into = &window;
    if (into == nullptr) return *status = "No window to add the gauge to", false;
    // Pixel 400 in a window at 100 with scale 0.5 becomes 600 units. The floor of 0 is for a point
    // left of the main panel when that was taken as the fallback.
    int ux = snapped(std::max(0, round_units((x - into->screen.x) / scale_x_of(*into))));
    int uy = snapped(std::max(0, round_units((y - into->screen.y) / scale_y_of(*into))));
    std::string id, error;
    // Added without a size. The edit hands back the new line's id, which becomes the selection so
    // that it can be nudged at once.
    if (!edit_.add_gauge(into->number, module, gauge, ux, uy, std::nullopt, std::nullopt, &id, &error))
        return *status = error, false;
    selected_ = id;
    *status = gauge_label(id) + " added";
    return true;
}

bool LayoutMode::undo(std::string* status) {
    if (!edit_.undo()) return *status = "Nothing to undo", false;
    *status = "Undone";
    // Undoing an add takes the gauge away; a selection that names no line any more is dropped, any
    // other is kept.
    if (!selected_.empty() && edit_.gauge(selected_) == nullptr) selected_.clear();
    return true;
}

bool LayoutMode::redo(std::string* status) {
    if (!edit_.redo()) return *status = "Nothing to redo", false;
    *status = "Redone";
    // The same for a removal made again.
    if (!selected_.empty() && edit_.gauge(selected_) == nullptr) selected_.clear();
    return true;
}

bool LayoutMode::save(bool overwrite, std::string* status) {
    std::string error;
    std::string name = std::filesystem::path(edit_.name()).filename().string();
    // True also covers the case where nothing had to be written. After changed_on_disk the caller
    // may come again with overwrite set.
    switch (edit_.save(&error, overwrite)) {
        case PanelSaveResult::saved: *status = "Saved " + edit_.name() + " (the old file kept as " + name + ".bak)"; return true;
        case PanelSaveResult::unchanged: *status = edit_.name() + " already holds the layout: nothing written"; return true;
        case PanelSaveResult::changed_on_disk:
            *status = edit_.name() + " was changed on disk since it was read: Ctrl+S again overwrites it";
            return false;
        case PanelSaveResult::failed: break;
    }
    *status = "Not saved: " + error;
    return false;
}

std::string LayoutMode::gauge_label(const std::string& id) const {
    const PanelWindowConfig* window = nullptr;
    const PanelGaugeLine* line = edit_.gauge(id, &window);
    if (line == nullptr) return "";
    // The title shortened: the numbers are what a designer reads.
    constexpr size_t TITLE_SHOWN = 12;
    // Cut only past 15 bytes, as the dots take three: 16 become 12 and "...", while a title of 15
    // is shown whole.
    std::string title = line->gauge.size() > TITLE_SHOWN + 3 ? line->gauge.substr(0, TITLE_SHOWN) + "..." : line->gauge;
    std::string text = window->section + " " + line->key + ": " + line->module + "!" + title + ", " +
                       std::to_string(line->x) + ", " + std::to_string(line->y);
    if (line->width) text += ", " + std::to_string(*line->width);
    if (line->height) text += ", " + std::to_string(*line->height);
    return text;
}

std::string LayoutMode::window_label(int number) const {
    const PanelWindowConfig* window = edit_.window(number);
    if (window == nullptr) return "";
    std::string text = window->section + ":";
    if (window->pos_x && window->pos_y) text += " window_pos=" + fraction(*window->pos_x) + "," + fraction(*window->pos_y);
    if (window->size_x && window->size_y) text += " window_size=" + fraction(*window->size_x) + "," + fraction(*window->size_y);
    // Shown only where the window has no pos_x, since position is then what the label has to tell.
    if (!window->pos_x) text += " position=" + std::to_string(window->position);
    return text;
}

void LayoutMode::outlines(const Panel& panel, const PanelConfig& placed, std::vector<Outline>& out) const {
    out.clear();
    for (size_t index : placed.paint_order) {
        const PanelWindowConfig& window = placed.windows[index];
        if (!shown(panel, window)) continue;
        Rect area = screen_rect(window.screen);
        // Only the dragged window's own outline moves; the outlines of its gauges stay at their
        // placed areas until the edit is made.
        if (dragging() && drag_.part != Part::gauge && drag_.part != Part::gauge_corner && drag_.window == int(index))
            area = dragged_window();
        out.push_back({area, window_label(window.number), true, false});
    }
    for (size_t index : placed.paint_order) {
        const PanelWindowConfig& window = placed.windows[index];
        if (!shown(panel, window)) continue;
        for (const PanelGaugeLine& line : window.gauges) {
            std::string id = panel_gauge_id(window, line);
            auto area = gauge_area(panel, placed, id);
            if (!area) continue;
            Rect shown_area = *area;
            if (dragging() && drag_.id == id) {
                int x, y, width, height;
                dragged_gauge(x, y, width, height);
                // Where the edit will place it: the reader's rule, from units to screen pixels.
                int left = window.screen.x + round_units(x * drag_.scale_x), top = window.screen.y + round_units(y * drag_.scale_y);
                shown_area = {left, top, std::max(1, round_units(width * drag_.scale_x)),
                              std::max(1, round_units(height * drag_.scale_y))};
                // A move keeps the placed size, so rounding from units cannot make the outline a
                // pixel larger or smaller than the gauge.
                if (drag_.part == Part::gauge) shown_area.width = area->width, shown_area.height = area->height;
            }
            out.push_back({shown_area, gauge_label(id), false, id == selected_});
        }
    }
}

std::vector<std::string> module_gauge_list(Panel& panel) {
    namespace fs = std::filesystem;
    std::vector<std::string> names;
    std::error_code error;
    // With the error code a folder that cannot be opened gives an empty list instead of an
    // exception.
    for (const fs::directory_entry& entry : fs::directory_iterator(panel.modules_folder(), error)) {
        std::string extension = entry.path().extension().string();
        // Lower case first, so ".GAU" counts too. The unsigned char matters: tolower is undefined
        // for negative values other than EOF.
        std::transform(extension.begin(), extension.end(), extension.begin(), [](unsigned char c) { return std::tolower(c); });
        if (extension == ".gau" && entry.is_regular_file(error)) names.push_back(entry.path().stem().string());
    }
    // A directory is read in no set order.
    std::sort(names.begin(), names.end());
    std::vector<std::string> list;
    for (const std::string& name : names) {
        std::string why;
        ModuleFile* module = panel.load_module(name, &why);
        // A module that does not load is passed over and the rest are still listed.
        if (module == nullptr) continue;
        for (GaugeHeader* header : module->gauges())
            if (header->title != nullptr) list.push_back(module->name() + "!" + header->title);
    }
    return list;
}
