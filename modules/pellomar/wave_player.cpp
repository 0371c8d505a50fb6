/*
 * Plays the switches' click through DirectSound from a wave held in the module's resources.
 * Starting opens the shared device and builds a sound object: the resource is found, its chunks
 * are parsed and the samples are copied into a buffer. Playing picks a buffer of that object,
 * refills it if its memory was lost, and starts it. Starts and device users are counted in module
 * variables, so the last finish frees the object first and the device after it. Failures come back
 * as a code or a null object, and a null object just stays silent.
 */
#include "wave_player.h"

#include <cstring>
#include <new>

#include "platform/module_resources.h"

// A null device means none is open. The user count covers successful opens only, while the count
// of starts below includes those whose open failed.
SoundDevice* sound_device = nullptr;
ModuleHandle sound_resource_module = nullptr;
s32 sound_device_users = 0;
SoundObject* click_sound = nullptr;
s32 click_sound_starts = 0;

// The tags are the four characters read with the first as the lowest byte, the order read_u32
// gives.
static constexpr u32 TAG_RIFF = 0x46464952;   // "RIFF"
static constexpr u32 TAG_WAVE = 0x45564157;   // "WAVE"
static constexpr u32 TAG_FMT = 0x20746D66;    // "fmt "
static constexpr u32 TAG_DATA = 0x61746164;   // "data"
static constexpr u32 FORMAT_MINIMUM = 14;     // tag, channels, rate, byte rate, block align

static const char* const MAIN_WINDOW_CLASS = "FS98MAIN";
static const char* const NO_DEVICE_TEXT = "Can't initialize DirectSound";
static const char* const WAVE_TYPE_FALLBACK = "WAV";

// Puts the number together byte by byte, so neither the alignment of the address nor the
// processor's byte order matters.
static u32 read_u32(const u8* bytes) {
    return static_cast<u32>(bytes[0]) | static_cast<u32>(bytes[1]) << 8 |
           static_cast<u32>(bytes[2]) << 16 | static_cast<u32>(bytes[3]) << 24;
}

// --- the gauges' three operations ---

void click_sound_start(ModuleHandle resource_module) {
    // A further PLSW gauge shares the player the first one started, so no
    // device or object is made twice or dropped while another gauge lives.
    click_sound_starts += 1;
    // The count goes up before this test, so each start needs its own finish. The module handle of
    // a later start is not used.
    if (click_sound_starts > 1) return;
    WindowHandle window = platform_find_window(MAIN_WINDOW_CLASS, nullptr);
    // A failed open shows the message and goes on: no object is made without a device, and the
    // gauges work without sound.
    if (sound_device_open(window, resource_module) != 0)
        platform_message_box(window, NO_DEVICE_TEXT, "", MESSAGE_BOX_WARNING_OK);
    // With a single buffer, a second click that comes while the first still sounds is dropped.
    click_sound = sound_object_create(CLICK_WAVE_ID, 1);
}

void click_sound_play(void) { sound_object_play(click_sound, 0); }

// Only the finish that brings the count to 0 frees anything; a finish without a start is ignored.
// The pointer is cleared so that a switch hook called later finds null and not a freed object.
void click_sound_finish(void) {
    if (click_sound_starts == 0) return;
    click_sound_starts -= 1;
    if (click_sound_starts > 0) return;
    sound_object_stop(click_sound);
    sound_object_destroy(click_sound);
    click_sound = nullptr;
    sound_device_close();
}

// --- the device ---

s32 sound_device_open(WindowHandle window, ModuleHandle resource_module) {
    // Set before the device is tried, since the wave lookups use it; a later open replaces it even
    // when the device is already there.
    sound_resource_module = resource_module;
    // An open device is shared and counted, never replaced.
    if (sound_device == nullptr) {
        if (ds_create(&sound_device) != 0) {
            sound_device = nullptr;
            return SOUND_FAILURE;
        }
        // DirectSound wants the cooperative level set before buffers are played, so a device that
        // refuses it is released again and the open fails without counting a user.
        if (ds_set_cooperative_level(sound_device, window, SOUND_COOPERATIVE_NORMAL) != 0) {
            ds_release_device(sound_device);
            sound_device = nullptr;
            return SOUND_FAILURE;
        }
    }
    sound_device_users += 1;
    return 0;
}

void sound_device_close(void) {
    // An open that failed added no user, so the matching close ends here.
    if (sound_device_users == 0) return;
    sound_device_users -= 1;
    if (sound_device_users == 0 && sound_device != nullptr) {
        ds_release_device(sound_device);
        sound_device = nullptr;
    }
}

// --- the wave ---

s32 wave_resource_get(ModuleHandle module, u32 id, const void** format_out, const u8** data_out,
                      u32* size_out) {
    // The standard wave type is tried first, then the type name "WAV". The pointers handed out
    // lead into the resource itself, not into a copy. A failure before the parse leaves the
    // outputs untouched, so callers set them to null beforehand.
    ResourceHandle found = platform_find_resource(module, PLATFORM_RESOURCE_ID(id), PLATFORM_RESOURCE_WAVE);
    if (found == nullptr) found = platform_find_resource(module, PLATFORM_RESOURCE_ID(id), WAVE_TYPE_FALLBACK);
    if (found == nullptr) return SOUND_FAILURE;
    void* loaded = platform_load_resource(module, found);
    if (loaded == nullptr) return SOUND_FAILURE;
    const void* bytes = platform_lock_resource(loaded);
    if (bytes == nullptr) return SOUND_FAILURE;
    u32 resource_size = platform_sizeof_resource(module, found);
    return wave_parse(bytes, resource_size, format_out, data_out, size_out) == 0 ? 0 : SOUND_FAILURE;
}

s32 wave_parse(const void* riff_bytes, u32 resource_size, const void** format_out,
               const u8** data_out, u32* size_out) {
    // Each output may be null when the caller doesn't want it. They are cleared first, but a
    // failure later in the walk can leave some of them set, so they count only when the result is
    // 0.
    if (format_out != nullptr) *format_out = nullptr;
    if (data_out != nullptr) *data_out = nullptr;
    if (size_out != nullptr) *size_out = 0;

    const u8* riff = static_cast<const u8*>(riff_bytes);
    if (riff == nullptr || resource_size < 12) return SOUND_FAILURE;
    if (read_u32(riff) != TAG_RIFF || read_u32(riff + 8) != TAG_WAVE) return SOUND_FAILURE;

    // Positions are 64-bit so that no length can wrap them round; the walk
    // ends at the RIFF end or the resource's end, whichever comes first.
    const std::uint64_t limit = resource_size;
    // The length in the RIFF header leaves out the first 8 bytes, the tag and the length itself.
    const std::uint64_t riff_end = 8 + static_cast<std::uint64_t>(read_u32(riff + 4));
    const std::uint64_t end = riff_end < limit ? riff_end : limit;
    bool format_set = false, data_set = false, size_set = false;
    // An output that wasn't asked for counts as done. The walk stops as soon as all wanted parts
    // are found, and format and data may come in either order.
    auto format_done = [&] { return format_out == nullptr || format_set; };
    auto data_done = [&] { return (data_out == nullptr || data_set) && (size_out == nullptr || size_set); };

    for (std::uint64_t chunk = 12; chunk < end;) {
        // A chunk's 8-byte header must lie inside the resource before its tag and length are read.
        if (chunk + 8 > limit) return SOUND_FAILURE;
        const u32 tag = read_u32(riff + chunk);
        const u32 length = read_u32(riff + chunk + 4);
        const std::uint64_t payload = chunk + 8;
        const bool payload_inside = payload + length <= limit;

        if (tag == TAG_FMT && !format_done()) {
            // A format chunk that is too short or runs past the resource fails the whole parse;
            // chunks with other tags are stepped over.
            if (length < FORMAT_MINIMUM || !payload_inside) return SOUND_FAILURE;
            *format_out = riff + payload;
            format_set = true;
            if (data_done()) return 0;
        } else if (tag == TAG_DATA && !data_done()) {
            if (!payload_inside) return SOUND_FAILURE;
            if (data_out != nullptr) {
                *data_out = riff + payload;
                data_set = true;
            }
            if (size_out != nullptr) {
                *size_out = length;
                size_set = true;
            }
            if (format_done()) return 0;
        }
        // Chunks start on even positions, so an odd length has one padding byte: a 5-byte chunk at
        // 12 puts the next one at 12 + 8 + 5 + 1 = 26.
        chunk = payload + length + (length & 1);
    }
    return SOUND_FAILURE;
}

// --- buffers ---

SoundBuffer* sound_buffer_load(SoundDevice* device, u32 id) {
    // The format pointer in the description leads into the resource, and the buffer is made
    // exactly as large as the sample data.
    SoundBufferDescription description = {};
    description.size = SOUND_DESCRIPTION_SIZE;
    description.flags = SOUND_BUFFER_FLAGS;
    const u8* data = nullptr;
    if (wave_resource_get(sound_resource_module, id, &description.format, &data, &description.buffer_bytes) != 0)
        return nullptr;
    SoundBuffer* buffer = nullptr;
    if (ds_create_buffer(device, &description, &buffer) != 0 || buffer == nullptr) return nullptr;
    // The caller owns the buffer it gets, so one that can't be filled is released here.
    if (sound_buffer_fill(buffer, data, description.buffer_bytes) != 0) {
        ds_release_buffer(buffer);
        return nullptr;
    }
    return buffer;
}

s32 sound_buffer_fill(SoundBuffer* buffer, const u8* data, u32 size) {
    if (buffer == nullptr || data == nullptr || size == 0) return SOUND_FAILURE;
    void* region1 = nullptr;
    void* region2 = nullptr;
    u32 length1 = 0, length2 = 0;
    // A lock may return the range in two pieces, as sound buffers are circular; the second piece
    // goes on in the data where the first ended.
    if (ds_buffer_lock(buffer, 0, size, &region1, &length1, &region2, &length2, 0) != 0) return SOUND_FAILURE;
    if (length1 > 0) std::memcpy(region1, data, length1);
    if (length2 > 0) std::memcpy(region2, data + length1, length2);
    ds_buffer_unlock(buffer, region1, length1, region2, length2);
    return 0;
}

// --- the sound object ---

SoundObject* sound_object_create(u32 id, u32 count) {
    // The device must be open first. The object keeps pointers to the wave data in the resource,
    // which are needed again to refill a lost buffer, and the caller must destroy the object.
    if (sound_device == nullptr) return nullptr;
    if (count == 0) count = 1;
    const void* format = nullptr;
    const u8* data = nullptr;
    u32 size = 0;
    if (wave_resource_get(sound_resource_module, id, &format, &data, &size) != 0) return nullptr;

    SoundObject* object = new (std::nothrow) SoundObject{
        .wave_data = data,
        .wave_size = size,
        .buffer_count = count,
        .current_buffer = 0,
        .buffers = new (std::nothrow) SoundBuffer*[count](),
    };
    // Destroy accepts a null object and a null array, so one call covers both failed allocations.
    // The array starts zeroed, which lets a half-built object be destroyed as well.
    if (object == nullptr || object->buffers == nullptr) {
        sound_object_destroy(object);
        return nullptr;
    }
    // Buffer 0 may stay null: the object then exists and stays silent.
    object->buffers[0] = sound_buffer_load(sound_device, id);
    // The further buffers are duplicates of buffer 0, with a fresh load as the fallback. Unlike
    // buffer 0, none of them may be missing: one failure gives up the whole object.
    for (u32 i = 1; i < count; ++i) {
        SoundBuffer* copy = nullptr;
        if (ds_duplicate_buffer(sound_device, object->buffers[0], &copy) != 0 || copy == nullptr)
            copy = sound_buffer_load(sound_device, id);
        if (copy == nullptr) {
            sound_object_destroy(object);
            return nullptr;
        }
        object->buffers[i] = copy;
    }
    return object;
}

void sound_object_destroy(SoundObject* object) {
    if (object == nullptr) return;
    if (object->buffers != nullptr) {
        for (u32 i = 0; i < object->buffer_count; ++i)
            if (object->buffers[i] != nullptr) ds_release_buffer(object->buffers[i]);
        delete[] object->buffers;
    }
    delete object;
}

static u32 buffer_status(SoundBuffer* buffer) {
    u32 status = 0;
    // A status that can't be read counts as neither playing nor lost, so the buffer is used as it
    // is.
    if (ds_buffer_get_status(buffer, &status) != 0) status = 0;
    return status;
}

SoundBuffer* sound_object_next_buffer(SoundObject* object) {
    if (object == nullptr) return nullptr;
    SoundBuffer* buffer = object->buffers[object->current_buffer];
    if (buffer == nullptr) return nullptr;
    u32 status = buffer_status(buffer);
    // An idle current buffer is used again, and the index moves only when sounds overlap. With
    // three buffers and the last one playing, 2 becomes 3 and wraps to 0.
    if (status & SOUND_STATUS_PLAYING) {
        // One buffer: the new sound is dropped. Several: the next in turn,
        // cutting off its own sound when that one still plays.
        if (object->buffer_count == 1) return nullptr;
        object->current_buffer += 1;
        if (object->current_buffer == object->buffer_count) object->current_buffer = 0;
        buffer = object->buffers[object->current_buffer];
        status = buffer_status(buffer);
        if (status & SOUND_STATUS_PLAYING) {
            ds_buffer_stop(buffer);
            ds_buffer_set_position(buffer, 0);
        }
    }
    if (status & SOUND_STATUS_LOST) {
        // Restoring gives back the memory but not the samples, so the wave is copied in again
        // before playing.
        if (ds_buffer_restore(buffer) != 0) return nullptr;
        if (sound_buffer_fill(buffer, object->wave_data, object->wave_size) != 0) return nullptr;
    }
    return buffer;
}

s32 sound_object_play(SoundObject* object, u32 play_flags) {
    if (object == nullptr) return SOUND_FAILURE;
    // Looping is allowed only with a single buffer, where there is no turn to pass on.
    if ((play_flags & SOUND_PLAY_LOOPING) != 0 && object->buffer_count != 1) return SOUND_FAILURE;
    SoundBuffer* buffer = sound_object_next_buffer(object);
    if (buffer == nullptr) return SOUND_FAILURE;
    return ds_buffer_play(buffer, 0, 0, play_flags) == 0 ? 0 : SOUND_FAILURE;
}

s32 sound_object_stop(SoundObject* object) {
    if (object == nullptr) return SOUND_FAILURE;
    for (u32 i = 0; i < object->buffer_count; ++i) {
        // Buffer 0 can be null in an object that stays silent. The others are stopped and wound
        // back to the start, so the next play begins at the first sample.
        if (object->buffers[i] == nullptr) continue;
        ds_buffer_stop(object->buffers[i]);
        ds_buffer_set_position(object->buffers[i], 0);
    }
    return 0;
}
