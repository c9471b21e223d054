/*
 * Builds a small overlay panel with a text label and fills it with averaged frame figures. Show
 * creates the root object once per world, OnCreate hangs the panel and label under it, and Update
 * rewrites the text. Both CountDrawnFrame and Update feed the same running totals, which start
 * over after each rewrite.
 */
#include "engine/platform/PerformanceMonitor.h"

#include <cstdio>

#include "engine/core/Fields.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/render/RenderSystem.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/UIRect.h"
#include "engine/ui/Text.h"

namespace Engine {

PerformanceMonitor* PerformanceMonitor::Show(World& world) {
    if (auto* existing = world.FindFirst<PerformanceMonitor>()) return existing;
    SceneObject* root = world.CreateObject("PerformanceMonitor");
    world.KeepAcrossScenes(root);
    root->AddComponent<UIRect>();
    Canvas* canvas = root->AddComponent<Canvas>();
    canvas->sortingOrder = 32000;  // above every game canvas
    return root->AddComponent<PerformanceMonitor>();
}

void PerformanceMonitor::OnCreate() {
    World& w = World::Current();
    SceneObject* panel = w.CreateObject("Panel", &transform());
    auto* rt = panel->AddComponent<UIRect>();
    rt->anchorMin = rt->anchorMax = {0, 1};
    rt->pivot = {0, 1};
    rt->sizeOffset = {430, 56};
    rt->anchorOffset = {12, -12};
    auto* bg = panel->AddComponent<Image>();
    bg->color = {0, 0, 0, 0.55f};
    // Neither the panel nor its text takes the pointer, so input still reaches what lies
    // underneath.
    bg->catchesPointer = false;

    SceneObject* label = w.CreateObject("Label", &panel->transform());
    auto* lrt = label->AddComponent<UIRect>();
    lrt->anchorMin = {0, 0};
    lrt->anchorMax = {1, 1};
    lrt->sizeOffset = {-16, 0};
    auto* text = label->AddComponent<Text>();
    text->fontSize = 30;
    text->color = {0.75f, 1.0f, 0.7f, 1};
    text->alignment = TextAnchor::MiddleLeft;
    text->horizontalOverflow = HorizontalWrapMode::Overflow;
    text->catchesPointer = false;
    text->text = "-- ms";
    _text = text;
}

void PerformanceMonitor::CountDrawnFrame(double wallSeconds) {
    // Never cleared: from here on Update stops adding its own frames, which would otherwise be
    // counted twice.
    _countedByLoop = true;
    _elapsed += wallSeconds;
    ++_frames;
}

void PerformanceMonitor::Update() {
    if (!_countedByLoop) {
        _elapsed += Time::unscaledFrameDelta();
        ++_frames;
    }
    // The frame check also guards the division below when refreshSeconds is 0.
    if (_frames == 0 || _elapsed < refreshSeconds) return;
    // 30 frames in 0.5 s give 500 / 30 = 16.7 ms, shown as 60 fps.
    const double ms = _elapsed * 1000.0 / _frames;
    int draws = 0;
    // Read at the refresh, not averaged; stays 0 without a RenderSystem.
    if (auto* rs = World::Current().FindSystem<RenderSystem>()) draws = rs->stats().drawCalls;
    char buf[96];
    std::snprintf(buf, sizeof buf, "%.1f ms  %.0f fps  %d draws", ms, ms > 0 ? 1000.0 / ms : 0.0, draws);
    _label = buf;
    if (Text* t = _text.Get()) t->text = _label;
    _elapsed = 0;
    _frames = 0;
}

BK_REGISTER_TYPE(PerformanceMonitor, "PerformanceMonitor") { t.Field("refreshSeconds", &PerformanceMonitor::refreshSeconds); }

}  // namespace Engine
