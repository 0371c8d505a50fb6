// The services table the host writes into every module's ImportTable. Its
// operations carry no context, so each forwards to the current panel.
#include "panel.h"

namespace {

// Runs the call at once, before returning, which is why the lambdas below may capture their
// parameters by reference. With no current panel the operation does nothing, and the call's result
// is dropped.
template <class Call>
void on_panel(Call&& call) {
    if (Panel* panel = Panel::current()) call(*panel);
}

void GAUGE_CALL query(Element* root) { on_panel([&](Panel& p) { p.element_list_query(root); }); }
void GAUGE_CALL install(Element* root, ModuleHandle instance) {
    on_panel([&](Panel& p) { p.element_list_install(root, instance); });
}
void GAUGE_CALL initialize(Element* root) { on_panel([&](Panel& p) { p.element_list_initialize(root); }); }
void GAUGE_CALL update(Element* root) { on_panel([&](Panel& p) { p.element_list_update(root); }); }
void GAUGE_CALL generate(Element* root, u32 phase) {
    on_panel([&](Panel& p) { p.element_list_generate(root, phase); });
}
void GAUGE_CALL plot(Element* root) { on_panel([&](Panel& p) { p.element_list_plot(root); }); }
void GAUGE_CALL kill(Element* root) { on_panel([&](Panel& p) { p.element_list_kill(root); }); }
void GAUGE_CALL mouse_install(MouseRect* first, GaugeHeader* header, PixelPoint* size) {
    on_panel([&](Panel& p) { p.mouse_list_install(first, header, size); });
}
void GAUGE_CALL mouse_register(MouseRect* first, GaugeHeader* header) {
    on_panel([&](Panel& p) { p.mouse_list_register(first, header); });
}
void GAUGE_CALL mouse_unregister(MouseRect* first, GaugeHeader* header) {
    on_panel([&](Panel& p) { p.mouse_list_unregister(first, header); });
}
// Has a result to hand back, so it looks up the panel itself instead of using on_panel; without a
// panel the module gets 0.
s32 GAUGE_CALL window_toggle(u32 window_id) {
    Panel* panel = Panel::current();
    return panel != nullptr ? panel->panel_window_toggle(window_id) : 0;
}
void GAUGE_CALL key_event(u32 id, u32 value) { on_panel([&](Panel& p) { p.trigger_key_event(id, value); }); }
void GAUGE_CALL initialize_var(ModuleVar* var) { on_panel([&](Panel& p) { p.initialize_var(var); }); }
void GAUGE_CALL lookup_var(ModuleVar* var) { on_panel([&](Panel& p) { p.lookup_var(var); }); }

// Designated initializers must follow the order of the struct's members. The null slots hold no
// operation but keep later entries in place. The offsets in their names fit four-byte pointers:
// six operations from 0x60 lead to slot_0x78, and six more after it lead to slot_0x94.
HostServices services = {
    .slots_before_0x60 = {},
    .element_list_query = query,
    .element_list_install = install,
    .element_list_initialize = initialize,
    .element_list_update = update,
    .element_list_generate = generate,
    .element_list_plot = plot,
    .slot_0x78 = nullptr,
    .element_list_kill = kill,
    .mouse_list_install = mouse_install,
    .mouse_list_register = mouse_register,
    .mouse_list_unregister = mouse_unregister,
    .panel_window_toggle = window_toggle,
    .trigger_key_event = key_event,
    .slot_0x94 = nullptr,
    .initialize_var = initialize_var,
    .slot_0x9C = nullptr,
    .lookup_var = lookup_var,
};

}  // namespace

// Hands out the one static table, not a copy, so the pointer stays valid until the program ends
// and a change to an entry would reach each module that holds it.
HostServices* host_services_table() { return &services; }
