// The screen audit: every canvas and panel of every shipped scene, laid out at
// the four screen shapes we ship for (9:19.5 with a notch and a home bar, 9:16,
// 3:4 and 16:9), is checked the way a player would meet it:
//   - every visible text fits its box: no line dropped, no word broken, no
//     line wider or block taller than its rectangle, nothing off the screen;
//   - every visible button lies inside the safe area and no other control
//     covers it (the pointer reaches the button at its middle and near each corner);
//   - every visible button has someone listening to it, and pressing it (on
//     a fresh load brought to the same screen) changes something;
//   - rounded shapes are nine-sliced, and in a battle both castles show
//     clear of the controls over the middle of the screen.
// One table over scenes and shapes (tests/support/ScreenSteps.h); each scene lists how to bring up its screens in turn.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "ScreenSteps.h"
#include "engine/assets/AssetLoaderSystem.h"
#include "engine/content/ContentDatabase.h"
#include "engine/core/Screen.h"
#include "engine/core/Time.h"
#include "engine/settings/StoredSettings.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Image.h"
#include "engine/ui/Sprites.h"
#include "engine/ui/Text.h"
#include "engine/ui/UIRect.h"
#include "engine/ui/UITestDriver.h"
#include "engine/physics/Camera.h"
#include "game/ui/GameplayCanvasController.h"
#include "game/ui/GameplayPanels.h"
#include "game/ui/CanvasSwitchPanel.h"
#include "game/ui/GlobalCanvasController.h"
#include "game/ui/layout/FieldFraming.h"
#include "game/app/GlobalManager.h"
#include "game/effects/SoundCues.h"
#include "game/ui/SceneLoads.h"
#include "game/ui/mainmenu/MainMenuCanvasController.h"

namespace {

using namespace Corvalis::Scripts;

using Testing::ScreenSceneCase;
using Testing::ScreenShape;
using Testing::ScreenStep;

template <class T>
T* Find(Engine::World& world, const char* path) {
    Engine::SceneObject* o = world.Find(path);
    return o ? o->Get<T>() : nullptr;
}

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

// A button a player can press on a screen: which of the world's buttons it
// is (FindAll's order, the same in every fresh load) and its path.
struct Pressable {
    size_t index;
    std::string path;
};

// Every problem with the visible buttons, as "path: why"; the visible,
// reachable, interactable ones go to `pressable` when asked for.
void AuditButtons(Engine::World& world, Engine::UITestDriver& ui, std::vector<std::string>& problems,
                  std::vector<Pressable>* pressable = nullptr) {
    std::vector<Engine::Button*> buttons;
    world.FindAll(buttons);
    size_t index = 0;
    const Engine::ScreenRect sa = Engine::Screen::safeArea();
    const Engine::Rect safe(sa.x, sa.y, sa.width, sa.height);
    for (Engine::Button* b : buttons) {
        const size_t at = index++;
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
        bool covered = false;
        for (const Engine::Vector2& p : points) {
            const std::string hit = ui.HitPath(p);
            if (hit != path && hit.rfind(path + "/", 0) != 0) {
                problems.push_back(path + ": covered by \"" + hit + "\" at (" + std::to_string(int(p.x)) + ", " +
                                   std::to_string(int(p.y)) + ")");
                covered = true;
                break;
            }
        }
        if (b->onClick.Count() == 0) problems.push_back(path + ": nobody listens to it");
        else if (pressable && !covered && b->IsInteractable()) pressable->push_back({at, path});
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

// What a press can change that a player (or the game) would notice: which
// objects show, what the texts, sliders, groups and buttons say, the time
// scale, the stored settings, the sounds started (but the button's own tick,
// which every press makes), and scene changes asked for. One line each.
std::vector<std::string> Observe(Engine::World& world, const std::vector<std::string>& sceneLoads) {
    using Corvalis::Scripts::Managers::SoundCue;
    using Corvalis::Scripts::Managers::SoundCues;
    std::vector<std::string> seen;
    std::vector<Engine::UIRect*> rects;
    world.FindAll(rects, true);
    for (const Engine::UIRect* r : rects) seen.push_back(r->gameObject()->Path() + (r->gameObject()->activeInTree() ? " shown" : " hidden"));
    std::vector<Engine::Graphic*> graphics;
    world.FindAll(graphics, true);
    for (const Engine::Graphic* g : graphics)
        seen.push_back(g->gameObject()->Path() + " graphic " + (g->enabled() ? "on " : "off ") + std::to_string(int(g->color.w * 100)));
    std::vector<Engine::Text*> texts;
    world.FindAll(texts, true);
    for (const Engine::Text* t : texts) seen.push_back(t->gameObject()->Path() + " says " + t->text);
    std::vector<Engine::Slider*> sliders;
    world.FindAll(sliders, true);
    for (const Engine::Slider* sl : sliders) seen.push_back(sl->gameObject()->Path() + " at " + std::to_string(sl->value()));
    std::vector<Engine::CanvasGroup*> groups;
    world.FindAll(groups, true);
    for (const Engine::CanvasGroup* g : groups)
        seen.push_back(g->gameObject()->Path() + " group " + std::to_string(int(g->alpha * 100)) + (g->interactable ? " live" : " held"));
    std::vector<Engine::Button*> buttons;
    world.FindAll(buttons, true);
    for (const Engine::Button* b : buttons) seen.push_back(b->gameObject()->Path() + (b->interactable ? " pressable" : " switched off"));
    seen.push_back("time scale " + std::to_string(Engine::Time::timeScale));
    for (const auto& [key, value] : Engine::StoredSettings::AllEntries()) seen.push_back("stored " + key + " = " + std::to_string(value));
    for (int cue = 0; cue < int(SoundCue::Count); ++cue)
        if (SoundCue(cue) != SoundCue::Button)
            seen.push_back(std::string("sound ") + SoundCues::Name(SoundCue(cue)) + " x" + std::to_string(SoundCues::Started(SoundCue(cue))));
    for (const std::string& load : sceneLoads) seen.push_back("scene asked for: " + load);
    const auto* manager = Corvalis::Scripts::Managers::GlobalManager::Instance();
    seen.push_back(std::string("scene loading: ") + (manager && manager->IsLoading() ? "yes" : "no"));
    return seen;
}

// One scene loaded at one shape, brought to the screen of step `upTo` the
// way the audit brings it there; scene changes the screens ask for are
// written down, not made (a load is what they ask for, it needs no proof here).
class ScreenAt {
public:
    ScreenAt(const ScreenSceneCase& scene, const ScreenShape& shape, size_t upTo) : _stage(shape) {
        Corvalis::Scripts::Managers::SoundCues::Reset();
        std::string error;
        _loaded = _stage.Load(scene.scene, &error);
        EXPECT_TRUE(_loaded) << error;
        if (!_loaded) return;
        Corvalis::Scripts::UI::SceneLoads::SetLoader([this](const std::string& name) { sceneLoads.push_back(name); });
        for (size_t i = 0; i <= upTo && i < scene.steps.size(); ++i) {
            scene.steps[i].show(world(), ui);
            world().StepFrames(3);
        }
    }
    ~ScreenAt() { Corvalis::Scripts::UI::SceneLoads::SetLoader({}); }
    ScreenAt(const ScreenAt&) = delete;
    ScreenAt& operator=(const ScreenAt&) = delete;

    [[nodiscard]] bool loaded() const { return _loaded; }
    Engine::World& world() { return _stage.h.world; }
    std::vector<std::string> Observed() { return Observe(world(), sceneLoads); }

    std::vector<std::string> sceneLoads;

private:
    Testing::ScreenStage _stage;
    bool _loaded = false;

public:
    Engine::UITestDriver ui{_stage.h.world};
};

// The tab of the canvas already shown: pressing it shows what is there (no
// change is its right answer), as a selected tab would.
bool TabOfTheShownCanvas(const Engine::Button& b) {
    using Corvalis::Scripts::UI::GameplayPanels::CanvasType;
    const auto* canvases = Corvalis::Scripts::UI::GlobalCanvasController::Instance();
    const auto* tabs = canvases ? canvases->CanvasSwitchPanel() : nullptr;
    if (!tabs) return false;
    const CanvasType shown = canvases->GetCurrentCanvas();
    return (&b == tabs->GameplayButton() && shown == CanvasType::Gameplay) || (&b == tabs->UpgradeButton() && shown == CanvasType::Upgrade);
}

// The first line where two observations part, for the failure message.
std::string FirstDifference(const std::vector<std::string>& a, const std::vector<std::string>& b) {
    for (size_t i = 0; i < std::min(a.size(), b.size()); ++i)
        if (a[i] != b[i]) return "\"" + a[i] + "\" / \"" + b[i] + "\"";
    return a.size() == b.size() ? "none" : "one has " + std::to_string(std::max(a.size(), b.size()) - std::min(a.size(), b.size())) + " more lines";
}

class ScreenAudit : public ::testing::TestWithParam<std::tuple<ScreenSceneCase, ScreenShape>> {
protected:
    void TearDown() override {
        Engine::Screen::Reset();
        Engine::Time::timeScale = 1;
        Engine::StoredSettings::Close();
    }
};

TEST_P(ScreenAudit, EveryScreenFitsAndEveryButtonIsReachableAndHeard) {
    const auto& [scene, shape] = GetParam();
    Testing::ScreenStage stage(shape);
    Engine::World& world = stage.h.world;
    std::string error;
    ASSERT_TRUE(stage.Load(scene.scene, &error)) << error;
    Engine::UITestDriver ui(world);
    for (const ScreenStep& step : scene.steps) {
        step.show(world, ui);
        world.StepFrames(3);  // a shown screen is laid out, and the camera fitted round it
        std::vector<std::string> problems;
        AuditTexts(world, problems);
        AuditButtons(world, ui, problems);
        AuditRoundedShapes(world, problems);
        if (std::string(step.screen) == "battle") AuditField(world, problems);
        for (const std::string& p : problems) ADD_FAILURE() << scene.scene << " at " << shape.name << ", " << step.screen << ": " << p;
    }
}

// Every button a player can press on every screen is pressed, each on a fresh
// load brought to that screen, and must change something the player or the
// game would notice against the same screen left alone for as many frames:
// a listener that does nothing fails. The simulation runs on a fixed step, so
// a screen left alone twice observes the same, which the test checks first.
TEST_P(ScreenAudit, EveryButtonAPlayerCanPressChangesSomething) {
    const auto& [scene, shape] = GetParam();
    // The buttons of each screen, as the audit finds them.
    std::vector<std::vector<Pressable>> pressable(scene.steps.size());
    {
        ScreenAt walk(scene, shape, 0);
        ASSERT_TRUE(walk.loaded());
        for (size_t k = 0; k < scene.steps.size(); ++k) {
            if (k > 0) {
                scene.steps[k].show(walk.world(), walk.ui);
                walk.world().StepFrames(3);
            }
            std::vector<std::string> ignored;
            AuditButtons(walk.world(), walk.ui, ignored, &pressable[k]);
            std::vector<Engine::Button*> buttons;
            walk.world().FindAll(buttons);
            std::erase_if(pressable[k], [&](const Pressable& p) { return TabOfTheShownCanvas(*buttons[p.index]); });
        }
    }
    Engine::StoredSettings::Close();
    constexpr int kSettleFrames = 3;  // after the press's own two frames: a delayed show or a tween's first step
    for (size_t k = 0; k < scene.steps.size(); ++k) {
        if (pressable[k].empty()) continue;
        const std::string where = std::string(scene.scene) + " at " + shape.name + ", " + scene.steps[k].screen;
        std::vector<std::string> alone;
        for (int run = 0; run < 2; ++run) {
            ScreenAt left(scene, shape, k);
            ASSERT_TRUE(left.loaded());
            left.world().StepFrames(2 + kSettleFrames);
            std::vector<std::string> now = left.Observed();
            if (run == 1) {
                ASSERT_EQ(alone, now) << where << ": a screen left alone observes differently twice: " << FirstDifference(alone, now);
            }
            alone = std::move(now);
            Engine::StoredSettings::Close();
        }
        for (const Pressable& button : pressable[k]) {
            ScreenAt pressed(scene, shape, k);
            ASSERT_TRUE(pressed.loaded());
            std::vector<Engine::Button*> buttons;
            pressed.world().FindAll(buttons);
            ASSERT_LT(button.index, buttons.size()) << where;
            ASSERT_EQ(buttons[button.index]->gameObject()->Path(), button.path) << where << ": the same screen again";
            std::string why;
            EXPECT_TRUE(pressed.ui.Click(*buttons[button.index], &why)) << where << ": " << button.path << ": " << why;
            pressed.world().StepFrames(kSettleFrames);
            EXPECT_NE(pressed.Observed(), alone) << where << ": pressing " << button.path << " changes nothing";
            Engine::StoredSettings::Close();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(ScenesAndShapes, ScreenAudit,
                         ::testing::Combine(::testing::ValuesIn(Testing::ScreenScenes()), ::testing::ValuesIn(Testing::kScreenShapes)),
                         [](const ::testing::TestParamInfo<std::tuple<ScreenSceneCase, ScreenShape>>& info) {
                             return std::string(std::get<0>(info.param).scene) + "_" + std::get<1>(info.param).name;
                         });

}  // namespace
