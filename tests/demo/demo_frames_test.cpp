// The demo flight's evening frames, as a viewer of them sees them: at dusk
// the whole panel is dimmed; with the panel lights on, what they light
// shows in its own colours again; at night the rest is darker still.
#include <gtest/gtest.h>
#include <png.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct Frame {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgb;

    int channel(size_t pixel, int c) const { return rgb[pixel * 3 + c]; }
    size_t pixels() const { return static_cast<size_t>(width) * height; }
};

Frame read_frame(const std::string& name) {
    Frame frame;
    std::string path = std::string(DEMO_FRAMES) + "/" + name;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&image, path.c_str()) == 0) {
        ADD_FAILURE() << "cannot read " << path;
        return frame;
    }
    image.format = PNG_FORMAT_RGB;
    frame.width = static_cast<int>(image.width);
    frame.height = static_cast<int>(image.height);
    frame.rgb.resize(PNG_IMAGE_SIZE(image));
    if (png_image_finish_read(&image, nullptr, frame.rgb.data(), 0, nullptr) == 0) ADD_FAILURE() << path;
    return frame;
}

// The share of pixels whose every channel is the lighter frame's times
// level / 256, give or take the blending's rounding.
double share_dimmed(const Frame& light, const Frame& dark, int level) {
    size_t dimmed = 0;
    for (size_t i = 0; i < light.pixels(); ++i) {
        bool all = true;
        for (int c = 0; c < 3 && all; ++c) all = std::abs(dark.channel(i, c) - light.channel(i, c) * level / 256) <= 2;
        dimmed += all;
    }
    return double(dimmed) / double(light.pixels());
}

TEST(DemoFramesTest, DuskDimsThePanelAndThePanelLightsLightWhatTheyLight) {
    Frame day = read_frame("08-heading-090.png"), dusk = read_frame("09-dusk.png"),
          lit = read_frame("10-dusk-panel-lights.png"), night = read_frame("11-night.png");
    ASSERT_FALSE(day.rgb.empty() || dusk.rgb.empty() || lit.rgb.empty() || night.rgb.empty());
    ASSERT_EQ(dusk.pixels(), day.pixels());
    ASSERT_EQ(lit.pixels(), day.pixels());
    ASSERT_EQ(night.pixels(), day.pixels());

    // Nothing changes but the light: every pixel at half its daylight.
    EXPECT_GT(share_dimmed(day, dusk, 128), 0.99);

    // The panel lights: lit pixels back at their daylight colours, twice
    // the dusk they stood in; the rest stays dimmed.
    size_t relit = 0, bright = 0;
    for (size_t i = 0; i < day.pixels(); ++i) {
        int sum_day = 0, sum_dusk = 0, sum_lit = 0;
        for (int c = 0; c < 3; ++c) sum_day += day.channel(i, c), sum_dusk += dusk.channel(i, c), sum_lit += lit.channel(i, c);
        if (sum_lit == sum_day && sum_day >= 60 && sum_dusk <= sum_day / 2 + 3) ++relit;
        if (sum_lit > sum_dusk + 30) ++bright;
    }
    EXPECT_GT(relit, day.pixels() / 100) << "the radios' readouts and lamps, the instruments' faces";
    EXPECT_LT(bright, day.pixels() / 2) << "most of the panel is not lit by its lights";

    // Night: what the lights do not light is at a quarter of daylight.
    size_t darker = 0, unlit = 0;
    for (size_t i = 0; i < day.pixels(); ++i) {
        bool dim_at_dusk = true;
        for (int c = 0; c < 3 && dim_at_dusk; ++c) dim_at_dusk = lit.channel(i, c) == dusk.channel(i, c);
        if (!dim_at_dusk || day.channel(i, 0) + day.channel(i, 1) + day.channel(i, 2) < 60) continue;
        ++unlit;
        bool quarter = true;
        for (int c = 0; c < 3 && quarter; ++c) quarter = std::abs(night.channel(i, c) - day.channel(i, c) * 64 / 256) <= 2;
        darker += quarter;
    }
    ASSERT_GT(unlit, day.pixels() / 4);
    EXPECT_GT(double(darker) / double(unlit), 0.99);
}

}  // namespace
