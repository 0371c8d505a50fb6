/*
 * Hands the marvik gauges' calls on to the matching host operations, with arguments and results
 * unchanged. The shared lifecycle routines reach the element list through it, click handlers send
 * key events and toggle windows through it, and code that needs a current reading refreshes its
 * variable through it.
 */
#include "host_forwarding.h"

#include "framework/host_calls.h"

void marvik_element_list_query(Element* root) { host_element_list_query(root); }
void marvik_element_list_install(Element* root, ModuleHandle module_instance) {
    host_element_list_install(root, module_instance);
}
void marvik_element_list_initialize(Element* root) { host_element_list_initialize(root); }
void marvik_element_list_update(Element* root) { host_element_list_update(root); }
void marvik_element_list_generate(Element* root, u32 phase) { host_element_list_generate(root, phase); }
void marvik_element_list_plot(Element* root) { host_element_list_plot(root); }
void marvik_element_list_kill(Element* root) { host_element_list_kill(root); }
s32 marvik_panel_window_toggle(u32 window_id) { return host_panel_window_toggle(window_id); }
void marvik_trigger_key_event(u32 key_event, u32 value) { host_trigger_key_event(key_event, value); }
void marvik_lookup_var(ModuleVar* var) { host_lookup_var(var); }
