#include "engine/animation/AnimationEvents.h"

#include <map>
#include <vector>

namespace Engine {

namespace {
struct Handler {
    std::type_index type;
    std::function<bool(Component&)> call;
};
std::map<std::string, std::vector<Handler>, std::less<>>& Table() {
    static std::map<std::string, std::vector<Handler>, std::less<>> t;
    return t;
}
}  // namespace

void AnimationEvents::Add(std::string function, std::type_index type, std::function<bool(Component&)> call) {
    auto& list = Table()[std::move(function)];
    for (auto& h : list)
        if (h.type == type) {
            h.call = std::move(call);  // registered again: the last one wins
            return;
        }
    list.push_back({type, std::move(call)});
}

bool AnimationEvents::IsRegistered(std::string_view function) { return Table().find(function) != Table().end(); }

int AnimationEvents::Invoke(SceneObject& object, std::string_view function) {
    auto it = Table().find(function);
    const std::vector<Handler>* handlers = it == Table().end() ? nullptr : &it->second;
    int called = 0;
    // A handler may add or remove components: walk by index over a stable count, re-checking bounds.
    const auto& components = object.components();
    const size_t n = components.size();
    for (size_t i = 0; i < n && i < components.size(); ++i) {
        Component* c = components[i].get();
        if (!c || !c->IsAlive()) continue;
        bool done = false;
        if (handlers) {
            // The handler of the component's own type first, then any base's.
            const std::type_index own(typeid(*c));
            for (const Handler& h : *handlers)
                if (h.type == own) done = h.call(*c);
            for (size_t k = 0; !done && k < handlers->size(); ++k) done = (*handlers)[k].call(*c);
        }
        if (!done)
            if (auto* r = dynamic_cast<AnimationEventReceiver*>(c)) done = r->OnAnimationEvent(function);
        if (done) ++called;
    }
    return called;
}

}  // namespace Engine
