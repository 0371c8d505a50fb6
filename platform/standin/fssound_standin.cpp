// The sound library's stand-in: resolves the modules' relative sound path
// against the simulator's folder (the host's data folder), reports every
// call to the host and fails where the host asks it to.
#include "../../framework/sound_library/fssound.h"

#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "../checked_read.h"
#include "standin_control.h"

namespace {

// A click, not a recording: larger files are refused, as our FSSound.dll does.
constexpr std::uint64_t MOST_WAVE_BYTES = 16u << 20;

// Files there that the library may not read (a FIFO, a folder, one too
// large): said once each on standard error. A missing one is not: a data
// folder may well hold no sounds.
std::set<std::string> refused_files;

struct LoadedSound {
    std::vector<unsigned char> wave;
    bool in_use;
};
std::vector<LoadedSound> sounds;  // handle n names sounds[n - 1]

std::string resolve(const char* path) {
    std::string relative = path;
    for (char& c : relative)
        if (c == '\\') c = '/';
    return std::string(standin_data_folder()) + "/" + relative;
}

bool read_wave(const std::string& file, std::vector<unsigned char>& wave) {
    checked_read::File stream = checked_read::open(file.c_str(), MOST_WAVE_BYTES);
    if (!stream.is_open()) {
        const char* why = checked_read::kind_refused(stream.refusal);
        if (stream.refusal == checked_read::Refusal::too_large) why = "larger than 16 MiB, the most a sound file may hold";
        if (why != nullptr && refused_files.insert(file).second)
            std::fprintf(stderr, "%s: %s: the sound is not loaded\n", file.c_str(), why);
        return false;
    }
    // As large as the file said when opened: one that grows meanwhile is cut there.
    wave.resize(static_cast<size_t>(stream.size));
    long got = checked_read::read_up_to(stream, wave.data(), static_cast<unsigned long>(wave.size()));
    checked_read::close(stream);
    if (got < 0) return false;
    wave.resize(static_cast<size_t>(got));
    return wave.size() >= 12 && std::memcmp(wave.data(), "RIFF", 4) == 0 &&
           std::memcmp(wave.data() + 8, "WAVE", 4) == 0;
}

LoadedSound* sound_named(u32 handle) {
    if (handle == 0 || handle > sounds.size() || !sounds[handle - 1].in_use) return nullptr;
    return &sounds[handle - 1];
}

}  // namespace

extern "C" {

s32 FSSOUND_CALL fssound_load(u32* sound_handle, const char* path) {
    s32 result = 0;
    std::vector<unsigned char> wave;
    if (!standin_fault_active(StandinFault::fssound_load) && sound_handle != nullptr &&
        path != nullptr && read_wave(resolve(path), wave)) {
        // A reload through the same handle replaces the sound it names.
        if (LoadedSound* old = sound_named(*sound_handle)) {
            old->wave = std::move(wave);
        } else {
            sounds.push_back({std::move(wave), true});
            *sound_handle = static_cast<u32>(sounds.size());
        }
        result = 1;
    }
    standin_log("fssound load %d", result);
    return result;
}

s32 FSSOUND_CALL fssound_play(u32 sound_handle, u32 /*reserved_zero*/) {
    s32 result = 0;
    LoadedSound* sound = sound_named(sound_handle);
    if (sound != nullptr && !standin_take_fault(StandinFault::fssound_play_once)) {
        standin_emit_audio(nullptr, sound->wave.data(), static_cast<std::uint32_t>(sound->wave.size()));
        result = 1;
    }
    standin_log("fssound play %d", result);
    return result;
}

void FSSOUND_CALL fssound_free(u32* sound_handle) {
    if (sound_handle != nullptr) {
        if (LoadedSound* sound = sound_named(*sound_handle)) {
            sound->in_use = false;
            sound->wave.clear();
        }
        *sound_handle = 0;
    }
    standin_log("fssound free");
}

}  // extern "C"
