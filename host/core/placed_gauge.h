// A gauge placed on the panel: the host's own state for one instance of a
// module's gauge, beside the module's static records it reads in place.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "framework/gauge_records.h"
#include "picture.h"

class ModuleFile;

// The record behind a static image's host_picture: the size at offsets 4
// and 8 is what gauges read.
struct HostPictureRecord {
    HostPictureHead head;
    u32 bitmap_id;
};

// Memory handed out in the order asked for, in whole cache lines (64-byte
// aligned), from blocks kept for the process, a stream of blocks for each
// kind of record: what a walk over the panel reads, gauge after gauge,
// then lies in the order the walk reads it. The gauges, their states, and
// what a renderer keeps for each gauge.
enum InOrderStream { IN_ORDER_GAUGES, IN_ORDER_STATES, IN_ORDER_RECORDS, IN_ORDER_STREAMS };
void* in_order_allocate(size_t bytes, InOrderStream stream);
void in_order_release(void* memory, size_t bytes, InOrderStream stream);

// For the lists of such records (a gauge's states, by default).
template <class T, InOrderStream STREAM = IN_ORDER_STATES>
struct InOrderAllocator {
    static_assert(alignof(T) <= 64, "handed out on cache lines");
    using value_type = T;
    template <class U>
    struct rebind {
        using other = InOrderAllocator<U, STREAM>;
    };
    InOrderAllocator() = default;
    template <class U>
    InOrderAllocator(const InOrderAllocator<U, STREAM>&) {}
    T* allocate(size_t count) { return static_cast<T*>(in_order_allocate(count * sizeof(T), STREAM)); }
    void deallocate(T* memory, size_t count) { in_order_release(memory, count * sizeof(T), STREAM); }
    template <class U>
    bool operator==(const InOrderAllocator<U, STREAM>&) const { return true; }
};

// Text buffers a walk reads beside the states they belong to.
template <InOrderStream STREAM = IN_ORDER_STATES>
using InOrderText = std::vector<char, InOrderAllocator<char, STREAM>>;

// What every cycle reads and writes comes first, within one cache line:
// a panel of many gauges is walked through all of them every cycle.
struct alignas(64) ElementState {
    Element* element = nullptr;
    double value = 0.0;               // icons, needles, strings
    double value_x = 0.0, value_y = 0.0;  // sliders, moving images
    double needle_angle = 0.0;        // degrees clockwise from straight up
    bool refreshed = false;           // a value has been obtained at least once
    bool text_overflowed = false;     // a hook wrote past char_capacity
    bool overflow_reported = false;
    bool binds_picture = false;       // a static image: its record's host_picture is bound to host_picture
    // text's size and bytes, here in the first line so that binding and
    // comparing texts read nothing else (0 and null: no buffer).
    std::uint16_t text_size = 0;
    int parent = -1;                  // index of the parent, -1 for the root
    int depth = 0;                    // steps from the root
    char* text_data = nullptr;        // what the record's text_buffer is bound to
    // strings: the buffer behind text_buffer (text_size bytes), then the
    // same bytes as last compared after the gauge's code ran: its code
    // writes the buffer at will, and only a change moves state_stamp. One
    // allocation, made after the states, so a cycle reads them together.
    InOrderText<> text;
    // Shared with every gauge showing the same bitmaps at the same size.
    SharedPicture picture;            // the bitmap at placed size (picture 0 of an icon)
    SharedPictures pictures;          // icons: every picture; moving images: strip, window
    HostPictureRecord host_picture{};

    ElementKind kind() const { return static_cast<ElementKind>(element->kind); }
};

struct alignas(64) PlacedGauge {
    // What every cycle and paint reads of every gauge comes first, in the
    // first cache lines: a panel of many gauges is walked through all of
    // them, and each gauge's first line is what a walk waits for.
    ModuleFile* module = nullptr;
    GaugeHeader* header = nullptr;
    int x = 0, y = 0;                 // panel pixels
    int width = 0, height = 0;        // placed size
    int window_id = 0;                // the panel window it sits in (0: the main panel)
    bool has_text = false;            // a string element's text buffer
    bool installed = false;
    bool killed = false;
    bool install_only = false;        // placed by inspect or check: no service codes
    bool has_parameter = false;       // parameter holds the panel line's parameter
    // Moves, to a number no gauge had before, whenever what is drawn from
    // the gauge's element states may have changed: at install and release,
    // when a refresh changed a value, and when a text buffer differs from
    // what it held (looked at after each run of the gauge's code and before
    // a draw its code asks for).
    unsigned long long state_stamp = 0;
    // A number no other tree installed in this process had: changes at each
    // install and release (0: elements set by hand).
    unsigned long long elements_generation = 0;
    // Depth first from the root; made beside the gauge, in the order placed.
    std::vector<ElementState, InOrderAllocator<ElementState>> elements;
    // What a renderer keeps for this gauge, found without a look-up: the
    // renderer's key and its record (GaugeRenderer's own), and the painter's
    // key and the window it found the gauge in, for the window_id it had. A
    // copy of the gauge is another gauge: it starts without.
    struct RendererSlot {
        unsigned long long key = 0;
        void* record = nullptr;
        // What the last draw of the renderer with drawn_key was made from,
        // beside the gauge's own fields, so that a paint can tell without its record.
        unsigned long long drawn_key = 0;
        unsigned long long drawn_stamp = 0;   // state_stamp then (0: draw again)
        unsigned long long drawn_epoch = 0;   // of its kind's records then
        void* kind = nullptr;                 // the renderer's, for the records of its header
        int drawn_width = 0, drawn_height = 0;
        double drawn_darkness = 0.0;
        bool drawn_lights = false;
        // The last draw made a new picture, or the gauge was marked changed:
        // its next draw likely makes one too, so a walk asks for the
        // renderer's records ahead (Panel's draw prefetch hook).
        bool likely_drawn = false;
        int window_id = 0;
        unsigned long long window_key = 0;
        const void* window = nullptr;
        // The drawing's looks (its lighting's inputs) when its cycle's draw
        // last noted the gauge.
        unsigned long long noted_looks = 0;
        RendererSlot() = default;
        RendererSlot(const RendererSlot&) {}
        RendererSlot& operator=(const RendererSlot&) { return *this; }
    };
    mutable RendererSlot renderer;

    int natural_width = 0, natural_height = 0;  // the background bitmap's size
    std::string id;
    std::string title;                // the header's, as placed
    long long picture_pixels = 0;     // its own and its scaled bitmaps' pixels
    std::string parameter;

    size_t position = 0;              // in its panel's gauges (Panel::position_of)
    std::vector<ModuleVar*> bound_vars;   // what initialize_var bound, in order
    MouseRect* mouse_list = nullptr;  // attached click areas
    bool mouse_active = false;
    bool mouse_before_install = false;  // mouse_list_install came before element_list_install

    // From blocks of gauges placed one after another (placed_gauge.cpp).
    static void* operator new(size_t size);
    static void operator delete(void* gauge, size_t size);

    bool version_700() const { return header->format_version == GAUGE_VERSION_700; }
    Element* root() const { return header->root_slot != nullptr ? *header->root_slot : nullptr; }
    double scale_x() const { return natural_width > 0 ? double(width) / natural_width : 1.0; }
    double scale_y() const { return natural_height > 0 ? double(height) / natural_height : 1.0; }
};

// Every walk reads a gauge's first line; a cycle its states' list, at the
// start of the second, and a renderer its slot, in the second and third.
// A cycle reads only a state's first line, binding its fields too: kept so
// as the fields change.
constexpr size_t GAUGE_CYCLE_BYTES = 2 * 64;
constexpr size_t GAUGE_HOT_BYTES = 3 * 64;
static_assert(offsetof(PlacedGauge, elements) <= 64 &&
                  offsetof(PlacedGauge, elements) + sizeof(PlacedGauge::elements) <= GAUGE_CYCLE_BYTES &&
                  offsetof(PlacedGauge, renderer) + sizeof(PlacedGauge::RendererSlot) <= GAUGE_HOT_BYTES,
              "what every walk reads is in a gauge's first three lines");
static_assert(offsetof(ElementState, text_data) + sizeof(char*) <= 64, "what a cycle reads is in a state's first line");
// A large panel holds many: what it holds beside the first line fits in one more.
static_assert(sizeof(ElementState) == 2 * 64, "a state is two lines");

// Ask for what a walk over many gauges reads of a gauge a few steps before
// it gets there: a gauge's states and texts sit in allocations of their
// own, and a gauge's lines are more than the processor fetches ahead of
// itself, so the walk would otherwise wait for memory at every one.
// A loop of nothing but prefetches has no effect the compiler must keep,
// and it drops the loop: the empty asm naming the address keeps each one.
// Asked for into the second-level cache (locality 2), not the first: a
// large panel's walk has more lines in flight than the first level can
// wait for at once, and then each further prefetch waits itself.
inline void prefetch_line(const void* address) {
    __builtin_prefetch(address, 0, 2);
    asm volatile("" : : "r"(address));
}
inline void prefetch_bytes(const void* start, size_t bytes) {
    for (size_t offset = 0; offset < bytes; offset += 64) prefetch_line(static_cast<const char*>(start) + offset);
}
// Below this many gauges a panel's cycle asks for nothing ahead.
constexpr size_t PREFETCHED_PANEL_GAUGES = 512;
// What a cycle reads of the gauge itself: its first two lines, and the
// renderer's slot when the renderer draws in the cycle.
inline void prefetch_gauge(const PlacedGauge& gauge, bool drawn) {
    prefetch_bytes(&gauge, drawn ? GAUGE_HOT_BYTES : GAUGE_CYCLE_BYTES);
}
// What a cycle reads behind the gauge, once its head is in: the first
// line of each state.
inline void prefetch_gauge_states(const PlacedGauge& gauge) {
    for (const ElementState& state : gauge.elements) prefetch_line(&state);
}
// The text buffers and the texts as last seen, once the states that point
// at them are in.
inline void prefetch_gauge_texts(const PlacedGauge& gauge) {
    if (!gauge.has_text) return;
    for (const ElementState& state : gauge.elements)
        if (state.text_data != nullptr) prefetch_bytes(state.text_data, 2 * size_t{state.text_size});
}

const char* element_kind_name(u32 kind);
