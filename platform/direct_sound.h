// The DirectSound operations the engine module's wave player relies on,
// as plain functions over opaque device and buffer handles. Results are 0
// for success and a failure code otherwise, as the real interfaces give.
#pragma once

#include "../framework/gauge_abi.h"

struct SoundDevice;
struct SoundBuffer;

#pragma pack(push, 4)
// The buffer description handed to the device (36 bytes on the 32-bit target).
struct SoundBufferDescription {
    u32 size;               // 36
    u32 flags;
    u32 buffer_bytes;
    u32 reserved;
    const void* format;     // the wave's "fmt " payload, read in place
    u8 algorithm[16];       // 3D algorithm identifier; all zero
};
#pragma pack(pop)
GAUGE_ASSERT_SIZE(SoundBufferDescription, 36);

constexpr s32 SOUND_FAILURE = static_cast<s32>(0x80004005);
constexpr u32 SOUND_STATUS_PLAYING = 0x1;
constexpr u32 SOUND_STATUS_LOST = 0x2;
constexpr u32 SOUND_PLAY_LOOPING = 0x1;
constexpr u32 SOUND_COOPERATIVE_NORMAL = 1;

s32 ds_create(SoundDevice** device_out);   // default device, no aggregation
s32 ds_set_cooperative_level(SoundDevice* device, void* window, u32 level);
s32 ds_create_buffer(SoundDevice* device, const SoundBufferDescription* description,
                     SoundBuffer** buffer_out);
s32 ds_duplicate_buffer(SoundDevice* device, SoundBuffer* original, SoundBuffer** buffer_out);
u32 ds_release_device(SoundDevice* device);
u32 ds_release_buffer(SoundBuffer* buffer);
s32 ds_buffer_get_status(SoundBuffer* buffer, u32* status_out);
s32 ds_buffer_play(SoundBuffer* buffer, u32 reserved, u32 priority, u32 flags);
s32 ds_buffer_stop(SoundBuffer* buffer);
s32 ds_buffer_set_position(SoundBuffer* buffer, u32 position);
s32 ds_buffer_lock(SoundBuffer* buffer, u32 offset, u32 bytes, void** region1, u32* length1,
                   void** region2, u32* length2, u32 flags);
s32 ds_buffer_unlock(SoundBuffer* buffer, void* region1, u32 length1, void* region2, u32 length2);
s32 ds_buffer_restore(SoundBuffer* buffer);
