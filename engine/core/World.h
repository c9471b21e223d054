// The world: loaded scenes, the persistent set, the frame loop, deferred
// destruction, routines and the engine systems.
//
// One world is current at a time (`World::Current()`); the game's static
// helpers (CloneObject, Destroy, FindFirst) act on it. Systems
// (physics, navigation, tweens, UI, rendering…) are owned by the world and
// called in the steps they claim (Frame.h), whenever they were installed.
// Scene loads requested during a frame are carried out in the LoadScenes
// step; replacing all scenes destroys the old objects completely before the
// new scene's objects are created.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <typeindex>
#include <vector>

#include "engine/core/Delegate.h"
#include "engine/core/Event.h"
#include "engine/core/Frame.h"
#include "engine/core/FrameProfile.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Routine.h"
#include "engine/core/Scene.h"

namespace Engine {

class Template;

// An engine service owned by the world. List the frame steps it runs in
// (Frame.h) in Steps(); Run is called with each of them, every frame.
class System {
public:
    virtual ~System() = default;
    virtual void Run(FrameStep) {}
    [[nodiscard]] virtual std::vector<FrameStep> Steps() const { return {}; }
    // Called just before an object (and each descendant) is destroyed.
    virtual void OnObjectDestroyed(SceneObject&) {}
    // Called when a scene has been unloaded (its objects are gone).
    virtual void OnSceneUnloaded(const std::string&) {}
    // Called when a scene has been loaded, before its first frame: for work
    // that would otherwise be done the first time something shows in play.
    virtual void OnSceneLoaded(Scene&) {}
};

// Fills a scene with not-yet-live objects; returns false with `error` set.
using SceneSource = std::function<bool(const std::string& name, Scene& into, std::string& error)>;

// Progress of a scene load or unload requested through the world.
struct SceneOperation {
    bool isDone = false;
    bool failed = false;
    std::string error;
    float progress = 0;
    // Loaded scenes start at once unless this is false (the asset loader holds activation).
    bool allowSceneActivation = true;
    std::vector<std::function<void(SceneOperation&)>> completed;
};

class World {
public:
    World();
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    [[nodiscard]] static World& Current();
    [[nodiscard]] static bool HasCurrent() noexcept;

    // ---- frame loop -----------------------------------------------------
    // Runs one frame of `unscaledDelta` seconds (< 0: Time::fixedStep). A
    // frame that does not draw skips the drawing steps and nothing else.
    void Step(float unscaledDelta = -1.0f, bool draw = true);
    // Runs the drawing steps alone: the latest state drawn again, no time passes.
    void Redraw();
    void StepFrames(int frames);
    void StepSeconds(double gameSeconds);
    // Where the last stepped frame spent its wall time (FrameProfile.h).
    [[nodiscard]] const FrameProfile& LastFrame() const noexcept { return _frame; }
    // The frame being stepped, for WorkScope: none outside Step or on another thread.
    [[nodiscard]] FrameProfile* FrameBeingStepped() noexcept;

    // ---- systems ---------------------------------------------------------
    template <class T>
    T& GetSystem() {
        auto it = _systemsByType.find(typeid(T));
        if (it != _systemsByType.end()) return *static_cast<T*>(it->second);
        auto owned = std::make_unique<T>();
        T& ref = *owned;
        AddSystem(std::move(owned), typeid(T));
        return ref;
    }
    template <class T>
    [[nodiscard]] T* FindSystem() const {
        auto it = _systemsByType.find(typeid(T));
        return it == _systemsByType.end() ? nullptr : static_cast<T*>(it->second);
    }
    // Installs a system under its own type or an interface type.
    void AddSystem(std::unique_ptr<System> system, std::type_index as);
    // Who runs in one step of the frame, in order (Frame.h).
    struct StepRunners {
        FrameStep step;
        std::vector<const System*> systems;  // after the world's own work in the step, if any
    };
    // The whole frame as it will run: every step, with the systems it calls.
    [[nodiscard]] std::vector<StepRunners> FrameOrder() const;

    // ---- objects ---------------------------------------------------------
    // A new live, active root in the active scene (or under parent).
    SceneObject* CreateObject(std::string name, Transform* parent = nullptr);
    // Clones a template or a live object; the clone is live and, if the source
    // is active, activated before this returns.
    SceneObject* CloneObject(const SceneObject& source, Transform* parent = nullptr);
    SceneObject* CloneObject(const SceneObject& source, const Vector3& position, const Quaternion& rotation,
                            Transform* parent = nullptr);
    SceneObject* CloneObject(const Template& source, Transform* parent = nullptr);
    SceneObject* CloneObject(const Template& source, const Vector3& position, const Quaternion& rotation,
                            Transform* parent = nullptr);
    // A not-live copy of `source` and its children, named `rootName`: fields
    // copied, references into the source tree pointed at the copy's own
    // objects. CloneObject places such a copy; the content loader builds with it.
    [[nodiscard]] static std::unique_ptr<SceneObject> CloneDetached(const SceneObject& source, std::string rootName);
    // Deferred to the Destroy step (or after `delay` game seconds).
    void Destroy(SceneObject* object, float delay = 0);
    void Destroy(Component* component, float delay = 0);
    // Destroys now, with OnDisabled/OnDestroy; for scene unloads and tests.
    void DestroyImmediate(SceneObject* object);
    // Moves a root object into the persistent set that survives scene changes.
    void KeepAcrossScenes(SceneObject* object);

    template <class T>
    [[nodiscard]] T* FindFirst(bool includeInactive = false) const {
        T* found = nullptr;
        ForEachRoot([&](SceneObject& r) {
            if (!found) found = r.GetInChildren<T>(includeInactive);
            return found == nullptr;
        });
        return found;
    }
    template <class T>
    void FindAll(std::vector<T*>& out, bool includeInactive = false) const {
        ForEachRoot([&](SceneObject& r) {
            r.GetAllInChildren<T>(out, includeInactive);
            return true;
        });
    }
    // Object by name or "Root/Child" path across loaded scenes (active only).
    [[nodiscard]] SceneObject* Find(std::string_view path) const;
    // Visits roots of every loaded scene, then the persistent set; stop by returning false.
    void ForEachRoot(const std::function<bool(SceneObject&)>& visit) const;
    [[nodiscard]] size_t LiveObjectCount() const;

    // ---- scenes ----------------------------------------------------------
    void SetSceneSource(SceneSource source) { _sceneSource = std::move(source); }
    // Registers a scene built in code (tests, generated scenes); consulted before the source.
    void RegisterScene(const std::string& name, std::function<void(Scene&)> build);
    [[nodiscard]] bool HasSceneSourceFor(const std::string& name) const;
    // Loads in this frame's LoadScenes step; the operation completes then.
    std::shared_ptr<SceneOperation> LoadScene(const std::string& name, LoadSceneMode mode);
    std::shared_ptr<SceneOperation> UnloadScene(const std::string& name);
    // Drops a load or unload not carried out yet (its listeners are not
    // called); false when it already ran or is unknown.
    bool CancelSceneOperation(const std::shared_ptr<SceneOperation>& op);
    // Loads right now (boot and tests). A Single load starts the new scene at
    // time scale 1, with every freeze thawed (Time.h).
    bool LoadSceneNow(const std::string& name, LoadSceneMode mode, std::string* error = nullptr);
    // Creates an empty live scene right now and makes it active if none is.
    Scene& CreateScene(const std::string& name);
    [[nodiscard]] Scene* GetActiveScene() const noexcept { return _activeScene; }
    void SetActiveScene(Scene* scene) noexcept { _activeScene = scene; }
    [[nodiscard]] Scene* GetSceneByName(std::string_view name) const;
    [[nodiscard]] const std::vector<std::unique_ptr<Scene>>& scenes() const noexcept { return _scenes; }
    [[nodiscard]] Scene& persistentScene() noexcept { return *_persistent; }
    // Every scene name activated, in order (for the report).
    [[nodiscard]] const std::vector<std::string>& sceneHistory() const noexcept { return _sceneHistory; }

    // Raised after a scene's objects are created: (scene, mode). Listeners may be added or removed while raised.
    Event<Scene&, LoadSceneMode> sceneLoaded;
    // Raised after a scene is unloaded: (its name).
    Event<const std::string&> sceneUnloaded;

    // ---- routines (used by Component) -------------------------------------
    RoutineHandle StartRoutine(Component* owner, Routine routine);
    void StopRoutine(RoutineHandle handle);
    void StopRoutinesOf(const Component* owner);
    [[nodiscard]] size_t ActiveRoutineCount() const noexcept;

    // ---- internals used by SceneObject/Component -----------------------------
    void RegisterBehaviour(Component* c);
    void UnregisterBehaviour(Component* c);
    // Prototype objects made from templates are built here.
    [[nodiscard]] int64_t FrameCount() const noexcept;
    [[nodiscard]] FrameStep CurrentStep() const noexcept { return _step; }

private:
    struct DelayedDestroy {
        Ref<SceneObject> object;
        Ref<Component> component;
        double at;
    };
    struct PendingSceneOp {
        std::string name;
        LoadSceneMode mode;
        bool unload;
        std::shared_ptr<SceneOperation> op;
    };

    void RunStep(FrameStep step);
    void RunStarts();
    void RunUpdates(bool late);
    void RunDestruction();
    void RunSceneOps();
    void ResumeRoutines(bool endOfFrame);
    void CompactBehaviours();
    void DestroyNow(SceneObject* object);
    void DestroyComponentNow(Component* c);
    // OnDisabled (if enabled), routines stopped, OnDestroy (if created); the component stays attached.
    void EndComponent(Component* c);
    void UnloadSceneNow(Scene* scene);
    bool BuildScene(const std::string& name, Scene& into, std::string& error);
    // Hands a not-yet-live object to its parent or the active scene (no lifecycle).
    SceneObject* Place(std::unique_ptr<SceneObject> object, Transform* parent);
    SceneObject* CloneInto(const SceneObject& source, Transform* parent, const Vector3* position, const Quaternion* rotation);
    void RaiseSceneLoaded(Scene& s, LoadSceneMode mode);

    std::vector<std::unique_ptr<Scene>> _scenes;
    std::unique_ptr<Scene> _persistent;
    Scene* _activeScene = nullptr;
    std::vector<std::string> _sceneHistory;
    SceneSource _sceneSource;
    std::map<std::string, std::function<void(Scene&)>> _codeScenes;
    std::vector<PendingSceneOp> _sceneOps;

    std::vector<Component*> _behaviours;
    size_t _behaviourHoles = 0;
    std::vector<Ref<Component>> _pendingStart;
    std::vector<Ref<SceneObject>> _destroyQueue;
    std::vector<Ref<Component>> _componentDestroyQueue;
    std::vector<DelayedDestroy> _delayed;

    std::vector<std::unique_ptr<RoutineState>> _routines;
    uint64_t _nextRoutineId = 1;

    std::vector<std::unique_ptr<System>> _systems;
    std::map<std::type_index, System*> _systemsByType;
    std::vector<System*> _stepSystems[kFrameStepCount];
    World* _previous = nullptr;
    FrameStep _step = FrameStep::PollInput;
    FrameProfile _frame;                 // the frame being stepped, then the last one stepped
    bool _stepping = false;              // inside Step
    std::thread::id _steppingThread;     // the thread that runs Step
};

// Static helpers on the current world, named as the game calls them.
SceneObject* CloneObject(const SceneObject& source, const Vector3& position, const Quaternion& rotation,
                        Transform* parent = nullptr);
SceneObject* CloneObject(const Template& source, const Vector3& position, const Quaternion& rotation,
                        Transform* parent = nullptr);
SceneObject* CloneObject(const Template& source, Transform* parent = nullptr);
void Destroy(SceneObject* object, float delay = 0);
void Destroy(Component* component, float delay = 0);
template <class T>
T* FindFirst(bool includeInactive = false) {
    return World::Current().FindFirst<T>(includeInactive);
}

// A template: a prototype object tree loaded from content, never live.
class Template {
public:
    Template(std::string path, std::unique_ptr<SceneObject> root) : _path(std::move(path)), _root(std::move(root)) {}
    [[nodiscard]] const std::string& path() const noexcept { return _path; }
    [[nodiscard]] const SceneObject& root() const noexcept { return *_root; }
    [[nodiscard]] SceneObject& root() noexcept { return *_root; }

private:
    std::string _path;
    std::unique_ptr<SceneObject> _root;
};

}  // namespace Engine
