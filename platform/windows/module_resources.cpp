/*
 * Passes resource lookups straight to Win32: find gives a handle, which load turns into a loaded
 * block for lock, and which sizeof measures, with the same module throughout.
 */
#include "../module_resources.h"

#include <windows.h>

ResourceHandle platform_find_resource(ModuleHandle module, const char* name, const char* type) {
    return FindResourceA(static_cast<HMODULE>(module), name, type);
}

void* platform_load_resource(ModuleHandle module, ResourceHandle resource) {
    return LoadResource(static_cast<HMODULE>(module), static_cast<HRSRC>(resource));
}

// Nothing unlocks or frees: the bytes stay mapped while their module is loaded.
const void* platform_lock_resource(void* loaded) { return LockResource(static_cast<HGLOBAL>(loaded)); }

u32 platform_sizeof_resource(ModuleHandle module, ResourceHandle resource) {
    return SizeofResource(static_cast<HMODULE>(module), static_cast<HRSRC>(resource));
}
