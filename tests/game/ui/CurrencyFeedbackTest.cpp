// What the player sees of money: the "+N" gold and gems rising from a kill,
// the claim counting up before the battle is left, a locked hand card that
// says where it is unlocked, and a purchase the wallet refuses wiggling its
// card and sounding.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "TapBattleScreens.h"
#include "engine/core/Time.h"
#include "engine/physics/Camera.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "engine/ui/UISystem.h"
#include "engine/ui/UIRect.h"
#include "game/cards/ActiveCard.h"
#include "game/data/CardDataSO.h"
#include "game/effects/SoundCues.h"
#include "game/foundations/CorvalisExtensions.h"
#include "game/managers/battle/GameplayManager.h"
#include "game/managers/progression/PlayerStatsManager.h"
#include "game/managers/progression/UnitStatsManager.h"
#include "game/placeables/Building.h"
#include "game/placeables/ThinkingPlaceable.h"
#include "game/ui/CurrencyPanel.h"
#include "game/ui/SceneLoads.h"
#include "game/ui/feedback/RefusedFeedback.h"
#include "game/ui/feedback/RewardPopups.h"

namespace {

using namespace Corvalis::Scripts;
using Managers::GameplayManager;
using Managers::PlayerStatsManager;

// Each test starts in a loaded tap battle whose scene loads are caught: the loader given to
// SceneLoads notes the requested name in loads, so a claim that leaves the battle shows up as an
// entry there. The helpers look up managers and HUD objects afresh on each call and dereference
// them unchecked, so they hold only once SetUp has loaded the battle. Tests act by damage, clicks
// or the wallet, then compare what the HUD shows with what the managers compute.
class CurrencyFeedback : public Testing::TapBattleScreens {
protected:
    std::vector<std::string> loads;

    void SetUp() override {
        TapBattleScreens::SetUp();
        // Set before the battle loads, so a load asked for from the first frame on is recorded.
        // The lambda holds this fixture's address, which is why TearDown has to take it out again.
        UI::SceneLoads::SetLoader([this](const std::string& name) { loads.push_back(name); });
        LoadTapBattle();
        h.world.StepFrames(2);
    }
    void TearDown() override {
        // An empty loader drops the lambda before the fixture is destroyed; left in place, a later
        // load would write into a dead vector.
        UI::SceneLoads::SetLoader({});
        TapBattleScreens::TearDown();
    }
    GameplayManager& Match() { return *GameplayManager::Instance(); }
    // Adds both counters of the cue, so a request counts whichever of the two it lands in. The
    // totals are static and carry over between tests, so callers compare a reading before with one
    // after.
    static uint64_t RefusedSounds() {
        using Managers::SoundCue;
        return Managers::SoundCues::Started(SoundCue::Refused) + Managers::SoundCues::Refusals(SoundCue::Refused);
    }
    PlayerStatsManager& Wallet() { return *PlayerStatsManager::Instance(); }
    UI::SharedPanels::CurrencyPanel& Currency() { return *h.world.Find("HUD/Currency")->Get<UI::SharedPanels::CurrencyPanel>(); }
    UI::RewardPopups& Popups() { return *h.world.Find("HUD/Battle/Rewards")->Get<UI::RewardPopups>(); }
    // Searches by CardID, not by place in the hand. A missing card is recorded as a failure, yet a
    // reference must still be returned, so the first card stands in; the list therefore has to
    // hold at least one.
    UI::ActiveCard& HandCard(int cardId) {
        for (const auto& card : Managers::CardManager::Instance()->Cards())
            if (card->GetCardDataSO()->CardID == cardId) return *card.Get();
        ADD_FAILURE() << "no hand card " << cardId;
        return *Managers::CardManager::Instance()->Cards().front().Get();
    }
    std::string PriceOf(UI::ActiveCard& card) {
        return card.gameObject()->transform().Find("Price/Text")->gameObject()->Get<Engine::Text>()->text;
    }
    bool CoinShown(UI::ActiveCard& card) { return card.gameObject()->transform().Find("Price/Coin")->gameObject()->activeInTree(); }
};

TEST_F(CurrencyFeedback, AKillPutsUpItsGoldAndGemsWhereTheUnitFellAndTheyRiseAndFade) {
    ASSERT_TRUE(h.StepUntil([&] { return !Match().opponentUnits.empty(); }, 1200)) << "the opponent sends its first unit";
    Placeables::ThinkingPlaceable* unit = Match().opponentUnits.front().Get();
    // A copy taken before the kill, because the unit may no longer stand there, or exist, once the
    // damage is done.
    const Engine::Vector3 spot = unit->transform().position();
    const auto* stats = Managers::UnitStatsManager::Instance();
    // Both expected texts are worked out from the wave current before the kill, through the same
    // formulas and number format as the game, so rebalancing the drops does not break the test.
    const std::string gold = "+" + Utils::CorvalisExtensions::ToBigNumberString(stats->CalculateGoldDrop(Match().GetCurrentWave()));
    const std::string gems = "+" + Utils::CorvalisExtensions::ToBigNumberString(stats->CalculateGemDrop(Match().GetCurrentWave()));

    // Far more than the unit can have, so a single call kills it. No frame is stepped before the
    // next check: the popups have to be up by the time the call returns.
    unit->SufferDamage(1e12);
    EXPECT_EQ(Popups().ShownTexts(), (std::vector<std::string>{gold, gems}));
    Engine::Vector2 start, goldAt, gemsAt;
    // PositionOf finds a popup by its text and fills the second argument; a false return would
    // leave that point unset, hence the asserts before it is compared.
    ASSERT_TRUE(Popups().PositionOf(gold, start));
    ASSERT_TRUE(Popups().PositionOf(gems, gemsAt));
    EXPECT_LT(gemsAt.y, start.y) << "the gems under the gold";

    // It starts over the unit's spot on screen: the canvas point the camera sees it at.
    const Engine::Vector3 screen = Engine::Camera::main()->ScreenPointOf(spot + Engine::Vector3(0, 1.6f, 0));
    Engine::Vector2 expected;
    const Engine::UIRect& area = *h.world.Find("HUD/Battle/Rewards")->Get<Engine::UIRect>();
    // Turns screen pixels into the local units of the rewards area, the space PositionOf answers
    // in; comparing the raw screen point would fail at other resolutions.
    ASSERT_TRUE(area.ScreenPointToLocalPoint({screen.x, screen.y}, expected));
    // Half a popup's width, taken from the area's first child. With an area from -540 to 540 and a
    // popup 200 wide, centres are held between -440 and 440, so a unit seen at 500 gets its popup
    // at 440.
    const float half = h.world.Find("HUD/Battle/Rewards")->transform().GetChild(0)->gameObject()->Get<Engine::UIRect>()->sizeOffset.x / 2;
    expected.x = std::clamp(expected.x, area.rect().x + half, area.rect().xMax() - half);  // kept whole on screen
    EXPECT_NEAR(start.x, expected.x, 1.0f);
    EXPECT_NEAR(start.y, expected.y, 1.0f);

    h.world.StepSeconds(0.5);
    ASSERT_TRUE(Popups().PositionOf(gold, goldAt));
    EXPECT_GT(goldAt.y, start.y + 50) << "rising";
    // Together with the half second above this makes 1.2 seconds, a little past the popup's life
    // of one second, so the exact frame of its removal does not matter.
    h.world.StepSeconds(0.7);
    EXPECT_TRUE(Popups().ShownTexts().empty()) << "gone after its second";
    ExpectNoErrors();
}

TEST_F(CurrencyFeedback, TheClaimCountsUpInTheWalletForASecondBeforeTheBattleIsLeft) {
    // Read before the castle falls, so the 6000 expected below covers everything paid from here
    // on, the kill as well as the claim.
    const int64_t before = Wallet().Gold();
    h.world.Find("Castles/Opponent")->Get<Placeables::Building>()->SufferDamage(1e12);
    h.world.StepSeconds(1.1);
    h.world.StepSeconds(Currency().CountSeconds());  // any count of the kill's reward has settled
    ASSERT_TRUE(ui.Click("HUD/Battle/Victory/ClaimButton"));
    // Checked before a frame is stepped: the stored amount jumps at the click, and only the number
    // on show takes its time.
    EXPECT_EQ(Wallet().Gold(), before + 6000) << "paid and stored at once";

    std::vector<int64_t> shown;
    // 66 frames are 1.1 seconds at sixty a second, enough for the one-second count to finish. Each
    // sample is taken before its step, so shown[0] is the number right after the click and
    // shown[30] the one half a second later.
    for (int frame = 0; frame < 66; ++frame) {
        shown.push_back(Currency().ShownGold());
        h.world.Step();
    }
    EXPECT_LT(shown[1], before + 3000) << "not at once";
    for (size_t i = 1; i < shown.size(); ++i) EXPECT_GE(shown[i], shown[i - 1]) << "up, never back";
    EXPECT_GT(shown[30], before + 1000) << "well on its way after half a second";
    EXPECT_EQ(Currency().ShownGold(), before + 6000);
    EXPECT_EQ(h.world.Find("HUD/Currency/Gold")->Get<Engine::Text>()->text,
              Utils::CorvalisExtensions::ToBigNumberString(before + 6000));
    EXPECT_EQ(loads.size(), 1u) << "left once the count has landed";
    ExpectNoErrors();
}

TEST_F(CurrencyFeedback, ALockedHandCardSaysWhereItIsUnlockedAndShowsItsPriceOnceUnlocked) {
    UI::ActiveCard& cavalry = HandCard(4);  // locked in a fresh store
    ASSERT_FALSE(cavalry.IsUnlocked());
    EXPECT_EQ(PriceOf(cavalry), UI::ActiveCard::kLockedPriceText);
    EXPECT_FALSE(CoinShown(cavalry)) << "no gold price for what gold cannot buy";
    UI::ActiveCard& warrior = HandCard(1);
    EXPECT_TRUE(CoinShown(warrior));
    EXPECT_NE(PriceOf(warrior), UI::ActiveCard::kLockedPriceText);

    // Goes straight to the manager, without a tap or a frame in between, so the coin and the price
    // must be switched within the call itself.
    Managers::CardManager::Instance()->UnlockCard(&cavalry);
    EXPECT_TRUE(CoinShown(cavalry));
    const auto* stats = Managers::UnitStatsManager::Instance();
    // Read after the unlock, so the expected price uses whatever level the unlock left the card
    // at.
    const Data::CardDataSO* record = cavalry.GetCardDataSO();
    EXPECT_EQ(PriceOf(cavalry),
              Utils::CorvalisExtensions::ToBigNumberString(stats->CalculateActivePrice(record->UpgradePrice, record->CardActiveLevel)));
    ExpectNoErrors();
}

// Each counter sits on a dark plate drawn before it that hugs its icon and
// number as the number grows, so it reads over any battlefield's sky or ground.
TEST_F(CurrencyFeedback, EachCounterSitsOnADarkPlateRoundItsIconAndNumberAsTheNumberGrows) {
    struct Counter {
        const char* label;
        const char* plate;
    };
    // These are the bounds of the last laid-out frame, so the world has to be stepped after a
    // change of amount before they mean anything.
    const auto bounds = [&](const std::string& path) { return h.world.Find(path)->Get<Engine::UIRect>()->frameState().bounds; };
    // Relative luminance of a colour as drawn (blending happens on the stored, gamma-encoded values).
    const auto luminance = [](const Engine::Vector3& c) {
        // The standard sRGB decoding: a short linear piece near black, a power curve above it. A
        // stored 0.5 becomes about 0.214, so weighing the stored values directly would misjudge
        // the contrast.
        const auto linear = [](float v) { return v <= 0.04045f ? v / 12.92f : std::pow((v + 0.055f) / 1.055f, 2.4f); };
        return 0.2126f * linear(c.x) + 0.7152f * linear(c.y) + 0.0722f * linear(c.z);
    };
    for (const int64_t amount : {int64_t(0), int64_t(7), int64_t(123456), int64_t(987654321)}) {
        SCOPED_TRACE(amount);
        // Both balances are emptied first, so adding the amount lands on exactly that number
        // whatever the battle or the previous round left.
        Wallet().SpendGold(Wallet().Gold());
        Wallet().SpendGems(Wallet().Gems());
        Wallet().AddGold(amount);
        Wallet().AddGems(amount);
        // Waits out the count plus a tenth of a second, so the text shows its final number and the
        // plate has been laid out round it.
        h.world.StepSeconds(Currency().CountSeconds() + 0.1);
        float lastWidth = 0;
        for (const Counter c : {Counter{"HUD/Currency/Gold", "HUD/Currency/GoldPlate"}, Counter{"HUD/Currency/Gems", "HUD/Currency/GemsPlate"}}) {
            SCOPED_TRACE(c.label);
            const Engine::Text& text = *h.world.Find(c.label)->Get<Engine::Text>();
            const Engine::Image& plate = *h.world.Find(c.plate)->Get<Engine::Image>();
            const Engine::Rect p = bounds(c.plate), icon = bounds(std::string(c.label) + "/Icon");
            const Engine::Rect label = bounds(c.label);
            // The preferred width is in the label's own units; the ratio of drawn to local width
            // brings it to the units of the bounds. A text 90 wide in a label of 200 drawn at 100
            // measures 45. The edges next are taken from the label's centre, which holds for
            // centred text.
            const float number = text.preferredWidth() * label.width / h.world.Find(c.label)->Get<Engine::UIRect>()->rect().width;
            const float numberLeft = label.center().x - number / 2, numberRight = label.center().x + number / 2;
            EXPECT_LT(p.x, icon.x) << "the icon on the plate";
            EXPECT_GT(p.xMax(), numberRight) << "the number on the plate";
            EXPECT_LT(icon.xMax(), numberLeft) << "the icon left of the number";
            EXPECT_LE(p.y, label.center().y - text.fontSize * 0.3f);
            EXPECT_GE(p.yMax(), label.center().y + text.fontSize * 0.3f);
            // The spare width is the plate less the stretch from the icon's left edge to the
            // number's right. A plate of 200 round a stretch of 180 leaves 20, which must stay
            // below the label's height; a plate of fixed width would fail at the short numbers.
            EXPECT_LT(p.xMax() - p.x - (numberRight - icon.x), label.height) << "hugging, not a fixed bar";
            // Dark under a bright number: a contrast of 4.5 to 1 even over white snow showing through it.
            const Engine::Vector3 overSnow = Engine::Vector3(plate.color) * plate.color.w + Engine::Vector3(1) * (1 - plate.color.w);
            // The usual contrast ratio, with 0.05 added to both luminances. A black plate at 0.7
            // opacity over white is drawn as 0.3, luminance about 0.073, so white text on it
            // reaches about 8.5.
            EXPECT_GE((luminance(Engine::Vector3(text.color)) + 0.05f) / (luminance(overSnow) + 0.05f), 4.5f);
            // Drawn before its number, so it lies beneath.
            const auto& quads = Engine::UISystem::Get().drawList().quads;
            // Gives the place of the graphic's first quad in drawing order, or the list's size if
            // it has none. An undrawn number would therefore count as later than its plate, which
            // is why its presence is checked separately.
            const auto first = [&](const Engine::Graphic* g) {
                for (size_t i = 0; i < quads.size(); ++i)
                    if (quads[i].source == g) return i;
                return quads.size();
            };
            EXPECT_LT(first(&plate), first(&text));
            EXPECT_LT(first(&text), quads.size()) << "the number is drawn";
            // Gold is measured first, so on the gems' turn lastWidth holds the gold plate's width;
            // on gold's own turn it is still zero and not compared.
            if (c.label == std::string("HUD/Currency/Gems")) {
                EXPECT_NEAR(p.width, lastWidth, 1.0f) << "both alike for equal amounts";
            }
            lastWidth = p.width;
        }
    }
    ExpectNoErrors();
}

TEST_F(CurrencyFeedback, ATapOnWhatThePlayerCannotHaveWigglesTheCardAndSoundsRefused) {
    struct Case {
        int cardId;
        const char* what;
    };
    for (const Case& c : {Case{1, "an unlocked card without the gold"}, Case{4, "a locked card"}}) {
        SCOPED_TRACE(c.what);
        // In the second round the wallet may already be empty, so spending zero has to succeed
        // too.
        ASSERT_TRUE(Wallet().SpendGold(Wallet().Gold()));
        UI::ActiveCard& card = HandCard(c.cardId);
        const int level = card.GetCardDataSO()->CardActiveLevel;
        // The count is a running total, so the test looks for a rise of one, not for a fixed
        // value.
        const int refusals = UI::RefusedFeedback::Count();
        const uint64_t sounds = RefusedSounds();

        ui.Tap(ui.ScreenCenter(*card.gameObject()));
        EXPECT_EQ(card.GetCardDataSO()->CardActiveLevel, level) << "nothing bought";
        EXPECT_EQ(UI::RefusedFeedback::Count(), refusals + 1);
        EXPECT_EQ(RefusedSounds(), sounds + 1) << "the refused sound, once: from the wallet or the locked card";
        EXPECT_NE(card.transform().localEulerAngles().z, 0.0f) << "wiggling";

        // A lesson's frozen game still shows it, and it comes back to rest.
        Engine::Time::timeScale = 0;
        // With game time stopped, the wiggle can finish within these 30 frames only if it runs on
        // unscaled time.
        h.world.StepFrames(30);
        // The time scale is global, so it is put back before the next case taps its card.
        Engine::Time::timeScale = 1;
        EXPECT_NEAR(glm::length(card.transform().localEulerAngles()), 0.0f, 1e-3f) << "at rest again";
    }
    // With the gold, the same tap buys and nothing is refused.
    Wallet().AddGold(1000000);
    const int refusals = UI::RefusedFeedback::Count();
    UI::ActiveCard& warrior = HandCard(1);
    const int level = warrior.GetCardDataSO()->CardActiveLevel;
    ui.Tap(ui.ScreenCenter(*warrior.gameObject()));
    EXPECT_EQ(warrior.GetCardDataSO()->CardActiveLevel, level + 1);
    EXPECT_EQ(UI::RefusedFeedback::Count(), refusals);
    ExpectNoErrors();
}

}  // namespace
