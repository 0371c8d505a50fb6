#include "resource_walk.h"

#include <cstring>

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>

#include "platform/standin/native_resource_directory.h"
#include "host/core/core.h"
#endif

namespace {

// The top byte is widened to u32 first, because a value of 128 or more shifted by 24 would
// overflow an int. The bytes 24 08 00 00 (hex) give 2084.
u32 le32(const unsigned char* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<u32>(p[3]) << 24; }
unsigned le16(const unsigned char* p) { return p[0] | p[1] << 8; }

constexpr size_t RESOURCE_LIMIT = 65536;
constexpr size_t NAME_LIMIT = 256;

// Adds "MODULE: where: what" to the walk.
void defect(const ModuleFile& module, RecordWalk& walk, const std::string& where, const std::string& what) {
    walk.defects.push_back(printable(module.name()) + ": " + where + ": " + what);
}

}  // namespace

// Returns at the first problem met. Each size is checked against what remains before anything is
// read through it, so the caller only has to vouch for the size bytes it passes.
std::string wave_problem(const unsigned char* bytes, size_t size) {
    if (size < 12 || std::memcmp(bytes, "RIFF", 4) != 0 || std::memcmp(bytes + 8, "WAVE", 4) != 0)
        return "it is no RIFF/WAVE file";
    u32 riff_size = le32(bytes + 4);
    // The RIFF size counts from byte 8 and so includes the four bytes of "WAVE". For 52 bytes of
    // data, 44 is the largest accepted; a smaller one leaves trailing bytes unread.
    if (riff_size < 4 || riff_size > size - 8) return "its RIFF size " + std::to_string(riff_size) + " runs past its data";
    size_t end = 8 + size_t(riff_size);
    bool format = false, samples = false;
    for (size_t at = 12; at < end;) {
        if (end - at < 8) return "a chunk header runs past its RIFF size";
        std::string id(reinterpret_cast<const char*>(bytes + at), 4);
        u32 chunk = le32(bytes + at + 4);
        // Compared with what remains, not by adding chunk to at, so that a huge size cannot wrap
        // around. The test above has shown that at least 8 bytes are left.
        if (chunk > end - at - 8) return "its \"" + printable(id) + "\" chunk's size " + std::to_string(chunk) + " runs past its RIFF size";
        const unsigned char* body = bytes + at + 8;
        if (id == "fmt ") {
            // The fields read below reach up to byte 15 of the body.
            if (chunk < 16) return "its \"fmt \" chunk's size " + std::to_string(chunk) + " is below 16";
            unsigned tag = le16(body), channels = le16(body + 2), bits = le16(body + 14);
            if (tag != 1) return "its samples are not PCM (format " + std::to_string(tag) + ")";
            if (channels < 1 || channels > 2 || (bits != 8 && bits != 16))
                return "its PCM format is " + std::to_string(channels) + " channels of " + std::to_string(bits) + " bits";
            format = true;
        } else if (id == "data") {
            if (!format) return "its \"data\" chunk comes before \"fmt \"";
            samples = true;
        }
        // Chunks start on even offsets, so an odd size is followed by a pad byte: 5 bytes at
        // offset 12 put the next header at 26. A missing last pad leaves at one past end, which
        // ends the loop.
        at += 8 + size_t(chunk) + (chunk & 1);
    }
    if (!format || !samples) return "it has no \"fmt \" and \"data\" chunks";
    return "";
}

#if defined(_WIN32)

namespace {

struct Waves {
    std::vector<std::string> names;
    std::vector<WORD> ids;
};

// Called once for each wave. A name is either a number held in the pointer itself or a string,
// which is copied because the checks run after the enumeration. Returning false stops the listing
// once the limit is reached.
BOOL CALLBACK note_wave(HMODULE, LPCSTR, LPSTR name, LONG_PTR data) {
    auto* found = reinterpret_cast<Waves*>(data);
    if (IS_INTRESOURCE(name))
        found->ids.push_back(static_cast<WORD>(reinterpret_cast<std::uintptr_t>(name)));
    else
        found->names.push_back(std::string(name, strnlen(name, NAME_LIMIT)));
    return found->names.size() + found->ids.size() < RESOURCE_LIMIT;
}

}  // namespace

// The loader reads the resource directory itself; what the modules'
// sound code reads is each wave's bytes.
void walk_resources(const ModuleFile& module, RecordWalk& walk) {
    auto handle = static_cast<HMODULE>(module.handle());
    Waves waves;
    EnumResourceNamesA(handle, "WAVE", note_wave, reinterpret_cast<LONG_PTR>(&waves));
    auto check = [&](LPCSTR name, const std::string& shown) {
        HRSRC found = FindResourceA(handle, name, "WAVE");
        HGLOBAL loaded = found != nullptr ? LoadResource(handle, found) : nullptr;
        const void* bytes = loaded != nullptr ? LockResource(loaded) : nullptr;
        DWORD size = found != nullptr ? SizeofResource(handle, found) : 0;
        std::string where = "resources: wave " + shown;
        // A failed lookup or load leaves bytes null through the steps above, so it is reported
        // here too. The parser sees only bytes the image holds.
        if (bytes == nullptr || !module.image().holds(bytes, size)) {
            defect(module, walk, where, "its data does not lie wholly inside the module");
            return;
        }
        std::string why = wave_problem(static_cast<const unsigned char*>(bytes), size);
        if (!why.empty()) defect(module, walk, where, why);
    };
    for (const std::string& name : waves.names) check(name.c_str(), printable(name));
    for (WORD id : waves.ids) check(MAKEINTRESOURCEA(id), std::to_string(id));
}

#else

void walk_resources(const ModuleFile& module, RecordWalk& walk) {
    const ModuleImage& image = module.image();
    auto* directory = static_cast<const NativeResourceDirectory*>(dlsym(module.handle(), NATIVE_RESOURCE_DIRECTORY_SYMBOL));
    // A module without the symbol has no resource table, which is no defect.
    if (directory == nullptr) return;
    std::string where = "resources";
    // Place and alignment are settled before the first field of the directory is read.
    if (!image.holds(directory, sizeof *directory) || !aligned_for<NativeResourceDirectory>(directory)) {
        defect(module, walk, where, "the resource directory does not lie wholly inside the module");
        return;
    }
    if (directory->magic != NATIVE_RESOURCE_MAGIC || directory->count > RESOURCE_LIMIT) {
        defect(module, walk, where, "the resource directory is not one the build makes");
        return;
    }
    // With no entries the pointer is neither recorded nor checked, so it may be null.
    if (directory->count == 0) return;
    walk.pointers.push_back({&directory->entries, where + ": entries"});
    // The count was capped at 65536 above, which keeps this product from overflowing.
    if (!image.holds(directory->entries, directory->count * sizeof(NativeResourceEntry)) ||
        !aligned_for<NativeResourceEntry>(directory->entries)) {
        defect(module, walk, where, "entries does not lie wholly inside the module");
        return;
    }
    for (u32 i = 0; i < directory->count; ++i) {
        const NativeResourceEntry& entry = directory->entries[i];
        std::string at = where + ": entry " + std::to_string(i);
        bool sound = true;
        // Takes the field by reference, since the walk records the address where the pointer is
        // stored, not that of a local copy. A null text is allowed and is not recorded.
        auto text = [&](const char* const& field, const char* name) {
            if (field == nullptr) return;
            walk.pointers.push_back({&field, at + ": " + name});
            size_t room = image.readable_from(field);
            // The terminator must come within the first 256 bytes and before readable memory ends:
            // with 10 bytes of room, only those 10 are searched.
            if (room == 0 || std::memchr(field, '\0', std::min(room, NAME_LIMIT)) == nullptr) {
                defect(module, walk, at, std::string(name) + " does not lie wholly inside the module");
                sound = false;
            }
        };
        text(entry.type_name, "type_name");
        text(entry.name, "name");
        walk.pointers.push_back({&entry.data, at + ": data"});
        if (!image.holds(entry.data, entry.size)) {
            defect(module, walk, at, "data does not lie wholly inside the module");
            continue;
        }
        // When either text failed its check, neither is read again: strcmp here and the name in
        // the defect line below both rely on a terminator having been found.
        if (!sound || entry.type_name == nullptr || std::strcmp(entry.type_name, "WAVE") != 0) continue;
        std::string why = wave_problem(entry.data, entry.size);
        if (!why.empty())
            defect(module, walk, at + " (wave " + (entry.name != nullptr ? printable(entry.name) : std::to_string(entry.id)) + ")", why);
    }
}

#endif
