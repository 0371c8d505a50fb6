/*
 * Joins the lifecycle callbacks of a gauge header to the host's element-list operations, draw
 * going to the host's plot. Each call passes the first gauge's root element.
 */
#include "lifecycle_700.h"

#include "element_tree.h"
#include "host_calls.h"
#include "module_exports.h"

// Linkage must list at least one gauge, as the null that ends the list is not tested for.
static Element* first_gauge_root(void) { return gauge_root(module_gauge_headers()[0]); }

void GAUGE_CALL lifecycle_700_query(void) { host_element_list_query(first_gauge_root()); }
void GAUGE_CALL lifecycle_700_install(ModuleHandle module_instance) {
    host_element_list_install(first_gauge_root(), module_instance);
}
void GAUGE_CALL lifecycle_700_initialize(void) { host_element_list_initialize(first_gauge_root()); }
void GAUGE_CALL lifecycle_700_update(void) { host_element_list_update(first_gauge_root()); }
void GAUGE_CALL lifecycle_700_generate(u32 phase) { host_element_list_generate(first_gauge_root(), phase); }
void GAUGE_CALL lifecycle_700_draw(void) { host_element_list_plot(first_gauge_root()); }
void GAUGE_CALL lifecycle_700_kill(void) { host_element_list_kill(first_gauge_root()); }
