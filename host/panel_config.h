// Panel configuration files in the style simulator aircraft use:
//
//   [Window Titles]
//   Window00=Main panel
//   Window01=Compass
//
//   [Window00]
//   ident=MAIN_PANEL          ; or 0: the main panel, always shown
//   size=1240,560             ; the window's pixels
//   position=0,0              ; its top-left on the rendered panel
//   background=3A3E44         ; RRGGBB behind its gauges
//   gauge00=VORNAK_L_LIGHT_SW!VORNAK LNDG LT SW TOLVANE, 10, 400
//   gauge01=marvik!ToggleYoke, 600, 10, 50, 50, 12
//
//   [Window01]
//   ident=75                  ; the id panel_window_toggle names
//   visible=1                 ; shown at start
//   ...
//
//   [Lighting]
//   darkness=0.0              ; 0 daylight .. 1 black (see the renderer)
//
// A gauge line is MODULE!GAUGE, X, Y[, W[, H]][, PARAMETER]: X, Y inside
// the window, W x H the placed size (an empty field keeps the default),
// PARAMETER the rest of the line. Keys are case-insensitive, ';' and '//'
// start comment lines, unknown sections and keys are left alone.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "framework/gauge_abi.h"

class Panel;

struct PanelGaugeLine {
    std::string key;                       // "gauge03"
    std::string module, gauge;
    int x = 0, y = 0;                      // inside the window
    std::optional<int> width, height;
    std::optional<std::string> parameter;
    int line = 0;
};

struct PanelWindowConfig {
    std::string section;                   // "Window00"
    std::string title;
    s32 ident = 0;                         // 0: the main panel
    bool visible = false;
    int x = 0, y = 0;
    std::optional<int> width, height;
    std::uint32_t background = 0x3A3E44;   // RRGGBB
    std::vector<PanelGaugeLine> gauges;

    bool main() const { return ident == 0; }
};

struct PanelConfig {
    std::string path;
    std::vector<PanelWindowConfig> windows;   // in file order
    double darkness = 0.0;
};

// False with "FILE:LINE: reason" on a malformed line.
bool parse_panel_config(const std::string& text, const std::string& name, PanelConfig& config, std::string* error);
bool read_panel_config(const std::string& path, PanelConfig& config, std::string* error);

// The id a configured gauge is placed under: "w" + the window's digits +
// "g" + the gauge's digits ([Window01] gauge03 is "w01g03").
std::string panel_gauge_id(const PanelWindowConfig& window, const PanelGaugeLine& gauge);

// Shows the windows marked visible and places every gauge, window by
// window in file order, at the window's position plus its own. Windows
// without a size take the bounding box of their gauges as placed.
bool place_panel(Panel& panel, PanelConfig& config, std::string* error);
