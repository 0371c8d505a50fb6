// An aircraft's panel configuration, panel.cfg, in the simulator's own
// format, and the panel folder it sits in (its windows' background bitmaps
// beside it):
//
//   [Window Titles]
//   Window00=Main panel         ; the windows, Window00 on until the first gap
//   Window01=Compass
//
//   [Window00]
//   file=panel.bmp              // background, stretched to the window
//   size_mm=1024                // coordinate space (H from the bitmap's shape)
//   position=7                  // 0..8: top left .. bottom right
//   ident=MAIN_PANEL
//   gauge00=VORNAK_L_LIGHT_SW!VORNAK LNDG LT SW TOLVANE, 20, 300
//   gauge01=marvik!ToggleYoke, 440, 130, 50, 50, 12
//
//   [Window01]
//   ident=COMPASS_PANEL         // the id panel_window_toggle names (75)
//   visible=1
//   window_pos=0.45,0.02        // fractions of the screen, over position
//   background_color=42,45,49
//   gauge00=marvik!Wiskey, 6, 6
//
// A gauge line is MODULE!GAUGE, X, Y[, W[, H]][, PARAMETER] in the window's
// coordinate space (MODULE may be DIR\NAME inside the modules folder);
// place_panel scales it to the window's size on the screen. Keys are
// case-insensitive; "//" and ";" start comments. Keys this host does not
// use are kept in `ignored` and never an error, as are the sections of
// other simulators (virtual cockpits, views). As in the simulator, one odd
// line never refuses a panel: a line that cannot be read, or a key whose
// value cannot, is a warning naming its line and is passed over; only a
// file that cannot be read or has no 2D window to show is an error.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "framework/gauge_abi.h"
#include "host/core/core.h"

class Panel;

constexpr int DEFAULT_SCREEN_WIDTH = 1024, DEFAULT_SCREEN_HEIGHT = 768;
// The largest background bitmap file a window takes.
constexpr ReadBound BACKGROUND_BOUND = {64u << 20, "a background bitmap"};
// Pixel sizes (backgrounds, size_mm without window_size) are for a screen
// this wide and scale with the screen's width.
constexpr int REFERENCE_SCREEN_WIDTH = 1024;

struct PanelGaugeLine {
    std::string key;                       // "gauge03"
    std::string module, gauge;
    int x = 0, y = 0;                      // window coordinates
    std::optional<int> width, height;
    std::optional<std::string> parameter;
    int line = 0;
    // Why MODULE lies outside the modules folder ("a \"..\" part"), else
    // empty: such a gauge is a placeholder and nothing is loaded for it.
    std::string outside;
};

struct ScreenRect {
    int x = 0, y = 0, width = 0, height = 0;
};

// A gauge whose module is not in the modules folder, drawn as a labelled box.
struct PanelPlaceholder {
    std::string label;                     // MODULE!GAUGE
    ScreenRect area;                       // screen pixels
};

// file_WIDTH=NAME.bmp: the background for screens at least WIDTH wide.
struct PanelScreenFile {
    int min_width = 0;
    std::string file;
    int line = 0;
};

struct PanelWindowConfig {
    std::string section;                   // "Window00"
    int number = 0;                        // 0 for Window00
    std::string title;
    int line = 0;                          // of its [WindowNN]
    s32 ident = 0;                         // 0: the main panel
    bool has_ident = false;
    int ident_line = 0;                    // 0: no ident given
    bool visible = false;
    std::string file;                      // background bitmap, in the panel folder
    int file_line = 0;
    std::vector<PanelScreenFile> screen_files;   // file_WIDTH=, in key order
    std::optional<int> size_mm_width, size_mm_height;
    std::optional<double> size_ratio;      // window_size_ratio
    int position = 7;
    std::optional<double> pos_x, pos_y;    // window_pos, fractions of the screen
    std::optional<double> size_x, size_y;  // window_size, fractions of the screen
    int pos_line = 0, size_line = 0;       // the window_pos and window_size lines taken; 0: none
    std::optional<std::uint32_t> background_color;   // 0xRRGGBB, where no bitmap is; 0 is see-through
    bool no_luminous = false;
    bool sizeable = false, nomenu = false;
    int zorder = 0;
    std::vector<PanelGaugeLine> gauges;
    std::vector<std::pair<std::string, int>> ignored;   // keys this host does not use, with their lines

    // Laid out by place_panel.
    // Null without a bitmap; windows naming one file share its picture.
    std::shared_ptr<const Picture> background;
    std::string background_file;           // the one chosen for the screen, as found
    int space_width = 0, space_height = 0; // the coordinate space
    ScreenRect screen;                     // where it sits on the screen
    std::vector<PanelPlaceholder> placeholders;

    bool main() const { return ident == 0; }
    std::uint32_t fill_colour() const { return background_color.value_or(0x3A3E44); }
};

struct PanelConfig {
    std::string path;                      // the panel.cfg
    std::string folder;                    // where file= bitmaps are found
    std::vector<PanelWindowConfig> windows;   // Window00 on, in order
    double darkness = 0.0;                 // [Lighting] darkness, 0 .. 1
    // 0 before a read: the read takes the panel's own (default_screen).
    int screen_width = DEFAULT_SCREEN_WIDTH, screen_height = DEFAULT_SCREEN_HEIGHT;
    // What the file holds that this host leaves alone, one line each
    // ("FILE:LINE: ..."), for --verbose.
    std::vector<std::string> notes;
    // What a panel designer should see even without --verbose, one line
    // each ("FILE:LINE: warning: ..."), in line order from the reader, then
    // place_panel's (with PlacePanelOptions::report_all, also "FILE:LINE:
    // error: ..." for what would have stopped it).
    std::vector<std::string> warnings;
    // Windows in painting order (zorder, then number): indices into windows.
    std::vector<size_t> paint_order;
    std::unordered_map<s32, size_t> window_index;   // ident -> index into windows (the first of several)
    std::unordered_map<std::string, size_t> gauge_windows;   // placed gauge id -> index into windows
};

// What all windows' backgrounds may hold together: each bitmap file decoded
// once, and each size it is drawn at on the screen once.
constexpr long long PANEL_BACKGROUNDS_MAX_PIXELS = 64ll << 20;

// False with "FILE: reason" only when the file has no 2D window to show;
// what else it cannot read goes to config.warnings. Linear in the text.
bool parse_panel_config(const std::string& text, const std::string& name, PanelConfig& config, std::string* error);
// path is a panel folder (its panel.cfg is read) or the file itself. The
// warnings go to standard error unless print_warnings is false, at most
// PANEL_WARNINGS_PRINTED of them and a line saying how many more.
bool read_panel_config(const std::string& path, PanelConfig& config, std::string* error, bool print_warnings = true);

// The panel.cfg a folder holds (its name matched without regard to case),
// or path itself when it is no folder: `named` as messages name it (from
// path as given), `found` where to open it. False with why in *error.
bool find_panel_file(const std::string& path, std::string& named, std::string& found, std::string* error);

// A line of panel.cfg as the reader takes it: cut at "//" or ";" (the
// comment) and trimmed of blanks and tabs. Empty: nothing to read.
std::string panel_line_content(const std::string& raw);

constexpr size_t PANEL_WARNINGS_PRINTED = 50;

// The id a configured gauge is placed under: "w" + the window's number in
// two digits or more + "g" + the gauge's digits ([Window01] gauge03 is
// "w01g03").
std::string panel_gauge_id(const PanelWindowConfig& window, const PanelGaugeLine& gauge);

struct PlacePanelOptions {
    // A gauge whose module file is missing becomes a placeholder (one
    // warning per module on standard error) instead of an error.
    bool placeholders = false;
    // Nothing stops the placing short of a bound: what would is an error
    // line in config.warnings, every gauge line with a missing module has
    // its own, and the gauge is a placeholder (check-panel).
    bool report_all = false;
    bool print_warnings = true;            // as read_panel_config's
};

// Lays the windows out on the config's screen (reading their background
// bitmaps), shows those marked visible and places every gauge, window by
// window, scaled from the window's coordinates to its screen pixels. A
// background that cannot be read is a warning and the window is drawn
// without it; a window that then has no size is a warning and is left out
// of config.windows. False when no window is left, or past a bound.
bool place_panel(Panel& panel, PanelConfig& config, std::string* error, const PlacePanelOptions& options = {});

// The window a gauge sits in, or null: by ident (the first window that has
// it), or for a gauge place_panel placed, the window its line is in.
const PanelWindowConfig* window_of(const PanelConfig& config, s32 window_id);
const PanelWindowConfig* window_of(const PanelConfig& config, const std::string& gauge_id, s32 window_id);
