// The module's own resources: find, load, lock and size, as the Windows
// resource services give them. Names and types are strings, or small
// integer ids made with PLATFORM_RESOURCE_ID.
#pragma once

#include "../framework/gauge_abi.h"

using ResourceHandle = void*;

#define PLATFORM_RESOURCE_ID(id) (reinterpret_cast<const char*>(static_cast<std::uintptr_t>(static_cast<std::uint16_t>(id))))
#define PLATFORM_RESOURCE_BITMAP PLATFORM_RESOURCE_ID(2)
#define PLATFORM_RESOURCE_WAVE "WAVE"

inline bool platform_resource_is_id(const char* name) {
    return (reinterpret_cast<std::uintptr_t>(name) >> 16) == 0;
}

ResourceHandle platform_find_resource(ModuleHandle module, const char* name, const char* type);
void* platform_load_resource(ModuleHandle module, ResourceHandle resource);
const void* platform_lock_resource(void* loaded);
u32 platform_sizeof_resource(ModuleHandle module, ResourceHandle resource);
