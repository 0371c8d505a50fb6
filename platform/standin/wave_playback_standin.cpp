// Playback of a module's own wave resource: found, logged and handed to
// the host's audio output, never waited for.
#include "../wave_playback.h"

#include "../module_resources.h"
#include "standin_control.h"

s32 platform_play_module_wave(const char* name, ModuleHandle module, u32 flags) {
    s32 result = 0;
    if (!standin_fault_active(StandinFault::playsound) && (flags & PLAY_WAVE_RESOURCE) != 0) {
        ResourceHandle found = platform_find_resource(module, name, PLATFORM_RESOURCE_WAVE);
        const void* bytes = found != nullptr
                                ? platform_lock_resource(platform_load_resource(module, found))
                                : nullptr;
        if (bytes != nullptr) {
            standin_emit_audio(nullptr, bytes, platform_sizeof_resource(module, found));
            result = 1;
        }
    }
    standin_log("playsound %s %d", name != nullptr ? name : "", result);
    return result;
}
