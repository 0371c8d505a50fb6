// The drawing routines a manifest names. Each module's artwork lives in its
// own file (art_<module>.cpp) and registers its routines by name with a
// static ArtRegistration table, so a module's pictures can be replaced by
// replacing that one file.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "canvas.h"

struct BitmapRequest {
    int id = 0;
    int width = 0;
    int height = 0;
    std::string label;  // empty when the manifest gives none
};

// Draws into a canvas of the requested size, filled with pure black
// beforehand (black may be shown as transparent by the host).
using BitmapArt = void (*)(Canvas& canvas, const BitmapRequest& request);

// Makes the samples of a wave: PCM, one channel, 22050 per second, 8 bits
// unsigned, silence at 128.
using WaveArt = std::vector<std::uint8_t> (*)();

struct ArtRegistration {
    ArtRegistration(const char* name, BitmapArt art);
    ArtRegistration(const char* name, WaveArt art);
};

BitmapArt find_bitmap_art(std::string_view name);  // null when unknown
WaveArt find_wave_art(std::string_view name);
// Every registered name, in name order (resgen --list-art).
std::vector<std::string> bitmap_art_names();
std::vector<std::string> wave_art_names();
