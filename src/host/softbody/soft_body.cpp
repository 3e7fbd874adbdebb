#include "host/softbody/soft_body.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "host/content/fields.hpp"
#include "host/log.hpp"
#include "host/loop/engine.hpp"
#include "host/physics/components.hpp"
#include "host/scene/game_object.hpp"

namespace host {

namespace {

constexpr float kPi = 3.14159265358979323846f;
constexpr float kPickerSlack = 0.01f;     // units the shape may drift before the picker is rebuilt
constexpr float kCentreMassFactor = 2.0f; // centre body's mass over a ring body's
constexpr float kMaxPressureLoss = 0.6f;  // area lost (of the rest area) that pushes hardest
constexpr float kPressureDampingSeconds = 0.02f; // s: how far ahead the area is judged
constexpr int kMinPoints = 6;
constexpr int kMaxPoints = 64;
constexpr float kMaxLength = 1e4f; // units, as the physics fields allow

float shoelace(const std::vector<Vec2>& ring) {
    float twice = 0.0f;
    for (size_t i = 0, n = ring.size(); i < n; ++i)
        twice += cross(ring[i], ring[(i + 1) % n]);
    return twice * 0.5f;
}

/// Outward normal of ring point i of a counter-clockwise ring, from its two neighbours.
Vec2 outward(const std::vector<Vec2>& ring, size_t i) {
    size_t n = ring.size();
    Vec2 along = ring[(i + 1) % n] - ring[(i + n - 1) % n];
    return Vec2{along.y, -along.x}.normalized();
}

void connectSpring(GameObject& from, Rigidbody& to, float length, float frequency, float damping) {
    auto* s = from.addComponent<SpringJoint>();
    // Added to a live object, it was made at once, fastened to the world: make it again.
    s->detach();
    s->connectedBody = Ref<Rigidbody>(&to);
    s->autoConfigureConnectedAnchor = false;
    s->connectedAnchor = {};
    s->autoConfigureDistance = false;
    s->distance = length;
    s->frequency = frequency;
    s->dampingRatio = damping;
    s->attach(2);
}

} // namespace

void SoftBody::visit(Fields& f) {
    f.field("sprite", sprite);
    f.field("size", size);
    f.require(size.x > 0.0f && size.y > 0.0f && size.x <= kMaxLength && size.y <= kMaxLength,
              "size", "each part must lie above 0 and at most 10000 units");
    f.field("shape", shape, {{"Ellipse", Shape::Ellipse}, {"Box", Shape::Box}});
    f.field("pointCount", pointCount);
    f.require(pointCount >= kMinPoints && pointCount <= kMaxPoints, "pointCount",
              "must lie between 6 and 64");
    f.field("pointRadius", pointRadius);
    f.require(pointRadius > 0.0f && pointRadius * 4.0f <= std::min(size.x, size.y), "pointRadius",
              "must lie above 0 and at most a quarter of the smaller size");
    f.field("pointMass", pointMass);
    f.require(pointMass > 0.0f && pointMass <= 1e6f, "pointMass",
              "must lie above 0 and at most 1000000");
    f.field("frequency", frequency);
    f.require(frequency > 0.0f && frequency <= 1e3f, "frequency",
              "must lie above 0 and at most 1000 Hz");
    f.field("dampingRatio", dampingRatio);
    f.require(dampingRatio >= 0.0f && dampingRatio <= 1e6f, "dampingRatio",
              "must lie between 0 and 1000000");
    f.field("centreBody", centreBody);
    f.field("pressure", pressure);
    f.require(pressure >= 0.0f && pressure <= 1e4f, "pressure", "must lie between 0 and 10000");
    f.field("friction", friction);
    f.require(friction >= 0.0f && friction <= 1e6f, "friction", "must lie between 0 and 1000000");
    f.field("linearDamping", linearDamping);
    f.require(linearDamping >= 0.0f && linearDamping <= 1e6f, "linearDamping",
              "must lie between 0 and 1000000");
    f.field("sortingOrder", sortingOrder);
    f.field("color", color);
}

void SoftBody::onCreate() {
    GameObject& root = gameObject();
    Collider* picker = root.getComponent<Collider>();
    if (!picker) {
        auto* circle = root.addComponent<CircleCollider>();
        circle->radius = 0.5f * std::max(size.x, size.y);
        circle->isTrigger = true;
        circle->rebuild();
        picker = circle;
    }
    picker_ = Ref<Collider>(picker);
}

void SoftBody::onFirstFrame() {
    if (built_.empty()) build();
}

void SoftBody::rebuild() {
    build();
}

void SoftBody::onDestroy() {
    // The small bodies are children and go with the root.
    bodies_.clear();
    built_.clear();
    mesh_.clear();
}

std::vector<Vec2> SoftBody::restRing() const {
    int n = std::clamp(static_cast<int>(pointCount), kMinPoints, kMaxPoints);
    // Centres inset by the radius, so that the small bodies' surfaces meet the outline.
    float hx = std::max(size.x * 0.5f - pointRadius, pointRadius);
    float hy = std::max(size.y * 0.5f - pointRadius, pointRadius);
    std::vector<Vec2> ring;
    ring.reserve(static_cast<size_t>(n));
    if (shape == Shape::Ellipse) {
        for (int i = 0; i < n; ++i) {
            // From the bottom, so that a body rests on the floor at the lowest point.
            float a = -0.5f * kPi + 2.0f * kPi * static_cast<float>(i) / static_cast<float>(n);
            ring.push_back({hx * std::cos(a), hy * std::sin(a)});
        }
        return ring;
    }
    // Box: evenly along the perimeter, counter-clockwise from the middle of the bottom, so that
    // the ring is as symmetric as the box (a lopsided ring leans a stack over).
    const Vec2 corners[4] = {{-hx, -hy}, {hx, -hy}, {hx, hy}, {-hx, hy}};
    float perimeter = 4.0f * (hx + hy);
    for (int i = 0; i < n; ++i) {
        float d =
            std::fmod(hx + perimeter * static_cast<float>(i) / static_cast<float>(n), perimeter);
        for (int side = 0; side < 4; ++side) {
            float len = side % 2 == 0 ? 2.0f * hx : 2.0f * hy;
            if (d <= len || side == 3) {
                Vec2 a = corners[side], b = corners[(side + 1) % 4];
                ring.push_back(a + (b - a) * std::min(d / len, 1.0f));
                break;
            }
            d -= len;
        }
    }
    return ring;
}

void SoftBody::clearBodies() {
    for (const Ref<GameObject>& o : built_)
        if (GameObject* g = o.get(); g && !g->destroyRequested()) {
            // Out of the world at once: the new bodies are laid where these are.
            g->setActive(false);
            engine().destroy(g);
        }
    built_.clear();
    bodies_.clear();
    centre_ = {};
    mesh_.clear();
    triangles_.clear();
}

void SoftBody::build() {
    clearBodies();
    GameObject& root = gameObject();
    Engine& e = engine();
    std::vector<Vec2> local = restRing();
    size_t n = local.size();
    float z = root.position().z;

    restUv_.clear();
    for (size_t i = 0; i < n; ++i) {
        Vec2 edge = local[i] + outward(local, i) * pointRadius;
        restUv_.push_back({edge.x / size.x + 0.5f, 0.5f - edge.y / size.y});
    }

    auto makeBody = [&](const std::string& name, Vec2 at, float mass) {
        GameObject* o = e.createObject(name);
        o->setParent(&root);
        o->setPosition(Vec3(root.transformPoint(at), z));
        o->layer = root.layer;
        auto* rb = o->addComponent<Rigidbody>();
        rb->setMass(mass);
        // A ring of free-spinning circles would roll the body along like ball bearings.
        rb->fixedRotation = true;
        e.physics().setFixedRotation(rb->body(), true);
        rb->linearDamping = linearDamping;
        e.physics().setDamping(rb->body(), linearDamping, rb->angularDamping);
        auto* c = o->addComponent<CircleCollider>();
        c->radius = pointRadius;
        c->friction = friction;
        c->rebuild();
        built_.emplace_back(o);
        return rb;
    };

    for (size_t i = 0; i < n; ++i)
        bodies_.emplace_back(makeBody("soft point " + std::to_string(i), local[i], pointMass));
    Rigidbody* middle = nullptr;
    if (centreBody) {
        middle = makeBody("soft centre", {}, pointMass * kCentreMassFactor);
        centre_ = Ref<Rigidbody>(middle);
    }

    std::vector<Vec2> world(n);
    for (size_t i = 0; i < n; ++i)
        world[i] = bodies_[i]->gameObject().position().xy();
    auto tie = [&](size_t a, size_t b) {
        connectSpring(bodies_[a]->gameObject(), *bodies_[b], (world[a] - world[b]).length(),
                      frequency, dampingRatio);
    };
    for (size_t i = 0; i < n; ++i) {
        tie(i, (i + 1) % n); // the outline
        tie(i, (i + 2) % n); // bending: keeps the outline from folding in between neighbours
    }
    if (middle) {
        Vec2 c = middle->gameObject().position().xy();
        for (size_t i = 0; i < n; ++i)
            connectSpring(middle->gameObject(), *bodies_[i], (world[i] - c).length(), frequency,
                          dampingRatio);
    } else {
        for (size_t i = 0; i < n / 2; ++i)
            tie(i, i + n / 2); // across: the diameters hold the area
    }
    restArea_ = shoelace(world);

    triangles_.clear();
    for (size_t i = 0; i < n; ++i)
        triangles_.insert(triangles_.end(),
                          {0, static_cast<int>(i + 1), static_cast<int>((i + 1) % n + 1)});
    refresh();
    if (onBuilt_) {
        // A copy: the handler may replace itself.
        std::function<void()> handler = onBuilt_;
        handler();
    }
}

Rigidbody* SoftBody::centre() const {
    return centre_.get();
}

float SoftBody::ringArea() const {
    std::vector<Vec2> ring;
    ring.reserve(bodies_.size());
    for (const Ref<Rigidbody>& b : bodies_)
        if (Rigidbody* rb = b.get()) ring.push_back(rb->gameObject().position().xy());
    return ring.size() == bodies_.size() ? shoelace(ring) : 0.0f;
}

void SoftBody::refresh() {
    std::vector<Vec2> ring;
    ring.reserve(bodies_.size());
    for (const Ref<Rigidbody>& b : bodies_) {
        Rigidbody* rb = b.get();
        if (!rb) break;
        ring.push_back(rb->gameObject().position().xy());
    }
    if (ring.size() != bodies_.size() || ring.empty()) {
        // A small body was destroyed from outside: nothing sensible to draw until a rebuild.
        if (!mesh_.empty())
            log::warning("soft body \"" + gameObject().path() + "\" lost a small body");
        mesh_.clear();
        return;
    }
    size_t n = ring.size();
    Vec2 centroid;
    for (Vec2 p : ring)
        centroid += p;
    centroid = centroid / static_cast<float>(n);
    Rigidbody* middle = centre_.get();
    mesh_.resize(n + 1);
    mesh_[0] = {middle ? middle->gameObject().position().xy() : centroid, {0.5f, 0.5f}};
    float reach = 0.0f;
    for (size_t i = 0; i < n; ++i) {
        mesh_[i + 1] = {ring[i] + outward(ring, i) * pointRadius, restUv_[i]};
        reach = std::max(reach, (ring[i] - centroid).length());
    }

    // The picking circle over the deformed shape. The root has no body, so the circle moves by
    // its offset; rebuilt only when it has drifted, since a rebuilt shape starts new overlaps.
    if (auto* circle = dynamic_cast<CircleCollider*>(picker_.get())) {
        GameObject& root = gameObject();
        Vec2 offset = root.inverseTransformPoint(centroid);
        Vec2 s = root.lossyScale();
        float scale = std::max(std::abs(s.x), std::abs(s.y));
        float radius = (reach + pointRadius) / (scale > 0.0f ? scale : 1.0f);
        if ((offset - circle->offset).length() > kPickerSlack ||
            std::abs(radius - circle->radius) > kPickerSlack) {
            circle->offset = offset;
            circle->radius = radius;
            circle->rebuild();
        }
    }
}

void SoftBody::fixedUpdate() {
    refresh();
    if (pressure > 0.0f && restArea_ > 0.0f) pushOut();
}

void SoftBody::pushOut() {
    std::vector<Vec2> ring, speed;
    ring.reserve(bodies_.size());
    speed.reserve(bodies_.size());
    for (const Ref<Rigidbody>& b : bodies_) {
        Rigidbody* rb = b.get();
        if (!rb) return;
        ring.push_back(rb->worldCenterOfMass());
        speed.push_back(rb->velocity());
    }
    size_t n = ring.size();
    float areaRate = 0.0f; // d(area)/dt of the ring, from the velocities
    for (size_t i = 0; i < n; ++i)
        areaRate +=
            0.5f * (cross(speed[i], ring[(i + 1) % n]) + cross(ring[i], speed[(i + 1) % n]));
    // A pressure without damping keeps a stack bouncing on its own springiness; bounded, so that
    // a ring pulled far out or crossed over gets no runaway push.
    float loss = (restArea_ - shoelace(ring) - kPressureDampingSeconds * areaRate) / restArea_;
    float p = pressure * std::clamp(loss, -kMaxPressureLoss, kMaxPressureLoss);
    for (size_t i = 0; i < n; ++i) {
        // Outward normal of a counter-clockwise edge, as long as the edge; half to each end.
        Vec2 e = ring[(i + 1) % n] - ring[i];
        Vec2 half = Vec2{e.y, -e.x} * (0.5f * p);
        bodies_[i]->addForce(half);
        bodies_[(i + 1) % n]->addForce(half);
    }
}

void SoftBody::update() {
    refresh();
}

Vec2 SoftBody::boundsMin() const {
    if (mesh_.empty()) return {};
    Vec2 lo = mesh_[0].position;
    for (const Vertex& v : mesh_)
        lo = {std::min(lo.x, v.position.x), std::min(lo.y, v.position.y)};
    return lo;
}

Vec2 SoftBody::boundsSize() const {
    if (mesh_.empty()) return {};
    Vec2 lo = boundsMin(), hi = lo;
    for (const Vertex& v : mesh_)
        hi = {std::max(hi.x, v.position.x), std::max(hi.y, v.position.y)};
    return hi - lo;
}

} // namespace host
