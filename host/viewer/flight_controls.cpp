/*
 * Turns the viewer's key actions into changes of the aircraft and the panel. A key's row in the
 * bindings table gives an action and an argument. FlightControls::act carries these out by
 * triggering a key event, setting a token or toggling a panel window, and then writes the outcome
 * to a status text. before_cycle does the work that needs time: it ends a marker passage, runs the
 * live aircraft and the engine model, and notes when the engine stops. That note shares the status
 * buffer with act, so take_news should be called after before_cycle and before another action
 * overwrites the text.
 */
#include "flight_controls.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

constexpr u32 TOKEN_PANEL_LIGHTS = 10, TOKEN_BEARING = 39, TOKEN_HEADING = 83, TOKEN_THROTTLE = 128,
              TOKEN_MIXTURE = 130, TOKEN_KEY_SWITCH = 132,
              TOKEN_FLAPS = 330, TOKEN_MARKER = 354, TOKEN_ENGINE_RUNNING = 421, TOKEN_AVIONICS = 773;
constexpr u32 EVENT_TRIM_DOWN = 0x10047, EVENT_TRIM_UP = 0x1004F, EVENT_KEY_TOWARDS_OFF = 0x10062,
              EVENT_THROTTLE_SET = 0x100A1, EVENT_PANEL_LIGHTS = 0x100D6, EVENT_MIXTURE_SET = 0x100ED,
              EVENT_STARTER = 0x102B0;
// The levers' full travel in token units. Percentages are scaled by it, so 5% is 819.15 units
// before rounding.
constexpr double LEVER_FULL = 16383.0;

// std::fmod keeps the sign of its first operand, so a turn left through north comes out negative
// and needs a whole turn added: 3 - 5 = -2 becomes 358, while 362 becomes 2.
double wrap_degrees(double degrees) {
    double wrapped = std::fmod(degrees, 360.0);
    return wrapped < 0.0 ? wrapped + 360.0 : wrapped;
}

const char* marker_name(int marker) {
    switch (marker) {
        case 1: return "outer";
        case 2: return "middle";
        case 3: return "inner";
        default: return "none";
    }
}

}  // namespace

// Built once, on the first call, and shared by reference afterwards. Where several keys belong
// together, the first row carries the label and text for the whole group and the others leave both
// empty. The arguments of 100 and -100 reach the end stops from any position because act clamps or
// special-cases them.
const std::vector<KeyBinding>& key_bindings() {
    static const std::vector<KeyBinding> bindings = {
        // The simulator's keys.
        {"F1", false, false, ViewAction::throttle, -100, "F1 .. F4",
         "throttle cut, decrease, increase, full (the help moved to H)"},
        {"F2", false, false, ViewAction::throttle, -5, "", ""},
        {"F3", false, false, ViewAction::throttle, 5, "", ""},
        {"F4", false, false, ViewAction::throttle, 100, "", ""},
        {"F5", false, false, ViewAction::flaps, -100, "F5 .. F8", "flaps up, up one step, down one step, full down"},
        {"F6", false, false, ViewAction::flaps, -1, "", ""},
        {"F7", false, false, ViewAction::flaps, 1, "", ""},
        {"F8", false, false, ViewAction::flaps, 100, "", ""},
        {"F1", true, true, ViewAction::mixture, -100, "Ctrl+Shift+F1 .. F4", "mixture idle cut-off, lean, rich, full rich"},
        {"F2", true, true, ViewAction::mixture, -5, "", ""},
        {"F3", true, true, ViewAction::mixture, 5, "", ""},
        {"F4", true, true, ViewAction::mixture, 100, "", ""},
        {"Keypad 7", false, false, ViewAction::trim, -1, "Numpad 7 / 1", "elevator trim nose down / up"},
        {"Keypad 1", false, false, ViewAction::trim, 1, "", ""},
        // The viewer's own.
        {"H", false, false, ViewAction::help, 0, "H or ?", "this help"},
        {"/", false, true, ViewAction::help, 0, "", ""},
        {"E", false, false, ViewAction::log_pane, 0, "E", "event log pane"},
        {"I", false, false, ViewAction::inspector, 0, "I", "token inspector (Enter edits, Esc closes)"},
        {"C", false, false, ViewAction::click_areas, 0, "C", "click areas outlined (the tooltip names the one under the pointer)"},
        {"D", false, false, ViewAction::layout_mode, 0, "D",
         "layout mode: drag gauges and windows, arrows nudge, Del / Ins, Ctrl+Z / Y, G grid, Ctrl+S saves"},
        {"F12", false, false, ViewAction::screenshot, 0, "F12", "screenshot (PNG in the current folder)"},
        {"Q", true, false, ViewAction::quit, 0, "Ctrl+Q", "quit"},
        {"S", false, false, ViewAction::engine_start, 0, "S", "starter: the key at START while held, back to BOTH when let go"},
        {"X", false, false, ViewAction::engine_stop, 0, "X", "engine stop (key to OFF)"},
        {"PageUp", false, false, ViewAction::throttle, 5, "PgUp / PgDn", "throttle +5% / -5%"},
        {"PageDown", false, false, ViewAction::throttle, -5, "", ""},
        {"Home", false, false, ViewAction::throttle, 100, "Home / End", "throttle full / idle"},
        {"End", false, false, ViewAction::throttle, -100, "", ""},
        {"]", false, false, ViewAction::mixture, 5, "] / [", "mixture richer / leaner"},
        {"[", false, false, ViewAction::mixture, -5, "", ""},
        {"Left", false, false, ViewAction::heading, -2, "Left / Right", "turn 2 degrees (token 83)"},
        {"Right", false, false, ViewAction::heading, 2, "", ""},
        {"Left", false, true, ViewAction::heading, -15, "Shift+Left / Right", "turn 15 degrees"},
        {"Right", false, true, ViewAction::heading, 15, "", ""},
        {",", false, false, ViewAction::bearing, -5, ", / .", "ADF station bearing -5 / +5 (token 39)"},
        {".", false, false, ViewAction::bearing, 5, "", ""},
        {"M", false, false, ViewAction::marker, 0, "M", "marker passage: outer, middle, inner in turn (token 354)"},
        {"L", false, false, ViewAction::panel_lights, 0, "L", "panel lights (token 10)"},
        {"N", false, false, ViewAction::time_of_day, 0, "N", "day, dusk, night in turn (the panel's darkness)"},
        {"A", false, false, ViewAction::avionics, 0, "A", "avionics power (token 773)"},
        {"Up", false, false, ViewAction::trim, -1, "Up / Down", "elevator trim nose down / up"},
        {"Down", false, false, ViewAction::trim, 1, "", ""},
        {"1", false, false, ViewAction::window, 1, "1 .. 9", "open / close the panel's windows"},
        {"2", false, false, ViewAction::window, 2, "", ""},
        {"3", false, false, ViewAction::window, 3, "", ""},
        {"4", false, false, ViewAction::window, 4, "", ""},
        {"5", false, false, ViewAction::window, 5, "", ""},
        {"6", false, false, ViewAction::window, 6, "", ""},
        {"7", false, false, ViewAction::window, 7, "", ""},
        {"8", false, false, ViewAction::window, 8, "", ""},
        {"9", false, false, ViewAction::window, 9, "", ""},
        {"1", false, true, ViewAction::window_in_order, 1, "Shift+1 .. 9",
         "the panel.cfg's windows in order, Shift+1 Window00 (the main panel)"},
        {"2", false, true, ViewAction::window_in_order, 2, "", ""},
        {"3", false, true, ViewAction::window_in_order, 3, "", ""},
        {"4", false, true, ViewAction::window_in_order, 4, "", ""},
        {"5", false, true, ViewAction::window_in_order, 5, "", ""},
        {"6", false, true, ViewAction::window_in_order, 6, "", ""},
        {"7", false, true, ViewAction::window_in_order, 7, "", ""},
        {"8", false, true, ViewAction::window_in_order, 8, "", ""},
        {"9", false, true, ViewAction::window_in_order, 9, "", ""},
    };
    return bindings;
}

// Takes the first entry darker than the given value, so a darkness between two entries moves on to
// the next one, and the darkest falls through to entry 0. This steps through the times in turn
// only while TIMES_OF_DAY is sorted from light to dark.
const TimeOfDay& next_time_of_day(double darkness) {
    for (const TimeOfDay& time : TIMES_OF_DAY)
        if (time.darkness > darkness) return time;
    return TIMES_OF_DAY[0];
}

// The reference points into the given window, so it is good only as long as that configuration is.
const std::string& window_name(const PanelWindowConfig& window) {
    return window.title.empty() ? window.section : window.title;
}

// Clearing the flag here makes each stop reported once. The returned pointer is to status_ itself,
// not a copy, so its text changes with the next action.
const char* FlightControls::take_news() {
    if (!news_) return nullptr;
    news_ = false;
    return status_;
}

// With the windows main, A, B (nomenu) and C, digit 2 gives C (index 3) and Shift+2 gives A (index
// 1). The result is the position in the file's full list, not the count, so it can index
// config->windows directly. A null config or a number below 1 gives -1.
int window_for_key(const PanelConfig* config, int number, bool shifted) {
    if (config == nullptr || number < 1) return -1;
    int counted = 0;
    for (size_t i = 0; i < config->windows.size(); ++i) {
        const PanelWindowConfig& window = config->windows[i];
        if (window.nomenu || (!shifted && window.main())) continue;
        if (++counted == number) return static_cast<int>(i);
    }
    return -1;
}

// Counts windows by the same rules as window_for_key; the two must change together, or the help
// would name keys that open something else.
std::vector<std::string> window_key_lines(const PanelConfig& config) {
    std::vector<std::string> lines;
    int shifted = 0, digit = 0;
    for (const PanelWindowConfig& window : config.windows) {
        if (window.nomenu) continue;
        // The counter goes up for every listed window, even past 9, where there is no key left to
        // show.
        std::string keys = ++shifted <= 9 ? "Shift+" + std::to_string(shifted) : "";
        // The main panel is tested first, so it does not use up a digit. With the main panel
        // first, the next window has shifted 2 and digit 1 and reads "1 or Shift+2"; the tenth has
        // shifted 10 and digit 9 and reads just "9".
        if (!window.main() && ++digit <= 9) keys = std::to_string(digit) + (keys.empty() ? "" : " or " + keys);
        if (keys.empty()) continue;
        // A window without an ident answers to no toggle gauge: no id to show.
        std::string what = window.main() ? " (the main panel)"
                           : window.has_ident ? " (id " + std::to_string(window.ident) + ")"
                                              : " (no ident)";
        lines.push_back(keys + ": " + window_name(window) + what);
    }
    return lines;
}

// Moves a lever by a percentage of its full travel, starting from where its token stands now. From
// 8000, -5 gives 7180.85, sent as 7181.
void FlightControls::set_throttle_like(u32 token, u32 key_event, int percent, const char* name) {
    TokenTable& tokens = panel_.tokens();
    double value = tokens.get(token) + LEVER_FULL * percent / 100.0;
    // The clamp must come before the cast below: converting a negative double to an unsigned type
    // is undefined.
    value = std::clamp(std::round(value), 0.0, LEVER_FULL);
    panel_.trigger_key_event(key_event, static_cast<u32>(value));
    // The token is read again after the event, so the status shows where the lever ended up rather
    // than what was asked for.
    std::snprintf(status_, sizeof status_, "%s %.0f%%", name, tokens.get(token) / LEVER_FULL * 100.0);
}

// Returns false, with the status untouched, for actions that belong to the viewer, so the caller
// can handle those itself. An action that changes nothing, such as a window key without a window,
// still returns true and explains itself in the status.
bool FlightControls::act(ViewAction action, int argument) {
    TokenTable& tokens = panel_.tokens();
    switch (action) {
        case ViewAction::engine_start:
            // The key position is saved only on the first press. A repeated press while S is held
            // would otherwise save START as the position before the start, and starter_released
            // compares against it.
            if (!starter_held_) key_before_start_ = key_switch_position(tokens);
            starter_held_ = true;
            panel_.trigger_key_event(EVENT_STARTER, 0);
            std::snprintf(status_, sizeof status_, "Engine start: the key at START while S is held");
            return true;
        case ViewAction::engine_stop:
            // Each event moves the key towards OFF, so it is sent until the token reads 0. The
            // limit of 8 ends the loop even if the key does not get there.
            for (int step = 0; step < 8 && tokens.get(TOKEN_KEY_SWITCH) > 0.0; ++step)
                panel_.trigger_key_event(EVENT_KEY_TOWARDS_OFF, 0);
            std::snprintf(status_, sizeof status_, "Engine stop");
            return true;
        case ViewAction::throttle:
            set_throttle_like(TOKEN_THROTTLE, EVENT_THROTTLE_SET, argument, "Throttle");
            return true;
        case ViewAction::mixture:
            set_throttle_like(TOKEN_MIXTURE, EVENT_MIXTURE_SET, argument, "Mixture");
            return true;
        case ViewAction::heading:
            tokens.set(TOKEN_HEADING, wrap_degrees(tokens.get(TOKEN_HEADING) + argument));
            std::snprintf(status_, sizeof status_, "Heading %03.0f", tokens.get(TOKEN_HEADING));
            return true;
        case ViewAction::bearing:
            tokens.set(TOKEN_BEARING, wrap_degrees(tokens.get(TOKEN_BEARING) + argument));
            std::snprintf(status_, sizeof status_, "ADF station bearing %03.0f", tokens.get(TOKEN_BEARING));
            return true;
        case ViewAction::marker:
            tokens.set(TOKEN_MARKER, next_marker_);
            std::snprintf(status_, sizeof status_, "Marker passage: %s", marker_name(next_marker_));
            // Runs 1, 2, 3 and back to 1, as 3 % 3 + 1 is 1.
            next_marker_ = next_marker_ % 3 + 1;
            // Another press during a passage restarts the full count for the new marker.
            marker_cycles_ = MARKER_CYCLES;
            return true;
        case ViewAction::panel_lights:
            panel_.trigger_key_event(EVENT_PANEL_LIGHTS, 0);
            std::snprintf(status_, sizeof status_, "Panel lights %s", tokens.get(TOKEN_PANEL_LIGHTS) != 0.0 ? "on" : "off");
            return true;
        case ViewAction::avionics:
            tokens.set(TOKEN_AVIONICS, tokens.get(TOKEN_AVIONICS) != 0.0 ? 0.0 : 1.0);
            std::snprintf(status_, sizeof status_, "Avionics %s", tokens.get(TOKEN_AVIONICS) != 0.0 ? "on" : "off");
            return true;
        case ViewAction::trim:
            panel_.trigger_key_event(argument > 0 ? EVENT_TRIM_UP : EVENT_TRIM_DOWN, 0);
            std::snprintf(status_, sizeof status_, "Trim %+.2f", tokens.get(783));
            return true;
        case ViewAction::flaps: {
            double step = LEVER_FULL / FLAPS_STEPS;
            // Rounds to the nearest step, so flaps left between two steps by something else fall
            // back into line. A step is 5461 units: at 6000 the position counts as step 1, and one
            // step down sets 10922.
            int at = static_cast<int>(std::lround(tokens.get(TOKEN_FLAPS) / step));
            // The result stays within 0 to FLAPS_STEPS, which keeps the index into names valid;
            // names needs one entry more than FLAPS_STEPS.
            int to = argument >= 100 ? FLAPS_STEPS : argument <= -100 ? 0 : std::clamp(at + argument, 0, FLAPS_STEPS);
            tokens.set(TOKEN_FLAPS, std::round(to * step));
            static const char* const names[] = {"up", "10", "20", "full"};
            std::snprintf(status_, sizeof status_, "Flaps %s", names[to]);
            return true;
        }
        case ViewAction::window:
        case ViewAction::window_in_order: {
            bool shifted = action == ViewAction::window_in_order;
            // A null configuration also gives -1, so config_ is not dereferenced below without
            // one.
            int index = window_for_key(config_, argument, shifted);
            if (index < 0) {
                std::snprintf(status_, sizeof status_, "The panel has no window for %s%d", shifted ? "Shift+" : "",
                              argument);
                return true;
            }
            const PanelWindowConfig& window = config_->windows[static_cast<size_t>(index)];
            // Only the shifted keys can get here with the main panel, since window_for_key passes
            // over it for plain digits.
            if (window.main()) {
                // The main panel's gauges always run here; it stays.
                std::snprintf(status_, sizeof status_, "The main panel is always shown");
                return true;
            }
            bool shown = panel_.panel_window_toggle(static_cast<u32>(window.ident)) != 0;
            std::snprintf(status_, sizeof status_, "%s %s", window_name(window).c_str(),
                          shown ? "open" : "closed");
            return true;
        }
        default:
            return false;
    }
}

// The held flag is cleared before the key is looked at, so a second release does nothing. Whether
// the key springs back depends on its position before the start and its position now; if it does
// not, no event is sent and the status stays as it was.
bool FlightControls::starter_released() {
    if (!starter_held_) return false;
    starter_held_ = false;
    if (!key_springs_back(key_before_start_, key_switch_position(panel_.tokens()))) return false;
    panel_.trigger_key_event(KEY_EVENT_STARTER_RELEASED, 0);
    std::snprintf(status_, sizeof status_, "Starter released: the key back to BOTH");
    return true;
}

void FlightControls::before_cycle() {
    TokenTable& tokens = panel_.tokens();
    // The token is cleared once, on the 54th cycle after the key press. With the count at 0 it is
    // left alone, so a marker set by other means is not wiped.
    if (marker_cycles_ > 0 && --marker_cycles_ == 0) tokens.set(TOKEN_MARKER, 0.0);
    if (engine_model_) {
        // Has to run before the engine token is read, so that a stop it causes is noticed in this
        // same cycle.
        live_.before_cycle(tokens);
        bool running_now = tokens.get(TOKEN_ENGINE_RUNNING) > 0.0;
        // Only the change from running to stopped is news; an engine that stays off is not
        // reported again each cycle.
        if (engine_ran_ && !running_now) {
            std::snprintf(status_, sizeof status_, "Engine stopped: %s",
                          live_.stop_reason()[0] != '\0' ? live_.stop_reason() : "the key is off");
            news_ = true;
        }
        engine_ran_ = running_now;
    } else {
        // What a script did to the engine is not news when the model resumes.
        engine_ran_ = tokens.get(TOKEN_ENGINE_RUNNING) > 0.0;
    }
    // Called in both cases, after the live aircraft has updated the tokens, and told through the
    // flag whether the model is on.
    engine_.before_cycle(tokens, engine_model_);
}
