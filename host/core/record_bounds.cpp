#include "record_bounds.h"

ClickListRead read_click_list(const ModuleImage& image, const MouseRect* first, size_t limit, unsigned access) {
    ClickListRead read;
    if (!aligned_for<MouseRect>(first)) {
        read.problem = ClickListRead::Problem::misaligned;
        return read;
    }
    bool after_group_end = false;
    for (size_t i = 0; i < limit; ++i) {
        const MouseRect* entry = &first[i];
        read.at = i;
        if (!image.holds(entry, sizeof *entry, access)) {
            read.problem = ClickListRead::Problem::outside;
            return read;
        }
        u32 type = entry->entry_type;
        // Past its group end a list holds only its end: anything else is
        // the record after it, read as if it were the list's.
        if (type > MOUSE_GROUP_END || (after_group_end && type != MOUSE_LIST_END)) {
            read.problem = ClickListRead::Problem::unended;
            return read;
        }
        read.entries = i + 1;
        if (type == MOUSE_LIST_END) return read;
        after_group_end = type == MOUSE_GROUP_END;
    }
    read.problem = ClickListRead::Problem::too_long;
    read.at = limit;
    return read;
}
