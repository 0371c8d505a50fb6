// Artwork of the audio panel module: the face with its marker lamps and
// switches, the lamps lit, and the switches in their other positions
// (24-bit).
//
// Each icon replaces part of the face, so it is cut from the face drawn
// without its moving parts, with the part drawn in the icon's state. The
// corners below are where the gauge places its elements.
#include "art.h"
#include "art_common.h"

namespace {

constexpr int face_w = 479, face_h = 119;

struct LampSpot {
    int x, y, size;
    Rgb colour;
    const char* name;
};
// Left (outer marker, blue), middle (amber), right (inner, white).
constexpr LampSpot outer_lamp{39, 26, 23, paint::blue, "O"};
constexpr LampSpot middle_lamp{80, 25, 24, paint::amber, "M"};
constexpr LampSpot inner_lamp{124, 26, 23, rgb(0xE8ECF0), "I"};

constexpr Point marker_corner{30, 57};
constexpr double marker_x = 51, marker_y = 78;
constexpr Point test_normal_corner{84, 52};
constexpr Point test_test_corner{86, 64};
// The test switch stays where its two pictures overlap (86..99 across,
// 64..86 down), so that either picture covers the other position.
constexpr double test_x = 92.5, test_y = 76;

void base(Canvas& c) {
    radio_face(c, face_w, face_h);
    c.text_centred(92, 15, "MARKER BEACON", paint::grey, type::tiny);
    c.text_centred(20, 64, "ON", paint::white, type::tiny);
    c.text_centred(20, 95, "OFF", paint::white, type::tiny);
    c.text_centred(51, 106, "MKR", paint::white, type::small);
    c.text_centred(112, 68, "NORM", paint::grey, type::tiny);
    c.text_centred(112, 84, "TEST", paint::white, type::tiny);
    c.text_centred(92, 106, "LAMP", paint::white, type::small);

    // The audio selector: decoration beside the working parts.
    const char* names[] = {"COM1", "COM2", "NAV1", "NAV2", "ADF", "DME", "MKR", "SPKR"};
    c.text(180, 20, "AUDIO", paint::white, type::label);
    for (int i = 0; i < 8; ++i) {
        double x = 180 + i * 35;
        bezel(c, x - 1.5, 38.5, 31, 33, 1.5, 3, true);
        c.rounded_rect(x, 40, 28, 30, 2, [](Point p) { return mix(rgb(0x4A4E54), rgb(0x2A2C30), (p.y - 40) / 30); });
        c.rounded_rect(x + 8, 45, 12, 5, 1, i == 0 ? paint::green : rgb(0x1E3A24));
        c.text_centred(x + 14, 82, names[i], paint::white, type::tiny);
    }
}

void marker_lamp(Canvas& c, const LampSpot& l, bool lit) {
    lamp(c, l.x + l.size / 2.0, l.y + l.size / 2.0, l.size / 2.0 - 0.5, l.colour, lit, l.name);
}

void marker_switch(Canvas& c, bool on) { toggle_switch(c, marker_x, marker_y, 6.5, 14, on); }

// Normal is the lever up, test the lever down.
void test_switch(Canvas& c, bool test) { toggle_switch(c, test_x, test_y, 4.2, 9, !test); }

void face(Canvas& c, const BitmapRequest&) {
    base(c);
    for (const LampSpot& l : {outer_lamp, middle_lamp, inner_lamp}) marker_lamp(c, l, false);
    marker_switch(c, false);
    test_switch(c, false);
}

template <const LampSpot& Spot>
void lamp_lit(Canvas& c, const BitmapRequest&) {
    c.set_origin(Spot.x, Spot.y);
    base(c);
    marker_lamp(c, Spot, true);
}

void marker_on(Canvas& c, const BitmapRequest&) {
    c.set_origin(int(marker_corner.x), int(marker_corner.y));
    base(c);
    marker_switch(c, true);
}

void test_at_normal(Canvas& c, const BitmapRequest&) {
    c.set_origin(int(test_normal_corner.x), int(test_normal_corner.y));
    base(c);
    test_switch(c, false);
}

void test_at_test(Canvas& c, const BitmapRequest&) {
    c.set_origin(int(test_test_corner.x), int(test_test_corner.y));
    base(c);
    test_switch(c, true);
}

const ArtRegistration registrations[] = {
    {"audio_face", face},
    {"audio_lamp_inner_lit", lamp_lit<inner_lamp>},
    {"audio_lamp_middle_lit", lamp_lit<middle_lamp>},
    {"audio_lamp_outer_lit", lamp_lit<outer_lamp>},
    {"audio_marker_switch_on", marker_on},
    {"audio_test_switch_normal", test_at_normal},
    {"audio_test_switch_test", test_at_test},
};

}  // namespace
