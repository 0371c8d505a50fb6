#include "standin_control.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>

namespace {

StandinLogSink log_sink = nullptr;
void* log_context = nullptr;
StandinLogSink warning_sink = nullptr;
void* warning_context = nullptr;
StandinAudioSink audio_sink = nullptr;
void* audio_context = nullptr;
// Indexed by the enumerator's value, so count must stay last: read_error is 9 and count is 10,
// which gives ten slots.
bool faults[static_cast<int>(StandinFault::count)] = {};
std::uint32_t cycle_number = 0;
std::string data_folder = ".";
std::map<std::string, void*> windows_by_class;

struct FaultName {
    const char* name;
    StandinFault fault;
};
// A new fault needs a row here too, or the host cannot set it by name.
constexpr FaultName fault_names[] = {
    {"fssound-load", StandinFault::fssound_load},
    {"fssound-play-once", StandinFault::fssound_play_once},
    {"playsound", StandinFault::playsound},
    {"dsound-create", StandinFault::dsound_create},
    {"dsound-cooperative", StandinFault::dsound_cooperative},
    {"dsound-duplicate", StandinFault::dsound_duplicate},
    {"dsound-lost", StandinFault::dsound_lost},
    {"dsound-split-lock", StandinFault::dsound_split_lock},
    {"disk-full", StandinFault::disk_full},
    {"read-error", StandinFault::read_error},
};

}  // namespace

extern "C" {

void standin_set_log_sink(StandinLogSink sink, void* context) {
    log_sink = sink;
    log_context = context;
}

void standin_log(const char* format, ...) {
    char line[1024];
    va_list args;
    va_start(args, format);
    // A longer line is cut to 1023 characters and its terminating null.
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    if (log_sink != nullptr) log_sink(log_context, line);
}

void standin_set_warning_sink(StandinLogSink sink, void* context) {
    warning_sink = sink;
    warning_context = context;
}

void standin_warn(const char* line) {
    if (warning_sink != nullptr) {
        warning_sink(warning_context, line);
        return;
    }
    // Flushed first so that earlier output comes before the warning where both streams share a
    // terminal.
    std::fflush(stdout);
    std::fprintf(stderr, "%s\n", line);
    std::fflush(stderr);
}

// Adds to the faults already set; an unknown name changes nothing and returns false.
bool standin_set_fault_by_name(const char* name) {
    if (std::strcmp(name, "none") == 0) {
        standin_clear_faults();
        return true;
    }
    for (const FaultName& entry : fault_names) {
        if (std::strcmp(name, entry.name) == 0) {
            standin_set_fault(entry.fault, true);
            return true;
        }
    }
    return false;
}

void standin_set_fault(StandinFault fault, bool active) { faults[static_cast<int>(fault)] = active; }

bool standin_fault_active(StandinFault fault) { return faults[static_cast<int>(fault)]; }

bool standin_take_fault(StandinFault fault) {
    bool active = faults[static_cast<int>(fault)];
    faults[static_cast<int>(fault)] = false;
    return active;
}

void standin_clear_faults(void) {
    for (bool& fault : faults) fault = false;
}

void standin_begin_cycle(void) { ++cycle_number; }

std::uint32_t standin_cycle(void) { return cycle_number; }

void standin_set_data_folder(const char* folder) { data_folder = folder != nullptr ? folder : "."; }

// The pointer is good only until the folder is next set, so callers copy it at once.
const char* standin_data_folder(void) { return data_folder.c_str(); }

// A null window removes the entry; a second window of the same class replaces the first.
void standin_register_window(const char* class_name, void* window) {
    if (window != nullptr)
        windows_by_class[class_name] = window;
    else
        windows_by_class.erase(class_name);
}

void* standin_find_registered_window(const char* class_name) {
    auto found = windows_by_class.find(class_name);
    return found != windows_by_class.end() ? found->second : nullptr;
}

void standin_set_audio_sink(StandinAudioSink sink, void* context) {
    audio_sink = sink;
    audio_context = context;
}

// The samples stay the caller's: fssound_free clears them, so a sink that needs them later must
// copy them.
void standin_emit_audio(const void* format, const void* samples, std::uint32_t bytes) {
    if (audio_sink != nullptr) audio_sink(audio_context, format, samples, bytes);
}

}  // extern "C"
