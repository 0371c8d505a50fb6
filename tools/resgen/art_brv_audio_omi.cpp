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
constexpr LampSpot inner_lamp{124, 26, 23, paint::white, "I"};

constexpr Point marker_corner{30, 57};
constexpr double marker_x = 51, marker_y = 78;
constexpr Point test_normal_corner{84, 52};
constexpr Point test_test_corner{86, 64};
constexpr double test_x = 93, test_y = 77;

void base(Canvas& c) {
    plate(c, 0, 0, face_w, face_h, paint::radio);
    c.bevel(3, 3, face_w - 6, face_h - 6, shade(paint::radio, 0.6), shade(paint::radio, 1.4));
    for (Point p : {Point{9, 9}, Point{face_w - 9.0, 9}, Point{9, face_h - 9.0}, Point{face_w - 9.0, face_h - 9.0}})
        screw(c, p.x, p.y, 3.5);
    for (const LampSpot& l : {outer_lamp, middle_lamp, inner_lamp})
        c.text_centred(l.x + l.size / 2.0, 16, l.name, paint::white);
    c.text_centred(18, 62, "ON", paint::white, Font::small);
    c.text_centred(18, 96, "OFF", paint::white, Font::small);
    c.text_centred(51, 108, "MKR", paint::white, Font::small);
    c.text_centred(test_x, 97, "TEST", paint::white, Font::small);

    // The selector buttons of the audio panel: decoration only.
    const char* names[] = {"COM1", "COM2", "NAV1", "NAV2", "ADF", "DME", "MKR", "SPKR"};
    c.text(190, 14, "AUDIO", paint::white);
    for (int i = 0; i < 8; ++i) {
        int x = 180 + i * 35;
        c.rect(x, 40, 28, 30, paint::panel_dark);
        c.bevel(x, 40, 28, 30, paint::panel_light, paint::dark);
        c.rect(x + 8, 46, 12, 6, i == 0 ? paint::green : shade(paint::green, 0.3));
        c.text_centred(x + 14, 80, names[i], paint::white, Font::small);
    }
}

void marker_lamp(Canvas& c, const LampSpot& l, bool lit) {
    lamp(c, l.x + l.size / 2.0, l.y + l.size / 2.0, l.size / 2.0 - 0.5, l.colour, lit);
}

void marker_switch(Canvas& c, bool on) { toggle_switch(c, marker_x, marker_y, 7, 15, on); }

// Normal is the lever up, test the lever down; both stay inside the test
// picture, which is the smaller of the two.
void test_switch(Canvas& c, bool test) { toggle_switch(c, test_x, test_y, 4.5, 10, !test); }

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
