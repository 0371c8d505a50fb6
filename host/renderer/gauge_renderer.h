// Draws placed gauges: each gauge's element tree, in order (a parent, then
// its children over it), into an RGBA image at the gauge's placed size,
// from the host's element states (pictures at placed size, values, needle
// angles, texts). drawing_rules.h says how each kind and flag is drawn.
//
// What does not change between cycles is prepared once per installed tree
// and kept: premultiplied pictures, window stencils, needle sources and the
// last turned needle, the string's font. A steady cycle allocates nothing.
#pragma once

#include <memory>
#include <unordered_map>
#include <vector>

#include "canvas.h"
#include "host/placed_gauge.h"
#include "text.h"

struct Lighting {
    double darkness = 0.0;      // 0 daylight .. 1 black
    bool panel_lights = false;  // token 10 is not 0
};

class GaugeRenderer {
public:
    explicit GaugeRenderer(FontLibrary& fonts = FontLibrary::shared());
    ~GaugeRenderer();
    GaugeRenderer(const GaugeRenderer&) = delete;
    GaugeRenderer& operator=(const GaugeRenderer&) = delete;

    // Draws the gauge as it stands; the image lives until the gauge's next
    // draw or until it is forgotten.
    const Image& draw(PlacedGauge& gauge, const Lighting& lighting = {});
    // The gauge's last drawn image, or null.
    const Image* image_of(const PlacedGauge& gauge) const;
    // Drops what is kept for gauges not in the list (killed ones).
    void keep_only(const std::vector<const PlacedGauge*>& gauges);
    // A string could not be drawn for want of its font files.
    bool font_missing() const { return font_missing_; }

private:
    struct ElementCache;
    struct GaugeCache;

    bool still_valid(const GaugeCache& cache, const PlacedGauge& gauge) const;
    void prepare(GaugeCache& cache, PlacedGauge& gauge);
    void draw_element(GaugeCache& cache, const PlacedGauge& gauge, ElementState& state, ElementCache& element,
                      const Lighting& lighting);

    FontLibrary& fonts_;
    std::unordered_map<const PlacedGauge*, std::unique_ptr<GaugeCache>> gauges_;
    bool font_missing_ = false;
};
