// Presses on the battlefield: the two areas, the mana test and the tap lock.
#include <gtest/gtest.h>

#include <vector>

#include "SpawnFixture.h"
#include "engine/tween/Ease.h"

namespace {

using namespace Testing;

// A battle whose mana stands still, with the taps it raised.
struct TapBattle {
    // The options are built by a lambda called on the spot, because the battle takes them in its
    // constructor and the member is initialised here.
    SpawnBattle s{[] {
        SpawnBattle::Options o;
        o.spawning = false;  // the taps themselves, with no one to place units
        o.manaFillSpeed = 0;
        return o;
    }()};
    std::vector<Engine::RayHit> taps;

    // The listener captures this, so a TapBattle has to stay where it was built.
    TapBattle() {
        s.input->OnPlacementAreaTap.AddListener(nullptr, [this](Engine::RayHit hit) { taps.push_back(hit); });
    }
};

struct TapCase {
    const char* what;
    Engine::Vector3 ground;
    float mana;
    bool taps;
    bool flashes;
};

// GoogleTest finds this overload by the parameter's type and prints the case's description in
// failures; without it, it would print raw bytes.
void PrintTo(const TapCase& c, std::ostream* os) { *os << c.what; }

class Presses : public ::testing::TestWithParam<TapCase> {};

TEST_P(Presses, RaiseATapOnlyOnThePlacementAreaWithEnoughMana) {
    const TapCase& c = GetParam();
    TapBattle t;
    ManaManagerAuthoring::SetCurrent(*t.s.mana, c.mana);
    t.s.TapAt(c.ground);
    // Stops the test on a wrong count, so that taps[0] is never read from an empty vector.
    ASSERT_EQ(t.taps.size(), c.taps ? 1u : 0u);
    if (c.taps) {
        EXPECT_NEAR(t.taps[0].point.x, c.ground.x, 0.05f);
        EXPECT_NEAR(t.taps[0].point.z, c.ground.z, 0.05f);
        EXPECT_EQ(t.taps[0].gameObject(), t.s.placementArea);
    }
    // Gives a flash time to rise above 0.1, the level that counts as visible in the next check.
    t.s.b.h.world.StepSeconds(0.1);
    EXPECT_EQ(t.s.ForbiddenAlpha() > 0.1f, c.flashes);
    EXPECT_FLOAT_EQ(t.s.mana->CurrentManaAmount(), c.mana) << "the input manager spends no mana";
}

// The default minimum is 1, so exactly one mana is enough and 0.99 isn't. The forbidden area
// flashes whatever the mana, and the ground between the areas does nothing.
INSTANTIATE_TEST_SUITE_P(Input, Presses,
                         ::testing::Values(TapCase{"placement area, one mana", {2, 0, -6}, 1.0f, true, false},
                                           TapCase{"placement area, just too little", {2, 0, -6}, 0.99f, false, false},
                                           TapCase{"forbidden area", {0, 0, 9}, 5.0f, false, true},
                                           TapCase{"forbidden area, no mana", {0, 0, 9}, 0.0f, false, true},
                                           TapCase{"neither area", {0, 0, 3}, 5.0f, false, false}),
                         [](const auto& info) {
                             std::string n = info.param.what;
                             // Test names may hold only letters, digits and underscores, so
                             // "forbidden area, no mana" becomes "forbidden_area__no_mana". Two
                             // descriptions that differ only in punctuation would collide.
                             for (char& ch : n)
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return n;
                         });

TEST(Input, APressBeforeInitDoesNothing) {
    // The match manager's set-up initialises the input manager in the second
    // frame; a press in the first one finds neither camera nor managers.
    int heard = 0;
    SpawnBattle::Options o;
    o.author = [&](SpawnBattle& s) {
        s.input->OnPlacementAreaTap.AddListener(nullptr, [&](Engine::RayHit) { ++heard; });
        // Pressed from inside the author callback, while the battle is still being built, so the
        // press is waiting when the first frame runs.
        Engine::InputSystem::Get().Tap(s.ScreenPointOf({0, 0, -6}));
    };
    SpawnBattle s(o);
    EXPECT_EQ(heard, 0);
    EXPECT_EQ(s.b.manager->allPlayers.size(), 1u) << "only the castle: no unit was placed";
    EXPECT_NEAR(s.mana->CurrentManaAmount(), 1.0f + 2.0f / 60, 1e-5f) << "nothing was paid";
    // The same spot as the early press, so only the timing explains the different result.
    s.TapAt({0, 0, -6});
    EXPECT_EQ(heard, 1) << "from Init on presses count";
}

TEST(Input, IgnoredPressesNeitherFlashNorPlace) {
    struct Case {
        const char* what;
        void (*apply)(TapBattle&);
    };
    // Each case changes one condition that alone has to silence both areas.
    const Case cases[] = {
        {"taps locked", [](TapBattle& t) { t.s.input->LockTap(); }},
        {"a unit is dragged", [](TapBattle& t) { t.s.b.manager->SetIsDragging(true); }},
        {"the wave is won", [](TapBattle& t) { t.s.b.manager->WaveComplete(); }},
        {"the match is over", [](TapBattle& t) { t.s.b.playersCastle->SufferDamage(1e9); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TapBattle t;
        // A full bar, so a missing tap can't be put down to too little mana.
        ManaManagerAuthoring::SetCurrent(*t.s.mana, 5);
        c.apply(t);
        t.s.b.h.world.StepFrames(1);
        t.s.TapAt({0, 0, -6});
        // Presses the forbidden area as well, because a press there would otherwise flash at any
        // mana.
        t.s.TapAt({0, 0, 9});
        EXPECT_TRUE(t.taps.empty());
        EXPECT_EQ(t.s.ForbiddenAlpha(), 0.0f);
    }
}

TEST(Input, UnlockingTapsTakesPressesAgain) {
    TapBattle t;
    t.s.input->LockTap();
    t.s.TapAt({0, 0, -6});
    t.s.input->UnlockTap();
    t.s.TapAt({0, 0, -6});
    // One tap and not two: the press made while locked is dropped, not kept for later.
    EXPECT_EQ(t.taps.size(), 1u);
}

TEST(Input, ASecondFlashStartsFromTheAlphaTheFirstReached) {
    TapBattle t;
    t.s.TapAt({0, 0, 9});
    t.s.b.h.world.StepSeconds(0.5);  // fading out from 0.6
    const float reached = t.s.ForbiddenAlpha();
    // The alpha has to lie strictly between 0 and the peak; at either end, a flash that continues
    // and one that restarts would look the same.
    ASSERT_GT(reached, 0.05f);
    ASSERT_LT(reached, 0.6f);
    // Tapped directly instead of through TapAt, so that exactly one frame passes between the press
    // and the check.
    Engine::InputSystem::Get().Tap(t.s.ScreenPointOf({0, 0, 9}));
    t.s.b.h.world.StepFrames(1);  // the press: the old flash is killed where it stands, the new one takes a step
    // One frame of the 0.2 second rise is 1/12 of the way, where OutExpo has already covered about
    // 0.44. From an alpha of 0.3 that gives about 0.43, while a start from 0 would give only 0.26.
    const float firstStep = Engine::EaseValue(Engine::Ease::OutExpo, (1.0f / 60) / 0.2f);
    EXPECT_NEAR(t.s.ForbiddenAlpha(), reached + (0.6f - reached) * firstStep, 0.01f)
        << "it starts from the alpha reached, not from 0";
    t.s.b.h.world.StepSeconds(0.2);
    EXPECT_NEAR(t.s.ForbiddenAlpha(), 0.6f, 0.02f);
    // Long enough for the fade-out to finish, so the second flash leaves nothing behind.
    t.s.b.h.world.StepSeconds(1);
    EXPECT_EQ(t.s.ForbiddenAlpha(), 0.0f);
}

}  // namespace
