// The transponder control head "xpndr": four digit knobs (0..7 each), a
// power switch, an ident button and the reply lamp. The code reaches the
// host only on ident, with the unit on and the power gate at exactly 1.0.
#include <initializer_list>

#include "framework/element_builders.h"
#include "framework/element_tree.h"
#include "framework/exact_f64.h"
#include "framework/host_calls.h"
#include "framework/lifecycle_700.h"
#include "framework/module_exports.h"
#include "framework/sound_library/switch_click.h"
#include "platform/formatted_print.h"

namespace {

// The values 0 to 3 are array indexes into code_digits, knob_phase and DEPTH_KNOB_PICTURE; a new
// enumerator would need all three arrays enlarged.
enum CodeDigit { THOUSANDS, HUNDREDS, TENS, UNITS };

constexpr u32 TOKEN_TICK_COUNT = 1;
constexpr u32 TOKEN_TRANSPONDER_CODE = 38;   // one digit per nibble
constexpr u32 TOKEN_POWER_GATE = 773;
constexpr u32 KEY_TRANSPONDER_SET = 65715;   // 0x100B3, value: the code by nibbles

// Added to the tick count at an accepted ident click: a count of 1000 sets the lamp to go out at
// 1090.
constexpr f64 REPLY_LAMP_COUNTS = 90.0;
// Stands for "no switch-off due". It is negative so that a tick count of zero or more never equals
// it in update.
constexpr f64 NO_LAMP_TIME = -1.0;

// Depths along the element chain.
constexpr u32 DEPTH_KNOB_PICTURE[4] = {[THOUSANDS] = 8, [HUNDREDS] = 7, [TENS] = 6, [UNITS] = 5};
// Depths count child steps from face, which is 0. Moving or inserting an element in the chain
// shifts the depths behind it, and these constants must follow.
constexpr u32 DEPTH_REPLY_LAMP = 9;
constexpr u32 DEPTH_ON_PICTURE = 10;

// Module state.
s32 code_digits[4] = {0, 0, 0, 0};
// Flips between 0 and 1 at every click on that digit's knob, up or down; update shows the knob's
// overlay picture at 1 and hides it at 0, so the knob seems to move.
s32 knob_phase[4] = {0, 0, 0, 0};
s32 power_on = 0;
// Set by ident_click and cleared by update once the code has gone out; the click itself sends
// nothing to the host.
s32 ident_pending = 0;
// Keeps take_host_code to a single run, since it adds to the digits and a second run would count
// the code twice.
s32 code_read = 0;
f64 reply_off_count = NO_LAMP_TIME;

ModuleVar power_gate = {.token_id = TOKEN_POWER_GATE};
ModuleVar tick_count = {.token_id = TOKEN_TICK_COUNT};
ModuleVar host_code = {.token_id = TOKEN_TRANSPONDER_CODE};

f64 GAUGE_CALL units_digit_text(Element*);
f64 GAUGE_CALL tens_digit_text(Element*);
f64 GAUGE_CALL hundreds_digit_text(Element*);
f64 GAUGE_CALL thousands_digit_text(Element*);
s32 GAUGE_CALL power_on_click(PixelPoint*, u32);
s32 GAUGE_CALL power_off_click(PixelPoint*, u32);
s32 GAUGE_CALL ident_click(PixelPoint*, u32);
s32 GAUGE_CALL thousands_down_click(PixelPoint*, u32);
s32 GAUGE_CALL thousands_up_click(PixelPoint*, u32);
s32 GAUGE_CALL hundreds_down_click(PixelPoint*, u32);
s32 GAUGE_CALL hundreds_up_click(PixelPoint*, u32);
s32 GAUGE_CALL tens_down_click(PixelPoint*, u32);
s32 GAUGE_CALL tens_up_click(PixelPoint*, u32);
s32 GAUGE_CALL units_down_click(PixelPoint*, u32);
s32 GAUGE_CALL units_up_click(PixelPoint*, u32);
void GAUGE_CALL xpndr_service(GaugeHeader*, s32, HostWord);

// The elements name this header as their owner while the header reaches them through xpndr_root,
// so one side of the circle has to be declared before it is defined.
extern v700::GaugeHeader xpndr_header;
constexpr GaugeHeader* OWNER = &xpndr_header.header;
extern v700::StringElement units_digit, tens_digit, hundreds_digit, thousands_digit;
extern v700::IconElement units_knob, tens_knob, hundreds_knob, thousands_knob, reply_lamp, on_picture;

FailureRecord on_picture_failures[] = {
    {.failure_id = 20, .reaction = 0}, {.failure_id = 21, .reaction = 0}, {.failure_id = 9, .reaction = 0},
    {.failure_id = 16, .reaction = 0}, {.failure_id = 17, .reaction = 0}, {.failure_id = 13, .reaction = 0},
    {.failure_id = 0},
};

// The element chain: each element's only child is the next deeper one.
Element* face_children[] = {&units_digit.header, nullptr};
// The nullptr ends the child list. Because the chain is one element wide, a depth alone is enough
// to name an element in show_element and hide_element.
Element* units_digit_children[] = {&tens_digit.header, nullptr};
Element* tens_digit_children[] = {&hundreds_digit.header, nullptr};
Element* hundreds_digit_children[] = {&thousands_digit.header, nullptr};
Element* thousands_digit_children[] = {&units_knob.header, nullptr};
Element* units_knob_children[] = {&tens_knob.header, nullptr};
Element* tens_knob_children[] = {&hundreds_knob.header, nullptr};
Element* hundreds_knob_children[] = {&thousands_knob.header, nullptr};
Element* thousands_knob_children[] = {&reply_lamp.header, nullptr};
Element* reply_lamp_children[] = {&on_picture.header, nullptr};

// depth 0: face of the unit
constinit v700::StaticImageElement face = {
    .header = {.kind = ELEMENT_STATIC_IMAGE, .bitmap_id = 4096, .place = {0, 0}, .pivot = {0, 0},
               .owner = &xpndr_header.header, .children = face_children, .draw_flags = 0x3},
};
//                                                           place      children                  hook                  layout
constinit v700::StringElement units_digit     = digit_string(OWNER, {396, 27}, units_digit_children,     units_digit_text, 0x25);      // 1
constinit v700::StringElement tens_digit      = digit_string(OWNER, {324, 27}, tens_digit_children,      tens_digit_text, 0x25);       // 2
constinit v700::StringElement hundreds_digit  = digit_string(OWNER, {245, 27}, hundreds_digit_children,  hundreds_digit_text, 0x25);   // 3
constinit v700::StringElement thousands_digit = digit_string(OWNER, {170, 27}, thousands_digit_children, thousands_digit_text, 0x25);  // 4
//                                                          bitmap  place      draw_flags  children
constinit v700::IconElement units_knob     = overlay_icon(OWNER, 4102, {394, 55}, 0x3,        units_knob_children);      // 5
constinit v700::IconElement tens_knob      = overlay_icon(OWNER, 4102, {319, 55}, 0x40000003, tens_knob_children);       // 6
constinit v700::IconElement hundreds_knob  = overlay_icon(OWNER, 4102, {243, 55}, 0x40000003, hundreds_knob_children);   // 7
constinit v700::IconElement thousands_knob = overlay_icon(OWNER, 4102, {166, 55}, 0x40000003, thousands_knob_children);  // 8
constinit v700::IconElement reply_lamp     = overlay_icon(OWNER, 4105, {43, 13},  0x40000007, reply_lamp_children);      // 9
constinit v700::IconElement on_picture     = overlay_icon(OWNER, 4099, {50, 49},  0x40000003, nullptr,
                                                          on_picture_failures);                                  // 10

Element* xpndr_root = &face.header;

MouseRect xpndr_mouse_rects[] = {
    {.entry_type = MOUSE_GROUP_START, .area = {0, 0, 0, 0}, .pointer_shape = -1, .help_text_id = 0},
    click_area({22, 52, 20, 20},  5, power_on_click),
    click_area({37, 91, 20, 20},  5, power_off_click),
    click_area({105, 11, 28, 15}, 5, exact_f64<ident_click>),
    click_area({135, 61, 35, 40}, 2, thousands_down_click),
    click_area({170, 61, 35, 40}, 1, thousands_up_click),
    click_area({213, 61, 35, 40}, 2, hundreds_down_click),
    click_area({248, 61, 35, 40}, 1, hundreds_up_click),
    click_area({295, 61, 35, 40}, 2, tens_down_click),
    click_area({330, 61, 35, 40}, 1, tens_up_click),
    click_area({373, 61, 35, 40}, 2, units_down_click),
    click_area({408, 61, 35, 40}, 1, units_up_click),
    {.entry_type = MOUSE_GROUP_END, .area = {0, 0, 0, 0}, .pointer_shape = -1},
    {.entry_type = MOUSE_LIST_END, .area = {0, 0, 0, 0}, .pointer_shape = -1},
};

// Text hooks.

// The text goes through a scratch buffer and is cut to the box: a digit
// wider than the box (a nibble of 8 to 15, or a thousands value above 15
// taken from a code word wider than 16 bits) shows its leading character,
// so 10 to 15 show "1". The host's buffer only has room for the box.
void write_boxed_text(Element* element, const char* text) {
    // At most char_capacity characters are copied and the terminator follows at index n, so
    // text_buffer must hold char_capacity + 1 characters. With a capacity of 1, "12" is stored as
    // "1".
    auto* string = element_record<v700::StringElement>(element);
    u32 n = 0;
    for (; n < string->char_capacity && text[n] != '\0'; ++n) string->text_buffer[n] = text[n];
    string->text_buffer[n] = '\0';
}

// "%1d" sets a minimum width, not a maximum, so 12 prints as two characters and the cut is left to
// write_boxed_text. The result is 1.0 when the element's first text variable reads exactly 0.0,
// otherwise 0.0; the text is written in both cases.
f64 digit_text(Element* element, s32 digit) {
    char text[FORMATTED_PRINT_LIMIT + 1];
    platform_format(text, "%1d", digit);
    write_boxed_text(element, text);
    return module_var_f64(&element_record<v700::StringElement>(element)->text_vars[0]) == 0.0 ? 1.0 : 0.0;
}

f64 GAUGE_CALL units_digit_text(Element* element) { return digit_text(element, code_digits[UNITS]); }
f64 GAUGE_CALL tens_digit_text(Element* element) { return digit_text(element, code_digits[TENS]); }
f64 GAUGE_CALL hundreds_digit_text(Element* element) { return digit_text(element, code_digits[HUNDREDS]); }
f64 GAUGE_CALL thousands_digit_text(Element* element) { return digit_text(element, code_digits[THOUSANDS]); }

// Click handlers.

void digit_up(CodeDigit digit) {
    play_switch_click();
    s32& d = code_digits[digit];
    // Wraps from 7 to 0. A digit above 7, as a host nibble of 9 would give, also goes to 0, so one
    // upward click brings it back into 0..7.
    d = d >= 7 ? 0 : d + 1;
    knob_phase[digit] = knob_phase[digit] == 0 ? 1 : 0;
}

// Steps down, with 0 wrapping to 7. A digit above 7 loses one per click, 9 to 8 and then 7, where
// digit_up would return it to 0 at once. The changed code stays in the module until an ident sends
// it.
void digit_down(CodeDigit digit) {
    play_switch_click();
    s32& d = code_digits[digit];
    d = d < 1 ? 7 : d - 1;
    knob_phase[digit] = knob_phase[digit] == 0 ? 1 : 0;
}

s32 GAUGE_CALL thousands_down_click(PixelPoint*, u32) { digit_down(THOUSANDS); return 0; }
s32 GAUGE_CALL thousands_up_click(PixelPoint*, u32) { digit_up(THOUSANDS); return 0; }
s32 GAUGE_CALL hundreds_down_click(PixelPoint*, u32) { digit_down(HUNDREDS); return 0; }
s32 GAUGE_CALL hundreds_up_click(PixelPoint*, u32) { digit_up(HUNDREDS); return 0; }
s32 GAUGE_CALL tens_down_click(PixelPoint*, u32) { digit_down(TENS); return 0; }
s32 GAUGE_CALL tens_up_click(PixelPoint*, u32) { digit_up(TENS); return 0; }
s32 GAUGE_CALL units_down_click(PixelPoint*, u32) { digit_down(UNITS); return 0; }
s32 GAUGE_CALL units_up_click(PixelPoint*, u32) { digit_up(UNITS); return 0; }

s32 GAUGE_CALL power_on_click(PixelPoint*, u32) {
    play_switch_click();
    power_on = 1;
    return 0;
}

s32 GAUGE_CALL power_off_click(PixelPoint*, u32) {
    play_switch_click();
    // The next update hides the on picture and the reply lamp and drops any switch-off time; the
    // digits are kept.
    power_on = 0;
    return 0;
}

// Silent. Judges the gate by the value the last update read.
s32 GAUGE_CALL ident_click(PixelPoint*, u32) {
    if (power_on != 1) return 0;
    if (module_var_f64(&power_gate) != 1.0) return 0;
    host_lookup_var(&tick_count);
    // The lamp's time runs from the click, not from the update that lights it, which is why the
    // tick count is looked up afresh just before.
    reply_off_count = module_var_f64(&tick_count) + REPLY_LAMP_COUNTS;
    ident_pending = 1;
    return 0;
}

// Service codes.

// Adds the host's code to the digits, nibble by nibble; a zero nibble
// leaves its digit alone. Done once per load of the module.
void take_host_code(void) {
    host_lookup_var(&host_code);
    u32 n = module_var_u32(&host_code);
    // Worked example: 4608 (0x1200) gives 1 to the thousands and leaves 512, which gives 2 to the
    // hundreds and leaves 0; the tens test then fails and the units become 0.
    if (n > 4095) {
        code_digits[THOUSANDS] += static_cast<s32>(n >> 12);
        n &= 0xFFF;
    }
    if (n > 255) {
        code_digits[HUNDREDS] += static_cast<s32>(n >> 8);
        n &= 0xFF;
    }
    if (n > 15) {
        code_digits[TENS] += static_cast<s32>(n >> 4);
        n &= 0xF;
    }
    code_digits[UNITS] = static_cast<s32>(n);
    code_read = 1;
}

// Order matters here. The lookups come first because the tests below read their results; the
// host's code is taken before an ident could send the digits; the power test comes after the ident
// block and the lamp timer, so a unit switched off ends with its lamp hidden.
void update(Element* root) {
    host_lookup_var(&power_gate);
    host_lookup_var(&tick_count);
    if (code_read == 0) take_host_code();

    bool gate_exactly_one = module_var_f64(&power_gate) == 1.0;
    // A request that meets a closed gate or a switched-off unit stays pending, and goes out in the
    // first update where both conditions hold.
    if (ident_pending == 1 && gate_exactly_one && power_on == 1) {
        ident_pending = 0;
        show_element(root, DEPTH_REPLY_LAMP);
        // Unsigned, so a digit taken from a wide host word wraps back into
        // the word it came from.
        u32 code = static_cast<u32>(code_digits[THOUSANDS]) * 4096 + static_cast<u32>(code_digits[HUNDREDS]) * 256 +
                   static_cast<u32>(code_digits[TENS]) * 16 + static_cast<u32>(code_digits[UNITS]);
        // Digits 1, 2, 0, 0 give 4096 + 512 = 4608, or 0x1200. This is the layout take_host_code
        // splits, one digit per nibble.
        host_trigger_key_event(KEY_TRANSPONDER_SET, code);
    }

    if (module_var_f64(&tick_count) == reply_off_count) {
        hide_element(root, DEPTH_REPLY_LAMP);
        reply_off_count = NO_LAMP_TIME;
    }

    if (power_on == 1) {
        show_element(root, DEPTH_ON_PICTURE);
    } else {
        hide_element(root, DEPTH_ON_PICTURE);
        hide_element(root, DEPTH_REPLY_LAMP);
        reply_off_count = NO_LAMP_TIME;
    }

    for (CodeDigit digit : {THOUSANDS, HUNDREDS, TENS, UNITS}) {
        if (knob_phase[digit] == 1)
            show_element(root, DEPTH_KNOB_PICTURE[digit]);
        else
            hide_element(root, DEPTH_KNOB_PICTURE[digit]);
    }
}

// The service codes drive the module: 2 opens the click sound, 6 runs update on the root taken
// from the header, and 12 closes the sound again. Other codes are ignored.
void GAUGE_CALL xpndr_service(GaugeHeader* header, s32 service_code, HostWord) {
    switch (service_code) {
        case 2: switch_sound_open(); break;
        case 6: update(gauge_root(header)); break;
        case 12: switch_sound_close(); break;
        default: break;
    }
}

// C++ designated initialisers must name fields in their declared order, so GAUGE_LIFECYCLE_700 has
// to stay between .root_slot and .reserved. The root is given as the address of xpndr_root, one
// step further away than the element itself.
v700::GaugeHeader xpndr_header = {
    .header = {
        .format_version = GAUGE_VERSION_700,
        .title = "xpndr",
        .root_slot = &xpndr_root,
        GAUGE_LIFECYCLE_700,
        .reserved = 0,
        .width_mm = 100,
        .click_areas = xpndr_mouse_rects,
        .service_handler = xpndr_service,
    },
};

}  // namespace

GAUGE_MODULE_LINKAGE(&xpndr_header.header)
