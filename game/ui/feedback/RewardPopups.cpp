/*
 * Shows what a kill paid as short texts that rise from the spot and fade. At start it clones a
 * fixed pool of popups for gold and one for gems, then listens to the match's kill rewards. Show
 * turns the place of the kill into a point on this object's rect, Put starts a popup there for
 * each amount above zero, and Update moves and fades those that are up until their time ends and
 * they are free again.
 */
#include "game/ui/feedback/RewardPopups.h"

#include <algorithm>

#include "engine/core/Fields.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/physics/Camera.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Text.h"
#include "engine/ui/UIRect.h"
#include "game/foundations/CorvalisExtensions.h"
#include "game/foundations/DebugX.h"
#include "game/managers/battle/GameplayManager.h"

namespace Corvalis::Scripts::UI {

void RewardPopups::OnStart() {
    MakePool(_goldPopup, _gold);
    MakePool(_gemPopup, _gems);
    // The pools are filled before the listener is attached, so the first reward finds its popups
    // ready.
    _match = Managers::GameplayManager::Instance();
    if (Managers::GameplayManager* match = _match.Get()) match->OnKillRewardPaid.AddListener<&RewardPopups::Show>(this);
}

void RewardPopups::OnDestroy() {
    if (Managers::GameplayManager* match = _match.Get()) match->OnKillRewardPaid.RemoveListener<&RewardPopups::Show>(this);
}

// A template left unset, or one without the needed parts, leaves the pool empty, and Put then
// ignores that currency. A missing CanvasGroup or Shadow is accepted, as their users test for
// null.
void RewardPopups::MakePool(Engine::Template* popup, std::vector<Popup>& pool) {
    if (!popup) return;
    Engine::World& world = Engine::World::Current();
    pool.reserve(size_t(std::max(_poolSize, 1)));
    for (int i = 0; i < std::max(_poolSize, 1); ++i) {
        Engine::SceneObject* o = world.CloneObject(*popup, &transform());
        Popup p;
        p.object = o;
        p.rect = o->Get<Engine::UIRect>();
        p.group = o->Get<Engine::CanvasGroup>();
        Engine::Transform* amount = o->transform().Find("Amount");
        p.amount = amount ? amount->gameObject()->Get<Engine::Text>() : nullptr;
        Engine::Transform* shadow = o->transform().Find("Shadow");
        p.shadow = shadow ? shadow->gameObject()->Get<Engine::Text>() : nullptr;
        if (!p.rect || !p.amount) {
            Utils::DebugX::Error(gameObject()->Path() + ": RewardPopups: template \"" + popup->path() +
                                 "\" needs a UIRect and a Text child \"Amount\"; no popups of it show");
            world.Destroy(o);
            pool.clear();
            return;
        }
        o->SetActiveFlag(false);
        pool.push_back(p);
    }
}

void RewardPopups::Show(const Managers::KillReward& reward) {
    const Engine::Camera* camera = Engine::Camera::main();
    const Engine::UIRect* area = gameObject()->Get<Engine::UIRect>();
    if (!camera || !area) return;
    const Engine::Vector3 screen = camera->ScreenPointOf(reward.position + Engine::Vector3(0, _worldLift, 0));
    if (screen.z <= 0) return;  // behind the camera
    Engine::Vector2 at;
    if (!area->ScreenPointToLocalPoint({screen.x, screen.y}, at)) return;
    // A kill by the edge of the field keeps its popups whole on screen.
    const Popup* any = !_gold.empty() ? &_gold.front() : !_gems.empty() ? &_gems.front() : nullptr;
    const Engine::UIRect* popup = any ? any->rect.Get() : nullptr;
    // Half the popup's width is kept free at either side: in an area from -500 to 500, a popup 200
    // wide has x held to -400..400, so 470 becomes 400. The inner max stops the upper limit
    // falling below the lower one when the popup is wider than the area, which std::clamp does not
    // allow.
    if (popup) {
        const Engine::Rect bounds = area->rect();
        const float half = popup->sizeOffset.x * 0.5f;
        at.x = std::clamp(at.x, bounds.x + half, std::max(bounds.x + half, bounds.xMax() - half));
    }
    Put(_gold, reward.gold, at);
    Put(_gems, reward.gems, at + _gemOffset);
}

// Order numbers rise with each popup shown, so the smallest is the oldest: with three up at orders
// 4, 2 and 3, the second is restarted.
void RewardPopups::Put(std::vector<Popup>& pool, int64_t amount, const Engine::Vector2& at) {
    if (amount <= 0 || pool.empty()) return;
    // A free popup, else the oldest one up.
    Popup* use = &pool.front();
    for (Popup& p : pool) {
        if (!p.up) {
            use = &p;
            break;
        }
        if (p.order < use->order) use = &p;
    }
    use->start = at;
    use->age = 0;
    use->up = true;
    use->order = ++_shown;
    const std::string text = "+" + Utils::CorvalisExtensions::ToBigNumberString(amount);
    if (Engine::Text* label = use->amount.Get()) label->text = text;
    if (Engine::Text* label = use->shadow.Get()) label->text = text;
    // A reused popup still has the height and alpha it was left with, so both are reset before it
    // is made active.
    if (Engine::UIRect* rect = use->rect.Get()) rect->anchorOffset = at;
    if (Engine::CanvasGroup* group = use->group.Get()) group->alpha = 1;
    if (Engine::SceneObject* o = use->object.Get()) o->SetActiveFlag(true);
}

void RewardPopups::Update() {
    const float dt = Engine::Time::frameDelta();
    for (std::vector<Popup>* pool : {&_gold, &_gems})
        for (Popup& p : *pool) {
            if (!p.up) continue;
            p.age += dt;
            // Capped at 1 so a long frame cannot carry the popup past _riseDistance. At t = 0.5
            // the rise is 1 - 0.125 = 0.875 of the distance; at t = 0.75 alpha is 0.5.
            const float t = std::min(p.age / _seconds, 1.0f);
            const float rise = 1 - (1 - t) * (1 - t) * (1 - t);  // quick off the spot, slowing as it fades
            if (Engine::UIRect* rect = p.rect.Get()) rect->anchorOffset = p.start + Engine::Vector2(0, _riseDistance * rise);
            // Full for the first half, then fading out.
            if (Engine::CanvasGroup* group = p.group.Get()) group->alpha = t < 0.5f ? 1.0f : 1.0f - (t - 0.5f) * 2.0f;
            if (t >= 1) {
                p.up = false;
                if (Engine::SceneObject* o = p.object.Get()) o->SetActiveFlag(false);
            }
        }
}

// Gold texts come first, then gems, each oldest first. The sort is needed because popups are
// reused, so a place in the pool says nothing about age.
std::vector<std::string> RewardPopups::ShownTexts() const {
    std::vector<std::string> out;
    for (const std::vector<Popup>* pool : {&_gold, &_gems}) {
        std::vector<const Popup*> up;
        for (const Popup& p : *pool)
            if (p.up) up.push_back(&p);
        std::sort(up.begin(), up.end(), [](const Popup* a, const Popup* b) { return a->order < b->order; });
        for (const Popup* p : up)
            if (const Engine::Text* text = p->amount.Get()) out.push_back(text->text);
    }
    return out;
}

// Gives the present, already risen position of the first match, gold before gems; `out` is left
// untouched when there is none.
bool RewardPopups::PositionOf(const std::string& text, Engine::Vector2& out) const {
    for (const std::vector<Popup>* pool : {&_gold, &_gems})
        for (const Popup& p : *pool) {
            const Engine::Text* label = p.amount.Get();
            const Engine::UIRect* rect = p.rect.Get();
            if (p.up && label && rect && label->text == text) {
                out = rect->anchorOffset;
                return true;
            }
        }
    return false;
}

// Update divides by _seconds, so its range starts above 0.
void RewardPopups::RegisterFields(Engine::TypeBuilder<RewardPopups>& t) {
    t.Field("_goldPopup", &RewardPopups::_goldPopup)
        .Field("_gemPopup", &RewardPopups::_gemPopup)
        .Field("_poolSize", &RewardPopups::_poolSize, Engine::Range{1, 64}, "popups")
        .Field("_seconds", &RewardPopups::_seconds, Engine::Range{0.05, 10}, "seconds")
        .Field("_riseDistance", &RewardPopups::_riseDistance, Engine::Range{0, 2000}, "canvas units")
        .Field("_worldLift", &RewardPopups::_worldLift, Engine::Range{0, 20}, "world units")
        .Field("_gemOffset", &RewardPopups::_gemOffset);
}

BK_REGISTER_TYPE(RewardPopups, "RewardPopups") { RewardPopups::RegisterFields(t); }

}  // namespace Corvalis::Scripts::UI
