// Saved state: the stored keys, their defaults and their formats.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <string>

#include "engine/settings/StoredSettings.h"
#include "game/foundations/PrefsCenter.h"
#include "support/Harness.h"

using Corvalis::Scripts::Utils::PrefsCenter;
using Engine::StoredSettings;

namespace {

// Checks saved state from two sides: through the PrefsCenter getters, and through a second store
// that reads the same directory. Each test opens the static store on its own temporary directory
// and closes it in TearDown, so no saved value passes from one test to the next. Setters are
// expected to flush before returning, which is why the disk can be read right after a call.
class SavedState : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(StoredSettings::Open(dir.path())); }
    void TearDown() override { StoredSettings::Close(); }
    // The store as the next run of the game would find it on disk.
    int32_t OnDisk(const std::string& key, int32_t missing = -777) {
        // A separate store sees only what reached the disk. A value that was set but not flushed
        // would come back as the previous one, or as the missing marker if the key was never
        // written.
        Engine::SettingsStore next;
        next.Open(dir.path());
        return next.GetInt(key, missing);
    }
    Testing::TempDir dir;
};

TEST_F(SavedState, AFreshInstallReadsTheDefaults) {
    EXPECT_FALSE(PrefsCenter::TutorialPassed());
    EXPECT_EQ(PrefsCenter::Gold(), 0);
    EXPECT_EQ(PrefsCenter::Gems(), 0);
    const std::function<int()> levels[] = {
        PrefsCenter::InfantryActiveLevel, PrefsCenter::InfantryIdleLevel, PrefsCenter::ArcherActiveLevel,
        PrefsCenter::ArcherIdleLevel,     PrefsCenter::MageActiveLevel,   PrefsCenter::MageIdleLevel,
        PrefsCenter::CavalryActiveLevel,  PrefsCenter::CavalryIdleLevel,  PrefsCenter::Wave,
    };
    for (const auto& level : levels) EXPECT_EQ(level(), 1);
    EXPECT_FALSE(PrefsCenter::ArcherUnlocked());
    EXPECT_FALSE(PrefsCenter::MageUnlocked());
    EXPECT_FALSE(PrefsCenter::CavalryUnlocked());
    EXPECT_EQ(PrefsCenter::MaxWave(), 5);
    // Getters must not save the defaults they return, or a later change of a default would not
    // reach players who had merely started the game.
    EXPECT_TRUE(StoredSettings::Keys().empty()) << "reading writes nothing";
}

struct LongCase {
    int64_t value;
    int32_t low;
    int32_t high;
};

// The low half keeps the bottom 32 bits and the high half the rest, both stored as signed
// integers. 5,000,000,000 is 1 times 4,294,967,296 plus 705,032,704. 3,000,000,000 fits in the low
// half alone, but its top bit is set, so it is stored as -1,294,967,296 with a high half of 0.
TEST_F(SavedState, SixtyFourBitValuesAreStoredAsTwoHalvesAndReadBackExactly) {
    const LongCase cases[] = {
        {6000, 6000, 0},
        {5'000'000'000, 705032704, 1},
        {3'000'000'000, -1294967296, 0},
        {-1, -1, -1},
        {std::numeric_limits<int64_t>::min(), 0, std::numeric_limits<int32_t>::min()},
        {std::numeric_limits<int64_t>::max(), -1, std::numeric_limits<int32_t>::max()},
    };
    for (const LongCase& c : cases) {
        PrefsCenter::SetGold(c.value);
        EXPECT_EQ(PrefsCenter::Gold(), c.value);
        EXPECT_EQ(OnDisk("Gold_lowBits"), c.low) << c.value << ": flushed before the setter returned";
        EXPECT_EQ(OnDisk("Gold_highBits"), c.high) << c.value;
    }
    PrefsCenter::SetGems(42);
    EXPECT_EQ(PrefsCenter::Gems(), 42);
    // Gold still holds the last table value, so writing Gems touched neither of its halves.
    EXPECT_EQ(PrefsCenter::Gold(), std::numeric_limits<int64_t>::max());
}

TEST_F(SavedState, AMissingHighHalfComesFromTheDefault) {
    StoredSettings::SetInt("Gems_lowBits", 7);
    // Gems defaults to 0, whose high half is 0, so the low half alone gives 7.
    EXPECT_EQ(PrefsCenter::Gems(), 7);
    StoredSettings::SetInt("Gems_lowBits", -1);
    EXPECT_EQ(PrefsCenter::Gems(), 4'294'967'295LL) << "the low half is unsigned";
    EXPECT_EQ(PrefsCenter::GetLong("Other", -2), -2);
    StoredSettings::SetInt("Other_lowBits", 5);
    // The default -2 has a high half of all ones. Joined with a stored low half of 5, that makes
    // -4,294,967,291, neither the default nor 5.
    EXPECT_EQ(PrefsCenter::GetLong("Other", -2), static_cast<int64_t>(0xFFFFFFFF00000005ULL));
}

TEST_F(SavedState, BooleansAreTrueOnlyForExactlyOne) {
    PrefsCenter::SetArcherUnlocked(true);
    EXPECT_EQ(OnDisk("ArcherUnlocked"), 1);
    EXPECT_TRUE(PrefsCenter::ArcherUnlocked());
    // Only 1 reads as true, so other nonzero values left in the store count as false.
    for (int32_t stored : {2, -1, 0}) {
        StoredSettings::SetInt("MageUnlocked", stored);
        EXPECT_FALSE(PrefsCenter::MageUnlocked()) << stored;
    }
    // Setting true first means the following false has to overwrite a stored 1. The 0 on disk
    // shows that false is written out and the key is not just removed.
    PrefsCenter::SetTutorialPassed(true);
    PrefsCenter::SetTutorialPassed(false);
    EXPECT_EQ(OnDisk("TutorialPassed"), 0);
}

TEST_F(SavedState, EverySetterWritesItsOwnKeyAndFlushes) {
    struct Entry {
        const char* key;
        std::function<void(int)> set;
        std::function<int()> get;
    };
    // The unlock flag is wrapped to fit the int signatures, with any nonzero value passed as true.
    const Entry entries[] = {
        {"InfantryActiveLevel", PrefsCenter::SetInfantryActiveLevel, PrefsCenter::InfantryActiveLevel},
        {"InfantryIdleLevel", PrefsCenter::SetInfantryIdleLevel, PrefsCenter::InfantryIdleLevel},
        {"ArcherActiveLevel", PrefsCenter::SetArcherActiveLevel, PrefsCenter::ArcherActiveLevel},
        {"ArcherIdleLevel", PrefsCenter::SetArcherIdleLevel, PrefsCenter::ArcherIdleLevel},
        {"MageActiveLevel", PrefsCenter::SetMageActiveLevel, PrefsCenter::MageActiveLevel},
        {"MageIdleLevel", PrefsCenter::SetMageIdleLevel, PrefsCenter::MageIdleLevel},
        {"CavalryActiveLevel", PrefsCenter::SetCavalryActiveLevel, PrefsCenter::CavalryActiveLevel},
        {"CavalryIdleLevel", PrefsCenter::SetCavalryIdleLevel, PrefsCenter::CavalryIdleLevel},
        {"Wave", PrefsCenter::SetWave, PrefsCenter::Wave},
        {"MaxWave", PrefsCenter::SetMaxWave, PrefsCenter::MaxWave},
        {"CavalryUnlocked", [](int v) { PrefsCenter::SetCavalryUnlocked(v != 0); },
         [] { return PrefsCenter::CavalryUnlocked() ? 1 : 0; }},
    };
    // Values start at 2 and rise by one per entry, so none equals the default of its key: the
    // levels and Wave default to 1, and MaxWave gets 11 against a default of 5. A setter that did
    // nothing would therefore be noticed.
    int value = 2;
    for (const Entry& e : entries) {
        e.set(value);
        // The flag receives 12 but is stored as 1.
        const int expected = std::string(e.key) == "CavalryUnlocked" ? 1 : value;
        EXPECT_EQ(e.get(), expected) << e.key;
        EXPECT_EQ(OnDisk(e.key), expected) << e.key;
        ++value;
    }
    EXPECT_FALSE(StoredSettings::Store().HasUnflushedChanges());
    // As many keys as entries means that no setter wrote an extra key on the side.
    EXPECT_EQ(StoredSettings::Keys().size(), std::size(entries));
}

}  // namespace
