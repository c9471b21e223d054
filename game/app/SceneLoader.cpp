/*
 * Runs a scene load as a chain of listeners: dependencies, then the scene, then its activation,
 * each stage started when the one before succeeds. One Operation carries the state of a load. The
 * loader owns it and the listeners lock a weak pointer to it, so a load that was dropped or marked
 * as ended makes its later callbacks return at once. Success, failure and cancelling all pass
 * through End.
 */
#include "game/app/SceneLoader.h"

#include "engine/assets/Assets.h"
#include "engine/core/Log.h"
#include "game/app/MainThreadRunner.h"
#include "game/foundations/DebugX.h"

namespace Corvalis::Scripts::Utils {

namespace {
constexpr int kScenePriority = 100;

void ShowProgressOf(IAsyncOperationLoadingProgressController& reporter, const Engine::AsyncHandle& handle) {
    // The check applies to whichever reporter is given: without the bar's controller even a text
    // reporter is not started, and no runner is made.
    if (LoadingProgressController::IsThere()) MainThreadRunner::Instance().StartRoutine(reporter.ShowProgress(handle));
}
}  // namespace

struct SceneLoader::Operation {
    SceneLoadingParams params;
    std::function<void()> onComplete;
    std::function<void(const std::string&)> onError;
    std::shared_ptr<IAsyncOperationLoadingProgressController> reporter;
    Engine::AsyncHandle dependencies;
    Engine::SceneHandle scene;
    bool ended = false;

    // Ends the load: the dependency handle is let go either way.
    void End() {
        // Set before the release, so a listener that ran during it would already find the load
        // ended.
        ended = true;
        if (dependencies.IsValid()) dependencies.Release();
    }
    void Fail(const std::string& error) {
        // Ending first means IsLoading is false by the time onError runs, so the handler may start
        // another Load without this one being logged as cancelled.
        End();
        Engine::Log::Error(error);
        if (onError) onError(error);
    }
};

SceneLoader::SceneLoader(std::shared_ptr<IAsyncOperationLoadingProgressController> progressController)
    : _progressController(std::move(progressController)) {}

SceneLoader::~SceneLoader() { Cancel(); }

bool SceneLoader::IsLoading() const noexcept { return _current && !_current->ended; }

void SceneLoader::Cancel() {
    // Moving the pointer out leaves the loader empty, so a second Cancel does nothing. An
    // operation that has already ended is dropped without a log line.
    std::shared_ptr<Operation> op = std::move(_current);
    if (!op || op->ended) return;
    op->End();
    // Released before done, each operation stops (AssetLoaderSystem::Release).
    if (op->scene.IsValid() && !op->scene.IsDone()) op->scene.Release();
    if (DebugX::Heard()) DebugX::Track("Scene load cancelled: " + op->params.SceneName);
}

void SceneLoader::Load(const SceneLoadingParams& loadingParams, std::function<void()> onComplete,
                       std::function<void(const std::string&)> onError) {
    Cancel();
    auto op = std::make_shared<Operation>();
    op->params = loadingParams;
    op->onComplete = std::move(onComplete);
    op->onError = std::move(onError);
    op->reporter = _progressController;
    // Once Load returns, this is the lasting owner of the operation; replacing it lets the load
    // go.
    _current = op;

    if (DebugX::Heard()) DebugX::Track("Downloading dependencies");
    op->dependencies = Engine::Assets::DownloadDependenciesAsync(op->params.SceneName, false);
    if (op->reporter) ShowProgressOf(*op->reporter, op->dependencies);

    // The listeners hold the load weakly: the handles' listener lists would otherwise keep it alive for ever.
    const std::weak_ptr<Operation> weak = op;
    op->dependencies.OnCompleted([weak](const Engine::AsyncHandle& deps) {
        // The locked pointer keeps the operation alive to the end of the callback, even if onError
        // starts a new Load and _current moves on.
        const std::shared_ptr<Operation> op = weak.lock();
        if (!op || op->ended) return;
        if (!deps.IsValid()) {
            op->End();
            DebugX::Error("Not valid dependencies when loading: " + op->params.SceneName);
            return;
        }
        // A download that failed (a bundle missing or damaged at its source)
        // fails the load here rather than copying the same bundles again.
        if (deps.Status() == Engine::AsyncOperationStatus::Failed) {
            op->Fail(deps.Error());
            return;
        }
        if (DebugX::Heard()) DebugX::Success("Downloaded dependencies");
        // Kept in the operation so that Cancel can release a scene load still running.
        op->scene =
            Engine::Assets::LoadSceneAsync(op->params.SceneName, op->params.LoadSceneMode, true, kScenePriority);
        op->scene.OnCompleted([weak](const Engine::SceneHandle& scene) {
            const std::shared_ptr<Operation> op = weak.lock();
            if (!op || op->ended) return;
            if (!scene.IsValid() || scene.Status() != Engine::AsyncOperationStatus::Succeeded) {
                op->Fail(scene.Error());
                return;
            }
            scene.Result().ActivateAsync().OnCompleted([weak](const Engine::AsyncHandle& activation) {
                const std::shared_ptr<Operation> op = weak.lock();
                if (!op || op->ended) return;
                if (activation.Status() != Engine::AsyncOperationStatus::Succeeded) {
                    op->Fail(activation.Error());
                    return;
                }
                // Ended before onComplete for the same reason as in Fail: the callback may call
                // Load again on this loader.
                op->End();
                if (op->onComplete) op->onComplete();
            });
        });
        // The second stage needs a routine of its own, because a reporter's routine follows a
        // single handle.
        if (op->reporter) ShowProgressOf(*op->reporter, op->scene);
    });
}

}  // namespace Corvalis::Scripts::Utils
