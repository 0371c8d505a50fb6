// The tests' allocation counter sees every form of new, so a "nothing is
// allocated" test cannot miss a nothrow or over-aligned allocation.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <new>

#include "tests/support/allocation_count.h"

namespace {

struct alignas(64) Wide {
    char bytes[64];
};

// Kept where the optimiser cannot drop a new and its delete as a pair.
void* volatile kept = nullptr;

TEST(AllocationCount, EveryFormOfNewIsCountedOnceAndFreedByItsDelete) {
    struct Form {
        const char* name;
        std::function<void()> allocate_and_free;
    };
    const Form forms[] = {
        {"new", [] { int* p = new int(1); kept = p; delete p; }},
        {"new[]", [] { int* p = new int[4](); kept = p; delete[] p; }},
        {"nothrow new", [] { int* p = new (std::nothrow) int(1); kept = p; delete p; }},
        {"nothrow new[]", [] { int* p = new (std::nothrow) int[4](); kept = p; delete[] p; }},
        {"aligned new", [] { Wide* p = new Wide(); kept = p; delete p; }},
        {"aligned new[]", [] { Wide* p = new Wide[3](); kept = p; delete[] p; }},
        {"nothrow aligned new", [] { Wide* p = new (std::nothrow) Wide(); kept = p; delete p; }},
        {"nothrow aligned new[]", [] { Wide* p = new (std::nothrow) Wide[3](); kept = p; delete[] p; }},
        {"operator new", [] { void* p = ::operator new(10); kept = p; ::operator delete(p, 10); }},
        {"aligned operator new", [] {
             void* p = ::operator new(100, std::align_val_t{256});
             kept = p;
             EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % 256, 0u);
             ::operator delete(p, 100, std::align_val_t{256});
         }},
    };
    for (const Form& form : forms) {
        long long before = allocations_so_far();
        form.allocate_and_free();
        EXPECT_EQ(allocations_so_far() - before, 1) << form.name;
    }
}

}  // namespace
