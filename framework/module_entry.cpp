// The library entry routine: success for every notification, nothing else.
#include "gauge_abi.h"

#if defined(_WIN32)
extern "C" int __stdcall DllMain(void* /*instance*/, u32 /*reason*/, void* /*reserved*/) {
    return 1;
}
#endif
