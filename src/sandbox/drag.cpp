#include "sandbox/drag.hpp"

#include "host/content/fields.hpp"
#include "host/draw/camera.hpp"
#include "host/log.hpp"
#include "host/loop/engine.hpp"
#include "host/scene/game_object.hpp"

namespace tossaro {

namespace {

// A joint's partner is fixed when its physics joint is made: a new partner means a new joint.
void connect(host::SpringJoint& joint, host::Rigidbody& body) {
    joint.detach();
    joint.connectedBody = host::Ref<host::Rigidbody>(&body);
    joint.attach(2);
}

// Without a partner the spring holds nothing (not even to the world).
void disconnect(host::SpringJoint& joint) {
    joint.detach();
    joint.connectedBody = {};
}

} // namespace

void Drag::visit(host::Fields& f) {
    f.field("forTouchScreen", forTouchScreen);
    f.field("dragger", dragger);
    // Content writes the mask as a 32-bit integer (-1: every layer).
    auto bits = static_cast<int32_t>(layerMask);
    f.field("layerMask", bits);
    layerMask = static_cast<uint32_t>(bits);
}

void Drag::onFirstFrame() {
    if (!dragger) {
        host::GameObject* made = engine().createObject("dragger");
        // A joint hangs on a body of its own object; a kinematic one just follows the pointer.
        auto* body = made->addComponent<host::Rigidbody>();
        body->setBodyType(host::BodyType::Kinematic);
        made->addComponent<host::SpringJoint>();
        dragger = host::Ref<host::GameObject>(made);
    }
    springJoint = host::Ref<host::SpringJoint>(dragger->getComponent<host::SpringJoint>());
    if (!springJoint)
        host::log::warning("Drag on \"" + gameObject().path() + "\": dragger \"" + dragger->path() +
                           "\" has no spring joint; bodies are not grabbed");
}

bool Drag::pointerActive() const {
    const host::Input& in = engine().input();
    return forTouchScreen ? in.touchCount() > 0 : in.rightHeld();
}

void Drag::update() {
    if (!pointerActive()) {
        letGo();
        return;
    }
    auto* camera = gameObject().getComponent<host::Camera>();
    if (!camera) {
        if (!warnedNoCamera_)
            host::log::warning("Drag on \"" + gameObject().path() +
                               "\" needs a camera on its object; the pointer is ignored");
        warnedNoCamera_ = true;
        return;
    }
    const host::Input& in = engine().input();
    host::Vec2 pixels = forTouchScreen && !in.touches().empty() ? in.touches().front().position
                                                                : in.mousePosition();
    host::Vec2 w = camera->screenToWorld(pixels, engine().screenWidth(), engine().screenHeight());
    if (dragger) dragger->setPosition({w.x, w.y, kPointerDepth});

    host::Collider* hit = host::overlapPoint(engine(), w, layerMask);
    if (!hitObject && hit) hitObject = host::Ref<host::GameObject>(&hit->gameObject());
    if (dragging) return;

    host::Rigidbody* body = hit ? hit->gameObject().getComponent<host::Rigidbody>() : nullptr;
    const std::string* tag = hit ? &hit->gameObject().tag : nullptr;
    if (!movingTransform && body && (*tag == "tack" || *tag == "candy")) {
        grab(*hit, *body, w);
    } else if (hitObject && hitObject->tag == "tack") {
        hitObject->setPosition({w.x, w.y, kPointerDepth});
        movingTransform = true;
    }
}

void Drag::grab(host::Collider& hit, host::Rigidbody& body, host::Vec2 point) {
    host::SpringJoint* spring = springJoint.get();
    if (!spring || !dragger) {
        if (!warnedNoSpring_)
            host::log::warning("Drag on \"" + gameObject().path() +
                               "\": no spring joint to grab \"" + hit.gameObject().path() + "\"");
        warnedNoSpring_ = true;
        return;
    }
    spring->anchor = dragger->inverseTransformPoint(point);
    spring->connectedAnchor = hit.gameObject().inverseTransformPoint(point);
    spring->autoConfigureConnectedAnchor = false;
    // Freed before the spring is made: the spring's stiffness comes from the masses it joins,
    // and a kinematic body has none.
    body.setKinematic(false);
    connect(*spring, body);
    connectedRB = host::Ref<host::Rigidbody>(&body);
    dragging = true;
}

void Drag::letGo() {
    if (host::SpringJoint* spring = springJoint.get()) {
        disconnect(*spring);
        if (host::Rigidbody* body = connectedRB.get();
            body && body->gameObject().tag != "candy" &&
            body->bodyType != host::BodyType::Kinematic) {
            body->setKinematic(true);
            // A kinematic body keeps its velocity; a pin that is fixed again must stay put.
            body->setVelocity({});
            body->setAngularVelocity(0.0f);
        }
    }
    dragging = false;
    movingTransform = false;
    hitObject = {};
}

} // namespace tossaro
