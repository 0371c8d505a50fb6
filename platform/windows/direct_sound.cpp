// The real DirectSound: DirectSoundCreate from dsound.dll, bound by
// ordinal 1 through the import library made from dsound.def, and the
// device and buffer interfaces called through their COM method tables.
// Only the methods used here are typed; the others keep their slots.
#include "../direct_sound.h"

#include <windows.h>

// Bound to the .def entry DirectSoundCreate@12, which imports ordinal 1.
extern "C" HRESULT __stdcall DirectSoundCreate(const GUID* device, void** sound_out, void* outer);

namespace {

using Slot = void*;

// A method is found by its position alone, so the order here is the binary contract.
// set_cooperative_level is slot 6, for instance, at byte 24 with 4-byte pointers; dropping an
// unused slot before it would make the call land on another method.
struct DeviceMethods {
    Slot query_interface;
    Slot add_ref;
    // COM methods on 32-bit Windows take the object as an explicit first stack argument and clean
    // up the stack themselves, hence __stdcall and the `self` parameter.
    ULONG(__stdcall* release)(SoundDevice* self);
    HRESULT(__stdcall* create_sound_buffer)(SoundDevice* self, const SoundBufferDescription* description,
                                            SoundBuffer** buffer_out, void* outer);
    Slot get_caps;
    HRESULT(__stdcall* duplicate_sound_buffer)(SoundDevice* self, SoundBuffer* original, SoundBuffer** buffer_out);
    HRESULT(__stdcall* set_cooperative_level)(SoundDevice* self, HWND window, DWORD level);
    Slot compact;
    Slot get_speaker_config;
    Slot set_speaker_config;
    Slot initialize;
};

// The same positional rule holds for buffers: get_status is slot 9, lock slot 11 and restore slot
// 20, the last.
struct BufferMethods {
    Slot query_interface;
    Slot add_ref;
    ULONG(__stdcall* release)(SoundBuffer* self);
    Slot get_caps;
    Slot get_current_position;
    Slot get_format;
    Slot get_volume;
    Slot get_pan;
    Slot get_frequency;
    HRESULT(__stdcall* get_status)(SoundBuffer* self, DWORD* status_out);
    Slot initialize;
    HRESULT(__stdcall* lock)(SoundBuffer* self, DWORD offset, DWORD bytes, void** region1, DWORD* length1,
                             void** region2, DWORD* length2, DWORD flags);
    HRESULT(__stdcall* play)(SoundBuffer* self, DWORD reserved, DWORD priority, DWORD flags);
    HRESULT(__stdcall* set_current_position)(SoundBuffer* self, DWORD position);
    Slot set_format;
    Slot set_volume;
    Slot set_pan;
    Slot set_frequency;
    HRESULT(__stdcall* stop)(SoundBuffer* self);
    HRESULT(__stdcall* unlock)(SoundBuffer* self, void* region1, DWORD length1, void* region2, DWORD length2);
    HRESULT(__stdcall* restore)(SoundBuffer* self);
};

// These catch a slot added or lost, but not two slots swapped, which leave the size unchanged.
static_assert(sizeof(DeviceMethods) == 11 * sizeof(void*), "IDirectSound has 11 methods");
static_assert(sizeof(BufferMethods) == 21 * sizeof(void*), "IDirectSoundBuffer has 21 methods");

// The value of E_INVALIDARG; its top bit is set, so as an s32 it is negative, like other failing
// HRESULTs.
constexpr s32 INVALID_ARGUMENT = static_cast<s32>(0x80070057);

}  // namespace

// A COM interface pointer points at its method table pointer.
struct SoundDevice {
    // Must stay the first member, since the object's memory begins with this pointer. DirectSound
    // allocates the objects; this code only holds pointers to them and must not create or copy
    // one.
    const DeviceMethods* methods;
};
struct SoundBuffer {
    const BufferMethods* methods;
};

s32 ds_create(SoundDevice** device_out) {
    if (device_out == nullptr) return INVALID_ARGUMENT;
    void* device = nullptr;
    // A null device GUID selects the default sound device. The result goes through a local so that
    // the caller gets a null pointer, not a leftover one, when creation fails.
    HRESULT result = DirectSoundCreate(nullptr, &device, nullptr);
    *device_out = result == 0 ? static_cast<SoundDevice*>(device) : nullptr;
    return result;
}

// The device is dereferenced unchecked here and in the calls below, so callers must pass only one
// that ds_create delivered and that has not been released.
s32 ds_set_cooperative_level(SoundDevice* device, void* window, u32 level) {
    return device->methods->set_cooperative_level(device, static_cast<HWND>(window), level);
}

s32 ds_create_buffer(SoundDevice* device, const SoundBufferDescription* description,
                     SoundBuffer** buffer_out) {
    // The final null means the buffer is not aggregated into another COM object.
    return device->methods->create_sound_buffer(device, description, buffer_out, nullptr);
}

s32 ds_duplicate_buffer(SoundDevice* device, SoundBuffer* original, SoundBuffer** buffer_out) {
    if (original == nullptr) return INVALID_ARGUMENT;
    return device->methods->duplicate_sound_buffer(device, original, buffer_out);
}

// Returns the reference count that remains; after 0 the pointer must not be used again.
u32 ds_release_device(SoundDevice* device) { return device->methods->release(device); }

u32 ds_release_buffer(SoundBuffer* buffer) { return buffer->methods->release(buffer); }

s32 ds_buffer_get_status(SoundBuffer* buffer, u32* status_out) {
    // DWORD is its own type (unsigned long), so the call fills a local that is then converted. It
    // starts at 0, which the caller sees if a failing call writes nothing; `status_out` must not
    // be null.
    DWORD status = 0;
    HRESULT result = buffer->methods->get_status(buffer, &status);
    *status_out = status;
    return result;
}

s32 ds_buffer_play(SoundBuffer* buffer, u32 reserved, u32 priority, u32 flags) {
    return buffer->methods->play(buffer, reserved, priority, flags);
}

s32 ds_buffer_stop(SoundBuffer* buffer) { return buffer->methods->stop(buffer); }

s32 ds_buffer_set_position(SoundBuffer* buffer, u32 position) {
    return buffer->methods->set_current_position(buffer, position);
}

s32 ds_buffer_lock(SoundBuffer* buffer, u32 offset, u32 bytes, void** region1, u32* length1,
                   void** region2, u32* length2, u32 flags) {
    // A lock running past the end of the buffer wraps to its start: 200 bytes at offset 900 of a
    // 1000-byte buffer give 100 bytes in region 1 and 100 in region 2. Both lengths start at 0, so
    // a failed call that leaves them alone reports empty regions. A caller that passes no region2
    // has its second length withheld too.
    DWORD first = 0, second = 0;
    HRESULT result = buffer->methods->lock(buffer, offset, bytes, region1, &first, region2,
                                           region2 != nullptr ? &second : nullptr, flags);
    if (length1 != nullptr) *length1 = first;
    if (length2 != nullptr) *length2 = second;
    return result;
}

// Takes back the pointers that ds_buffer_lock gave, with the number of bytes actually written to
// each region.
s32 ds_buffer_unlock(SoundBuffer* buffer, void* region1, u32 length1, void* region2, u32 length2) {
    return buffer->methods->unlock(buffer, region1, length1, region2, length2);
}

// Restoring brings back a lost buffer's memory but not its samples, so the caller has to write the
// sound again before playing it.
s32 ds_buffer_restore(SoundBuffer* buffer) { return buffer->methods->restore(buffer); }
