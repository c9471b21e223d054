/*
 * Forwards the non-template calls of the facade to the current world's loader, copying each
 * string_view into a std::string because the loader takes const std::string&, to which a view does
 * not convert by itself.
 */
#include "engine/assets/Assets.h"

namespace Engine {

AssetsHandle<DataAsset> Assets::LoadAssetsAsync(std::string_view typeName, std::string_view label,
                                                std::function<void(DataAsset*)> each) {
    return AssetsHandle<DataAsset>(
        AssetLoaderSystem::Get().LoadAssets(std::string(typeName), std::string(label), std::move(each)));
}

AsyncHandle Assets::DownloadDependenciesAsync(std::string_view key, bool releaseWhenDone) {
    return AssetLoaderSystem::Get().DownloadDependencies(std::string(key), releaseWhenDone);
}

int64_t Assets::GetDownloadSize(std::string_view key) { return AssetLoaderSystem::Get().DownloadSize(std::string(key)); }

SceneHandle Assets::LoadSceneAsync(std::string_view key, LoadSceneMode mode, bool activateOnLoad, int priority) {
    // The typed handle wraps a copy of the plain one, so both share one operation.
    return SceneHandle(AssetLoaderSystem::Get().LoadScene(std::string(key), mode, activateOnLoad, priority));
}

}  // namespace Engine
