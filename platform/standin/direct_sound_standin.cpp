// DirectSound stand-in. A buffer plays from its Play until the start of
// the next host update cycle (looping ones until Stop), so two plays in
// one cycle meet a busy buffer. Each buffer keeps a play cursor: Play
// starts at it, a sound played to its end leaves it at 0 again, and a Stop
// while the sound plays leaves it half way through what was left (which
// SetCurrentPosition then rewinds or not). Buffers are numbered in creation
// order from 0, duplicates included; the numbering starts again once no
// device and no buffer is alive.
//
// Logged: "dsound create R" (R is 0 or the failure code as 0x%08X),
// "dsound play N", "dsound stop N", "dsound position N P" (SetCurrentPosition),
// "dsound lock N OFFSET BYTES" and "dsound unlock N LENGTH1 LENGTH2" (the
// regions handed back). A lock that runs past the end of the buffer wraps
// to its start in a second region, as the device's circular buffers do.
// Faults: dsound-create, dsound-cooperative, dsound-duplicate; dsound-lost,
// under which every buffer reports its memory lost once (at its next status
// query; until it is restored it neither plays nor locks, and restoring
// clears it); dsound-split-lock, under which every lock of more than one
// byte comes back in two regions, split half way, as a lock across the
// end of the ring would: a caller must fill both from the right places.
//
// Handles are checked against the live ones before use, as the real
// interfaces cannot be: a call with a released handle is logged as
// "dsound dead device" / "dsound dead buffer" and fails. Releasing a
// device releases its buffers too, as DirectSound does. An unlock must hand
// back the regions its lock gave ("dsound unlock mismatch" otherwise).
#include "../direct_sound.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "standin_control.h"

namespace {

constexpr s32 DS_OK = 0;
constexpr s32 DSERR_GENERIC = static_cast<s32>(0x80004005);
constexpr s32 DSERR_INVALIDPARAM = static_cast<s32>(0x80070057);
constexpr s32 DSERR_NODRIVER = static_cast<s32>(0x88780078);
constexpr s32 DSERR_BUFFERLOST = static_cast<s32>(0x88780096);
constexpr s32 DSERR_INVALIDCALL = static_cast<s32>(0x88780032);

// The format is read as its first 14 bytes (tag, channels, rate, byte
// rate, block alignment): all a wave's "fmt " chunk must hold. Bits per
// sample, for the audio sink, follow from the block alignment.
constexpr u32 FORMAT_READ_BYTES = 14;
constexpr u32 FORMAT_BYTES = 16;        // the PCM format handed to the audio sink
constexpr u32 DESCRIPTION_BYTES = 36;   // the 32-bit record, whatever the host's pointers

}  // namespace

struct SoundDevice {
    u32 cooperative_level;
};

struct SoundBuffer {
    SoundDevice* device;
    u32 number;
    std::shared_ptr<std::vector<u8>> samples;   // shared with duplicates
    u8 format[FORMAT_BYTES];
    u32 position;          // the play cursor
    bool started;
    bool looping;
    u32 started_in_cycle;
    bool lost;
    u32 lost_generation;   // the dsound-lost activation this buffer was last lost under
    bool locked;
    void* locked_regions[2];
    u32 locked_lengths[2];
};

namespace {

std::vector<std::unique_ptr<SoundDevice>> live_devices;
std::vector<std::unique_ptr<SoundBuffer>> live_buffers;
u32 next_buffer_number = 0;
// Counts activations of dsound-lost, seen from here, so that setting the
// fault again loses every buffer once more.
u32 lost_generation = 0;
bool lost_fault_seen = false;

const char* result_text(s32 result, char (&text)[16]) {
    if (result == 0)
        std::strcpy(text, "0");
    else
        std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(result));
    return text;
}

bool device_live(SoundDevice* device) {
    for (const auto& live : live_devices)
        if (live.get() == device) return true;
    if (device != nullptr) standin_log("dsound dead device");
    return false;
}

bool buffer_live(SoundBuffer* buffer) {
    for (const auto& live : live_buffers)
        if (live.get() == buffer) return true;
    if (buffer != nullptr) standin_log("dsound dead buffer");
    return false;
}

void restart_numbering_when_idle() {
    if (live_devices.empty() && live_buffers.empty()) next_buffer_number = 0;
}

// A sound that has played to its end stops there, its cursor back at 0.
bool playing(SoundBuffer& buffer) {
    if (buffer.started && !buffer.looping && buffer.started_in_cycle != standin_cycle()) {
        buffer.started = false;
        buffer.position = 0;
    }
    return buffer.started;
}

// The stand-in's own copy of the format: 14 bytes read, the bits per
// sample worked out from them.
void copy_format(u8 (&copy)[FORMAT_BYTES], const void* format) {
    std::memset(copy, 0, sizeof copy);
    std::memcpy(copy, format, FORMAT_READ_BYTES);
    const u32 channels = copy[2] | copy[3] << 8;
    const u32 block_align = copy[12] | copy[13] << 8;
    const u32 bits = channels != 0 ? 8 * block_align / channels : 0;
    copy[14] = static_cast<u8>(bits);
    copy[15] = static_cast<u8>(bits >> 8);
}

void note_lost_fault() {
    bool active = standin_fault_active(StandinFault::dsound_lost);
    if (active && !lost_fault_seen) ++lost_generation;
    lost_fault_seen = active;
}

SoundBuffer* add_buffer(SoundDevice* device, std::shared_ptr<std::vector<u8>> samples, const u8 (&format)[FORMAT_BYTES]) {
    auto buffer = std::make_unique<SoundBuffer>();
    buffer->device = device;
    buffer->number = next_buffer_number++;
    buffer->samples = std::move(samples);
    std::memcpy(buffer->format, format, FORMAT_BYTES);
    buffer->lost_generation = 0;
    live_buffers.push_back(std::move(buffer));
    return live_buffers.back().get();
}

void remove_buffer(SoundBuffer* buffer) {
    live_buffers.erase(std::find_if(live_buffers.begin(), live_buffers.end(),
                                    [&](const auto& live) { return live.get() == buffer; }));
}

}  // namespace

s32 ds_create(SoundDevice** device_out) {
    s32 result = DSERR_INVALIDPARAM;
    if (device_out != nullptr) {
        *device_out = nullptr;
        if (standin_fault_active(StandinFault::dsound_create)) {
            result = DSERR_NODRIVER;
        } else {
            live_devices.push_back(std::make_unique<SoundDevice>());
            *device_out = live_devices.back().get();
            result = DS_OK;
        }
    }
    char text[16];
    standin_log("dsound create %s", result_text(result, text));
    return result;
}

s32 ds_set_cooperative_level(SoundDevice* device, void* /*window*/, u32 level) {
    if (!device_live(device)) return DSERR_INVALIDPARAM;
    if (standin_fault_active(StandinFault::dsound_cooperative)) return DSERR_GENERIC;
    device->cooperative_level = level;
    return DS_OK;
}

s32 ds_create_buffer(SoundDevice* device, const SoundBufferDescription* description,
                     SoundBuffer** buffer_out) {
    if (buffer_out != nullptr) *buffer_out = nullptr;
    if (!device_live(device) || description == nullptr || buffer_out == nullptr) return DSERR_INVALIDPARAM;
    if (device->cooperative_level == 0) return DSERR_INVALIDCALL;
    if (description->size != DESCRIPTION_BYTES) return DSERR_INVALIDPARAM;
    if (description->format == nullptr || description->buffer_bytes == 0) return DSERR_INVALIDPARAM;
    auto samples = std::make_shared<std::vector<u8>>(description->buffer_bytes, 0);
    u8 format[FORMAT_BYTES];
    copy_format(format, description->format);
    *buffer_out = add_buffer(device, std::move(samples), format);
    return DS_OK;
}

s32 ds_duplicate_buffer(SoundDevice* device, SoundBuffer* original, SoundBuffer** buffer_out) {
    if (buffer_out != nullptr) *buffer_out = nullptr;
    if (!device_live(device) || !buffer_live(original) || buffer_out == nullptr) return DSERR_INVALIDPARAM;
    if (standin_fault_active(StandinFault::dsound_duplicate)) return DSERR_GENERIC;
    *buffer_out = add_buffer(device, original->samples, original->format);
    return DS_OK;
}

u32 ds_release_device(SoundDevice* device) {
    if (!device_live(device)) return 0;
    for (size_t i = live_buffers.size(); i-- > 0;)
        if (live_buffers[i]->device == device) live_buffers.erase(live_buffers.begin() + static_cast<long>(i));
    live_devices.erase(std::find_if(live_devices.begin(), live_devices.end(),
                                    [&](const auto& live) { return live.get() == device; }));
    restart_numbering_when_idle();
    return 0;
}

u32 ds_release_buffer(SoundBuffer* buffer) {
    if (!buffer_live(buffer)) return 0;
    remove_buffer(buffer);
    restart_numbering_when_idle();
    return 0;
}

s32 ds_buffer_get_status(SoundBuffer* buffer, u32* status_out) {
    if (status_out != nullptr) *status_out = 0;
    if (!buffer_live(buffer) || status_out == nullptr) return DSERR_INVALIDPARAM;
    note_lost_fault();
    if (standin_fault_active(StandinFault::dsound_lost) && buffer->lost_generation != lost_generation) {
        buffer->lost_generation = lost_generation;
        buffer->lost = true;
        buffer->started = false;
        buffer->position = 0;
        std::fill(buffer->samples->begin(), buffer->samples->end(), 0);
    }
    u32 status = 0;
    if (playing(*buffer)) status |= SOUND_STATUS_PLAYING;
    if (buffer->lost) status |= SOUND_STATUS_LOST;
    *status_out = status;
    return DS_OK;
}

s32 ds_buffer_play(SoundBuffer* buffer, u32 /*reserved*/, u32 /*priority*/, u32 flags) {
    if (!buffer_live(buffer)) return DSERR_INVALIDPARAM;
    if (buffer->lost) return DSERR_BUFFERLOST;
    buffer->started = true;
    buffer->looping = (flags & SOUND_PLAY_LOOPING) != 0;
    buffer->started_in_cycle = standin_cycle();
    standin_log("dsound play %u", buffer->number);
    const std::vector<u8>& samples = *buffer->samples;
    standin_emit_audio(buffer->format, samples.data() + buffer->position,
                       static_cast<std::uint32_t>(samples.size() - buffer->position));
    return DS_OK;
}

s32 ds_buffer_stop(SoundBuffer* buffer) {
    if (!buffer_live(buffer)) return DSERR_INVALIDPARAM;
    if (playing(*buffer)) {
        const u32 size = static_cast<u32>(buffer->samples->size());
        buffer->position += (size - buffer->position) / 2;
    }
    buffer->started = false;
    standin_log("dsound stop %u", buffer->number);
    return DS_OK;
}

s32 ds_buffer_set_position(SoundBuffer* buffer, u32 position) {
    if (!buffer_live(buffer)) return DSERR_INVALIDPARAM;
    standin_log("dsound position %u %u", buffer->number, position);
    if (position >= buffer->samples->size()) return DSERR_INVALIDPARAM;
    buffer->position = position;
    return DS_OK;
}

s32 ds_buffer_lock(SoundBuffer* buffer, u32 offset, u32 bytes, void** region1, u32* length1,
                   void** region2, u32* length2, u32 /*flags*/) {
    if (region1 != nullptr) *region1 = nullptr;
    if (length1 != nullptr) *length1 = 0;
    if (region2 != nullptr) *region2 = nullptr;
    if (length2 != nullptr) *length2 = 0;
    if (!buffer_live(buffer) || region1 == nullptr || length1 == nullptr) return DSERR_INVALIDPARAM;
    standin_log("dsound lock %u %u %u", buffer->number, offset, bytes);
    if (buffer->lost) return DSERR_BUFFERLOST;
    std::vector<u8>& samples = *buffer->samples;
    if (buffer->locked || offset >= samples.size() || bytes == 0 || bytes > samples.size())
        return DSERR_INVALIDPARAM;
    // Circular, as the device's buffers are: a lock past the end wraps.
    u32 first = std::min<u32>(bytes, static_cast<u32>(samples.size()) - offset);
    if (standin_fault_active(StandinFault::dsound_split_lock) && bytes > 1) first = std::min(first, bytes / 2);
    void* regions[2] = {samples.data() + offset, nullptr};
    u32 lengths[2] = {first, 0};
    if (first < bytes) {
        if (region2 == nullptr || length2 == nullptr) return DSERR_INVALIDPARAM;
        const u32 second_start = (offset + first) % static_cast<u32>(samples.size());
        regions[1] = samples.data() + second_start;
        lengths[1] = bytes - first;
        *region2 = regions[1];
        *length2 = lengths[1];
    }
    *region1 = regions[0];
    *length1 = lengths[0];
    buffer->locked = true;
    std::memcpy(buffer->locked_regions, regions, sizeof regions);
    std::memcpy(buffer->locked_lengths, lengths, sizeof lengths);
    return DS_OK;
}

s32 ds_buffer_unlock(SoundBuffer* buffer, void* region1, u32 length1, void* region2, u32 length2) {
    if (!buffer_live(buffer)) return DSERR_INVALIDPARAM;
    standin_log("dsound unlock %u %u %u", buffer->number, length1, length2);
    if (!buffer->locked) return DSERR_INVALIDCALL;
    buffer->locked = false;
    if (region1 != buffer->locked_regions[0] || length1 > buffer->locked_lengths[0] ||
        (length2 > 0 && region2 != buffer->locked_regions[1]) || length2 > buffer->locked_lengths[1]) {
        standin_log("dsound unlock mismatch");
        return DSERR_INVALIDPARAM;
    }
    return DS_OK;
}

s32 ds_buffer_restore(SoundBuffer* buffer) {
    if (!buffer_live(buffer)) return DSERR_INVALIDPARAM;
    buffer->lost = false;
    return DS_OK;
}

// For the player's tests: what is still alive.
extern "C" std::uint32_t standin_dsound_live_devices(void) {
    return static_cast<std::uint32_t>(live_devices.size());
}
extern "C" std::uint32_t standin_dsound_live_buffers(void) {
    return static_cast<std::uint32_t>(live_buffers.size());
}
