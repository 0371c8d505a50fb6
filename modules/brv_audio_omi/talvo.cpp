// The audio panel "talvo": three marker-beacon lamps, the marker switch
// and the lamp test switch. The lamps work only with the power gate open
// and the marker switch on. Nothing is sent to the host.
#include <cmath>
#include <cstdint>

#include "framework/element_builders.h"
#include "framework/element_tree.h"
#include "framework/host_values.h"
#include "framework/host_calls.h"
#include "framework/lifecycle_700.h"
#include "framework/module_exports.h"
#include "framework/sound_library/switch_click.h"

namespace {

// Lights three marker lamps from a host value and moves two switches by mouse. The click handlers
// change marker_on and lamp_test and play the click; they draw nothing themselves. Service code 6
// runs update, which first sets the switch pictures from those two variables, then decides the
// lamps from the power gate, the marker switch, the lamp test and the marker state, in that order.
// Service codes 2 and 12 open and close the click sound around this.
constexpr u32 TOKEN_MARKER_STATE = 354;   // 0 none, 1 left, 2 middle, 3 right lamp
constexpr u32 TOKEN_POWER_GATE = 773;

// Depths along the element chain.
constexpr u32 DEPTH_TEST_AT_TEST = 1;
// The depth numbers follow the order of the child arrays below, so a change to the chain must be
// made here too.
constexpr u32 DEPTH_TEST_AT_NORMAL = 2;
constexpr u32 DEPTH_MARKER_ON = 3;
constexpr u32 DEPTH_RIGHT_LAMP = 4;
constexpr u32 DEPTH_MIDDLE_LAMP = 5;
constexpr u32 DEPTH_LEFT_LAMP = 6;

// Module state.
s32 marker_on = 0;
// 0 is normal and 1 is test; the two test handlers set no other value.
s32 lamp_test = 0;

ModuleVar power_gate = {.token_id = TOKEN_POWER_GATE};
ModuleVar marker_state = {.token_id = TOKEN_MARKER_STATE};

s32 GAUGE_CALL marker_on_click(PixelPoint*, u32);
s32 GAUGE_CALL marker_off_click(PixelPoint*, u32);
s32 GAUGE_CALL test_normal_click(PixelPoint*, u32);
s32 GAUGE_CALL test_test_click(PixelPoint*, u32);
void GAUGE_CALL talvo_service(GaugeHeader*, s32, HostWord);

// Declared before its definition at the end because OWNER and the face need its address.
extern v700::GaugeHeader talvo_header;
constexpr GaugeHeader* OWNER = &talvo_header.header;
extern v700::IconElement test_at_test, test_at_normal, marker_at_on, right_lamp, middle_lamp, left_lamp;

// The element chain: each element's only child is the next deeper one.
Element* face_children[] = {&test_at_test.header, nullptr};
Element* test_at_test_children[] = {&test_at_normal.header, nullptr};
Element* test_at_normal_children[] = {&marker_at_on.header, nullptr};
Element* marker_at_on_children[] = {&right_lamp.header, nullptr};
Element* right_lamp_children[] = {&middle_lamp.header, nullptr};
Element* middle_lamp_children[] = {&left_lamp.header, nullptr};

// depth 0: face of the panel, switches drawn off and normal
constinit v700::StaticImageElement face = {
    .header = {.kind = ELEMENT_STATIC_IMAGE, .bitmap_id = 4096, .place = {0, 0}, .pivot = {0, 0},
               .owner = &talvo_header.header, .children = face_children, .draw_flags = 0x3},
};
//                                                          bitmap  place      draw_flags  children
constinit v700::IconElement test_at_test   = overlay_icon(OWNER, 4102, {86, 64},  0x3, test_at_test_children);    // 1
// The test switch has a picture for each position, at different places, and update shows one and
// hides the other. The marker switch has a picture for on alone; hiding it uncovers the off
// position drawn on the face.
constinit v700::IconElement test_at_normal = overlay_icon(OWNER, 4101, {84, 52},  0x3, test_at_normal_children);  // 2
constinit v700::IconElement marker_at_on   = overlay_icon(OWNER, 4100, {30, 57},  0x3, marker_at_on_children);    // 3
constinit v700::IconElement right_lamp     = overlay_icon(OWNER, 4097, {124, 26}, 0x7, right_lamp_children);      // 4
constinit v700::IconElement middle_lamp    = overlay_icon(OWNER, 4098, {80, 25},  0x7, middle_lamp_children);     // 5
constinit v700::IconElement left_lamp      = overlay_icon(OWNER, 4099, {39, 26},  0x7, nullptr);                  // 6

Element* talvo_root = &face.header;

MouseRect talvo_mouse_rects[] = {
    {.entry_type = MOUSE_GROUP_START, .area = {0, 0, 0, 0}, .pointer_shape = -1, .help_text_id = 0},
    click_area({12, 46, 30, 30}, 1, marker_on_click),
    click_area({12, 80, 30, 30}, 2, marker_off_click),
    click_area({80, 52, 24, 24}, 5, test_normal_click),
    click_area({80, 76, 24, 24}, 1, test_test_click),
    {.entry_type = MOUSE_GROUP_END, .area = {0, 0, 0, 0}, .pointer_shape = -1},
    {.entry_type = MOUSE_LIST_END, .area = {0, 0, 0, 0}, .pointer_shape = -1},
};

// Click handlers: a switch clicks and moves only when it changes.

s32 GAUGE_CALL marker_on_click(PixelPoint*, u32) {
    // The test keeps a second click on the same position silent. The change is seen on the panel
    // at the next update.
    if (marker_on == 0) {
        play_switch_click();
        marker_on = 1;
    }
    return 0;
}

s32 GAUGE_CALL marker_off_click(PixelPoint*, u32) {
    if (marker_on == 1) {
        play_switch_click();
        marker_on = 0;
    }
    return 0;
}

// Moves the switch whether or not the panel has power; update decides if the lamps follow.
s32 GAUGE_CALL test_test_click(PixelPoint*, u32) {
    if (lamp_test == 0) {
        play_switch_click();
        lamp_test = 1;
    }
    return 0;
}

s32 GAUGE_CALL test_normal_click(PixelPoint*, u32) {
    if (lamp_test == 1) {
        play_switch_click();
        lamp_test = 0;
    }
    return 0;
}

// Service codes.

void lamps(Element* root, bool left, bool middle, bool right) {
    // The arguments run left to right, but the depths run the other way, with the left lamp
    // deepest at 6. Setting all three together leaves no lamp over from the previous state.
    show_element_if(root, DEPTH_LEFT_LAMP, left);
    show_element_if(root, DEPTH_MIDDLE_LAMP, middle);
    show_element_if(root, DEPTH_RIGHT_LAMP, right);
}

void update(Element* root) {
    // The switch pictures are set before the power test, because that test can return early and
    // the switches must still follow the mouse on a dead panel.
    show_element_if(root, DEPTH_MARKER_ON, marker_on == 1);
    if (lamp_test == 1) {
        show_element(root, DEPTH_TEST_AT_TEST);
        hide_element(root, DEPTH_TEST_AT_NORMAL);
    } else if (lamp_test == 0) {
        show_element(root, DEPTH_TEST_AT_NORMAL);
        hide_element(root, DEPTH_TEST_AT_TEST);
    }

    host_lookup_var(&power_gate);
    // The gate is compared with 0.0 without truncation, so 0.5 counts as power here. With no power
    // or the marker switch off the lamps go dark and the function ends, so the lamp test cannot
    // light them either.
    if (module_var_f64(&power_gate) == 0.0 || marker_on != 1) {
        lamps(root, false, false, false);
        return;
    }

    host_lookup_var(&marker_state);
    s32 m = truncate_to_s32(module_var_f64(&marker_state));
    // The test overrides the marker state, so all three lamps light whatever m is.
    if (lamp_test == 1) {
        lamps(root, true, true, true);
        return;
    }
    // The value was truncated, so 2.9 selects case 2 and lights the middle lamp alone.
    switch (m) {
        case 0: lamps(root, false, false, false); break;
        case 1: lamps(root, true, false, false); break;
        case 2: lamps(root, false, true, false); break;
        case 3: lamps(root, false, false, true); break;
        default: break;   // any other marker value keeps the lamps as they are
    }
}

void GAUGE_CALL talvo_service(GaugeHeader* header, s32 service_code, HostWord) {
    switch (service_code) {
        // The click handlers play this sound, so it is opened and closed with the gauge and not at
        // each click.
        case 2: switch_sound_open(); break;
        case 6: update(gauge_root(header)); break;
        case 12: switch_sound_close(); break;
        default: break;
    }
}

v700::GaugeHeader talvo_header = {
    .header = {
        .format_version = GAUGE_VERSION_700,
        .title = "talvo",
        .root_slot = &talvo_root,
        GAUGE_LIFECYCLE_700,
        .reserved = 0,
        .width_mm = 38,
        .click_areas = talvo_mouse_rects,
        .service_handler = talvo_service,
    },
};

}  // namespace

// Lists this one header, so the module offers a single gauge.
GAUGE_MODULE_LINKAGE(&talvo_header.header)
