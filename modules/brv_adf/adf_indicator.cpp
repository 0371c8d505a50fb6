// The ADF bearing indicator "adf_indicator": a pointer on the host's
// bearing while the power gate truncates to 1 and the receiver is on, a
// card turned by its knob in whole degrees, a three-character heading
// readout, and two picture sets chosen by token 10. Silent; sends nothing.
#include <cmath>
#include <cstdint>
#include <initializer_list>

#include "adf_module.h"

#include "framework/element_builders.h"
#include "framework/element_tree.h"
#include "framework/host_values.h"
#include "framework/host_calls.h"
#include "framework/lifecycle_700.h"
#include "platform/formatted_print.h"

namespace {

// Turns a bearing pointer, a compass card with its knob and a heading readout from a few shared
// variables. Service code 6 runs update, which reads the power gate, picture set and bearing from
// the host, stores them and shows or hides elements by depth. The mouse handlers change
// card_heading and heading_text_on, and the needle and text hooks hand back whatever these
// variables hold when they are called. receiver_on is set by the mode clicks of adf_radio, so
// pointer and readout depend on the other gauge of the module too.
constexpr GaugeHeader* OWNER = &adf_indicator_header.header;

constexpr u32 TOKEN_PICTURE_SET = 10;
constexpr u32 TOKEN_BEARING = 39;
constexpr u32 TOKEN_CARD_HEADING = 61;    // read by the host only; the needles show card_heading
constexpr u32 TOKEN_POWER_GATE = 773;

// Module state.
s32 card_heading = 0;
// Starts at 0, so the readout stays blank after load until it is clicked, even with power and
// receiver on.
s32 heading_text_on = 0;
// Held between updates so that the pointer hook can return it without reading the host; update
// sets it to 0.0 when power or receiver is off.
f64 bearing = 0.0;
s32 power_level = 0;
s32 picture_set = 0;

ModuleVar power_gate = {.token_id = TOKEN_POWER_GATE};
ModuleVar picture_set_var = {.token_id = TOKEN_PICTURE_SET};
ModuleVar bearing_var = {.token_id = TOKEN_BEARING};

// Declared ahead because the elements and mouse areas below store these addresses before the
// functions are defined.
f64 GAUGE_CALL card_needle_value(Element*);
f64 GAUGE_CALL pointer_needle_value(Element*);
f64 GAUGE_CALL readout_text(Element*);
s32 GAUGE_CALL card_down_click(PixelPoint*, u32);
s32 GAUGE_CALL card_up_click(PixelPoint*, u32);
s32 GAUGE_CALL readout_click(PixelPoint*, u32);
void GAUGE_CALL adf_indicator_service(GaugeHeader*, s32, HostWord);

// Value-to-position tables: target x, y and at_value. The host keeps its
// angles in each row, so each card needle has a table of its own.
NonlinearityEntry knob_table[4] = {
    {.target = {26, 200}, .at_value = 0.0},
    {.target = {48, 225}, .at_value = 90.0},
    {.target = {25, 248}, .at_value = 180.0},
    {.target = {1, 224}, .at_value = 270.0},
};
// The card runs the opposite way round to the knob: from 0 to 90 its target goes from the largest
// y to the largest x, while the knob's goes from the smallest y to the largest x. The rows match
// those of first_set_card_table, so a given heading puts both cards at the same angle; a change to
// one table belongs in the other as well.
NonlinearityEntry second_set_card_table[4] = {
    {.target = {7, 125}, .at_value = 270.0},
    {.target = {127, 0}, .at_value = 180.0},
    {.target = {250, 125}, .at_value = 90.0},
    {.target = {126, 243}, .at_value = 0.0},
};
NonlinearityEntry first_set_card_table[4] = {
    {.target = {7, 125}, .at_value = 270.0},
    {.target = {127, 0}, .at_value = 180.0},
    {.target = {250, 125}, .at_value = 90.0},
    {.target = {126, 243}, .at_value = 0.0},
};

// Only a pointer to this list goes into the string elements, with no count, so the row with
// failure_id 0 has to stay last.
FailureRecord readout_failures[] = {
    {.failure_id = 13, .reaction = 1},
    {.failure_id = 0},
};

// The elements and the child arrays point at each other, so the elements are declared here and
// defined after the arrays.
extern v700::NeedleElement knob_needle, second_set_knob, second_set_card, second_set_pointer;
extern v700::NeedleElement first_set_card, first_set_pointer;
extern v700::IconElement second_set_face, second_set_ring, first_set_ring, fixed_overlay;
extern v700::StringElement second_set_readout, first_set_readout;

// Card and knob needles read token 61 through the host and show
// card_heading; the pointers have no variable and no table.
constexpr v700::NeedleElement needle(u32 bitmap_id, PixelPoint place, PixelPoint pivot, u32 draw_flags,
                                     u32 token_id, NonlinearityEntry* table, ElementHook hook, Element** children) {
    // The row count is fixed at 4 for any table passed in, so a table of another length would need
    // its own count. A null table gives 0 rows, as for the two pointers. The function has to stay
    // constexpr because the constinit elements are built from it.
    return {
        .header = {.kind = ELEMENT_NEEDLE, .bitmap_id = bitmap_id, .place = place, .pivot = pivot,
                   .owner = &adf_indicator_header.header, .children = children, .draw_flags = draw_flags},
        .value_var = {.token_id = token_id},
        .var_hook = nullptr,
        .host_pair = {0, 0},
        .angle_table = table,
        .angle_table_rows = table != nullptr ? 4u : 0u,
        .turn_limit = 0,
        .element_hook = hook,
    };
}

// The settings the two readouts share.
constexpr v700::StringElement readout_string(u32 draw_flags, u32 ink_colour, Element** children) {
    // char_capacity 3 is the limit write_boxed_text copies to, and it fits the widest heading,
    // 359. The colours carry red in the lowest byte, so 0x0000FFFF is red plus green, which is
    // yellow.
    return {
        .header = {.kind = ELEMENT_STRING, .bitmap_id = ELEMENT_NO_BITMAP, .place = {60, 143}, .pivot = {0, 0},
                   .owner = &adf_indicator_header.header, .children = children,
                   .failure_list = readout_failures, .draw_flags = draw_flags},
        .text_vars = {{.token_id = 0}, {.token_id = 0}, {.token_id = 0}},
        .box_size = {50, 30},
        .ink_colour = ink_colour,
        .paper_colour = 0x00000000,
        .accent_colour = 0x0000FFFF,
        .face_name = "ARIAL",
        .face_weight = 400,
        .face_charset = 1,
        .layout_flags = 0x25,
        .char_capacity = 3,
        .element_hook = readout_text,
    };
}

// The element chain: each element's only child is the next deeper one.
Element* face_children[] = {&knob_needle.header, nullptr};
// The position in this chain is the depth number that update passes to show_element and
// hide_element. An element inserted here moves the deeper ones down by one, and the depth lists in
// update must then change with it.
Element* knob_needle_children[] = {&second_set_face.header, nullptr};
Element* second_set_face_children[] = {&second_set_knob.header, nullptr};
Element* second_set_knob_children[] = {&second_set_card.header, nullptr};
Element* second_set_card_children[] = {&second_set_pointer.header, nullptr};
Element* second_set_pointer_children[] = {&second_set_ring.header, nullptr};
Element* second_set_ring_children[] = {&second_set_readout.header, nullptr};
Element* second_set_readout_children[] = {&first_set_card.header, nullptr};
Element* first_set_card_children[] = {&first_set_pointer.header, nullptr};
Element* first_set_pointer_children[] = {&first_set_ring.header, nullptr};
Element* first_set_ring_children[] = {&fixed_overlay.header, nullptr};
Element* fixed_overlay_children[] = {&first_set_readout.header, nullptr};

// Both picture sets use the same places and pivots, so changing the set swaps the pictures without
// moving the needles.
constexpr PixelPoint KNOB_PLACE = {26, 224}, KNOB_PIVOT = {25, 25};
constexpr PixelPoint CARD_PLACE = {126, 128}, CARD_PIVOT = {102, 102};
constexpr PixelPoint POINTER_PLACE = {125, 129}, POINTER_PIVOT = {7, 76};

// depth 0: face
constinit v700::StaticImageElement face = {
    .header = {.kind = ELEMENT_STATIC_IMAGE, .bitmap_id = 4096, .place = {0, 0}, .pivot = {0, 0},
               .owner = &adf_indicator_header.header, .children = face_children, .draw_flags = 0x3},
};
// 1: card knob, both sets
constinit v700::NeedleElement knob_needle = needle(4102, KNOB_PLACE, KNOB_PIVOT, 0x83, TOKEN_CARD_HEADING,
                                                   knob_table, card_needle_value, knob_needle_children);
// 2: face overlay of the second set
constinit v700::IconElement second_set_face = overlay_icon(OWNER, 4127, {0, 0}, 0x40000007, second_set_face_children);
// 3: card knob, second set
constinit v700::NeedleElement second_set_knob = needle(4124, KNOB_PLACE, KNOB_PIVOT, 0x87, TOKEN_CARD_HEADING,
                                                       knob_table, card_needle_value, second_set_knob_children);
// 4: card, second set
constinit v700::NeedleElement second_set_card = needle(4112, CARD_PLACE, CARD_PIVOT, 0x87, TOKEN_CARD_HEADING,
                                                       second_set_card_table, card_needle_value,
                                                       second_set_card_children);
// 5: pointer, second set
constinit v700::NeedleElement second_set_pointer = needle(4119, POINTER_PLACE, POINTER_PIVOT, 0x87, 0, nullptr,
                                                          pointer_needle_value, second_set_pointer_children);
// 6: card ring, second set
constinit v700::IconElement second_set_ring = overlay_icon(OWNER, 4122, {23, 27}, 0x40000007, second_set_ring_children);
// 7: heading readout, second set (yellow)
constinit v700::StringElement second_set_readout = readout_string(0x8006, 0x0000FFFF, second_set_readout_children);
// 8: card, first set
constinit v700::NeedleElement first_set_card = needle(4099, CARD_PLACE, CARD_PIVOT, 0x83, TOKEN_CARD_HEADING,
                                                      first_set_card_table, card_needle_value,
                                                      first_set_card_children);
// 9: pointer, first set
constinit v700::NeedleElement first_set_pointer = needle(4105, POINTER_PLACE, POINTER_PIVOT, 0x83, 0, nullptr,
                                                         pointer_needle_value, first_set_pointer_children);
// 10: card ring, first set
constinit v700::IconElement first_set_ring = overlay_icon(OWNER, 4108, {23, 27}, 0x40000003, first_set_ring_children);
// 11: fixed overlay
constinit v700::IconElement fixed_overlay = overlay_icon(OWNER, 4130, {16, 8}, 0x3, fixed_overlay_children);
// 12: heading readout, first set (white)
constinit v700::StringElement first_set_readout = readout_string(0x8002, 0x00FFFFFF, nullptr);

// The gauge header takes the address of this pointer, not of the face itself, so the root needs a
// variable of its own.
Element* adf_indicator_root = &face.header;

// The repeat flag lets a held button keep turning the card. The readout area takes the press
// alone, since a repeat would flip the text on and off while the button is held.
constexpr u32 STEPPING_AREA = MOUSE_LEFT_PRESS | MOUSE_LEFT_REPEAT;   // 0x20200000

MouseRect adf_indicator_mouse_rects[] = {
    {.entry_type = MOUSE_GROUP_START, .area = {0, 0, 0, 0}, .pointer_shape = -1, .help_text_id = 0, .event_mask = 0},
    click_area({1, 199, 25, 50}, 2, card_down_click, STEPPING_AREA),
    click_area({26, 199, 25, 50}, 1, card_up_click, STEPPING_AREA),
    click_area({68, 150, 38, 30}, 5, readout_click, MOUSE_LEFT_PRESS),
    {.entry_type = MOUSE_GROUP_END, .area = {0, 0, 0, 0}, .pointer_shape = -1, .event_mask = 0},
    {.entry_type = MOUSE_LIST_END, .area = {0, 0, 0, 0}, .pointer_shape = -1, .event_mask = 0},
};

// Hooks.

f64 GAUGE_CALL card_needle_value(Element*) { return static_cast<f64>(card_heading); }

// Returns the stored bearing unchanged; card_heading is not added, so turning the card does not
// move the pointer.
f64 GAUGE_CALL pointer_needle_value(Element*) { return bearing; }

// Fills the element's text_buffer at each call and returns 1.0 when the element's first text
// variable reads 0.0, otherwise 0.0. Power comes from the last update, while receiver_on and the
// heading are read as they stand now.
f64 GAUGE_CALL readout_text(Element* element) {
    char text[FORMATTED_PRINT_LIMIT + 1];
    // With all three flags at 1 a heading of 7 becomes two spaces and "7". Otherwise three spaces
    // are written, because the buffer keeps its old text and the last heading would stay in view.
    if (heading_text_on == 1 && power_level == 1 && receiver_on == 1)
        platform_format(text, "%3d", card_heading);
    else
        platform_format(text, "%3s", "");
    write_boxed_text(element, text);
    return module_var_f64(&element_record<v700::StringElement>(element)->text_vars[0]) == 0.0 ? 1.0 : 0.0;
}

// Click handlers; none makes a sound.

s32 GAUGE_CALL card_up_click(PixelPoint*, u32) {
    // Steps one degree and wraps, so 359 becomes 360 and then 0. Together with the down handler
    // this keeps card_heading within 0 to 359.
    card_heading += 1;
    if (card_heading > 359) card_heading = 0;
    return 0;
}

s32 GAUGE_CALL card_down_click(PixelPoint*, u32) {
    card_heading -= 1;
    // Testing for exactly -1 is enough because the heading is never below 0 before the step and
    // the step is 1; 0 goes to -1 and then 359. A larger step would need a range test.
    if (card_heading == -1) card_heading = 359;
    return 0;
}

s32 GAUGE_CALL readout_click(PixelPoint*, u32) {
    // The flag flips even without power or receiver; readout_text applies those conditions, so a
    // choice made while dark takes effect once both are on.
    heading_text_on = heading_text_on == 0 ? 1 : 0;
    return 0;
}

// Service code 6.

void update(Element* root) {
    // Each variable is looked up before its value is read, so the tests below use this update's
    // values and not the last ones.
    host_lookup_var(&power_gate);
    host_lookup_var(&picture_set_var);
    // Truncation drops the fraction, so 1.9 counts as 1 and powers the gauge, while 0.9 gives 0
    // and 2.0 gives 2, both of which count as off.
    power_level = truncate_to_s32(module_var_f64(&power_gate));
    picture_set = truncate_to_s32(module_var_f64(&picture_set_var));

    host_lookup_var(&bearing_var);
    // Uses the power_level worked out just above, so the gate must be read first. Without power or
    // receiver the pointer goes to 0 instead of staying on the last bearing.
    bearing = power_level == 1 && receiver_on == 1 ? module_var_f64(&bearing_var) : 0.0;

    // Each branch hides one set and shows the other, so the two are not left drawn over each
    // other. Any value other than 0 or 1 keeps the pictures as they are. Depth 1, the knob common
    // to both sets, and depths 7, 11 and 12 are not switched here.
    if (picture_set == 0) {
        for (u32 depth : {2, 3, 4, 5, 6}) hide_element(root, depth);
        for (u32 depth : {8, 9, 10}) show_element(root, depth);
    } else if (picture_set == 1) {
        for (u32 depth : {2, 3, 4, 5, 6}) show_element(root, depth);
        for (u32 depth : {8, 9, 10}) hide_element(root, depth);
    }
}

void GAUGE_CALL adf_indicator_service(GaugeHeader* header, s32 service_code, HostWord) {
    // Service codes other than 6 are ignored; with no sounds to open or close, the gauge has
    // nothing to do for them.
    if (service_code == 6) update(gauge_root(header));
}

}  // namespace

// Stands outside the unnamed namespace because adf_module.cpp names this header in the module's
// linkage list.
v700::GaugeHeader adf_indicator_header = {
    .header = {
        .format_version = GAUGE_VERSION_700,
        .title = "adf_indicator",
        .root_slot = &adf_indicator_root,
        GAUGE_LIFECYCLE_700,
        .reserved = 0,
        .width_mm = 38,
        .click_areas = adf_indicator_mouse_rects,
        .service_handler = adf_indicator_service,
    },
};
