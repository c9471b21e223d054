// The canvases whose panels are keyed by UpgradePanelType (upgrade, debug):
// one authored panel shown at a time, and what is not authored reported.
#include <gtest/gtest.h>

#include "Harness.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "game/ui/upgrade/UpgradeCanvasController.h"

namespace Corvalis::Scripts::UI {
// Builds an upgrade canvas with two counting panels, steps the world, and checks which panel is
// active as one type after another is asked for. The panel fields are filled in while the canvas
// object is still inactive, so its first activation already finds both. The error count runs on
// through the whole test, which makes the order of lookups and checks matter.
struct PanelTypeCanvasControllerAuthoring {
    static void Author(PanelTypeCanvasController& c, BaseUIPanel* upgrade, BaseUIPanel* debug) {
        c._upgradePanel = upgrade;
        c._debugPanel = debug;
    }
};
}  // namespace Corvalis::Scripts::UI

namespace {

using namespace Corvalis::Scripts;

struct CountingPanel final : Engine::Behaviour<CountingPanel, UI::BaseUIPanel> {
    int inits = 0;
    void Init() override { ++inits; }
};

TEST(PanelTypeCanvas, ShowsOneRegisteredPanelAtATimeAndReportsWhatIsNotAuthored) {
    using UI::UpgradePanelType;
    Testing::Harness h;
    // The count is static, so errors logged before this point would otherwise spoil the totals of
    // 0 and 2 expected below.
    Engine::Log::ResetErrorCount();
    Engine::SceneObject* canvasObject = h.world.CreateObject("Upgrade");
    canvasObject->SetActiveFlag(false);
    auto* canvas = canvasObject->AddComponent<UI::Upgrade::UpgradeCanvasController>();
    auto* upgrade = h.world.CreateObject("Upgrade", &canvasObject->transform())->AddComponent<CountingPanel>();
    auto* debug = h.world.CreateObject("Debug", &canvasObject->transform())->AddComponent<CountingPanel>();
    UI::PanelTypeCanvasControllerAuthoring::Author(*canvas, upgrade, debug);
    canvasObject->SetActiveFlag(true);
    h.world.Step();
    EXPECT_TRUE(upgrade->gameObject()->activeFlag()) << "the upgrade panel when first activated";
    EXPECT_FALSE(debug->gameObject()->activeFlag());
    EXPECT_EQ(upgrade->inits, 1);

    canvas->ShowPanel(UpgradePanelType::Debug);
    EXPECT_FALSE(upgrade->gameObject()->activeFlag());
    EXPECT_TRUE(debug->gameObject()->activeFlag());
    canvas->ShowPanel(UpgradePanelType::Shop);
    EXPECT_TRUE(debug->gameObject()->activeFlag()) << "a type without a panel changes nothing";
    // Has to be read before the GetPanel calls: showing a type without a panel logs no error,
    // while looking one up does.
    EXPECT_EQ(Engine::Log::ErrorCount(), 0);

    EXPECT_EQ(canvas->GetPanel(UpgradePanelType::Debug), debug);
    EXPECT_EQ(canvas->GetPanel(UpgradePanelType::Shop), nullptr);
    EXPECT_TRUE(h.log.Contains("Upgrade: UpgradeCanvasController has no panel of type Shop"));

    Engine::SceneObject* empty = h.world.CreateObject("Empty");
    empty->AddComponent<UI::Upgrade::UpgradeCanvasController>();
    h.world.Step();
    EXPECT_TRUE(h.log.Contains("Empty: UpgradeCanvasController has no panel: author \"_upgradePanel\""));
    // One error from GetPanel(Shop) and one from the canvas without panels; a repeated report from
    // either would raise the total.
    EXPECT_EQ(Engine::Log::ErrorCount(), 2);
}

}  // namespace
