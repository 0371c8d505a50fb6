/*
 * Turns key events into token changes and moves the clock, the engine's running state and its
 * speed along once per update cycle. The token table is the shared state: apply_key_event writes
 * levers, switches and lights, LiveAircraft::before_cycle reads some of them back to decide
 * whether the engine runs, and EngineModel::before_cycle makes a speed token of that decision and
 * the levers. LiveAircraft goes first in a cycle, or the speed would follow the running state of
 * the cycle before.
 */
#include "aircraft_state.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>

namespace {

constexpr u32 TOKEN_HOUR = 3, TOKEN_MINUTE = 4, TOKEN_SECOND = 5;
constexpr u32 TOKEN_PANEL_LIGHTS = 10, TOKEN_STROBES = 11, TOKEN_LANDING = 14, TOKEN_ADF_FREQUENCY = 16,
              TOKEN_TRANSPONDER = 38, TOKEN_THROTTLE = 128, TOKEN_MIXTURE = 130, TOKEN_KEY_SWITCH = 132,
              TOKEN_CARB_HEAT = 141, TOKEN_ENGINE_SPEED = 135, TOKEN_FULL_SPEED = 154, TOKEN_FUEL_SELECTOR = 307, TOKEN_BEACON = 368, TOKEN_TAXI = 369,
              TOKEN_MAGNETO_1 = 399, TOKEN_MAGNETO_2 = 400, TOKEN_STARTER = 401, TOKEN_ENGINE_RUNNING = 421,
              TOKEN_NAV = 619, TOKEN_TRIM = 783, TOKEN_GPS = 848;

void toggle(TokenTable& tokens, u32 token) { tokens.set(token, tokens.get(token) != 0.0 ? 0.0 : 1.0); }

// The key switch: 0 off, 1 first magneto, 2 second magneto, 3 both, 4 start.
// The magneto and starter tokens follow the position; the engine runs once
// the starter has turned it with a magneto on, and stops with both off.
void set_key_position(TokenTable& tokens, int position) {
    position = std::clamp(position, 0, 4);
    tokens.set_integer(TOKEN_KEY_SWITCH, position);
    tokens.set(TOKEN_MAGNETO_1, position == 1 || position >= 3 ? 1.0 : 0.0);
    tokens.set(TOKEN_MAGNETO_2, position == 2 || position >= 3 ? 1.0 : 0.0);
    tokens.set(TOKEN_STARTER, position == 4 ? 1.0 : 0.0);
    // Positions 1 to 3 leave the running token as it is, so springing back from 4 to 3 lets the
    // engine run on. The 1 set here is provisional: the next LiveAircraft::before_cycle clears it
    // if fuel or mixture is lacking.
    if (position == 4) tokens.set(TOKEN_ENGINE_RUNNING, 1.0);
    if (position == 0) tokens.set(TOKEN_ENGINE_RUNNING, 0.0);
}

}  // namespace

int key_switch_position(const TokenTable& tokens) { return static_cast<int>(tokens.get(TOKEN_KEY_SWITCH)); }

// These texts only describe. The switch in apply_key_event does the work for the same ids, so a
// new event has to go into both.
const std::vector<KeyEventInfo>& known_key_events() {
    static const std::vector<KeyEventInfo> events = {
        {0x10018, "toggles the strobes (token 11)"},
        {0x10023, "toggles carburettor heat (token 141)"},
        {0x10047, "trim step: token 783 down by 0.01, held at -0.45"},
        {0x1004F, "trim step: token 783 up by 0.01, held at 0.45"},
        {0x10062, "key switch one step towards off (token 132; magnetos 399, 400; starter 401)"},
        {0x10063, "key switch one step towards start"},
        {0x100A1, "sets the throttle (token 128) to the value"},
        {0x100B2, "sets the ADF frequency (token 16) to the value"},
        {0x100B3, "sets the transponder code (token 38) to the value"},
        {0x100D6, "toggles the panel lights (token 10)"},
        {0x100ED, "sets the mixture (token 130) to the value"},
        {0x1012C, "ADF mode command (logged only)"},
        {0x10131, "ADF mode command (logged only)"},
        {0x101A3, "fuel selector off (token 307 = 0)"},
        {0x101A5, "fuel selector left (token 307 = 2)"},
        {0x101A6, "fuel selector right (token 307 = 3)"},
        {0x1020B, "landing lights on (token 14 = 1)"},
        {0x1020C, "landing lights off (token 14 = 0)"},
        {0x102B0, "starter: key switch to start, engine running (token 421 = 1)"},
        {0x102BF, "toggles the beacon (token 368)"},
        {0x102C0, "toggles the taxi lights (token 369)"},
        {0x10347, "toggles the GPS switch (token 848)"},
        {0x1034B, "toggles the navigation lights (token 619)"},
    };
    return events;
}

bool apply_key_event(TokenTable& tokens, u32 key_event, u32 value) {
    switch (key_event) {
        case 0x10018: toggle(tokens, TOKEN_STROBES); return true;
        case 0x10023: toggle(tokens, TOKEN_CARB_HEAT); return true;
        case 0x10047:
            tokens.set(TOKEN_TRIM, std::max(-TRIM_LIMIT, tokens.get(TOKEN_TRIM) - TRIM_STEP));
            return true;
        case 0x1004F:
            tokens.set(TOKEN_TRIM, std::min(TRIM_LIMIT, tokens.get(TOKEN_TRIM) + TRIM_STEP));
            return true;
        case 0x10062: set_key_position(tokens, key_switch_position(tokens) - 1); return true;
        case 0x10063: set_key_position(tokens, key_switch_position(tokens) + 1); return true;
        case 0x100A1: tokens.set(TOKEN_THROTTLE, value); return true;
        case 0x100B2: tokens.set_integer(TOKEN_ADF_FREQUENCY, value); return true;
        case 0x100B3: tokens.set_integer(TOKEN_TRANSPONDER, value); return true;
        case 0x100D6: toggle(tokens, TOKEN_PANEL_LIGHTS); return true;
        case 0x100ED: tokens.set(TOKEN_MIXTURE, value); return true;
        case 0x1012C:
        case 0x10131: return true;
        case 0x101A3: tokens.set_integer(TOKEN_FUEL_SELECTOR, 0); return true;
        case 0x101A5: tokens.set_integer(TOKEN_FUEL_SELECTOR, 2); return true;
        case 0x101A6: tokens.set_integer(TOKEN_FUEL_SELECTOR, 3); return true;
        case 0x1020B: tokens.set(TOKEN_LANDING, 1.0); return true;
        case 0x1020C: tokens.set(TOKEN_LANDING, 0.0); return true;
        case 0x102B0: set_key_position(tokens, 4); return true;
        case 0x102BF: toggle(tokens, TOKEN_BEACON); return true;
        case 0x102C0: toggle(tokens, TOKEN_TAXI); return true;
        case 0x10347: toggle(tokens, TOKEN_GPS); return true;
        case 0x1034B: toggle(tokens, TOKEN_NAV); return true;
        default: return false;
    }
}

int local_seconds_of_day() {
    std::time_t now = std::time(nullptr);
    // The host reads the time on its one thread, so the shared result is safe.
    const std::tm* local = std::localtime(&now);
    if (local == nullptr) return 0;
    return local->tm_hour * 3600 + local->tm_min * 60 + local->tm_sec;
}

bool parse_clock(const char* text, int& seconds_of_day) {
    int hour = 0, minute = 0, second = 0, used = 0;
    // %n stores how far the text was read and is not counted in fields. "12:34" gives 2 fields and
    // used 5, the end of the text, with second left at 0. "12:34:" also stops at 5, but a colon
    // stands there, so it is refused.
    int fields = std::sscanf(text, "%2d:%2d%n:%2d%n", &hour, &minute, &used, &second, &used);
    if (fields < 2 || text[used] != '\0') return false;
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59) return false;
    seconds_of_day = hour * 3600 + minute * 60 + second;
    return true;
}

void LiveAircraft::set_clock(int seconds_of_day) {
    // The remainder of a negative number is negative or 0 in C++, so a day is added before the
    // second remainder: -1 becomes 86399.
    seconds_ = ((seconds_of_day % SECONDS_PER_DAY) + SECONDS_PER_DAY) % SECONDS_PER_DAY;
    cycle_in_second_ = 0;
    clock_shown_ = false;
}

void LiveAircraft::before_cycle(TokenTable& tokens) {
    // The first cycle after set_clock skips the count by short circuit, so the set time is shown
    // for 18 cycles and the 19th shows the next second.
    if (clock_shown_ && ++cycle_in_second_ >= CYCLES_PER_SECOND) {
        cycle_in_second_ = 0;
        seconds_ = (seconds_ + 1) % SECONDS_PER_DAY;
    }
    clock_shown_ = true;
    tokens.set(TOKEN_HOUR, seconds_ / 3600);
    tokens.set(TOKEN_MINUTE, seconds_ / 60 % 60);
    tokens.set(TOKEN_SECOND, seconds_ % 60);

    if (tokens.get(TOKEN_ENGINE_RUNNING) > 0.0) stop_reason_ = "";
    bool selector_off = tokens.get(TOKEN_FUEL_SELECTOR) == 0.0;
    // A selector that is not at OFF refills the lines at once to 72 cycles (4 times 18). At OFF
    // each cycle with the engine running uses one, so the engine stops on the 72nd; a stopped
    // engine uses none.
    fuel_left_ = selector_off ? std::max(0, fuel_left_ - (tokens.get(TOKEN_ENGINE_RUNNING) > 0.0 ? 1 : 0))
                              : FUEL_LINE_CYCLES;
    bool magneto = tokens.get(TOKEN_MAGNETO_1) != 0.0 || tokens.get(TOKEN_MAGNETO_2) != 0.0;
    bool mixture = tokens.get(TOKEN_MIXTURE) >= MIXTURE_CUT_OFF;
    bool fuel = fuel_left_ > 0;
    const char* stops = !magneto ? "both magnetos off" : !mixture ? "mixture at idle cut-off"
                        : !fuel  ? "no fuel: the selector is at OFF" : nullptr;
    if (stops != nullptr) {
        // The reason is noted at the moment of stopping, so a cause that joins later does not
        // replace it.
        if (tokens.get(TOKEN_ENGINE_RUNNING) > 0.0) {
            tokens.set(TOKEN_ENGINE_RUNNING, 0.0);
            stop_reason_ = stops;
        }
    } else if (tokens.get(TOKEN_STARTER) != 0.0 && tokens.get(TOKEN_ENGINE_RUNNING) <= 0.0) {
        // Cranking with all it needs, it catches.
        tokens.set(TOKEN_ENGINE_RUNNING, 1.0);
    }
}

double EngineModel::target_rpm(const TokenTable& tokens) {
    double throttle = std::clamp(tokens.get(TOKEN_THROTTLE) / LEVER_FULL, 0.0, 1.0);
    // Leaner than a quarter the engine loses power, at cut-off it dies away.
    double mixture = std::clamp(tokens.get(TOKEN_MIXTURE) / LEVER_FULL, 0.0, 1.0);
    // Half throttle asks for 650 + 1900 * 0.5 = 1600. With the mixture lever at an eighth the
    // factor is 0.5 and the target 800.
    return (IDLE_RPM + (FULL_RPM - IDLE_RPM) * throttle) * std::min(1.0, mixture * 4.0);
}

void EngineModel::before_cycle(TokenTable& tokens, bool on) {
    double full = tokens.get(TOKEN_FULL_SPEED);
    // A full speed of 0 or less gives no scale for token 135, so shown is 0 and the return below
    // keeps the later divisions by full from being reached.
    double shown = full > 0.0 ? tokens.get(TOKEN_ENGINE_SPEED) / 65535.0 * full : 0.0;
    bool running = tokens.get(TOKEN_ENGINE_RUNNING) > 0.0;
    if (!on || full <= 0.0 || (!running && !spinning_)) {
        rpm_ = shown;
        spinning_ = false;
        return;
    }
    // The token holds rpm_ rounded to steps of full / 65535, so reading it back is off by half a
    // step at most, about 0.02 at a full speed of 3000. A gap above 0.5 therefore means another
    // writer, whose value is taken over.
    if (std::abs(shown - rpm_) > 0.5) rpm_ = shown;
    double target = running ? target_rpm(tokens) : 0.0;
    double step = full / 65535.0;
    // Each cycle closes about 6% of the gap, 1 - exp(-1 / 16.2): from 650 towards 2550 the first
    // adds about 114. That alone would only creep closer, hence the jump once within one token
    // step.
    if (std::abs(target - rpm_) <= step)
        rpm_ = target;
    else
        rpm_ += (target - rpm_) * (1.0 - std::exp(-1.0 / (LiveAircraft::CYCLES_PER_SECOND * SETTLE_SECONDS)));
    // Ends the run-down. For a stopped engine spinning_ then drops, and from the next cycle the
    // token is left alone.
    if (rpm_ < 1.0 && target == 0.0) rpm_ = 0.0;
    spinning_ = running || rpm_ > 0.0;
    tokens.set(TOKEN_ENGINE_SPEED, std::round(rpm_ / full * 65535.0));
}
