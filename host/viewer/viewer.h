// panel-host view: the panel in a desktop window (SDL2), flown with the
// mouse and the keyboard, with the modules' sounds. The viewer room's
// interface: the command line includes this header only.
#pragma once

#include <string>
#include <vector>

struct ViewOptions {
    std::string modules, data;
    std::string panel_file;
    std::string script;
    double speed = 1.0;               // cycle rate while a script plays, times 18
    bool mute = false;
    std::string screenshot;           // written when the script ends
    bool exit_after_script = false;
    int window_width = 0, window_height = 0;   // 0: the screen's size, as the display allows
    // The panel's screen, whose shape the panel is laid out in (0: the shape
    // panel_screen_shape gives, 768 pixels high).
    int screen_width = 0, screen_height = 0;
    bool log_pane = false;
    bool verbose = false;             // what the panel.cfg holds that is not used
    bool watch = false;               // a module, panel.cfg or background changed on disk is loaded again
    bool areas = false;               // the click areas outlined from the start
    bool layout = false;              // start in the layout mode (key D)
    int clock = -1;                   // the live model's time of day at start, in seconds; -1: the machine's
};

// False with the reason on a malformed or unknown option.
bool parse_view_options(const std::vector<std::string>& args, ViewOptions& options, std::string* error);

extern const char* const VIEW_USAGE;

// Exit status: 0 when closed (or the script ended it), 2 on bad options, a
// panel or script that fails, or no display to open a window on.
int view_command(const std::vector<std::string>& args, const std::string& modules, const std::string& data,
                 const std::string& default_panel);
