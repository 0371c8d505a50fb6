// Lists of a module's records read in place, entry by entry, each entry
// found wholly inside the module before it is read: what check's walk,
// the host's pointer dispatch and the call trace all read a click-area
// list through.
#pragma once

#include "module_file.h"

struct ClickListRead {
    enum class Problem {
        none,
        outside,      // entry `at` does not lie wholly inside the module
        misaligned,   // the first entry is off its alignment
        unended,      // entry `at` follows the group end but is no end of list, or is no entry type at all
        too_long,     // no end of list within the limit
    };
    Problem problem = Problem::none;
    size_t at = 0;        // the entry the problem is at
    size_t entries = 0;   // entries read, the end of list included when sound
};

// The entries of the list from first, as far as they are sound.
ClickListRead read_click_list(const ModuleImage& image, const MouseRect* first, size_t limit,
                              unsigned access = ModuleImage::read);
