// A module's resource manifest (resources/<module>/<deliverable>.res):
//
//   # comment
//   bitmap ID WIDTH HEIGHT BITS ART ["LABEL"]
//   bitmap ID WIDTH HEIGHT BITS file "PATH.bmp"
//   wave NAME_OR_ID ART [fact]
//   wave NAME_OR_ID file "PATH.wav"
//
// ART names one of the generator's drawings; "file" takes the picture or
// the sound from a file instead, PATH relative to the manifest's folder (a
// bitmap of exactly WIDTH x HEIGHT, encoded at BITS; a PCM wave, embedded
// as it is). docs/writing-a-gauge.md describes every field.
//
// BITS is 24, or 8 for a 256-colour palette, or 8:N for a palette of N
// colours. A wave is named by letters and digits starting with a letter
// (kept in upper case, as Windows compares resource names) or by a decimal
// id; "fact" adds a fact chunk between "fmt " and "data".
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include "art.h"

struct BitmapEntry {
    int line = 0;
    int id = 0;
    int width = 0;
    int height = 0;
    int bits = 0;          // 8 or 24
    int palette_size = 0;  // 8-bit only
    std::string art_name;
    BitmapArt art = nullptr;   // null when the picture is a file
    std::string label;
    std::string file;          // the picture's file, as the manifest's folder resolves it
};

struct WaveEntry {
    int line = 0;
    std::string name;  // upper case; empty when the wave has an id
    int id = 0;
    std::string art_name;
    WaveArt art = nullptr;     // null when the sound is a file
    bool fact_chunk = false;
    std::string file;
};

struct Manifest {
    std::string path;
    std::vector<BitmapEntry> bitmaps;
    std::vector<WaveEntry> waves;
};

// what() is one line: "path:line: problem" (or "path: problem").
struct ManifestError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

Manifest read_manifest(const std::string& path);
