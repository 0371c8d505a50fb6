// What a gauge module exports: exactly the data records Linkage and
// ImportTable, no function. Each module defines Linkage; the framework
// defines ImportTable.
#pragma once

#include <initializer_list>

#include "module_linkage.h"

extern "C" {
extern GAUGE_EXPORT ImportTableRecord ImportTable;
}

// Module init and deinit: empty in every module, which keeps no state
// between loads.
void GAUGE_CALL module_init_noop(void);

#pragma pack(push, 4)

// Linkage as a module defines it: the fields of ModuleLinkage, with room
// for exactly the module's headers and the null after them (a flexible
// array cannot be initialised in C++).
template <std::size_t Slots>
struct ModuleLinkageDefinition {
    u32 module_id;
    void(GAUGE_CALL* module_init)(void);
    void(GAUGE_CALL* module_deinit)(void);
    u32 reserved[3];
    GaugeHeader* gauge_headers[Slots];
};

#pragma pack(pop)

static_assert(offsetof(ModuleLinkageDefinition<2>, module_init) == offsetof(ModuleLinkage, module_init));
static_assert(offsetof(ModuleLinkageDefinition<2>, module_deinit) == offsetof(ModuleLinkage, module_deinit));
static_assert(offsetof(ModuleLinkageDefinition<2>, reserved) == offsetof(ModuleLinkage, reserved));
static_assert(offsetof(ModuleLinkageDefinition<2>, gauge_headers) == offsetof(ModuleLinkage, gauge_headers));
GAUGE_ASSERT_SIZE(ModuleLinkageDefinition<2>, 32);

// The module's gauge headers as its Linkage lists them, then null; read
// from Linkage itself at every call.
GaugeHeader* const* module_gauge_headers(void);

// Defines the module's Linkage from its gauge headers, in order.
#define GAUGE_MODULE_LINKAGE(...) GAUGE_MODULE_LINKAGE_WITH(module_init_noop, module_init_noop, __VA_ARGS__)

// The same with init and deinit routines of the module's own (test modules).
#define GAUGE_MODULE_LINKAGE_WITH(init, deinit, ...)                                        \
    extern "C" {                                                                            \
    GAUGE_EXPORT ModuleLinkageDefinition<std::initializer_list<GaugeHeader*>{__VA_ARGS__, nullptr}.size()> \
        Linkage = {                                                                         \
            .module_id = LINKAGE_MODULE_ID,                                                 \
            .module_init = init,                                                            \
            .module_deinit = deinit,                                                        \
            .reserved = {0, 0, 0},                                                          \
            .gauge_headers = {__VA_ARGS__, nullptr},                                        \
    };                                                                                      \
    }                                                                                       \
    GaugeHeader* const* module_gauge_headers(void) { return Linkage.gauge_headers; }
