#pragma once
// A prop that takes a limited number of knives (a see-saw that holds one, a chain that holds
// one): a knife that reaches it once it is full glances off instead of sticking, and the
// prop's sprites (not those of the knives riding on it) take `fullColor` when it takes its
// last one, so that the player sees it.
// It sits on an object of its own and names the prop's root: a knife stuck anywhere under
// that root counts.

#include <cstdint>

#include "host/math.hpp"
#include "host/scene/component.hpp"
#include "host/scene/handle.hpp"

namespace host {
class GameObject;
}

namespace tossaro {

class KnifeLimit final : public host::Component {
public:
    host::Ref<host::GameObject> prop;
    int32_t knives = 1;
    host::Color fullColor{0.62f, 0.62f, 0.62f, 1.0f}; // multiplies the prop's sprite colours

    /// Knives stuck in the prop; not level data.
    int32_t held = 0;

    void visit(host::Fields& f) override;
    void onCreate() override;

    /// The limit of the prop that `hit` is part of (it or one of its parents), if any.
    static KnifeLimit* of(const host::GameObject& hit);
    bool full() const { return held >= knives; }
    /// Counts a knife that stuck; the last one greys the prop.
    void took();

    /// Forgets every limit (between runs).
    static void clearAll();
};

} // namespace tossaro
