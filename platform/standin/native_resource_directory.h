// How a native module carries its resources: a directory the build
// generates into the module, found through the module handle under the
// symbol below. Bitmaps hold the DIB (info header, palette, bits) without
// the file header, as Windows keeps type-2 resources; waves the whole file.
#pragma once

#include <cstdint>

constexpr std::uint32_t NATIVE_RESOURCE_MAGIC = 0x53455247;  // "GRES"

struct NativeResourceEntry {
    const char* type_name;     // null when the type is a numeric id
    std::uint32_t type_id;
    const char* name;          // null when the name is a numeric id; upper case
    std::uint32_t id;
    const unsigned char* data;
    std::uint32_t size;
};

struct NativeResourceDirectory {
    std::uint32_t magic;
    std::uint32_t count;
    const NativeResourceEntry* entries;
};

#define NATIVE_RESOURCE_DIRECTORY_SYMBOL "gauge_resource_directory"
