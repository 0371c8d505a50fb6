// Calls into the host. Each reads the services pointer from ImportTable at
// the moment of the call and goes through its slot; nothing keeps a copy.
#pragma once

#include "gauge_records.h"

void host_element_list_query(Element* root);
void host_element_list_install(Element* root, ModuleHandle module_instance);
void host_element_list_initialize(Element* root);
void host_element_list_update(Element* root);
void host_element_list_generate(Element* root, u32 phase);
void host_element_list_plot(Element* root);
void host_element_list_kill(Element* root);
void host_mouse_list_install(MouseRect* first, GaugeHeader* header, PixelPoint* background_size);
void host_mouse_list_register(MouseRect* first, GaugeHeader* header);
void host_mouse_list_unregister(MouseRect* first, GaugeHeader* header);
s32 host_panel_window_toggle(u32 window_id);
void host_trigger_key_event(u32 key_event, u32 value);
void host_initialize_var(ModuleVar* var);
void host_lookup_var(ModuleVar* var);
