// The renderer, as the rooms above use it (native builds only). The room
// owns drawing: gauges drawn from the core's element states, the panel
// composed onto its screen in changed rectangles, placeholders, PNG files
// and the picture script commands. It offers:
//   panel_drawing.h   a panel's drawing: the painter bound to a panel
//   panel_image.h     composing the panel picture, see-through windows
//   png_file.h        PNG files read and written
//   canvas.h, text.h  plain drawing and text, for overlays on the picture
//   click_areas.h     gauges' click areas outlined on a picture
// Other rooms include this header only.
#pragma once

#include "canvas.h"
#include "click_areas.h"
#include "panel_drawing.h"
#include "panel_image.h"
#include "png_file.h"
#include "text.h"
