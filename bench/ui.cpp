// A 60-widget battle screen laid out and routed per frame.
//
// The screen is what the battle canvas shows at its busiest: a currency bar,
// the wave counter, a hand of five cards (frame, picture, cooldown fill, lock
// overlay in a canvas group, level and price labels), a tab bar of three
// buttons with a sliding focus marker, an upgrade list in a grid inside a
// masked scroll view, and a tutorial overlay that lets touches through. Each
// frame the gold label and the cooldown fills change and the pointer presses,
// drags or releases somewhere, so routing does real work.
// Target (issue 4): layout + routing of the 60 widgets under 0.2 ms per frame.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <new>

#include "engine/core/Screen.h"
#include "engine/core/Time.h"
#include "engine/input/InputSystem.h"
#include "engine/ui/UI.h"

using namespace Engine;

// Heap allocations are counted to show that an unchanged screen lays out and routes without any.
#include "AllocationCounter.h"

namespace {

struct Screenful {
    World world;
    std::vector<Text*> labels;
    std::vector<Image*> cooldowns;
    int graphics = 0;
    int frame = 0;

    UIRect& Rect(SceneObject& parent, const char* name, Vector2 amin, Vector2 amax, Vector2 size, Vector2 pos) {
        SceneObject* o = world.CreateObject(name, &parent.transform());
        auto* rt = o->AddComponent<UIRect>();
        rt->anchorMin = amin;
        rt->anchorMax = amax;
        rt->sizeOffset = size;
        rt->anchorOffset = pos;
        return *rt;
    }
    Image& Img(SceneObject& parent, const char* name, Vector2 amin, Vector2 amax, Vector2 size, Vector2 pos,
               const char* sprite = "") {
        Image& i = *Rect(parent, name, amin, amax, size, pos).gameObject()->AddComponent<Image>();
        i.sprite = sprite;
        ++graphics;
        return i;
    }
    Text& Label(SceneObject& parent, const char* name, const std::string& text, Vector2 size, Vector2 pos, int fontSize = 36) {
        Text& t = *Rect(parent, name, {0.5f, 0.5f}, {0.5f, 0.5f}, size, pos).gameObject()->AddComponent<Text>();
        t.text = text;
        t.fontSize = fontSize;
        t.alignment = TextAnchor::MiddleCenter;
        t.catchesPointer = false;
        labels.push_back(&t);
        ++graphics;
        return t;
    }

    Screenful() {
        Screen::SetResolution(720, 1280);
        world.CreateScene("Battle");
        SceneObject* canvasObject = world.CreateObject("BattleCanvas");
        canvasObject->AddComponent<UIRect>();
        canvasObject->AddComponent<Canvas>();
        SceneObject& root = *canvasObject;

        // Currency bar: 2 icons, 2 labels, background.
        Image& bar = Img(root, "CurrencyPanel", {0, 1}, {1, 1}, {0, 120}, {0, -60}, "RoundedRectSmall");
        bar.type = ImageType::Sliced;
        Img(*bar.gameObject(), "GoldIcon", {0, 0.5f}, {0, 0.5f}, {80, 80}, {60, 0}, "Coin");
        Label(*bar.gameObject(), "GoldText", "1.50K", {200, 80}, {-300, 0});
        Img(*bar.gameObject(), "GemIcon", {1, 0.5f}, {1, 0.5f}, {80, 80}, {-260, 0}, "Gem");
        Label(*bar.gameObject(), "GemText", "150", {160, 80}, {400, 0});
        // Wave panel and the pause control.
        Label(root, "WaveInfo", "Wave 3 / 10", {500, 80}, {0, 760});
        Image& pause = Img(root, "PauseButton", {1, 1}, {1, 1}, {100, 100}, {-70, -190}, "Circle");
        pause.gameObject()->AddComponent<Button>();
        Img(*pause.gameObject(), "PauseIcon", {0.5f, 0.5f}, {0.5f, 0.5f}, {60, 60}, {0, 0}, "Pause");
        // Card hand: 5 cards x 6 widgets.
        UIRect& hand = Rect(root, "CardsHolder", {0, 0}, {1, 0}, {0, 260}, {0, 330});
        auto& row = *hand.gameObject()->AddComponent<HorizontalLayoutGroup>();
        row.spacing = 12;
        row.childAlignment = TextAnchor::MiddleCenter;
        const char* pictures[] = {"Sword", "Bow", "Staff", "Horse", "Shield"};
        for (int i = 0; i < 5; ++i) {
            Image& card = Img(*hand.gameObject(), "ActiveCard", {0, 0}, {0, 0}, {190, 250}, {0, 0}, "RoundedRect");
            card.type = ImageType::Sliced;
            card.pixelsPerUnitMultiplier = 2;
            card.gameObject()->AddComponent<Button>();
            Img(*card.gameObject(), "MainImage", {0.5f, 0.5f}, {0.5f, 0.5f}, {140, 140}, {0, 20}, pictures[i]);
            Image& cd = Img(*card.gameObject(), "Cooldown", {0.5f, 0.5f}, {0.5f, 0.5f}, {140, 140}, {0, 20}, pictures[i]);
            cd.type = ImageType::Filled;
            cd.color = Color(0, 0, 0, 0.6f);
            cooldowns.push_back(&cd);
            UIRect& lock = Rect(*card.gameObject(), "Lock", {0, 0}, {1, 1}, {0, 0}, {0, 0});
            lock.gameObject()->AddComponent<CanvasGroup>()->alpha = i >= 3 ? 1.0f : 0.0f;
            Img(*lock.gameObject(), "LockIcon", {0.5f, 0.5f}, {0.5f, 0.5f}, {90, 90}, {0, 20}, "Lock");
            Label(*card.gameObject(), "Level", std::to_string(i + 1), {80, 50}, {-50, -95}, 32);
            Label(*card.gameObject(), "Price", "1.2K", {110, 50}, {40, -95}, 32);
        }
        // Tab bar: 3 buttons with labels, a focus marker.
        UIRect& tabs = Rect(root, "CanvasSwitchPanel", {0, 0}, {1, 0}, {0, 160}, {0, 80});
        Img(*tabs.gameObject(), "Focus", {0, 0}, {0, 1}, {360, 0}, {540, 0}, "RoundedRectSmall");
        auto& tabRow = *tabs.gameObject()->AddComponent<HorizontalLayoutGroup>();
        tabRow.childControlWidth = tabRow.childForceExpandWidth = true;
        tabRow.childControlHeight = tabRow.childForceExpandHeight = true;
        for (const char* name : {"ShopButton", "GameplayButton", "UpgradeButton"}) {
            Image& b = Img(*tabs.gameObject(), name, {0, 0}, {0, 0}, {0, 0}, {0, 0});
            b.color = Color(1, 1, 1, 0.1f);
            b.gameObject()->AddComponent<Button>();
            Label(*b.gameObject(), "Label", name, {300, 80}, {0, 0}, 30);
        }
        // Upgrade list: a masked scroll view over a grid of 12 cells.
        Image& view = Img(root, "UpgradeList", {0.5f, 0.5f}, {0.5f, 0.5f}, {900, 520}, {0, 180}, "RoundedRect");
        view.gameObject()->AddComponent<ClipRect>();
        UIRect& content = Rect(*view.gameObject(), "Content", {0, 1}, {1, 1}, {0, 900}, {0, 0});
        content.pivot = {0.5f, 1};
        auto& grid = *content.gameObject()->AddComponent<GridLayout>();
        grid.cellSize = {200, 200};
        grid.spacing = {20, 20};
        grid.constraint = GridConstraint::FixedColumnCount;
        grid.constraintCount = 4;
        auto& fitter = *content.gameObject()->AddComponent<ContentSizeFitter>();
        fitter.verticalFit = FitMode::PreferredSize;
        for (int i = 0; i < 12; ++i) {
            Image& cell = Img(*content.gameObject(), "IdleCard", {}, {}, {}, {}, "RoundedRectSmall");
            cell.type = ImageType::Sliced;
            cell.gameObject()->AddComponent<Button>();
        }
        auto& scroll = *view.gameObject()->AddComponent<ScrollView>();
        scroll.content = &content;
        scroll.horizontal = false;
        // Tutorial overlay: hidden, lets touches through.
        UIRect& overlay = Rect(root, "Tutorial", {0, 0}, {1, 1}, {0, 0}, {0, 0});
        auto& group = *overlay.gameObject()->AddComponent<CanvasGroup>();
        group.alpha = 0;
        group.blocksPointer = false;
        Img(*overlay.gameObject(), "DarkBackground", {0, 0}, {1, 1}, {0, 0}, {0, 0}).color = Color(0, 0, 0, 0.8f);
        Img(*overlay.gameObject(), "Finger", {0.5f, 0.5f}, {0.5f, 0.5f}, {160, 160}, {0, -300}, "Hand");
        // A world with a pointer and the UI system.
        (void)InputSystem::Get();
        world.StepFrames(3);
    }

    // One frame of changes and pointer traffic: press, drag, release in turn.
    void Change() {
        ++frame;
        labels[0]->text = std::to_string(1000 + frame % 9000);
        for (size_t i = 0; i < cooldowns.size(); ++i) cooldowns[i]->fillAmount = float((frame + int(i) * 7) % 60) / 60.0f;
        auto& in = InputSystem::Get();
        const Vector2 card{180.0f + float(frame % 5) * 90.0f, 210.0f};
        switch (frame % 4) {
            case 0: in.PressAt(card); break;
            case 1: in.MoveTo(card + Vector2(4, 0)); break;
            case 2: in.MoveTo(card + Vector2(30, 20)); break;
            default: in.Release(); break;
        }
    }
};

Screenful& Screen60() {
    static Screenful s;
    return s;
}

// Layout pass and pointer routing: the PollInput and RoutePointer steps of a frame.
void BM_UI_LayoutAndRoute60(benchmark::State& state) {
    Screenful& s = Screen60();
    UISystem& ui = UISystem::Get();
    InputSystem& input = InputSystem::Get();
    for (auto _ : state) {
        s.Change();
        input.Run(FrameStep::PollInput);
        ui.Run(FrameStep::RoutePointer);
    }
    state.counters["graphics"] = double(s.graphics);
}
BENCHMARK(BM_UI_LayoutAndRoute60)->Unit(benchmark::kMicrosecond);

// Only the layout pass, of a screen where nothing changes.
void BM_UI_Layout60(benchmark::State& state) {
    Screenful& s = Screen60();
    UISystem& ui = UISystem::Get();
    ui.Layout();
    const size_t before = static_cast<size_t>(Testing::Allocations());
    size_t passes = 0;
    for (auto _ : state) {
        ui.Layout();
        ++passes;
    }
    state.counters["allocationsPerPass"] = double(static_cast<size_t>(Testing::Allocations()) - before) / double(passes ? passes : 1);
    (void)s;
}
BENCHMARK(BM_UI_Layout60)->Unit(benchmark::kMicrosecond);

// The LayOutUI step's share: a layout pass and the draw list.
void BM_UI_DrawList60(benchmark::State& state) {
    Screenful& s = Screen60();
    UISystem& ui = UISystem::Get();
    for (auto _ : state) {
        s.Change();
        ui.BuildDrawList();
        benchmark::DoNotOptimize(ui.drawList().quads.size());
    }
    state.counters["quads"] = double(ui.drawList().quads.size());
}
BENCHMARK(BM_UI_DrawList60)->Unit(benchmark::kMicrosecond);

// A whole headless frame of the screen (both layout passes, routing, the
// scroll view's AfterUpdate, the draw list).
void BM_UI_WholeFrame60(benchmark::State& state) {
    Screenful& s = Screen60();
    const int atlases = Font::AtlasBuildCount();
    for (auto _ : state) {
        s.Change();
        s.world.Step();
    }
    state.counters["atlasesBuiltWhileRunning"] = double(Font::AtlasBuildCount() - atlases);
}
BENCHMARK(BM_UI_WholeFrame60)->Unit(benchmark::kMicrosecond);

}  // namespace
