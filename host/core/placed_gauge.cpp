#include "placed_gauge.h"

#include <atomic>
#include <new>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define GAUGE_SLOTS_BYPASSED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define GAUGE_SLOTS_BYPASSED 1
#endif
#endif

#if !defined(GAUGE_SLOTS_BYPASSED)
namespace {

// Gauges placed one after another lie one after another, in blocks kept
// for the process: a walk over a panel's gauges then reads memory in
// order, where separate allocations would lie among their pictures. A
// killed gauge's slot goes to the next one placed. Under the address
// sanitizer every gauge is an allocation of its own, so that a use after
// a kill is caught.
constexpr size_t SLOTS_PER_BLOCK = 256;

struct GaugeSlots {
    std::atomic_flag busy = ATOMIC_FLAG_INIT;
    std::vector<void*> free;
    char* next = nullptr;
    char* end = nullptr;
};

GaugeSlots& gauge_slots() {
    static GaugeSlots* slots = new GaugeSlots;   // outlives every gauge, however late it is deleted
    return *slots;
}

class SlotsHeld {
public:
    explicit SlotsHeld(GaugeSlots& slots) : slots_(slots) {
        while (slots_.busy.test_and_set(std::memory_order_acquire)) {
        }
    }
    ~SlotsHeld() { slots_.busy.clear(std::memory_order_release); }
    SlotsHeld(const SlotsHeld&) = delete;
    SlotsHeld& operator=(const SlotsHeld&) = delete;

private:
    GaugeSlots& slots_;
};

}  // namespace
#endif

constexpr std::align_val_t GAUGE_ALIGNMENT{alignof(PlacedGauge)};

void* PlacedGauge::operator new(size_t size) {
#if !defined(GAUGE_SLOTS_BYPASSED)
    if (size == sizeof(PlacedGauge)) {
        GaugeSlots& slots = gauge_slots();
        SlotsHeld held(slots);
        if (!slots.free.empty()) {
            void* slot = slots.free.back();
            slots.free.pop_back();
            return slot;
        }
        if (slots.next == slots.end) {
            slots.next = static_cast<char*>(::operator new(SLOTS_PER_BLOCK * size, GAUGE_ALIGNMENT));
            slots.end = slots.next + SLOTS_PER_BLOCK * size;
        }
        void* slot = slots.next;
        slots.next += size;
        return slot;
    }
#endif
    return ::operator new(size, GAUGE_ALIGNMENT);
}

void PlacedGauge::operator delete(void* gauge, size_t size) {
    if (gauge == nullptr) return;
#if !defined(GAUGE_SLOTS_BYPASSED)
    if (size == sizeof(PlacedGauge)) {
        GaugeSlots& slots = gauge_slots();
        SlotsHeld held(slots);
        slots.free.push_back(gauge);
        return;
    }
#else
    (void)size;
#endif
    ::operator delete(gauge, GAUGE_ALIGNMENT);
}
