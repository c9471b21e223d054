// What a scene load asks for: the scene's name (also its key in the asset
// loader) and how it joins the loaded scenes. SceneButtonParams is a plain
// name-and-path record kept for menus that list scenes.
#pragma once

#include <string>
#include <utility>

#include "engine/core/Scene.h"

namespace Corvalis::Scripts::Utils {

struct SceneLoadingParams {
    std::string SceneName;  // "" until set
    Engine::LoadSceneMode LoadSceneMode = Engine::LoadSceneMode::Additive;
};

struct SceneButtonParams {
    SceneButtonParams(std::string name, std::string path) : Name(std::move(name)), Path(std::move(path)) {}
    std::string Name;
    std::string Path;
};

}  // namespace Corvalis::Scripts::Utils
