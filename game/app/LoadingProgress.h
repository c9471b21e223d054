// Progress of a scene load, shown while it runs.
//
// A reporter makes, for one asset-loader handle (or one scene-manager
// operation), a routine that runs every frame from the moment it starts
// until the operation says it is done and has not failed:
//
//   LoadingProgressBar     fills LoadingProgressController's image, never past 0.9
//                          (the scene's own appearance is the last tenth)
//   LoadingScreenProgress  writes "Loaded: 45%" into the loading screen's text
//
// A failed operation keeps its routine running until its host, the
// MainThreadRunner, goes with the next scene switch. Both log each value to
// the platform log at information level.
#pragma once

#include <memory>

#include "engine/assets/AsyncHandle.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Routine.h"
#include "engine/core/World.h"

namespace Engine {
class Image;
template <class T>
class TypeBuilder;
}  // namespace Engine

namespace Corvalis::Scripts::Utils {

class IAsyncOperationLoadingProgressController {
public:
    virtual ~IAsyncOperationLoadingProgressController() = default;
    [[nodiscard]] virtual Engine::Routine ShowProgress(Engine::AsyncHandle handle) = 0;
    [[nodiscard]] virtual Engine::Routine ShowProgress(std::shared_ptr<Engine::SceneOperation> operation) = 0;
};

class LoadingProgressBar final : public IAsyncOperationLoadingProgressController {
public:
    static constexpr float kMostShown = 0.9f;
    [[nodiscard]] Engine::Routine ShowProgress(Engine::AsyncHandle handle) override;
    [[nodiscard]] Engine::Routine ShowProgress(std::shared_ptr<Engine::SceneOperation> operation) override;
};

class LoadingScreenProgress final : public IAsyncOperationLoadingProgressController {
public:
    [[nodiscard]] Engine::Routine ShowProgress(Engine::AsyncHandle handle) override;
    [[nodiscard]] Engine::Routine ShowProgress(std::shared_ptr<Engine::SceneOperation> operation) override;
};

// The fill image a LoadingProgressBar drives; the most recently created one is used.
class LoadingProgressController final : public Engine::Behaviour<LoadingProgressController> {
public:
    // Never cleared; read through IsThere().
    static inline Engine::Ref<LoadingProgressController> Instance;
    // Whether a controller is there: set and not destroyed with its scene.
    [[nodiscard]] static bool IsThere() noexcept { return Instance.Get() != nullptr; }

    void SetProgress(float progress);

    static void RegisterFields(Engine::TypeBuilder<LoadingProgressController>& t);

protected:
    void OnCreate() override { Instance = this; }

private:
    Engine::Ref<Engine::Image> _image;  // authored: a filled image, fill 0..1
};

// "Loaded: 45%" of a 0..1 progress, rounded to a whole percent (halves away from zero).
[[nodiscard]] std::string LoadedText(float progress);

}  // namespace Corvalis::Scripts::Utils
