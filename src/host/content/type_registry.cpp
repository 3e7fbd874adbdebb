/*
 * Looks up the types that content names and calls their methods by name. Both finders return
 * pointers into the registry's own maps, or null for an unknown name, and callMethod goes through
 * findComponent to reach a method table. Apart from that, a list of reset functions is kept, which
 * runResets calls in the order they were added.
 */
#include "host/content/type_registry.hpp"

#include <vector>

#include "host/scene/game_object.hpp"

namespace host {

const ComponentType* TypeRegistry::findComponent(const std::string& name) const {
    auto it = components_.find(name);
    return it == components_.end() ? nullptr : &it->second;
}

const RecordType* TypeRegistry::findRecord(const std::string& name) const {
    auto it = records_.find(name);
    return it == records_.end() ? nullptr : &it->second;
}

std::string TypeRegistry::nameOf(std::type_index type) const {
    auto it = byType_.find(type);
    return it == byType_.end() ? std::string("?") : it->second;
}

int TypeRegistry::callMethod(GameObject& object, const std::string& method) const {
    int called = 0;
    // Snapshot: a called method may add components to the object.
    std::vector<Ref<Component>> targets;
    for (auto& c : object.components())
        targets.emplace_back(c.get());
    for (Ref<Component>& ref : targets) {
        Component* c = ref.get();
        // A method called earlier in this loop may have destroyed this component.
        if (!c) continue;
        const ComponentType* t = findComponent(c->typeName());
        if (!t) continue;
        auto m = t->methods.find(method);
        if (m == t->methods.end()) continue;
        m->second(*c);
        ++called;
    }
    return called;
}

bool TypeRegistry::hasMethod(const std::string& typeName, const std::string& method) const {
    const ComponentType* t = findComponent(typeName);
    return t && t->methods.count(method) > 0;
}

TypeRegistry& types() {
    static TypeRegistry registry;
    return registry;
}

std::string registeredTypeName(std::type_index type) {
    return types().nameOf(type);
}

namespace {
std::vector<std::function<void()>>& resets() {
    // A local static is built on the first call, so static initialisers elsewhere can add resets
    // before main.
    static std::vector<std::function<void()>> list;
    return list;
}
} // namespace

void addRunReset(std::function<void()> reset) {
    resets().push_back(std::move(reset));
}

void runResets() {
    // A reset must not add another one: growing the vector would invalidate this loop.
    for (auto& r : resets())
        r();
}

} // namespace host
