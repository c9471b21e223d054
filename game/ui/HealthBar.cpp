#include "game/ui/HealthBar.h"

#include <algorithm>

#include "engine/core/Fields.h"
#include "engine/core/World.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "game/foundations/DebugX.h"
#include "game/placeables/ThinkingPlaceable.h"

namespace Corvalis::Scripts::UI {

using Placeables::Placeable;
using Placeables::ThinkingPlaceable;
using Utils::DebugX;

namespace {
// Where the widget floats relative to the bar's origin (the placeable's position).
constexpr Engine::Vector3 kUnitOffset{0, 3, 0};
constexpr Engine::Vector3 kBuildingOffset{0, 4, -2};
// Buildings and castles are big: their bar is four times as wide and twice as high.
constexpr float kBuildingWidthFactor = 4;
constexpr float kBuildingHeightFactor = 2;
}  // namespace

// ---- HealthBar ------------------------------------------------------------------------

// A copy is a fresh bar: authored parts and colours, bound to nothing.
void HealthBar::Initialise(const ThinkingPlaceable& p) {
    originalHP = p.hitPoints;
    transformToFollow = p.gameObject();

    if (Engine::RectTransform* fill = bar.Get())
        if (auto* image = fill->GetComponent<Engine::Image>()) image->color = p.faction == Placeable::Faction::Player ? blue : red;

    Engine::GameObject* widget = wholeWidget.Get();
    if (!widget) return;
    Engine::Transform& w = widget->transform();
    if (p.GetPlaceableType() == Placeable::PlaceableType::Unit) {
        w.localPosition = kUnitOffset;
    } else {
        w.localPosition = kBuildingOffset;
        w.localScale.x *= kBuildingWidthFactor;
        w.localScale.y *= kBuildingHeightFactor;
    }
    widget->SetActive(false);
}

void HealthBar::SetHealth(double newHP) {
    Engine::GameObject* widget = wholeWidget.Get();
    if (!widget) return;
    if (isHidden) {
        widget->SetActive(true);
        isHidden = false;
    }
    // A bar made for a placeable with no hit points reads full once it has some
    // (x / 0 is +infinity, clamped to 1); a negative reference reads empty.
    float fraction = 0;
    if (newHP > 0) fraction = std::clamp(static_cast<float>(newHP / originalHP), 0.0f, 1.0f);
    if (Engine::RectTransform* fill = bar.Get()) fill->transform().localScale = Engine::Vector3(fraction, 1, 1);
}

void HealthBar::Move() {
    if (Engine::GameObject* followed = transformToFollow.Get()) transform().SetPosition(followed->transform().position());
}

float HealthBar::Fraction() const {
    const Engine::RectTransform* fill = bar.Get();
    return fill ? fill->transform().localScale.x : 1.0f;
}

// ---- UIManager --------------------------------------------------------------------------

// A copy has the authored template and no bars of its own.
void UIManager::OnCreate() {
    Engine::GameObject* container = Engine::World::Current().CreateObject("HealthBarContainer");
    // One world-space canvas holds every bar: the UI lays out and sorts root
    // canvases one by one, and a battle has hundreds of bars.
    container->AddComponent<Engine::RectTransform>();
    container->AddComponent<Engine::Canvas>()->renderMode = Engine::RenderMode::WorldSpace;
    healthBarContainer = container;
}

void UIManager::OnDestroy() {
    if (Engine::GameObject* container = healthBarContainer.Get()) Engine::World::Current().Destroy(container);
}

void UIManager::AddHealthUI(ThinkingPlaceable& p) {
    if (!_healthBarPrefab) {
        DebugX::Error(gameObject()->Path() + ": UIManager has no _healthBarPrefab; " + p.gameObject()->Path() + " gets no health bar");
        return;
    }
    Engine::GameObject* container = healthBarContainer.Get();
    Engine::GameObject* clone = Engine::World::Current().Instantiate(
        *_healthBarPrefab, p.transform().position(), Engine::Quaternion(1, 0, 0, 0), container ? &container->transform() : nullptr);
    auto* healthBar = clone->GetComponent<HealthBar>();
    if (!healthBar) {
        DebugX::Error(gameObject()->Path() + ": the health-bar template has no HealthBar component");
        Engine::World::Current().Destroy(clone);
        return;
    }
    p.healthBar = healthBar;
    healthBar->Initialise(p);
    healthBars.emplace_back(healthBar);
}

void UIManager::RemoveHealthUI(ThinkingPlaceable& p) {
    HealthBar* healthBar = p.healthBar.Get();
    p.healthBar.Reset();
    if (!healthBar) return;
    auto it = std::find(healthBars.begin(), healthBars.end(), healthBar);
    if (it != healthBars.end()) healthBars.erase(it);
    Engine::World::Current().Destroy(healthBar->gameObject());
}

void UIManager::LateUpdate() {
    // Bars destroyed with their scene or by hand drop out here; nothing else reads a dead entry.
    std::erase_if(healthBars, [](const Engine::Ref<HealthBar>& b) { return !b; });
    for (const Engine::Ref<HealthBar>& b : healthBars) b->Move();
}

BK_REGISTER_TYPE(HealthBar, "HealthBar") {
    t.Field("bar", &HealthBar::bar)
        .Field("wholeWidget", &HealthBar::wholeWidget)
        .Field("red", &HealthBar::red)
        .Field("blue", &HealthBar::blue);
}

void UIManager::RegisterFields(Engine::TypeBuilder<UIManager>& t) { t.Field("_healthBarPrefab", &UIManager::_healthBarPrefab); }

BK_REGISTER_TYPE(UIManager, "UIManager") { UIManager::RegisterFields(t); }

}  // namespace Corvalis::Scripts::UI
