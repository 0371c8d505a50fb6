// The binary conventions every gauge module and the panel host share:
// calling convention, symbol export, record packing and the fixed-width
// types the records are written in. Kept in one place on purpose.
#pragma once

#include <cstddef>
#include <cstdint>

#if defined(_WIN32) && !defined(_WIN64)
#define GAUGE_CALL __stdcall
#else
#define GAUGE_CALL
#endif

// The two records a module exports. Every other symbol stays inside the
// module (native builds compile with hidden visibility).
#if defined(_WIN32)
#define GAUGE_EXPORT __declspec(dllexport)
#else
#define GAUGE_EXPORT __attribute__((visibility("default")))
#endif

// True where pointers are 4 bytes: the layouts below are then the
// simulator's byte for byte, and the offsets are asserted.
#define GAUGE_LAYOUT_IS_32BIT (UINTPTR_MAX == 0xFFFFFFFFu)

#define GAUGE_ASSERT_SIZE(record, size32)                                     \
    static_assert(!GAUGE_LAYOUT_IS_32BIT || sizeof(record) == (size32),       \
                  #record " must be " #size32 " bytes on the 32-bit target")
#define GAUGE_ASSERT_OFFSET(record, field, offset32)                          \
    static_assert(!GAUGE_LAYOUT_IS_32BIT || offsetof(record, field) == (offset32), \
                  #record "." #field " must sit at offset " #offset32)

using u8 = std::uint8_t;
using s8 = std::int8_t;
using u32 = std::uint32_t;
using s32 = std::int32_t;
using f64 = double;

// A module instance handle, and the extra word of a service call that
// carries one: 32 bits on the simulator, pointer-sized natively.
using ModuleHandle = void*;
using HostWord = std::uintptr_t;
