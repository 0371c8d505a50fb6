// What the keyboard does in the viewer: the aircraft's controls (engine,
// levers, heading, marker passage, ADF bearing, lights, avionics, trim),
// the panel windows, and the viewer's own keys. The table of bindings is
// what the help overlay shows.
//
// Controls that have a key event go through the host's key events, as a
// gauge's would (they are logged); the rest set their token directly.
// While no script plays, the live aircraft (aircraft_state.h) keeps the
// clock and stops the engine, and its engine model turns the tachometer.
#pragma once

#include <cstdint>
#include <vector>

#include "host/core/core.h"
#include "host/panel_files/panel_files.h"
#include "host/renderer/renderer.h"

enum class ViewAction {
    help,
    log_pane,
    inspector,
    screenshot,
    quit,
    engine_start,
    engine_stop,
    throttle,        // argument: change in percent, 100 full, -100 idle
    mixture,         // argument: change in percent
    heading,         // argument: degrees
    bearing,         // argument: degrees
    marker,
    panel_lights,
    avionics,
    trim,            // argument: +1 nose up, -1 nose down
    flaps,           // argument: steps down (+) or up (-), 100 full down, -100 up
    time_of_day,     // day, dusk, night in turn
    window,          // argument: 1.. the configuration's n-th window after the main panel (window_for_key)
    click_areas,     // every click area outlined
    window_in_order, // argument: 1.. the configuration's n-th window, the main panel first
    layout_mode,     // the viewer's layout mode on and off (layout_mode.h)
};

struct KeyBinding {
    const char* key;       // the key's SDL name
    bool ctrl, shift;
    ViewAction action;
    int argument;
    const char* label;     // as the help shows the key
    const char* what;
};

const std::vector<KeyBinding>& key_bindings();

// The time of day the night key goes to from a darkness: the next darker
// one, after night day again.
const TimeOfDay& next_time_of_day(double darkness);

constexpr int MARKER_CYCLES = 54;   // a beacon is heard for three seconds
constexpr int FLAPS_STEPS = 3;      // up, 10, 20, full: token 330 moves a third of its travel a step

// A panel window's name for a pilot: its title in panel.cfg, else its
// section ("Window05"), never its ident.
const std::string& window_name(const PanelWindowConfig& window);

// The window a window key opens and closes, an index into config's
// windows, or -1: digit N the N-th window after the main panel, Shift+N the
// N-th counting the main panel, in file order; windows marked nomenu=1
// have no key and are not counted.
int window_for_key(const PanelConfig* config, int number, bool shifted);
// The help's line for each window that has a key: "1 or Shift+2: Compass (id 75)".
std::vector<std::string> window_key_lines(const PanelConfig& config);

class FlightControls {
public:
    FlightControls(Panel& panel, const PanelConfig* config) : panel_(panel), config_(config) {}

    // An aircraft or window action; false for the viewer's own actions.
    bool act(ViewAction action, int argument);
    // The start key came up: a key it turned to START springs back to BOTH
    // (true when it did).
    bool starter_released();
    // Before each update cycle.
    void before_cycle();
    // The live aircraft and the engine model run only while this is on.
    void set_engine_model(bool on) { engine_model_ = on; }
    LiveAircraft& live() { return live_; }
    // What the last cycle did that a pilot should hear of (the engine
    // stopping: "Engine stopped: mixture at idle cut-off"), once; else null.
    const char* take_news();
    double engine_rpm() const { return engine_.rpm(); }

    // What the last action did, for the status line ("" for nothing).
    const char* status() const { return status_; }

private:
    void set_throttle_like(u32 token, u32 key_event, int percent, const char* name);

    Panel& panel_;
    const PanelConfig* config_;
    bool engine_model_ = true;
    LiveAircraft live_;
    bool news_ = false;
    bool engine_ran_ = false;     // at the last cycle the live model ran
    EngineModel engine_;
    int marker_cycles_ = 0;
    int next_marker_ = 1;
    bool starter_held_ = false;   // the start key is down
    int key_before_start_ = 0;
    char status_[128] = "";
};
