// The two records a module exports, Linkage and ImportTable, by layout.
// The host includes this to read them; modules include module_exports.h.
#pragma once

#include "host_services.h"

#pragma pack(push, 4)

constexpr u32 LINKAGE_MODULE_ID = 0x13;
constexpr u32 IMPORT_TABLE_ID = 0x0F;

struct ModuleLinkage {
    u32 module_id;                          // 0x13
    void(GAUGE_CALL* module_init)(void);    // called by the host after binding
    void(GAUGE_CALL* module_deinit)(void);  // called by the host before unloading
    u32 reserved[3];
    GaugeHeader* gauge_headers[];           // in the module's gauge order, then null
};
GAUGE_ASSERT_OFFSET(ModuleLinkage, module_init, 4);
GAUGE_ASSERT_OFFSET(ModuleLinkage, module_deinit, 8);
GAUGE_ASSERT_OFFSET(ModuleLinkage, reserved, 12);
GAUGE_ASSERT_OFFSET(ModuleLinkage, gauge_headers, 24);

struct ImportTableRecord {
    u32 table_id;                // 0x0F
    HostServices* services;      // 0 in the module; the host writes it after loading
    u32 reserved;
    void* reserved2;
};
GAUGE_ASSERT_SIZE(ImportTableRecord, 16);
GAUGE_ASSERT_OFFSET(ImportTableRecord, services, 4);
GAUGE_ASSERT_OFFSET(ImportTableRecord, reserved, 8);
GAUGE_ASSERT_OFFSET(ImportTableRecord, reserved2, 12);

#pragma pack(pop)
