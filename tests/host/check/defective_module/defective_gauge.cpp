// A module with one defect of each kind check looks for, so the check
// suite can see every one reported.
#include "framework/lifecycle_700.h"
#include "framework/module_exports.h"

// Declared ahead of its definition because the elements below store its address as owner, while
// the header in turn reaches them through root.
extern v700::GaugeHeader defective_header;

// The check suite expects this one as element 2: elements are numbered parent first, then each
// child with its own children, so background is 0, missing_pictures 1 and stray 2, ahead of
// needle.
static Element stray = {.kind = 9, .owner = &defective_header.header};
static Element* icon_children[] = {&stray, nullptr};

// Two pictures counted on from bitmap 500 make 500 and 501, and each is reported on its own.
static v700::IconElement missing_pictures = {
    .header = {.kind = ELEMENT_ICON, .bitmap_id = 500, .owner = &defective_header.header, .children = icon_children},
    .picture_count = 2,
};
// Host-owned and reserved fields the module's data must leave 0.
static NonlinearityEntry angles[] = {{.target = {1, 1}, .at_value = 0.0, .host_angle = 90.0},
                                     {.target = {9, 9}, .at_value = 1.0}};
static v700::NeedleElement needle = {
    .header = {.kind = ELEMENT_NEEDLE, .bitmap_id = 4096, .owner = &defective_header.header, .reserved = 4},
    .value_var = {.token_id = 14, .value_type = 3},
    .reserved = {0, 1, 0},
    .angle_table = angles,
    .angle_table_rows = 2,
};
static Element* root_children[] = {&missing_pictures.header, &needle.header, nullptr};
static FailureRecord failures[] = {{.failure_id = 2, .reaction = 0, .reserved = 5}, {.failure_id = 0}};

static v700::StaticImageElement background = {
    .header = {.kind = ELEMENT_STATIC_IMAGE, .bitmap_id = 4096, .owner = nullptr, .children = root_children,
               .failure_list = failures, .draw_flags = 0x1},
};
static Element* root = &background.header;

// Entry 1 has no handler or key event and an empty event_mask, which gives two reports. The group
// opened by entry 0 meets the end of list with no group end, which gives a third.
static MouseRect unclosed[] = {
    {.entry_type = MOUSE_GROUP_START, .pointer_shape = -1, .reserved = 1},
    {.entry_type = MOUSE_CLICK_AREA, .area = {0, 0, 10, 10}, .pointer_shape = 5, .event_mask = 0},
    {.entry_type = MOUSE_LIST_END, .pointer_shape = -1},
};

v700::GaugeHeader defective_header = {
    .header = {
        .format_version = GAUGE_VERSION_700,
        .title = "defective",
        .root_slot = &root,
        GAUGE_LIFECYCLE_700,
        .width_mm = 30,
        .host_words = {0, 0, 7},
        .click_areas = unclosed,
    },
};

GAUGE_MODULE_LINKAGE(&defective_header.header)
