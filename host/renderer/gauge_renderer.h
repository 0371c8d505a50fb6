// Draws placed gauges: each gauge's element tree, in order (a parent, then
// its children over it), into an RGBA image at the gauge's placed size, or
// (compose) straight onto the panel's picture, clipped, from the host's
// element states (pictures at placed size, values, needle angles, texts).
// drawing_rules.h says how each kind and flag is drawn.
//
// What does not change between cycles is prepared once per installed tree
// and kept: premultiplied pictures, window stencils, needle sources and the
// last turned needle, the string's font. The pictures, stencils and needle
// sources are shared by the gauges whose pictures are the same (copies of
// a gauge at one size). A steady cycle allocates nothing.
//
// A gauge is drawn again only when something its pixels come from changed
// since its last draw: an element's draw flags (hidden bit included),
// place, value, needle angle, text, colours or light level, or its
// pictures and size. Otherwise draw returns the kept image untouched. While
// the root is as it was, a draw puts the root back only where the children
// drew last time and draws the children again.
#pragma once

#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include "canvas.h"
#include "host/core/core.h"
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

    // Whether each gauge's draw makes its picture (the default); set before
    // the first draw. A painter that draws the gauges onto the panel itself
    // (compose) turns it off:
    // then a draw notes what changed and where, and a gauge's picture is made
    // only when asked for (draw, image_of).
    void set_keep_pictures(bool keep) { keep_pictures_ = keep; }

    // The gauge's picture as it stands, drawn again when it changed; the
    // image lives until the gauge's next draw or until it is forgotten.
    const Image& draw(PlacedGauge& gauge, const Lighting& lighting = {});
    // The same, as a panel's cycle draws it, cycle being the panel's
    // cycles_begun: its kind's records are looked over at the first draw of
    // the kind in the cycle only. Gauge code may change them after that; a
    // paint's begin_paint looks again, and the paint draws what changed.
    const Image& draw(PlacedGauge& gauge, const Lighting& lighting, unsigned long long cycle);
    // A draw that makes no picture unless pictures are kept.
    void update(PlacedGauge& gauge, const Lighting& lighting, unsigned long long cycle = 0);
    // Draws the gauge as its last draw found it into destination, its pixel
    // 0, 0 at x, y, clipped to clip, over what is there; nothing for a gauge
    // never drawn.
    void compose(const PlacedGauge& gauge, Image& destination, int x, int y, const Rect& clip);
    // What of the gauge is opaque whatever its children draw: its root's
    // picture (indexed), with the gauge's top-left corner; null when the
    // root does not cover the gauge.
    const Image* cover_of(const PlacedGauge& gauge) const;
    // The gauge's next draw draws it whatever changed.
    void mark_changed(const PlacedGauge& gauge);
    // Asks for what a draw of the gauge that makes a new picture reads, a
    // step of Panel::DRAW_PREFETCH_STEPS at a time: each step's memory is
    // found through the last's. Only reads; nothing when the gauge has no
    // record of this renderer's.
    void prefetch(const PlacedGauge& gauge, int step) const;
    // The same for what compose reads, pixels included.
    void prefetch_compose(const PlacedGauge& gauge, int step) const;
    // How many of the gauge's draws made a new picture (0: never drawn).
    unsigned long long picture_generation(const PlacedGauge& gauge) const;
    // Pictures made, over every gauge, since the renderer was made.
    unsigned long long pictures_drawn() const { return pictures_drawn_; }
    // A draw of the gauge now would change nothing, told without looking at
    // its elements: its last draw had this lighting, its states are as they
    // were then (state_stamp) and so are its header's records (as looked
    // over by the draws since and the last begin_paint).
    bool known_current(const PlacedGauge& gauge, const Lighting& lighting) const;
    // The same but for the lighting, which the caller knows is as then:
    // what a cycle's draw tells without working the lighting out.
    bool known_current_but_lighting(const PlacedGauge& gauge) const;
    // Looks over each header's records once, for known_current and for the
    // draws until end_paint: between the two no gauge code runs and nothing
    // else writes a record, so each kind is looked over once a paint, not
    // once a gauge.
    void begin_paint();
    void end_paint();
    // What the gauge's last draw by this renderer was made from (stamp 0:
    // none, or a tree set by hand, which is drawn every time). While the
    // gauge's state_stamp, the kind's epoch_of, its size, its lighting and
    // marks() are as they were, known_current holds as it did.
    struct Drawn {
        unsigned long long stamp = 0;
        const void* kind = nullptr;
        unsigned long long epoch = 0;
    };
    Drawn drawn_from(const PlacedGauge& gauge) const;
    static unsigned long long epoch_of(const void* kind);
    // Moves when a gauge is marked changed or records are dropped.
    unsigned long long marks() const { return marks_; }
    // Moves whenever a kind's records are found changed (an epoch moves).
    unsigned long long records_changes() const { return records_changes_; }
    // Each gauge whose draws changed its picture since the last call, with
    // the rectangle of its picture (in its pixels) they changed, and its
    // cover (cover_of, may be null); cleared by the call. For the one painter that composes the
    // panel from this renderer.
    template <class Visit>
    void take_damages(Visit&& visit);
    // The gauge's picture as last drawn, made now if pictures are not kept;
    // null when it was never drawn.
    const Image* image_of(const PlacedGauge& gauge);
    // Drops what is kept for gauges not in the list (killed ones).
    void keep_only(const std::vector<const PlacedGauge*>& gauges);
    // A string could not be drawn for want of its font files.
    bool font_missing() const { return font_missing_; }

private:
    struct NeedleTurn;
    struct ElementCache;
    struct DrawnInputs;
    struct GaugeCache;
    // The records copies of one gauge share: what draws read from them,
    // as last seen, and how often that changed.
    struct KindRecords {
        std::vector<const Element*> elements;
        bool version_700 = false;
        std::vector<double> inputs;
        unsigned long long epoch = 1;
        unsigned long long looked_cycle = 0;   // the cycle a draw last looked them over in
    };
    static void record_inputs(const std::vector<const Element*>& elements, bool version_700, std::vector<double>& out);
    // The gauge's kind, its tree the gauge's, its records looked over.
    KindRecords& note_kind(GaugeCache& cache, const PlacedGauge& gauge, unsigned long long cycle);
    // look_over unless this paint or this cycle (not 0) already did.
    void look_over_once(KindRecords& kind, unsigned long long cycle);
    // A new epoch when what draws read from the records changed since last seen.
    void look_over(KindRecords& kind);

    // A picture as drawn, premultiplied and indexed, from a placed picture:
    // as placed, resampled from its module's bitmap to its size, or the
    // module's bitmap at its own size. The one already made from the same
    // placed picture (its origin) in the same form with the same keying,
    // while a gauge holds it, so that copies of a gauge share their
    // pictures without a pixel compared; a picture of no origin gets its
    // own. make fills the image; false: it cannot (null returned).
    enum class PictureForm { placed, resampled, bitmap };
    std::shared_ptr<const Image> shared_picture(const Picture& placed, PictureForm form, bool keyed,
                                                const std::function<bool(Image&)>& make);
    // The placed picture as placed: never null.
    std::shared_ptr<const Image> shared_picture(const Picture& placed, bool keyed);
    struct SharedKey {
        std::uint64_t origin;
        PictureForm form;
        bool keyed;
        bool operator==(const SharedKey& other) const {
            return origin == other.origin && form == other.form && keyed == other.keyed;
        }
    };
    struct SharedKeyHash {
        std::size_t operator()(const SharedKey& key) const {
            return std::hash<std::uint64_t>()(key.origin * 8 + static_cast<unsigned>(key.form) * 2 + key.keyed);
        }
    };
    std::unordered_map<SharedKey, std::weak_ptr<const Image>, SharedKeyHash> shared_pictures_;
    void forget_unshared_pictures();

    // The picture an icon's value shows; it has at least one.
    static const Image& icon_picture(const ElementCache& kept, const ElementState& state);
    // How far a moving image's strip is moved, in whole pixels of its picture.
    struct StripShift {
        int x = 0, y = 0;
    };
    static StripShift strip_shift(const ElementCache& kept, const ElementState& state);
    void prefetch_for(const PlacedGauge& gauge, int step) const;
    bool still_valid(const GaugeCache& cache, const PlacedGauge& gauge) const;
    bool note_inputs(DrawnInputs& drawn, ElementCache& kept, const PlacedGauge& gauge, const ElementState& state,
                     const Lighting& lighting);
    void prepare(GaugeCache& cache, PlacedGauge& gauge);
    // What a draw does but the picture: the gauge's record brought up to its states.
    GaugeCache& note(PlacedGauge& gauge, const Lighting& lighting, unsigned long long cycle);
    static const Image* root_cover(const GaugeCache& cache, const PlacedGauge& gauge);
    // Where element index of a gauge whose pictures are not kept drew and
    // now draws (the whole gauge when where it drew is not known).
    Rect note_area(GaugeCache& cache, const PlacedGauge& gauge, size_t index, const Lighting& lighting);
    // The gauge's own picture made again within restored (and where the
    // children draw); returns what the children may have drawn on.
    Rect draw_picture(GaugeCache& cache, const PlacedGauge& gauge, const Rect& restored);
    // The gauge's picture, made first if it is not as last noted.
    const Image& picture(GaugeCache& cache);
    // Draws the element into canvas with the gauge's pixel 0, 0 at dx, dy,
    // clipped to the gauge and to clip; with no canvas only turns a needle.
    // Returns what the element may draw on, in the gauge's pixels.
    // Pixels under's opaque runs cover are left alone: a later element
    // writes them whatever this one does.
    Rect draw_element(ElementCache& kept, const PlacedGauge& gauge, const ElementState& state, const Lighting& lighting,
                      Image* canvas, int dx, int dy, const Rect& clip, const Cover& under = {});
    // The picture a static image, icon or slider shows now and where, in
    // the gauge's pixels; null for other kinds or none.
    static const Image* placed_picture(const ElementCache& kept, const PlacedGauge& gauge, const ElementState& state,
                                       PixelPoint& at);
    // Where a slider's picture goes, in the gauge's pixels.
    static PixelPoint slider_place(const PlacedGauge& gauge, const ElementState& state);
    static Rect draw_moving_image(const ElementCache& kept, const ElementState& state, const Rect& whole, int x, int y,
                                  std::uint32_t level, Image* canvas, int dx, int dy, const Rect& within);
    // The needle's turned picture at its angle now; only when turnable.
    static void turn_needle(ElementCache& kept, const PlacedGauge& gauge, const ElementState& state);
    static bool turnable(const ElementCache& kept);
    Rect draw_string(const ElementCache& kept, const ElementState& state, std::uint32_t level, Image* canvas, int dx,
                     int dy, const Rect& within);

    // The gauge's record, or null; found through the gauge while this
    // renderer is the last to have looked it up.
    GaugeCache* record_of(const PlacedGauge& gauge) const;

    FontLibrary& fonts_;
    std::unordered_map<const PlacedGauge*, std::unique_ptr<GaugeCache>> gauges_;
    // Marks the gauges' renderer slots as this renderer's; a new key when
    // records are dropped, so that no gauge points at one dropped.
    unsigned long long key_;
    std::unordered_map<const GaugeHeader*, KindRecords> kinds_;
    std::vector<GaugeCache*> damaged_;   // records whose damage is not empty
    std::vector<double> scratch_;
    std::vector<Cover> covers_;   // compose: what covers each element of a gauge
    std::vector<bool> skipped_;   // compose: elements hidden by what covers them
    bool looked_over_ = false;   // between begin_paint and end_paint
    bool keep_pictures_ = true;
    bool font_missing_ = false;
    unsigned long long pictures_drawn_ = 0;
    unsigned long long marks_ = 0;
    unsigned long long records_changes_ = 0;

    static const PlacedGauge& gauge_of(const GaugeCache& cache);
    static const Image* cover_in(const GaugeCache& cache);
    static Rect take(GaugeCache& cache);
    // What take reads of a damaged record, asked for in two steps: the
    // record, then its gauge. The painter asks for the picture itself,
    // when it composes.
    static void prefetch_damaged(const GaugeCache& cache, int step);
};

template <class Visit>
void GaugeRenderer::take_damages(Visit&& visit) {
    // The records lie apart, each a wait for memory on a large panel.
    constexpr size_t AHEAD = 8;
    for (size_t i = 0; i < damaged_.size(); ++i) {
        if (i + AHEAD < damaged_.size()) prefetch_damaged(*damaged_[i + AHEAD], 0);
        if (i + AHEAD / 2 < damaged_.size()) prefetch_damaged(*damaged_[i + AHEAD / 2], 1);
        GaugeCache* cache = damaged_[i];
        Rect damage = take(*cache);
        if (!damage.empty()) visit(gauge_of(*cache), damage, cover_in(*cache));
    }
    damaged_.clear();
}
