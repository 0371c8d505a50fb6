// Builders for the records several gauges declare alike, so a gauge's
// element and click-area tables read as one row per record.
#pragma once

#include "gauge_callbacks.h"
#include "gauge_records.h"

// A one-picture icon with no variable and no hook, which its gauge shows
// and hides with the hidden bit (lamps, second knob pictures, overlays).
constexpr v700::IconElement overlay_icon(GaugeHeader* owner, u32 bitmap_id, PixelPoint place, u32 draw_flags,
                                         Element** children, FailureRecord* failures = nullptr) {
    return {
        .header = {.kind = ELEMENT_ICON, .bitmap_id = bitmap_id, .place = place, .pivot = {0, 0},
                   .owner = owner, .children = children, .failure_list = failures, .draw_flags = draw_flags},
        .value_var = {.token_id = 0},
        .var_hook = nullptr,
        .selector_mode = 0,
        .selector_range = 0.0,
        .picture_count = 1,
        .element_hook = nullptr,
    };
}

// A radio's one-digit string: white bold ARIAL on black in a 30 x 30 box.
constexpr v700::StringElement digit_string(GaugeHeader* owner, PixelPoint place, Element** children,
                                           ElementHook hook, u32 layout_flags) {
    return {
        .header = {.kind = ELEMENT_STRING, .bitmap_id = ELEMENT_NO_BITMAP, .place = place, .pivot = {0, 0},
                   .owner = owner, .children = children, .draw_flags = 0x3},
        .text_vars = {{.token_id = 0}, {.token_id = 0}, {.token_id = 0}},
        .box_size = {30, 30},
        .ink_colour = 0x00FFFFFF,
        .paper_colour = 0x00000000,
        .accent_colour = 0x0000FFFF,
        .face_name = "ARIAL",
        .face_weight = 700,
        .face_charset = 1,
        .layout_flags = layout_flags,
        .char_capacity = 1,
        .element_hook = hook,
    };
}

constexpr MouseRect click_area(MouseArea area, s32 pointer_shape, ClickHandler handler,
                               u32 event_mask = MOUSE_LEFT_PRESS) {
    return {.entry_type = MOUSE_CLICK_AREA, .area = area, .pointer_shape = pointer_shape, .help_text_id = 0,
            .event_mask = event_mask, .key_event = 0, .on_click = handler};
}

// A click area with no handler: the host sends key_event itself.
constexpr MouseRect key_event_area(MouseArea area, s32 pointer_shape, u32 key_event,
                                   u32 event_mask = MOUSE_LEFT_PRESS) {
    return {.entry_type = MOUSE_CLICK_AREA, .area = area, .pointer_shape = pointer_shape, .help_text_id = 0,
            .event_mask = event_mask, .key_event = key_event, .on_click = nullptr};
}

// The frame of every click-area list: a group start carrying the gauge's
// help text id, its group end and the end of list.
constexpr MouseRect click_group_start(u32 help_text_id) {
    return {.entry_type = MOUSE_GROUP_START, .area = {0, 0, 0, 0}, .pointer_shape = -1, .help_text_id = help_text_id};
}
constexpr MouseRect click_group_end() { return {.entry_type = MOUSE_GROUP_END, .pointer_shape = -1}; }
constexpr MouseRect click_list_end() { return {.entry_type = MOUSE_LIST_END, .pointer_shape = -1}; }

// Lists whose end cannot be left out.
//   static GAUGE_CHILDREN(face_children, &needle.header, &lamp.header);
// defines Element* face_children[] = {&needle.header, &lamp.header, nullptr}, and
//   static GAUGE_CLICK_AREAS(knob_areas, 0xAB40, click_area(...), click_area(...));
// the list: group start (with the help text id), the areas, group end and end of list.
// A list without areas is GAUGE_CLICK_AREAS(name, help_text_id).
#define GAUGE_CHILDREN(name, ...) Element* name[] = {__VA_ARGS__, nullptr}
#define GAUGE_CLICK_AREAS(name, help_text_id, ...)                                                   \
    MouseRect name[] = {click_group_start(help_text_id), __VA_OPT__(__VA_ARGS__, ) click_group_end(), \
                        click_list_end()}
