/*
 * Hit-testing and dragging share two pieces of config state, the paint order and each window's
 * screen rectangle, and a move edits that rectangle in place. A drag runs from grab through
 * repeated drag_to calls until release, or until drag_to finds the window hidden.
 */
#include "window_mover.h"

#include <algorithm>

#include "host/renderer/renderer.h"

int window_at(const Panel& panel, const PanelConfig& config, int x, int y) {
    // The order runs back to front, so the reverse walk meets the topmost window first.
    for (auto it = config.paint_order.rbegin(); it != config.paint_order.rend(); ++it) {
        const PanelWindowConfig& window = config.windows[*it];
        if ((window.main() || panel.window_shown(window.ident)) && window_covers(window, x, y))
            return static_cast<int>(*it);
    }
    return -1;
}

void move_window(Panel& panel, PanelConfig& config, size_t index, int x, int y) {
    if (index >= config.windows.size()) return;
    PanelWindowConfig& window = config.windows[index];
    if (window.main()) return;
    // std::clamp needs its upper bound at or above the lower: a window 800 wide on a 640 screen
    // would give -160, so max makes it 0.
    x = std::clamp(x, 0, std::max(0, config.screen_width - window.screen.width));
    y = std::clamp(y, 0, std::max(0, config.screen_height - window.screen.height));
    // Measured after clamping, so gauges and placeholders shift only as far as the window does.
    int dx = x - window.screen.x, dy = y - window.screen.y;
    if (dx == 0 && dy == 0) return;
    window.screen.x = x;
    window.screen.y = y;
    for (const auto& gauge : panel.gauges())
        if (gauge->window_id == window.ident) gauge->x += dx, gauge->y += dy;
    for (PanelPlaceholder& placeholder : window.placeholders) placeholder.area.x += dx, placeholder.area.y += dy;
}

void WindowMover::grab(size_t index, int x, int y) {
    if (index >= config_.windows.size() || config_.windows[index].main()) return;
    index_ = static_cast<int>(index);
    auto& order = config_.paint_order;
    if (auto found = std::find(order.begin(), order.end(), index); found != order.end()) {
        order.erase(found);
        order.push_back(index);
    }
    // Grabbing at 130 a window at 100 stores 30; a pointer at 150 then asks for 120.
    grab_dx_ = x - config_.windows[index].screen.x;
    grab_dy_ = y - config_.windows[index].screen.y;
}

void WindowMover::drag_to(int x, int y) {
    if (index_ < 0) return;
    // Closed meanwhile (a key, a toggle gauge): the drag ends.
    const PanelWindowConfig& window = config_.windows[static_cast<size_t>(index_)];
    if (!panel_.window_shown(window.ident)) {
        index_ = -1;
        return;
    }
    move_window(panel_, config_, static_cast<size_t>(index_), x - grab_dx_, y - grab_dy_);
}
