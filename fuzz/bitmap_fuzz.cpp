// The background-bitmap decoder on hostile .bmp files: decoded to a
// picture of the size it declares, or refused with a reason.
#include <cstdint>
#include <string>

#include "host/core/picture.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* input, std::size_t length) {
    if (length > (4u << 20)) return 0;
    std::string error;
    std::optional<Picture> picture = decode_bmp_file(input, length, &error);
    if (!picture) {
        if (error.empty()) __builtin_trap();
        return 0;
    }
    if (picture->width <= 0 || picture->height <= 0 ||
        picture->pixels.size() != static_cast<std::size_t>(picture->width) * picture->height)
        __builtin_trap();
    return 0;
}
