// POSIX rename() replaces the target atomically, which is all the real
// service promises; nothing here is logged or faulted.
#include "../file_replace.h"

#include <cstdio>

s32 platform_replace_file(const char* source, const char* target) {
    return std::rename(source, target) == 0 ? 1 : 0;
}
