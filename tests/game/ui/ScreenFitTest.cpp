// Every button of the battle screens and of the main menu lies on the screen
// at the three phone shapes we lay out for: 9:16, 9:19.5 and 3:4. Buttons on
// screens not shown at the start (pause overlay, end screens, other canvases
// and panels) are shown for the check, so a button added anywhere is covered.
// A button inside a clipped view (a scrolled list) counts by its view.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ScreenSteps.h"
#include "engine/core/Screen.h"
#include "engine/settings/StoredSettings.h"
#include "engine/ui/Button.h"
#include "engine/ui/UIRect.h"

namespace {

using Testing::ScreenShape;
const ScreenShape kShapes[] = {
    {"9:16", 1080, 1920, {0, 0, 1080, 1920}}, {"9:19.5", 1080, 2340, {0, 0, 1080, 2340}}, {"3:4", 1440, 1920, {0, 0, 1440, 1920}}};

// Buttons of the loaded scenes whose rectangle (or clipping view) leaves the screen, as "path: why".
std::vector<std::string> ButtonsOffScreen(Engine::World& world, bool activeOnly) {
    std::vector<Engine::Button*> buttons;
    world.FindAll(buttons, !activeOnly);
    std::vector<std::string> off;
    const Engine::Rect screen(0, 0, float(Engine::Screen::width()), float(Engine::Screen::height()));
    constexpr float kSlack = 0.5f;  // pixels
    for (Engine::Button* b : buttons) {
        Engine::SceneObject& o = *b->gameObject();
        if (!o.activeInTree()) continue;
        const auto* rt = o.Get<Engine::UIRect>();
        if (!rt || !rt->WasLaidOut()) {
            off.push_back(o.Path() + ": not laid out");
            continue;
        }
        const Engine::RectFrameState& f = rt->frameState();
        const Engine::Rect r = f.clipped ? f.clip : f.bounds;
        if (r.x < screen.x - kSlack || r.y < screen.y - kSlack || r.xMax() > screen.xMax() + kSlack || r.yMax() > screen.yMax() + kSlack)
            off.push_back(o.Path() + ": " + std::to_string(r.x) + ", " + std::to_string(r.y) + " to " + std::to_string(r.xMax()) + ", " +
                          std::to_string(r.yMax()));
    }
    return off;
}

// Activates every object above each inactive button so the next layout pass places it.
void ShowEveryButton(Engine::World& world) {
    std::vector<Engine::Button*> buttons;
    world.FindAll(buttons, true);
    for (Engine::Button* b : buttons)
        for (Engine::SceneObject* o = b->gameObject(); o; o = o->parentObject())
            if (!o->activeFlag()) o->SetActiveFlag(true);
}

class ScreenFit : public ::testing::TestWithParam<ScreenShape> {
protected:
    void TearDown() override {
        Engine::Screen::Reset();
        Engine::StoredSettings::Close();
    }
    void Check(const char* scene, int framesToSettle) {
        Testing::ScreenStage stage(GetParam());
        Engine::World& world = stage.h.world;
        std::string error;
        ASSERT_TRUE(stage.Load(scene, &error, framesToSettle)) << error;
        for (const std::string& line : ButtonsOffScreen(world, true)) ADD_FAILURE() << scene << " at " << GetParam().name << ": " << line;
        ShowEveryButton(world);
        world.StepFrames(2);
        for (const std::string& line : ButtonsOffScreen(world, true))
            ADD_FAILURE() << scene << " at " << GetParam().name << " (shown for the check): " << line;
    }
};

TEST_P(ScreenFit, EveryButtonOfTheBattleScreensIsOnScreen) { Check("G_Ice_Castle", 30); }

TEST_P(ScreenFit, EveryButtonOfTheMainMenuIsOnScreen) { Check("MainMenu", 3); }

INSTANTIATE_TEST_SUITE_P(PhoneShapes, ScreenFit, ::testing::ValuesIn(kShapes),
                         [](const ::testing::TestParamInfo<ScreenShape>& info) {
                             std::string n = info.param.name;
                             for (char& c : n)
                                 if (c == ':' || c == '.') c = '_';
                             return "Ratio" + n;
                         });

}  // namespace
