// Our own FSSound.dll for 32-bit Windows: loads a RIFF/WAVE file into
// memory and plays it through PlaySoundA, asynchronously. Its calls are
// reported to the panel host when it asks (fssound_host.h), in the native
// stand-in's words; it fails only where Windows does.
//
// It is linked like a module: its entry point is the framework's entry
// routine, no compiler start-up code or C++ library comes along, and it
// imports only the Windows calls below (kernel32 and winmm).
#include <windows.h>
#include <mmsystem.h>

#include "framework/sound_library/fssound.h"
#include "fssound_host.h"
#include "platform/checked_read.h"

namespace {

// Sounds loaded at once: each radio module holds one.
constexpr u32 MOST_SOUNDS = 64;
// A click, not a recording: larger files are refused.
constexpr DWORD MOST_WAVE_BYTES = 16u << 20;
constexpr u32 PATH_CAPACITY = 2 * MAX_PATH;

struct LoadedSound {
    char* wave;  // from the process heap; null when the slot is free
    DWORD size;
};
LoadedSound sounds[MOST_SOUNDS];  // handle n names sounds[n - 1]
const char* playing = nullptr;    // the wave PlaySoundA is reading, if any

FssoundLogSink log_sink = nullptr;
void* log_context = nullptr;
char data_folder[PATH_CAPACITY] = "";  // empty: the program's folder

// Appends text to a bounded buffer; false when it does not fit.
bool append(char* out, u32 capacity, u32& length, const char* text) {
    for (; *text != '\0'; ++text) {
        if (length + 1 >= capacity) return false;
        out[length++] = *text;
    }
    out[length] = '\0';
    return true;
}

void report(const char* what, s32 value) {
    if (log_sink == nullptr) return;
    char line[64] = "";
    u32 length = 0;
    append(line, sizeof line, length, what);
    char digits[12];
    int count = 0;
    u32 magnitude = value < 0 ? 0u - static_cast<u32>(value) : static_cast<u32>(value);
    do {
        digits[count++] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (value < 0) digits[count++] = '-';
    while (count > 0 && length + 1 < sizeof line) line[length++] = digits[--count];
    line[length] = '\0';
    log_sink(log_context, line);
}

// The program's folder, or the host's data folder, then the relative path.
bool resolve(const char* path, char* out, u32 capacity) {
    bool absolute = path[0] == '\\' || path[0] == '/' || (path[0] != '\0' && path[1] == ':');
    u32 length = 0;
    out[0] = '\0';
    if (absolute) return append(out, capacity, length, path);
    if (data_folder[0] != '\0') {
        if (!append(out, capacity, length, data_folder)) return false;
    } else {
        DWORD got = GetModuleFileNameA(nullptr, out, capacity);
        if (got == 0 || got >= capacity) {
            out[0] = '\0';
            got = 0;
        }
        length = got;
        while (length > 0 && out[length - 1] != '\\' && out[length - 1] != '/') --length;
        if (length == 0) {
            out[length++] = '.';
        } else {
            --length;  // the separator goes back below
        }
        out[length] = '\0';
    }
    return append(out, capacity, length, "\\") && append(out, capacity, length, path);
}

bool is_wave(const char* bytes, DWORD size) {
    return size >= 12 && bytes[0] == 'R' && bytes[1] == 'I' && bytes[2] == 'F' && bytes[3] == 'F' && bytes[8] == 'W' &&
           bytes[9] == 'A' && bytes[10] == 'V' && bytes[11] == 'E';
}

// The whole file in a block of the process heap, or null. Opened as the
// host opens its files: a regular file on a disk only (never a device
// name or a pipe), its size bounded before it is read.
char* read_wave(const char* file, DWORD& size) {
    checked_read::File stream = checked_read::open(file, MOST_WAVE_BYTES);
    if (!stream.is_open() || stream.size < 12) {
        checked_read::close(stream);
        return nullptr;
    }
    DWORD length = static_cast<DWORD>(stream.size);
    char* wave = static_cast<char*>(HeapAlloc(GetProcessHeap(), 0, length));
    if (wave != nullptr &&
        (checked_read::read_up_to(stream, wave, length) != static_cast<long>(length) || !is_wave(wave, length))) {
        HeapFree(GetProcessHeap(), 0, wave);
        wave = nullptr;
    }
    checked_read::close(stream);
    size = length;
    return wave;
}

LoadedSound* sound_named(u32 handle) {
    if (handle == 0 || handle > MOST_SOUNDS || sounds[handle - 1].wave == nullptr) return nullptr;
    return &sounds[handle - 1];
}

// Playback reads the wave in place, so it stops before that memory goes.
void release(LoadedSound& sound) {
    if (playing != nullptr && playing == sound.wave) {
        PlaySoundA(nullptr, nullptr, 0);
        playing = nullptr;
    }
    HeapFree(GetProcessHeap(), 0, sound.wave);
    sound.wave = nullptr;
    sound.size = 0;
}

}  // namespace

extern "C" {

s32 FSSOUND_CALL fssound_load(u32* sound_handle, const char* path) {
    s32 result = 0;
    char file[PATH_CAPACITY];
    DWORD size = 0;
    char* wave = nullptr;
    if (sound_handle != nullptr && path != nullptr && resolve(path, file, sizeof file))
        wave = read_wave(file, size);
    if (wave != nullptr) {
        // A reload through the same handle replaces the sound it names.
        LoadedSound* slot = sound_named(*sound_handle);
        if (slot != nullptr) {
            release(*slot);
        } else {
            for (u32 n = 0; n < MOST_SOUNDS && slot == nullptr; ++n)
                if (sounds[n].wave == nullptr) slot = &sounds[n];
        }
        if (slot != nullptr) {
            slot->wave = wave;
            slot->size = size;
            *sound_handle = static_cast<u32>(slot - sounds) + 1;
            result = 1;
        } else {
            HeapFree(GetProcessHeap(), 0, wave);
        }
    }
    report("fssound load ", result);
    return result;
}

// A click cuts off the one still playing, as PlaySoundA does.
s32 FSSOUND_CALL fssound_play(u32 sound_handle, u32 /*reserved_zero*/) {
    s32 result = 0;
    if (LoadedSound* sound = sound_named(sound_handle)) {
        bool started = PlaySoundA(sound->wave, nullptr, SND_MEMORY | SND_ASYNC | SND_NODEFAULT);
        playing = started ? sound->wave : nullptr;
        result = started ? 1 : 0;
    }
    report("fssound play ", result);
    return result;
}

void FSSOUND_CALL fssound_free(u32* sound_handle) {
    if (sound_handle != nullptr) {
        if (LoadedSound* sound = sound_named(*sound_handle)) release(*sound);
        *sound_handle = 0;
    }
    if (log_sink != nullptr) log_sink(log_context, "fssound free");
}

void __stdcall fssound_host_set_log_sink(FssoundLogSink sink, void* context) {
    log_sink = sink;
    log_context = context;
}

void __stdcall fssound_host_set_data_folder(const char* folder) {
    u32 length = 0;
    data_folder[0] = '\0';
    if (folder != nullptr && !append(data_folder, sizeof data_folder, length, folder)) data_folder[0] = '\0';
}

}  // extern "C"
