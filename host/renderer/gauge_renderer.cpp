#include "gauge_renderer.h"

#include <algorithm>
#include <cstring>
#include <cmath>
#include <iterator>
#include <limits>
#include <unordered_set>

#include "drawing_rules.h"
#include "host/core/core.h"

// A needle's source picture and its last turn, apart from the element's
// record: most elements have none, and a large panel's records are read
// every cycle.
struct GaugeRenderer::NeedleTurn {
    std::shared_ptr<const Image> source;   // the picture that is turned
    double source_scale_x = 1.0, source_scale_y = 1.0;
    bool points_up = false;
    Image turned;
    int turned_x = 0, turned_y = 0;
    // NaN is unequal to every angle, so the first draw after a prepare turns the needle, whatever
    // its angle.
    double turned_angle = std::numeric_limits<double>::quiet_NaN();
};

struct GaugeRenderer::ElementCache {
    // What the cache was built from; a reinstalled tree has new pictures.
    const Element* element = nullptr;
    // Compared by address and count, not by pixels, in still_valid. They are identities to test
    // against and are not read through.
    const void* picture_data = nullptr;
    const void* pictures_data = nullptr;
    size_t picture_count = 0;

    // Prepared pictures, shared with every gauge whose picture is the same
    // (shared_picture); never null once prepared.
    std::vector<std::shared_ptr<const Image>> pictures;   // static, slider: one; icons: each; moving images: the strip
    std::shared_ptr<const Image> window;   // moving images: the stencil (alpha 0 where the window is black)
    bool has_window = false;

    std::unique_ptr<NeedleTurn> needle;   // needles, once prepared

    SizedFont* font = nullptr;       // strings
    // In gauge pixels, already scaled and rounded; both the paper and the text are held to it.
    Rect box;

    InOrderText<IN_ORDER_RECORDS> drawn_text;   // strings: the text last drawn (note_inputs)

    // Whether the picture shown, drawn under the picture of a later
    // element at an offset from it, is hidden entirely: both pictures are
    // kept unchanged while held, so the answer is kept.
    const Image* hidden_picture = nullptr;
    const Image* hidden_by = nullptr;
    int hidden_dx = 0, hidden_dy = 0;
    bool hidden = false;
};

// What an element was last drawn from (note_inputs): checked for every
// element at every draw, so kept together, apart from the pictures.
struct GaugeRenderer::DrawnInputs {
    u32 flags = 0;
    std::uint32_t level = 0;
    PixelPoint place{};
    double numbers[6] = {};
    // Without kept pictures: what the element draws on, in the gauge's
    // pixels, as last found (known: found since the tree was prepared).
    Rect area;
    bool area_known = false;
};

// Made as gauges are first drawn, one after another, as the gauges and
// their states are (placed_gauge.h).
struct GaugeRenderer::GaugeCache {
    const GaugeHeader* header = nullptr;
    int width = 0, height = 0;
    std::vector<ElementCache, InOrderAllocator<ElementCache, IN_ORDER_RECORDS>> elements;
    std::vector<DrawnInputs, InOrderAllocator<DrawnInputs, IN_ORDER_RECORDS>> inputs;  // one an element
    Image image;
    bool drawn = false;
    bool must_draw = true;           // prepared afresh, or marked changed
    bool draw_whole = true;          // prepared afresh: nothing drawn is kept
    Rect children_area;              // what the children drew on, last draw
    Rect damage;                     // what changed since take_damages
    unsigned long long elements_generation = 0;   // the tree prepared from
    bool cover_indexed = false;      // image.runs hold the root's cover
    unsigned long long generation = 0;
    const PlacedGauge* gauge = nullptr;
    KindRecords* kind = nullptr;     // of kind_header
    const GaugeHeader* kind_header = nullptr;
    bool listed = false;             // in damaged_
    Lighting lighting;               // of the last draw that noted a change
    const Image* cover = nullptr;    // the root's picture, where it covers the gauge
    bool picture_current = false;    // image is the gauge as last noted

    // The size given back must be the size asked for, which the sized form of delete supplies.
    // Both calls name the same IN_ORDER_RECORDS, and the two must be changed together.
    static void* operator new(size_t size) { return in_order_allocate(size, IN_ORDER_RECORDS); }
    static void operator delete(void* cache, size_t size) { in_order_release(cache, size, IN_ORDER_RECORDS); }
};

namespace {

constexpr double FONT_SHARE_OF_BOX = 0.8;

// Halves round away from zero: 10 at scale 1.25 is 12.5 and lands on 13, and -10 lands on -13.
int placed(double coordinate, double scale) { return static_cast<int>(std::lround(coordinate * scale)); }

// Gives the level that dim_pixel multiplies by. Darkness 0.3 gives 256 * 0.7 = 179.2, so 179;
// darkness of 1 or more gives 0. The drawing code takes 256 as "copy unchanged", so full light
// must stay exactly that value.
std::uint32_t light_level(u32 flags, const Lighting& lighting) {
    if (lighting.darkness <= 0.0) return 256;
    if ((flags & DRAW_LUMINOUS) != 0 && lighting.panel_lights) return 256;
    return static_cast<std::uint32_t>(std::lround(256.0 * (1.0 - std::min(lighting.darkness, 1.0))));
}

// Companion pictures follow a bitmap id in steps of 3 (version 610) or 1.
u32 picture_step(const PlacedGauge& gauge) { return gauge.version_700() ? 1 : 3; }

// With selector_mode 1, 5 pictures and a range of 100, the value 50 becomes 50 * 4 / 100 = 2, and
// 99 becomes 3.96, so picture 3: the last one shows from 100 on. The result is held to the range
// while still a double, because converting a huge value to int first would be undefined.
int icon_index(Element* element, double value) {
    auto* icon = element_record<v610::IconElement>(element);
    int count = static_cast<int>(std::max<u32>(icon->picture_count, 1));
    if (icon->selector_mode == 1 && icon->selector_range > 0.0 && count > 1)
        value = value * (count - 1) / icon->selector_range;
    // Tested after the scaling, so that an infinity produced by the multiplication is caught as
    // well.
    if (!std::isfinite(value)) return 0;
    return static_cast<int>(std::clamp(std::trunc(value), 0.0, double(count - 1)));
}

// Equal, NaN equal to NaN: a value that stays NaN is no change.
bool same(double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); }

// Copies a string's text (up to its end) into kept; true when it differed.
bool note_text(InOrderText<IN_ORDER_RECORDS>& kept, const InOrderText<>& text) {
    // With equal sizes the loop below can compare and write by the same index; a new size replaces
    // the whole copy and counts as a change, even if the visible text is the same.
    if (kept.size() != text.size()) {
        kept.assign(text.begin(), text.end());
        return true;
    }
    bool changed = false;
    for (size_t i = 0; i < text.size(); ++i) {
        if (kept[i] != text[i]) {
            changed = true;
            kept[i] = text[i];
        }
        // The end mark is compared before leaving, so a shorter text is noticed: "12" turned into
        // "1" differs at index 1. Characters after the end aren't drawn, so the old ones may stay
        // in kept; a text that grows again differs at the place of the old end mark.
        if (text[i] == '\0') break;
    }
    return changed;
}

// An empty text counts as blank. The text must end in a zero, as the loop has no other bound.
bool blank(const char* text) {
    for (const char* c = text; *c != '\0'; ++c)
        if (*c != ' ') return false;
    return true;
}

}  // namespace

namespace {

// Every number draw_element reads for the element's kind: the gauge's own
// values from state (none without), the rest from the element's records.
void element_numbers(const Element* element, bool version_700, const ElementState* state, double numbers[6]) {
    // Cast just for element_record; nothing is written through it.
    Element* record = const_cast<Element*>(element);
    switch (element->kind) {
        case ELEMENT_ICON: {
            auto* icon = element_record<v610::IconElement>(record);
            // Without a state the gauge's own values read as 0, so record_inputs gets numbers that
            // depend on the shared records alone and are the same for every gauge of the kind.
            numbers[0] = state != nullptr ? state->value : 0.0;
            numbers[1] = icon->selector_mode;
            numbers[2] = icon->selector_range;
            numbers[3] = icon->picture_count;
            break;
        }
        case ELEMENT_SLIDER:
            numbers[0] = state != nullptr ? state->value_x : 0.0;
            numbers[1] = state != nullptr ? state->value_y : 0.0;
            // Sliders and strings are drawn for version 700 only, so the fields of their records
            // are read under the same condition. A field that draw_element starts to read must be
            // added here as well, or a change to it won't cause a redraw.
            if (version_700) {
                auto* slider = element_record<v700::SliderElement>(record);
                numbers[2] = slider->x_scale;
                numbers[3] = slider->y_scale;
            }
            break;
        case ELEMENT_MOVING_IMAGE: {
            auto* moving = element_record<v610::MovingImageElement>(record);
            numbers[0] = state != nullptr ? state->value_x : 0.0;
            numbers[1] = state != nullptr ? state->value_y : 0.0;
            numbers[2] = moving->x_min;
            numbers[3] = moving->x_max;
            numbers[4] = moving->y_min;
            numbers[5] = moving->y_max;
            break;
        }
        case ELEMENT_NEEDLE:
            numbers[0] = state != nullptr ? state->needle_angle : 0.0;
            numbers[1] = element->pivot.x;
            numbers[2] = element->pivot.y;
            break;
        case ELEMENT_STRING:
            if (version_700) {
                auto* string = element_record<v700::StringElement>(record);
                numbers[0] = string->ink_colour;
                numbers[1] = string->paper_colour;
                numbers[2] = string->layout_flags;
            }
            break;
        default:
            break;
    }
}

}  // namespace

namespace {
// Counts up across all renderers, so keys start at 1 and a new renderer doesn't match slots filled
// by an earlier one, even if it is built at the same address.
unsigned long long last_renderer_key = 0;
}

GaugeRenderer::GaugeRenderer(FontLibrary& fonts) : fonts_(fonts), key_(++last_renderer_key) {}

GaugeRenderer::~GaugeRenderer() = default;

// Takes the pointer left in the gauge's slot when this renderer's current key is on it; otherwise
// it looks in the map and fills the slot for next time. Gives null for a gauge that has not been
// drawn here. Records are held by unique_ptr, so the pointer stays good while the map grows.
GaugeRenderer::GaugeCache* GaugeRenderer::record_of(const PlacedGauge& gauge) const {
    if (gauge.renderer.key == key_) return static_cast<GaugeCache*>(gauge.renderer.record);
    auto found = gauges_.find(&gauge);
    if (found == gauges_.end()) return nullptr;
    gauge.renderer.key = key_;
    gauge.renderer.record = found->second.get();
    return found->second.get();
}

const Image* GaugeRenderer::image_of(const PlacedGauge& gauge) {
    GaugeCache* cache = record_of(gauge);
    return cache != nullptr && cache->drawn ? &picture(*cache) : nullptr;
}

// Drops the records of gauges not in the list. Pointers of dropped gauges are compared but not
// followed, so those gauges may already be gone; the ones in the list must be alive, as their
// headers are read.
void GaugeRenderer::keep_only(const std::vector<const PlacedGauge*>& gauges) {
    std::unordered_set<const PlacedGauge*> alive(gauges.begin(), gauges.end());
    size_t was = gauges_.size();
    // Must come before the records are erased below: the test reads cache->gauge, and an entry
    // left in the list would point at freed memory.
    damaged_.erase(std::remove_if(damaged_.begin(), damaged_.end(),
                                  [&](const GaugeCache* cache) { return alive.count(cache->gauge) == 0; }),
                   damaged_.end());
    std::unordered_set<const GaugeHeader*> kinds;
    for (auto it = gauges_.begin(); it != gauges_.end();) {
        if (alive.count(it->first) == 0) {
            it = gauges_.erase(it);
        } else {
            kinds.insert(it->first->header);
            ++it;
        }
    }
    // Records of headers no gauge kept has may be gone with their module.
    for (auto it = kinds_.begin(); it != kinds_.end();) it = kinds.count(it->first) == 0 ? kinds_.erase(it) : std::next(it);
    if (gauges_.size() != was) {
        forget_unshared_pictures();
        // A new key makes every slot filled so far stale at once, including those pointing at
        // erased records. Gauges that stay find their record through the map at the next draw and
        // go through the full comparison once, without being redrawn for it.
        key_ = ++last_renderer_key;
        ++marks_;
    }
}

// Hands out the state stamp, kind and epoch of the last draw, for comparison with epoch_of later.
// Empty when this renderer's current key isn't on the slot, or when the tree has no generation,
// since then a swapped tree couldn't be told from these numbers.
GaugeRenderer::Drawn GaugeRenderer::drawn_from(const PlacedGauge& gauge) const {
    const PlacedGauge::RendererSlot& slot = gauge.renderer;
    if (slot.drawn_key != key_ || slot.key != key_ || slot.kind == nullptr || gauge.elements_generation == 0) return {};
    return {slot.drawn_stamp, slot.kind, slot.drawn_epoch};
}

unsigned long long GaugeRenderer::epoch_of(const void* kind) {
    return kind != nullptr ? static_cast<const KindRecords*>(kind)->epoch : 0;
}

// Both routes through draw have to be told: a stamp of 0 makes known_current say no, and must_draw
// makes the full comparison end in a redraw. draw_whole is left alone, so an unchanged covering
// root is put back just where the children were. A gauge not drawn yet needs nothing, as its first
// draw happens anyway.
void GaugeRenderer::mark_changed(const PlacedGauge& gauge) {
    ++marks_;
    gauge.renderer.likely_drawn = true;
    if (GaugeCache* cache = record_of(gauge)) cache->must_draw = true;
    // The stamp is cleared only if it is this renderer's; another renderer's would say nothing
    // about this picture.
    if (gauge.renderer.drawn_key == key_) gauge.renderer.drawn_stamp = 0;
}

namespace {

// At most this much of each picture is asked for: a large gauge's pixels
// are more than ahead of a draw can bring in, and a small one's are all.
constexpr size_t PREFETCH_PICTURE_BYTES = 4096;

// The bytes of a record from one field up to another (or its end).
void prefetch_between(const void* from, const void* to) {
    // to must not lie before from, since the difference is turned into an unsigned size.
    prefetch_bytes(from, static_cast<size_t>(static_cast<const char*>(to) - static_cast<const char*>(from)));
}

void prefetch_image(const Image& image) {
    prefetch_bytes(image.pixels.data(), std::min(image.pixels.size() * sizeof image.pixels[0], PREFETCH_PICTURE_BYTES));
}

}  // namespace

std::shared_ptr<const Image> GaugeRenderer::shared_picture(const Picture& placed, PictureForm form, bool keyed,
                                                           const std::function<bool(Image&)>& make) {
    SharedKey key{placed.origin, form, keyed};
    if (placed.origin != 0)
        if (auto found = shared_pictures_.find(key); found != shared_pictures_.end())
            if (std::shared_ptr<const Image> image = found->second.lock()) return image;
    auto image = std::make_shared<Image>();
    if (!make(*image)) return nullptr;
    image->index_runs();
    if (placed.origin != 0) shared_pictures_[key] = image;
    return image;
}

std::shared_ptr<const Image> GaugeRenderer::shared_picture(const Picture& placed, bool keyed) {
    return shared_picture(placed, PictureForm::placed, keyed, [&](Image& image) {
        premultiply(placed, keyed, image);
        return true;
    });
}

void GaugeRenderer::forget_unshared_pictures() {
    for (auto it = shared_pictures_.begin(); it != shared_pictures_.end();)
        it = it->second.expired() ? shared_pictures_.erase(it) : std::next(it);
}

// The record's picture_count may be larger than the number of pictures kept, hence the second
// limit: with picture_count 10 but 8 pictures, the value 9 shows index 7. The caller must make
// sure there is at least one picture.
const Image& GaugeRenderer::icon_picture(const ElementCache& kept, const ElementState& state) {
    int last = static_cast<int>(kept.pictures.size()) - 1;
    return *kept.pictures[static_cast<size_t>(std::min(icon_index(state.element, state.value), last))];
}

GaugeRenderer::StripShift GaugeRenderer::strip_shift(const ElementCache&, const ElementState& state) {
    // The kept strip and window are the state's pictures, premultiplied: the same sizes.
    PixelShift shift = ::strip_shift(state);
    return {shift.x, shift.y};
}

void GaugeRenderer::prefetch(const PlacedGauge& gauge, int step) const {
    if (gauge.renderer.key != key_ || gauge.renderer.record == nullptr) return;
    // Without kept pictures a draw reads no pixels; compose does.
    if (step >= 3 && !keep_pictures_) return;
    prefetch_for(gauge, step);
}

void GaugeRenderer::prefetch_compose(const PlacedGauge& gauge, int step) const {
    if (gauge.renderer.key != key_ || gauge.renderer.record == nullptr) return;
    prefetch_for(gauge, step);
}

void GaugeRenderer::prefetch_for(const PlacedGauge& gauge, int step) const {
    const GaugeCache& cache = *static_cast<const GaugeCache*>(gauge.renderer.record);
    if (step == 0) {
        prefetch_bytes(&cache, sizeof cache);
        return;
    }
    if (step == 1) {
        prefetch_bytes(cache.inputs.data(), cache.inputs.size() * sizeof(DrawnInputs));
        if (keep_pictures_) prefetch_image(cache.image);
    }
    // Element by element, only what its kind's draw reads: of an icon the
    // picture its value shows (found once the kept record is in).
    auto drawn_picture = [](const ElementCache& kept, const ElementState& state) -> const Image* {
        u32 kind = state.element->kind;
        if (kind == ELEMENT_NEEDLE) return kept.needle != nullptr ? &kept.needle->turned : nullptr;
        if (kept.pictures.empty()) return nullptr;
        return kind == ELEMENT_ICON ? &icon_picture(kept, state) : kept.pictures[0].get();
    };
    if (cache.elements.size() != gauge.elements.size()) return;
    for (size_t i = 0; i < cache.elements.size(); ++i) {
        const ElementCache& kept = cache.elements[i];
        const ElementState& state = gauge.elements[i];
        u32 kind = state.element->kind;
        // Read only at the last step: a shared picture (or stencil) is found
        // through its kept pointer, asked for the step before.
        const Image* picture = step >= 3 ? drawn_picture(kept, state) : nullptr;
        switch (step) {
            case 1:
                // The kept record's lines this kind's draw reads.
                if (kind == ELEMENT_NEEDLE) {
                    prefetch_bytes(&kept.needle, sizeof kept.needle);
                } else if (kind == ELEMENT_STRING) {
                    prefetch_between(&kept.font, &kept + 1);
                } else {
                    prefetch_bytes(&kept.pictures, sizeof kept.pictures);
                    if (kind == ELEMENT_MOVING_IMAGE) prefetch_bytes(&kept.window, sizeof kept.window);
                }
                break;
            case 2:
                if (kind == ELEMENT_NEEDLE && kept.needle != nullptr) prefetch_bytes(kept.needle.get(), sizeof(NeedleTurn));
                if (kind != ELEMENT_NEEDLE && kind != ELEMENT_STRING)
                    prefetch_bytes(kept.pictures.data(), kept.pictures.size() * sizeof kept.pictures[0]);
                if (kind == ELEMENT_STRING) prefetch_bytes(kept.drawn_text.data(), kept.drawn_text.size());
                break;
            default:
                if (picture != nullptr) prefetch_image(*picture);
                if (kind == ELEMENT_MOVING_IMAGE && kept.window) prefetch_image(*kept.window);
                if (kind == ELEMENT_NEEDLE && kept.needle != nullptr && kept.needle->source)
                    prefetch_image(*kept.needle->source);   // turned again from it
                break;
        }
    }
}

void GaugeRenderer::prefetch_damaged(const GaugeCache& cache, int step) {
    if (step == 0) {
        prefetch_bytes(&cache, sizeof cache);
        return;
    }
    // Reads cache.gauge, so the record should have been asked for with step 0 first.
    prefetch_line(cache.gauge);
}

// Writes nine numbers an element: flags, place x and y, and the six of element_numbers. Four
// elements give 36 doubles, so two lists of the same tree can be compared position by position.
void GaugeRenderer::record_inputs(const std::vector<const Element*>& elements, bool version_700, std::vector<double>& out) {
    out.clear();
    for (const Element* element : elements) {
        // Cleared for each element, so unused slots are 0 every time and the byte comparison in
        // look_over doesn't trip over leftovers.
        double numbers[6] = {};
        element_numbers(element, version_700, nullptr, numbers);
        out.push_back(element->draw_flags);
        out.push_back(element->place.x);
        out.push_back(element->place.y);
        out.insert(out.end(), std::begin(numbers), std::end(numbers));
    }
}

GaugeRenderer::KindRecords& GaugeRenderer::note_kind(GaugeCache& cache, const PlacedGauge& gauge, unsigned long long cycle) {
    if (cache.kind == nullptr || cache.kind_header != gauge.header) {
        cache.kind = &kinds_[gauge.header];
        cache.kind_header = gauge.header;
    }
    KindRecords& kind = *cache.kind;
    bool same_tree = kind.version_700 == gauge.version_700() && kind.elements.size() == gauge.elements.size();
    for (size_t i = 0; same_tree && i < gauge.elements.size(); ++i) same_tree = kind.elements[i] == gauge.elements[i].element;
    if (!same_tree) {
        kind.elements.clear();
        for (const ElementState& state : gauge.elements) kind.elements.push_back(state.element);
        kind.version_700 = gauge.version_700();
    }
    if (!same_tree) {
        ++kind.epoch, ++records_changes_;
        look_over(kind);
        kind.looked_cycle = cycle;
    } else {
        look_over_once(kind, cycle);
    }
    return kind;
}

void GaugeRenderer::look_over(KindRecords& kind) {
    record_inputs(kind.elements, kind.version_700, scratch_);
    // Bit for bit: a NaN kept is no change, and any other difference is one.
    if (scratch_.size() != kind.inputs.size() ||
        std::memcmp(scratch_.data(), kind.inputs.data(), scratch_.size() * sizeof(double)) != 0) {
        // The swap leaves the old list's storage in scratch_, where the next look reuses it.
        std::swap(scratch_, kind.inputs);
        ++kind.epoch;
        ++records_changes_;
    }
}

void GaugeRenderer::look_over_once(KindRecords& kind, unsigned long long cycle) {
    if (looked_over_ || (cycle != 0 && kind.looked_cycle == cycle)) return;
    look_over(kind);
    kind.looked_cycle = cycle;
}

void GaugeRenderer::begin_paint() {
    for (auto& [header, kind] : kinds_) look_over(kind);
    looked_over_ = true;
}

void GaugeRenderer::end_paint() { looked_over_ = false; }

bool GaugeRenderer::known_current(const PlacedGauge& gauge, const Lighting& lighting) const {
    const PlacedGauge::RendererSlot& slot = gauge.renderer;
    return slot.drawn_darkness == lighting.darkness && slot.drawn_lights == lighting.panel_lights &&
           known_current_but_lighting(gauge);
}

bool GaugeRenderer::known_current_but_lighting(const PlacedGauge& gauge) const {
    const PlacedGauge::RendererSlot& slot = gauge.renderer;
    if (slot.drawn_key != key_ || slot.key != key_ || slot.drawn_stamp == 0 || slot.drawn_stamp != gauge.state_stamp ||
        gauge.elements_generation == 0 || slot.kind == nullptr || slot.drawn_width != gauge.width ||
        slot.drawn_height != gauge.height)
        return false;
    return slot.drawn_epoch == static_cast<const KindRecords*>(slot.kind)->epoch;
}

const PlacedGauge& GaugeRenderer::gauge_of(const GaugeCache& cache) { return *cache.gauge; }

const Image* GaugeRenderer::cover_in(const GaugeCache& cache) { return cache.cover; }

// Clearing listed lets the next draw put the record into damaged_ again, so the caller has to take
// the present entry out of that list itself.
Rect GaugeRenderer::take(GaugeCache& cache) {
    Rect damage = cache.damage;
    cache.damage = {};
    cache.listed = false;
    return damage;
}

// 0 means not drawn yet; the first draw makes it 1 and every redraw adds 1, so a holder of a copy
// can tell whether it is out of date.
unsigned long long GaugeRenderer::picture_generation(const PlacedGauge& gauge) const {
    GaugeCache* cache = record_of(gauge);
    return cache != nullptr ? cache->generation : 0;
}

bool GaugeRenderer::note_inputs(DrawnInputs& drawn, ElementCache& kept, const PlacedGauge& gauge, const ElementState& state,
                                const Lighting& lighting) {
    Element* element = state.element;
    u32 flags = element->draw_flags;
    double numbers[6] = {};
    element_numbers(element, gauge.version_700(), &state, numbers);
    // A moving image shows the same pixels while its strip's whole-pixel
    // shift stays: a drum that turns slowly (the hour meter's running
    // drum) is drawn again only when it moves a pixel.
    if (element->kind == ELEMENT_MOVING_IMAGE) {
        StripShift shift = strip_shift(kept, state);
        numbers[0] = shift.x;
        numbers[1] = shift.y;
    }
    std::uint32_t level = light_level(flags, lighting);
    // A hidden element draws nothing, whatever its values: only showing it
    // again (its flags) is a change.
    bool differs = level != drawn.level || element->place.x != drawn.place.x || element->place.y != drawn.place.y;
    for (size_t i = 0; i < std::size(numbers); ++i) differs |= !same(numbers[i], drawn.numbers[i]);
    bool changed = flags != drawn.flags || ((flags & ELEMENT_HIDDEN) == 0 && differs);
    // Written only when something differs: a steady draw only reads.
    if (flags != drawn.flags || differs) {
        drawn.flags = flags;
        drawn.level = level;
        drawn.place = element->place;
        std::copy(std::begin(numbers), std::end(numbers), drawn.numbers);
    }
    if (element->kind == ELEMENT_STRING && note_text(kept.drawn_text, state.text) && (flags & ELEMENT_HIDDEN) == 0)
        changed = true;
    return changed;
}

bool GaugeRenderer::still_valid(const GaugeCache& cache, const PlacedGauge& gauge) const {
    if (cache.header != gauge.header || cache.width != gauge.width || cache.height != gauge.height ||
        cache.elements.size() != gauge.elements.size())
        return false;
    // An installed tree is the one prepared while its generation is.
    if (gauge.elements_generation != 0 && cache.elements_generation == gauge.elements_generation) return true;
    for (size_t i = 0; i < cache.elements.size(); ++i) {
        const ElementCache& kept = cache.elements[i];
        const ElementState& state = gauge.elements[i];
        if (kept.element != state.element || kept.picture_data != state.picture->pixels.data() ||
            kept.pictures_data != state.pictures.data() || kept.picture_count != state.pictures.size())
            return false;
    }
    return true;
}

void GaugeRenderer::prepare(GaugeCache& cache, PlacedGauge& gauge) {
    cache.header = gauge.header;
    cache.elements_generation = gauge.elements_generation;
    cache.width = gauge.width;
    cache.height = gauge.height;
    cache.elements.clear();
    cache.elements.resize(gauge.elements.size());
    cache.inputs.assign(gauge.elements.size(), {});
    cache.must_draw = true;
    cache.draw_whole = true;
    cache.cover_indexed = false;
    double sx = gauge.scale_x(), sy = gauge.scale_y();
    bool natural_size = gauge.width == gauge.natural_width && gauge.height == gauge.natural_height;
    ModuleHandle module = gauge.module != nullptr ? gauge.module->handle() : nullptr;

    for (size_t i = 0; i < gauge.elements.size(); ++i) {
        ElementState& state = gauge.elements[i];
        ElementCache& kept = cache.elements[i];
        Element* element = state.element;
        kept.element = element;
        kept.picture_data = state.picture->pixels.data();
        kept.pictures_data = state.pictures.data();
        kept.picture_count = state.pictures.size();
        bool keyed = (element->draw_flags & DRAW_TRANSPARENT) != 0;
        bool smooth = (element->draw_flags & DRAW_SMOOTH_SCALING) != 0 && !natural_size && module != nullptr;

        // Picture n as drawn: the host's placed picture, or resampled from
        // the module's bitmap.
        auto convert = [&](const Picture& at_placed_size, u32 bitmap_id) {
            std::shared_ptr<const Image> resampled;
            if (smooth)
                resampled = shared_picture(at_placed_size, PictureForm::resampled, keyed, [&](Image& image) {
                    std::optional<Picture> bitmap = load_bitmap(module, bitmap_id);
                    if (!bitmap) return false;
                    Image full;
                    premultiply(*bitmap, keyed, full);
                    resample_area(full, at_placed_size.width, at_placed_size.height, image);
                    return true;
                });
            return resampled != nullptr ? resampled : shared_picture(at_placed_size, keyed);
        };

        switch (element->kind) {
            case ELEMENT_STATIC_IMAGE:
            case ELEMENT_SLIDER:
                kept.pictures.assign(1, convert(state.picture, element->bitmap_id));
                break;
            case ELEMENT_ICON:
                kept.pictures.clear();
                for (size_t n = 0; n < state.pictures.size(); ++n)
                    kept.pictures.push_back(
                        convert(state.pictures[n], element->bitmap_id + static_cast<u32>(n) * picture_step(gauge)));
                break;
            case ELEMENT_MOVING_IMAGE:
                kept.pictures.assign(1, shared_picture(state.pictures.empty() ? Picture{} : *state.pictures[0], keyed));
                kept.has_window = state.pictures.size() > 1 && !state.pictures[1]->empty();
                if (kept.has_window) kept.window = shared_picture(state.pictures[1], true);
                break;
            case ELEMENT_NEEDLE: {
                std::shared_ptr<const Image> bitmap;
                if ((element->draw_flags & DRAW_TURN_FROM_BITMAP) != 0 && module != nullptr)
                    bitmap = shared_picture(state.picture, PictureForm::bitmap, keyed, [&](Image& image) {
                        std::optional<Picture> full = load_bitmap(module, element->bitmap_id);
                        if (full) premultiply(*full, keyed, image);
                        return full.has_value();
                    });
                NeedleTurn& needle = *(kept.needle = std::make_unique<NeedleTurn>());
                if (bitmap != nullptr) {
                    needle.source = bitmap;
                    needle.source_scale_x = needle.source_scale_y = 1.0;
                    needle.points_up = needle_points_up(bitmap->width, bitmap->height);
                } else {
                    needle.source = shared_picture(state.picture, keyed);
                    needle.source_scale_x = sx;
                    needle.source_scale_y = sy;
                    needle.points_up = needle_points_up(static_cast<int>(std::lround(state.picture->width / sx)),
                                                      static_cast<int>(std::lround(state.picture->height / sy)));
                }
                break;
            }
            case ELEMENT_STRING: {
                if (!gauge.version_700()) break;
                auto* string = element_record<v700::StringElement>(element);
                kept.box = {placed(element->place.x, sx), placed(element->place.y, sy),
                            placed(string->box_size.x, sx), placed(string->box_size.y, sy)};
                int size = std::max(1, static_cast<int>(std::lround(kept.box.height * FONT_SHARE_OF_BOX)));
                int digits = static_cast<int>(std::clamp<u32>(string->char_capacity, 1, 64));
                kept.font = fonts_.font(string->face_weight, size);
                while (kept.font != nullptr && size > 4 && kept.font->glyph('0').advance_64 * digits > kept.box.width * 64)
                    kept.font = fonts_.font(string->face_weight, --size);
                break;
            }
            default:
                break;
        }
    }
}

const Image& GaugeRenderer::draw(PlacedGauge& gauge, const Lighting& lighting) { return draw(gauge, lighting, 0); }

const Image& GaugeRenderer::draw(PlacedGauge& gauge, const Lighting& lighting, unsigned long long cycle) {
    return picture(note(gauge, lighting, cycle));
}

void GaugeRenderer::update(PlacedGauge& gauge, const Lighting& lighting, unsigned long long cycle) {
    note(gauge, lighting, cycle);
}

GaugeRenderer::GaugeCache& GaugeRenderer::note(PlacedGauge& gauge, const Lighting& lighting, unsigned long long cycle) {
    GaugeCache* record = record_of(gauge);
    if (record == nullptr) {
        std::unique_ptr<GaugeCache>& slot = gauges_[&gauge];
        slot = std::make_unique<GaugeCache>();
        record = slot.get();
        gauge.renderer.key = key_;
        gauge.renderer.record = record;
        record->gauge = &gauge;
    }
    GaugeCache& cache = *record;
    // Its states and its kind's records as they were, the lighting too:
    // nothing to look at element by element, nor its record.
    PlacedGauge::RendererSlot& slot = gauge.renderer;
    if (slot.drawn_key == key_ && slot.kind != nullptr) {
        look_over_once(*static_cast<KindRecords*>(slot.kind), cycle);
        if (known_current(gauge, lighting)) {
            if (slot.likely_drawn) slot.likely_drawn = false;   // a steady draw only reads
            return cache;
        }
    }
    KindRecords& kind = note_kind(cache, gauge, cycle);
    if (cache.header == nullptr || !still_valid(cache, gauge)) prepare(cache, gauge);
    bool changed = cache.must_draw || !cache.drawn;
    bool whole = cache.draw_whole || !cache.drawn;
    Rect all{0, 0, gauge.width, gauge.height};
    // Without kept pictures what changed is where the elements that changed
    // drew and now draw: the painter draws everything there again.
    Rect moved;
    for (size_t i = 0; i < gauge.elements.size(); ++i) {
        bool element_changed = note_inputs(cache.inputs[i], cache.elements[i], gauge, gauge.elements[i], lighting);
        changed |= element_changed;
        if (i == 0 && element_changed) whole = true;
        if (element_changed && !keep_pictures_) moved = bounding(moved, note_area(cache, gauge, i, lighting));
    }
    // What known_current asks of the next draw or paint.
    slot.drawn_key = key_;
    slot.drawn_stamp = gauge.state_stamp;
    slot.drawn_epoch = kind.epoch;
    slot.kind = &kind;
    slot.drawn_width = gauge.width;
    slot.drawn_height = gauge.height;
    slot.drawn_darkness = lighting.darkness;
    slot.drawn_lights = lighting.panel_lights;
    slot.likely_drawn = changed;
    // What compose draws with; unchanged, the same pixels.
    cache.lighting = lighting;
    cache.cover = root_cover(cache, gauge);
    if (!changed) return cache;

    if (keep_pictures_) {
        // Outside what the children drew on last time the gauge is the
        // root's own, so with the root as it was only that changed.
        if (cache.cover == nullptr) whole = true;
        Rect restored = whole ? all : cache.children_area;
        Rect children = draw_picture(cache, gauge, restored);
        cache.children_area = children;
        cache.damage = bounding(cache.damage, bounding(restored, children));
    } else {
        cache.picture_current = false;
        // Marked changed: where any child draws (the root is the gauge's own).
        if (cache.must_draw && !whole) {
            for (size_t i = 1; i < cache.inputs.size() && !whole; ++i) {
                if (cache.inputs[i].area_known)
                    moved = bounding(moved, cache.inputs[i].area);
                else
                    whole = true;
            }
        }
        cache.damage = bounding(cache.damage, whole ? all : moved);
    }
    if (!cache.listed && !cache.damage.empty()) {
        cache.listed = true;
        damaged_.push_back(&cache);
    }
    cache.drawn = true;
    cache.must_draw = false;
    cache.draw_whole = false;
    ++cache.generation;
    ++pictures_drawn_;
    return cache;
}

Rect GaugeRenderer::note_area(GaugeCache& cache, const PlacedGauge& gauge, size_t index, const Lighting& lighting) {
    DrawnInputs& drawn = cache.inputs[index];
    const ElementState& state = gauge.elements[index];
    Rect all{0, 0, gauge.width, gauge.height};
    Rect was = drawn.area_known ? drawn.area : all;
    drawn.area = (state.element->draw_flags & ELEMENT_HIDDEN) != 0
                     ? Rect{}
                     : draw_element(cache.elements[index], gauge, state, lighting, nullptr, 0, 0, all);
    drawn.area_known = true;
    return bounding(was, drawn.area);
}

const Image* GaugeRenderer::root_cover(const GaugeCache& cache, const PlacedGauge& gauge) {
    // A root that covers the gauge: shown, at 0, 0, the gauge's size.
    if (gauge.elements.empty() || cache.elements.empty()) return nullptr;
    const Element* root = gauge.elements[0].element;
    const ElementCache& kept = cache.elements[0];
    if (root->kind == ELEMENT_STATIC_IMAGE && (root->draw_flags & ELEMENT_HIDDEN) == 0 && root->place.x == 0 &&
        root->place.y == 0 && !kept.pictures.empty() && kept.pictures[0]->width == gauge.width &&
        kept.pictures[0]->height == gauge.height)
        return kept.pictures[0].get();
    return nullptr;
}

Rect GaugeRenderer::draw_picture(GaugeCache& cache, const PlacedGauge& gauge, const Rect& restored) {
    cache.image.resize(gauge.width, gauge.height);
    Rect all{0, 0, cache.image.width, cache.image.height};
    const Image* cover = cache.cover;
    const Lighting& lighting = cache.lighting;
    // A root that covers the gauge is copied in place of clearing the
    // image and blending it over: over nothing, blending is a copy.
    size_t first = 0;
    if (cover != nullptr) {
        std::uint32_t level = light_level(gauge.elements[0].element->draw_flags, lighting);
        for (int row = restored.y; row < restored.bottom(); ++row) {
            const std::uint32_t* from = cover->row(row) + restored.x;
            std::uint32_t* to = cache.image.row(row) + restored.x;
            if (level >= 256)
                std::copy_n(from, restored.width, to);
            else
                for (int i = 0; i < restored.width; ++i) to[i] = dim_pixel(from[i], level);
        }
        first = 1;
    } else {
        cache.image.fill(0);
    }
    Rect children;
    for (size_t i = first; i < gauge.elements.size(); ++i) {
        const ElementState& state = gauge.elements[i];
        if ((state.element->draw_flags & ELEMENT_HIDDEN) != 0) continue;
        Rect touched = draw_element(cache.elements[i], gauge, state, lighting, &cache.image, 0, 0, all);
        if (i > 0) children = bounding(children, touched);
    }
    // Drawing over a picture only adds cover, so what the root covers is
    // opaque in the gauge too: the panel copies that and blends the rest.
    // The runs follow from the root alone and are made once.
    if (cover != nullptr) {
        if (!cache.cover_indexed) index_runs_covered_by(cache.image, *cover);
        cache.cover_indexed = cache.image.indexed = cover->indexed;
    } else {
        cache.cover_indexed = cache.image.indexed = false;
    }
    cache.picture_current = true;
    return children;
}

const Image& GaugeRenderer::picture(GaugeCache& cache) {
    if (!cache.picture_current && cache.drawn) {
        // Made whole, over nothing, as a gauge's own picture is.
        draw_picture(cache, *cache.gauge, {0, 0, cache.gauge->width, cache.gauge->height});
    }
    return cache.image;
}

void GaugeRenderer::compose(const PlacedGauge& gauge, Image& destination, int x, int y, const Rect& clip) {
    GaugeCache* cache = record_of(gauge);
    if (cache == nullptr || !cache->drawn || cache->elements.size() != gauge.elements.size()) return;
    // Each element is drawn only where no later picture covers it: of the
    // pictures drawn after it (turned needles too), the one with the most
    // opaque pixels. A switch's full-size icon over its root then leaves
    // the root unwritten, a compass card the face beneath it.
    // One a later picture hides entirely is not drawn at all.
    size_t count = gauge.elements.size();
    covers_.assign(count, Cover{});
    skipped_.assign(count, false);
    Cover best;
    long long best_pixels = 0;
    bool best_kept = false;   // best is a picture kept as it is, not a turned needle
    for (size_t i = count; i-- > 0;) {
        const ElementState& state = gauge.elements[i];
        covers_[i] = best;
        if ((state.element->draw_flags & ELEMENT_HIDDEN) != 0) continue;
        PixelPoint at{};
        ElementCache& kept = cache->elements[i];
        const Image* picture = placed_picture(kept, gauge, state, at);
        if (picture != nullptr && best_kept && picture->indexed) {
            int dx = at.x + x - best.x, dy = at.y + y - best.y;
            if (kept.hidden_picture != picture || kept.hidden_by != best.image || kept.hidden_dx != dx ||
                kept.hidden_dy != dy) {
                kept.hidden_picture = picture;
                kept.hidden_by = best.image;
                kept.hidden_dx = dx;
                kept.hidden_dy = dy;
                kept.hidden = hidden_under(*picture, dx, dy, {best.image, 0, 0});
            }
            skipped_[i] = kept.hidden;
        }
        bool turned = false;
        if (state.element->kind == ELEMENT_NEEDLE && turnable(kept)) {
            turn_needle(kept, gauge, state);   // as its draw will
            picture = &kept.needle->turned;
            at = {kept.needle->turned_x, kept.needle->turned_y};
            turned = true;
        }
        if (picture != nullptr && picture->indexed && picture->opaque_pixels > best_pixels) {
            best = {picture, at.x + x, at.y + y};
            best_pixels = picture->opaque_pixels;
            best_kept = !turned;
        }
    }
    for (size_t i = 0; i < count; ++i) {
        const ElementState& state = gauge.elements[i];
        if ((state.element->draw_flags & ELEMENT_HIDDEN) != 0 || skipped_[i]) continue;
        draw_element(cache->elements[i], gauge, state, cache->lighting, &destination, x, y, clip, covers_[i]);
    }
}

const Image* GaugeRenderer::placed_picture(const ElementCache& kept, const PlacedGauge& gauge,
                                           const ElementState& state, PixelPoint& at) {
    if (kept.pictures.empty()) return nullptr;
    const Element* element = state.element;
    switch (element->kind) {
        case ELEMENT_STATIC_IMAGE:
        case ELEMENT_ICON:
            at = {placed(element->place.x, gauge.scale_x()), placed(element->place.y, gauge.scale_y())};
            return element->kind == ELEMENT_ICON ? &icon_picture(kept, state) : kept.pictures[0].get();
        case ELEMENT_SLIDER:
            if (!gauge.version_700()) return nullptr;
            at = slider_place(gauge, state);
            return kept.pictures[0].get();
        default:
            return nullptr;
    }
}

const Image* GaugeRenderer::cover_of(const PlacedGauge& gauge) const {
    GaugeCache* cache = record_of(gauge);
    return cache != nullptr && cache->drawn ? cache->cover : nullptr;
}

Rect GaugeRenderer::draw_element(ElementCache& kept, const PlacedGauge& gauge, const ElementState& state,
                                 const Lighting& lighting, Image* canvas, int dx, int dy, const Rect& clip,
                                 const Cover& under) {
    Element* element = state.element;
    Rect whole{0, 0, gauge.width, gauge.height};
    std::uint32_t level = light_level(element->draw_flags, lighting);
    int x = placed(element->place.x, gauge.scale_x()), y = placed(element->place.y, gauge.scale_y());
    Rect touched;   // what the element may have drawn on, in the gauge's pixels
    // Clipped to the gauge as well as to clip.
    Rect within = intersect(clip, {whole.x + dx, whole.y + dy, whole.width, whole.height});
    auto draw_picture = [&](const Image& picture, int at_x, int at_y) {
        if (canvas != nullptr) draw_image_under(*canvas, picture, at_x + dx, at_y + dy, within, level, under);
        touched = {at_x, at_y, picture.width, picture.height};
    };

    switch (element->kind) {
        case ELEMENT_STATIC_IMAGE:
        case ELEMENT_ICON:
        case ELEMENT_SLIDER: {
            PixelPoint at{};
            if (const Image* picture = placed_picture(kept, gauge, state, at)) draw_picture(*picture, at.x, at.y);
            break;
        }
        case ELEMENT_MOVING_IMAGE:
            touched = draw_moving_image(kept, state, whole, x, y, level, canvas, dx, dy, within);
            break;
        case ELEMENT_NEEDLE:
            if (!turnable(kept)) break;
            turn_needle(kept, gauge, state);   // nothing when it was turned to this angle
            draw_picture(kept.needle->turned, kept.needle->turned_x, kept.needle->turned_y);
            break;
        case ELEMENT_STRING:
            if (gauge.version_700()) touched = draw_string(kept, state, level, canvas, dx, dy, within);
            break;
        default:
            break;
    }
    return intersect(touched, whole);
}

PixelPoint GaugeRenderer::slider_place(const PlacedGauge& gauge, const ElementState& state) {
    // The core's shift, which show reports, so the two never disagree.
    Element* element = state.element;
    PixelShift shift = slider_shift(gauge, state);
    return {placed(element->place.x, gauge.scale_x()) + shift.x, placed(element->place.y, gauge.scale_y()) + shift.y};
}

Rect GaugeRenderer::draw_moving_image(const ElementCache& kept, const ElementState& state, const Rect& whole, int x,
                                      int y, std::uint32_t level, Image* canvas, int dx, int dy, const Rect& within) {
    if (kept.pictures.empty() || kept.pictures[0]->empty()) return {};
    const Image& strip = *kept.pictures[0];
    int window_w = kept.has_window ? kept.window->width : strip.width;
    int window_h = kept.has_window ? kept.window->height : strip.height;
    auto [shift_x, shift_y] = strip_shift(kept, state);
    Rect area = intersect(whole, {x, y, std::min(window_w, strip.width - shift_x), std::min(window_h, strip.height - shift_y)});
    if (canvas == nullptr) return area;
    Rect drawn = intersect(intersect({area.x + dx, area.y + dy, area.width, area.height}, within),
                           {0, 0, canvas->width, canvas->height});
    // Row by row, the strip's runs inside the window's (its pixels not
    // black): destination column c shows strip column c + to_strip.
    int to_strip = shift_x - x - dx;
    for (int row = drawn.y; row < drawn.bottom(); ++row) {
        int strip_row = row - dy - y + shift_y;
        const std::uint32_t* from = strip.row(strip_row);
        std::uint32_t* to = canvas->row(row);
        // Strip columns [a, b), put where they show.
        auto show = [&](int a, int b) {
            strip.each_run(strip_row, a, b, [&](int start, int end, bool opaque) {
                put_row(to + start - to_strip, from + start, 0, end - start, opaque, level);
            });
        };
        if (!kept.has_window) {
            show(drawn.x + to_strip, drawn.right() + to_strip);
            continue;
        }
        // Window column c is destination column c - to_window.
        int to_window = -x - dx;
        kept.window->each_run(row - dy - y, drawn.x + to_window, drawn.right() + to_window, [&](int start, int end, bool) {
            show(start - to_window + to_strip, end - to_window + to_strip);
        });
    }
    return area;
}

bool GaugeRenderer::turnable(const ElementCache& kept) {
    return kept.needle != nullptr && kept.needle->source != nullptr && !kept.needle->source->empty();
}

void GaugeRenderer::turn_needle(ElementCache& kept, const PlacedGauge& gauge, const ElementState& state) {
    NeedleTurn& needle = *kept.needle;
    double angle = std::isfinite(state.needle_angle) ? state.needle_angle : 0.0;
    if (angle == needle.turned_angle) return;   // the last turn is kept
    const Element* element = state.element;
    Turn turn;
    turn.degrees = needle.points_up ? angle : angle - 90.0;
    turn.pivot_x = element->pivot.x;
    turn.pivot_y = element->pivot.y;
    turn.place_x = element->place.x;
    turn.place_y = element->place.y;
    turn.scale_x = gauge.scale_x();
    turn.scale_y = gauge.scale_y();
    turn.source_scale_x = needle.source_scale_x;
    turn.source_scale_y = needle.source_scale_y;
    turn_image(*needle.source, turn, needle.turned, needle.turned_x, needle.turned_y);
    needle.turned.index_runs();
    needle.turned_angle = angle;
}

Rect GaugeRenderer::draw_string(const ElementCache& kept, const ElementState& state, std::uint32_t level, Image* canvas,
                                int dx, int dy, const Rect& within) {
    auto* string = element_record<v700::StringElement>(state.element);
    const char* text = state.text.empty() ? "" : state.text.data();
    u32 flags = state.element->draw_flags;
    if ((flags & DRAW_BLANK_NOTHING) != 0 && blank(text)) return {};
    if (kept.font == nullptr && !blank(text)) font_missing_ = true;
    if (canvas == nullptr) return kept.box;
    bool black_paper = (string->paper_colour & 0x00FFFFFFu) == 0;
    if ((flags & DRAW_ERASE) != 0 && !((flags & DRAW_TRANSPARENT) != 0 && black_paper))
        fill_rect(*canvas, intersect({kept.box.x + dx, kept.box.y + dy, kept.box.width, kept.box.height}, within),
                  dim_pixel(colorref_pixel(string->paper_colour), level));
    if (kept.font != nullptr)
        draw_text(*canvas, kept.box, text, *kept.font, dim_pixel(colorref_pixel(string->ink_colour), level),
                  string->layout_flags, dx, dy, within);
    return kept.box;   // text is clipped to its box
}
