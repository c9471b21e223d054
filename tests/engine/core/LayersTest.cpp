/*
 * Checks the two-way table between layer names and numbers, the bit masks built from them, and the
 * handing out of new numbers.
 */
#include <gtest/gtest.h>

#include "engine/core/Layers.h"

using namespace Engine;

TEST(Layers, TheGamesLayersHaveFixedNumbersAndMasks) {
    EXPECT_EQ(Layers::NameToLayer("Default"), 0);
    EXPECT_EQ(Layers::NameToLayer("UI"), 5);
    EXPECT_EQ(Layers::NameToLayer("PlayingField"), 8);
    EXPECT_EQ(Layers::NameToLayer("Placeable"), 9);
    EXPECT_EQ(Layers::NameToLayer("PlacementArea"), 10);
    EXPECT_EQ(Layers::NameToLayer("ForbiddenArea"), 11);
    EXPECT_EQ(Layers::NameToLayer("Canvas3DObject"), 12);
    EXPECT_EQ(Layers::NameToLayer("Player"), 13);
    EXPECT_EQ(Layers::NameToLayer("Opponent"), 14);
    EXPECT_EQ(Layers::NameToLayer("Nope"), -1);
    EXPECT_EQ(Layers::LayerToName(9), "Placeable");
    EXPECT_EQ(Layers::LayerToName(31), "");
    EXPECT_EQ(Layers::LayerToName(32), "");
    EXPECT_EQ(Layers::MaskOfNames({"PlacementArea", "ForbiddenArea"}), (1 << 10) | (1 << 11));
    // An unknown name adds no bit: Nope is left out, so the mask is just bit 0 for Default, which
    // is 1.
    EXPECT_EQ(Layers::MaskOfNames({"Nope", "Default"}), 1);
    EXPECT_EQ(Layers::MaskOf(31), static_cast<int>(0x80000000u));
}

TEST(Layers, DefiningANameTakesTheLowestFreeNumberOnce) {
    const int n = Layers::Define("TestOnlyLayer");
    // The fixed names above go up to 14, so a new name is expected at 15 or higher.
    EXPECT_GE(n, 15);
    EXPECT_EQ(Layers::Define("TestOnlyLayer"), n);
    EXPECT_EQ(Layers::NameToLayer("TestOnlyLayer"), n);
    EXPECT_EQ(Layers::Define("Placeable"), 9);
    EXPECT_EQ(Layers::Define(""), -1);
}
