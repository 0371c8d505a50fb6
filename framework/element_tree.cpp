/*
 * Follows first children down a gauge's element chain to change one element's draw flags, and
 * copies a variable's raw bytes out as numbers.
 */
#include "element_tree.h"

#include <cstring>

Element* element_at_depth(Element* root, u32 depth) {
    Element* element = root;
    for (u32 step = 0; element != nullptr && step < depth; ++step) {
        element = element->children != nullptr ? element->children[0] : nullptr;
    }
    return element;
}

void set_element_flags(Element* root, u32 depth, u32 bits) {
    // A depth past the chain's end changes nothing.
    if (Element* element = element_at_depth(root, depth)) element->draw_flags |= bits;
}

void clear_element_flags(Element* root, u32 depth, u32 bits) {
    if (Element* element = element_at_depth(root, depth)) element->draw_flags &= ~bits;
}

f64 module_var_f64(const ModuleVar* var) {
    f64 value;
    // The bytes lie in a record packed at 4, so they may not be aligned for an f64; hence the
    // copy.
    std::memcpy(&value, var->current, sizeof value);
    return value;
}

u32 module_var_u32(const ModuleVar* var) {
    u32 value;
    std::memcpy(&value, var->current, sizeof value);
    return value;
}

s32 module_var_s32(const ModuleVar* var) {
    s32 value;
    std::memcpy(&value, var->current, sizeof value);
    return value;
}
