// The ADF receiver's control head "adf_radio": three digit knobs that
// dial 200..999 without carry and a three-position mode knob (off, 1, 2).
// A dialled frequency is sent at the first update with the mode not off;
// the mode knob sends its events on every click and sets receiver_on.
#include <initializer_list>

#include "adf_module.h"

#include "framework/element_builders.h"
#include "framework/element_tree.h"
#include "framework/host_calls.h"
#include "framework/lifecycle_700.h"
#include "framework/sound_library/switch_click.h"
#include "platform/formatted_print.h"

namespace {

constexpr GaugeHeader* OWNER = &adf_radio_header.header;

enum FrequencyDigit { HUNDREDS, TENS, UNITS };

constexpr u32 TOKEN_ADF_FREQUENCY = 16;   // one decimal digit per nibble: 350 is 0x350
constexpr u32 KEY_ADF_SET = 65714;        // 0x100B2, value: the frequency by nibbles
constexpr u32 KEY_ADF_MODE_1 = 65836;     // 0x1012C, sent at off and at position 1
constexpr u32 KEY_ADF_MODE_2 = 65841;     // 0x10131, sent at position 2

// Depths along the element chain.
constexpr u32 DEPTH_KNOB_PICTURE[3] = {[HUNDREDS] = 6, [TENS] = 5, [UNITS] = 4};
constexpr u32 DEPTH_MODE_2 = 7;
constexpr u32 DEPTH_MODE_1 = 8;

// Module state.
s32 freq_hundreds = 1;
s32 freq_tens = 0;
s32 freq_units = 0;
s32 freq_changed = 0;
s32 freq_read = 0;
s32 adf_mode = 0;
s32 knob_phase[3] = {0, 0, 0};

ModuleVar adf_frequency = {.token_id = TOKEN_ADF_FREQUENCY};

f64 GAUGE_CALL units_digit_text(Element*);
f64 GAUGE_CALL tens_digit_text(Element*);
f64 GAUGE_CALL hundreds_digit_text(Element*);
s32 GAUGE_CALL mode_off_click(PixelPoint*, u32);
s32 GAUGE_CALL mode_1_click(PixelPoint*, u32);
s32 GAUGE_CALL mode_2_click(PixelPoint*, u32);
s32 GAUGE_CALL hundreds_down_click(PixelPoint*, u32);
s32 GAUGE_CALL hundreds_up_click(PixelPoint*, u32);
s32 GAUGE_CALL tens_down_click(PixelPoint*, u32);
s32 GAUGE_CALL tens_up_click(PixelPoint*, u32);
s32 GAUGE_CALL units_down_click(PixelPoint*, u32);
s32 GAUGE_CALL units_up_click(PixelPoint*, u32);
void GAUGE_CALL adf_radio_service(GaugeHeader*, s32, HostWord);

extern v700::StringElement units_digit, tens_digit, hundreds_digit;
extern v700::IconElement units_knob, tens_knob, hundreds_knob, mode_2_picture, mode_1_picture;

FailureRecord mode_1_failures[] = {
    {.failure_id = 20, .reaction = 0}, {.failure_id = 21, .reaction = 0}, {.failure_id = 9, .reaction = 0},
    {.failure_id = 16, .reaction = 0}, {.failure_id = 17, .reaction = 0}, {.failure_id = 13, .reaction = 0},
    {.failure_id = 0},
};

// The element chain: each element's only child is the next deeper one.
Element* face_children[] = {&units_digit.header, nullptr};
Element* units_digit_children[] = {&tens_digit.header, nullptr};
Element* tens_digit_children[] = {&hundreds_digit.header, nullptr};
Element* hundreds_digit_children[] = {&units_knob.header, nullptr};
Element* units_knob_children[] = {&tens_knob.header, nullptr};
Element* tens_knob_children[] = {&hundreds_knob.header, nullptr};
Element* hundreds_knob_children[] = {&mode_2_picture.header, nullptr};
Element* mode_2_picture_children[] = {&mode_1_picture.header, nullptr};

// depth 0: face of the radio, mode knob drawn at off
constinit v700::StaticImageElement face = {
    .header = {.kind = ELEMENT_STATIC_IMAGE, .bitmap_id = 8192, .place = {0, 0}, .pivot = {0, 0},
               .owner = &adf_radio_header.header, .children = face_children, .draw_flags = 0x3},
};
//                                                          place      children                 hook               layout
constinit v700::StringElement units_digit    = digit_string(OWNER, {264, 42}, units_digit_children,    units_digit_text, 0x24);     // 1
constinit v700::StringElement tens_digit     = digit_string(OWNER, {226, 42}, tens_digit_children,     tens_digit_text, 0x24);      // 2
constinit v700::StringElement hundreds_digit = digit_string(OWNER, {189, 42}, hundreds_digit_children, hundreds_digit_text, 0x24);  // 3
//                                                          bitmap  place      draw_flags  children
constinit v700::IconElement units_knob     = overlay_icon(OWNER, 8201, {294, 88}, 0x40000003, units_knob_children);      // 4
constinit v700::IconElement tens_knob      = overlay_icon(OWNER, 8201, {212, 88}, 0x40000003, tens_knob_children);       // 5
constinit v700::IconElement hundreds_knob  = overlay_icon(OWNER, 8201, {123, 88}, 0x40000003, hundreds_knob_children);   // 6
constinit v700::IconElement mode_2_picture = overlay_icon(OWNER, 8195, {56, 144}, 0x40000003, mode_2_picture_children);  // 7
constinit v700::IconElement mode_1_picture = overlay_icon(OWNER, 8198, {56, 144}, 0x40000003, nullptr,
                                                          mode_1_failures);                                      // 8

Element* adf_radio_root = &face.header;

MouseRect adf_radio_mouse_rects[] = {
    {.entry_type = MOUSE_GROUP_START, .area = {0, 0, 0, 0}, .pointer_shape = -1, .help_text_id = 0},
    click_area({26, 173, 34, 20}, 2, mode_off_click),
    click_area({29, 149, 34, 20}, 5, mode_1_click),
    click_area({60, 129, 34, 20}, 1, mode_2_click),
    click_area({116, 87, 32, 50}, 2, hundreds_down_click),
    click_area({148, 87, 32, 50}, 1, hundreds_up_click),
    click_area({205, 87, 32, 50}, 2, tens_down_click),
    click_area({237, 87, 32, 50}, 1, tens_up_click),
    click_area({287, 87, 32, 50}, 2, units_down_click),
    click_area({319, 87, 32, 50}, 1, units_up_click),
    {.entry_type = MOUSE_GROUP_END, .area = {0, 0, 0, 0}, .pointer_shape = -1},
    {.entry_type = MOUSE_LIST_END, .area = {0, 0, 0, 0}, .pointer_shape = -1},
};

// Text hooks. The digits are drawn in every mode, off included.

// A digit wider than its one-character box shows its leading character:
// the hundreds value 18 that a host word of 0x1234 leaves shows "1", so
// 1234 reads 1, 3, 4; a tens or units nibble of 10 to 15 shows "1" too.
f64 digit_text(Element* element, s32 digit) {
    char text[FORMATTED_PRINT_LIMIT + 1];
    platform_format(text, "%1d", digit);
    write_boxed_text(element, text);
    return module_var_f64(&element_record<v700::StringElement>(element)->text_vars[0]) == 0.0 ? 1.0 : 0.0;
}

f64 GAUGE_CALL units_digit_text(Element* element) { return digit_text(element, freq_units); }
f64 GAUGE_CALL tens_digit_text(Element* element) { return digit_text(element, freq_tens); }
f64 GAUGE_CALL hundreds_digit_text(Element* element) { return digit_text(element, freq_hundreds); }

// Click handlers.

void set_mode(s32 mode, u32 key_event) {
    adf_mode = mode;
    receiver_on = mode == 0 ? 0 : 1;
    host_trigger_key_event(key_event, 0);
    play_switch_click();
}

s32 GAUGE_CALL mode_off_click(PixelPoint*, u32) { set_mode(0, KEY_ADF_MODE_1); return 0; }
s32 GAUGE_CALL mode_1_click(PixelPoint*, u32) { set_mode(1, KEY_ADF_MODE_1); return 0; }
s32 GAUGE_CALL mode_2_click(PixelPoint*, u32) { set_mode(2, KEY_ADF_MODE_2); return 0; }

void flip_phase(FrequencyDigit digit) { knob_phase[digit] = knob_phase[digit] == 0 ? 1 : 0; }

void dialled(void) {
    freq_changed = 1;
    play_switch_click();
}

s32 GAUGE_CALL hundreds_up_click(PixelPoint*, u32) {
    flip_phase(HUNDREDS);
    freq_hundreds = freq_hundreds >= 9 ? 2 : freq_hundreds + 1;
    dialled();
    return 0;
}

s32 GAUGE_CALL hundreds_down_click(PixelPoint*, u32) {
    flip_phase(HUNDREDS);
    freq_hundreds = freq_hundreds <= 2 ? 9 : freq_hundreds - 1;
    dialled();
    return 0;
}

void step_up(FrequencyDigit digit, s32& d) {
    flip_phase(digit);
    d = d >= 9 ? 0 : d + 1;
    dialled();
}

void step_down(FrequencyDigit digit, s32& d) {
    flip_phase(digit);
    d = d < 1 ? 9 : d - 1;
    dialled();
}

s32 GAUGE_CALL tens_up_click(PixelPoint*, u32) { step_up(TENS, freq_tens); return 0; }
s32 GAUGE_CALL tens_down_click(PixelPoint*, u32) { step_down(TENS, freq_tens); return 0; }
s32 GAUGE_CALL units_up_click(PixelPoint*, u32) { step_up(UNITS, freq_units); return 0; }
s32 GAUGE_CALL units_down_click(PixelPoint*, u32) { step_down(UNITS, freq_units); return 0; }

// Service codes.

// Adds the host's frequency word to the digits at load (1, 0, 0). Any word
// of 0x100 and more so gives hundreds v >> 8, tens (v >> 4) & 0xF and
// units v & 0xF. A shorter word would leave the hundreds at 1 and wrap the
// tens far out of range; it is read by the same nibbles instead, hundreds
// 0, so 0x050 shows 0, 5, 0 and goes back to the host unchanged.
void take_host_frequency(void) {
    host_lookup_var(&adf_frequency);
    u32 v = module_var_u32(&adf_frequency);
    if (v < 0x100) {
        freq_hundreds -= 1;
        freq_tens += static_cast<s32>(v >> 4);
        freq_units = static_cast<s32>(v & 0xF);
        freq_read = 1;
        return;
    }
    if (v > 0x1FF) {
        u32 k = (v - 0x100) >> 8;
        freq_hundreds += static_cast<s32>(k);
        v -= k * 0x100;
    }
    v -= 0x100;
    if (v > 0xF) {
        freq_tens += static_cast<s32>(v >> 4);
        v &= 0xF;
    }
    freq_units = static_cast<s32>(v);
    freq_read = 1;
}

void update(Element* root) {
    if (freq_read == 0) take_host_frequency();

    if (freq_changed == 1 && adf_mode != 0) {
        freq_changed = 0;
        // Unsigned, so a hundreds value taken from a wide host word wraps
        // back into the word it came from (0x1234 returns as 0x1234).
        u32 f = (static_cast<u32>(freq_hundreds) * 16 + static_cast<u32>(freq_tens)) * 16 +
                static_cast<u32>(freq_units);
        host_trigger_key_event(KEY_ADF_SET, f);
    }

    switch (adf_mode) {
        case 0: hide_element(root, DEPTH_MODE_1); hide_element(root, DEPTH_MODE_2); break;
        case 1: show_element(root, DEPTH_MODE_1); hide_element(root, DEPTH_MODE_2); break;
        case 2: hide_element(root, DEPTH_MODE_1); show_element(root, DEPTH_MODE_2); break;
        default: break;
    }

    for (FrequencyDigit digit : {HUNDREDS, TENS, UNITS}) show_element_if(root, DEPTH_KNOB_PICTURE[digit], knob_phase[digit] == 1);
}

void GAUGE_CALL adf_radio_service(GaugeHeader* header, s32 service_code, HostWord) {
    switch (service_code) {
        case 2: switch_sound_open(); break;
        case 6: update(gauge_root(header)); break;
        case 12: switch_sound_close(); break;
        default: break;
    }
}

}  // namespace

v700::GaugeHeader adf_radio_header = {
    .header = {
        .format_version = GAUGE_VERSION_700,
        .title = "adf_radio",
        .root_slot = &adf_radio_root,
        GAUGE_LIFECYCLE_700,
        .reserved = 0,
        .width_mm = 38,
        .click_areas = adf_radio_mouse_rects,
        .service_handler = adf_radio_service,
    },
};
