#include "placed_gauge.h"

#include <atomic>
#include <new>
#include <vector>

#if defined(__linux__)
#include <sys/mman.h>
#endif

#if defined(__SANITIZE_ADDRESS__)
#define IN_ORDER_BYPASSED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define IN_ORDER_BYPASSED 1
#endif
#endif

constexpr std::align_val_t IN_ORDER_ALIGNMENT{64};
static_assert(alignof(PlacedGauge) <= 64 && alignof(ElementState) <= 64, "handed out on cache lines");

#if !defined(IN_ORDER_BYPASSED)
namespace {

// Gauges made one after another lie one after another, and so do their
// states, each stream in blocks of its own kept for the process: a walk
// over a panel's gauges then reads memory in order, where separate
// allocations would lie among their pictures, and a walk over the gauges
// alone does not step over their states. Freed memory goes to the next
// request of its size. Under the address sanitizer every request is an
// allocation of its own, so that a use after a kill is caught.
//
// A block is one large page where the system backs memory so when asked
// (Linux): a large panel's walks then reach their records through far
// fewer address translations.
constexpr size_t BLOCK_BYTES = 2 << 20;
constexpr size_t LINE_BYTES = 64;
constexpr size_t MAX_POOLED_LINES = 256;   // 16 KB; larger requests are allocations of their own

struct InOrderBlocks {
    std::atomic_flag busy = ATOMIC_FLAG_INIT;
    // Each stream has blocks of its own.
    struct Stream {
        char* next = nullptr;
        char* end = nullptr;
    } streams[IN_ORDER_STREAMS];
    std::vector<void*> free[IN_ORDER_STREAMS][MAX_POOLED_LINES + 1];   // by stream and size in lines
};

InOrderBlocks& in_order_blocks() {
    static InOrderBlocks* blocks = new InOrderBlocks;   // outlives every gauge, however late it is deleted
    return *blocks;
}

class BlocksHeld {
public:
    explicit BlocksHeld(InOrderBlocks& blocks) : blocks_(blocks) {
        while (blocks_.busy.test_and_set(std::memory_order_acquire)) {
        }
    }
    ~BlocksHeld() { blocks_.busy.clear(std::memory_order_release); }
    BlocksHeld(const BlocksHeld&) = delete;
    BlocksHeld& operator=(const BlocksHeld&) = delete;

private:
    InOrderBlocks& blocks_;
};

size_t lines_of(size_t bytes) { return (bytes + LINE_BYTES - 1) / LINE_BYTES; }

}  // namespace
#endif

void* in_order_allocate(size_t bytes, InOrderStream stream) {
#if !defined(IN_ORDER_BYPASSED)
    size_t lines = lines_of(bytes);
    if (lines > 0 && lines <= MAX_POOLED_LINES) {
        InOrderBlocks& in_order = in_order_blocks();
        BlocksHeld held(in_order);
        std::vector<void*>& free = in_order.free[stream][lines];
        if (!free.empty()) {
            void* memory = free.back();
            free.pop_back();
            return memory;
        }
        size_t size = lines * LINE_BYTES;
        InOrderBlocks::Stream& blocks = in_order.streams[stream];
        if (static_cast<size_t>(blocks.end - blocks.next) < size) {
            // A block's rest too small for the request is left: at most a
            // largest request's size in each block.
#if defined(__linux__)
            blocks.next = static_cast<char*>(::operator new(BLOCK_BYTES, std::align_val_t{BLOCK_BYTES}));
            madvise(blocks.next, BLOCK_BYTES, MADV_HUGEPAGE);   // a hint: small pages as before where refused
#else
            blocks.next = static_cast<char*>(::operator new(BLOCK_BYTES, IN_ORDER_ALIGNMENT));
#endif
            blocks.end = blocks.next + BLOCK_BYTES;
        }
        void* memory = blocks.next;
        blocks.next += size;
        return memory;
    }
#else
    (void)stream;
#endif
    return ::operator new(bytes, IN_ORDER_ALIGNMENT);
}

void in_order_release(void* memory, size_t bytes, InOrderStream stream) {
    if (memory == nullptr) return;
#if !defined(IN_ORDER_BYPASSED)
    size_t lines = lines_of(bytes);
    if (lines > 0 && lines <= MAX_POOLED_LINES) {
        InOrderBlocks& in_order = in_order_blocks();
        BlocksHeld held(in_order);
        in_order.free[stream][lines].push_back(memory);
        return;
    }
#else
    (void)bytes;
    (void)stream;
#endif
    ::operator delete(memory, IN_ORDER_ALIGNMENT);
}

void* PlacedGauge::operator new(size_t size) { return in_order_allocate(size, IN_ORDER_GAUGES); }

void PlacedGauge::operator delete(void* gauge, size_t size) { in_order_release(gauge, size, IN_ORDER_GAUGES); }
