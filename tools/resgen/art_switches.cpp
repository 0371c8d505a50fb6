// Artwork of the eight two-position switch modules. Every size is derived
// from the picture's, since the modules share the routines: 33 x 56 and
// 50 x 58 toggles, a 38 x 38 rocker and a 55 x 44 primer.
//
// The switch pictures are complete (plate included) so that they look the
// same whether or not the host lets the plate show through black. The
// plates have rounded corners, transparent round them.
#include <algorithm>
#include <cmath>

#include "art.h"
#include "art_common.h"

namespace {

struct Layout {
    int label_h;
    double cx, cy;  // centre of the area below the label
    double mount_w, mount_h;
};

Layout layout(const BitmapRequest& r) {
    Layout l;
    l.label_h = std::clamp(r.height / 5, 10, 14);
    l.mount_w = r.width;
    l.mount_h = r.height - l.label_h;
    l.cx = r.width / 2.0;
    l.cy = l.label_h + l.mount_h / 2.0;
    return l;
}

void draw_plate(Canvas& c, const BitmapRequest& r) {
    Layout l = layout(r);
    double w = r.width, h = r.height;
    c.set_matte(paint::panel_dark);
    c.rounded_rect(0, 0, w, h, 3.5, [h](Point p) { return mix(rgb(0x6A6E74), rgb(0x1E2024), p.y / h); });
    c.set_matte({});
    c.rounded_rect(1, 1, w - 2, h - 2, 2.5, [h](Point p) { return mix(rgb(0x45484E), rgb(0x33363A), p.y / h); });
    // The legend on a darker strip.
    c.rect(3, 2, r.width - 6, l.label_h - 2, rgb(0x202226));
    label_in_box(c, 3, 2, r.width - 6, l.label_h - 2, r.label, paint::white);
}

void toggle(Canvas& c, const BitmapRequest& r, bool on) {
    draw_plate(c, r);
    Layout l = layout(r);
    double nut = std::min(l.mount_w, l.mount_h) * 0.2;
    // ON and OFF stops marked beside the throw.
    c.line(l.cx + nut * 1.7, l.cy - l.mount_h * 0.3, l.cx + nut * 2.3, l.cy - l.mount_h * 0.3, 1.2, paint::white);
    c.line(l.cx + nut * 1.7, l.cy + l.mount_h * 0.3, l.cx + nut * 2.3, l.cy + l.mount_h * 0.3, 1.2, paint::grey);
    toggle_switch(c, l.cx, l.cy, nut, l.mount_h * 0.33, on);
}

void rocker(Canvas& c, const BitmapRequest& r, bool on) {
    draw_plate(c, r);
    Layout l = layout(r);
    double w = std::round(l.mount_w * 0.42), h = std::round(l.mount_h * 0.84);
    double x = std::round(l.cx - w / 2.0), y = std::round(l.cy - h / 2.0), half = std::round(h / 2);
    c.rounded_rect(x - 1.5, y - 1.5, w + 3, h + 3, 2.5, rgb(0x141518));
    // The pressed half sits deep and dark; the other stands out, lit from
    // above, its edge catching the light.
    Rgb raised = rgb(0x50545A), pressed = rgb(0x24262A);
    double top_h = half, bottom_y = y + half, bottom_h = h - half;
    c.rounded_rect(x, y, w, top_h, 1.5, [&](Point p) {
        return on ? mix(rgb(0x1A1B1E), pressed, (p.y - y) / top_h) : mix(rgb(0x6E7278), raised, (p.y - y) / top_h);
    });
    c.rounded_rect(x, bottom_y, w, bottom_h, 1.5, [&](Point p) {
        return on ? mix(raised, rgb(0x6E7278), (p.y - bottom_y) / bottom_h)
                  : mix(pressed, rgb(0x1A1B1E), (p.y - bottom_y) / bottom_h);
    });
    c.line(x + 1, bottom_y, x + w - 1, bottom_y, 1, on ? rgb(0x8A8E94) : rgb(0x101114));
    // "I" on the upper half, "O" on the lower; the upper glows amber when on.
    c.line(l.cx, y + 3, l.cx, y + top_h - 3, 1.6, on ? paint::amber : paint::grey);
    double ring_r = std::min(w, bottom_h) * 0.22;
    c.ring(l.cx, bottom_y + bottom_h / 2.0, ring_r, ring_r - 1.3, paint::grey);
}

void primer(Canvas& c, const BitmapRequest& r, bool pushed) {
    draw_plate(c, r);
    Layout l = layout(r);
    double collar = std::min(l.mount_w, l.mount_h) * 0.42;
    c.cone_disc(l.cx, l.cy, collar, rgb(0x70747A), 0.35);
    c.disc(l.cx, l.cy, collar * 0.78, rgb(0x141518));
    if (pushed) {
        // Flush with the collar, in its shadow.
        c.cone_disc(l.cx, l.cy, collar * 0.66, rgb(0x404348), 0.3);
        c.ring(l.cx, l.cy, collar * 0.66, collar * 0.58, rgb(0x2A2C30));
    } else {
        // Pulled out: the bright plunger shows and the knob stands larger,
        // throwing its shadow down to the right.
        c.darken(l.cx - collar, l.cy - collar, l.cx + collar + 4, l.cy + collar + 4,
                 [&](Point p) { return disc_distance(p, l.cx + 2.5, l.cy + 3, collar * 0.82) / 2.0; }, 0.55);
        c.disc(l.cx + 1, l.cy + 1.5, collar * 0.42, paint::metal);
        c.cone_disc(l.cx - 1, l.cy - 1.5, collar * 0.86, rgb(0x5C6066), 0.4);
        c.ring(l.cx - 1, l.cy - 1.5, collar * 0.86, collar * 0.78, rgb(0x7C8086));
        c.disc(l.cx - collar * 0.4, l.cy - collar * 0.45, collar * 0.16, rgb(0xD0D4D8));
    }
}

std::vector<std::uint8_t> switch_click() { return click_samples(1234, 3100.0, 55.0, 0x5EED1u); }

const ArtRegistration registrations[] = {
    {"switch_plate", [](Canvas& c, const BitmapRequest& r) { draw_plate(c, r); }},
    {"toggle_off", [](Canvas& c, const BitmapRequest& r) { toggle(c, r, false); }},
    {"toggle_on", [](Canvas& c, const BitmapRequest& r) { toggle(c, r, true); }},
    {"rocker_off", [](Canvas& c, const BitmapRequest& r) { rocker(c, r, false); }},
    {"rocker_on", [](Canvas& c, const BitmapRequest& r) { rocker(c, r, true); }},
    {"primer_off", [](Canvas& c, const BitmapRequest& r) { primer(c, r, false); }},
    {"primer_on", [](Canvas& c, const BitmapRequest& r) { primer(c, r, true); }},
    {"switch_click", switch_click},
};

}  // namespace
