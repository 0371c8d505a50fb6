/*
 * Checks how an element is reached by its depth below a root, how flag bits are set and cleared at
 * that depth, and how a module variable's bytes read as numbers. The element tests each build
 * their own chain, so changes made in one never reach another.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "framework/element_tree.h"

namespace {

// A chain of three elements; the middle one starts with drawing bits set.
struct Chain {
    Element leaf{.kind = ELEMENT_ICON, .draw_flags = 0x3};
    // The lists point into the same object, so a copied chain would still lead to the original's
    // elements.
    Element* leaf_list[2] = {&leaf, nullptr};
    Element middle{.kind = ELEMENT_ICON, .children = leaf_list, .draw_flags = 0x4003};
    Element* middle_list[2] = {&middle, nullptr};
    Element root{.kind = ELEMENT_STATIC_IMAGE, .children = middle_list, .draw_flags = 0x1};
};

TEST(ElementAtDepth, FollowsTheFirstChildAndStopsAtTheEnd) {
    Chain chain;
    EXPECT_EQ(element_at_depth(&chain.root, 0), &chain.root);
    EXPECT_EQ(element_at_depth(&chain.root, 1), &chain.middle);
    EXPECT_EQ(element_at_depth(&chain.root, 2), &chain.leaf);
    EXPECT_EQ(element_at_depth(&chain.root, 3), nullptr);
    // The largest depth must end at the null child too, not wrap round or be taken as -1.
    EXPECT_EQ(element_at_depth(&chain.root, 0xFFFFFFFF), nullptr);
    EXPECT_EQ(element_at_depth(nullptr, 0), nullptr);
}

TEST(ElementAtDepth, AnEmptyChildListEndsTheWalkLikeANullOne) {
    Chain chain;
    Element* empty[1] = {nullptr};
    chain.middle.children = empty;
    EXPECT_EQ(element_at_depth(&chain.root, 2), nullptr);
}

// Each call is made twice: a toggle would undo itself, while setting gives 0x4003 | 0x40000000 =
// 0x40004003 both times.
TEST(ElementFlags, OnlyTheGivenBitsChange) {
    Chain chain;
    set_element_flags(&chain.root, 1, ELEMENT_HIDDEN);
    set_element_flags(&chain.root, 1, ELEMENT_HIDDEN);
    EXPECT_EQ(chain.middle.draw_flags, 0x40004003u);
    clear_element_flags(&chain.root, 1, ELEMENT_HIDDEN);
    clear_element_flags(&chain.root, 1, ELEMENT_HIDDEN);
    EXPECT_EQ(chain.middle.draw_flags, 0x4003u);
    EXPECT_EQ(chain.root.draw_flags, 0x1u);
    EXPECT_EQ(chain.leaf.draw_flags, 0x3u);
}

TEST(ElementFlags, ADepthPastTheChainChangesNothing) {
    Chain chain;
    set_element_flags(&chain.root, 3, ELEMENT_HIDDEN);
    // Clearing all bits would show on whichever element a walk past the end wrongly settled on.
    clear_element_flags(&chain.root, 7, 0xFFFFFFFF);
    EXPECT_EQ(chain.root.draw_flags, 0x1u);
    EXPECT_EQ(chain.middle.draw_flags, 0x4003u);
    EXPECT_EQ(chain.leaf.draw_flags, 0x3u);
}

TEST(ModuleVarViews, IntegerTokensSitInTheFirstFourBytes) {
    ModuleVar var{};
    // Little-endian, 00 12 00 00 is 0x1200; the 0xAA bytes would show if more than four were read.
    const unsigned char code[8] = {0x00, 0x12, 0, 0, 0xAA, 0xAA, 0xAA, 0xAA};
    std::memcpy(var.current, code, sizeof code);
    EXPECT_EQ(module_var_u32(&var), 0x1200u);
    EXPECT_EQ(module_var_s32(&var), 0x1200);
    double one = 1.0;
    std::memcpy(var.current, &one, sizeof one);
    EXPECT_EQ(module_var_f64(&var), 1.0);
}

}  // namespace
