/*
 * Defines the ImportTable the host fills in and the module's default do-nothing init and deinit
 * routine.
 */
#include "module_exports.h"

extern "C" {
GAUGE_EXPORT ImportTableRecord ImportTable = {
    .table_id = IMPORT_TABLE_ID,
    .services = nullptr,
    .reserved = 0,
    .reserved2 = nullptr,
};
}

void GAUGE_CALL module_init_noop(void) {}
