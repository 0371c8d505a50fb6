// What the ADF module's two gauges share: the receiver-on flag the radio's
// mode knob sets and the indicator reads, the two headers Linkage lists,
// and the bounded text writer of their string hooks.
#pragma once

#include "framework/gauge_records.h"

// 0 with the mode knob at off, 1 at positions 1 and 2.
extern s32 receiver_on;

extern v700::GaugeHeader adf_indicator_header;
extern v700::GaugeHeader adf_radio_header;

// Copies text into a string element's text_buffer, cut to its
// char_capacity: text wider than the box shows its leading characters.
void write_boxed_text(Element* string_element, const char* text);

// Show and hide by depth along the element chain below root.
