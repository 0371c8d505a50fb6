// The module's own ImportTable in place of the framework's, and constant:
// the host could not write its services address there.
#include "framework/module_linkage.h"

// extern: a constant has internal linkage otherwise. The Windows link
// folds read-only data into .data: a section of its own stays read only.
extern "C" GAUGE_EXPORT const ImportTableRecord ImportTable;
#if defined(_WIN32)
__attribute__((section(".rotable")))
#endif
const ImportTableRecord ImportTable = {.table_id = IMPORT_TABLE_ID, .services = nullptr, .reserved = 0,
                                       .reserved2 = nullptr};
