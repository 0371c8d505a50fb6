// Element records of version-610 gauges (switch modules, tachometer).
// Included by gauge_records.h inside its packing region.
#pragma once

namespace v610 {

struct StaticImageElement {
    Element header;
    // Null until the host installs the tree, so a gauge that passes its size on to click areas
    // must install the tree first.
    HostPictureHead* host_picture;   // host-owned; valid after install
    u32 host_words[4];
};
GAUGE_ASSERT_SIZE(StaticImageElement, 80);
GAUGE_ASSERT_OFFSET(StaticImageElement, host_picture, 60);

struct NeedleElement {
    Element header;
    ModuleVar value_var;
    VarHook var_hook;
    u32 reserved[3];
    s32 host_pair[2];                // handed to the host unchanged
    NonlinearityEntry* angle_table;
    // Rows carry no end mark, so this has to match the table's length.
    u32 angle_table_rows;
    u32 turn_limit;
    u32 host_words[25];
};
GAUGE_ASSERT_SIZE(NeedleElement, 224);
GAUGE_ASSERT_OFFSET(NeedleElement, value_var, 60);
GAUGE_ASSERT_OFFSET(NeedleElement, var_hook, 88);
GAUGE_ASSERT_OFFSET(NeedleElement, host_pair, 104);
GAUGE_ASSERT_OFFSET(NeedleElement, angle_table, 112);
GAUGE_ASSERT_OFFSET(NeedleElement, angle_table_rows, 116);
GAUGE_ASSERT_OFFSET(NeedleElement, turn_limit, 120);
GAUGE_ASSERT_OFFSET(NeedleElement, host_words, 124);

struct IconElement {
    Element header;
    ModuleVar value_var;
    VarHook var_hook;
    u32 selector_mode;
    u32 reserved;
    // Sits at 100, not a multiple of 8: without the 4-byte packing, an f64 aligned to 8 would move
    // to 104 and shift the fields after it.
    f64 selector_range;
    u32 reserved2;
    // Further pictures step by 3 from bitmap_id: with 2001 and a count of 2, a hook result of 1.0
    // picks 2004.
    u32 picture_count;
    u32 host_words[4];
};
GAUGE_ASSERT_SIZE(IconElement, 132);
GAUGE_ASSERT_OFFSET(IconElement, value_var, 60);
GAUGE_ASSERT_OFFSET(IconElement, var_hook, 88);
GAUGE_ASSERT_OFFSET(IconElement, selector_mode, 92);
GAUGE_ASSERT_OFFSET(IconElement, selector_range, 100);
GAUGE_ASSERT_OFFSET(IconElement, picture_count, 112);
GAUGE_ASSERT_OFFSET(IconElement, host_words, 116);

struct MovingImageElement {
    Element header;
    ModuleVar x_var;
    VarHook x_hook;
    f64 x_min;
    f64 x_max;
    u32 reserved;
    // The y block repeats the x block 52 bytes on: variable at 60 and 112, hook at 88 and 140,
    // lower limit at 92 and 144.
    ModuleVar y_var;
    VarHook y_hook;
    f64 y_min;
    f64 y_max;
    u32 reserved2;
    // 21 words of 4 bytes from offset 164 fill the record to 248.
    u32 host_words[21];
};
GAUGE_ASSERT_SIZE(MovingImageElement, 248);
GAUGE_ASSERT_OFFSET(MovingImageElement, x_var, 60);
GAUGE_ASSERT_OFFSET(MovingImageElement, x_hook, 88);
GAUGE_ASSERT_OFFSET(MovingImageElement, x_min, 92);
GAUGE_ASSERT_OFFSET(MovingImageElement, x_max, 100);
GAUGE_ASSERT_OFFSET(MovingImageElement, y_var, 112);
GAUGE_ASSERT_OFFSET(MovingImageElement, y_hook, 140);
GAUGE_ASSERT_OFFSET(MovingImageElement, y_min, 144);
GAUGE_ASSERT_OFFSET(MovingImageElement, y_max, 152);
GAUGE_ASSERT_OFFSET(MovingImageElement, host_words, 164);

}  // namespace v610
