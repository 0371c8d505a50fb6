// The PE reader on hostile bytes: an image or a PeError, never a read
// outside the bytes; every resource found is one the image holds; the
// version resource read the same way.
#include <cstdint>
#include <vector>

#include "tools/pe_check/pe_image.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* input, std::size_t length) {
    if (length > (4u << 20)) return 0;
    std::vector<std::uint8_t> bytes(input, input + length);
    try {
        PeImage image = PeImage::parse(bytes);
        for (const PeResource& resource : image.resources)
            if (image.find_resource(resource.type, resource.name) == nullptr) __builtin_trap();
        if (image.entry_code.size() > 16) __builtin_trap();
        version_of(image);
    } catch (const PeError&) {
    }
    return 0;
}
