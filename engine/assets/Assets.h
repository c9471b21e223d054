// The asset loader's static facade, named as the game calls it:
//
//   Assets::LoadAssetsAsync<CardDataSO>("PlayerDeck").OnCompleted([this](const AssetsHandle<CardDataSO>& h) {
//       CardsRetrieved(h.Result());
//   });
//   AsyncHandle deps = Assets::DownloadDependenciesAsync("G_Ice_Castle");
//   SceneHandle scene = Assets::LoadSceneAsync("G_Ice_Castle", LoadSceneMode::Single, true, 100);
//
// Each call starts an operation on the current world's AssetLoaderSystem and
// returns its handle at once; see AsyncHandle.h for what a handle reads and
// AssetLoaderSystem.h for threads, caching and failures.
#pragma once

#include <string>
#include <string_view>

#include "engine/assets/AssetLoaderSystem.h"
#include "engine/core/Fields.h"

namespace Engine {

class Assets {
public:
    // Every data asset of type T (or a registered subtype) that carries `label`,
    // in path order; `each` is called for every one before the listeners.
    // Fails for a label the catalogue does not declare or a type not registered.
    template <class T>
    static AssetsHandle<T> LoadAssetsAsync(std::string_view label, std::function<void(T*)> each = {}) {
        std::function<void(DataAsset*)> any;
        if (each) any = [each = std::move(each)](DataAsset* a) {
            if (T* t = dynamic_cast<T*>(a)) each(t);
        };
        return AssetsHandle<T>(AssetLoaderSystem::Get().LoadAssets(TypeNameOf<T>(), std::string(label), std::move(any)));
    }
    // The same by registered type name ("CardDataSO").
    static AssetsHandle<DataAsset> LoadAssetsAsync(std::string_view typeName, std::string_view label,
                                                   std::function<void(DataAsset*)> each = {});

    // Downloads the bundles a key needs (a remote scene's, transitively) into
    // the cache; done at once when all are cached. A key with no bundles (a
    // local scene, an asset key, a label) succeeds at once. With
    // releaseWhenDone the handle is released after its listeners ran.
    static AsyncHandle DownloadDependenciesAsync(std::string_view key, bool releaseWhenDone = false);
    // Bytes still to download for the key (0 when cached); -1 for an unknown key.
    static int64_t GetDownloadSize(std::string_view key);

    // Loads the scene of `key`, replacing all scenes or adding to them; its
    // missing bundles are downloaded first. With activateOnLoad the scene is
    // live when the handle completes; otherwise Result().ActivateAsync() makes
    // it live. Among loads ready in the same frame, higher priority goes first.
    static SceneHandle LoadSceneAsync(std::string_view key, LoadSceneMode mode = LoadSceneMode::Single,
                                      bool activateOnLoad = true, int priority = 100);

    static void Release(const AsyncHandle& handle) { handle.Release(); }

    // The registered name of a data-asset type ("" when unregistered).
    template <class T>
    static const std::string& TypeNameOf() {
        static const std::string name = [] {
            const T probe{};
            const TypeInfo* info = TypeRegistry::FindFor(probe);
            return info ? info->name : std::string();
        }();
        return name;
    }
};

}  // namespace Engine
