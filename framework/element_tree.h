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
