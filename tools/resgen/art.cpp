/*
 * Keeps one map of names to routines for each kind of art. ArtRegistration's constructors fill
 * them, and the lookups choose the map by the routine's pointer type, so a bitmap and a wave may
 * share a name.
 */
#include "art.h"

#include <cstdio>
#include <cstdlib>
#include <map>

namespace {

// Function-local, so that registrations in other files may run first.
template <class Art>
std::map<std::string, Art, std::less<>>& registry() {
    static std::map<std::string, Art, std::less<>> arts;
    return arts;
}

template <class Art>
void add(const char* name, Art art) {
    if (!registry<Art>().emplace(name, art).second) {
        // Two art files claiming one name is a defect of the tool itself.
        std::fprintf(stderr, "resgen: art \"%s\" is registered twice\n", name);
        // Registrations run as static objects are built, before main could catch an exception.
        std::abort();
    }
}

template <class Art>
Art find(std::string_view name) {
    auto& arts = registry<Art>();
    // std::less<> lets the map compare a string_view directly, without building a string.
    auto it = arts.find(name);
    return it == arts.end() ? nullptr : it->second;
}

template <class Art>
std::vector<std::string> names() {
    std::vector<std::string> out;
    // The map iterates in key order, so the list needs no sorting.
    for (const auto& entry : registry<Art>()) out.push_back(entry.first);
    return out;
}

}  // namespace

ArtRegistration::ArtRegistration(const char* name, BitmapArt art) { add(name, art); }
ArtRegistration::ArtRegistration(const char* name, WaveArt art) { add(name, art); }

BitmapArt find_bitmap_art(std::string_view name) { return find<BitmapArt>(name); }
WaveArt find_wave_art(std::string_view name) { return find<WaveArt>(name); }
std::vector<std::string> bitmap_art_names() { return names<BitmapArt>(); }
std::vector<std::string> wave_art_names() { return names<WaveArt>(); }
