/*
 * Turns the left button and the pointer's position into events on gauge click areas, and builds
 * the text of gauge tooltips. press sends its event at once; drag_to only records a position,
 * which goes out as a move from before_cycle, or from release if that comes first. before_cycle
 * also paces repeats and counts hover time. The hover and press states keep raw pointers to the
 * panel's gauges, and an event may kill a gauge, so forget_dead clears stale ones before they are
 * followed.
 */
#include "pointer_input.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "host/core/core.h"
#include "host/renderer/renderer.h"

namespace {


// The placed pixels an area covers, as Panel::area_at tests them.
void area_span(const MouseRect& area, double sx, double sy, int& left, int& top, int& right, int& bottom) {
    // An edge that falls between pixels rounds up, and the last pixel lies just short of the far
    // edge: x 10 and width 5 at scale 1.5 span 15 to 22.5, so pixels 15 to 22. An area scaled
    // below one pixel can come out with right less than left.
    left = static_cast<int>(std::ceil(area.area.x * sx));
    top = static_cast<int>(std::ceil(area.area.y * sy));
    right = static_cast<int>(std::ceil((area.area.x + area.area.width) * sx)) - 1;
    bottom = static_cast<int>(std::ceil((area.area.y + area.area.height) * sy)) - 1;
}

}  // namespace

// The first group start's id wins. MAX_MOUSE_RECTS bounds the walk should a list lack its end
// entry; a null list gives 0, as does one without a group start.
u32 gauge_help_text_id(const PlacedGauge& gauge) {
    const MouseRect* list = gauge.mouse_list;
    if (list == nullptr) return 0;
    for (size_t i = 0; i < MAX_MOUSE_RECTS && list[i].entry_type != MOUSE_LIST_END; ++i)
        if (list[i].entry_type == MOUSE_GROUP_START) return list[i].help_text_id;
    return 0;
}

const char* help_text_name(u32 help_text_id) {
    // The ids the gauges of this panel carry, where one id names one thing.
    switch (help_text_id) {
        case 0xA015: return "Flaps";
        case 0xA020: return "Tachometer and hour meter";
        case 0xA02E: return "Elevator trim";
        case 0xAB2D: return "Fuel selector";
        case 0xAB40: return "Panel lights";
        case 0xAB45: return "Starter";
        case 0xAB6B: return "Mixture";
        case 0xAB6C: return "Throttle";
        case 0xAB77: return "Magnetic compass";
        default: return nullptr;
    }
}

const char* gauge_name(const char* module, const char* title) {
    struct Name {
        const char *module, *title, *name;
    };
    // A null title matches any title of its module. Matching is by exact case, and the first entry
    // that fits is taken.
    static const Name names[] = {
        {"pellomar", "IGNS", "Magnetos key"},
        {"pellomar", "PLSW", "Panel lights switch"},
        {"pellomar", "GPSW", "GPS switch"},
        {"pellomar", "THRT", "Throttle"},
        {"pellomar", "MIXT", "Mixture"},
        {"marvik", "start", "Ignition key"},
        {"marvik", "Flaps", "Flaps lever"},
        {"marvik", "TrimVmove", "Elevator trim wheel"},
        {"marvik", "FuelSelector", "Fuel selector"},
        {"marvik", "Wiskey", "Magnetic compass"},
        {"marvik", "ToggleCompass", "Compass window switch"},
        {"marvik", "ToggleGPS", "GPS window switch"},
        {"marvik", "ToggleDown", "Pedestal window switch"},
        {"marvik", "ToggleYoke", "Yoke window switch"},
        {"ZEL.RPM.HRS", "Halcor2K_Drennics_RPM", "Tachometer and hour meter"},
        {"brv_adf", "adf_radio", "ADF radio"},
        {"brv_adf", "adf_indicator", "ADF indicator"},
        {"brv_audio_omi", "talvo", "Audio panel and marker lamps"},
        {"brv_xpndr_b", "xpndr", "Transponder"},
        {"VORNAK_L_LIGHT_SW", nullptr, "Landing lights switch"},
        {"VORNAK_STROBE_LT_SW", nullptr, "Strobe lights switch"},
        {"VORNAK_NAV_LT_SW", nullptr, "Navigation lights switch"},
        {"VORNAK_TAXI_LT_SW", nullptr, "Taxi lights switch"},
        {"VORNAK_BEACON_LT_SW", nullptr, "Beacon switch"},
        {"VORNAK_PANEL_LT_SW", nullptr, "Panel lights switch"},
        {"VORNAK_CARB_HT_SW", nullptr, "Carburettor heat switch"},
        {"VORNAK_PRIMER", nullptr, "Primer"},
    };
    for (const Name& entry : names)
        if (std::strcmp(entry.module, module) == 0 && (entry.title == nullptr || std::strcmp(entry.title, title) == 0))
            return entry.name;
    return nullptr;
}

// Compares addresses before following the pointer, so one whose gauge the panel has already
// dropped may be passed. A killed gauge still in the list counts as dead.
bool PointerInput::alive(const PlacedGauge* gauge) const {
    if (gauge == nullptr) return false;
    for (const auto& owned : panel_.gauges())
        if (owned.get() == gauge) return !gauge->killed;
    return false;
}

// holding_ stays set when the pressed gauge goes, because release still has to let the key spring
// back.
void PointerInput::forget_dead() {
    if (over_ != nullptr && !alive(over_)) over_ = nullptr;
    if (pressed_ != nullptr && !alive(pressed_)) {
        pressed_ = nullptr;
        pressed_area_ = nullptr;
        move_pending_ = false;
    }
}

void PointerInput::hover(PlacedGauge* gauge, int x, int y) {
    // Moving about within one gauge keeps the count; a change of gauge restarts it.
    if (gauge != over_) hover_cycles_ = 0;
    over_ = gauge;
    over_x_ = x;
    over_y_ = y;
}

void PointerInput::leave() {
    over_ = nullptr;
    hover_cycles_ = 0;
}

void PointerInput::press(PlacedGauge& gauge, int x, int y) {
    // Ends a press still in progress, so that its last move and key return go out before the new
    // one starts.
    release();
    hover(&gauge, x, y);
    hover_cycles_ = 0;
    const MouseRect* area = panel_.area_at(gauge, x, y, MOUSE_LEFT_PRESS);
    if (area == nullptr) return;
    pressed_ = &gauge;
    pressed_area_ = area;
    held_x_ = x;
    held_y_ = y;
    held_cycles_ = 0;
    move_pending_ = false;
    holding_ = true;
    // Read before the event goes out, since the press itself may turn the key.
    key_at_press_ = key_switch_position(panel_.tokens());
    panel_.pointer_event(gauge, x, y, MOUSE_LEFT_PRESS);
    // The press may have killed the gauge (or closed its window).
    forget_dead();
}

void PointerInput::drag_to(int x, int y) {
    forget_dead();
    if (pressed_ == nullptr) return;
    if (x == held_x_ && y == held_y_) return;
    // Kept even for areas that take no moves, as before_cycle needs the position to decide on
    // repeats.
    held_x_ = x;
    held_y_ = y;
    if ((pressed_area_->event_mask & MOUSE_LEFT_DRAG) != 0) move_pending_ = true;
}

void PointerInput::send_pending_move() {
    if (!move_pending_ || pressed_ == nullptr) return;
    move_pending_ = false;
    int left, top, right, bottom;
    area_span(*pressed_area_, pressed_->scale_x(), pressed_->scale_y(), left, top, right, bottom);
    // std::clamp needs an upper bound no lower than its lower one, hence the max for areas under a
    // pixel. With pixels 15 to 22, a pointer at 40 is sent as 22.
    int x = std::clamp(held_x_, left, std::max(left, right));
    int y = std::clamp(held_y_, top, std::max(top, bottom));
    if (panel_.pointer_event(*pressed_, x, y, MOUSE_LEFT_DRAG)) ++moves_sent_;
    forget_dead();
}

void PointerInput::release() {
    forget_dead();
    // The last drag must go out while pressed_ is still set, or the gauge would miss where the
    // pointer ended.
    send_pending_move();
    pressed_ = nullptr;
    pressed_area_ = nullptr;
    move_pending_ = false;
    // The starter is let go (also when its gauge went while held).
    if (holding_ && key_springs_back(key_at_press_, key_switch_position(panel_.tokens())))
        panel_.trigger_key_event(KEY_EVENT_STARTER_RELEASED, 0);
    holding_ = false;
}

void PointerInput::before_cycle() {
    forget_dead();
    if (pressed_ == nullptr) {
        if (over_ != nullptr && hover_cycles_ < HELP_AFTER_CYCLES) ++hover_cycles_;
        return;
    }
    send_pending_move();
    if (pressed_ == nullptr || (pressed_area_->event_mask & MOUSE_LEFT_REPEAT) == 0) return;
    // Repeats only while the pointer stays on the pressed area and the
    // gauge is still there to be seen.
    bool on_area = panel_.area_at(*pressed_, held_x_, held_y_, MOUSE_LEFT_REPEAT) == pressed_area_;
    if (!on_area || !gauge_shown(panel_, *pressed_)) {
        // Coming back onto the area waits the full delay again.
        held_cycles_ = 0;
        return;
    }
    ++held_cycles_;
    // With a delay of 8 and a spacing of 3, repeats go out at held cycles 8, 11, 14 and so on.
    if (held_cycles_ >= REPEAT_DELAY_CYCLES && (held_cycles_ - REPEAT_DELAY_CYCLES) % REPEAT_EVERY_CYCLES == 0) {
        if (panel_.pointer_event(*pressed_, held_x_, held_y_, MOUSE_LEFT_REPEAT)) ++repeats_sent_;
        forget_dead();
    }
}

int PointerInput::pointer_shape() const {
    if (pressed_ != nullptr) return alive(pressed_) ? pressed_area_->pointer_shape : POINTER_SHAPE_NONE;
    if (!alive(over_)) return POINTER_SHAPE_NONE;
    const MouseRect* area = panel_.area_at(*over_, over_x_, over_y_, 0);
    return area != nullptr ? area->pointer_shape : POINTER_SHAPE_NONE;
}

const PlacedGauge* PointerInput::tooltip_due() const {
    // A gauge whose window was hidden under the pointer has no tooltip.
    if (pressed_ != nullptr || hover_cycles_ < HELP_AFTER_CYCLES || !alive(over_) || !gauge_shown(panel_, *over_))
        return nullptr;
    return over_;
}

u32 PointerInput::help_text_due() const {
    const PlacedGauge* gauge = tooltip_due();
    return gauge != nullptr ? gauge_help_text_id(*gauge) : 0;
}

// An empty author's name counts as none. A missing module or title shows as "?", so a brv_adf
// gauge without title or help id reads "brv_adf!?, no help id". Text longer than size is cut,
// still terminated.
void format_tooltip(const PlacedGauge& gauge, char* text, size_t size, const char* author_name) {
    const char* module = gauge.module != nullptr ? gauge.module->name().c_str() : "?";
    const char* title = gauge.header != nullptr && gauge.header->title != nullptr ? gauge.header->title : "?";
    u32 id = gauge_help_text_id(gauge);
    const char* name = author_name != nullptr && author_name[0] != '\0' ? author_name : gauge_name(module, title);
    if (name == nullptr) name = help_text_name(id);
    char help[48];
    if (id == 0)
        std::snprintf(help, sizeof help, "no help id");
    else
        std::snprintf(help, sizeof help, "help id 0x%X", id);
    if (name != nullptr)
        std::snprintf(text, size, "%s (%s!%s), %s", name, module, title, help);
    else
        std::snprintf(text, size, "%s!%s, %s", module, title, help);
}
