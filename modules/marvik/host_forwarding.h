// The panel utility module's own way into the host: one forwarding routine
// per host operation it uses, each a plain pass-through.
#pragma once

#include "framework/gauge_records.h"

void marvik_element_list_query(Element* root);
void marvik_element_list_install(Element* root, ModuleHandle module_instance);
void marvik_element_list_initialize(Element* root);
void marvik_element_list_update(Element* root);
void marvik_element_list_generate(Element* root, u32 phase);
void marvik_element_list_plot(Element* root);
void marvik_element_list_kill(Element* root);
s32 marvik_panel_window_toggle(u32 window_id);
void marvik_trigger_key_event(u32 key_event, u32 value);
void marvik_lookup_var(ModuleVar* var);
