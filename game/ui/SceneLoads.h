// SceneLoads: where the battle screens' buttons send the player next.
//
// The end screens reload the battle or open another scene through the global
// manager. Until that manager routes scene changes through its loader, the
// loads here go straight to the world, replacing every scene; the global
// manager installs its own loader with SetLoader, and tests install one that
// counts loads.
#pragma once

#include <functional>
#include <string>

namespace Corvalis::Scripts::UI::SceneLoads {

using Loader = std::function<void(const std::string& sceneName)>;

// Replaces the loader; an empty one restores the default (the world's own single-scene load).
void SetLoader(Loader loader);
// The active scene again.
void LoadCurrentScene();
// Another scene by its name, replacing the current ones.
void LoadSceneByName(const std::string& sceneName);

}  // namespace Corvalis::Scripts::UI::SceneLoads
