// Unit stats and upgrade formulas: levels into hit points, damage, prices and
// drops, and card levels and unlocks routed to the stored keys.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "engine/core/Platform.h"
#include "engine/settings/StoredSettings.h"
#include "game/data/CardDataSO.h"
#include "game/data/PlaceableDataSO.h"
#include "game/foundations/PrefsCenter.h"
#include "game/managers/progression/StatsCalculator.h"
#include "support/ProgressionFixture.h"

using Corvalis::Scripts::Data::CardDataSO;
using Corvalis::Scripts::Data::PlaceableDataSO;
using Corvalis::Scripts::Data::UpgradeMultiplicatorsSO;
using Corvalis::Scripts::Managers::StatsCalculator;
using Corvalis::Scripts::Managers::UnitStatsManager;
using Corvalis::Scripts::Data::UnitType;
using Corvalis::Scripts::Utils::PrefsCenter;

namespace {

constexpr int64_t kInt64Max = std::numeric_limits<int64_t>::max();

// The worked examples of the rule with the construction defaults; several
// differ from a double-precision computation (gold 104 at level 1, not 105).
TEST(StatsCalculator, TheDefaultMultipliersGiveTheSinglePrecisionResults) {
    // Uses the defaults from construction and loads no content, so this test doesn't change when
    // the shipped data does.
    const UpgradeMultiplicatorsSO m;
    struct IntCase {
        int64_t base;
        float multiplicator;
        int level;
        int64_t expected;
    };
    // Level 0 gives the base itself, and fractions are dropped: 150 x 1.1^2 = 181.5 becomes 181. A
    // multiplier of 1 keeps the unlock price at 300.
    const IntCase ints[] = {
        {100, m.goldDrop, 0, 100},    {100, m.goldDrop, 1, 104},    {100, m.goldDrop, 2, 110},
        {100, m.goldDrop, 5, 127},    {100, m.goldDrop, 10, 162},   {50, m.gemDrop, 1, 51},
        {50, m.gemDrop, 4, 55},       {50, m.gemDrop, 10, 64},      {150, m.idlePrice, 1, 165},
        {150, m.idlePrice, 2, 181},   {150, m.activePrice, 5, 241}, {150, m.activePrice, 10, 389},
        {300, m.unlockPrice, 1, 300},
    };
    for (const IntCase& c : ints)
        EXPECT_EQ(StatsCalculator::GetCalculatedValueInt(c.base, c.multiplicator, c.level), c.expected)
            << c.base << " x " << c.multiplicator << "^" << c.level;
    // The odd digits are the single-precision results widened to double: 104.04 has no exact
    // float, and the nearest one is 104.03999328613281. The comparison is exact on purpose, so a
    // change of precision or of the order of the steps shows up.
    EXPECT_EQ(StatsCalculator::GetCalculatedValue(100.0f, m.hitpoints, 2), 104.03999328613281);
    EXPECT_EQ(StatsCalculator::GetCalculatedValue(100.0f, m.hitpoints, 10), 121.8994140625);
    EXPECT_EQ(StatsCalculator::GetCalculatedValue(10.0f, m.damage, 2), 11.024998664855957);
    EXPECT_EQ(StatsCalculator::GetCalculatedValue(10.0f, m.damage, 10), 16.288938522338867);
    EXPECT_EQ(StatsCalculator::GetCalculatedValue(9.5f, m.spawnCooldown, 10), 8.591630935668945)
        << "a multiplier below 1 shrinks";
}

TEST(StatsCalculator, AProductBeyondTheSixtyFourBitRangeSaturatesInsteadOfWrapping) {
    // 300 × 1.1^L first passes 2^63 at level 399 in single precision.
    EXPECT_LT(StatsCalculator::GetCalculatedValueInt(300, 1.1f, 398), kInt64Max);
    // The lower bound shows that level 398 is still a real product near the top of the range and
    // not a small or wrapped number.
    EXPECT_GT(StatsCalculator::GetCalculatedValueInt(300, 1.1f, 398), int64_t{4'000'000'000'000'000'000});
    EXPECT_EQ(StatsCalculator::GetCalculatedValueInt(300, 1.1f, 399), kInt64Max);
    // 1.1^5000 is far beyond the largest float, so the product is infinite before it is converted.
    EXPECT_EQ(StatsCalculator::GetCalculatedValueInt(300, 1.1f, 5000), kInt64Max) << "infinity";
    // A negative base runs off the other end and has to stop at the minimum, not at the maximum.
    EXPECT_EQ(StatsCalculator::GetCalculatedValueInt(-300, 1.1f, 5000), std::numeric_limits<int64_t>::min());
    // Converting NaN to an integer is undefined in C++, so it needs an answer of its own, which is
    // 0.
    EXPECT_EQ(StatsCalculator::FloorToInt64(std::nanf("")), 0);
    EXPECT_EQ(StatsCalculator::FloorToInt64(-0.5f), -1) << "floor, not truncation";
}

TEST(StatsCalculator, AnOpponentsLevelIsItsWavePlusTheWaveLimitBonus) {
    // The bonus is 0.6 x increment x (limit div increment - 1). Here 10 div 5 - 1 = 1 step gives
    // 0.6 x 5 = 3, and wave 7 becomes level 10.
    EXPECT_EQ(StatsCalculator::OpponentLevel(7, 10, 5), 10);
    EXPECT_EQ(StatsCalculator::OpponentLevel(1, 5, 5), 1) << "first limit: no bonus";
    EXPECT_EQ(StatsCalculator::OpponentLevel(3, 20, 5), 12) << "0.6 x 5 x 3 = 9";
    EXPECT_EQ(StatsCalculator::OpponentLevel(4, 10, 0), 4) << "no increment, no bonus (and no division by 0)";
    // One step gives 3, so wave 2 becomes level 5; a fractional 12 / 5 = 2.4 would give a bonus of
    // 4.2 instead.
    EXPECT_EQ(StatsCalculator::OpponentLevel(2, 12, 5), 5) << "integer division: 12 div 5 = 2";
}

class UnitStats : public ::testing::Test {
protected:
    Testing::Progression p;
    // Built from p, so p must stay declared first.
    UnitStatsManager* stats = p.MakeUnitStats();
};

// The shipped multipliers and bases, from a fresh card to the largest level
// the content allows (maxLevel), each value worked out independently with
// exact arithmetic rounded to single precision at each step.
TEST_F(UnitStats, ShippedContentLevelsGiveTheseHitPointsDamagePricesAndDrops) {
    // The rows below end at level 300, and the checks past the table rely on the clamp starting
    // exactly there.
    ASSERT_EQ(stats->Multiplicators().maxLevel, 300) << "the table ends at the content's largest level";
    struct Row {
        int level;
        double hitPoints;       // warrior base 100, x1.07 a level
        double damage;          // warrior base 10, x1.1 a level
        int64_t warriorPrice;   // idle and active, base 150
        int64_t cavalryPrice;   // base 300, the dearest card
        int64_t cavalryUnlock;  // base 900, unlock multiplier 1
        int64_t goldDrop;       // base 100
        int64_t gemDrop;        // base 50
    };
    // The cavalry price isn't always twice the warrior's, because each product is floored on its
    // own: at level 50 they are 35217 and 17608, not 35216. Level 299 is there to show that the
    // clamp doesn't start one level early.
    const Row rows[] = {
        {0, 100.0, 10.0, 150, 300, 900, 100, 50},
        {1, 107.00000762939453, 11.0, 165, 330, 900, 104, 51},
        {2, 114.49000549316406, 12.100000381469727, 181, 363, 900, 110, 52},
        {5, 140.25521850585938, 16.1051025390625, 241, 483, 900, 127, 56},
        {10, 196.71524047851562, 25.937431335449219, 389, 778, 900, 162, 64},
        {25, 542.743896484375, 108.34712219238281, 1625, 3250, 900, 338, 92},
        {50, 2945.709716796875, 1173.9097900390625, 17608, 35217, 900, 1146, 171},
        {100, 86772.0546875, 137806.421875, 2067096, 4134192, 900, 13150, 590},
        {200, 75293904.0, 1899060992.0, 28485914624, 56971829248, 900, 1729242, 6978},
        {299, 61059870720.0, 23791163932672.0, 356867456892928, 713734913785856, 900, 216568128, 80427},
        {300, 65334067200.0, 26170280116224.0, 392554205937664, 785108411875328, 900, 227396528, 82437},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE("level " + std::to_string(r.level));
        // Exact equality again, as the expected numbers are already rounded to single precision.
        EXPECT_EQ(stats->CalculateHitpoints(100.0f, r.level), r.hitPoints);
        EXPECT_EQ(stats->CalculateDamage(10.0f, r.level), r.damage);
        EXPECT_EQ(stats->CalculateIdlePrice(150, r.level), r.warriorPrice);
        EXPECT_EQ(stats->CalculateActivePrice(150, r.level), r.warriorPrice);
        EXPECT_EQ(stats->CalculateActivePrice(300, r.level), r.cavalryPrice);
        EXPECT_EQ(stats->CalculateUnlockPrice(900, r.level), r.cavalryUnlock);
        EXPECT_EQ(stats->CalculateGoldDrop(r.level), r.goldDrop);
        EXPECT_EQ(stats->CalculateGemDrop(r.level), r.gemDrop);
    }
    // Beyond the content's bound the formulas stay at its values.
    EXPECT_EQ(stats->CalculateActivePrice(300, 450), 785108411875328);
    // Level 100000 gives the same drop as level 300, since the level is clamped before the formula
    // is applied.
    EXPECT_EQ(stats->CalculateGoldDrop(100000), 227396528);
    EXPECT_EQ(stats->CalculateHitpoints(100.0f, 1000), 65334067200.0);
    EXPECT_EQ(p.h.log.Errors(), 0);
}

// The content's bound must stay below the first level where any shipped
// price or drop no longer fits in 64 bits.
TEST_F(UnitStats, TheLargestLevelTheContentAllowsKeepsEveryPriceAndDropInSixtyFourBits) {
    // Bases and multipliers are read from the loaded content, so a change to the data moves the
    // computed overflow level and this test notices it.
    const auto& m = stats->Multiplicators();
    const auto& economy = stats->Economy();
    struct Formula {
        const char* what;
        int64_t base;
        float multiplicator;
    };
    std::vector<Formula> formulas = {{"gold drop", economy.baseGoldDrop, m.goldDrop},
                                     {"gem drop", economy.baseGemDrop, m.gemDrop}};
    // Each card adds its own prices, so the search covers the dearest one without having to know
    // which it is.
    for (const char* card : {"warrior", "archer", "mage", "cavalry"}) {
        auto* record = p.Asset<CardDataSO>(std::string("data/cards/") + card + ".json");
        ASSERT_NE(record, nullptr);
        formulas.push_back({"idle price", record->UpgradePrice, m.idlePrice});
        formulas.push_back({"active price", record->UpgradePrice, m.activePrice});
        formulas.push_back({"unlock price", record->UnlockPrice, m.unlockPrice});
    }
    // 2^63 is a power of two and therefore exact as a float. The largest int64_t is not: it would
    // round up to this same value, so the first level that no longer fits is found with >= here.
    constexpr float kTwoTo63 = 9223372036854775808.0f;
    // Starts at the largest int, so the first overflow found replaces it; if nothing overflowed,
    // it would stay there and fail the check below.
    int firstOverflow = std::numeric_limits<int>::max();
    for (const Formula& f : formulas) {
        // The bound is needed because a multiplier of 1, as for unlock prices, never gets there
        // however high the level.
        for (int level = 0; level <= 10000; ++level) {
            // Looks at the float product before it becomes an integer, because the integer
            // functions saturate and would hide the overflow.
            if (StatsCalculator::ScaledFloat(static_cast<float>(f.base), f.multiplicator, level) >= kTwoTo63) {
                firstOverflow = std::min(firstOverflow, level);
                // Only the first overflowing level of each formula matters; the smallest of them
                // is kept across all formulas.
                break;
            }
        }
    }
    EXPECT_EQ(firstOverflow, 399) << "the dearest card's price (300 x 1.1^L) passes 2^63 first";
    // The clamp at 300 leaves 99 levels before the first overflow. Raising maxLevel to 399 or
    // beyond would make prices stick at the 64-bit maximum.
    EXPECT_LT(m.maxLevel, firstOverflow);
}

TEST_F(UnitStats, CardLevelsGoToTheirUnitTypesKeysAndOtherNumbersAreIgnored) {
    struct Keys {
        int unitType;
        const char* idleKey;
        const char* activeKey;
    };
    // Unit types 1 to 4 each have a key for the idle level and one for the active level.
    const Keys keys[] = {{1, "InfantryIdleLevel", "InfantryActiveLevel"},
                         {2, "ArcherIdleLevel", "ArcherActiveLevel"},
                         {3, "MageIdleLevel", "MageActiveLevel"},
                         {4, "CavalryIdleLevel", "CavalryActiveLevel"}};
    for (const Keys& k : keys) {
        EXPECT_EQ(stats->GetIdleLevel(k.unitType), 1) << "fresh card";
        // All eight values differ, 11 to 14 for idle and 21 to 24 for active, so a level written
        // to another type's key or to the wrong one of the pair can't pass.
        stats->SetIdleLevel(k.unitType, 10 + k.unitType);
        stats->SetActiveLevel(k.unitType, 20 + k.unitType);
        Engine::SettingsStore onDisk;
        // Opened anew for each type and read from the files, so a value still waiting in memory
        // would be missed and fail the check.
        onDisk.Open(Engine::StoredSettings::Directory());
        EXPECT_EQ(onDisk.GetInt(k.idleKey), 10 + k.unitType) << "stored before the setter returned";
        EXPECT_EQ(onDisk.GetInt(k.activeKey), 20 + k.unitType);
        EXPECT_EQ(stats->GetIdleLevel(k.unitType), 10 + k.unitType);
        EXPECT_EQ(stats->GetActiveLevel(k.unitType), 20 + k.unitType);
    }
    const auto before = Engine::StoredSettings::AllEntries();
    // Both neighbours of the valid range 1 to 4, a negative number and one far outside.
    for (int outside : {0, 5, -1, 99}) {
        stats->SetIdleLevel(outside, 3);
        stats->SetActiveLevel(outside, 3);
        // An unknown type reads as 0, which can't be mistaken for the level 1 of a fresh card.
        EXPECT_EQ(stats->GetIdleLevel(outside), 0);
        EXPECT_EQ(stats->GetActiveLevel(outside), 0);
    }
    // The ignored setters must not have created stray keys or changed the levels written above.
    EXPECT_EQ(Engine::StoredSettings::AllEntries(), before);
}

TEST_F(UnitStats, UnlockFlagsFollowTheFirstPlaceablesUnitTypeAndTheWarriorIsNotSupported) {
    const bool wasDev = Engine::Platform::IsDevelopmentBuild();
    Engine::Platform::SetDevelopmentBuild(true);  // the error channel speaks
    auto* archer = p.Asset<CardDataSO>("data/cards/archer.json");
    auto* warrior = p.Asset<CardDataSO>("data/cards/warrior.json");
    ASSERT_TRUE(archer && warrior);

    // Set to the opposite of the expected result, so the false below proves that the call wrote
    // the flag.
    archer->Unlocked = true;
    stats->GetCardUnlockState(archer);
    EXPECT_FALSE(archer->Unlocked) << "nothing stored: locked";
    archer->Unlocked = true;
    stats->SaveCardUnlockState(archer);
    EXPECT_TRUE(PrefsCenter::ArcherUnlocked());
    // Cleared in memory only, so the true that comes back must have been read from the store.
    archer->Unlocked = false;
    stats->GetCardUnlockState(archer);
    EXPECT_TRUE(archer->Unlocked);

    const auto before = Engine::StoredSettings::AllEntries();
    warrior->Unlocked = true;
    stats->GetCardUnlockState(warrior);
    stats->SaveCardUnlockState(warrior);
    EXPECT_TRUE(warrior->Unlocked) << "the warrior keeps its authored flag";
    // One report from the get and one from the save.
    EXPECT_EQ(p.h.log.Count("Warrior is not supported"), 2);
    EXPECT_EQ(Engine::StoredSettings::AllEntries(), before);

    CardDataSO empty;  // a card with no placeables is reported, not read past its end
    // The path is what the report names, so someone reading the log can find the bad card.
    empty.assetPath = "data/cards/broken.json";
    stats->GetCardUnlockState(&empty);
    EXPECT_TRUE(p.h.log.Contains("data/cards/broken.json"));
    Engine::Platform::SetDevelopmentBuild(wasDev);
}

}  // namespace
