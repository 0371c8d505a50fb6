// The left button as a pilot works it, turned into the host's pointer
// events on a gauge's click areas:
//
// - a press goes to the area under it as a press (lever areas, which
//   follow the pointer, take it too);
// - held on an area that answers repeats, it repeats after a short delay
//   and then every few cycles, for as long as the pointer stays on that
//   area;
// - moved while held on an area that follows the pointer, it sends moves:
//   at most one per cycle, at the latest position, held inside the pressed
//   area so that a lever keeps following a pointer that overshoots it.
//
// - let go after a press that turned the key switch to START, the key
//   springs back to BOTH (key event 0x10062), wherever the pointer is.
//
// Repeats and moves are sent just before an update cycle, so they are
// paced by the cycle clock. The pointer shape and the help text come from
// the area and gauge under the pointer.
#pragma once

#include "host/core/core.h"

constexpr int REPEAT_DELAY_CYCLES = 8;   // about 0.45 s at 18 cycles a second
constexpr int REPEAT_EVERY_CYCLES = 3;   // then six a second
constexpr int HELP_AFTER_CYCLES = 10;    // a hover this long shows the help text

constexpr int POINTER_SHAPE_NONE = -1;

class PointerInput {
public:
    explicit PointerInput(Panel& panel) : panel_(panel) {}

    // The pointer is over gauge at placed pixel x, y (null: over no gauge).
    void hover(PlacedGauge* gauge, int x, int y);
    // The left button goes down over gauge at placed pixel x, y.
    void press(PlacedGauge& gauge, int x, int y);
    // While held: the pointer at x, y in the pressed gauge's placed pixels,
    // anywhere, inside the gauge or not.
    void drag_to(int x, int y);
    void release();
    // Before each update cycle: pending moves and repeats go out.
    void before_cycle();
    // The pointer left the window.
    void leave();

    bool held() const { return pressed_ != nullptr; }
    PlacedGauge* pressed_gauge() const { return pressed_; }
    // The shape of the area under the pointer (the pressed one while held).
    int pointer_shape() const;
    // The gauge the pointer has rested on long enough for its tooltip, else
    // null; never while the button is held.
    const PlacedGauge* tooltip_due() const;
    // That gauge's help text id (its group start's), else 0.
    u32 help_text_due() const;
    // Events sent since construction, for the curious (and the tests).
    int repeats_sent() const { return repeats_sent_; }
    int moves_sent() const { return moves_sent_; }

private:
    bool alive(const PlacedGauge* gauge) const;
    void forget_dead();
    void send_pending_move();

    Panel& panel_;
    PlacedGauge* over_ = nullptr;
    int over_x_ = 0, over_y_ = 0;
    int hover_cycles_ = 0;

    PlacedGauge* pressed_ = nullptr;
    const MouseRect* pressed_area_ = nullptr;
    int held_x_ = 0, held_y_ = 0;         // the pointer while held, pressed gauge's pixels
    int held_cycles_ = 0;
    bool move_pending_ = false;
    bool holding_ = false;                // an area took the press, until release
    int key_at_press_ = 0;                // the key switch's position then
    int repeats_sent_ = 0, moves_sent_ = 0;
};

// The help text id of a gauge: its click-area list's group start's, or 0.
u32 gauge_help_text_id(const PlacedGauge& gauge);
// The host's name for a help text id, or null when it knows none.
const char* help_text_name(u32 help_text_id);
// A pilot's name for a gauge of this system, as the default panel labels it
// ("Ignition key", marvik!start under IGNITION), or null.
const char* gauge_name(const char* module, const char* title);
// A gauge's tooltip: a readable name where the host has one (the gauge's,
// else its help text id's), then MODULE!TITLE and the help text id:
// "Magnetos key (pellomar!IGNS), help id 0xAB4D". An author's name for the
// help id (tooltip_names.h), when given, comes before the host's own. Into
// a buffer, allocating nothing.
void format_tooltip(const PlacedGauge& gauge, char* text, size_t size, const char* author_name = nullptr);
