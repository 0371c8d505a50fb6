// The panel host's side of the native platform stand-ins: it sees what the
// modules ask of the platform (through the log sink) and can make any
// stand-in fail (faults). Shared by the stand-in platform library and the
// stand-in sound library.
#pragma once

#include <cstdint>

enum class StandinFault : int {
    fssound_load,        // loads return 0
    fssound_play_once,   // the next play returns 0
    playsound,           // the wave call fails
    dsound_create,
    dsound_cooperative,
    dsound_duplicate,
    dsound_lost,         // every buffer reports its memory lost once
    dsound_split_lock,   // every lock comes back in two regions
    disk_full,           // every write of the file services stops after half its bytes
    read_error,          // every read of the file services fails once the file is open
    count,
};

using StandinLogSink = void (*)(void* context, const char* line);

// A wave the stand-ins would play now: the "fmt " payload and the samples.
using StandinAudioSink = void (*)(void* context, const void* format, const void* samples,
                                  std::uint32_t bytes);

extern "C" {
void standin_set_log_sink(StandinLogSink sink, void* context);
void standin_log(const char* format, ...) __attribute__((format(printf, 1, 2)));

// A line a module means for the user's eyes (platform_warn): to the sink
// the host set, else to standard error.
void standin_set_warning_sink(StandinLogSink sink, void* context);
void standin_warn(const char* line);

// Accepts the fault names of the host's "fault" command; "none" clears all.
bool standin_set_fault_by_name(const char* name);
void standin_set_fault(StandinFault fault, bool active);
bool standin_fault_active(StandinFault fault);
// True once for a one-shot fault, which is then cleared.
bool standin_take_fault(StandinFault fault);
void standin_clear_faults(void);

// The start of a host update cycle: stand-in sound buffers stop playing.
void standin_begin_cycle(void);
std::uint32_t standin_cycle(void);

// The simulator's folder, against which the sound library resolves paths.
void standin_set_data_folder(const char* folder);
const char* standin_data_folder(void);

// A top-level window the host registers, found by its class name.
void standin_register_window(const char* class_name, void* window);

void standin_set_audio_sink(StandinAudioSink sink, void* context);
void standin_emit_audio(const void* format, const void* samples, std::uint32_t bytes);
}
