// The panel picture kept between paints, gauges drawn again only when they
// changed and only the changed rectangles composed: after any sequence of
// changes the picture is the one a renderer that starts from nothing
// makes, pixel for pixel, and a steady cycle draws and composes nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <random>
#include <sstream>

#include "host/panel_files/panel_config.h"
#include "host/renderer/panel_drawing.h"
#include "tests/support/panel_fixture.h"

namespace {

// Token values that change what gauges of the default panel show.
struct TokenChoice {
    int id;
    std::vector<double> values;
};
const std::vector<TokenChoice> TOKENS = {
    {10, {0, 1}},           {11, {0, 1}},         {14, {0, 1}},          {16, {0x350, 0x1234, 0x999}},
    {38, {0x1200, 0x7700}}, {39, {0, 90, 200.5}}, {83, {0, 45, 271.5}},  {128, {0, 8000, 16383}},
    {130, {0, 16383}},      {132, {0, 2, 4}},     {135, {0, 21000, 40000}}, {141, {0, 1}},
    {307, {0, 1, 2, 3}},    {330, {0, 8000, 16383}}, {354, {0, 1, 2, 3}}, {368, {0, 1}},
    {369, {0, 1}},          {619, {0, 1}},        {773, {0, 1}},         {783, {-0.45, 0, 0.3}},
    {848, {0, 1}},
};

// Overlapping windows of their own colours (no backgrounds), a gauge of
// the main panel under another window, a placeholder, a window that is
// not lit, gauges at another size.
const char* const OVERLAPPING_PANEL =
    "[Window Titles]\nWindow00=Main\nWindow01=Over\nWindow02=Unlit\n"
    "[Window00]\nsize_mm=400,300\nposition=0\nbackground_color=40,44,50\n"
    "gauge00=VORNAK_L_LIGHT_SW!VORNAK LNDG LT SW TOLVANE, 10, 10\n"
    "gauge01=marvik!Wiskey, 60, 20, 150\n"
    "gauge02=nosuch!Missing, 200, 40, 64, 77\n"
    "gauge03=brv_adf!adf_indicator, 120, 100\n"
    "gauge04=marvik!ToggleCompass, 380, 5\n"
    "[Window01]\nident=75\nvisible=1\nsize_mm=200,150\nwindow_pos=0.1,0.1\nwindow_size=0.3,0.3\n"
    "background_color=90,20,20\nzorder=1\n"
    "gauge00=VORNAK_PANEL_LT_SW!VORNAK PANEL LT SW TOLVANE, 20, 20\n"
    "gauge01=ZEL.RPM.HRS!Halcor2K_Drennics_RPM, 60, 30\n"
    "[Window02]\nident=7\nvisible=1\nno_luminous=1\nsize_mm=100,80\nposition=0\n"
    "gauge00=brv_xpndr_b!xpndr, 0, 0, 60\n";

// Windows that show one background bitmap, overlapping, one hidden at
// first, over a main panel of its own colour.
const char* const SHARED_BACKGROUND_PANEL =
    "[Window Titles]\nWindow00=Main\nWindow01=A\nWindow02=B\nWindow03=C\n"
    "[Window00]\nsize_mm=1024,768\nposition=0\nbackground_color=30,34,40\n"
    "gauge00=ZEL.RPM.HRS!Halcor2K_Drennics_RPM, 300, 200\n"
    "[Window01]\nident=301\nvisible=1\nfile=compass.bmp\nwindow_pos=0.05,0.1\nwindow_size=0.3,0.3\n"
    "gauge00=marvik!Wiskey, 6, 6\n"
    "[Window02]\nident=302\nvisible=1\nfile=compass.bmp\nwindow_pos=0.2,0.2\nwindow_size=0.3,0.35\nzorder=1\n"
    "gauge00=brv_adf!adf_indicator, 10, 10, 60\n"
    "[Window03]\nident=303\nvisible=0\nfile=compass.bmp\nwindow_pos=0.5,0.4\nwindow_size=0.2,0.4\n"
    "gauge00=VORNAK_NAV_LT_SW!VORNAK NAV LT SW TOLVANE, 5, 5\n";

// See-through windows over gauges: an overlay of pure black colour over
// the whole screen with gauges of its own, and windows whose bitmap has
// pure black corners, one over the main panel's gauges, one hidden at first.
const char* const SEE_THROUGH_PANEL =
    "[Window Titles]\nWindow00=Main\nWindow01=Overlay\nWindow02=Bracket\nWindow03=Other\n"
    "[Window00]\nsize_mm=600,400\nposition=0\nbackground_color=40,44,50\n"
    "gauge00=ZEL.RPM.HRS!Halcor2K_Drennics_RPM, 10, 10\n"
    "gauge01=marvik!Wiskey, 150, 20\n"
    "gauge02=brv_adf!adf_indicator, 300, 150\n"
    "gauge03=VORNAK_L_LIGHT_SW!VORNAK LNDG LT SW TOLVANE, 20, 200\n"
    "[Window01]\nident=301\nvisible=1\nbackground_color=0,0,0\nsize_mm=1600,1200\nposition=4\nzorder=1\n"
    "gauge00=VORNAK_STROBE_LT_SW!VORNAK STROBE LT SW TOLVANE, 310, 220\n"
    "gauge01=marvik!Wiskey, 700, 400\n"
    "[Window02]\nident=302\nvisible=1\nfile=compass.bmp\nwindow_pos=0.0,0.0\nwindow_size=0.2,0.3\nzorder=2\n"
    "gauge00=VORNAK_NAV_LT_SW!VORNAK NAV LT SW TOLVANE, 5, 5\n"
    "[Window03]\nident=303\nvisible=0\nfile=compass.bmp\nwindow_pos=0.25,0.15\nwindow_size=0.15,0.2\nzorder=2\n";

// Gauges drawn over gauges: a tachometer's needle over an ADF whose corners
// are see-through, a smaller tachometer over that, a switch with keyed
// corners over both, and a window whose bitmap has pure black corners over
// the lot, with a gauge of its own.
const char* const OVERLAPPING_GAUGES_PANEL =
    "[Window Titles]\nWindow00=Main\nWindow01=Bracket\n"
    "[Window00]\nsize_mm=400,300\nposition=0\nbackground_color=40,44,50\n"
    "gauge00=ZEL.RPM.HRS!Halcor2K_Drennics_RPM, 20, 20\n"
    "gauge01=brv_adf!adf_indicator, 100, 60\n"
    "gauge02=ZEL.RPM.HRS!Halcor2K_Drennics_RPM, 150, 100, 90\n"
    "gauge03=VORNAK_L_LIGHT_SW!VORNAK LNDG LT SW TOLVANE, 90, 90\n"
    "gauge04=marvik!Wiskey, 10, 150, 120\n"
    "[Window01]\nident=76\nvisible=1\nfile=compass.bmp\nwindow_pos=0.3,0.2\nwindow_size=0.35,0.4\nzorder=1\n"
    "gauge00=VORNAK_NAV_LT_SW!VORNAK NAV LT SW TOLVANE, 5, 5\n";

// Hidden windows of their own colours, their left edges in one column of
// 32-pixel tiles on the 1024 x 768 screen: a small one (tiles 3-4 across,
// 2-3 down) inside a large one (3-12, 2-9), and a wide one under the small
// one (3-12, 4-5).
const char* const STACKED_PANEL =
    "[Window Titles]\nWindow00=Main\nWindow01=Small\nWindow02=Large\nWindow03=Wide\n"
    "[Window00]\nsize_mm=1024,768\nposition=0\nbackground_color=40,44,50\n"
    "[Window01]\nident=301\nvisible=0\nsize_mm=50,40\nwindow_pos=0.1,0.1\nwindow_size=0.05,0.05\n"
    "background_color=200,30,30\nzorder=2\n"
    "[Window02]\nident=302\nvisible=0\nsize_mm=300,230\nwindow_pos=0.1,0.1\nwindow_size=0.3,0.3\n"
    "background_color=30,30,200\nzorder=1\n"
    "[Window03]\nident=303\nvisible=0\nsize_mm=300,40\nwindow_pos=0.1,0.2\nwindow_size=0.3,0.05\n"
    "background_color=30,200,30\n";

// Small switches of five lights crowded on a small screen, overlapping:
// the index takes its smallest cells.
std::string crowded_panel() {
    static const char* const switches[] = {
        "VORNAK_L_LIGHT_SW!VORNAK LNDG LT SW TOLVANE", "VORNAK_STROBE_LT_SW!VORNAK STROBE LT SW TOLVANE",
        "VORNAK_NAV_LT_SW!VORNAK NAV LT SW TOLVANE", "VORNAK_TAXI_LT_SW!VORNAK TAXI LT SW TOLVANE",
        "VORNAK_BEACON_LT_SW!VORNAK BEACON LT SW TOLVANE"};
    std::string text = "[Window Titles]\nWindow00=Main\n[Window00]\nsize_mm=1024,768\nposition=0\nbackground_color=40,44,50\n";
    for (int n = 0; n < 600; ++n)
        text += "gauge" + std::to_string(n) + "=" + switches[n % 5] + ", " + std::to_string(n % 40 * 24) + ", " +
                std::to_string(n / 40 * 48) + ", 48\n";
    return text;
}

constexpr s32 UNNAMED_WINDOW = 4242;

// Gauges the random steps place.
const char* const EXTRA_GAUGES[][2] = {
    {"VORNAK_L_LIGHT_SW", "VORNAK LNDG LT SW TOLVANE"}, {"marvik", "Wiskey"}, {"brv_adf", "adf_indicator"},
    {"pellomar", "THRT"}, {"brv_xpndr_b", "xpndr"},
};

class IncrementalPaintTest : public PanelFixture {
protected:
    bool load(const std::string& which) {
        std::string error;
        config.folder = std::string(DEFAULT_PANEL_FILE);
        if (which == "crowded") config.screen_width = 128, config.screen_height = 96;
        bool read = which == "default"       ? read_panel_config(DEFAULT_PANEL_FILE, config, &error)
                    : which == "overlapping" ? parse_panel_config(OVERLAPPING_PANEL, "panel.cfg", config, &error)
                    : which == "crowded"     ? parse_panel_config(crowded_panel(), "panel.cfg", config, &error)
                    : which == "see_through" ? parse_panel_config(SEE_THROUGH_PANEL, "panel.cfg", config, &error)
                    : which == "overlapping_gauges"
                        ? parse_panel_config(OVERLAPPING_GAUGES_PANEL, "panel.cfg", config, &error)
                    : which == "stacked"     ? parse_panel_config(STACKED_PANEL, "panel.cfg", config, &error)
                                             : parse_panel_config(SHARED_BACKGROUND_PANEL, "panel.cfg", config, &error);
        EXPECT_TRUE(read) << error;
        PlacePanelOptions placing;
        placing.placeholders = true;
        testing::internal::CaptureStderr();   // the placeholder's warning
        bool placed = read && place_panel(panel, config, &error, placing);
        testing::internal::GetCapturedStderr();
        EXPECT_TRUE(placed) << error;
        if (!placed) return false;
        drawing = std::make_unique<PanelDrawing>(panel, &config);
        // As the drawing's own hook, and at the first draw of a cycle the
        // gauge named by kill_in_cycle is killed, as gauge code may.
        panel.set_draw_hook([this](PlacedGauge& gauge) {
            if (!kill_in_cycle.empty() && kill_in_cycle != gauge.id) {
                std::string error;
                EXPECT_TRUE(panel.kill(kill_in_cycle, &error)) << error;
                kill_in_cycle.clear();
            }
            // A record its kind's copies share, changed by the gauge's code
            // just before its draw, after a copy drew in the same cycle.
            if (flip_in_cycle == &gauge && gauge.elements.size() > 1) {
                gauge.elements.back().element->draw_flags ^= ELEMENT_HIDDEN;
                flip_in_cycle = nullptr;
            }
            if (gauge_shown(panel, gauge))
                drawing->renderer().update(gauge, panel_lighting(panel, &config, gauge.window_id), panel.cycles_begun());
        });
        return true;
    }

    // The incremental picture against one drawn and composed from nothing.
    ::testing::AssertionResult matches_a_fresh_render() {
        const Image& kept = drawing->painter().paint(panel, &config, false);
        fresh_renderer.keep_only({});
        const Image& fresh = fresh_painter.paint(panel, &config, true);
        if (kept.width != fresh.width || kept.height != fresh.height)
            return ::testing::AssertionFailure() << "size " << kept.width << "x" << kept.height << ", fresh "
                                                 << fresh.width << "x" << fresh.height;
        for (int y = 0; y < kept.height; ++y)
            for (int x = 0; x < kept.width; ++x)
                if (kept.at(x, y) != fresh.at(x, y))
                    return ::testing::AssertionFailure() << "pixel " << x << ", " << y << " is " << std::hex
                                                         << kept.at(x, y) << ", fresh " << fresh.at(x, y);
        return ::testing::AssertionSuccess();
    }

    // Every pixel that differs from before lies in a rectangle the last
    // paint says it changed.
    ::testing::AssertionResult changes_are_reported(const std::vector<std::uint32_t>& before) {
        const Image& kept = drawing->painter().paint(panel, &config, false);
        if (before.size() != kept.pixels.size()) return ::testing::AssertionSuccess();   // composed whole
        const std::vector<Rect>& rects = drawing->painter().changed_rects();
        for (int y = 0; y < kept.height; ++y)
            for (int x = 0; x < kept.width; ++x) {
                if (before[static_cast<size_t>(y) * kept.width + x] == kept.at(x, y)) continue;
                bool inside = std::any_of(rects.begin(), rects.end(), [&](const Rect& r) {
                    return x >= r.x && x < r.right() && y >= r.y && y < r.bottom();
                });
                if (!inside)
                    return ::testing::AssertionFailure() << "pixel " << x << ", " << y << " changed outside the "
                                                         << rects.size() << " rectangles reported";
            }
        return ::testing::AssertionSuccess();
    }

    // Moves a window and what it holds, as dragging it would.
    void move_window(PanelWindowConfig& window, int dx, int dy) {
        window.screen.x += dx;
        window.screen.y += dy;
        for (PanelPlaceholder& placeholder : window.placeholders) placeholder.area.x += dx, placeholder.area.y += dy;
        for (const auto& gauge : panel.gauges())
            if (gauge->window_id == window.ident) gauge->x += dx, gauge->y += dy;
    }

    PanelConfig config;
    std::unique_ptr<PanelDrawing> drawing;
    std::string kill_in_cycle;
    const PlacedGauge* flip_in_cycle = nullptr;
    GaugeRenderer fresh_renderer;
    PanelPainter fresh_painter{fresh_renderer};
};

class RandomChanges : public IncrementalPaintTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(RandomChanges, LeaveThePictureAFreshRenderWouldMake) {
    ASSERT_TRUE(load(GetParam()));
    std::mt19937 random(20261220);
    auto pick = [&](size_t count) { return static_cast<size_t>(random() % count); };
    std::vector<s32> toggled;
    for (const PanelWindowConfig& window : config.windows)
        if (!window.main()) toggled.push_back(window.ident);
    // Gauges placed in a window the configuration does not name lie over
    // every window, shown while it is.
    toggled.push_back(UNNAMED_WINDOW);
    panel.set_window_shown(UNNAMED_WINDOW, true);
    panel.cycle(1);
    ASSERT_TRUE(matches_a_fresh_render()) << "the first picture";

    std::ostringstream steps;
    std::vector<std::uint32_t> before = drawing->painter().paint(panel, &config, false).pixels;
    for (int step = 0; step < 160; ++step) {
        int cycles = 1;
        size_t what = pick(136);
        if (what < 55) {
            const TokenChoice& token = TOKENS[pick(TOKENS.size())];
            double value = token.values[pick(token.values.size())];
            panel.tokens().set(token.id, value);
            steps << "token " << token.id << " = " << value;
        } else if (what < 67) {
            s32 id = toggled[pick(toggled.size())];
            panel.panel_window_toggle(static_cast<u32>(id));
            steps << "window " << id << " toggled";
        } else if (what < 75) {
            static const double darkness[] = {0.0, 0.3, 0.75};
            config.darkness = darkness[pick(3)];
            cycles = static_cast<int>(pick(2));   // also seen before any gauge draws again
            steps << "darkness " << config.darkness << ", " << cycles << " cycles";
        } else if (what < 87) {
            PlacedGauge& gauge = *panel.gauges()[pick(panel.gauges().size())];
            int x = static_cast<int>(pick(static_cast<size_t>(gauge.width)));
            int y = static_cast<int>(pick(static_cast<size_t>(gauge.height)));
            panel.pointer_event(gauge, x, y, pick(2) == 0 ? MOUSE_LEFT_PRESS : MOUSE_LEFT_DRAG);
            cycles = static_cast<int>(pick(2));   // also painted before the next cycle, as a viewer does
            steps << "click " << gauge.id << " at " << x << ", " << y << ", " << cycles << " cycles";
        } else if (what < 95) {
            PanelWindowConfig& window = config.windows[1 + pick(config.windows.size() - 1)];
            int dx = static_cast<int>(pick(61)) - 30, dy = static_cast<int>(pick(41)) - 20;
            move_window(window, dx, dy);
            steps << "window " << window.ident << " moved by " << dx << ", " << dy;
        } else if (what < 100) {
            cycles = static_cast<int>(pick(4));
            steps << cycles << " cycles";
        } else if (what < 110) {
            // In a window, the main panel or a window the configuration does not name.
            std::vector<s32> windows = {0, UNNAMED_WINDOW};
            for (const PanelWindowConfig& window : config.windows) windows.push_back(window.ident);
            PlaceRequest request;
            request.id = "extra" + std::to_string(step);
            const auto& gauge = EXTRA_GAUGES[pick(std::size(EXTRA_GAUGES))];
            request.module = gauge[0];
            request.gauge = gauge[1];
            request.window_id = windows[pick(windows.size())];
            request.x = static_cast<int>(pick(config.screen_width)) - 40;
            request.y = static_cast<int>(pick(config.screen_height)) - 40;
            if (pick(2) == 0) request.width = 20 + static_cast<int>(pick(120));
            std::string error;
            ASSERT_NE(panel.place(request, &error), nullptr) << error;
            steps << "placed " << request.id << " (" << request.gauge << ") in window " << request.window_id << " at "
                  << request.x << ", " << request.y;
        } else if (what >= 128) {
            // A gauge with a copy placed before it, if any.
            const PlacedGauge* chosen = panel.gauges()[pick(panel.gauges().size())].get();
            for (size_t later = 1; later < panel.gauges().size(); ++later)
                for (size_t earlier = 0; earlier < later; ++earlier)
                    if (panel.gauges()[earlier]->header == panel.gauges()[later]->header && pick(3) == 0)
                        chosen = panel.gauges()[later].get();
            flip_in_cycle = chosen;
            cycles = 1;
            steps << "the last element of " << chosen->id << " hidden or shown during the cycle";
        } else if (what >= 120) {
            // A record shared by every copy of the gauge, changed as a
            // module's code may change it, with no state of a gauge moving.
            PlacedGauge& gauge = *panel.gauges()[pick(panel.gauges().size())];
            if (gauge.elements.size() > 1) {
                size_t element = 1 + pick(gauge.elements.size() - 1);
                gauge.elements[element].element->draw_flags ^= ELEMENT_HIDDEN;
                cycles = static_cast<int>(pick(2));
                steps << "element " << element << " of " << gauge.id << " hidden or shown, " << cycles << " cycles";
            }
        } else if (panel.gauges().size() > 4) {
            std::string id = panel.gauges()[pick(panel.gauges().size())]->id;
            if (pick(2) == 0) {
                kill_in_cycle = id;
                cycles = 1;
                steps << "killed " << id << " during the cycle";
            } else {
                std::string error;
                ASSERT_TRUE(panel.kill(id, &error)) << error;
                steps << "killed " << id;
            }
        }
        panel.cycle(cycles);
        kill_in_cycle.clear();   // no gauge drew in the cycle: it lives on
        flip_in_cycle = nullptr;
        steps << "\n";
        ASSERT_TRUE(changes_are_reported(before)) << "after step " << step << ":\n" << steps.str();
        ASSERT_TRUE(matches_a_fresh_render()) << "after step " << step << ":\n" << steps.str();
        before = drawing->painter().paint(panel, &config, false).pixels;
    }
}

INSTANTIATE_TEST_SUITE_P(Panels, RandomChanges,
                         ::testing::Values("default", "overlapping", "shared_background", "see_through",
                                           "overlapping_gauges"),
                         [](const auto& info) { return std::string(info.param); });

// The painter draws gauges straight onto the panel; a gauge's own picture
// (a png of one gauge) is made apart, on demand. Where a gauge's root
// covers it and nothing lies over it, the two are the same pixels, its
// needles and texts included, whatever lies beneath.
TEST_F(IncrementalPaintTest, AGaugeOnThePanelIsItsOwnPictureWhereItsRootCoversIt) {
    ASSERT_TRUE(load("default"));
    panel.tokens().set(10, 1.0);
    panel.tokens().set(773, 1.0);
    panel.tokens().set(83, 123.0);
    panel.tokens().set(135, 30000.0);
    panel.cycle(3);
    const Image& shot = drawing->painter().paint(panel, &config, false);
    int compared = 0;
    for (const auto& owned : panel.gauges()) {
        const PlacedGauge& gauge = *owned;
        const Image* cover = drawing->renderer().cover_of(gauge);
        if (!gauge_shown(panel, gauge) || cover == nullptr) continue;
        Rect area{gauge.x, gauge.y, gauge.width, gauge.height};
        bool under = false;
        for (const auto& other : panel.gauges())
            under |= other.get() != &gauge && gauge_shown(panel, *other) &&
                     !intersect(area, {other->x, other->y, other->width, other->height}).empty();
        for (const PanelWindowConfig& window : config.windows)
            under |= !window.main() && panel.window_shown(window.ident) &&
                     !intersect(area, {window.screen.x, window.screen.y, window.screen.width, window.screen.height}).empty();
        if (under) continue;
        const Image* own = drawing->renderer().image_of(gauge);
        ASSERT_NE(own, nullptr) << gauge.id;
        for (int y = 0; y < gauge.height; ++y)
            for (int x = 0; x < gauge.width; ++x) {
                if (cover->at(x, y) >> 24 == 255) {
                    ASSERT_EQ(shot.at(gauge.x + x, gauge.y + y), own->at(x, y)) << gauge.id << " at " << x << ", " << y;
                }
            }
        ++compared;
    }
    EXPECT_GT(compared, 10);
    EXPECT_TRUE(matches_a_fresh_render()) << "a picture made apart changes nothing on the panel";
}

// Changes all over the panel at once: 300 small switches far apart, kept
// as rectangles found through the grid, and, past a lower limit, composed
// as tiles.
TEST_F(IncrementalPaintTest, ChangesAllOverThePanelAreComposedAndReportedEverywhere) {
    ASSERT_TRUE(load("default"));
    for (int n = 0; n < 300; ++n) {
        PlaceRequest request;
        request.id = "switch" + std::to_string(n);
        request.module = "VORNAK_L_LIGHT_SW";
        request.gauge = "VORNAK LNDG LT SW TOLVANE";
        request.x = 10 + n % 20 * 50;
        request.y = 5 + n / 20 * 50;
        request.width = 12;
        std::string error;
        ASSERT_NE(panel.place(request, &error), nullptr) << error;
    }
    panel.cycle(1);
    ASSERT_TRUE(matches_a_fresh_render());
    double landing_light = 0.0;
    for (size_t limit : {size_t{1000}, size_t{256}}) {
        drawing->painter().set_rectangle_limit(limit);
        for (int toggle = 0; toggle < 3; ++toggle) {
            std::vector<std::uint32_t> before = drawing->painter().paint(panel, &config, false).pixels;
            landing_light = 1.0 - landing_light;
            panel.tokens().set(14, landing_light);
            panel.cycle(1);
            EXPECT_TRUE(changes_are_reported(before)) << "landing light " << landing_light << ", limit " << limit;
            size_t rects = drawing->painter().changed_rects().size();
            EXPECT_TRUE(limit < 300 || rects >= 300) << rects << " rectangles: each switch is its own";
            EXPECT_TRUE(matches_a_fresh_render()) << "landing light " << landing_light << ", limit " << limit;
            EXPECT_NE(drawing->painter().paint(panel, &config, false).pixels, before) << "the switches show it";
        }
    }
}

// Windows shown together in one paint: a changed rectangle that holds one
// added before it takes its place, and, composed as tiles, strips of
// tiles of one left edge join only when they are as wide.
// Windows given new background pictures, as a configuration read again
// gives them, are painted with those, and the painter lets the old ones
// go: a panel reloaded all afternoon holds one set.
TEST_F(IncrementalPaintTest, ReplacedBackgroundsAreTheOnlyOnesKept) {
    ASSERT_TRUE(load("shared_background"));
    panel.cycle(1);
    ASSERT_TRUE(matches_a_fresh_render());
    size_t kept = drawing->painter().backgrounds_kept();
    ASSERT_GT(kept, 0u);
    for (int reload = 0; reload < 3; ++reload) {
        std::map<const Picture*, std::shared_ptr<const Picture>> again;
        for (PanelWindowConfig& window : config.windows) {
            if (!window.background) continue;
            auto& copy = again[window.background.get()];
            if (!copy) {
                auto changed = std::make_shared<Picture>(*window.background);
                changed->pixels[0] ^= 0x00FFFFFFu;
                copy = changed;
            }
            window.background = copy;
        }
        EXPECT_TRUE(matches_a_fresh_render()) << "reload " << reload;
        EXPECT_EQ(drawing->painter().backgrounds_kept(), kept) << "reload " << reload;
    }
}

TEST_F(IncrementalPaintTest, WindowsShownTogetherAreComposedWhole) {
    struct Case {
        const char* what;
        s32 first, second;
        size_t limit;
    } cases[] = {
        {"the large window after the small one inside it", 301, 302, 4096},
        {"the wide window's tiles under the small one's", 301, 303, 0},
    };
    ASSERT_TRUE(load("stacked"));
    panel.cycle(1);
    ASSERT_TRUE(matches_a_fresh_render());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        drawing->painter().set_rectangle_limit(c.limit);
        for (bool shown : {true, false}) {
            std::vector<std::uint32_t> before = drawing->painter().paint(panel, &config, false).pixels;
            panel.set_window_shown(c.first, shown);
            panel.set_window_shown(c.second, shown);
            EXPECT_TRUE(changes_are_reported(before)) << (shown ? "shown" : "hidden");
            EXPECT_TRUE(matches_a_fresh_render()) << (shown ? "shown" : "hidden");
        }
    }
}

// Crowded gauges, each change composed from a few small cells of the
// index: a fifth of the switches changed at once by a click or the landing
// light's token, as tiles and, within a higher limit, as rectangles.
TEST_F(IncrementalPaintTest, CrowdedGaugesAreComposedFromTheirCellsAlone) {
    ASSERT_TRUE(load("crowded"));
    panel.cycle(1);
    ASSERT_TRUE(matches_a_fresh_render());
    std::mt19937 random(20261221);
    for (int step = 0; step < 12; ++step) {
        drawing->painter().set_rectangle_limit(step < 6 ? 256 : 1000);
        std::vector<std::uint32_t> before = drawing->painter().paint(panel, &config, false).pixels;
        std::string what;
        if (step % 2 == 0) {
            panel.tokens().set(14, step % 4 == 0 ? 1.0 : 0.0);
            what = "landing light";
        } else {
            // One of the other lights: a fifth of the switches, apart.
            PlacedGauge& gauge = *panel.gauges()[1 + random() % 4];
            panel.pointer_event(gauge, gauge.width / 2, gauge.height / 2, MOUSE_LEFT_PRESS);
            what = "click " + gauge.id;
        }
        panel.cycle(1);
        EXPECT_TRUE(changes_are_reported(before)) << what;
        EXPECT_TRUE(matches_a_fresh_render()) << what;
        EXPECT_NE(drawing->painter().paint(panel, &config, false).pixels, before) << what;
    }
}

// A gauge's code may refresh its elements outside a cycle (in a click):
// the next paint shows them though no cycle drew them.
TEST_F(IncrementalPaintTest, StatesRefreshedOutsideACycleArePaintedAtOnce) {
    ASSERT_TRUE(load("default"));
    panel.cycle(2);
    std::vector<std::uint32_t> before = drawing->painter().paint(panel, &config, false).pixels;
    drawing->painter().paint(panel, &config, false);
    panel.tokens().set(83, 200.0);
    panel.tokens().set(135, 30000.0);
    for (const auto& gauge : panel.gauges()) panel.element_list_update(gauge->root());
    EXPECT_TRUE(changes_are_reported(before));
    EXPECT_TRUE(matches_a_fresh_render());
    EXPECT_NE(drawing->painter().paint(panel, &config, false).pixels, before) << "the heading and engine speed show";
}

// The last gauge killed and another placed in its place between two
// paints: the new one may be where the killed one was in memory too.
TEST_F(IncrementalPaintTest, AGaugePlacedWhereAKilledOneWasIsPaintedAsItself) {
    ASSERT_TRUE(load("default"));
    auto place = [&](const char* id, const char* const (&gauge)[2]) {
        PlaceRequest request;
        request.id = id;
        request.module = gauge[0];
        request.gauge = gauge[1];
        request.x = 200;
        request.y = 150;
        request.width = 120;
        request.height = 90;
        std::string error;
        ASSERT_NE(panel.place(request, &error), nullptr) << error;
    };
    for (size_t n = 0; n + 1 < std::size(EXTRA_GAUGES); ++n) {
        place("first", EXTRA_GAUGES[n]);
        panel.cycle(1);
        std::vector<std::uint32_t> before = drawing->painter().paint(panel, &config, false).pixels;
        ASSERT_TRUE(panel.kill("first", nullptr));
        place("second", EXTRA_GAUGES[n + 1]);
        panel.cycle(1);
        EXPECT_TRUE(changes_are_reported(before)) << EXTRA_GAUGES[n + 1][1];
        EXPECT_TRUE(matches_a_fresh_render()) << EXTRA_GAUGES[n + 1][1] << " in place of " << EXTRA_GAUGES[n][1];
        ASSERT_TRUE(panel.kill("second", nullptr));
    }
}

TEST_F(IncrementalPaintTest, AGaugeMarkedChangedIsDrawnAtTheNextPaint) {
    ASSERT_TRUE(load("default"));
    panel.cycle(2);
    drawing->painter().paint(panel, &config, false);
    drawing->painter().paint(panel, &config, false);
    PlacedGauge& gauge = *panel.gauges().front();
    unsigned long long generation = drawing->renderer().picture_generation(gauge);
    drawing->renderer().mark_changed(gauge);
    drawing->painter().paint(panel, &config, false);
    EXPECT_GT(drawing->renderer().picture_generation(gauge), generation);
}

TEST_F(IncrementalPaintTest, ASteadyCycleDrawsAndComposesNothing) {
    ASSERT_TRUE(load("default"));
    panel.tokens().set(10, 1.0);
    panel.tokens().set(773, 1.0);
    panel.tokens().set(83, 123.0);
    panel.tokens().set(135, 30000.0);
    // Needles that turn at a limited rate settle first.
    unsigned long long drawn = 0;
    for (int i = 0; i < 2000; ++i) {
        drawn = drawing->renderer().pictures_drawn();
        panel.cycle(1);
        drawing->painter().paint(panel, &config, false);
        if (i > 0 && drawing->renderer().pictures_drawn() == drawn) break;
    }
    ASSERT_EQ(drawing->renderer().pictures_drawn(), drawn) << "the panel does not settle";
    std::vector<std::uint32_t> before = drawing->painter().paint(panel, &config, false).pixels;
    for (int i = 0; i < 30; ++i) {
        panel.cycle(1);
        const Image& image = drawing->painter().paint(panel, &config, false);
        EXPECT_EQ(drawing->painter().composed_pixels(), 0) << "cycle " << i;
        EXPECT_TRUE(drawing->painter().changed_area().empty()) << "cycle " << i;
        EXPECT_EQ(image.pixels, before) << "cycle " << i;
    }
    EXPECT_EQ(drawing->renderer().pictures_drawn(), drawn) << "no gauge drawn";

    // One change draws the gauges that show it, and composes only there.
    panel.tokens().set(83, 200.0);
    panel.cycle(1);
    drawing->painter().paint(panel, &config, false);
    EXPECT_EQ(drawing->renderer().pictures_drawn(), drawn + 1) << "only the compass";
    PlacedGauge* compass = panel.find_gauge("w01g00");
    ASSERT_NE(compass, nullptr);
    Rect area = drawing->painter().changed_area();
    EXPECT_FALSE(area.empty());
    EXPECT_GE(area.x, compass->x);
    EXPECT_GE(area.y, compass->y);
    EXPECT_LE(area.right(), compass->x + compass->width);
    EXPECT_LE(area.bottom(), compass->y + compass->height);
    EXPECT_TRUE(matches_a_fresh_render());
}

}  // namespace
