// Resources of a native module: the directory its build generated, found
// through the module handle.
#include "../module_resources.h"

#include <dlfcn.h>

#include <cctype>
#include <cstring>

#include "native_resource_directory.h"

namespace {

const NativeResourceDirectory* directory_of(ModuleHandle module) {
    // On Linux a null handle is RTLD_DEFAULT, so dlsym would search the whole process and could
    // return another module's directory.
    if (module == nullptr) return nullptr;
    auto* directory = static_cast<const NativeResourceDirectory*>(
        dlsym(module, NATIVE_RESOURCE_DIRECTORY_SYMBOL));
    // The symbol is found by name alone; the magic number is what shows that it really points at a
    // directory.
    return directory != nullptr && directory->magic == NATIVE_RESOURCE_MAGIC ? directory : nullptr;
}

// Resource names and type names compare without regard to case.
bool same_name(const char* a, const char* b) {
    for (; *a != '\0' && *b != '\0'; ++a, ++b) {
        if (std::toupper(static_cast<unsigned char>(*a)) != std::toupper(static_cast<unsigned char>(*b)))
            return false;
    }
    // At least one string has ended here, so they match only if both have: "WAVE" against "WAVES"
    // compares '\0' with 'S' and fails.
    return *a == *b;
}

// `wanted` may be a numeric id carried in the pointer value, so it must be tested before it is
// read as text. An id never matches a named entry, nor a name a numbered one.
bool matches(const char* wanted, const char* entry_name, std::uint32_t entry_id) {
    if (platform_resource_is_id(wanted))
        return entry_name == nullptr && entry_id == reinterpret_cast<std::uintptr_t>(wanted);
    return entry_name != nullptr && same_name(wanted, entry_name);
}

}  // namespace

ResourceHandle platform_find_resource(ModuleHandle module, const char* name, const char* type) {
    const NativeResourceDirectory* directory = directory_of(module);
    if (directory == nullptr || name == nullptr || type == nullptr) return nullptr;
    // The first entry matching both type and name wins, so a later duplicate is never reached.
    for (std::uint32_t i = 0; i < directory->count; ++i) {
        const NativeResourceEntry& entry = directory->entries[i];
        if (matches(type, entry.type_name, entry.type_id) && matches(name, entry.name, entry.id))
            return const_cast<NativeResourceEntry*>(&entry);
    }
    return nullptr;
}

// The handle is the directory entry itself, so loading allocates nothing, and the lock and size
// calls cast it back.
void* platform_load_resource(ModuleHandle /*module*/, ResourceHandle resource) { return resource; }

const void* platform_lock_resource(void* loaded) {
    return loaded != nullptr ? static_cast<const NativeResourceEntry*>(loaded)->data : nullptr;
}

u32 platform_sizeof_resource(ModuleHandle /*module*/, ResourceHandle resource) {
    return resource != nullptr ? static_cast<const NativeResourceEntry*>(resource)->size : 0;
}
