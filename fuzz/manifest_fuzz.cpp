// The resource generator's manifest reader on hostile text: a manifest or
// one ManifestError line naming the file. It reads a file, so the input is
// written to one first.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "tools/resgen/manifest.h"

namespace {
std::string path;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    path = "/tmp/manifest_fuzz." + std::to_string(getpid()) + ".res";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* input, std::size_t length) {
    if (length > (1u << 20)) return 0;
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return 0;
    std::fwrite(input, 1, length, file);
    std::fclose(file);
    try {
        Manifest manifest = read_manifest(path);
        for (const BitmapEntry& bitmap : manifest.bitmaps)
            if ((bitmap.art == nullptr && bitmap.file.empty()) || bitmap.width <= 0 || bitmap.height <= 0) __builtin_trap();
        for (const WaveEntry& wave : manifest.waves)
            if (wave.art == nullptr && wave.file.empty()) __builtin_trap();
    } catch (const ManifestError& error) {
        if (std::string(error.what()).rfind(path, 0) != 0) __builtin_trap();
    }
    return 0;
}
