// The module's Linkage and its one set of lifecycle routines.
#include "framework/element_tree.h"
#include "framework/module_exports.h"
#include "host_forwarding.h"
#include "marvik.h"

// Read through Linkage at every call, whichever header the host took the
// routine from.
static Element* first_gauge_root(void) { return gauge_root(module_gauge_headers()[0]); }

void GAUGE_CALL marvik_query(void) { marvik_element_list_query(first_gauge_root()); }
void GAUGE_CALL marvik_install(ModuleHandle module_instance) {
    marvik_element_list_install(first_gauge_root(), module_instance);
}
void GAUGE_CALL marvik_initialize(void) { marvik_element_list_initialize(first_gauge_root()); }
void GAUGE_CALL marvik_update(void) { marvik_element_list_update(first_gauge_root()); }
void GAUGE_CALL marvik_generate(u32 phase) { marvik_element_list_generate(first_gauge_root(), phase); }
void GAUGE_CALL marvik_draw(void) { marvik_element_list_plot(first_gauge_root()); }
void GAUGE_CALL marvik_kill(void) { marvik_element_list_kill(first_gauge_root()); }

GAUGE_MODULE_LINKAGE(&trim_header.header, &fuel_selector_header.header, &toggle_yoke_header.header,
                     &toggle_gps_header.header, &toggle_down_header.header, &compass_header.header,
                     &starter_header.header, &flaps_header.header, &toggle_compass_header.header)
