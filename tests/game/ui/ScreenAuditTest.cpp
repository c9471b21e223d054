// The screen audit: every canvas and panel of every shipped scene, laid out at
// the four screen shapes we ship for (9:19.5 with a notch and a home bar, 9:16,
// 3:4 and 16:9), is checked the way a player would meet it:
//   - every visible text fits its box: no line dropped, no word broken, no
//     line wider or block taller than its rectangle, nothing off the screen;
//   - every visible button lies inside the safe area and no other control
//     covers it (the pointer reaches the button at its middle and near each corner);
//   - every visible button has someone listening to it;
//   - rounded shapes are nine-sliced, and in a battle both castles show
//     clear of the controls over the middle of the screen.
// One table over scenes and shapes; each scene lists how to bring up its screens in turn.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "Harness.h"
#include "engine/assets/AssetLoaderSystem.h"
#include "engine/content/ContentDatabase.h"
#include "engine/core/Screen.h"
#include "engine/core/Time.h"
#include "engine/settings/StoredSettings.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Sprites.h"
#include "engine/ui/Text.h"
#include "engine/ui/UIRect.h"
#include "engine/ui/UITestDriver.h"
#include "engine/physics/Camera.h"
#include "game/ui/GameplayCanvasController.h"
#include "game/ui/GameplayPanels.h"
#include "game/ui/GlobalCanvasController.h"
#include "game/ui/layout/FieldFraming.h"
#include "game/ui/mainmenu/MainMenuCanvasController.h"

namespace {

using namespace Corvalis::Scripts;

struct Shape {
    const char* name;
    int width, height;
    Engine::ScreenRect safe;  // the phone's notch and home bar stay out of it
};
const Shape kShapes[] = {
    {"9x19_5", 720, 1560, {0, 50, 720, 1560 - 50 - 90}},
    {"9x16", 720, 1280, {0, 0, 720, 1280}},
    {"3x4", 768, 1024, {0, 0, 768, 1024}},
    {"16x9", 1280, 720, {0, 0, 1280, 720}},
};

struct Step {
    const char* screen;  // what the step shows, for the failure messages
    std::function<void(Engine::World&, Engine::UITestDriver&)> show;
};

struct SceneCase {
    const char* scene;
    std::vector<Step> steps;
};

template <class T>
T* Find(Engine::World& world, const char* path) {
    Engine::SceneObject* o = world.Find(path);
    return o ? o->Get<T>() : nullptr;
}

void Click(Engine::UITestDriver& ui, const char* path) {
    std::string why;
    EXPECT_TRUE(ui.Click(path, &why)) << why;
}

void ShowCanvas(Engine::World&, UI::GameplayPanels::CanvasType type) {
    auto* canvases = UI::GlobalCanvasController::Instance();
    ASSERT_TRUE(canvases);
    canvases->ShowCanvas(type);
}

void ShowBattlePanel(Engine::World& world, UI::GameplayPanels::GameplayPanelType type) {
    auto* canvas = Find<UI::GameplayCanvasController>(world, "HUD/Battle");
    ASSERT_TRUE(canvas);
    canvas->ShowPanel(type, 0);
}

void ShowMenuPanel(Engine::World& world, UI::MainMenuPanels::MainMenuPanelType type) {
    auto* menu = Find<UI::MainMenuCanvasController>(world, "Menu");
    ASSERT_TRUE(menu);
    menu->ShowPanel(type);
}

std::vector<Step> BattleSteps() {
    using UI::GameplayPanels::CanvasType;
    using UI::GameplayPanels::GameplayPanelType;
    return {
        {"battle", [](Engine::World&, Engine::UITestDriver&) {}},
        {"pause", [](Engine::World&, Engine::UITestDriver& ui) { Click(ui, "HUD/Battle/Pause/PauseButton"); }},
        {"settings", [](Engine::World&, Engine::UITestDriver& ui) { Click(ui, "HUD/Battle/Pause/Overlay/SettingsButton"); }},
        {"back from the settings",
         [](Engine::World&, Engine::UITestDriver& ui) {
             Click(ui, "HUD/Battle/Pause/SettingsPanel/BackButton");
             Click(ui, "HUD/Battle/Pause/Overlay/ResumeButton");
         }},
        {"victory", [](Engine::World& w, Engine::UITestDriver&) { ShowBattlePanel(w, GameplayPanelType::LevelComplete); }},
        {"defeat", [](Engine::World& w, Engine::UITestDriver&) { ShowBattlePanel(w, GameplayPanelType::Defeat); }},
        {"upgrade",
         [](Engine::World& w, Engine::UITestDriver&) {
             ShowBattlePanel(w, GameplayPanelType::Gameplay);
             ShowCanvas(w, CanvasType::Upgrade);
         }},
        {"debug", [](Engine::World& w, Engine::UITestDriver&) { ShowCanvas(w, CanvasType::Debug); }},
    };
}

std::vector<Step> MenuSteps() {
    using UI::MainMenuPanels::MainMenuPanelType;
    return {
        {"main menu", [](Engine::World&, Engine::UITestDriver&) {}},
        {"store gems", [](Engine::World& w, Engine::UITestDriver&) { ShowMenuPanel(w, MainMenuPanelType::Store); }},
        {"store gold", [](Engine::World&, Engine::UITestDriver& ui) { Click(ui, "Menu/Store/Tabs/GoldTab"); }},
        {"upgrade", [](Engine::World& w, Engine::UITestDriver&) { ShowMenuPanel(w, MainMenuPanelType::Upgrade); }},
        {"settings", [](Engine::World& w, Engine::UITestDriver&) { ShowMenuPanel(w, MainMenuPanelType::Settings); }},
    };
}

const SceneCase kScenes[] = {
    {"Tutorial", BattleSteps()},
    {"G_Ice_Castle", BattleSteps()},
    {"G_Main_Castle", BattleSteps()},
    {"G_Stone_Castle", BattleSteps()},
    {"MainMenu", MenuSteps()},
};

std::string Describe(const Engine::Rect& r) {
    std::ostringstream s;
    s << "(" << r.x << ", " << r.y << ") to (" << r.xMax() << ", " << r.yMax() << ")";
    return s.str();
}

bool Inside(const Engine::Rect& r, const Engine::Rect& area, float slack) {
    return r.x >= area.x - slack && r.y >= area.y - slack && r.xMax() <= area.xMax() + slack && r.yMax() <= area.yMax() + slack;
}

// What shows of a laid-out rectangle: its bounds, cut by a clipping view.
Engine::Rect Visible(const Engine::RectFrameState& f) {
    if (!f.clipped) return f.bounds;
    const float x0 = std::max(f.bounds.x, f.clip.x), y0 = std::max(f.bounds.y, f.clip.y);
    const float x1 = std::min(f.bounds.xMax(), f.clip.xMax()), y1 = std::min(f.bounds.yMax(), f.clip.yMax());
    return Engine::Rect(x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0));
}

bool Shown(const Engine::Graphic& g) {
    if (!g.enabled() || !g.gameObject()->activeInTree()) return false;
    const auto* rt = g.gameObject()->Get<Engine::UIRect>();
    if (!rt || !rt->WasLaidOut()) return false;
    const Engine::RectFrameState& f = rt->frameState();
    const Engine::Rect v = Visible(f);
    return f.alpha * g.color.w > 0.01f && v.width > 0 && v.height > 0;
}

std::vector<std::string> Words(const std::string& text) {
    std::vector<std::string> words;
    std::istringstream in(text);
    for (std::string w; in >> w;) words.push_back(w);
    return words;
}

// Every problem with the visible texts, as "path: why".
void AuditTexts(Engine::World& world, std::vector<std::string>& problems) {
    std::vector<Engine::Text*> texts;
    world.FindAll(texts);
    const Engine::Rect screen(0, 0, float(Engine::Screen::width()), float(Engine::Screen::height()));
    for (Engine::Text* t : texts) {
        if (!Shown(*t)) continue;
        const std::string plain = t->plainText();
        if (Words(plain).empty()) continue;
        const auto& rt = *t->gameObject()->Get<Engine::UIRect>();
        const Engine::RectFrameState& f = rt.frameState();
        const std::string who = t->gameObject()->Path() + " \"" + plain + "\": ";
        // A text in a scrolled list may lie out of view, wholly; one the view cuts through is cut.
        const Engine::Rect v = Visible(f);
        if (f.clipped && (v.width <= 1 || v.height <= 1)) continue;
        if (f.clipped && (v.width < f.bounds.width - 1 || v.height < f.bounds.height - 1))
            problems.push_back(who + "cut by its clipping view at " + Describe(v));
        if (!Inside(v, screen, 1.0f)) problems.push_back(who + "off the screen at " + Describe(v));
        const auto& lines = t->lines();
        std::vector<std::string> shownWords;
        for (const Engine::TextLine& line : lines) {
            if (line.width > f.rect.width + 0.5f)
                problems.push_back(who + "line \"" + line.text + "\" is " + std::to_string(line.width) + " wide in " +
                                   std::to_string(f.rect.width));
            for (const std::string& w : Words(line.text)) shownWords.push_back(w);
        }
        if (shownWords != Words(plain)) {
            std::string shown;
            for (const auto& line : lines) shown += (shown.empty() ? "" : " | ") + line.text;
            problems.push_back(who + "shows as \"" + shown + "\" (a line dropped or a word broken)");
        }
        if (t->preferredHeight() > f.rect.height + 0.5f)
            problems.push_back(who + "needs " + std::to_string(t->preferredHeight()) + " of height, has " +
                               std::to_string(f.rect.height));
    }
}

bool CoversTheScreen(Engine::World& world, const std::string& path) {
    const Engine::SceneObject* o = world.Find(path);
    const auto* rt = o ? o->Get<Engine::UIRect>() : nullptr;
    if (!rt) return false;
    const Engine::Rect& b = rt->frameState().bounds;
    return b.width * b.height >= 0.8f * float(Engine::Screen::width()) * float(Engine::Screen::height());
}

// Every problem with the visible buttons, as "path: why".
void AuditButtons(Engine::World& world, Engine::UITestDriver& ui, std::vector<std::string>& problems) {
    std::vector<Engine::Button*> buttons;
    world.FindAll(buttons);
    const Engine::ScreenRect sa = Engine::Screen::safeArea();
    const Engine::Rect safe(sa.x, sa.y, sa.width, sa.height);
    for (Engine::Button* b : buttons) {
        Engine::SceneObject& o = *b->gameObject();
        const Engine::Graphic* look = o.Get<Engine::Graphic>();
        if (!b->enabled() || !look || !Shown(*look)) continue;
        const Engine::Rect r = Visible(o.Get<Engine::UIRect>()->frameState());
        const std::string path = o.Path();
        if (!Inside(r, safe, 0.5f)) problems.push_back(path + ": outside the safe area at " + Describe(r));
        // A button scrolled mostly out of its view is reached by scrolling, not covered.
        if (r.width < 8 || r.height < 8) continue;
        const Engine::Vector2 points[] = {{r.x + r.width * 0.5f, r.y + r.height * 0.5f},
                                          {r.x + r.width * 0.2f, r.y + r.height * 0.2f},
                                          {r.x + r.width * 0.8f, r.y + r.height * 0.2f},
                                          {r.x + r.width * 0.2f, r.y + r.height * 0.8f},
                                          {r.x + r.width * 0.8f, r.y + r.height * 0.8f}};
        // Under a page laid over the whole screen (pause, end screens, settings, another canvas) a button is out of
        // play, not covered; anything smaller over it covers it.
        const std::string top = ui.HitPath(points[0]);
        if (top != path && top.rfind(path + "/", 0) != 0 && CoversTheScreen(world, top)) continue;
        for (const Engine::Vector2& p : points) {
            const std::string hit = ui.HitPath(p);
            if (hit != path && hit.rfind(path + "/", 0) != 0) {
                problems.push_back(path + ": covered by \"" + hit + "\" at (" + std::to_string(int(p.x)) + ", " +
                                   std::to_string(int(p.y)) + ")");
                break;
            }
        }
        if (b->onClick.Count() == 0) problems.push_back(path + ": nobody listens to it");
    }
}

// Rounded shapes are drawn nine-sliced: stretched whole, their corners become ellipses.
void AuditRoundedShapes(Engine::World& world, std::vector<std::string>& problems) {
    std::vector<Engine::Image*> images;
    world.FindAll(images);
    for (Engine::Image* image : images) {
        if (!Shown(*image) || image->type == Engine::ImageType::Sliced || image->type == Engine::ImageType::Filled) continue;
        if (image->madeSprite() || !image->spriteInfo().hasBorder()) continue;
        problems.push_back(image->gameObject()->Path() + ": the rounded sprite \"" + image->sprite + "\" is stretched, not sliced");
    }
}

// The battlefield is not hidden under the interface: both castles show between the controls over the middle of the screen.
void AuditField(Engine::World& world, std::vector<std::string>& problems) {
    std::vector<UI::FieldFraming*> framings;
    world.FindAll(framings);
    const Engine::Camera* camera = Engine::Camera::main();
    if (framings.empty() || !camera) return;
    const UI::FieldFraming& f = *framings.front();
    const float nearY = camera->ScreenPointOf(f.nearPoint()).y, farY = camera->ScreenPointOf(f.farPoint()).y;
    const float w = float(Engine::Screen::width());
    std::vector<Engine::UIRect*> rects;
    world.FindAll(rects);
    for (const char* path : {"HUD/Battle/Hand/Cards", "HUD/Battle/ManaBar", "HUD/Tabs/BattleTab", "HUD/Battle/Wave/Counter"}) {
        const Engine::UIRect* r = Find<Engine::UIRect>(world, path);
        if (!r || !r->gameObject()->activeInTree() || !r->WasLaidOut()) continue;
        const Engine::Rect& b = r->frameState().bounds;
        if (b.x > w * 0.6f || b.xMax() < w * 0.4f) continue;  // beside the castles, not over them
        const bool over = std::string(path) == "HUD/Battle/Wave/Counter";
        if (!over && nearY < b.yMax() - 0.5f)
            problems.push_back(std::string(path) + ": covers the player's castle (its foot at " + std::to_string(nearY) + ")");
        if (over && farY > b.y + 0.5f)
            problems.push_back(std::string(path) + ": covers the opponent's castle (its top at " + std::to_string(farY) + ")");
    }
}

class ScreenAudit : public ::testing::TestWithParam<std::tuple<SceneCase, Shape>> {
protected:
    void TearDown() override {
        Engine::Screen::Reset();
        Engine::Time::timeScale = 1;
        Engine::StoredSettings::Close();
    }
};

TEST_P(ScreenAudit, EveryScreenFitsAndEveryButtonIsReachableAndHeard) {
    const auto& [scene, shape] = GetParam();
    Engine::Screen::SetResolution(shape.width, shape.height);
    Engine::Screen::SetSafeArea(shape.safe);
    Testing::Harness h;
    Testing::TempDir cache;
    Engine::StoredSettings::Open(h.dataDir.path());
    Engine::ContentDatabase::Install(h.world);
    Engine::AssetLoaderSystem::Get().SetCacheDir(cache.path());
    std::string error;
    ASSERT_TRUE(h.world.LoadSceneNow("GlobalManagers", Engine::LoadSceneMode::Single, &error)) << error;
    ASSERT_TRUE(h.world.LoadSceneNow(scene.scene, Engine::LoadSceneMode::Single, &error)) << error;
    h.world.StepFrames(30);  // the hand is built and every first layout has settled
    Engine::UITestDriver ui(h.world);
    for (const Step& step : scene.steps) {
        step.show(h.world, ui);
        h.world.StepFrames(3);  // a shown screen is laid out, and the camera fitted round it
        std::vector<std::string> problems;
        AuditTexts(h.world, problems);
        AuditButtons(h.world, ui, problems);
        AuditRoundedShapes(h.world, problems);
        if (std::string(step.screen) == "battle") AuditField(h.world, problems);
        for (const std::string& p : problems) ADD_FAILURE() << scene.scene << " at " << shape.name << ", " << step.screen << ": " << p;
    }
}

INSTANTIATE_TEST_SUITE_P(ScenesAndShapes, ScreenAudit, ::testing::Combine(::testing::ValuesIn(kScenes), ::testing::ValuesIn(kShapes)),
                         [](const ::testing::TestParamInfo<std::tuple<SceneCase, Shape>>& info) {
                             return std::string(std::get<0>(info.param).scene) + "_" + std::get<1>(info.param).name;
                         });

}  // namespace
