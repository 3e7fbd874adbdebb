#pragma once
// The launch platform, its drag line and the keyboard test thrower.

#include "host/draw/renderers.hpp"
#include "host/physics/components.hpp"
#include "host/scene/component.hpp"

namespace tossaro {

/// Sits at the left screen edge; its trigger area tells the level controller whether a
/// throwable lies on it (throwing allowed, rest not counted) or has left it.
class Platform final : public host::Component {
public:
    void onFirstFrame() override;
    void onTriggerEnter(host::Collider& other) override;
    void onTriggerStay(host::Collider& other) override;
    void onTriggerExit(host::Collider& other) override;

    static bool isPlatformTag(const std::string& tag);
};

/// While throwing is allowed, a line from where the pointer went down to where it is.
class DragLine final : public host::Component {
public:
    host::Ref<host::LineRenderer> lineRenderer;
    void onCreate() override;
    void onFirstFrame() override;
    void update() override;
};

/// Hold Space to charge, release to throw once; R opens the boot scene.
class BottleController final : public host::Component {
public:
    host::Ref<host::Rigidbody> rb2d;
    float power = 152.0f;
    float height = 1.0f;
    float pos = 0.0f;
    bool canJump = false;
    host::Vec3 defaultPos;

    static constexpr float kPowerPerSecond = 3.0f;
    static constexpr float kHeightPerSecond = 0.8f;

    void visit(host::Fields& f) override;
    void onCreate() override;
    void onFirstFrame() override;
    void update() override;
    void Throw(float throwPower, float h);
};

void registerThrowingTypes();

} // namespace tossaro
