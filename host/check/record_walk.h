// The walk over a module's records that comes before anything else reads
// them: every pointer, string and list they hold must lie wholly inside
// the module's image (records the host writes in its writable part,
// callbacks in its code). What does not is a defect, and is not followed.
#pragma once

#include <string>
#include <vector>

#include "host/core/core.h"

// One pointer field of the records, with its value set.
struct RecordPointer {
    const void* field;     // where the pointer is stored
    std::string name;      // as defects name it: "gauge \"T\": element 1: children[0]"
};

struct RecordWalk {
    std::vector<std::string> defects;      // "MODULE: where: what", in walk order
    std::vector<RecordPointer> pointers;   // every pointer field met, in walk order
    bool sound() const { return defects.empty(); }
};

// Everything reachable from Linkage and ImportTable, in the order check
// lists elements. When it is sound, check and inspect may read every
// record, string and list it reached, within the shared walk limits.
RecordWalk walk_module_records(const ModuleFile& module);

// What a version-610 install handed the host (its click-area list and the
// variables it bound), walked the same way, into walk.
void walk_installed(const ModuleFile& module, const std::string& gauge, const MouseRect* mouse_list,
                    const std::vector<ModuleVar*>& bound_vars, RecordWalk& walk);

