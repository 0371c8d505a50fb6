// The library entry routine: success for every notification, nothing else.
// On Windows it is the module's entry point itself (the link names it with
// -e): no compiler start-up code runs before or around it, so nothing in a
// module may need running at load (see cmake/gauge_module.cmake).
#include "gauge_abi.h"

#if defined(_WIN32)
extern "C" int __stdcall DllMain(void* /*instance*/, u32 /*reason*/, void* /*reserved*/) {
    return 1;
}
#endif
