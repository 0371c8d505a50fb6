// "PLSW" (panel lights) and "GPSW" (GPS): two-picture switches that click
// whenever the shown state changes, whatever changed it. "IGNS": the
// ignition key, five pictures from the magnetos and the starter.
#include "framework/host_calls.h"
#include "framework/host_values.h"
#include "framework/lifecycle_700.h"
#include "pellomar.h"
#include "wave_player.h"

// The token numbers are what token_value puts into its record; each hook reads them afresh at
// every call, so a hook follows changes made anywhere, not only by this gauge's mouse area.
static constexpr u32 PANEL_LIGHT_TOKEN = 10;
static constexpr u32 GPS_SWITCH_TOKEN = 848;
static constexpr u32 MAGNETO_1_TOKEN = 399;
static constexpr u32 MAGNETO_2_TOKEN = 400;
static constexpr u32 STARTER_TOKEN = 401;

// The click handlers send these events with a value of 0 and leave the picture alone. The picture
// follows only when the token read by the hook has changed.
static constexpr u32 PANEL_LIGHT_SWITCH_EVENT = 65750;   // 0x100D6
static constexpr u32 GPS_SWITCH_EVENT = 66375;           // 0x10347
static constexpr u32 KEY_TOWARDS_OFF_EVENT = 65634;      // 0x10062
static constexpr u32 KEY_TOWARDS_START_EVENT = 65635;    // 0x10063

// At code 3 the handler's extra word is taken as the module handle in which the click wave is
// looked up.
static constexpr s32 SERVICE_INSTALLED = 3;
static constexpr s32 SERVICE_BEFORE_KILL = 12;

// Module state: the value each switch hook returned last.
static s32 plsw_last_value = 0;
// Both last values start at 0, so a switch that already reads 1 at the first hook call clicks
// once. They belong to the module, not to a gauge, so several copies of one gauge share them and a
// change clicks once.
static s32 gpsw_last_value = 0;

// --- hooks and handlers ---

static f64 GAUGE_CALL plsw_icon_callback(Element*) {
    // The comparison is made on whole numbers: a token going from 0.2 to 0.9 stays 0 and makes no
    // click, while 0.9 to 1.0 does.
    s32 value = truncate_to_s32(token_value(PANEL_LIGHT_TOKEN));
    if (value != plsw_last_value) {
        // The result of the play is ignored and the new value is stored either way. A click that
        // can't sound is therefore not tried again at the next call, and the picture value is
        // returned as usual.
        click_sound_play();
        plsw_last_value = value;
    }
    return value;
}

// Works as the panel light hook does, with its own last value. The player it uses is the one the
// PLSW handler starts; without it the click object is null, the play fails quietly and the picture
// still changes.
static f64 GAUGE_CALL gpsw_icon_callback(Element*) {
    s32 value = truncate_to_s32(token_value(GPS_SWITCH_TOKEN));
    if (value != gpsw_last_value) {
        click_sound_play();
        gpsw_last_value = value;
    }
    return value;
}

// No click is played here. The sound comes from the icon hook once the token changes, so a press
// that changes nothing stays silent and a change from the keyboard is heard as well.
static s32 GAUGE_CALL plsw_click(PixelPoint*, u32) {
    host_trigger_key_event(PANEL_LIGHT_SWITCH_EVENT, 0);
    return 0;
}

static s32 GAUGE_CALL gpsw_click(PixelPoint*, u32) {
    host_trigger_key_event(GPS_SWITCH_EVENT, 0);
    return 0;
}

// Start and finish must stay paired, since the player counts them: with two PLSW gauges the first
// code 12 only lowers the count, and the second one frees the sound.
static void GAUGE_CALL plsw_gauge_callback(GaugeHeader*, s32 service_code, HostWord extra) {
    if (service_code == SERVICE_INSTALLED) click_sound_start(reinterpret_cast<ModuleHandle>(extra));
    if (service_code == SERVICE_BEFORE_KILL) click_sound_finish();
}

// Key positions with the starter released; the first matching row wins,
// comparisons are exact, and anything else shows both magnetos.
struct IgnitionRow {
    // The two magneto values are the key of a row and the position is the value the icon hook
    // returns for it.
    f64 magneto_1;
    f64 magneto_2;
    f64 position;
};
// No row is needed for 1 and 1: it matches none of the three and falls through to the position for
// both magnetos, as would any unexpected value such as 0.5.
static constexpr IgnitionRow ignition_rows[] = {
    //  m1   m2   position
    {0.0, 0.0, 0.0},   // off
    {1.0, 0.0, 1.0},   // first magneto
    {0.0, 1.0, 2.0},   // second magneto
};
static constexpr f64 IGNITION_BOTH = 3.0;
// This is the highest position, so the icon below needs five pictures (0 to 4) and a selector
// range of 4.0. A new position means changing all three together.
static constexpr f64 IGNITION_START = 4.0;

// Turns three tokens into one key position. With the starter at 0 and the magnetos at 0 and 1, the
// first two rows fail and the third gives 2.0; with the magnetos at 1 and 1 the result is 3.0.
static f64 GAUGE_CALL ignition_icon_callback(Element*) {
    f64 magneto_1 = token_value(MAGNETO_1_TOKEN);
    f64 magneto_2 = token_value(MAGNETO_2_TOKEN);
    f64 starter = token_value(STARTER_TOKEN);
    // The starter is tested before the table because it overrides the magnetos: any value but 0
    // shows the start position, even when both magnetos read 0.
    if (starter != 0.0) return IGNITION_START;
    for (const IgnitionRow& row : ignition_rows)
        if (magneto_1 == row.magneto_1 && magneto_2 == row.magneto_2) return row.position;
    return IGNITION_BOTH;
}

// Each call sends one event and keeps no key position of its own; the picture moves when the hook
// next reads the tokens.
static s32 GAUGE_CALL ignition_left_click(PixelPoint*, u32) {
    host_trigger_key_event(KEY_TOWARDS_OFF_EVENT, 0);
    return 0;
}

static s32 GAUGE_CALL ignition_right_click(PixelPoint*, u32) {
    host_trigger_key_event(KEY_TOWARDS_START_EVENT, 0);
    return 0;
}

// --- "PLSW" ---

static v700::IconElement plsw_icon = {
    .header = {
        .kind = ELEMENT_ICON,
        .bitmap_id = 1010,   // second picture 1011
        .place = {0, 0},
        .owner = &plsw_header.header,
        .draw_flags = 0x4003,
    },
    .value_var = {.token_id = 0},
    .selector_mode = 1,
    .selector_range = 1.0,
    .picture_count = 2,
    .element_hook = plsw_icon_callback,
};

// The null pointer ends the list, so a further child must go in before it.
static Element* plsw_children[] = {&plsw_icon.header, nullptr};

// The background is the root of the gauge's tree and the icon is its child. Both point back to the
// header through their owner field, which works ahead of the header's definition because
// pellomar.h declares it.
static v700::StaticImageElement plsw_background = {
    .header = {
        .kind = ELEMENT_STATIC_IMAGE,
        .bitmap_id = 1000,
        .place = {0, 0},
        .owner = &plsw_header.header,
        .children = plsw_children,
        .draw_flags = 0x1,
    },
};

// The header takes the address of a pointer to the root, not the root itself, hence this variable.
static Element* plsw_root = &plsw_background.header;

// The group and list end entries close the table and must stay last. The key event is 0 because
// the click function sends the event itself.
static MouseRect plsw_mouse_rects[] = {
    {.entry_type = MOUSE_GROUP_START, .area = {0, 0, 0, 0}, .pointer_shape = -1, .help_text_id = 0xAB40},
    {.entry_type = MOUSE_CLICK_AREA, .area = {0, 0, 36, 36}, .pointer_shape = 5,
     .event_mask = MOUSE_LEFT_PRESS, .key_event = 0, .on_click = plsw_click},
    {.entry_type = MOUSE_GROUP_END, .pointer_shape = -1},
    {.entry_type = MOUSE_LIST_END, .pointer_shape = -1},
};

// Not static, unlike the parts above: the module's linkage table takes its address from another
// source file.
v700::GaugeHeader plsw_header = {
    .header = {
        .format_version = GAUGE_VERSION_700,
        .title = "PLSW",
        .root_slot = &plsw_root,
        GAUGE_LIFECYCLE_700,
        .width_mm = 36,
        .click_areas = plsw_mouse_rects,
        .service_handler = plsw_gauge_callback,
    },
};

// --- "GPSW" ---

static v700::IconElement gpsw_icon = {
    .header = {
        .kind = ELEMENT_ICON,
        .bitmap_id = 1050,   // second picture 1051
        .place = {0, 0},
        .owner = &gpsw_header.header,
        .draw_flags = 0x4003,
    },
    .value_var = {.token_id = 0},
    .selector_mode = 1,
    .selector_range = 1.0,
    .picture_count = 2,
    .element_hook = gpsw_icon_callback,
};

static Element* gpsw_children[] = {&gpsw_icon.header, nullptr};

static v700::StaticImageElement gpsw_background = {
    .header = {
        .kind = ELEMENT_STATIC_IMAGE,
        .bitmap_id = 1040,
        .place = {0, 0},
        .owner = &gpsw_header.header,
        .children = gpsw_children,
        .draw_flags = 0x1,
    },
};

static Element* gpsw_root = &gpsw_background.header;

static MouseRect gpsw_mouse_rects[] = {
    {.entry_type = MOUSE_GROUP_START, .area = {0, 0, 0, 0}, .pointer_shape = -1, .help_text_id = 0xAB4D},
    {.entry_type = MOUSE_CLICK_AREA, .area = {0, 0, 22, 42}, .pointer_shape = 5,
     .event_mask = MOUSE_LEFT_PRESS, .key_event = 0, .on_click = gpsw_click},
    {.entry_type = MOUSE_GROUP_END, .pointer_shape = -1},
    {.entry_type = MOUSE_LIST_END, .pointer_shape = -1},
};

// There is no service handler here, so this gauge neither starts nor stops the click player and
// adds nothing to its count.
v700::GaugeHeader gpsw_header = {
    .header = {
        .format_version = GAUGE_VERSION_700,
        .title = "GPSW",
        .root_slot = &gpsw_root,
        GAUGE_LIFECYCLE_700,
        .width_mm = 22,
        .click_areas = gpsw_mouse_rects,
        .service_handler = nullptr,
    },
};

// --- "IGNS" ---

static v700::IconElement igns_icon = {
    .header = {
        .kind = ELEMENT_ICON,
        .bitmap_id = 1030,   // further pictures 1031 to 1034
        .place = {0, 0},
        .owner = &igns_header.header,
        .draw_flags = 0x4003,
    },
    .value_var = {.token_id = 0},
    .selector_mode = 1,
    .selector_range = 4.0,
    .picture_count = 5,
    .element_hook = ignition_icon_callback,
};

static Element* igns_children[] = {&igns_icon.header, nullptr};

static v700::StaticImageElement igns_background = {
    .header = {
        .kind = ELEMENT_STATIC_IMAGE,
        .bitmap_id = 1020,
        .place = {0, 0},
        .owner = &igns_header.header,
        .children = igns_children,
        .draw_flags = 0x1,
    },
};

static Element* igns_root = &igns_background.header;

// Press and repeat run the same click function, so a held button goes on sending one step event
// for each repeat.
static constexpr u32 KEY_STEP_EVENTS = MOUSE_LEFT_PRESS | MOUSE_LEFT_REPEAT;

// Areas are x, y, width and height. The left one covers columns 8 to 30 and turns the key towards
// off, the right one covers 32 to 54 and turns it towards start; column 31 belongs to neither.
static MouseRect igns_mouse_rects[] = {
    {.entry_type = MOUSE_GROUP_START, .area = {0, 0, 0, 0}, .pointer_shape = -1, .help_text_id = 0xAB4D},
    {.entry_type = MOUSE_CLICK_AREA, .area = {8, 17, 23, 50}, .pointer_shape = 2,
     .event_mask = KEY_STEP_EVENTS, .key_event = 0, .on_click = ignition_left_click},
    {.entry_type = MOUSE_CLICK_AREA, .area = {32, 17, 23, 50}, .pointer_shape = 1,
     .event_mask = KEY_STEP_EVENTS, .key_event = 0, .on_click = ignition_right_click},
    {.entry_type = MOUSE_GROUP_END, .pointer_shape = -1},
    {.entry_type = MOUSE_LIST_END, .pointer_shape = -1},
};

// No service handler is needed: the ignition hook keeps no state and plays no sound.
v700::GaugeHeader igns_header = {
    .header = {
        .format_version = GAUGE_VERSION_700,
        .title = "IGNS",
        .root_slot = &igns_root,
        GAUGE_LIFECYCLE_700,
        .width_mm = 69,
        .click_areas = igns_mouse_rects,
        .service_handler = nullptr,
    },
};
