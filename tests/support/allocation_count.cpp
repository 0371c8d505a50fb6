/*
 * Takes over the program's global operator new and delete and counts each request for memory. The
 * throwing forms go straight to allocate(), the nothrow ones through a wrapper that turns an
 * exception into null, and both add to one shared counter. Callers read that counter before and
 * after the work they measure and take the difference, as it is never reset.
 */
#include "allocation_count.h"

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

// GCC takes the replaced pairs for mismatches.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace {

// Atomic because any thread may allocate. Its constant initialiser sets it before dynamic
// initialisation, so allocations made by other files' static objects are not lost.
std::atomic<long long> allocations{0};

// As the standard's operator new: the new-handler until it gives up.
void* allocate(std::size_t size, std::size_t alignment) {
    // Counted outside the loop, so a request adds one however often it is retried, and even if it
    // fails.
    ++allocations;
    // malloc(0) may return null, which the loop would take for lack of memory.
    if (size == 0) size = 1;
    for (;;) {
        void* block = nullptr;
        // The forms without an alignment pass 0 and so take malloc, which already aligns for
        // max_align_t.
        if (alignment <= alignof(std::max_align_t)) {
            block = std::malloc(size);
        } else if (posix_memalign(&block, alignment, size) != 0) {
            // posix_memalign need not leave the pointer null when it fails.
            block = nullptr;
        }
        if (block != nullptr) return block;
        std::new_handler handler = std::get_new_handler();
        if (handler == nullptr) throw std::bad_alloc();
        // A handler that returns is taken to have freed something, so the request is tried again;
        // one that throws ends the loop.
        handler();
    }
}

// Catches whatever the new-handler throws as well as bad_alloc, since an exception leaving a
// noexcept function would end the program.
void* allocate_or_null(std::size_t size, std::size_t alignment) noexcept {
    try {
        return allocate(size, alignment);
    } catch (...) {
        return nullptr;
    }
}

std::size_t of(std::align_val_t alignment) { return static_cast<std::size_t>(alignment); }

}  // namespace

long long allocations_so_far() { return allocations.load(); }

// Every replaceable form, so nothing the program allocates goes uncounted
// (the modules' nothrow and over-aligned allocations included) and every
// block is freed by the allocator that made it.
void* operator new(std::size_t size) { return allocate(size, 0); }
void* operator new[](std::size_t size) { return allocate(size, 0); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return allocate_or_null(size, 0); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return allocate_or_null(size, 0); }
void* operator new(std::size_t size, std::align_val_t alignment) { return allocate(size, of(alignment)); }
void* operator new[](std::size_t size, std::align_val_t alignment) { return allocate(size, of(alignment)); }
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return allocate_or_null(size, of(alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return allocate_or_null(size, of(alignment));
}

// free takes blocks from both malloc and posix_memalign, so every delete form can ignore its size
// and alignment.
void operator delete(void* block) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t) noexcept { std::free(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { std::free(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { std::free(block); }
void operator delete(void* block, std::align_val_t) noexcept { std::free(block); }
void operator delete[](void* block, std::align_val_t) noexcept { std::free(block); }
void operator delete(void* block, std::size_t, std::align_val_t) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t, std::align_val_t) noexcept { std::free(block); }
void operator delete(void* block, std::align_val_t, const std::nothrow_t&) noexcept { std::free(block); }
void operator delete[](void* block, std::align_val_t, const std::nothrow_t&) noexcept { std::free(block); }
