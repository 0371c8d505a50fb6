// Artwork of the eight two-position switch modules. Every size is derived
// from the picture's, since the modules share the routines: 33 x 56 and
// 50 x 58 toggles, a 38 x 38 rocker and a 55 x 44 primer.
//
// The switch pictures are complete (plate included) so that they look the
// same whether or not the host lets the plate show through black.
#include <algorithm>

#include "art.h"
#include "art_common.h"

namespace {

struct Layout {
    int label_h;
    double cx, cy;     // centre of the area below the label
    double mount_w, mount_h;
};

Layout layout(const BitmapRequest& r) {
    Layout l;
    l.label_h = std::max(9, r.height / 5);
    l.mount_w = r.width;
    l.mount_h = r.height - l.label_h;
    l.cx = r.width / 2.0;
    l.cy = l.label_h + l.mount_h / 2.0;
    return l;
}

void draw_plate(Canvas& c, const BitmapRequest& r) {
    Layout l = layout(r);
    plate(c, 0, 0, r.width, r.height, paint::panel);
    c.rect(2, l.label_h, r.width - 4, r.height - l.label_h - 2, paint::panel_dark);
    label_in_box(c, 1, 1, r.width - 2, l.label_h - 1, r.label, paint::white);
}

void toggle(Canvas& c, const BitmapRequest& r, bool on) {
    draw_plate(c, r);
    Layout l = layout(r);
    double nut = std::min(l.mount_w, l.mount_h) * 0.18;
    toggle_switch(c, l.cx, l.cy, nut, l.mount_h * 0.33, on);
}

void rocker(Canvas& c, const BitmapRequest& r, bool on) {
    draw_plate(c, r);
    Layout l = layout(r);
    int w = int(l.mount_w * 0.45), h = int(l.mount_h * 0.85);
    int x = int(l.cx - w / 2.0), y = int(l.cy - h / 2.0), half = h / 2;
    c.rect(x - 1, y - 1, w + 2, h + 2, paint::dark);
    // The pressed half sits deep and dark, the other stands out lit.
    Rgb raised = rgb(0x505458), pressed = rgb(0x222427);
    c.rect(x, y, w, half, on ? pressed : raised);
    c.rect(x, y + half, w, h - half, on ? raised : pressed);
    c.bevel(x, on ? y + half : y, w, on ? h - half : half, shade(raised, 1.5), shade(raised, 0.5));
    // "I" on the upper half, "O" on the lower; the upper glows when on.
    c.rect(int(l.cx) - 1, y + 3, 2, half - 6, on ? paint::amber : paint::grey);
    c.ring(l.cx, y + half + (h - half) / 2.0, (h - half) * 0.25, (h - half) * 0.25 - 1.5, paint::grey);
}

void primer(Canvas& c, const BitmapRequest& r, bool pushed) {
    draw_plate(c, r);
    Layout l = layout(r);
    double collar = std::min(l.mount_w, l.mount_h) * 0.4;
    c.disc(l.cx, l.cy, collar, paint::metal_dark);
    c.ring(l.cx, l.cy, collar, collar - 1.5, paint::grey);
    if (pushed) {
        // Flush with the collar, in its shadow.
        c.disc(l.cx, l.cy, collar * 0.72, rgb(0x202224));
        c.shaded_disc(l.cx, l.cy, collar * 0.62, rgb(0x56595e), rgb(0x2e3034));
    } else {
        // Pulled out: the bright shaft shows and the knob stands larger.
        c.disc(l.cx + 1, l.cy + 1, collar * 0.7, paint::metal);
        c.shaded_disc(l.cx - 1, l.cy - 1, collar * 0.85, rgb(0x8a8e94), rgb(0x3a3d42));
        c.disc(l.cx - collar * 0.35, l.cy - collar * 0.35, collar * 0.18, paint::white);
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
