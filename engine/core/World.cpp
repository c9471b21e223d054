/*
 * Runs the frame loop and owns what lives in it: scenes with their object trees, systems, routines
 * and the queues between them. Step walks kFrameSteps in order; in each step RunStep first does
 * the world's own work and then runs the systems that claimed the step. Destroy and LoadScene only
 * queue requests, which are carried out at fixed steps, so ordinary destruction does not cut into
 * the update loops. The free functions at the end act on g_current, which the constructor, Step
 * and Redraw point at their own world.
 */
#include "engine/core/World.h"

#include <algorithm>
#include <cassert>
#include <chrono>
#include <unordered_map>

#include "engine/core/Fields.h"
#include "engine/core/Log.h"
#include "engine/core/RoutineState.h"
#include "engine/core/Time.h"

namespace Engine {

namespace {
World* g_current = nullptr;
uint64_t g_nextSceneHandle = 1;
constexpr const char* kPersistentSceneName = "KeptAcrossScenes";
}  // namespace

// The world that was current is remembered and put back by the destructor, so worlds can nest if
// they are destroyed in reverse order. The clock is shared by all worlds: making a new one sets
// time and frame count to zero.
World::World() : _persistent(std::make_unique<Scene>(kPersistentSceneName)), _previous(g_current) {
    g_current = this;
    _persistent->_loaded = true;
    _persistent->_handle = g_nextSceneHandle++;
    Time::Reset();
}

World::~World() {
    // Callbacks run during teardown reach the world through Current(), so it must be this one even
    // if another world was stepped last.
    g_current = this;
    for (auto& r : _routines) {
        // Coroutine frames go before the objects, so their locals are destroyed while the
        // components they may point at still exist.
        r->stopped = true;
        r->root = Routine{};
    }
    _routines.clear();
    while (!_scenes.empty()) UnloadSceneNow(_scenes.back().get());
    while (!_persistent->_roots.empty()) DestroyNow(_persistent->_roots.back().get());
    // Later systems go first. A system already gone is no longer found, so what
    // an earlier one still owns (templates of the content database) may ask.
    for (auto it = _systems.rbegin(); it != _systems.rend(); ++it) {
        const System* dying = it->get();
        // Erased by value, not by key, because AddSystem may have entered the same system under
        // two types.
        std::erase_if(_systemsByType, [dying](const auto& entry) { return entry.second == dying; });
        for (auto& step : _stepSystems) std::erase(step, dying);
        it->reset();
    }
    _systems.clear();
    g_current = _previous;
}

// Needs a living world; code that may run without one asks HasCurrent first.
World& World::Current() {
    assert(g_current && "no world exists");
    return *g_current;
}

bool World::HasCurrent() noexcept { return g_current != nullptr; }

int64_t World::FrameCount() const noexcept { return Time::frameCount(); }

// ---- frame loop -------------------------------------------------------------

void World::Step(float unscaledDelta, bool draw) {
    using Clock = std::chrono::steady_clock;
    auto ms = [](Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); };
    g_current = this;
    // A negative delta asks for a standard frame. A delta of 0 is a real frame: the frame count
    // goes up and every step runs, but time stands still.
    if (unscaledDelta < 0) unscaledDelta = Time::fixedStep;
    Time::BeginFrame(unscaledDelta);
    _frame.Clear();
    _frame.frame = Time::frameCount();
    _frame.gameSeconds = Time::time();
    _steppingThread = std::this_thread::get_id();
    _stepping = true;
    const double cpuBegan = FrameProfile::ThreadCpuMs();
    const Clock::time_point began = Clock::now();
    Clock::time_point last = began;
    for (const FrameStepInfo& s : kFrameSteps) {
        // A skipped step runs neither the world's work nor its systems.
        if (!draw && s.drawing) continue;
        RunStep(s.step);
        const Clock::time_point now = Clock::now();
        // Each step is timed from the end of the one before, so the step times add up to the
        // frame's total without gaps.
        _frame.stepMs[static_cast<size_t>(s.step)] += ms(now - last);
        last = now;
    }
    _stepping = false;
    _frame.ms = ms(last - began);
    // A negative reading means the CPU time is unknown, and then cpuMs is left as Clear set it.
    if (const double cpuEnded = FrameProfile::ThreadCpuMs(); cpuBegan >= 0 && cpuEnded >= 0) _frame.cpuMs = cpuEnded - cpuBegan;
}

// Gives the profile only to the thread that is inside Step. Other threads, and any code between
// frames, get null and so cannot write into it.
FrameProfile* World::FrameBeingStepped() noexcept {
    return _stepping && std::this_thread::get_id() == _steppingThread ? &_frame : nullptr;
}

// Draws again without BeginFrame: time and frame count stay as they are, and the steps not marked
// as drawing do not run.
void World::Redraw() {
    g_current = this;
    for (const FrameStepInfo& s : kFrameSteps)
        if (s.drawing) RunStep(s.step);
}

void World::StepFrames(int frames) {
    for (int i = 0; i < frames; ++i) Step();
}

void World::StepSeconds(double gameSeconds) {
    // The end lies 1e-9 s early so that rounding in the summed time does not cost an extra frame.
    // At the default step and timeScale 1, 0.1 s takes 6 frames: five reach only about 0.083.
    const double end = Time::time() + gameSeconds - 1e-9;
    // Game time does not move while timeScale is 0, and then this count is what ends the loop.
    int guard = 0;
    while (Time::time() < end && guard++ < 10'000'000) Step();
}

void World::RunStep(FrameStep step) {
    _step = step;
    switch (step) {
        case FrameStep::Start: RunStarts(); break;
        case FrameStep::Update: RunUpdates(false); break;
        case FrameStep::Routines: ResumeRoutines(false); break;
        case FrameStep::AfterUpdate: RunUpdates(true); break;
        case FrameStep::Destroy: RunDestruction(); break;
        case FrameStep::LoadScenes:
            RunSceneOps();
            RunDestruction();  // what the loads replaced, and what new objects destroyed at creation
            break;
        case FrameStep::EndOfFrame:
            RunDestruction();  // what the drawing steps destroyed: end-of-frame routines see every Destroy done
            ResumeRoutines(true);
            break;
        default: break;
    }
    // Systems come after the world's own work, so a system in the Update step sees components that
    // have already updated.
    for (System* s : _stepSystems[static_cast<int>(step)]) s->Run(step);
    // Compaction moves entries, so it waits until both update lists have been walked; done during
    // a walk, it would make the loop by index miss components.
    if (step == FrameStep::AfterUpdate) CompactBehaviours();
}

void World::RunStarts() {
    for (size_t i = 0; i < _pendingStart.size(); ++i) {
        Component* c = _pendingStart[i].Get();
        // The size is read anew each round, so components enabled by an OnStart start in this same
        // pass. One switched off before its turn is skipped and queued again by RegisterBehaviour.
        // One toggled off and on has two entries, and _started lets only the first count.
        if (c && c->_inEnabledState && !c->_started && !c->_destroyed) {
            c->_started = true;
            c->OnStart();
        }
    }
    _pendingStart.clear();
}

void World::RunUpdates(bool late) {
    std::vector<Component*>& list = late ? _afterUpdaters : _updaters;
    // By index: an update may enable components (appended) or disable them (holes).
    for (size_t i = 0; i < list.size(); ++i) {
        Component* c = list[i];
        // A component enabled during this pass is already in the list but has not had OnStart, so
        // it waits for the next Start step.
        if (!c || !c->_started) continue;
        // Cleared before the call and read after it: still false means the component has a hook of
        // its own. Otherwise its entry is emptied, and _noUpdate or _noAfterUpdate keeps
        // RegisterBehaviour from adding it again when it is re-enabled.
        Component::_defaultHookRan = false;
        if (late) c->AfterUpdate();
        else c->Update();
        if (!Component::_defaultHookRan) continue;
        // The empty default ran: nothing to call again, for as long as it lives.
        list[i] = nullptr;
        ++_updaterHoles;
        if (late) {
            c->_noAfterUpdate = true;
            c->_afterUpdateSlot = -1;
        } else {
            c->_noUpdate = true;
            c->_updateSlot = -1;
        }
    }
}

// The slot stored in the component is its index in the list, which lets UnregisterBehaviour drop
// it without a search. OnStart is queued only for a component that has not started, so enabling it
// again does not repeat the call.
void World::RegisterBehaviour(Component* c) {
    if (!c->_noUpdate) {
        c->_updateSlot = static_cast<int>(_updaters.size());
        _updaters.push_back(c);
    }
    if (!c->_noAfterUpdate) {
        c->_afterUpdateSlot = static_cast<int>(_afterUpdaters.size());
        _afterUpdaters.push_back(c);
    }
    if (!c->_started) _pendingStart.emplace_back(c);
}

void World::UnregisterBehaviour(Component* c) {
    auto drop = [this, c](std::vector<Component*>& list, int& slot) {
        // The entry is set to null, not erased, because an update may disable components while
        // RunUpdates walks the list, and erasing would shift those still to come. The slot counts
        // only if it really holds c.
        if (slot >= 0 && static_cast<size_t>(slot) < list.size() && list[static_cast<size_t>(slot)] == c) {
            list[static_cast<size_t>(slot)] = nullptr;
            ++_updaterHoles;
        }
        slot = -1;
    };
    drop(_updaters, c->_updateSlot);
    drop(_afterUpdaters, c->_afterUpdateSlot);
}

void World::CompactBehaviours() {
    if (_updaterHoles == 0) return;
    // Closes the holes in place and keeps the order: [A, null, B] becomes [A, B], and B's slot
    // goes from 2 to 1. Each list must be paired with its own slot member, or later unregistering
    // would miss its entry.
    auto compact = [](std::vector<Component*>& list, int Component::*slot) {
        size_t w = 0;
        for (size_t r = 0; r < list.size(); ++r) {
            Component* c = list[r];
            if (!c) continue;
            c->*slot = static_cast<int>(w);
            list[w++] = c;
        }
        list.resize(w);
    };
    compact(_updaters, &Component::_updateSlot);
    compact(_afterUpdaters, &Component::_afterUpdateSlot);
    _updaterHoles = 0;
}

// ---- systems -------------------------------------------------------------------

void World::AddSystem(std::unique_ptr<System> system, std::type_index as) {
    System* raw = system.get();
    // The system can be looked up by the type it was installed as and by its actual type. A later
    // system under the same type takes over the lookup, but the earlier one stays in _systems and
    // keeps running.
    _systemsByType[as] = raw;
    if (as != std::type_index(typeid(*raw))) _systemsByType[typeid(*raw)] = raw;
    // The step decides when a system runs; install order only breaks ties.
    for (FrameStep s : raw->Steps()) {
        assert(s >= FrameStep::PollInput && s < FrameStep::Count && "a system claims a step of Frame.h");
        _stepSystems[static_cast<int>(s)].push_back(raw);
    }
    _systems.push_back(std::move(system));
}

// Includes steps no system has claimed, with an empty list, and names the systems in the order
// RunStep calls them.
std::vector<World::StepRunners> World::FrameOrder() const {
    std::vector<StepRunners> order;
    order.reserve(kFrameStepCount);
    for (const FrameStepInfo& s : kFrameSteps) {
        const auto& list = _stepSystems[static_cast<int>(s.step)];
        order.push_back({s.step, std::vector<const System*>(list.begin(), list.end())});
    }
    return order;
}

// ---- objects ---------------------------------------------------------------------

SceneObject* World::Place(std::unique_ptr<SceneObject> object, Transform* parent) {
    // Gives ownership to the parent or to the active scene and sets the scene for the whole
    // subtree, but runs no lifecycle. The callers activate the object afterwards, once name and
    // pose are set.
    SceneObject* raw = object.get();
    if (parent) {
        SceneObject* p = parent->gameObject();
        raw->_parent = p;
        ++SceneObject::_parentChanges;
        p->_children.push_back(std::move(object));
        raw->SetSceneRecursive(p->_scene);
    } else {
        // A world without scenes gets one here, and CreateScene makes it active because there is
        // no other.
        if (!_activeScene) CreateScene("Untitled");
        _activeScene->_roots.push_back(std::move(object));
        raw->SetSceneRecursive(_activeScene);
    }
    return raw;
}

SceneObject* World::CreateObject(std::string name, Transform* parent) {
    SceneObject* raw = Place(std::make_unique<SceneObject>(std::move(name)), parent);
    // Under an inactive parent the object's own flag is not enough, so no creation step runs yet.
    if (raw->activeInTree()) raw->Activate();
    return raw;
}

// Copies an object and its children depth first and notes each original with its copy in map.
// Copied references still point at the originals until CloneDetached redirects them.
static std::unique_ptr<SceneObject> CloneTree(const SceneObject& src, std::unordered_map<const Object*, Object*>& map) {
    auto clone = std::make_unique<SceneObject>(src.name);
    map[&src] = clone.get();
    clone->tag = src.tag;
    clone->layer = src.layer;
    clone->SetActiveFlag(src.activeFlag());
    clone->transform().localPosition = src.transform().localPosition;
    clone->transform().localRotation = src.transform().localRotation;
    clone->transform().localScale = src.transform().localScale;
    for (const auto& c : src.components()) {
        std::unique_ptr<Component> cc = c->Clone();
        if (!cc) {
            // Neither registered nor copyable: the clone goes without it rather than crash.
            std::string message = src.Path();
            message += ": component " + c->TypeName() + " cannot be cloned (register its type)";
            Log::Error(message);
            continue;
        }
        map[c.get()] = cc.get();
        clone->AttachComponent(std::move(cc));  // not live yet: no lifecycle
    }
    // Neither object is live, so adding children runs no lifecycle.
    for (const auto& child : src.children()) clone->AddChild(CloneTree(*child, map));
    return clone;
}

std::unique_ptr<SceneObject> World::CloneDetached(const SceneObject& source, std::string rootName) {
    std::unordered_map<const Object*, Object*> map;
    std::unique_ptr<SceneObject> clone = CloneTree(source, map);
    clone->name = std::move(rootName);
    // References that point inside the source tree point at the clone's own objects.
    const RemapFn remap = [&](Object* o) -> Object* {
        // A pointer that is not in the map leads out of the tree and is kept. If a turret refers
        // to its own barrel and to the player, the clone refers to the new barrel and the same
        // player.
        auto it = map.find(o);
        return it == map.end() ? o : it->second;
    };
    // Runs only once the whole tree is copied, since a parent's field may point at a child that is
    // cloned after it. Components without ClonedFields stay as their Clone made them.
    std::function<void(SceneObject*)> remapAll = [&](SceneObject* o) {
        for (auto& c : o->_components)
            if (const Detail::FieldList* fields = c->ClonedFields()) Detail::RemapFields(*fields, *c, remap);
        for (auto& ch : o->_children) remapAll(ch.get());
    };
    remapAll(clone.get());
    return clone;
}

SceneObject* World::CloneInto(const SceneObject& source, Transform* parent, const Vector3* position,
                             const Quaternion* rotation) {
    // Without a given position or rotation the clone keeps the source's local values, now relative
    // to the new parent.
    SceneObject* raw = Place(CloneDetached(source, source.name + "(Clone)"), parent);
    // The pose is set before activation so creation steps see where the object stands.
    if (position) raw->transform().SetPosition(*position);
    if (rotation) raw->transform().SetRotation(*rotation);
    if (raw->activeInTree()) raw->Activate();
    return raw;
}

SceneObject* World::CloneObject(const SceneObject& source, Transform* parent) {
    return CloneInto(source, parent, nullptr, nullptr);
}
SceneObject* World::CloneObject(const SceneObject& source, const Vector3& position, const Quaternion& rotation,
                               Transform* parent) {
    return CloneInto(source, parent, &position, &rotation);
}
SceneObject* World::CloneObject(const Template& source, Transform* parent) {
    return CloneInto(source.root(), parent, nullptr, nullptr);
}
SceneObject* World::CloneObject(const Template& source, const Vector3& position, const Quaternion& rotation,
                               Transform* parent) {
    return CloneInto(source.root(), parent, &position, &rotation);
}

void World::Destroy(SceneObject* object, float delay) {
    if (!object || !object->IsAlive()) return;
    if (delay > 0) {
        // The delay counts game time, so it stands still while the clock is frozen. The request
        // holds a Ref, so an object that goes earlier is simply skipped when its time comes.
        _delayed.push_back({Ref<SceneObject>(object), {}, Time::time() + delay});
        return;
    }
    // The mark covers the whole subtree, so neither a second Destroy of the object nor one of its
    // children adds another entry; the children go with their parent.
    if (object->_destroying) return;
    std::function<void(SceneObject*)> mark = [&](SceneObject* g) {
        g->_destroying = true;
        for (auto& c : g->_children) mark(c.get());
    };
    mark(object);
    _destroyQueue.emplace_back(object);
}

void World::Destroy(Component* component, float delay) {
    if (!component || !component->IsAlive()) return;
    if (delay > 0) {
        _delayed.push_back({{}, Ref<Component>(component), Time::time() + delay});
        return;
    }
    // Components are not marked when queued, so one may be queued twice; the second Ref yields
    // nothing once the first has been handled.
    _componentDestroyQueue.emplace_back(component);
}

// The object is freed before this returns, so pointers to it and its children must not be used
// afterwards. Destroy, by contrast, leaves them valid until the queue is run.
void World::DestroyImmediate(SceneObject* object) {
    if (object && object->IsAlive()) DestroyNow(object);
}

void World::RunDestruction() {
    const double now = Time::time();
    for (size_t i = 0; i < _delayed.size();) {
        // Requests that are due move to the normal queues and are carried out further down in the
        // same call.
        if (_delayed[i].at <= now + 1e-9) {
            if (SceneObject* o = _delayed[i].object.Get()) Destroy(o);
            if (Component* c = _delayed[i].component.Get()) Destroy(c);
            _delayed.erase(_delayed.begin() + static_cast<long>(i));
        } else {
            ++i;
        }
    }
    if (_destroyQueue.empty() && _componentDestroyQueue.empty()) return;
    const WorkScope work("destroy objects");
    // OnDestroy may destroy more, which lands in the emptied queues and is taken in the next
    // round. The limit of 64 rounds stops objects that keep creating and destroying others from
    // hanging the frame; what is left waits for the next call.
    for (int guard = 0; guard < 64 && (!_destroyQueue.empty() || !_componentDestroyQueue.empty()); ++guard) {
        std::vector<Ref<Component>> comps;
        comps.swap(_componentDestroyQueue);
        for (auto& r : comps)
            if (Component* c = r.Get()) DestroyComponentNow(c);
        std::vector<Ref<SceneObject>> objs;
        objs.swap(_destroyQueue);
        for (auto& r : objs)
            if (SceneObject* o = r.Get()) DestroyNow(o);
    }
}

void World::EndComponent(Component* c) {
    // Set before any callback, so destroying the same component again from OnDisabled or OnDestroy
    // returns at once and OnDestroy runs only once. A component that was never created gets no
    // OnDestroy.
    c->_destroyed = true;
    if (c->_inEnabledState) {
        c->_inEnabledState = false;
        UnregisterBehaviour(c);
        c->OnDisabled();
    }
    StopRoutinesOf(c);
    if (c->_created) c->OnDestroy();
}

void World::DestroyComponentNow(Component* c) {
    if (c->_destroyed) return;
    EndComponent(c);
    // Comes after OnDestroy, so the component still counts as alive during its own callbacks.
    c->MarkDestroyed();
    c->_owner->RemoveComponent(c);
}

void World::DestroyNow(SceneObject* object) {
    if (!object->IsAlive()) return;
    object->_destroying = true;
    if (object->activeInTree()) object->Deactivate();
    // OnDestroy parent first, then children; the tree is still intact here.
    std::vector<SceneObject*> tree;
    std::function<void(SceneObject*)> collect = [&](SceneObject* g) {
        tree.push_back(g);
        for (auto& ch : g->_children) collect(ch.get());
    };
    collect(object);
    for (SceneObject* g : tree) {
        g->_destroying = true;
        // By index, because a callback may add components and so move the vector's storage.
        for (size_t i = 0; i < g->_components.size(); ++i) {
            Component* c = g->_components[i].get();
            if (!c->_destroyed) EndComponent(c);
        }
    }
    // A second pass, so every OnDestroy in the tree has run before any object is marked dead, and
    // parents and children can still reach one another in their callbacks. Systems are told of
    // each object just before its mark.
    for (SceneObject* g : tree) {
        for (auto& s : _systems) s->OnObjectDestroyed(*g);
        for (auto& c : g->_components) c->MarkDestroyed();
        g->MarkDestroyed();
    }
    // Release ownership.
    std::vector<std::unique_ptr<SceneObject>>* list = nullptr;
    if (object->_parent) list = &object->_parent->_children;
    else if (object->_scene) list = &object->_scene->_roots;
    if (list) {
        auto it = std::find_if(list->begin(), list->end(), [&](auto& p) { return p.get() == object; });
        if (it != list->end()) {
            // Taken out of the list before it is freed, so destructors that look at the list find
            // it whole and without the dying object.
            std::unique_ptr<SceneObject> dying = std::move(*it);
            list->erase(it);
            dying.reset();
        }
    }
}

void World::KeepAcrossScenes(SceneObject* object) {
    if (!object || !object->IsAlive()) return;
    // A scene owns only its roots, so a child is detached first; otherwise the search among the
    // roots below would not find it.
    if (object->_parent) object->transform().SetParent(nullptr, true);
    if (object->_scene == _persistent.get()) return;
    Scene* from = object->_scene;
    if (!from) return;
    auto it = std::find_if(from->_roots.begin(), from->_roots.end(), [&](auto& p) { return p.get() == object; });
    if (it == from->_roots.end()) return;
    std::unique_ptr<SceneObject> owned = std::move(*it);
    from->_roots.erase(it);
    // The persistent scene is not in _scenes, and a Single load unloads only what is there, so the
    // object survives it.
    _persistent->_roots.push_back(std::move(owned));
    object->SetSceneRecursive(_persistent.get());
}

// Kept objects come last, so Find prefers an object of a loaded scene to a kept one of the same
// name. Returning false from visit ends the walk.
void World::ForEachRoot(const std::function<bool(SceneObject&)>& visit) const {
    for (const auto& s : _scenes)
        for (size_t i = 0; i < s->_roots.size(); ++i)
            if (!visit(*s->_roots[i])) return;
    for (size_t i = 0; i < _persistent->_roots.size(); ++i)
        if (!visit(*_persistent->_roots[i])) return;
}

SceneObject* World::Find(std::string_view path) const {
    SceneObject* found = nullptr;
    // A plain name is searched depth first through every tree. A path must begin at a root: for
    // "UI/Panel/Title" the root is "UI", and its transform looks up "Panel/Title".
    const bool isPath = path.find('/') != std::string_view::npos;
    std::function<SceneObject*(SceneObject&)> byName = [&](SceneObject& g) -> SceneObject* {
        // An inactive object hides everything below it from the search.
        if (!g.activeInTree()) return nullptr;
        if (g.name == path) return &g;
        for (auto& c : g.children())
            if (SceneObject* f = byName(*c)) return f;
        return nullptr;
    };
    ForEachRoot([&](SceneObject& r) {
        if (isPath) {
            size_t slash = path.find('/');
            if (r.name == path.substr(0, slash)) {
                Transform* t = r.transform().Find(path.substr(slash + 1));
                if (t && t->gameObject()->activeInTree()) found = t->gameObject();
            }
        } else {
            found = byName(r);
        }
        return found == nullptr;
    });
    return found;
}

// Counts inactive and kept objects too, and those waiting in the destroy queue until they are
// freed.
size_t World::LiveObjectCount() const {
    size_t n = 0;
    std::function<void(const SceneObject&)> count = [&](const SceneObject& g) {
        ++n;
        for (auto& c : g.children()) count(*c);
    };
    ForEachRoot([&](SceneObject& r) {
        count(r);
        return true;
    });
    return n;
}

// ---- scenes --------------------------------------------------------------------------

void World::RegisterScene(const std::string& name, std::function<void(Scene&)> build) {
    _codeScenes[name] = std::move(build);
}

// Once a scene source is set the answer is true for every name; only a load shows whether the
// source knows it.
bool World::HasSceneSourceFor(const std::string& name) const { return _codeScenes.count(name) > 0 || _sceneSource; }

Scene& World::CreateScene(const std::string& name) {
    auto s = std::make_unique<Scene>(name);
    s->_loaded = true;
    s->_handle = g_nextSceneHandle++;
    Scene& ref = *s;
    _scenes.push_back(std::move(s));
    if (!_activeScene) _activeScene = &ref;
    _sceneHistory.push_back(name);
    return ref;
}

// If a scene was loaded twice, the older one is returned, so UnloadScene by name removes that one
// first.
Scene* World::GetSceneByName(std::string_view name) const {
    for (const auto& s : _scenes)
        if (s->_name == name) return s.get();
    return nullptr;
}

std::shared_ptr<SceneOperation> World::LoadScene(const std::string& name, LoadSceneMode mode) {
    auto op = std::make_shared<SceneOperation>();
    _sceneOps.push_back({name, mode, false, op});
    return op;
}

bool World::CancelSceneOperation(const std::shared_ptr<SceneOperation>& op) {
    if (!op || op->isDone) return false;
    // Only a request still waiting can be cancelled. RunSceneOps takes its whole batch out first,
    // so a callback of one request cannot cancel a later one of the same batch. A cancelled
    // request does not call its completed callbacks.
    if (std::erase_if(_sceneOps, [&](const PendingSceneOp& p) { return p.op == op; }) == 0) return false;
    op->isDone = true;
    op->failed = true;
    op->error = "cancelled before it ran";
    return true;
}

std::shared_ptr<SceneOperation> World::UnloadScene(const std::string& name) {
    auto op = std::make_shared<SceneOperation>();
    _sceneOps.push_back({name, LoadSceneMode::Additive, true, op});
    return op;
}

void World::RunSceneOps() {
    if (_sceneOps.empty()) return;
    const WorkScope work("scene load");
    std::vector<PendingSceneOp> ops;
    // Loads requested by builders, lifecycle calls or callbacks during this batch go to the
    // emptied list and wait for the next LoadScenes step.
    ops.swap(_sceneOps);
    for (auto& p : ops) {
        if (p.unload) {
            Scene* s = GetSceneByName(p.name);
            if (!s) {
                p.op->failed = true;
                p.op->error = "scene \"" + p.name + "\" is not loaded";
            } else {
                UnloadSceneNow(s);
            }
        } else {
            std::string error;
            if (!LoadSceneNow(p.name, p.mode, &error)) {
                p.op->failed = true;
                p.op->error = error;
            }
        }
        p.op->progress = 1;
        p.op->isDone = true;
        // Copied, so a callback may change the operation's list while this loop walks it.
        auto callbacks = p.op->completed;
        for (auto& cb : callbacks) cb(*p.op);
    }
}

bool World::BuildScene(const std::string& name, Scene& into, std::string& error) {
    auto code = _codeScenes.find(name);
    // A scene registered in code wins over one of the same name in _sceneSource.
    if (code != _codeScenes.end()) {
        code->second(into);
        return true;
    }
    if (!_sceneSource) {
        error = "no scene named \"" + name + "\" is known";
        return false;
    }
    return _sceneSource(name, into, error);
}

bool World::LoadSceneNow(const std::string& name, LoadSceneMode mode, std::string* errorOut) {
    auto scene = std::make_unique<Scene>(name);
    std::string error;
    // Built before anything is unloaded, so a failed load leaves the old scenes running.
    if (!BuildScene(name, *scene, error)) {
        Log::Error("Could not load scene \"" + name + "\": " + error);
        if (errorOut) *errorOut = error;
        return false;  // the half-built scene is dropped without lifecycle calls
    }
    if (mode == LoadSceneMode::Single) {
        // Old objects go completely (OnDisabled, OnDestroy, singleton slots empty)
        // before the new scene's creation steps run.
        while (!_scenes.empty()) UnloadSceneNow(_scenes.back().get());
        // Whatever had the old scene paused or frozen is gone with it.
        Time::ThawAll();
    }
    Scene* s = scene.get();
    s->_loaded = true;
    s->_handle = g_nextSceneHandle++;
    _scenes.push_back(std::move(scene));
    // Set before activation, so that after a Single load the root objects made by creation steps
    // land in the new scene.
    if (mode == LoadSceneMode::Single || !_activeScene) _activeScene = s;
    _sceneHistory.push_back(name);
    for (auto& r : s->_roots) {
        r->_parent = nullptr;
        r->SetSceneRecursive(s);
    }
    // Roots may be added while activating (instantiated by creation steps).
    std::vector<SceneObject*> roots;
    for (auto& r : s->_roots) roots.push_back(r.get());
    // An earlier root's creation step may switch a later one off or move it to another scene, and
    // then it is not activated here. Roots added meanwhile are not in this copy, since
    // CreateObject and CloneInto activate their own.
    for (SceneObject* r : roots)
        if (r->IsAlive() && r->_activeFlag && r->_scene == s) r->Activate();
    RaiseSceneLoaded(*s, mode);
    return true;
}

void World::RaiseSceneLoaded(Scene& s, LoadSceneMode mode) {
    for (auto& sys : _systems) sys->OnSceneLoaded(s);
    sceneLoaded.Invoke(s, mode);
}

// Roots are taken from the front until none is left, so those added to this scene by an OnDestroy
// go too.
void World::UnloadSceneNow(Scene* scene) {
    const std::string name = scene->_name;
    while (!scene->_roots.empty()) DestroyNow(scene->_roots.front().get());
    scene->_loaded = false;
    auto it = std::find_if(_scenes.begin(), _scenes.end(), [&](auto& p) { return p.get() == scene; });
    // Keeps the scene's memory until the function returns, although GetSceneByName no longer finds
    // it when the systems and listeners are told.
    std::unique_ptr<Scene> owned;
    if (it != _scenes.end()) {
        owned = std::move(*it);
        _scenes.erase(it);
    }
    // The oldest remaining scene takes over; with none left, the next object placed without a
    // parent creates a new scene.
    if (_activeScene == scene) _activeScene = _scenes.empty() ? nullptr : _scenes.front().get();
    for (auto& sys : _systems) sys->OnSceneUnloaded(name);
    sceneUnloaded.Invoke(name);
}

// ---- routines ---------------------------------------------------------------------------

RoutineHandle World::StartRoutine(Component* owner, Routine routine) {
    if (!routine.Valid()) return {};
    if (!owner || !owner->IsAlive() || !owner->gameObject() || !owner->gameObject()->activeInTree()) {
        Log::Error("Routine could not be started: the object \"" + (owner && owner->gameObject() ? owner->gameObject()->Path() : std::string("?")) +
                   "\" is inactive");
        return {};
    }
    auto st = std::make_unique<RoutineState>();
    RoutineState* raw = st.get();
    raw->id = _nextRoutineId++;
    raw->owner = Ref<Component>(owner);
    Routine::Handle h = routine.handle();
    h.promise().state = raw;
    // root owns the outermost coroutine, while leaf is the one to resume.
    raw->leaf = h;
    raw->root = std::move(routine);
    // Listed before the first resume, so that StopRoutinesOf finds it if the body ends its own
    // owner.
    _routines.push_back(std::move(st));
    // The body runs up to its first wait before this function returns. While running is set, a
    // stop only sets the flag: destroying a coroutine frame that is executing is undefined
    // behaviour, so the frame is dropped after resume returns.
    raw->running = true;
    raw->leaf.resume();
    raw->running = false;
    if (raw->finished || raw->stopped) raw->root = Routine{};
    return {raw->id};
}

void World::StopRoutine(RoutineHandle handle) {
    if (!handle.Valid()) return;
    for (auto& st : _routines)
        if (st->id == handle.id && !st->finished) {
            // The state itself stays in _routines until ResumeRoutines removes it, so a stop
            // during that loop does not shift its indices.
            st->stopped = true;
            if (!st->running) st->root = Routine{};
            return;
        }
}

void World::StopRoutinesOf(const Component* owner) {
    for (auto& st : _routines)
        if (!st->finished && !st->stopped && st->owner.Identity() == owner) {
            st->stopped = true;
            if (!st->running) st->root = Routine{};
        }
}

size_t World::ActiveRoutineCount() const noexcept {
    size_t n = 0;
    for (auto& st : _routines)
        if (!st->finished && !st->stopped) ++n;
    return n;
}

void World::ResumeRoutines(bool endOfFrame) {
    const int64_t frame = Time::frameCount();
    // Routines started by a resumed one are appended and have already run to their first wait, so
    // they are left out of this pass.
    const size_t n = _routines.size();
    bool anyDone = false;
    for (size_t i = 0; i < n; ++i) {
        RoutineState* st = _routines[i].get();
        if (st->finished || st->stopped) {
            anyDone = true;
            continue;
        }
        bool due = false;
        if (endOfFrame) {
            // A routine that began waiting earlier in this frame is due at its end. One that began
            // waiting in the EndOfFrame step itself is due in the next frame, so a loop on this
            // wait runs once per frame.
            due = st->kind == WaitKind::EndOfFrame && (st->frameParked < frame || st->stepParked != FrameStep::EndOfFrame);
        } else if (st->frameParked < frame) {
            switch (st->kind) {
                case WaitKind::NextFrame: due = true; break;
                // The tolerance keeps rounding from costing a frame: with wakeAt 2.0 a clock at
                // 1.99999995 is enough.
                case WaitKind::Seconds: due = Time::time() + 1e-7 >= st->wakeAt; break;
                case WaitKind::SecondsUnscaled: due = Time::unscaledTime() + 1e-7 >= st->wakeAt; break;
                case WaitKind::Until: due = !st->until || st->until(); break;
                default: break;
            }
        }
        if (!due) continue;
        // The owner is gone, so the coroutine is dropped where it stands and its body does not
        // continue.
        if (!st->owner) {
            st->stopped = true;
            st->root = Routine{};
            anyDone = true;
            continue;
        }
        // The old wait is cleared before resuming, because the body sets its next wait during the
        // call and clearing afterwards would wipe it out.
        st->kind = WaitKind::None;
        st->until = nullptr;
        st->running = true;
        st->leaf.resume();
        st->running = false;
        if (st->finished || st->stopped) {
            st->root = Routine{};
            anyDone = true;
        }
    }
    // Removal waits until the loop is over, since erasing inside it would shift the entries still
    // to be visited.
    if (anyDone)
        std::erase_if(_routines, [](const std::unique_ptr<RoutineState>& st) { return st->finished || st->stopped; });
}

// ---- static helpers ------------------------------------------------------------------

SceneObject* CloneObject(const SceneObject& source, const Vector3& position, const Quaternion& rotation, Transform* parent) {
    return World::Current().CloneObject(source, position, rotation, parent);
}
SceneObject* CloneObject(const Template& source, const Vector3& position, const Quaternion& rotation, Transform* parent) {
    return World::Current().CloneObject(source, position, rotation, parent);
}
SceneObject* CloneObject(const Template& source, Transform* parent) { return World::Current().CloneObject(source, parent); }
void Destroy(SceneObject* object, float delay) { World::Current().Destroy(object, delay); }
void Destroy(Component* component, float delay) { World::Current().Destroy(component, delay); }

}  // namespace Engine
