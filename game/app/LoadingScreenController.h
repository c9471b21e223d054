// The loading screen: a persistent overlay with a status line and an
// optional stepped progress bar, and the bar's abstract base.
//
// The screen registers as its singleton when created and hides itself; only
// Show brings it up (no flow of the game calls it yet), while the text
// reporter (LoadingProgress.h) keeps its status line current all the same.
// The static calls find the singleton; with none they log "Loading screen
// is not initialized" as an error and do nothing else.
//
// The bar animation, started when the screen is first activated and running
// for as long as it exists: 24 visible steps from empty to full over 2
// seconds, full for 2 more, then empty at once and again.
#pragma once

#include <memory>
#include <string>

#include "engine/core/SceneObject.h"
#include "engine/core/Routine.h"
#include "game/foundations/BaseInstance.h"

namespace Engine {
class CanvasGroup;
class Image;
class Text;
template <class T>
class TypeBuilder;
}  // namespace Engine

namespace Corvalis::Scripts::Utils {

// A horizontal bar: the image's rectangle scaled along x.
class BaseProgressBar : public Engine::Component {
public:
    virtual void SetText(const std::string& text);
    // Horizontal scale = value clamped to [0, 1]; y and z stay 1.
    virtual void SetValue(float value);
    // Turns the image's rectangle by `degree` about its own z axis.
    virtual void SetRotationValue(float degree);
    [[nodiscard]] Engine::Image* ProgressBarImage() const noexcept { return _image.Get(); }

    static void RegisterFields(Engine::TypeBuilder<BaseProgressBar>& t);

protected:
    Engine::Ref<Engine::Image> _image;  // authored: the bar
    Engine::Ref<Engine::Text> _text;    // authored: optional label
};

// The loading screen's bar: the base behaviour is all it needs.
class SteppedProgressBar final : public Engine::Behaviour<SteppedProgressBar, BaseProgressBar> {};

class LoadingScreenController final : public BaseInstanceDontDestroy<LoadingScreenController> {
public:
    static constexpr float kAnimationSeconds = 2.0f;  // empty to full
    static constexpr int kSegments = 24;              // visible steps

    static void Show();
    static void Hide();
    static void SetText(const std::string& text);
    void SetProgressText(const std::string& text);

    // The bar value the animation shows `t` seconds into a cycle: a multiple of 1/24.
    [[nodiscard]] static float SteppedValue(float t);

    static void RegisterFields(Engine::TypeBuilder<LoadingScreenController>& t);

protected:
    void OnInstanceCreated() override { HideGroup(); }
    void OnStart() override;

private:
    [[nodiscard]] static LoadingScreenController* Live();
    void HideGroup();
    Engine::Routine ProgressBarAnimationRoutine();

    Engine::Ref<Engine::Text> _statusText;          // authored: the status line
    Engine::Ref<Engine::CanvasGroup> _canvasGroup;  // authored: the whole screen
    Engine::Ref<BaseProgressBar> _baseProgressBar;  // authored, optional: none = no animation
};

}  // namespace Corvalis::Scripts::Utils
