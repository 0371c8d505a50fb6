/*
 * Runs the panel's own reading and placing with printing off, then compares each gauge's box on
 * the screen with its window's. The bounds can be checked only after placing, which fills in the
 * windows' screen boxes, the placeholders and the gauge ids. All findings end up in one list,
 * sorted by line unless reading or placing failed.
 */
#include "panel_check.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdio>

#include "host/core/core.h"

namespace {

// A gauge's box, in screen pixels, against its window's: a pixel of
// rounding is no fault.
bool reaches_past(const ScreenRect& box, const ScreenRect& window) {
    // A placeholder's position and size are rounded apart: at half scale, 21 and 179 in a window
    // 200 wide become 11 and 90, ending at 101 of 100.
    return box.x < window.x - 1 || box.y < window.y - 1 || box.x + box.width > window.x + window.width + 1 ||
           box.y + box.height > window.y + window.height + 1;
}

bool wholly_outside(const ScreenRect& box, const ScreenRect& window) {
    return box.x >= window.x + window.width || box.y >= window.y + window.height || box.x + box.width <= window.x ||
           box.y + box.height <= window.y;
}

void check_bounds(const Panel& panel, const PanelConfig& config, std::vector<std::string>& lines) {
    for (const PanelWindowConfig& window : config.windows) {
        double kx = double(window.screen.width) / window.space_width;
        double ky = double(window.screen.height) / window.space_height;
        // Placeholders were added in line order, just for gauges not placed, so this index moves
        // only when one is matched: with the first of three gauges placed, the second takes 0 and
        // the third 1.
        size_t placeholder = 0;
        for (const PanelGaugeLine& line : window.gauges) {
            ScreenRect box;
            if (const PlacedGauge* gauge = panel.find_gauge(panel_gauge_id(window, line));
                gauge != nullptr && config.gauge_windows.count(gauge->id) != 0) {
                box = {gauge->x, gauge->y, gauge->width, gauge->height};
            } else if (placeholder < window.placeholders.size() &&
                       window.placeholders[placeholder].label == line.module + "!" + line.gauge) {
                box = window.placeholders[placeholder++].area;
            } else {
                continue;   // not placed: said already
            }
            if (!reaches_past(box, window.screen)) continue;
            char where[160];
            // Dividing by the scale gives the size in window units, to match X and Y as written in
            // the file.
            std::snprintf(where, sizeof where, "at %d,%d, %ldx%ld in the window's %dx%d", line.x, line.y,
                          std::lround(box.width / kx), std::lround(box.height / ky), window.space_width,
                          window.space_height);
            lines.push_back(config.path + ":" + std::to_string(line.line) + ": warning: " + line.key + " " +
                            excerpt(line.module + "!" + line.gauge) + " " + where + ": it " +
                            (wholly_outside(box, window.screen) ? "lies outside [" : "reaches past the edge of [") +
                            window.section + "]");
        }
    }
}

}  // namespace

std::vector<std::string> check_panel(Panel& panel, const std::string& path, PanelConfig& config) {
    std::string error;
    PlacePanelOptions placing;
    placing.placeholders = true;
    // A faulty module or gauge is reported and placing goes on, instead of stopping at the first.
    placing.report_all = true;
    placing.print_warnings = false;
    bool placed = read_panel_config(path, config, &error, false) && place_panel(panel, config, &error, placing);
    std::vector<std::string> lines = config.warnings;
    // Returns before the sort, which needs config.path at the head of every line; a failed read
    // may leave it unset.
    if (!placed) {
        lines.push_back(error);
        return lines;
    }
    check_bounds(panel, config, lines);
    // In the file's order: the reader's, the layout's and the gauges' lines together.
    auto line_of = [&](const std::string& text) { return std::atoi(text.c_str() + config.path.size() + 1); };
    // The path is skipped by its length, so a colon inside it does no harm. Stable, so a line's
    // reader warnings stay ahead of its bounds warning.
    std::stable_sort(lines.begin(), lines.end(), [&](const std::string& a, const std::string& b) { return line_of(a) < line_of(b); });
    return lines;
}
