#include "fssound_call.h"

#include "fssound.h"

#if defined(_WIN32) && !defined(_WIN64)

// EBP is preserved by the callee under both conventions: it holds the
// stack pointer from before the arguments were pushed, and ESP is restored
// from it whatever the operation popped.
asm(R"(
    .text
    .p2align 4
    .globl _fssound_call
    .def _fssound_call; .scl 2; .type 32; .endef
_fssound_call:
    pushl %ebp
    movl %esp, %ebp
    pushl 16(%ebp)
    pushl 12(%ebp)
    call *8(%ebp)
    movl %ebp, %esp
    popl %ebp
    ret
)");

namespace {
template <typename Operation>
FssoundOperation operation_of(Operation operation) {
    return reinterpret_cast<FssoundOperation>(operation);
}
u32 word_of(const void* address) { return static_cast<u32>(reinterpret_cast<std::uintptr_t>(address)); }
}  // namespace

s32 fssound_call_load(u32* sound_handle, const char* path) {
    return fssound_call(operation_of(&fssound_load), word_of(sound_handle), word_of(path));
}
s32 fssound_call_play(u32 sound_handle, u32 reserved_zero) {
    return fssound_call(operation_of(&fssound_play), sound_handle, reserved_zero);
}
void fssound_call_free(u32* sound_handle) { fssound_call(operation_of(&fssound_free), word_of(sound_handle), 0); }

#else

// Natively the stand-in library is ours and built with the modules'
// conventions: a plain call is right.
s32 fssound_call_load(u32* sound_handle, const char* path) { return fssound_load(sound_handle, path); }
s32 fssound_call_play(u32 sound_handle, u32 reserved_zero) { return fssound_play(sound_handle, reserved_zero); }
void fssound_call_free(u32* sound_handle) { fssound_free(sound_handle); }

#endif
