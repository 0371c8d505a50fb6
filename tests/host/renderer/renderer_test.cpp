// The renderer against gauges built here from records and element states,
// as the host installs them, and against a real switch module: a few
// pixels where a fault would show.
#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <functional>
#include <memory>
#include <random>

#include "host/core/module_file.h"
#include "host/core/needle_geometry.h"
#include "host/renderer/gauge_renderer.h"
#include "tests/support/panel_fixture.h"

namespace {

// Pixels hold alpha in the top byte, then blue, green and red, so red is the low byte: RED is
// 0xFF0000FF and BLUE is 0xFFFF0000.
constexpr std::uint32_t GREY = 0xFF404040u;
constexpr std::uint32_t RED = 0xFF0000FFu;
constexpr std::uint32_t GREEN = 0xFF00FF00u;
constexpr std::uint32_t BLUE = 0xFFFF0000u;
constexpr std::uint32_t WHITE = 0xFFFFFFFFu;
constexpr std::uint32_t BLACK = 0xFF000000u;

// The origin is left at its default; the test about shared pictures sets its own. The cast makes
// the product a size_t rather than an int.
Picture solid(int width, int height, std::uint32_t pixel) {
    Picture picture;
    picture.width = width;
    picture.height = height;
    picture.source_bits = 24;
    picture.pixels.assign(static_cast<size_t>(width) * height, pixel);
    return picture;
}

int red_of(std::uint32_t pixel) { return static_cast<int>(pixel & 0xFF); }
int green_of(std::uint32_t pixel) { return static_cast<int>(pixel >> 8 & 0xFF); }

// A version-700 gauge made in the test: records it owns, element states
// laid out depth first as the host installs them.
class Gauge {
public:
    // The root image is element 0 with parent -1, so a test passes parent 0 for an element
    // directly on it. placed.header and each record's owner point into this object, so a Gauge
    // must stay where it was made; hold it by pointer when it goes into a container.
    explicit Gauge(int width, int height, std::uint32_t background = GREY, u32 flags = 0) {
        header_.header.format_version = GAUGE_VERSION_700;
        placed.header = &header_.header;
        placed.width = placed.natural_width = width;
        placed.height = placed.natural_height = height;
        auto& root = add<v700::StaticImageElement>(ELEMENT_STATIC_IMAGE, -1, flags);
        placed.elements.back().picture = solid(width, height, background);
        (void)root;
    }

    // Shows the gauge at scale times its bitmaps' size (pictures are given
    // at that size by the caller, as the host would scale them).
    void place_at_scale(int scale) {
        // Multiplying the natural size, not the current one, means a second call does not build on
        // the first.
        placed.width = placed.natural_width * scale;
        placed.height = placed.natural_height * scale;
        SharedPicture& root = placed.elements[0].picture;
        // The right side is evaluated first, so the colour is still read from the old root
        // picture.
        root = solid(placed.width, placed.height, root->pixels.front());
    }

    // Appends a record and its element state together. The parent must already be there, because
    // the depth is taken from its state; for depth-first order, add an element's children before
    // its next sibling. The caller fills in the type's own fields through the returned reference
    // and the state through last().
    template <class Record>
    Record& add(ElementKind kind, int parent, u32 flags, PixelPoint place = {0, 0}) {
        // The storage starts out as zeros, so a field the test does not set reads as 0 or null,
        // such as the angle table of a needle that has none.
        records_.push_back(std::make_unique<Storage>());
        auto* record = reinterpret_cast<Record*>(records_.back()->bytes);
        record->header.kind = kind;
        record->header.place = place;
        record->header.draw_flags = flags;
        record->header.owner = &header_.header;
        ElementState state;
        state.element = &record->header;
        state.parent = parent;
        // The root gets 0, an element on it 1 and that element's child 2.
        state.depth = parent < 0 ? 0 : placed.elements[static_cast<size_t>(parent)].depth + 1;
        placed.elements.push_back(std::move(state));
        return *record;
    }

    // This is whatever add() appended last, so set an element's state before adding the next one.
    ElementState& last() { return placed.elements.back(); }
    const Image& draw(const Lighting& lighting = {}) { return renderer.draw(placed, lighting); }

    PlacedGauge placed;
    GaugeRenderer renderer;

private:
    struct Storage {
        alignas(8) unsigned char bytes[512] = {};
    };
    // add() casts the bytes to the record type with no check of its own, so a record over 512
    // bytes would run past the buffer. These two types are checked at compile time; a large type
    // new to add() belongs here as well.
    static_assert(sizeof(v700::StringElement) <= sizeof(Storage::bytes) &&
                  sizeof(v700::NeedleElement) <= sizeof(Storage::bytes));
    v700::GaugeHeader header_{};
    // Each record has its own allocation, so the references add() returned and the element
    // pointers in placed stay valid as more records are added.
    std::deque<std::unique_ptr<Storage>> records_;
};

// The lamp covers columns and rows 0 to 9 and its child 5 to 8, so (1, 1) shows the lamp or the
// root, and (6, 6) shows the child. Hiding is not passed down: the child is drawn though its
// parent is not.
TEST(RendererTest, HiddenElementIsNotDrawnButItsChildIs) {
    Gauge gauge(20, 20);
    auto& lamp = gauge.add<v700::IconElement>(ELEMENT_ICON, 0, 0x3 | ELEMENT_HIDDEN, {0, 0});
    lamp.picture_count = 1;
    gauge.last().pictures = {solid(10, 10, RED)};
    auto& child = gauge.add<v700::IconElement>(ELEMENT_ICON, 1, 0x3, {5, 5});
    child.picture_count = 1;
    gauge.last().pictures = {solid(4, 4, GREEN)};

    const Image& image = gauge.draw();
    EXPECT_EQ(image.at(1, 1), GREY);
    EXPECT_EQ(image.at(6, 6), GREEN);

    // The flag is changed in the record itself, and the next draw must notice it without a call to
    // mark_changed().
    lamp.header.draw_flags &= ~ELEMENT_HIDDEN;
    EXPECT_EQ(gauge.draw().at(1, 1), RED);
}

TEST(RendererTest, PureBlackIsTransparentOnlyWithBitOne) {
    for (u32 flags : {0x1u, 0x2u}) {
        Gauge gauge(8, 8, GREY);
        gauge.add<v700::IconElement>(ELEMENT_ICON, 0, flags).picture_count = 1;
        Picture overlay = solid(8, 8, BLACK);
        // The white pixel shows that the icon was drawn at all; without it, the grey middle
        // expected for 0x1 would also pass with nothing drawn.
        overlay.pixels[0] = WHITE;
        gauge.last().pictures = {overlay};
        const Image& image = gauge.draw();
        EXPECT_EQ(image.at(0, 0), WHITE) << "flags " << flags;
        EXPECT_EQ(image.at(4, 4), (flags & 0x1) != 0 ? GREY : BLACK) << "flags " << flags;
    }
}

// Copies of a gauge share the pictures the renderer prepares, by the placed
// picture's origin; a gauge whose picture has another origin or keying gets
// its own, and a shared one outlives the gauge that made it while another
// holds it.
TEST(RendererTest, GaugesShareAPictureOnlyWhenItsOriginAndKeyingAreTheSame) {
    Picture overlay = solid(8, 8, BLACK);
    overlay.pixels[0] = WHITE;
    overlay.origin = 1;
    Picture red = solid(8, 8, RED);
    red.origin = 2;
    struct Case {
        u32 flags;
        Picture picture;
        std::uint32_t corner, middle;   // pixels (0, 0) and (4, 4) as drawn
    } cases[] = {
        {0x1, overlay, WHITE, GREY},             // keyed: black shows the root
        {0x2, overlay, WHITE, BLACK},            // the same pixels, not keyed
        {0x1, red, RED, RED},                    // the same size, another origin
        {0x1, overlay, WHITE, GREY},             // the first again: shared
    };
    // Growing the vector moves only the pointers, so each placed gauge keeps the address the
    // renderer is given.
    std::vector<std::unique_ptr<Gauge>> gauges;
    // One renderer draws all four gauges, instead of each Gauge's own, so that a picture wrongly
    // shared between them would show in the pixels.
    GaugeRenderer renderer;
    for (const Case& c : cases) {
        gauges.push_back(std::make_unique<Gauge>(8, 8, GREY));
        gauges.back()->add<v700::IconElement>(ELEMENT_ICON, 0, c.flags).picture_count = 1;
        gauges.back()->last().pictures = {c.picture};
    }
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Image& image = renderer.draw(gauges[i]->placed);
        EXPECT_EQ(image.at(0, 0), cases[i].corner) << "gauge " << i;
        EXPECT_EQ(image.at(4, 4), cases[i].middle) << "gauge " << i;
    }
    // The first is dropped; the last, drawn afresh, still has the picture.
    renderer.keep_only({&gauges[1]->placed, &gauges[2]->placed, &gauges[3]->placed});
    // Without this the renderer could hand back the image it already has for this gauge, and the
    // shared picture would not be read again.
    renderer.mark_changed(gauges[3]->placed);
    const Image& again = renderer.draw(gauges[3]->placed);
    EXPECT_EQ(again.at(0, 0), WHITE);
    EXPECT_EQ(again.at(4, 4), GREY);
}

TEST(RendererTest, IconShowsThePictureItsValueSelects) {
    // Mode 0 drops the fraction and holds the result within the pictures: 1.9 shows picture 1, 7.0
    // the last and -3.0 the first. NaN has to be caught before any conversion, since turning it
    // into an integer is undefined; it shows the first. In mode 1, 2.0 is halfway through a range
    // of 4.0 and shows the middle picture of three.
    struct Case {
        double value;
        u32 selector_mode;
        double selector_range;
        std::uint32_t shown;
    } cases[] = {
        {0.0, 0, 0.0, RED},   {1.0, 0, 0.0, GREEN}, {2.0, 0, 0.0, BLUE}, {1.9, 0, 0.0, GREEN},
        {7.0, 0, 0.0, BLUE},  {-3.0, 0, 0.0, RED},  {NAN, 0, 0.0, RED},
        // Mode 1: selector_range selects the last picture.
        {4.0, 1, 4.0, BLUE},  {2.0, 1, 4.0, GREEN},
    };
    for (const Case& c : cases) {
        Gauge gauge(10, 10);
        auto& icon = gauge.add<v700::IconElement>(ELEMENT_ICON, 0, 0x3, {2, 2});
        icon.picture_count = 3;
        icon.selector_mode = c.selector_mode;
        icon.selector_range = c.selector_range;
        gauge.last().pictures = {solid(4, 4, RED), solid(4, 4, GREEN), solid(4, 4, BLUE)};
        gauge.last().value = c.value;
        EXPECT_EQ(gauge.draw().at(3, 3), c.shown) << "value " << c.value << " mode " << c.selector_mode;
    }
}

// A needle whose tip lies 38 pixels from its pivot, pointing right in a
// wide bitmap or up in a tall one.
Picture needle_bitmap(bool up) {
    // The white line is one pixel wide. Pointing right it fills row 2 from column 2 to 40, for a
    // pivot at (2, 2); pointing up it fills column 2 from row 38 to 0, for a pivot at (2, 38).
    // Callers must set the pivot that goes with the bitmap.
    Picture picture = solid(up ? 5 : 41, up ? 41 : 5, BLACK);
    for (int i = 2; i <= 40; ++i) {
        if (up)
            picture.pixels[static_cast<size_t>(40 - i) * 5 + 2] = WHITE;
        else
            picture.pixels[static_cast<size_t>(2) * 41 + i] = WHITE;
    }
    return picture;
}

TEST(RendererTest, NeedleTipPointsAtEachTableRowsTarget) {
    // The targets lie 38 pixels above, right of, below and left of the pivot at (50, 50), which is
    // exactly the needle's length, so the tip should land on each.
    NonlinearityEntry table[] = {
        {{50, 12}, 0.0, 0.0}, {{88, 50}, 100.0, 0.0}, {{50, 88}, 200.0, 0.0}, {{12, 50}, 300.0, 0.0}};
    for (bool up : {false, true}) {
        for (const NonlinearityEntry& row : table) {
            Gauge gauge(100, 100, BLACK);
            auto& needle = gauge.add<v700::NeedleElement>(ELEMENT_NEEDLE, 0, 0x7, {50, 50});
            needle.header.pivot = up ? PixelPoint{2, 38} : PixelPoint{2, 2};
            needle.angle_table = table;
            needle.angle_table_rows = 4;
            // The table and its row count are set first because this call is given nothing but the
            // header; the angle is looked up only after it.
            prepare_needle_table(&needle.header);
            gauge.last().picture = needle_bitmap(up);
            gauge.last().needle_angle = needle_angle_for(&needle.header, row.at_value);

            const Image& image = gauge.draw();
            // This is the unit step from pivot to target: (88, 50) gives (1, 0) and (12, 50) gives
            // (-1, 0). For (88, 50) the checks want light at the tip, dark one pixel past it at
            // (89, 50), and dark at (30, 50), where a needle turned the wrong way round would lie.
            int dx = (row.target.x - 50) / 38, dy = (row.target.y - 50) / 38;
            SCOPED_TRACE(std::string(up ? "up" : "right") + " needle, value " + std::to_string(row.at_value));
            // Turning a bitmap may blend pixels at its edges, so brightness is held to bounds and
            // not to exact colours.
            EXPECT_GT(red_of(image.at(row.target.x, row.target.y)), 200);
            EXPECT_LT(red_of(image.at(row.target.x + dx, row.target.y + dy)), 60);
            EXPECT_LT(red_of(image.at(50 - 20 * dx, 50 - 20 * dy)), 60);
        }
    }
}

TEST(RendererTest, NeedleTurnsAboutItsPivotInAScaledGauge) {
    Gauge gauge(100, 100, BLACK);
    gauge.place_at_scale(2);
    // Place and pivot stay in unscaled pixels although the gauge is 200 x 200, so the needle turns
    // about (100, 100). Only the bitmap is given at its doubled size, 82 x 10.
    auto& needle = gauge.add<v700::NeedleElement>(ELEMENT_NEEDLE, 0, 0x3, {50, 50});
    needle.header.pivot = {2, 2};
    gauge.last().picture = scale_picture(needle_bitmap(false), 82, 10);
    gauge.last().needle_angle = 180.0;   // no table: straight down
    const Image& image = gauge.draw();
    // The tip should lie 2 * 38 = 76 pixels below the pivot. Row 174 is just short of it and row
    // 180 just past it; the last check finds nothing to the right, where the bitmap points before
    // it is turned.
    EXPECT_GT(red_of(image.at(101, 100 + 2 * 37)), 200);
    EXPECT_LT(red_of(image.at(101, 100 + 2 * 40)), 60);
    EXPECT_LT(red_of(image.at(100 + 2 * 20, 101)), 60);
}

// The knob lands at (place + value * scale) * gauge scale on each axis. In the first case y is 40
// + 20 * -0.5 = 30; in the last the same 30 is doubled to 60, and x goes from 10 to 20.
TEST(RendererTest, SliderMovesByValueTimesScale) {
    struct Case {
        int gauge_scale;
        double value_x, x_scale, value_y, y_scale;
        int left, top;   // where the knob's top-left lands
    } cases[] = {
        {1, 0.0, 0.0, 20.0, -0.5, 10, 30},
        {1, 0.0, 0.0, 0.0, -0.5, 10, 40},
        {1, 4.0, 1.5, 2.0, 3.0, 16, 46},
        {2, 0.0, 0.0, 20.0, -0.5, 20, 60},
    };
    for (const Case& c : cases) {
        Gauge gauge(40, 80);
        if (c.gauge_scale != 1) gauge.place_at_scale(c.gauge_scale);
        auto& slider = gauge.add<v700::SliderElement>(ELEMENT_SLIDER, 0, 0x3, {10, 40});
        slider.x_scale = c.x_scale;
        slider.y_scale = c.y_scale;
        // The knob's bitmap is given at the gauge's scale, as place_at_scale() asks.
        gauge.last().picture = solid(4 * c.gauge_scale, 4 * c.gauge_scale, RED);
        gauge.last().value_x = c.value_x;
        gauge.last().value_y = c.value_y;
        const Image& image = gauge.draw();
        SCOPED_TRACE("slider at " + std::to_string(c.left) + ", " + std::to_string(c.top));
        EXPECT_EQ(image.at(c.left, c.top), RED);
        // Grey to the left and above, beside red at the corner itself, fixes the position to the
        // pixel.
        EXPECT_EQ(image.at(c.left - 1, c.top), GREY);
        EXPECT_EQ(image.at(c.left, c.top - 1), GREY);
    }
}

// A 4 x 40 strip in four bands of 10 rows seen through a 4 x 10 window,
// or the same turned on its side.
struct StripGauge {
    Gauge gauge{40, 40};
    v700::MovingImageElement* moving = nullptr;

    // Leaves the moving image as the gauge's last element, so tests reach its values through
    // gauge.last(). Only the axis along the strip gets a range; the other keeps its zero.
    explicit StripGauge(bool across) {
        moving = &gauge.add<v700::MovingImageElement>(ELEMENT_MOVING_IMAGE, 0, 0x3, {8, 8});
        const std::uint32_t bands[] = {RED, GREEN, BLUE, WHITE};
        Picture strip = solid(across ? 40 : 4, across ? 4 : 40, BLACK);
        for (int along = 0; along < 40; ++along)
            for (int side = 0; side < 4; ++side)
                strip.pixels[across ? static_cast<size_t>(side) * 40 + along : static_cast<size_t>(along) * 4 + side] =
                    bands[along / 10];
        // The window's last row or column is black: no strip there.
        Picture window = solid(across ? 10 : 4, across ? 4 : 10, 0xFF808080u);
        for (int along = 0; along < 10; ++along)
            window.pixels[across ? static_cast<size_t>(3) * 10 + along : static_cast<size_t>(along) * 4 + 3] = BLACK;
        // The strip comes first and the window second. The window is 10 long and the strip 40,
        // which leaves 30 pixels of travel.
        gauge.last().pictures = {strip, window};
        gauge.last().picture = strip;
        (across ? moving->x_max : moving->y_max) = 60.0;
    }
};

TEST(RendererTest, MovingImageScrollsInProportionWithinItsWindow) {
    // The shift is value / 60 * 30, held between 0 and 30. A value of 30 shifts by 15, so the
    // window starts at strip row 15, green, and its sixth row is strip row 20, blue. A value of 10
    // shifts by 5, giving rows 5 and 10, red and green. 90 stops at 30 and -5 at 0.
    struct Case {
        double value;
        std::uint32_t at_start, at_middle;   // the window's first and sixth row
    } cases[] = {
        {0.0, RED, RED},      {60.0, WHITE, WHITE}, {30.0, GREEN, BLUE},  // shifted 15 of 30
        {90.0, WHITE, WHITE}, {-5.0, RED, RED},     {10.0, RED, GREEN},   // shifted 5
    };
    for (bool across : {false, true}) {
        for (const Case& c : cases) {
            StripGauge strip(across);
            (across ? strip.gauge.last().value_x : strip.gauge.last().value_y) = c.value;
            const Image& image = strip.gauge.draw();
            // Takes a position along the strip and one across it, counted from the window's corner
            // at (8, 8), so both directions share the same checks.
            auto at = [&](int along, int side) { return across ? image.at(8 + along, 8 + side) : image.at(8 + side, 8 + along); };
            SCOPED_TRACE(std::string(across ? "across" : "down") + ", value " + std::to_string(c.value));
            EXPECT_EQ(at(0, 0), c.at_start);
            EXPECT_EQ(at(5, 1), c.at_middle);
            EXPECT_EQ(at(5, 3), GREY) << "black in the window hides the strip";
            EXPECT_EQ(at(10, 0), GREY) << "nothing beyond the window";
        }
    }
}

TEST(RendererTest, MovingImageWithoutRangeStaysAtItsStart) {
    StripGauge strip(false);
    // With no range there is no proportion to work out. Dividing 1.0 by the zero maximum would
    // give infinity, and holding that to the travel would show the strip's white end instead of
    // its red start.
    strip.moving->y_max = 0.0;
    strip.gauge.last().value_y = 1.0;
    EXPECT_EQ(strip.gauge.draw().at(8, 8), RED);
}

// Strings need the Liberation fonts.
class StringTest : public ::testing::Test {
protected:
    // A skip in SetUp() also keeps the test's body from running, so the string tests do not fail
    // on a machine without the fonts.
    void SetUp() override {
        if (FontLibrary::shared().file_for(700).empty() || FontLibrary::shared().file_for(400).empty())
            GTEST_SKIP() << "the Liberation Sans fonts are not installed";
    }

    // A 30 x 30 box at 10, 5 in a 60 x 40 gauge.
    v700::StringElement& add_string(Gauge& gauge, const char* text, u32 flags, u32 layout, u32 paper = 0,
                                    u32 capacity = 1) {
        auto& string = gauge.add<v700::StringElement>(ELEMENT_STRING, 0, flags, {10, 5});
        string.box_size = {30, 30};
        string.ink_colour = 0x00FFFFFF;
        string.paper_colour = paper;
        string.face_weight = 700;
        string.layout_flags = layout;
        string.char_capacity = capacity;
        std::string buffer = text;
        gauge.last().text.assign(buffer.begin(), buffer.end());
        // The text ends at its first null, so one is added after the copied characters.
        gauge.last().text.push_back('\0');
        return string;
    }

    struct Ink {
        // The limits start out reversed so that the first ink pixel sets all four. With no ink
        // they stay that way and mean nothing, so check count before relying on them.
        int count = 0, left = 1000, right = -1, top = 1000, bottom = -1;
        int outside = 0;
    };
    static Ink ink_of(const Image& image) {
        Ink ink;
        for (int y = 0; y < image.height; ++y)
            for (int x = 0; x < image.width; ++x) {
                // Green tells ink from the rest: white ink has 255, the grey root 64 and red paper
                // 0. Faint edge pixels of a glyph below 160 are not counted.
                if (green_of(image.at(x, y)) < 160) continue;
                // These bounds are the box add_string() makes, columns 10 to 39 and rows 5 to 34;
                // change the two together.
                bool inside = x >= 10 && x < 40 && y >= 5 && y < 35;
                if (!inside) {
                    ++ink.outside;
                    continue;
                }
                ++ink.count;
                ink.left = std::min(ink.left, x), ink.right = std::max(ink.right, x);
                ink.top = std::min(ink.top, y), ink.bottom = std::max(ink.bottom, y);
            }
        return ink;
    }
};

TEST_F(StringTest, CentredTextSitsInTheMiddleOfItsBox) {
    Gauge gauge(60, 40, GREY);
    // Layout 0x25 differs from the left-aligned 0x24 of the next tests only in bit 0x1. The box's
    // middle is (10 + 39) / 2 = 24.5 across and (5 + 34) / 2 = 19.5 down.
    add_string(gauge, "8", 0x3, 0x25);
    Ink ink = ink_of(gauge.draw());
    ASSERT_GT(ink.count, 20);
    EXPECT_EQ(ink.outside, 0);
    EXPECT_NEAR((ink.left + ink.right) / 2.0, 24.5, 2.0);
    EXPECT_NEAR((ink.top + ink.bottom) / 2.0, 19.5, 3.0);
    EXPECT_GT(ink.bottom - ink.top, 12) << "a digit in a 30-pixel box is drawn large";
}

TEST_F(StringTest, LeftAlignedTextStartsAtTheBoxsLeftEdge) {
    Gauge gauge(60, 40, GREY);
    add_string(gauge, "1", 0x3, 0x24);
    Ink ink = ink_of(gauge.draw());
    ASSERT_GT(ink.count, 10);
    EXPECT_EQ(ink.outside, 0);
    EXPECT_LE(ink.left, 16);
    // A centred glyph would have ink on both sides of 24.5, so ending before column 25 rules out
    // centring.
    EXPECT_LT(ink.right, 25);
}

// The gauge is larger than the box on all sides, with 20 columns to its right, so digits running
// over would be counted in outside.
TEST_F(StringTest, TextIsClippedToItsBox) {
    Gauge gauge(60, 40, GREY);
    add_string(gauge, "88888", 0x3, 0x24);
    Ink ink = ink_of(gauge.draw());
    EXPECT_GT(ink.count, 20);
    EXPECT_EQ(ink.outside, 0);
}

TEST_F(StringTest, PaperFollowsTheEraseTransparentAndBlankBits) {
    constexpr u32 RED_PAPER = 0x000000FF;
    // Bit 0x2 paints the paper, 0x1 beside it leaves out paper that is black, and 0x8000 makes a
    // text of spaces draw nothing, paper included. The pixel tested, (11, 6), is just inside the
    // box's corner, away from the centred digit.
    struct Case {
        const char* text;
        u32 flags, paper;
        std::uint32_t corner;
    } cases[] = {
        {"5", 0x3, 0, GREY},           // black paper left out
        {"5", 0x3, RED_PAPER, RED},
        {"5", 0x8002, 0, BLACK},       // black paper painted
        {"   ", 0x8002, 0, GREY},      // a blank readout draws nothing
        {"   ", 0x2, 0, BLACK},
        {"5", 0x1, RED_PAPER, GREY},   // no erase, no paper
    };
    for (const Case& c : cases) {
        Gauge gauge(60, 40, GREY);
        add_string(gauge, c.text, c.flags, 0x25, c.paper);
        EXPECT_EQ(gauge.draw().at(11, 6), c.corner) << "\"" << c.text << "\" flags " << c.flags;
    }
}

TEST(RendererTest, DarknessDimsAllButLuminousElementsWhileThePanelLightsAreOn) {
    Gauge gauge(10, 10, WHITE, 0x1);
    // Bit 0x4 makes the icon luminous. At darkness 0.5 the white root falls from 255 to 127, which
    // is 0x7F; the icon stays white while the panel lights are on and dims like the root when they
    // are off.
    gauge.add<v700::IconElement>(ELEMENT_ICON, 0, 0x7, {0, 0}).picture_count = 1;
    gauge.last().pictures = {solid(2, 2, WHITE)};
    EXPECT_EQ(gauge.draw({0.5, true}).at(5, 5), 0xFF7F7F7Fu);
    EXPECT_EQ(gauge.draw({0.5, true}).at(0, 0), WHITE);
    EXPECT_EQ(gauge.draw({0.5, false}).at(0, 0), 0xFF7F7F7Fu);
    EXPECT_EQ(gauge.draw({0.0, false}).at(5, 5), WHITE);
}

// Each thing a gauge's pixels come from, changed alone, draws the gauge
// again, to the picture a renderer that never drew it makes; nothing
// changed draws nothing.
TEST(RendererTest, AGaugeIsDrawnAgainExactlyWhenWhatItShowsChanged) {
    Gauge gauge(60, 60, GREY);
    auto& icon = gauge.add<v700::IconElement>(ELEMENT_ICON, 0, 0x3, {2, 2});
    icon.picture_count = 2;
    gauge.last().pictures = {solid(8, 8, RED), solid(8, 8, GREEN)};
    auto& needle = gauge.add<v700::NeedleElement>(ELEMENT_NEEDLE, 0, 0x7, {30, 30});
    needle.header.pivot = {2, 2};
    gauge.last().picture = needle_bitmap(false);
    // Places in the list are kept as indexes because a later add() may move the states; the
    // pointer to the icon's state is taken only after the last one.
    size_t needle_index = gauge.placed.elements.size() - 1;
    auto& slider = gauge.add<v700::SliderElement>(ELEMENT_SLIDER, 0, 0x3, {40, 2});
    slider.y_scale = 1.0;
    gauge.last().picture = solid(4, 4, BLUE);
    size_t slider_index = gauge.placed.elements.size() - 1;
    auto& string = gauge.add<v700::StringElement>(ELEMENT_STRING, 0, 0x2, {2, 40});
    string.box_size = {30, 16};
    string.ink_colour = 0x00FFFFFF;
    string.face_weight = 700;
    string.char_capacity = 4;
    gauge.last().text = {'1', '2', '\0', '\0', '\0'};
    size_t string_index = gauge.placed.elements.size() - 1;
    ElementState* icon_state = &gauge.placed.elements[1];
    auto state = [&](size_t index) -> ElementState& { return gauge.placed.elements[index]; };

    Lighting lighting;
    // The rows run in order, each on what the ones before left behind, so they cannot be moved
    // freely. The hidden icon's value changes nothing only because the row before hid it, and the
    // panel lights matter only because darkness is already 0.5.
    struct Case {
        const char* what;
        std::function<void()> change;
        bool draws;
    } cases[] = {
        {"nothing", [] {}, false},
        {"icon value", [&] { icon_state->value = 1.0; }, true},
        {"icon hidden", [&] { icon.header.draw_flags |= ELEMENT_HIDDEN; }, true},
        {"hidden icon's value", [&] { icon_state->value = 0.0; }, false},
        {"icon shown", [&] { icon.header.draw_flags &= ~ELEMENT_HIDDEN; }, true},
        {"needle angle", [&] { state(needle_index).needle_angle = 135.0; }, true},
        {"needle value alone", [&] { state(needle_index).value = 7.0; }, false},
        {"slider value", [&] { state(slider_index).value_y = 12.0; }, true},
        {"element place", [&] { slider.header.place.x = 44; }, true},
        {"darkness", [&] { lighting.darkness = 0.5; }, true},
        {"panel lights: the luminous needle", [&] { lighting.panel_lights = true; }, true},
        {"string text", [&] { state(string_index).text[1] = '7'; }, true},
        {"string paper", [&] { string.paper_colour = 0x000000FF; }, true},
        {"string past its end", [&] { state(string_index).text[3] = 'x'; }, false},
        {"nothing again", [] {}, false},
    };
    // Gives the renderer a picture to keep, so that the first row, which changes nothing, can
    // expect no new draw.
    gauge.draw(lighting);
    for (const Case& c : cases) {
        unsigned long long before = gauge.renderer.picture_generation(gauge.placed);
        c.change();
        const Image& kept = gauge.draw(lighting);
        // The generation must rise by exactly one for a change that shows, so drawing twice fails
        // as well as not drawing.
        EXPECT_EQ(gauge.renderer.picture_generation(gauge.placed), before + (c.draws ? 1 : 0)) << c.what;
        // A new renderer has nothing kept from earlier, so a part the kept image failed to update
        // shows as a difference.
        GaugeRenderer fresh;
        const Image& expected = fresh.draw(gauge.placed, lighting);
        // Stops here on a different size, since the comparison below would otherwise read past the
        // kept pixels.
        ASSERT_EQ(kept.width * kept.height, expected.width * expected.height);
        EXPECT_TRUE(std::equal(expected.pixels.begin(), expected.pixels.begin() + expected.width * expected.height,
                               kept.pixels.begin()))
            << c.what << ": not the picture drawn from nothing";
    }
}

// Drawing beneath a picture that is drawn next, unclipped, leaves out only
// what the picture covers opaquely: the result is the plain draws',
// whatever the offsets, clip and light level.
TEST(CanvasTest, DrawingUnderACoverEndsAsThePlainDrawsDo) {
    // The fixed seed gives the same pictures on each run, so a failing round can be repeated.
    std::mt19937 random(7);
    auto pixels = [&](Image& image, int width, int height, bool with_holes) {
        image.resize(width, height);
        for (std::uint32_t& pixel : image.pixels) {
            // With holes, about a quarter of the pixels are not opaque, and half of those are
            // fully transparent. No colour channel exceeds its alpha, as premultiplied pixels
            // require.
            std::uint32_t alpha = random() % 4 == 0 && with_holes ? (random() % 2 == 0 ? 0 : random() % 255) : 255;
            std::uint32_t colour = random() % (alpha + 1) * 0x010101u;
            pixel = alpha == 0 ? 0 : alpha << 24 | colour;
        }
    };
    for (int round = 0; round < 40; ++round) {
        Image base, source, cover;
        pixels(base, 50, 40, false);
        pixels(source, 30 + round % 7, 25, true);
        pixels(cover, 35, 20 + round % 5, true);
        // Long opaque stretches, so that the cover has runs to copy.
        for (int y = 0; y < cover.height; ++y)
            for (int x = 3 + y % 4; x < 30 - round % 3; ++x) cover.row(y)[x] |= 0xFF000000u;
        // The runs are worked out from the pixels, so they are indexed after the last edit to
        // them. The source gets runs only in even rounds, so drawing with and without them is
        // covered.
        cover.index_runs();
        if (round % 2 == 0) source.index_runs();
        // Some offsets are negative, so pictures also hang over the left and top edges.
        int sx = round % 11 - 4, sy = round % 9 - 3, cx = 10 - round % 13, cy = round % 7;
        Rect clip{round % 5, 2, 44 - round % 6, 33};
        // 256 is full light; the other rounds dim the source to levels from 91 to 128.
        std::uint32_t level = round % 3 == 0 ? 256 : 90 + round;
        Image plain = base, under = base;
        fill_rect(plain, {sx, sy, 40, 30}, 0xFF102030u);
        draw_image(plain, source, sx, sy, clip, level);
        draw_image(plain, cover, cx, cy, {0, 0, 50, 40});
        fill_rect_under(under, {sx, sy, 40, 30}, 0xFF102030u, {&cover, cx, cy});
        draw_image_under(under, source, sx, sy, clip, level, {&cover, cx, cy});
        // Until the cover is drawn, the pixels left out beneath it still hold the base. It must
        // therefore be drawn at the offset given to the two calls above and not be clipped; only
        // then are the two images comparable.
        draw_image(under, cover, cx, cy, {0, 0, 50, 40});
        ASSERT_EQ(plain.pixels, under.pixels) << "round " << round;
    }
}

// A row blended at once is each pixel blended alone, at every light level
// and length, transparent, opaque and partly covered pixels mixed.
TEST(CanvasTest, ARowBlendsAsEachOfItsPixelsWould) {
    std::mt19937 random(11);
    for (int round = 0; round < 200; ++round) {
        // Lengths from 0 to 18 take in the empty row and rows that leave a remainder after groups
        // of 2, 4, 8 or 16 pixels.
        int count = static_cast<int>(random() % 19);
        std::uint32_t level = round % 4 == 0 ? 256 : random() % 257;
        std::vector<std::uint32_t> from(static_cast<size_t>(count)), to(from.size());
        for (size_t i = 0; i < from.size(); ++i) {
            std::uint32_t kind = random() % 3;
            std::uint32_t alpha = kind == 0 ? 0 : kind == 1 ? 255 : random() % 256;
            std::uint32_t colour = (random() % (alpha + 1)) | (random() % (alpha + 1)) << 8 | (random() % (alpha + 1)) << 16;
            from[i] = alpha << 24 | colour;
            to[i] = 0xFF000000u | (random() & 0xFFFFFFu);
        }
        std::vector<std::uint32_t> expected = to;
        // This is the rule for one pixel: dim the source first, unless the level is full, then
        // blend it over what is there.
        for (size_t i = 0; i < from.size(); ++i)
            expected[i] = blend_over(level >= 256 ? from[i] : dim_pixel(from[i], level), expected[i]);
        blend_row(to.data(), from.data(), count, level);
        ASSERT_EQ(to, expected) << "round " << round << ", level " << level;
    }
}

// A picture is hidden under a cover exactly when drawing it under the
// cover writes nothing: the cover's own shape, a part of it, the same
// shifted a pixel, and one pixel more.
TEST(CanvasTest, APictureIsHiddenUnderACoverOnlyWhereItsOpaqueRunsReach) {
    Image cover;
    cover.resize(40, 30);
    cover.fill(0);
    // The edges differ from row to row: row 0 is opaque from column 2 to 36, row 1 from 3 to 35.
    // Moving the shape down a row therefore uncovers some of it, while a part cut off at column 20
    // has room to move left.
    for (int y = 0; y < cover.height; ++y)
        for (int x = 2 + y % 3; x < 37 - y % 5; ++x) cover.row(y)[x] = 0xFF405060u;
    cover.index_runs();
    struct Case {
        const char* what;
        int dx, dy;
        bool one_more;
        int keep_from;   // columns of the cover's shape kept from here
        bool hidden;
    };
    const Case cases[] = {
        {"the cover's own shape", 0, 0, false, 0, true},
        {"a part of it", 0, 0, false, 20, true},
        {"the part shifted left", -1, 0, false, 20, true},
        {"the shape shifted right", 1, 0, false, 0, false},
        {"the shape shifted down", 0, 1, false, 0, false},
        {"a pixel beyond the shape", 0, 0, true, 0, false},
    };
    for (const Case& c : cases) {
        Image source = cover;
        for (int y = 0; y < source.height; ++y)
            for (int x = 0; x < c.keep_from; ++x) source.row(y)[x] = 0;
        // In row 10 the cover begins at column 3, so a pixel at column 0 lies outside it. It is
        // only partly opaque, yet still has to count.
        if (c.one_more) source.row(10)[0] = 0x80101010u;
        // The copy came with the cover's runs, which no longer fit once pixels have been changed.
        source.index_runs();
        Image base;
        base.resize(60, 50);
        base.fill(0xFF000000u);
        Image drawn = base;
        draw_image_under(drawn, source, 10 + c.dx, 10 + c.dy, {0, 0, 60, 50}, 256, {&cover, 10, 10});
        // Only the offset between the two pictures matters, so the cover may be at (0, 0) here and
        // at (10, 10) in the draw. The base is black, so any pixel the draw writes would show in
        // the next check.
        EXPECT_EQ(hidden_under(source, c.dx, c.dy, {&cover, 0, 0}), c.hidden) << c.what;
        EXPECT_EQ(drawn.pixels == base.pixels, c.hidden) << c.what;
    }
}

// The landing-light switch as built: its hook picks picture 1 (8195) only
// when token 14 reads 1.0.
class SwitchRenderTest : public PanelFixture {};

TEST_F(SwitchRenderTest, SwitchShowsTheBitmapItsHookPicks) {
    run("place l \"VORNAK_L_LIGHT_SW!VORNAK LNDG LT SW TOLVANE\" 0 0\n");
    PlacedGauge* gauge = panel.find_gauge("l");
    ASSERT_NE(gauge, nullptr);
    std::optional<Picture> off = load_bitmap(gauge->module->handle(), 8192);
    std::optional<Picture> on = load_bitmap(gauge->module->handle(), 8195);
    ASSERT_TRUE(off && on);
    // A pixel where the two positions differ and neither is keyed out.
    int where = -1;
    // Black is keyed out and would show what lies behind, so it is passed over in both pictures.
    // The index is used for both, which relies on them having the same size.
    for (size_t i = 0; i < on->pixels.size() && where < 0; ++i)
        if (on->pixels[i] != off->pixels[i] && (on->pixels[i] & 0xFFFFFF) != 0 && (off->pixels[i] & 0xFFFFFF) != 0)
            where = static_cast<int>(i);
    ASSERT_GE(where, 0) << "the switch's two pictures look alike";
    // Turns the index back into column and row: index 45 in a picture 20 wide is (5, 2). Using it
    // on the gauge as well relies on the switch being drawn unscaled at the gauge's corner.
    int x = where % on->width, y = where / on->width;

    GaugeRenderer renderer;
    run("cycle\n");
    EXPECT_EQ(renderer.draw(*gauge).at(x, y), off->at(x, y));
    // The hook reads the token only when a cycle runs, so set alone would not change the picture.
    run("set 14 1\ncycle\n");
    EXPECT_EQ(renderer.draw(*gauge).at(x, y), on->at(x, y));
}

}  // namespace
