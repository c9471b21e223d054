// Health bars: hidden until the first hit, then the remaining fraction of the
// hit points the placeable had when its bar was made; they follow their owners.
#include <gtest/gtest.h>

#include "BattleFixture.h"
#include "engine/ui/UISystem.h"

namespace {

using namespace Testing;

// The widget is the part that is hidden and shown; the bar object itself stays in place and
// follows its owner, so visibility is asked here and position on the bar.
Engine::SceneObject* Widget(const HealthBar& bar) { return bar.wholeWidget.Get(); }
Engine::Color FillColour(const HealthBar& bar) { return bar.bar->Get<Engine::Image>()->color; }

TEST(HealthBars, ABarAppearsAtTheFirstHitAndFollowsItsOwner) {
    Battle b;
    Unit* hero = b.Spawn(b.fighterCard, {0, 0, -4}, Faction::Player);
    Unit* foe = b.Spawn(b.fighterCard, {0, 0, 4}, Faction::Opponent);
    HealthBar* bar = foe->healthBar.Get();
    ASSERT_TRUE(bar);
    EXPECT_TRUE(bar->isHidden);
    EXPECT_FALSE(Widget(*bar)->activeFlag());

    // Waits until the foe has left its starting point, so that following it means more than
    // standing where both were made.
    ASSERT_TRUE(b.StepUntil([&] { return foe->transform().position() != Engine::Vector3(0, 0, 4) && foe->state == States::Seeking; }, 2));
    b.h.world.StepFrames(10);
    EXPECT_TRUE(bar->isHidden) << "walking hurts no one";
    EXPECT_EQ(bar->transform().position(), foe->transform().position()) << "it follows its owner after every frame";

    ASSERT_TRUE(b.StepUntil([&] { return foe->hitPoints < 100; }, 5));
    EXPECT_FALSE(bar->isHidden);
    EXPECT_TRUE(Widget(*bar)->activeInTree());
    // The first hit takes 10 of 100 hit points, leaving 0.9. A second hit before this check would
    // fail it.
    EXPECT_FLOAT_EQ(bar->Fraction(), 0.9f);
    EXPECT_EQ(bar->transform().position(), foe->transform().position());
    // Local to the bar, which sits at its owner's position, so the widget floats three units above
    // the unit wherever it walks.
    EXPECT_EQ(Widget(*bar)->transform().localPosition, Engine::Vector3(0, 3, 0)) << "above a unit";
    EXPECT_EQ(FillColour(*bar), bar->red);
    EXPECT_EQ(FillColour(*hero->healthBar), hero->healthBar->blue);
}

TEST(HealthBars, TheDrawnFillFollowsEveryHitAndEveryStepOfItsOwner) {
    // Bars are laid out only when they change; what is drawn must keep up.
    Battle b;
    // Set before the spawn, because the bar keeps the hit points its owner has when it is made.
    b.fighterData->hitPoints = 100;
    Unit* u = b.Spawn(b.fighterCard, {0, 0, 0}, Faction::Player);
    HealthBar& bar = *u->healthBar;
    const Engine::Image* fill = bar.bar->Get<Engine::Image>();
    // Steps one frame so that the drawing is rebuilt, then gives the fill's first quad, or null
    // when the bar is hidden. The pointer leads into the draw list, so it should be read before
    // the next call.
    auto drawn = [&] {
        b.h.world.Step();
        const auto quads = Engine::UISystem::Get().drawList().QuadsOf(fill);
        return quads.empty() ? nullptr : quads[0];
    };
    EXPECT_EQ(drawn(), nullptr) << "hidden until hurt";
    bar.SetHealth(100);
    const Engine::UIQuad* full = drawn();
    ASSERT_NE(full, nullptr);
    // Kept as a plain number, since the next step may rebuild the quad it was measured on. Corners
    // 0 and 3 span the fill's width, which is why half the health halves this distance.
    const float width = glm::distance(full->corners[0], full->corners[3]);
    bar.SetHealth(50);
    const Engine::UIQuad* half = drawn();
    ASSERT_NE(half, nullptr);
    EXPECT_NEAR(glm::distance(half->corners[0], half->corners[3]), width / 2, 1e-4f);
    const float offset = half->corners[0].x - u->transform().position().x;  // the owner walks meanwhile
    // Moves the owner three units at once. The fill's distance from its owner must come out as
    // before, within a thousandth; a drawing left over from the last frame would be about three
    // units off.
    u->transform().localPosition += Engine::Vector3(3, 0, 0);
    const Engine::UIQuad* moved = drawn();
    ASSERT_NE(moved, nullptr);
    EXPECT_NEAR(moved->corners[0].x - u->transform().position().x, offset, 1e-3f);
}

TEST(HealthBars, TheFillIsTheFractionOfTheStartingHitPointsClampedToOne) {
    Battle b;
    b.fighterData->hitPoints = 200;
    Unit* u = b.Spawn(b.fighterCard, {0, 0, 0}, Faction::Player);
    HealthBar& bar = *u->healthBar;
    // Fractions of 200: 150 gives 0.75 and 199 gives 0.995. Below zero is held at 0, and 400,
    // which would be 2, at 1. The full bar after the empty ones shows that it also recovers from
    // zero.
    const std::pair<double, float> cases[] = {{150, 0.75f}, {-10, 0}, {0, 0}, {400, 1}, {199, 0.995f}};
    for (auto [hp, fraction] : cases) {
        bar.SetHealth(hp);
        EXPECT_FLOAT_EQ(bar.Fraction(), fraction) << hp << " hit points";
    }

    // Made with no hit points at all (a merge may give it some later): any hit points fill it.
    b.fighterData->hitPoints = 0;
    // With a starting value of zero there is nothing to divide by, so the result rests on the
    // current hit points alone: 50 fills the bar, 0 empties it.
    HealthBar& empty = *b.Spawn(b.fighterCard, {2, 0, 0}, Faction::Player)->healthBar;
    empty.SetHealth(50);
    EXPECT_FLOAT_EQ(empty.Fraction(), 1);
    empty.SetHealth(0);
    EXPECT_FLOAT_EQ(empty.Fraction(), 0);
}

TEST(HealthBars, ACastlesBarIsBiggerAndFloatsHigherAndFurtherBack) {
    Battle b;
    HealthBar& bar = *b.opponentsCastle->healthBar;
    Engine::SceneObject* widget = Widget(bar);
    // One unit higher than a unit's bar, and set back by two.
    EXPECT_EQ(widget->transform().localPosition, Engine::Vector3(0, 4, -2));
    EXPECT_EQ(widget->transform().localScale, Engine::Vector3(4, 2, 1));
    EXPECT_EQ(FillColour(bar), bar.red);
    EXPECT_FALSE(widget->activeFlag()) << "a placeable never hurt never shows its bar";
    b.h.world.StepSeconds(1);
    EXPECT_EQ(bar.transform().position(), b.opponentsCastle->transform().position());
    EXPECT_DOUBLE_EQ(bar.originalHP, 500);
}

TEST(HealthBars, WithoutABarTemplateFightersFightOnWithoutBars) {
    BattleOptions options;
    // Switched off before the battle is made, since the missing template is reported during its
    // construction.
    options.healthBars = false;
    Battle b(options);
    EXPECT_TRUE(b.h.log.Contains("has no _healthBarPrefab"));
    Unit* hero = b.Spawn(b.fighterCard, {0, 0, -1}, Faction::Player);
    // The two stand 1.2 apart, so the first blow falls soon after the spawn.
    Unit* foe = b.Spawn(b.fighterCard, {0, 0, 0.2f}, Faction::Opponent);
    EXPECT_EQ(hero->healthBar.Get(), nullptr);
    ASSERT_TRUE(b.StepUntil([&] { return foe->hitPoints < 100; }, 3));
    // The foe is hurt but has no bar; the call must cope with the empty reference.
    b.ui->RemoveHealthUI(*foe);  // nothing to remove: left alone
}

}  // namespace
