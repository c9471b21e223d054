// Handles of asynchronous asset-loader operations: what a caller keeps to
// read an operation's progress and result and to hear of its completion.
//
// Every read and every listener runs on the main thread. The loader's worker
// never touches an operation: it posts messages that the AssetLoaderSystem
// applies once a frame, so what a handle reads changes only at that moment
// (or when the operation is started). Listeners added to an operation that
// is already done are called at the next drain, never from inside the call
// that adds them. A handle is valid from its start until released (by
// Release, or after completion when auto-release was asked).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Fields.h"
#include "engine/core/Scene.h"

namespace Engine {

enum class AsyncOperationStatus { None, Succeeded, Failed };

// Bytes a download moves: `totalBytes` is what was missing from the cache when it started.
struct DownloadStatus {
    int64_t downloadedBytes = 0;
    int64_t totalBytes = 0;
    bool isDone = false;
    // 0..1; 1 when there was nothing to download.
    [[nodiscard]] float Percent() const noexcept {
        if (totalBytes <= 0) return isDone ? 1.0f : 0.0f;
        return float(double(downloadedBytes) / double(totalBytes));
    }
};

struct AssetOperation;
class AssetLoaderSystem;
class AsyncHandle;

// A loaded scene, ready to be activated (or already active).
class SceneInstance {
public:
    [[nodiscard]] const std::string& sceneName() const noexcept { return _sceneName; }
    [[nodiscard]] LoadSceneMode mode() const noexcept { return _mode; }
    [[nodiscard]] bool activated() const;
    // Makes the scene live (in this frame's LoadScenes step); the returned
    // handle completes when it is. Already active: a handle that is done.
    AsyncHandle ActivateAsync() const;

private:
    friend class AssetLoaderSystem;
    friend class SceneHandle;
    std::string _sceneName;
    LoadSceneMode _mode = LoadSceneMode::Single;
    std::weak_ptr<AssetOperation> _op;
};

class AsyncHandle {
public:
    AsyncHandle() = default;

    // Started and not released.
    [[nodiscard]] bool IsValid() const noexcept;
    [[nodiscard]] bool IsDone() const noexcept;
    [[nodiscard]] AsyncOperationStatus Status() const noexcept;
    // 0..1 over the whole operation (download and load).
    [[nodiscard]] float PercentComplete() const noexcept;
    [[nodiscard]] DownloadStatus GetDownloadStatus() const noexcept;
    // Why it failed ("" otherwise): names the key, label, bundle or file and what is wrong.
    [[nodiscard]] std::string Error() const;
    // What the operation is ("LoadScene G_Ice_Castle").
    [[nodiscard]] std::string DebugName() const;

    // Called once on the main thread when the operation is done (at once, in
    // the next drain, if it already is). Listeners run in the order added.
    void OnCompleted(std::function<void(const AsyncHandle&)> listener) const;
    // Drops the operation's result; the handle (and its copies) become invalid.
    void Release() const;

    friend bool operator==(const AsyncHandle& a, const AsyncHandle& b) noexcept { return a._op == b._op; }

protected:
    friend class AssetLoaderSystem;
    friend class SceneInstance;
    explicit AsyncHandle(std::shared_ptr<AssetOperation> op) : _op(std::move(op)) {}
    std::shared_ptr<AssetOperation> _op;
};

// Result: the data assets found, in path order.
template <class T>
class AssetsHandle : public AsyncHandle {
public:
    AssetsHandle() = default;
    explicit AssetsHandle(const AsyncHandle& h) : AsyncHandle(h) {}
    // Empty until succeeded (and after release).
    [[nodiscard]] std::vector<T*> Result() const;
    void OnCompleted(std::function<void(const AssetsHandle<T>&)> listener) const {
        AsyncHandle::OnCompleted([listener = std::move(listener)](const AsyncHandle& h) { listener(AssetsHandle<T>(h)); });
    }
};

class SceneHandle : public AsyncHandle {
public:
    SceneHandle() = default;
    explicit SceneHandle(const AsyncHandle& h) : AsyncHandle(h) {}
    // Valid once succeeded.
    [[nodiscard]] SceneInstance Result() const;
    void OnCompleted(std::function<void(const SceneHandle&)> listener) const {
        AsyncHandle::OnCompleted([listener = std::move(listener)](const AsyncHandle& h) { listener(SceneHandle(h)); });
    }
};

// ---- internal: the state behind a handle (main thread only) ------------------------------
struct AssetOperation {
    enum class Kind { Download, LoadAssets, LoadScene, Activate };
    enum class Stage { Downloading, Loading, WaitingForWorld, Done };

    uint64_t id = 0;
    Kind kind = Kind::Download;
    Stage stage = Stage::Done;
    std::string name;
    AsyncOperationStatus status = AsyncOperationStatus::None;
    std::string error;
    bool isDone = false;
    bool released = false;
    bool autoRelease = false;
    float percent = 0;
    DownloadStatus download;
    std::vector<std::function<void(const AsyncHandle&)>> listeners;
    bool listenersQueued = false;

    // what it works on
    std::string key;  // key or label
    std::string typeName;
    std::function<void(DataAsset*)> each;
    std::string sceneName;
    LoadSceneMode mode = LoadSceneMode::Single;
    bool activateOnLoad = true;
    int priority = 0;
    bool sceneActivated = false;
    std::weak_ptr<AssetOperation> sceneOp;  // Activate: the scene load it activates

    // result
    std::vector<DataAsset*> assets;
};

template <class T>
std::vector<T*> AssetsHandle<T>::Result() const {
    std::vector<T*> out;
    if (!_op || _op->released || _op->status != AsyncOperationStatus::Succeeded) return out;
    out.reserve(_op->assets.size());
    for (DataAsset* a : _op->assets)
        if (T* t = dynamic_cast<T*>(a)) out.push_back(t);
    return out;
}

}  // namespace Engine
