/*
 * Finds the width-to-height ratio a panel was drawn for and turns such a ratio into pixel sizes.
 * The first main window alone decides: if it does not fill the screen the answer stays 4:3,
 * otherwise the header of its background bitmap is tried first and its size in millimetres second.
 * The two sizing functions take the resulting ScreenShape, one fitting it into a given area, the
 * other starting from a fixed height.
 */
#include "screen_shape.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "host/core/core.h"
#include "platform/checked_read.h"

namespace {

constexpr double WHOLE_SCREEN_SLACK = 0.01 + 1e-9;   // 0.99 and 1.01 count, as written

bool whole_screen(const PanelWindowConfig& window) {
    return window.size_x && window.size_y && std::abs(*window.size_x - 1.0) <= WHOLE_SCREEN_SLACK &&
           std::abs(*window.size_y - 1.0) <= WHOLE_SCREEN_SLACK;
}

// The top byte is shifted as unsigned, since it could reach the sign bit of an int; the cast then
// restores negative values.
std::int32_t little_endian(const unsigned char* p) {
    return static_cast<std::int32_t>(p[0] | p[1] << 8 | p[2] << 16 | std::uint32_t(p[3]) << 24);
}

// The width and height a .bmp file's header declares.
bool bitmap_size(const PanelConfig& config, const std::string& name, int& width, int& height) {
    if (!escaping_name_problem(name).empty()) return false;
    CaselessFolders folders;
    std::string path;
    if (!folders.find(config.folder, name, path, nullptr)) return false;
    // Through the checked open, as every read: a FIFO there never waits.
    unsigned char header[26] = {};
    checked_read::File file = checked_read::open(path.c_str(), BACKGROUND_BOUND.most_bytes);
    if (!file.is_open()) return false;
    // A read may return fewer bytes than asked, so it repeats until all 26 are in, which ends just
    // after the height field at 22 to 25.
    unsigned long got = 0;
    long now;
    while (got < sizeof header && (now = checked_read::read_some(file, header + got, sizeof header - got)) > 0)
        got += static_cast<unsigned long>(now);
    checked_read::close(file);
    if (got < sizeof header || header[0] != 'B' || header[1] != 'M') return false;
    if (little_endian(header + 14) < 40) return false;   // no BITMAPINFOHEADER: decoding refuses it
    // A bitmap stored top row first has a negative height, so its magnitude counts; 64 bits hold
    // that of the lowest 32-bit value too.
    long long w = little_endian(header + 18), h = std::llabs(little_endian(header + 22));
    if (w <= 0 || h <= 0 || w > 16384 || h > 16384) return false;
    width = static_cast<int>(w);
    height = static_cast<int>(h);
    return true;
}

}  // namespace

ScreenShape panel_screen_shape(const PanelConfig& config) {
    ScreenShape shape;
    for (const PanelWindowConfig& window : config.windows) {
        if (!window.main()) continue;
        if (!whole_screen(window)) return shape;
        std::string file = !window.file.empty()             ? window.file
                           : !window.screen_files.empty() ? window.screen_files.front().file
                                                          : std::string();
        int width = 0, height = 0;
        if (!file.empty() && bitmap_size(config, file, width, height)) return {width, height};
        if (window.size_mm_width && window.size_mm_height) return {*window.size_mm_width, *window.size_mm_height};
        return shape;
    }
    return shape;
}

// For 4:3 in 1000x600, 1000 * 3 exceeds 600 * 4, so the height binds and the result is 800x600.
void fit_screen(const ScreenShape& shape, int width, int height, int& fitted_width, int& fitted_height) {
    long long sw = std::max(1, shape.width), sh = std::max(1, shape.height);
    width = std::max(1, width);
    height = std::max(1, height);
    // The larger side that fits, the other rounded down: never past the area.
    if (width * sh <= height * sw) {
        fitted_width = width;
        fitted_height = static_cast<int>(std::clamp<long long>(width * sh / sw, 1, height));
    } else {
        fitted_height = height;
        fitted_width = static_cast<int>(std::clamp<long long>(height * sw / sh, 1, width));
    }
}

void default_screen(const ScreenShape& shape, int& width, int& height) {
    double wide = std::min(DEFAULT_SCREEN_HEIGHT * shape.aspect(), double(PLACED_SIDE_MAX));
    // The height is taken back from the capped width, so a very wide shape keeps its ratio.
    height = std::max(1, static_cast<int>(std::lround(wide / shape.aspect())));
    width = std::max(1, static_cast<int>(std::lround(wide)));
}
