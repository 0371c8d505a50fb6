// check-panel: every warning and error of a panel folder at once, for a
// designer to lint a panel in one command.
#pragma once

#include <string>
#include <vector>

#include "panel_config.h"

// Reads the panel.cfg of path (a folder or the file), lays it out on the
// config's screen and places its gauges on the panel as render does, and
// gives every line the reader skipped, every value ignored, every window
// left out, background, module or gauge title not found, and every gauge
// that reaches past its window's edge: "FILE:LINE: warning: ..." or
// "FILE:LINE: error: ...", and "FILE: ..." when nothing can be shown.
// Nothing is printed.
std::vector<std::string> check_panel(Panel& panel, const std::string& path, PanelConfig& config);
