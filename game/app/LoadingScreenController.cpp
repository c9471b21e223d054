/*
 * Scales an image to show progress and drives a loading overlay through static calls. Show, Hide
 * and SetText look the screen up again through Live on each call, so no pointer is kept from one
 * call to the next. Showing and hiding work on the canvas group alone: the status text can change
 * and the bar routine keeps stepping while the overlay is hidden. OnStart begins that routine,
 * which turns elapsed frame time into bar values by way of SteppedValue and SetValue.
 */
#include "game/app/LoadingScreenController.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Fields.h"
#include "engine/core/Log.h"
#include "engine/core/Math.h"
#include "engine/core/Time.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/foundations/CorvalisExtensions.h"

namespace Corvalis::Scripts::Utils {

// ---- the bar -------------------------------------------------------------------------------------

void BaseProgressBar::SetText(const std::string& text) {
    if (Engine::Text* label = _text.Get()) label->text = text;
}

// The clamp is also what holds the animated bar full: SteppedValue goes on past 1 in the second
// half of a cycle, and the excess is cut here.
void BaseProgressBar::SetValue(float value) {
    if (Engine::Image* bar = _image.Get()) bar->transform().localScale = {std::clamp(value, 0.0f, 1.0f), 1, 1};
}

void BaseProgressBar::SetRotationValue(float degree) {
    Engine::Image* bar = _image.Get();
    if (!bar) return;
    Engine::Transform& t = bar->transform();
    // The turn is multiplied onto the present rotation, so calls add up: two calls with 45 leave
    // the bar turned by 90 degrees.
    t.localRotation = t.localRotation * Engine::EulerDegrees({0, 0, degree});
}

void BaseProgressBar::RegisterFields(Engine::TypeBuilder<BaseProgressBar>& t) {
    t.Field("_image", &BaseProgressBar::_image);
    t.Field("_text", &BaseProgressBar::_text);
}

BK_REGISTER_TYPE(BaseProgressBar, "BaseProgressBar") { BaseProgressBar::RegisterFields(t); }
BK_REGISTER_TYPE(SteppedProgressBar, "SteppedProgressBar") {
    Engine::TypeRegistry::Inherit<SteppedProgressBar, BaseProgressBar>();
}

// ---- the screen ---------------------------------------------------------------------------------

LoadingScreenController* LoadingScreenController::Live() {
    // Looked up without the singleton's search warning: a missing screen has its own message.
    LoadingScreenController* screen = Engine::World::HasCurrent()
                                          ? Engine::World::Current().FindFirst<LoadingScreenController>(true)
                                          : nullptr;
    if (!screen) Engine::Log::Error("Loading screen is not initialized");
    return screen;
}

void LoadingScreenController::Show() {
    if (LoadingScreenController* s = Live())
        if (Engine::CanvasGroup* group = s->_canvasGroup.Get()) CorvalisExtensions::EnableGroup(*group);
}

void LoadingScreenController::Hide() {
    if (LoadingScreenController* s = Live()) s->HideGroup();
}

void LoadingScreenController::SetText(const std::string& text) {
    if (LoadingScreenController* s = Live()) s->SetProgressText(text);
}

void LoadingScreenController::SetProgressText(const std::string& text) {
    if (Engine::Text* status = _statusText.Get()) status->text = text;
}

void LoadingScreenController::HideGroup() {
    if (Engine::CanvasGroup* group = _canvasGroup.Get()) CorvalisExtensions::DisableGroup(*group);
}

// At t = 0.5 this gives 0.5 / 2 * 24 = 6 steps, so 6 / 24 = 0.25. At t = 3 it gives 36 / 24 = 1.5:
// the result is not limited to 1 here.
float LoadingScreenController::SteppedValue(float t) {
    // Halves go to the even neighbour, as the shown steps are counted.
    return float(std::nearbyint(double(t / kAnimationSeconds) * kSegments)) / float(kSegments);
}

void LoadingScreenController::OnStart() {
    if (_baseProgressBar) StartRoutine(ProgressBarAnimationRoutine());
}

Engine::Routine LoadingScreenController::ProgressBarAnimationRoutine() {
    float t = 0;
    for (;;) {
        // Tested before the frame time is added, so t may pass 4 seconds by part of a frame, and a
        // new cycle starts at one frame's time, not at 0.
        if (t >= 2 * kAnimationSeconds) t = 0;
        t += Engine::Time::frameDelta();
        // Read again each frame, so a bar destroyed meanwhile is skipped while the routine runs
        // on.
        if (BaseProgressBar* bar = _baseProgressBar.Get()) bar->SetValue(SteppedValue(t));
        co_await Engine::NextFrame{};
    }
}

void LoadingScreenController::RegisterFields(Engine::TypeBuilder<LoadingScreenController>& t) {
    t.Field("_statusText", &LoadingScreenController::_statusText);
    t.Field("_canvasGroup", &LoadingScreenController::_canvasGroup);
    t.Field("_baseProgressBar", &LoadingScreenController::_baseProgressBar);
}

BK_REGISTER_TYPE(LoadingScreenController, "LoadingScreenController") { LoadingScreenController::RegisterFields(t); }

}  // namespace Corvalis::Scripts::Utils
