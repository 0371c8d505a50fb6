// "Wiskey": the magnetic compass. A card strip scrolls behind a window
// with the heading, running opposite to it.
#include "framework/element_builders.h"
#include "framework/exact_f64.h"
#include "host_forwarding.h"
#include "marvik.h"

static constexpr u32 TOKEN_HEADING = 83;

// Kept in single precision, as the card's full turn always has been; the
// subtraction itself is done in f64.
static const float compass_full_turn = 360.0f;

// Headings outside 0..360 give 0 (the card at its heading-360 end) rather
// than the nearer end. A heading that is not a number gives 0 as well,
// never a value the host cannot place.
static f64 GAUGE_CALL compass_card_x_hook(Element* element) {
    f64 heading = module_var_f64(&element_record<v700::MovingImageElement>(element)->x_var);
    f64 card = static_cast<f64>(compass_full_turn) - heading;
    if (!(card >= 0.0 && card <= static_cast<f64>(compass_full_turn))) return 0.0;
    return card;
}

static f64 GAUGE_CALL compass_card_y_hook(Element*) { return 1.0; }

static FailureRecord compass_card_failures[] = {
    {.failure_id = 12, .reaction = 1, .reserved = 0},
    {.failure_id = 0, .reaction = 0, .reserved = 0},
};

// The card's window is bitmap 338, the id after the strip's; the host
// finds it by that rule, no record names it.
static v700::MovingImageElement compass_card = {
    .header = {.kind = ELEMENT_MOVING_IMAGE, .bitmap_id = 337, .place = {22, 41},
               .owner = &compass_header.header, .failure_list = compass_card_failures, .draw_flags = 0x3},
    .x_var = {.token_id = TOKEN_HEADING},
    .x_hook = nullptr,
    .x_min = 0.0,
    .x_max = 360.0,
    .y_var = {.token_id = 0},
    .y_hook = nullptr,
    .y_min = 0.0,
    .y_max = 0.0,
    .x_element_hook = exact_f64<compass_card_x_hook>,
    .y_element_hook = compass_card_y_hook,
};
static GAUGE_CHILDREN(compass_housing_children, &compass_card.header);

static v700::StaticImageElement compass_housing = {
    .header = {.kind = ELEMENT_STATIC_IMAGE, .bitmap_id = 336, .place = {0, 0},
               .owner = &compass_header.header, .children = compass_housing_children, .draw_flags = 0x1},
};
static Element* compass_root = &compass_housing.header;

static GAUGE_CLICK_AREAS(compass_mouse_rects, 43895);

v700::GaugeHeader compass_header = {
    .header = {
        .format_version = GAUGE_VERSION_700,
        .title = "Wiskey",
        .root_slot = &compass_root,
        MARVIK_LIFECYCLE,
        .width_mm = 70,
        .click_areas = compass_mouse_rects,
        .service_handler = nullptr,
    },
};
