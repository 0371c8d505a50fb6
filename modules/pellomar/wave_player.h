// The engine module's click player: one DirectSound device per module and
// one sound object holding wave 30000 of the module's resources in a pool
// of playback buffers. Results are 0 or SOUND_FAILURE; creators return the
// new thing or null.
#pragma once

#include "framework/gauge_abi.h"
#include "platform/direct_sound.h"
#include "platform/user_interface.h"

struct SoundObject {
    const u8* wave_data;      // the "data" payload inside the module's resource; not owned
    u32 wave_size;
    u32 buffer_count;         // at least 1
    u32 current_buffer;       // the buffer played last
    SoundBuffer** buffers;    // owned; entry 0 may be null, the others never are
};

constexpr u32 CLICK_WAVE_ID = 30000;
constexpr u32 SOUND_BUFFER_FLAGS = 0x1E2;   // static, frequency, pan, volume, notification
constexpr u32 SOUND_DESCRIPTION_SIZE = 36;

// Module-wide player state; all null or 0 when the module is loaded.
extern SoundDevice* sound_device;
extern ModuleHandle sound_resource_module;
extern s32 sound_device_users;
extern SoundObject* click_sound;
// click_sound_start calls not yet matched by click_sound_finish: every
// installed PLSW gauge shares the one player.
extern s32 click_sound_starts;

// What the gauges use.
void click_sound_start(ModuleHandle resource_module);   // PLSW, service code 3
void click_sound_play(void);                            // a switch moved
void click_sound_finish(void);                          // PLSW, service code 12

s32 sound_device_open(WindowHandle window, ModuleHandle resource_module);
void sound_device_close(void);

// Outputs may be null. resource_size bounds every read: a wave whose RIFF
// or chunk lengths run past it fails.
s32 wave_resource_get(ModuleHandle module, u32 id, const void** format_out, const u8** data_out,
                      u32* size_out);
s32 wave_parse(const void* riff_bytes, u32 resource_size, const void** format_out,
               const u8** data_out, u32* size_out);

SoundBuffer* sound_buffer_load(SoundDevice* device, u32 id);
s32 sound_buffer_fill(SoundBuffer* buffer, const u8* data, u32 size);

SoundObject* sound_object_create(u32 id, u32 count);
void sound_object_destroy(SoundObject* object);
SoundBuffer* sound_object_next_buffer(SoundObject* object);
s32 sound_object_play(SoundObject* object, u32 play_flags);   // bit 0: loop (single buffer only)
s32 sound_object_stop(SoundObject* object);
