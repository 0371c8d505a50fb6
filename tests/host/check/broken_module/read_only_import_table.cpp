// The module's own ImportTable in place of the framework's, and constant:
// the host could not write its services address there.
#include "framework/module_linkage.h"

// extern: a constant has internal linkage otherwise. The Windows link
// folds read-only data into .data: a section of its own stays read only.
// Room after the table: under the sanitizers the framework's definition,
// which this one displaces, still has the bytes past its size poisoned,
// and they must not be the module's other constants.
struct ReadOnlyImportTable {
    ImportTableRecord table;
    char room[64];
};
extern "C" GAUGE_EXPORT const ReadOnlyImportTable ImportTable;
#if defined(_WIN32)
__attribute__((section(".rotable")))
#endif
const ReadOnlyImportTable ImportTable = {
    .table = {.table_id = IMPORT_TABLE_ID, .services = nullptr, .reserved = 0, .reserved2 = nullptr}, .room = {}};
