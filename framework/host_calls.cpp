/*
 * Forwards each host operation that gauge code uses to its slot in the table behind
 * ImportTable.services, with the arguments unchanged. The pointer is null in a freshly loaded
 * module and is not tested here, so none of these functions may run until the host has written it.
 * They hold no state of their own.
 */
#include "host_calls.h"

#include "module_exports.h"

void host_element_list_query(Element* root) { ImportTable.services->element_list_query(root); }
void host_element_list_install(Element* root, ModuleHandle module_instance) {
    ImportTable.services->element_list_install(root, module_instance);
}
void host_element_list_initialize(Element* root) { ImportTable.services->element_list_initialize(root); }
void host_element_list_update(Element* root) { ImportTable.services->element_list_update(root); }
void host_element_list_generate(Element* root, u32 phase) {
    ImportTable.services->element_list_generate(root, phase);
}
void host_element_list_plot(Element* root) { ImportTable.services->element_list_plot(root); }
void host_element_list_kill(Element* root) { ImportTable.services->element_list_kill(root); }
void host_mouse_list_install(MouseRect* first, GaugeHeader* header, PixelPoint* background_size) {
    ImportTable.services->mouse_list_install(first, header, background_size);
}
void host_mouse_list_register(MouseRect* first, GaugeHeader* header) {
    ImportTable.services->mouse_list_register(first, header);
}
void host_mouse_list_unregister(MouseRect* first, GaugeHeader* header) {
    ImportTable.services->mouse_list_unregister(first, header);
}
// The only forwarder with a result: the host's value goes back to the caller as it is. The others
// return nothing, so their callers cannot learn of a failure from them.
s32 host_panel_window_toggle(u32 window_id) { return ImportTable.services->panel_window_toggle(window_id); }
void host_trigger_key_event(u32 key_event, u32 value) {
    ImportTable.services->trigger_key_event(key_event, value);
}
void host_initialize_var(ModuleVar* var) { ImportTable.services->initialize_var(var); }
void host_lookup_var(ModuleVar* var) { ImportTable.services->lookup_var(var); }
