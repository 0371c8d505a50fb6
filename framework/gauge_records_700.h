// The version-700 header and element records (every module but the
// switches and the tachometer). Included by gauge_records.h inside its
// packing region.
#pragma once

namespace v700 {

// The shared header comes first, so this record and its shared part have the same address, which
// full_header relies on. With 32-bit pointers the shared part takes 88 bytes and the fields after
// it 4 + 4 + 5 * 4 = 28, which makes the 116 asserted below.
struct GaugeHeader {
    ::GaugeHeader header;            // the fields shared with version 610
    u32 host_word;                   // host-owned
    const char* parameter_text;      // host-owned; valid from service code 2 on
    u32 host_words[5];               // host-owned
};
GAUGE_ASSERT_SIZE(GaugeHeader, 116);
GAUGE_ASSERT_OFFSET(GaugeHeader, host_word, 88);
GAUGE_ASSERT_OFFSET(GaugeHeader, parameter_text, 92);
GAUGE_ASSERT_OFFSET(GaugeHeader, host_words, 96);

// The version-700 record behind a header pointer the host hands back.
inline GaugeHeader* full_header(::GaugeHeader* header) {
    // Nothing is checked here: the pointer must be to the header inside a v700::GaugeHeader. Given
    // a bare shared header, host_word and the fields after it would be read past its end.
    return reinterpret_cast<GaugeHeader*>(header);
}

// Like the other element records here it begins with the common Element, 60 bytes in the 32-bit
// layout, so a pointer to the record also serves as a pointer to its Element.
struct StaticImageElement {
    Element header;
    HostPictureHead* host_picture;   // host-owned; valid after install
    u32 host_words[8];
};
GAUGE_ASSERT_SIZE(StaticImageElement, 96);
GAUGE_ASSERT_OFFSET(StaticImageElement, host_picture, 60);

// The fields must keep their order and width, unused ones included, because the host finds them by
// offset. In the 32-bit layout value_var takes 28 bytes (60 to 88), and the 25 host words run from
// 124 to 224, where element_hook begins.
struct NeedleElement {
    Element header;
    ModuleVar value_var;
    VarHook var_hook;                // 0 in version 700
    u32 reserved[3];
    s32 host_pair[2];
    NonlinearityEntry* angle_table;
    // A bare pointer carries no length, so this count must change together with angle_table.
    u32 angle_table_rows;
    u32 turn_limit;
    u32 host_words[25];
    ElementHook element_hook;
    u32 host_words2[2];
};
GAUGE_ASSERT_SIZE(NeedleElement, 236);
GAUGE_ASSERT_OFFSET(NeedleElement, value_var, 60);
GAUGE_ASSERT_OFFSET(NeedleElement, var_hook, 88);
GAUGE_ASSERT_OFFSET(NeedleElement, host_pair, 104);
GAUGE_ASSERT_OFFSET(NeedleElement, angle_table, 112);
GAUGE_ASSERT_OFFSET(NeedleElement, angle_table_rows, 116);
GAUGE_ASSERT_OFFSET(NeedleElement, turn_limit, 120);
GAUGE_ASSERT_OFFSET(NeedleElement, element_hook, 224);
GAUGE_ASSERT_OFFSET(NeedleElement, host_words2, 228);

struct StringElement {
    Element header;
    // Three variables of 28 bytes each fill 60 to 144 in the 32-bit layout, so host_words begins
    // at 144.
    ModuleVar text_vars[3];
    u32 host_words[10];
    char* text_buffer;               // host-owned; the hook writes the text here
    u32 host_word;
    PixelPoint box_size;
    u32 host_words2[2];
    // Red is in the lowest byte: pure red is 0x000000FF and pure blue 0x00FF0000.
    u32 ink_colour;                  // 0x00BBGGRR
    u32 paper_colour;
    u32 accent_colour;
    u32 host_words3[7];
    // Holds a name of at most 31 characters, since the closing NUL needs the last byte.
    char face_name[32];
    s32 face_weight;
    u32 face_charset;
    u32 layout_flags;                // DrawText flags
    // The NUL is not counted: with a capacity of 8, a hook may fill text_buffer[0] to [7] and put
    // the NUL in [8].
    u32 char_capacity;               // characters a hook may write before the NUL
    u32 reserved[4];
    ElementHook element_hook;
};
GAUGE_ASSERT_SIZE(StringElement, 316);
GAUGE_ASSERT_OFFSET(StringElement, text_vars, 60);
GAUGE_ASSERT_OFFSET(StringElement, host_words, 144);
GAUGE_ASSERT_OFFSET(StringElement, text_buffer, 184);
GAUGE_ASSERT_OFFSET(StringElement, box_size, 192);
GAUGE_ASSERT_OFFSET(StringElement, ink_colour, 208);
GAUGE_ASSERT_OFFSET(StringElement, paper_colour, 212);
GAUGE_ASSERT_OFFSET(StringElement, accent_colour, 216);
GAUGE_ASSERT_OFFSET(StringElement, face_name, 248);
GAUGE_ASSERT_OFFSET(StringElement, face_weight, 280);
GAUGE_ASSERT_OFFSET(StringElement, face_charset, 284);
GAUGE_ASSERT_OFFSET(StringElement, layout_flags, 288);
GAUGE_ASSERT_OFFSET(StringElement, char_capacity, 292);
GAUGE_ASSERT_OFFSET(StringElement, element_hook, 312);

// The x and y groups have the same shape, 44 bytes apart in the 32-bit layout (60 and 104). The
// f64 scales fall on offsets 92 and 136, which are not multiples of 8, so the record depends on
// the 4-byte packing of the region that includes this header.
struct SliderElement {
    Element header;
    ModuleVar x_var;
    VarHook x_hook;
    // At a scale of 1.5, a value of 10 stands for 15 pixels.
    f64 x_scale;                     // pixels per unit of x_var
    u32 reserved;
    ModuleVar y_var;
    VarHook y_hook;
    f64 y_scale;                     // pixels per unit of y_var
    u32 reserved2;
    u32 host_words[11];
};
GAUGE_ASSERT_SIZE(SliderElement, 192);
GAUGE_ASSERT_OFFSET(SliderElement, x_var, 60);
GAUGE_ASSERT_OFFSET(SliderElement, x_hook, 88);
GAUGE_ASSERT_OFFSET(SliderElement, x_scale, 92);
GAUGE_ASSERT_OFFSET(SliderElement, y_var, 104);
GAUGE_ASSERT_OFFSET(SliderElement, y_hook, 132);
GAUGE_ASSERT_OFFSET(SliderElement, y_scale, 136);
GAUGE_ASSERT_OFFSET(SliderElement, host_words, 148);

struct IconElement {
    Element header;
    ModuleVar value_var;
    VarHook var_hook;                // 0 in version 700
    u32 selector_mode;
    // Keeps selector_range at 100; without this word it would move to 96 and every later field
    // with it.
    u32 reserved;
    f64 selector_range;
    u32 reserved2;
    u32 picture_count;
    u32 host_words[4];
    ElementHook element_hook;
};
GAUGE_ASSERT_SIZE(IconElement, 136);
GAUGE_ASSERT_OFFSET(IconElement, value_var, 60);
GAUGE_ASSERT_OFFSET(IconElement, var_hook, 88);
GAUGE_ASSERT_OFFSET(IconElement, selector_mode, 92);
GAUGE_ASSERT_OFFSET(IconElement, selector_range, 100);
GAUGE_ASSERT_OFFSET(IconElement, picture_count, 112);
GAUGE_ASSERT_OFFSET(IconElement, element_hook, 132);

// Each axis has a variable with its own limits, but the element hooks are not in the axis groups:
// they stand together at 244 and 248, behind the host's 20 words (164 to 244).
struct MovingImageElement {
    Element header;
    ModuleVar x_var;
    VarHook x_hook;                  // 0 in version 700
    f64 x_min;
    f64 x_max;
    u32 reserved;
    ModuleVar y_var;
    VarHook y_hook;                  // 0 in version 700
    f64 y_min;
    f64 y_max;
    u32 reserved2;
    u32 host_words[20];
    ElementHook x_element_hook;
    ElementHook y_element_hook;
    u32 host_words2[4];
};
GAUGE_ASSERT_SIZE(MovingImageElement, 268);
GAUGE_ASSERT_OFFSET(MovingImageElement, x_var, 60);
GAUGE_ASSERT_OFFSET(MovingImageElement, x_hook, 88);
GAUGE_ASSERT_OFFSET(MovingImageElement, x_min, 92);
GAUGE_ASSERT_OFFSET(MovingImageElement, x_max, 100);
GAUGE_ASSERT_OFFSET(MovingImageElement, y_var, 112);
GAUGE_ASSERT_OFFSET(MovingImageElement, y_hook, 140);
GAUGE_ASSERT_OFFSET(MovingImageElement, y_min, 144);
GAUGE_ASSERT_OFFSET(MovingImageElement, y_max, 152);
GAUGE_ASSERT_OFFSET(MovingImageElement, x_element_hook, 244);
GAUGE_ASSERT_OFFSET(MovingImageElement, y_element_hook, 248);

}  // namespace v700
