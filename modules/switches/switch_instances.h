// The eight two-position switches, one row each. A module is built from
// one row, picked by the compile definition SWITCH_INSTANCE.
#pragma once

#include "framework/gauge_abi.h"

enum SwitchInstanceRow {
    VORNAK_CARB_HT_SW,
    VORNAK_L_LIGHT_SW,
    VORNAK_STROBE_LT_SW,
    VORNAK_PRIMER,
    VORNAK_PANEL_LT_SW,
    VORNAK_NAV_LT_SW,
    VORNAK_TAXI_LT_SW,
    VORNAK_BEACON_LT_SW,
};

enum class SwitchAction {
    toggle,         // the same key event on every click
    landing_light,  // key_event when the light reads 0.0, key_event_when_on otherwise
    primer,         // no variable: pushed in for 18 update cycles
};

struct SwitchInstance {
    const char* title;
    u32 width_mm;
    s32 width, height;              // every bitmap of the gauge
    s32 area_width, area_height;    // the click area at 0,0
    u32 background_draw_flags;
    u32 switch_draw_flags;
    u32 token_id;                   // read as f64; 0 for none
    u32 key_event;
    u32 key_event_when_on;
    SwitchAction action;
    bool clicks;                    // plays "Click2" before the key event
};

constexpr SwitchInstance switch_instances[] = {
    //                     title                          mm   w   h   aw  ah  bg      switch  token  event    when on  action                       click
    [VORNAK_CARB_HT_SW]   = {"VORNAK CARB HT SW TOLVANE",   50, 50, 58, 50, 54, 0x4003, 0x4003, 141,   0x10023, 0,       SwitchAction::toggle,        false},
    [VORNAK_L_LIGHT_SW]   = {"VORNAK LNDG LT SW TOLVANE",   33, 33, 56, 33, 56, 0x7,    0x7,    14,    0x1020B, 0x1020C, SwitchAction::landing_light, true},
    [VORNAK_STROBE_LT_SW] = {"VORNAK STROBE LT SW TOLVANE", 33, 33, 56, 33, 56, 0x7,    0x7,    11,    0x10018, 0,       SwitchAction::toggle,        true},
    [VORNAK_PRIMER]       = {"VORNAK PRIMER SW TOLVANE",    56, 55, 44, 55, 44, 0x4003, 0x4003, 0,     0,       0,       SwitchAction::primer,        false},
    [VORNAK_PANEL_LT_SW]  = {"VORNAK PANEL LT SW TOLVANE",  38, 38, 38, 38, 38, 0x3,    0x4003, 10,    0x100D6, 0,       SwitchAction::toggle,        false},
    [VORNAK_NAV_LT_SW]    = {"VORNAK NAV LT SW TOLVANE",    33, 33, 56, 33, 56, 0x7,    0x7,    619,   0x1034B, 0,       SwitchAction::toggle,        true},
    [VORNAK_TAXI_LT_SW]   = {"VORNAK TAXI LT SW TOLVANE",   33, 33, 56, 33, 56, 0x7,    0x7,    369,   0x102C0, 0,       SwitchAction::toggle,        true},
    [VORNAK_BEACON_LT_SW] = {"VORNAK BEACON LT SW TOLVANE", 33, 33, 56, 33, 56, 0x7,    0x7,    368,   0x102BF, 0,       SwitchAction::toggle,        true},
};
