// Pictures and sounds a manifest takes from files of the module's own
// (`bitmap ... file "PATH"`, `wave ... file "PATH"`) rather than from the
// generator's drawings. Every file is read as possibly hostile: sizes and
// offsets are checked against its bytes, and a problem is an ArtError
// that says what is wrong with the file.
#pragma once

#include <string>

#include "canvas.h"
#include "encode.h"

// An uncompressed Windows bitmap file (BITMAPINFOHEADER or a later header;
// 8 bits with a palette, 24 or 32 bits), rows bottom-up or top-down, as
// the pixels it shows. Pure black stays "nothing here", as in a drawing.
Canvas read_bitmap_file(const std::string& path);

// A RIFF/WAVE file of PCM samples (1 or 2 channels, 8 or 16 bits,
// 8000 to 48000 per second), returned byte for byte as it is embedded.
Bytes read_wave_file(const std::string& path);
