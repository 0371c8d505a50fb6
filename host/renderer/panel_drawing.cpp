/*
 * Links a panel's draw calls to the renderer and lets test scripts save or check the pixels. The
 * constructor's hook runs for a gauge at its draw: it returns early when the gauge's noted looks
 * key and records still hold, and otherwise updates the gauge if it is shown. Script commands
 * arrive through free handlers, which get back to the object by the owner pointer given at
 * binding, and then ask for the whole panel or one gauge. A picture check converts the drawn
 * pixels to straight alpha, compares them, and either clears old failure files or writes new ones.
 */
#include "panel_drawing.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "host/core/core.h"
#include "png_file.h"

// Tries the names first, then a number, so "dusk" gives 0.5 and "0.3" gives 0.3. On failure
// darkness keeps the value it had.
bool parse_darkness(const std::string& text, double& darkness) {
    for (const TimeOfDay& time : TIMES_OF_DAY)
        if (text == time.name) return darkness = time.darkness, true;
    double value;
    // The range test is negated as a whole so that a NaN, for which both comparisons are false, is
    // refused too.
    if (!parse_number(text, value) || !(value >= 0.0 && value <= 1.0)) return false;
    darkness = value;
    return true;
}

PanelDrawing::PanelDrawing(Panel& panel, PanelConfig* config) : panel_(panel), config_(config) {
    panel_.set_draw_hook([this](PlacedGauge& gauge) {
        // A gauge noted at its stamp, in the same window and looks, with its
        // kind's records as then, needs no look; the looks are found once a
        // cycle. Records gauge code changes later in the cycle, or lights it
        // switches, the next paint finds (begin_paint, its looks).
        if (panel_.cycles_begun() != looks_cycle_) {
            looks_cycle_ = panel_.cycles_begun();
            looks_ = painter_.looks_key(panel_, config_);
        }
        PlacedGauge::RendererSlot& slot = gauge.renderer;
        if (slot.noted_looks == looks_ && slot.window_id == gauge.window_id && renderer_.known_current_but_lighting(gauge)) {
            if (slot.likely_drawn) slot.likely_drawn = false;   // nothing of the renderer's is read ahead for it
            return;
        }
        if (gauge_shown(panel_, gauge)) {
            renderer_.update(gauge, painter_.lighting_of(panel_, config_, gauge), panel_.cycles_begun());
            // Noted only after an update, so a gauge hidden under these looks is not marked as
            // drawn with them and is still updated once it is shown.
            slot.noted_looks = looks_;
        }
    });
    panel_.set_draw_prefetch_hook([this](const PlacedGauge& gauge, int step) { renderer_.prefetch(gauge, step); });
}

// Both hooks capture this, so they are taken off before the renderer and painter they use are
// destroyed. The panel must therefore still exist here.
PanelDrawing::~PanelDrawing() {
    panel_.set_draw_hook(nullptr);
    panel_.set_draw_prefetch_hook(nullptr);
}

namespace {

// The owner is the pointer add_commands passes to bind; the cast holds only while these handlers
// are bound with a PanelDrawing.
PanelDrawing& drawing_of(const ScriptCall& call) { return *static_cast<PanelDrawing*>(call.owner); }

bool png(const ScriptCall& call) {
    if (call.words.size() != 2) return call.usage();
    return drawing_of(call).write_png_file(user_path(call.words[1]), call.error);
}

bool darkness(const ScriptCall& call) {
    double darkness;
    if (call.words.size() != 2) return call.usage();
    if (!parse_darkness(call.words[1], darkness))
        return call.fail("darkness is day, dusk, night or a number from 0 to 1, got " + excerpt(call.words[1]));
    PanelConfig* config = drawing_of(call).config();
    if (config == nullptr) return call.fail("darkness needs a panel configuration (--panel)");
    // The darkness is part of the painter's looks key, so the next key found differs and gauges
    // noted under the old one are looked at again.
    config->darkness = darkness;
    return true;
}

std::uint32_t channel(std::uint32_t pixel, int shift) { return pixel >> shift & 0xFF; }

// Compares all four 8-bit channels, alpha included, and keeps the largest gap: 0xFF102030 against
// 0xFF10282F gives 8. The casts to int come first because an unsigned subtraction would wrap.
int largest_channel_difference(std::uint32_t a, std::uint32_t b) {
    int largest = 0;
    for (int shift = 0; shift < 32; shift += 8)
        largest = std::max(largest, std::abs(static_cast<int>(channel(a, shift)) - static_cast<int>(channel(b, shift))));
    return largest;
}

// An opaque grey a quarter as bright as the pixel, so what differs stands out.
std::uint32_t faint(std::uint32_t pixel) {
    // The weights add up to 256, so the shift by 10 divides by 256 and then by 4: opaque white
    // gives 65280 >> 10 = 63. Scaling by alpha then darkens see-through pixels, 63 becoming 31 at
    // alpha 128.
    std::uint32_t grey = (channel(pixel, 0) * 77 + channel(pixel, 8) * 150 + channel(pixel, 16) * 29) >> 10;
    grey = grey * channel(pixel, 24) / 255;
    return 0xFF000000u | grey << 16 | grey << 8 | grey;
}

bool update_pictures() {
    const char* value = std::getenv(UPDATE_PICTURES_VARIABLE);
    return value != nullptr && std::string(value) == "1";
}

std::string size_of(const Image& image) { return std::to_string(image.width) + "x" + std::to_string(image.height); }

// expect-picture [ID] FILE [TOLERANCE]: nothing when the picture agrees;
// else NAME.actual.png (and NAME.diff.png) beside FILE, and the line fails.
bool expect_picture(const ScriptCall& call) {
    PictureExpectation want;
    if (!parse_picture_expectation(call.words, want, call.error)) return false;
    PanelDrawing& drawing = drawing_of(call);
    // Points at a picture the painter or renderer owns; it is read again below when the PNG is
    // written, so nothing may redraw in between.
    const Image* drawn;
    if (!want.gauge.empty()) {
        PlacedGauge* gauge = call.runner.panel().find_gauge(want.gauge);
        if (gauge == nullptr) return call.fail("no gauge named " + excerpt(want.gauge) + " is placed");
        drawn = &drawing.gauge_picture(*gauge);
    } else {
        drawn = &drawing.paint();
    }
    std::string what = want.gauge.empty() ? "the panel" : "gauge " + want.gauge;
    if (drawn->empty()) return call.fail(what + " has no picture");
    // The drawn pixels are made straight first, because the expected file holds straight alpha and
    // the two could not be compared otherwise.
    Image actual;
    actual.resize(drawn->width, drawn->height);
    std::transform(drawn->pixels.begin(), drawn->pixels.begin() + static_cast<std::ptrdiff_t>(drawn->width) * drawn->height,
                   actual.pixels.begin(), straight_pixel);

    std::string path = picture_beside(call.line.file, want.file);
    // Cuts a four-character ending such as ".png", so "gear.png" gives "gear.actual.png"; a
    // shorter name would wrap the length. The full path is for writing, the script's own name for
    // messages.
    std::string base = path.substr(0, path.size() - 4), shown = want.file.substr(0, want.file.size() - 4);
    std::string actual_path = base + ".actual.png", diff_path = base + ".diff.png";
    // Given to the filesystem calls so that they report through it instead of throwing; removing a
    // file that is not there is no failure.
    std::error_code absent;
    // What a failed run left beside it is out of date once it agrees or is written.
    auto forget_failure = [&] {
        std::filesystem::remove(actual_path, absent);
        std::filesystem::remove(diff_path, absent);
    };
    bool missing = !std::filesystem::exists(path, absent);
    Image expected;
    // A file that exists but cannot be read fails the line here, before any picture is written, in
    // update mode as well.
    if (!missing && !read_png(path, expected, call.error)) return false;
    PictureComparison comparison;
    if (!missing) comparison = compare_pictures(expected, actual, want.tolerance);
    // Comes before the update check, so a picture that agrees within the tolerance is not
    // rewritten.
    if (!missing && comparison.differing == 0) return forget_failure(), true;
    // The picture written holds exactly what was compared (write_png makes it straight).
    if (update_pictures()) return forget_failure(), write_png(path, *drawn, call.error);
    // Written before the missing case is told apart, since both failures leave the actual picture;
    // a diff needs an expected one.
    if (!write_png(actual_path, *drawn, call.error)) return false;
    if (missing)
        return call.fail("no " + want.file + " beside the script: wrote " + shown +
                         ".actual.png (panel-host test --update writes " + want.file + ")");
    if (!write_png(diff_path, comparison.diff, call.error)) return false;
    std::string sizes = expected.width != actual.width || expected.height != actual.height
                            ? " (" + what + " is " + size_of(actual) + " pixels, " + want.file + " " + size_of(expected) + ")"
                            : "";
    return call.fail(what + " differs from " + want.file + sizes + ": " + std::to_string(comparison.differing) +
                     " pixels differ, by up to " + std::to_string(comparison.largest) + " (tolerance " +
                     std::to_string(want.tolerance) + "); wrote " + shown + ".actual.png and " + shown + ".diff.png");
}

constexpr ScriptBinding PICTURE_COMMANDS[] = {
    {.name = "png", .handler = png},
    {.name = "darkness", .handler = darkness},
    {.name = "expect-picture", .handler = expect_picture},
};

}  // namespace

void PanelDrawing::add_commands(ScenarioRunner& runner) { runner.bind(PICTURE_COMMANDS, this); }

bool PanelDrawing::write_png_file(const std::string& path, std::string* error) {
    return write_png(path, paint(), error);
}

const Image& PanelDrawing::gauge_picture(PlacedGauge& gauge) {
    return renderer_.draw(gauge, painter_.lighting_of(panel_, config_, gauge));
}

// Covers the larger width and the larger height, so no pixel of either picture is passed over:
// 10x10 against 12x10 gives a 12x10 diff with at least 20 differing pixels and a largest
// difference of 255.
PictureComparison compare_pictures(const Image& expected, const Image& actual, int tolerance) {
    PictureComparison result;
    int width = std::max(expected.width, actual.width), height = std::max(expected.height, actual.height);
    result.diff.resize(width, height);
    for (int y = 0; y < height; ++y) {
        std::uint32_t* to = result.diff.row(y);
        for (int x = 0; x < width; ++x) {
            // These bounds guard the reads below: at() is called on a picture only where the pixel
            // lies inside it.
            bool in_expected = x < expected.width && y < expected.height, in_actual = x < actual.width && y < actual.height;
            bool in_both = in_expected && in_actual;
            int difference = in_both ? largest_channel_difference(expected.at(x, y), actual.at(x, y)) : 255;
            // A pixel of one picture only differs whatever the tolerance.
            if (!in_both || difference > tolerance) {
                ++result.differing;
                result.largest = std::max(result.largest, difference);
                // Brighter the more it differs.
                to[x] = 0xFF000000u | static_cast<std::uint32_t>(128 + difference / 2);
            } else {
                to[x] = faint(expected.at(x, y));
            }
        }
    }
    return result;
}
