/*
 * Polls a running load once per frame and passes its progress to either the fill image or the
 * loading screen's text. The four ShowProgress routines share one loop: Report tests whether the
 * operation is through, shows its value if not, and the routine then waits for the next frame. The
 * bar and the screen are looked up anew for each value, so neither has to outlive the routine.
 */
#include "game/app/LoadingProgress.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/core/Fields.h"
#include "engine/core/Log.h"
#include "engine/ui/Image.h"
#include "game/app/LoadingScreenController.h"

namespace Corvalis::Scripts::Utils {

namespace {

// A failed operation counts as unfinished even when isDone is set, so its reporter goes on showing
// the last percentage.
bool Finished(const Engine::AsyncHandle& h) {
    return h.GetDownloadStatus().isDone && h.Status() != Engine::AsyncOperationStatus::Failed;
}
bool Finished(const Engine::SceneOperation& op) { return op.isDone && !op.failed; }
float Progress(const Engine::AsyncHandle& h) { return h.PercentComplete(); }
float Progress(const Engine::SceneOperation& op) { return op.progress; }

std::string Number(float v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", double(v));
    return text;
}

// One frame of a reporter: false once the operation is through, else `show` its progress.
template <class Op, class Show>
bool Report(const Op& op, Show show) {
    // Tested before anything is shown, so the frame that finds the operation through draws no
    // closing value; the display stays at the previous frame's.
    if (Finished(op)) {
        Engine::Log::Info("Download completed");
        return false;
    }
    show(Progress(op));
    return true;
}

void ShowFill(float progress) {
    // Caps high values only: 0.97 is shown as 0.9, while 0.45 passes unchanged.
    const float shown = std::min(progress, LoadingProgressBar::kMostShown);
    if (LoadingProgressController* bar = LoadingProgressController::Instance.Get()) bar->SetProgress(shown);
    Engine::Log::Info(Number(shown));
}

void ShowText(float progress) { LoadingScreenController::SetText(LoadedText(progress)); }

}  // namespace

std::string LoadedText(float progress) {
    return "Loaded: " + std::to_string(std::lround(double(progress) * 100.0)) + "%";
}

Engine::Routine LoadingProgressBar::ShowProgress(Engine::AsyncHandle handle) {
    while (Report(handle, ShowFill)) co_await Engine::NextFrame{};
}

// The pointer is taken by value, so the suspended routine shares ownership of the operation
// between frames. A null one ends the routine at once, without the completion message.
Engine::Routine LoadingProgressBar::ShowProgress(std::shared_ptr<Engine::SceneOperation> operation) {
    while (operation && Report(*operation, ShowFill)) co_await Engine::NextFrame{};
}

Engine::Routine LoadingScreenProgress::ShowProgress(Engine::AsyncHandle handle) {
    while (Report(handle, ShowText)) co_await Engine::NextFrame{};
}

Engine::Routine LoadingScreenProgress::ShowProgress(std::shared_ptr<Engine::SceneOperation> operation) {
    while (operation && Report(*operation, ShowText)) co_await Engine::NextFrame{};
}

void LoadingProgressController::SetProgress(float progress) {
    if (Engine::Image* fill = _image.Get()) fill->SetFillAmount(progress);
}

void LoadingProgressController::RegisterFields(Engine::TypeBuilder<LoadingProgressController>& t) {
    t.Field("_image", &LoadingProgressController::_image);
}

BK_REGISTER_TYPE(LoadingProgressController, "LoadingProgressController") {
    LoadingProgressController::RegisterFields(t);
}

}  // namespace Corvalis::Scripts::Utils
