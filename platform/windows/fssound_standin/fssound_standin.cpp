// Our own FSSound.dll for 32-bit Windows: loads a RIFF/WAVE file into
// memory and plays it through PlaySoundA, asynchronously. Its calls are
// reported to the panel host when it asks (fssound_host.h), in the native
// stand-in's words; it fails only where Windows does.
#include <windows.h>
#include <mmsystem.h>

#include <cstring>
#include <string>
#include <vector>

#include "framework/sound_library/fssound.h"
#include "fssound_host.h"

namespace {

struct LoadedSound {
    std::vector<char> wave;
    bool in_use;
};
std::vector<LoadedSound> sounds;  // handle n names sounds[n - 1]
const char* playing = nullptr;    // the wave PlaySoundA is reading, if any

FssoundLogSink log_sink = nullptr;
void* log_context = nullptr;
std::string data_folder;  // empty: the program's folder

// No printf: the library carries no floating-point formatting, whose
// x87 arithmetic would follow the process's precision control.
void report(const char* what, int value) {
    if (log_sink == nullptr) return;
    log_sink(log_context, (std::string(what) + std::to_string(value)).c_str());
}

std::string program_folder() {
    char path[MAX_PATH] = "";
    DWORD length = GetModuleFileNameA(nullptr, path, sizeof path);
    std::string folder(path, length < sizeof path ? length : 0);
    size_t cut = folder.find_last_of("\\/");
    return cut == std::string::npos ? "." : folder.substr(0, cut);
}

std::string resolve(const char* path) {
    bool absolute = path[0] == '\\' || path[0] == '/' || (path[0] != '\0' && path[1] == ':');
    if (absolute) return path;
    return (data_folder.empty() ? program_folder() : data_folder) + "\\" + path;
}

bool read_wave(const std::string& file, std::vector<char>& wave) {
    HANDLE stream = CreateFileA(file.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (stream == INVALID_HANDLE_VALUE) return false;
    char chunk[4096];
    DWORD got = 0;
    while (ReadFile(stream, chunk, sizeof chunk, &got, nullptr) && got > 0) wave.insert(wave.end(), chunk, chunk + got);
    CloseHandle(stream);
    return wave.size() >= 12 && std::memcmp(wave.data(), "RIFF", 4) == 0 && std::memcmp(wave.data() + 8, "WAVE", 4) == 0;
}

LoadedSound* sound_named(u32 handle) {
    if (handle == 0 || handle > sounds.size() || !sounds[handle - 1].in_use) return nullptr;
    return &sounds[handle - 1];
}

// Playback reads the wave in place, so it stops before that memory goes.
void stop_if_playing(const LoadedSound& sound) {
    if (playing != nullptr && playing == sound.wave.data()) {
        PlaySoundA(nullptr, nullptr, 0);
        playing = nullptr;
    }
}

}  // namespace

extern "C" {

s32 FSSOUND_CALL fssound_load(u32* sound_handle, const char* path) {
    s32 result = 0;
    std::vector<char> wave;
    if (sound_handle != nullptr && path != nullptr && read_wave(resolve(path), wave)) {
        // A reload through the same handle replaces the sound it names.
        if (LoadedSound* old = sound_named(*sound_handle)) {
            stop_if_playing(*old);
            old->wave = std::move(wave);
        } else {
            sounds.push_back({std::move(wave), true});
            *sound_handle = static_cast<u32>(sounds.size());
        }
        result = 1;
    }
    report("fssound load ", result);
    return result;
}

// A click cuts off the one still playing, as PlaySoundA does.
s32 FSSOUND_CALL fssound_play(u32 sound_handle, u32 /*reserved_zero*/) {
    s32 result = 0;
    if (LoadedSound* sound = sound_named(sound_handle)) {
        bool started = PlaySoundA(sound->wave.data(), nullptr, SND_MEMORY | SND_ASYNC | SND_NODEFAULT);
        playing = started ? sound->wave.data() : nullptr;
        result = started ? 1 : 0;
    }
    report("fssound play ", result);
    return result;
}

void FSSOUND_CALL fssound_free(u32* sound_handle) {
    if (sound_handle != nullptr) {
        if (LoadedSound* sound = sound_named(*sound_handle)) {
            stop_if_playing(*sound);
            sound->in_use = false;
            std::vector<char>().swap(sound->wave);
        }
        *sound_handle = 0;
    }
    if (log_sink != nullptr) log_sink(log_context, "fssound free");
}

void __stdcall fssound_host_set_log_sink(FssoundLogSink sink, void* context) {
    log_sink = sink;
    log_context = context;
}

void __stdcall fssound_host_set_data_folder(const char* folder) { data_folder = folder != nullptr ? folder : ""; }

}  // extern "C"
