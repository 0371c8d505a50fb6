// Exact IEEE double arithmetic on the x87, whatever precision the caller
// runs at. A Windows module computes its f64 values on the x87, whose
// precision control the simulator's process may have set to 24 bits (many
// 3D drivers do) or left at 64: either would round every result
// differently from the native build. A routine the host calls that
// computes in f64 is therefore named in its record as exact_f64<routine>:
// the same routine, with the same convention, run with the control word
// at 53 bits and round to nearest (every exception masked), and the
// caller's control word put back on return.
//
// At 53 bits each operation rounds as IEEE double does, except that the
// x87 keeps its wider exponent range inside the routine: a result beyond
// double's range is rounded once more when stored (only at underflow and
// overflow, which these gauges never reach).
//
// Natively (SSE2 arithmetic) the wrapper only calls the routine.
#pragma once

#include <type_traits>

#include "gauge_abi.h"

#if defined(__i386__) && !defined(__SSE2_MATH__)
#define GAUGE_X87_MATH 1
#else
#define GAUGE_X87_MATH 0
#endif

namespace gauge_x87 {

#if GAUGE_X87_MATH
// 53-bit precision, round to nearest, every exception masked.
constexpr unsigned short EXACT_DOUBLE = 0x027F;
constexpr unsigned short ALL_EXCEPTIONS_MASKED = 0x003F;

inline unsigned short enter() {
    unsigned short caller, exact = EXACT_DOUBLE;
    __asm__ volatile("fnstcw %0\n\tfldcw %1" : "=m"(caller) : "m"(exact) : "memory");
    return caller;
}

// A caller that unmasked an exception would take the flags this routine
// raised (inexact, at least) as its own at its next x87 instruction, so
// they are cleared first.
inline void leave(unsigned short caller) {
    if ((caller & ALL_EXCEPTIONS_MASKED) != ALL_EXCEPTIONS_MASKED) __asm__ volatile("fnclex" : : : "memory");
    __asm__ volatile("fldcw %0" : : "m"(caller) : "memory");
}

// The routine is called through a pointer the compiler cannot see
// through, so none of its arithmetic is inlined here and moved outside
// the setting.
template <class Function>
inline Function opaque(Function function) {
    __asm__("" : "+r"(function));
    return function;
}
#else
inline unsigned short enter() { return 0; }
inline void leave(unsigned short) {}
template <class Function>
inline Function opaque(Function function) {
    return function;
}
#endif

template <auto Routine>
struct Exact;

template <class Result, class... Arguments, Result(GAUGE_CALL* Routine)(Arguments...)>
struct Exact<Routine> {
    static Result GAUGE_CALL call(Arguments... arguments) {
        unsigned short caller = enter();
        if constexpr (std::is_void_v<Result>) {
            opaque(Routine)(arguments...);
            leave(caller);
        } else {
            Result result = opaque(Routine)(arguments...);
            leave(caller);
            return result;
        }
    }
};

}  // namespace gauge_x87

// The routine to name in a record (hook, click handler, service handler,
// lifecycle routine) for a routine that computes in f64.
template <auto Routine>
inline constexpr auto exact_f64 = &gauge_x87::Exact<Routine>::call;
