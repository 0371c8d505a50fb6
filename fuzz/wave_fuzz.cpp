// The wave reader and the click player on hostile bytes. The first byte
// picks what the player meets (resource type, buffer count, stand-in
// faults, the gauges' start/finish path); the rest is the resource. The
// bytes are copied to a block of exactly their size, so a read past the
// resource is caught, and every part the reader hands back must lie in it.
#include <dlfcn.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "modules/pellomar/wave_player.h"
#include "platform/standin/native_resource_directory.h"
#include "platform/standin/standin_control.h"

extern "C" std::uint32_t standin_dsound_live_devices(void);
extern "C" std::uint32_t standin_dsound_live_buffers(void);

namespace {

NativeResourceEntry resource_entry = {"WAVE", 0, nullptr, CLICK_WAVE_ID, nullptr, 0};
ModuleHandle this_program = nullptr;
int main_window;

void quiet(void*, const char*) {}
void heard(void*, const void*, const void*, std::uint32_t) {}

void require(bool condition) {
    if (!condition) __builtin_trap();
}

bool inside(const void* p, std::size_t length, const std::vector<u8>& bytes) {
    const u8* at = static_cast<const u8*>(p);
    return at >= bytes.data() && length <= bytes.size() && at - bytes.data() <= std::ptrdiff_t(bytes.size() - length);
}

// Every combination of wanted outputs; what comes back lies in the bytes.
void parse_every_way(const std::vector<u8>& bytes) {
    for (int wanted = 0; wanted < 8; ++wanted) {
        const void* format = nullptr;
        const u8* data = nullptr;
        u32 size = 0;
        s32 result = wave_parse(bytes.data(), static_cast<u32>(bytes.size()), (wanted & 1) ? &format : nullptr,
                                (wanted & 2) ? &data : nullptr, (wanted & 4) ? &size : nullptr);
        require(result == 0 || result == SOUND_FAILURE);
        // Also after a failure: what was found before it stays set.
        if (format != nullptr) require(inside(format, 14, bytes));
        if (data != nullptr) require(inside(data, (wanted & 4) ? size : 0, bytes));
        if (wanted & 4) require(size <= bytes.size());
    }
}

}  // namespace

extern "C" {
NativeResourceDirectory gauge_resource_directory = {NATIVE_RESOURCE_MAGIC, 1, &resource_entry};

int LLVMFuzzerInitialize(int*, char***) {
    this_program = dlopen(nullptr, RTLD_NOW);
    standin_set_log_sink(quiet, nullptr);
    standin_set_audio_sink(heard, nullptr);
    standin_register_window("FS98MAIN", &main_window);
    return 0;
}

int LLVMFuzzerTestOneInput(const std::uint8_t* input, std::size_t length) {
    if (length == 0 || length > (1u << 20)) return 0;
    const u8 control = input[0];
    std::vector<u8> bytes(input + 1, input + length);
    parse_every_way(bytes);

    resource_entry.type_name = (control & 0x01) ? "WAV" : "WAVE";
    resource_entry.data = bytes.data();
    resource_entry.size = static_cast<u32>(bytes.size());
    standin_clear_faults();
    standin_set_fault(StandinFault::dsound_lost, control & 0x02);
    standin_set_fault(StandinFault::dsound_split_lock, control & 0x04);
    standin_set_fault(StandinFault::dsound_duplicate, control & 0x08);

    if (control & 0x80) {
        // The gauges' way: start, two clicks in one cycle and one in the next, finish.
        click_sound_start(this_program);
        click_sound_play();
        click_sound_play();
        standin_begin_cycle();
        click_sound_play();
        click_sound_finish();
    } else {
        const u32 count = (control >> 4) & 0x07;   // 0 means 1
        if (sound_device_open(nullptr, this_program) == 0) {
            SoundObject* object = sound_object_create(CLICK_WAVE_ID, count);
            for (int i = 0; i < 5; ++i) {
                if (i == 3) standin_begin_cycle();
                sound_object_play(object, i == 4 ? SOUND_PLAY_LOOPING : 0);
            }
            sound_object_stop(object);
            sound_object_destroy(object);
            sound_device_close();
        }
    }
    // Nothing the player made outlives it.
    require(sound_device == nullptr && sound_device_users == 0 && click_sound == nullptr);
    require(standin_dsound_live_devices() == 0 && standin_dsound_live_buffers() == 0);
    return 0;
}
}
