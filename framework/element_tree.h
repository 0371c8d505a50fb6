// Showing and hiding elements by their depth along a gauge's element chain.
#pragma once

#include "gauge_records.h"

// The element reached from root by following the first child depth times,
// or null when a step meets a missing or empty child list.
Element* element_at_depth(Element* root, u32 depth);
void set_element_flags(Element* root, u32 depth, u32 bits);
void clear_element_flags(Element* root, u32 depth, u32 bits);

// The root element behind a header's root_slot.
inline Element* gauge_root(GaugeHeader* header) { return *header->root_slot; }

// Show and hide an element by its depth, with the hidden bit.
inline void show_element(Element* root, u32 depth) { clear_element_flags(root, depth, ELEMENT_HIDDEN); }
inline void hide_element(Element* root, u32 depth) { set_element_flags(root, depth, ELEMENT_HIDDEN); }
inline void show_element_if(Element* root, u32 depth, bool shown) {
    if (shown)
        show_element(root, depth);
    else
        hide_element(root, depth);
}
