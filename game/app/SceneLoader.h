// SceneLoader: loads a gameplay scene in two stages and reports progress.
//
//   1. download the scene key's dependencies (remote bundles into the cache;
//      at once when cached), the handle kept until this load ends;
//   2. load the scene by its key in the asked mode at priority 100, activate
//      it, and call onComplete once it is live; a failure logs the loader's
//      error and passes its text to onError.
//
// While a LoadingProgressController is there, each stage's progress runs as a
// routine of the reporter on the MainThreadRunner.
//
// The loader owns its load: a loader destroyed mid-load cancels it.
// A load can be cancelled (Cancel, or a later Load on the same loader):
// its handles are released, so a copy still running stops and its scene is
// never submitted; neither listener is called and "Scene load cancelled: "
// with the name goes to the Track channel. So a load the player left behind
// never lands on top of the scene they went to.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/assets/AsyncHandle.h"
#include "game/app/LoadingProgress.h"
#include "game/app/SceneLoadingParams.h"

namespace Corvalis::Scripts::Utils {

class SceneLoader {
public:
    explicit SceneLoader(std::shared_ptr<IAsyncOperationLoadingProgressController> progressController);
    ~SceneLoader();
    SceneLoader(const SceneLoader&) = delete;
    SceneLoader& operator=(const SceneLoader&) = delete;

    // Starts the load; a load of this loader still running is cancelled first.
    void Load(const SceneLoadingParams& loadingParams, std::function<void()> onComplete,
              std::function<void(const std::string&)> onError);
    // Cancels the running load, if any.
    void Cancel();
    // Whether a load is between its start and its end.
    [[nodiscard]] bool IsLoading() const noexcept;

private:
    struct Operation;  // one load's state, shared with its listeners
    std::shared_ptr<IAsyncOperationLoadingProgressController> _progressController;
    std::shared_ptr<Operation> _current;  // owned here; its listeners hold it weakly
};

}  // namespace Corvalis::Scripts::Utils
