// The library entry routine: success for every notification, nothing else.
// On Windows it is the module's entry point itself (the link names it with
// -e): no compiler start-up code runs before or around it, so nothing in a
// module may need running at load (see cmake/gauge_module.cmake). Written
// out in instructions so that no build type or instrumentation adds to it:
// return 1 and pop the three __stdcall arguments (instance, reason,
// reserved).
#if defined(_WIN32) && !defined(_WIN64)
asm(R"(
    .text
    .p2align 4
    .globl _DllMain@12
    .def _DllMain@12; .scl 2; .type 32; .endef
_DllMain@12:
    movl $1, %eax
    ret $12
)");
#endif
