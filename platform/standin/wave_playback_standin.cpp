// Playback of a module's own wave resource: found, logged and handed to
// the host's audio output, never waited for. Logged as
// "playsound NAME 0xFLAGS R". Only an asynchronous play of a resource
// (0x40004 and 0x1 set) plays: a synchronous one would hold the panel
// thread for the whole sound, so it is refused here.
#include "../wave_playback.h"

#include "../module_resources.h"
#include "standin_control.h"

static constexpr u32 RESOURCE_BITS = PLAY_WAVE_RESOURCE | PLAY_WAVE_MEMORY;

s32 platform_play_module_wave(const char* name, ModuleHandle module, u32 flags) {
    s32 result = 0;
    const bool asked_right = (flags & RESOURCE_BITS) == RESOURCE_BITS && (flags & PLAY_WAVE_ASYNC) != 0;
    if (!standin_fault_active(StandinFault::playsound) && asked_right) {
        ResourceHandle found = platform_find_resource(module, name, PLATFORM_RESOURCE_WAVE);
        const void* bytes = found != nullptr
                                ? platform_lock_resource(platform_load_resource(module, found))
                                : nullptr;
        if (bytes != nullptr) {
            standin_emit_audio(nullptr, bytes, platform_sizeof_resource(module, found));
            result = 1;
        }
    }
    standin_log("playsound %s 0x%X %d", name != nullptr ? name : "", flags, result);
    return result;
}
