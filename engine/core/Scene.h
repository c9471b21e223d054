// A loaded scene: a name and the root objects it owns.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/core/SceneObject.h"

namespace Engine {

enum class LoadSceneMode { Single, Additive };

class Scene {
public:
    explicit Scene(std::string name) : _name(std::move(name)) {}

    [[nodiscard]] const std::string& name() const noexcept { return _name; }
    [[nodiscard]] bool isLoaded() const noexcept { return _loaded; }
    [[nodiscard]] const std::vector<std::unique_ptr<SceneObject>>& roots() const noexcept { return _roots; }
    // Unique for the run; a scene loaded twice gets two handles.
    [[nodiscard]] uint64_t handle() const noexcept { return _handle; }

    // Adds a not-yet-live root while the scene is being built.
    SceneObject* AddRoot(std::unique_ptr<SceneObject> root);
    [[nodiscard]] SceneObject* FindRoot(std::string_view name) const;
    // Object by "Root/Child" path.
    [[nodiscard]] SceneObject* Find(std::string_view path) const;

private:
    friend class World;
    friend class SceneObject;
    friend class Transform;

    std::string _name;
    bool _loaded = false;
    uint64_t _handle = 0;
    std::vector<std::unique_ptr<SceneObject>> _roots;
};

}  // namespace Engine
