// Panels and canvas controllers: the building blocks of every screen.
//
// A screen is a canvas with a canvas controller (BaseCanvasController) that
// holds the canvas's panels (BaseUIPanel) and shows one of them at a time.
// All showing and hiding is instant activation and deactivation of the scene
// objects; only a panel's appearance can be delayed (ShowDelayed), and the
// wait runs on game time, so a paused game holds it.
//
// A panel's Init runs on every show. Panels attach their listeners there, and
// attach them idempotently (Attach below): a panel shown ten times is called
// once per click, not ten times. Listeners are bound to the panel, so they end
// with it.
#pragma once

#include "engine/core/SceneObject.h"
#include "engine/ui/Canvas.h"
#include "game/foundations/BaseInstance.h"

namespace Corvalis::Scripts::UI {

class BaseCanvasController : public Engine::Component {
public:
    // Activate / deactivate the controller's scene object.
    virtual void ShowInstant();
    virtual void HideInstant();
};

class BaseUIPanel : public Engine::Component {
public:
    // After `delay` seconds of game time (below 0 counts as 0; 0 shows at once).
    // Nothing cancels the wait but the end of the scene.
    virtual void ShowDelayed(float delay);
    // Activates the panel's object, then Init().
    virtual void ShowInstant();
    virtual void HideInstant();
    // The panel's set-up, run on every show; empty here.
    virtual void Init() {}

protected:
    // Looks up the nearest canvas controller on the panel's object or its parents.
    void OnCreate() override;

    // Adds `Method` of `self` to `event` unless it is already there.
    template <auto Method, class EventList, class Target>
    static void Attach(EventList& event, Target* self) {
        event.template RemoveListener<Method>(self);
        event.template AddListener<Method>(self);
    }

    Engine::Ref<BaseCanvasController> CanvasController;

private:
    Engine::Routine ShowAfter(Engine::Ref<BaseUIPanel> panel, float delay);
};

// A singleton UI controller that needs its root canvas. No controller of the
// game derives from it yet.
template <class T>
class BaseUIController : public Utils::BaseInstance<T> {
public:
    // The authored canvas, else the nearest canvas among the object's parents (looked up on every call); none without either.
    [[nodiscard]] Engine::Canvas* RootCanvas() const {
        if (Engine::Canvas* authored = _rootCanvas.Get()) return authored;
        const Engine::SceneObject* parent = this->gameObject() ? this->gameObject()->parentObject() : nullptr;
        return parent ? parent->template GetInParent<Engine::Canvas>() : nullptr;
    }
    [[nodiscard]] Engine::Transform* RootTransform() const {
        Engine::Canvas* canvas = RootCanvas();
        return canvas ? &canvas->transform() : nullptr;
    }

protected:
    Engine::Ref<Engine::Canvas> _rootCanvas;  // authored, optional
};

}  // namespace Corvalis::Scripts::UI
