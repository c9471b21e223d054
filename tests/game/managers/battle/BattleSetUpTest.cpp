// The match manager's set-up of a battle the player plays: what it reports
// when the scene lacks a manager or its battle screens.
#include <gtest/gtest.h>

#include "BattleFixture.h"
#include "engine/core/Log.h"

namespace {

using Testing::Battle;

TEST(BattleSetUp, AFullBattleWithoutItsManagersAndScreensSaysSoAndStillRegistersTheCastles) {
    struct Case {
        bool fullBattle;
        int errors;
    };
    for (const Case c : {Case{true, 2}, Case{false, 0}}) {
        SCOPED_TRACE(c.fullBattle ? "full battle" : "test field");
        Engine::Log::ResetErrorCount();
        Battle::Options options;
        options.fullBattle = c.fullBattle;
        Battle b(options);
        EXPECT_EQ(b.h.log.Count("ONE OF MANAGERS IS NULL"), c.fullBattle ? 1 : 0);
        EXPECT_EQ(b.h.log.Count("no GlobalCanvasController with a battle canvas"), c.fullBattle ? 1 : 0);
        EXPECT_EQ(Engine::Log::ErrorCount(), c.errors);
        EXPECT_EQ(b.manager->playerBuildings.size(), 1u);
        EXPECT_EQ(b.manager->opponentBuildings.size(), 1u);
    }
}

}  // namespace
