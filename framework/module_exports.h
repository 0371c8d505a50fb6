// What a gauge module exports: exactly the data records Linkage and
// ImportTable, no function. Each module defines Linkage; the framework
// defines ImportTable.
#pragma once

#include "module_linkage.h"

extern "C" {
extern GAUGE_EXPORT ModuleLinkage Linkage;
extern GAUGE_EXPORT ImportTableRecord ImportTable;
}

// Module init and deinit: empty in every module, which keeps no state
// between loads.
void GAUGE_CALL module_init_noop(void);

// Defines the module's Linkage from its gauge headers, in order.
#define GAUGE_MODULE_LINKAGE(...)                                    \
    extern "C" {                                                     \
    GAUGE_EXPORT ModuleLinkage Linkage = {                           \
        .module_id = LINKAGE_MODULE_ID,                              \
        .module_init = module_init_noop,                             \
        .module_deinit = module_init_noop,                           \
        .reserved = {0, 0, 0},                                       \
        .gauge_headers = {__VA_ARGS__, nullptr},                     \
    };                                                               \
    }
