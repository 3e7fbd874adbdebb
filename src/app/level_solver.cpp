#include "app/level_solver.hpp"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <tuple>

#include <nlohmann/json.hpp>

#include "app/session.hpp"
#include "game/game_manager.hpp"
#include "host/physics/components.hpp"
#include "knife/knife.hpp"
#include "throwing/drag_object.hpp"

namespace tossaro {

namespace {

using Type = host::InputEvent::Type;

constexpr uint64_t kStartPress = 5; // the tap that starts the level, on the screen's centre
constexpr float kPi = 3.14159265f;
constexpr int kReleaseAfter = 8;     // frames from the press to the release of a swipe
constexpr int kBackOnPlatform = 30;  // frames after the release before a rest there is a miss
constexpr float kStillSpeed = 0.05f; // units/s: lying still on the platform
constexpr float kStillSpin = 1.0f;   // degrees/s
constexpr int kCutSettleFrames = 240; // a cut that has not counted by then prepares a throw
constexpr int kLaterCountFrames = 300; // how long a counted move may take to finish the level

bool won(const GameManager* gm) {
    return gm && gm->checkCount > 0 && gm->countCheck == gm->checkCount;
}

// A throwable of either kind: the swipe-thrown bottle or bacon, or the knife.
class Throwable {
public:
    Throwable() = default;
    explicit Throwable(DragObject& d) : drag_(&d) {}
    explicit Throwable(Knife& k) : knife_(&k) {}

    explicit operator bool() const { return drag_ || knife_; }
    host::GameObject* object() const {
        if (DragObject* d = drag_.get()) return &d->gameObject();
        if (Knife* k = knife_.get()) return &k->gameObject();
        return nullptr;
    }
    host::Vec2 grip() const {
        if (DragObject* d = drag_.get()) return d->gripPoint().xy();
        if (Knife* k = knife_.get()) return k->gripPoint().xy();
        return {};
    }
    float lineLength() const {
        if (DragObject* d = drag_.get()) return d->lineLength;
        if (Knife* k = knife_.get()) return k->lineLength;
        return 5.0f;
    }
    bool counted() const {
        if (DragObject* d = drag_.get()) return d->isStaticed;
        if (Knife* k = knife_.get()) return k->isStuck;
        return false;
    }
    const host::Rigidbody* body() const {
        if (DragObject* d = drag_.get()) return d->rb.get();
        if (Knife* k = knife_.get()) return k->rb.get();
        return nullptr;
    }
    bool isKnife() const { return knife_.get() != nullptr; }

private:
    host::Ref<DragObject> drag_;
    host::Ref<Knife> knife_;
};

// The throwable that waits on the platform: the last spawned one that is not counted yet.
Throwable waiting(GameManager& gm) {
    for (auto it = gm.GOHolder.rbegin(); it != gm.GOHolder.rend(); ++it)
        if (host::GameObject* o = it->get()) {
            if (DragObject* d = o->getComponentInChildren<DragObject>(true); d && !d->isStaticed)
                return Throwable(*d);
            if (Knife* k = o->getComponentInChildren<Knife>(true); k && !k->isStuck)
                return Throwable(*k);
        }
    return {};
}

bool still(const Throwable& t) {
    const host::Rigidbody* body = t.body();
    return body && body->velocity().length() < kStillSpeed &&
           std::abs(body->angularVelocity()) < kStillSpin;
}

host::Vec2 direction(float angleDeg) {
    return {std::cos(angleDeg * kPi / 180.0f), std::sin(angleDeg * kPi / 180.0f)};
}

// The positions as the input file stores them, so that a play and its file agree to the bit.
host::Vec2 rounded(host::Vec2 v) {
    auto r = [](float x) {
        return static_cast<float>(std::round(static_cast<double>(x) * 1e4) / 1e4);
    };
    return {r(v.x), r(v.y)};
}

void addSwipe(std::vector<ScriptedEvent>& out, uint64_t frame, host::Vec2 from, host::Vec2 to) {
    from = rounded(from);
    to = rounded(to);
    out.push_back(pointerAt(frame, Type::Press, from));
    for (int i = 1; i <= 3; ++i)
        out.push_back(pointerAt(frame + 2 * static_cast<uint64_t>(i), Type::Move,
                                rounded(host::lerp(from, to, static_cast<float>(i) / 3.0f))));
    out.push_back(pointerAt(frame + kReleaseAfter, Type::Release, to));
}

// The level's ropes in scene order: the holders of hinge-jointed "rope2D" links that the rope kit
// lays ("Chains Holder", and "new part" for the far piece of a rope cut in two).
std::vector<host::GameObject*> ropesOf(const host::Engine& engine) {
    std::vector<host::GameObject*> out;
    for (host::HingeJoint* joint : engine.findAll<host::HingeJoint>()) {
        host::GameObject& link = joint->gameObject();
        host::GameObject* holder = link.parent();
        if (link.tag != "rope2D" || !holder || holder->destroyRequested()) continue;
        if (holder->name != "Chains Holder" && holder->name != "new part") continue;
        if (std::find(out.begin(), out.end(), holder) == out.end()) out.push_back(holder);
    }
    return out;
}

// Links of all ropes whose hinge joint still holds: a cut switches one off.
int holdingLinks(const host::Engine& engine) {
    int n = 0;
    for (host::HingeJoint* joint : engine.findAll<host::HingeJoint>())
        if (joint->gameObject().tag == "rope2D" && joint->isActiveAndEnabled()) ++n;
    return n;
}

// A cut swipe runs across its link, centred on it, turned from the rope's normal there.
bool cutSegment(const host::Engine& engine, const Swipe& s, host::Vec2& from, host::Vec2& to) {
    std::vector<host::GameObject*> ropes = ropesOf(engine);
    if (s.cutRope < 0 || s.cutRope >= static_cast<int>(ropes.size())) return false;
    host::GameObject* link = ropes[static_cast<size_t>(s.cutRope)]->findChild(
        "chain " + std::to_string(s.cutLink));
    if (!link) return false;
    host::Vec2 centre = link->position().xy();
    host::Vec2 d = direction(link->rotation() + 90.0f + s.angleDeg) * (s.length * 0.5f);
    from = centre - d;
    to = centre + d;
    return true;
}

// A cut moves the pointer every frame, so that the cutter's small area cannot jump over a link.
void addCutSwipe(std::vector<ScriptedEvent>& out, uint64_t frame, host::Vec2 from, host::Vec2 to) {
    from = rounded(from);
    to = rounded(to);
    out.push_back(pointerAt(frame, Type::Press, from));
    for (int i = 1; i < kReleaseAfter; ++i)
        out.push_back(pointerAt(frame + static_cast<uint64_t>(i), Type::Move,
                                rounded(host::lerp(from, to, static_cast<float>(i) /
                                                                 (kReleaseAfter - 1)))));
    out.push_back(pointerAt(frame + kReleaseAfter, Type::Release, to));
}

// One headless run of a level, driven throw by throw. The same steps serve a fresh play and a
// replay of recorded events, so that both see a throwable become ready on the same frame.
class Driver {
public:
    Driver(const std::string& scene, const PlayOptions& options) : options_(options) {
        SessionConfig c;
        c.contentDir = options.contentDir;
        session_ = std::make_unique<Session>(c);
        ok_ = session_->openScene(scene);
    }
    bool ok() const { return ok_; }
    Session& session() { return *session_; }

    void feed(const ScriptedEvent& e) {
        session_->input().add(e);
        events_.push_back(e);
    }
    void start() {
        feed(pointerAtScreen(kStartPress, Type::Press, {270, 480}));
        feed(pointerAtScreen(kStartPress + 1, Type::Release, {270, 480}));
    }

    /// Runs until a throwable lies still on the platform and may be thrown; false if none does.
    /// Afterwards session().frame() is the first frame a press can be made.
    Throwable waitReady() {
        for (int i = 0; i < options_.settleFrames; ++i) {
            session_->runFrames(1);
            if (Throwable t = readyNow()) return t;
        }
        return {};
    }
    /// The throwable that lies still on the platform and may be thrown now, if any.
    Throwable readyNow() const {
        GameManager* gm = GameManager::Instance.get();
        if (!gm || !gm->IsStarted() || !gm->CanThrow()) return {};
        Throwable t = waiting(*gm);
        return t && still(t) ? t : Throwable{};
    }

    /// Follows a throw whose press is at `pressFrame` until its outcome is known.
    ThrowOutcome follow(const Throwable& t, uint64_t pressFrame) {
        // A bacon's links hang under one root; a knife is its own object.
        host::GameObject* own = t.object();
        host::GameObject* root = own && own->parent() && !t.isKnife() ? own->parent() : own;
        host::Ref<host::GameObject> thrown(root);
        GameManager* gm = GameManager::Instance.get();
        int before = gm ? gm->countCheck : 0;
        uint64_t release = pressFrame + kReleaseAfter;
        session_->runFrames(static_cast<int>(release + 1 - session_->frame()));
        for (int i = 0; i < options_.maxFramesPerThrow; ++i) {
            gm = GameManager::Instance.get();
            if (!gm) return ThrowOutcome::Failed;
            if (won(gm)) {
                if (winFrame_ < 0) winFrame_ = static_cast<int>(session_->frame());
                return ThrowOutcome::Counted;
            }
            if (!thrown || !t || thrown->destroyRequested() || gm->IsGrounded())
                return ThrowOutcome::Reset;
            if (t.counted() && gm->countCheck > before) return ThrowOutcome::Counted;
            if (i > kBackOnPlatform && gm->CanThrow() && still(t)) return ThrowOutcome::Failed;
            session_->runFrames(1);
        }
        return ThrowOutcome::Failed;
    }

    /// Follows a cut whose press is at `pressFrame` until it counts, resets the attempt, or has
    /// settled: parted a rope and left the level to the next throw.
    ThrowOutcome followCut(uint64_t pressFrame, int holdingBefore) {
        GameManager* gm = GameManager::Instance.get();
        int before = gm ? gm->countCheck : 0;
        int attempts = gm ? gm->missedAttempts : 0;
        uint64_t release = pressFrame + kReleaseAfter;
        session_->runFrames(static_cast<int>(release + 1 - session_->frame()));
        bool parted = holdingLinks(session_->engine()) < holdingBefore;
        for (int i = 0; i < options_.maxFramesPerThrow; ++i) {
            gm = GameManager::Instance.get();
            if (!gm) return ThrowOutcome::Failed;
            if (won(gm)) {
                if (winFrame_ < 0) winFrame_ = static_cast<int>(session_->frame());
                return ThrowOutcome::Counted;
            }
            if (gm->missedAttempts > attempts) return ThrowOutcome::Reset;
            if (gm->countCheck > before) return ThrowOutcome::Counted;
            if (i >= kCutSettleFrames) break;
            session_->runFrames(1);
        }
        return parted ? ThrowOutcome::Settled : ThrowOutcome::Failed;
    }

    /// The level is won now or within `frames`; the win frame is kept.
    bool finish(int frames) {
        for (int i = 0; i <= frames; ++i) {
            if (won(GameManager::Instance.get())) {
                if (winFrame_ < 0) winFrame_ = static_cast<int>(session_->frame());
                return true;
            }
            if (i < frames) session_->runFrames(1);
        }
        return false;
    }

    int winFrame() const { return winFrame_; }
    std::vector<ScriptedEvent>& events() { return events_; }

private:
    PlayOptions options_;
    std::unique_ptr<Session> session_;
    bool ok_ = false;
    std::vector<ScriptedEvent> events_;
    int winFrame_ = -1;
};

bool counted(const PlayResult& r, size_t index) {
    return index < r.outcomes.size() && r.outcomes[index] == ThrowOutcome::Counted;
}

// A swipe turned by `da` degrees, its drag scaled by `lf`, pressed `dd` frames later.
Swipe perturbed(const Swipe& s, float da, float lf, int dd) {
    Swipe p = s;
    p.angleDeg = s.angleDeg + da;
    p.length = s.length * lf;
    p.delay = std::max(0, s.delay + dd);
    return p;
}

// Plays of one move after fixed earlier ones, remembered by perturbation. A move that only
// prepares the next (a cut that settles) wins when the moves recorded after it still count.
class ThrowTrials {
public:
    ThrowTrials(const std::string& scene, const std::vector<Swipe>& before, const Swipe& s,
                const PlayOptions& options, const std::vector<Swipe>& after = {})
        : scene_(scene), swipes_(before), centre_(s), options_(options),
          index_(static_cast<int>(before.size())) {
        swipes_.push_back(s);
        swipes_.insert(swipes_.end(), after.begin(), after.end());
    }
    bool wins(float da, float lf, int dd) {
        auto key = std::make_tuple(std::lround(da * 100.0f), std::lround(lf * 1000.0f), dd);
        if (auto it = memo_.find(key); it != memo_.end()) return it->second;
        swipes_[static_cast<size_t>(index_)] = perturbed(centre_, da, lf, dd);
        int last = static_cast<int>(swipes_.size()) - 1;
        bool w = counted(play(scene_, swipes_, options_, last), static_cast<size_t>(last));
        memo_.emplace(key, w);
        return w;
    }

private:
    std::string scene_;
    std::vector<Swipe> swipes_;
    Swipe centre_;
    PlayOptions options_;
    int index_;
    std::map<std::tuple<long, long, int>, bool> memo_;
};

constexpr float kCloseAngles[] = {-4, -2, 0, 2, 4};
constexpr float kCloseLengths[] = {0.95f, 1.0f, 1.05f};
constexpr int kCloseDelays[] = {-3, 0, 3};
constexpr float kWideAngles[] = {-6, -4, -2, 0, 2, 4, 6};
constexpr float kWideLengths[] = {0.9f, 0.95f, 1.0f, 1.05f, 1.1f};
constexpr int kWideDelays[] = {-6, -3, 0, 3, 6};
// How far the one-axis windows are searched, and in what steps.
constexpr float kAngleWindow = 15.0f, kAngleWindowStep = 1.0f;   // degrees
constexpr float kLengthWindow = 0.3f, kLengthWindowStep = 0.02f; // factor
constexpr int kDelayWindow = 60, kDelayWindowStep = 2;           // frames

Margin closeBox(ThrowTrials& t) {
    Margin m;
    for (float da : kCloseAngles)
        for (float lf : kCloseLengths)
            for (int dd : kCloseDelays) {
                ++m.closeTotal;
                if (t.wins(da, lf, dd)) ++m.closeWins;
            }
    m.neighboursWin = t.wins(-2, 1, 0) && t.wins(2, 1, 0) && t.wins(0, 0.95f, 0) &&
                      t.wins(0, 1.05f, 0) && t.wins(0, 1, -3) && t.wins(0, 1, 3);
    return m;
}

// Better margin first: fair before unfair, then the close share, the wide share.
bool better(const Margin& a, const Margin& b) {
    if (isFair(a) != isFair(b)) return isFair(a);
    if (a.closeWins * b.closeTotal != b.closeWins * a.closeTotal)
        return a.closeShare() > b.closeShare();
    return a.wideShare() > b.wideShare();
}

float lineLengthOf(const std::string& scene, const PlayOptions& options) {
    Driver d(scene, options);
    if (!d.ok()) return 5.0f;
    d.start();
    Throwable ready = d.waitReady();
    return ready ? ready.lineLength() : 5.0f;
}

std::vector<float> scanLengths(float longest, const SolverOptions& o) {
    std::vector<float> out;
    for (float l = o.minLength; l < longest * 0.999f; l *= o.lengthRatio)
        out.push_back(l);
    out.push_back(longest);
    return out;
}

std::vector<float> scanAngles(const SolverOptions& o) {
    std::vector<float> out;
    for (float a = o.minAngle; a <= o.maxAngle + 1e-3f; a += o.angleStep)
        out.push_back(a);
    return out;
}

} // namespace

PlayResult play(const std::string& scene, const std::vector<Swipe>& swipes,
                const PlayOptions& options, int stopAfter) {
    PlayResult result;
    Driver d(scene, options);
    if (!d.ok()) return result;
    d.start();
    for (size_t i = 0; i < swipes.size(); ++i) {
        const Swipe& s = swipes[i];
        // A throw waits for its throwable; a later cut needs none and counts its delay from the
        // end of the move before it (the first move of a level waits for the throwable anyway,
        // so that every play has the same start).
        Throwable ready;
        if (!s.isCut() || i == 0) {
            ready = d.waitReady();
            if (!ready && !s.isCut()) {
                result.outcomes.push_back(ThrowOutcome::NotReady);
                break;
            }
        }
        uint64_t press = d.session().frame() + static_cast<uint64_t>(std::max(0, s.delay));
        std::vector<ScriptedEvent> swipe;
        ThrowOutcome outcome;
        if (s.isCut()) {
            // The rope swings until the press: its link is found where it is then.
            d.session().runFrames(static_cast<int>(press - d.session().frame()));
            host::Vec2 from, to;
            if (!cutSegment(d.session().engine(), s, from, to)) {
                result.outcomes.push_back(ThrowOutcome::Failed);
                break;
            }
            int holding = holdingLinks(d.session().engine());
            addCutSwipe(swipe, press, from, to);
            for (const ScriptedEvent& e : swipe)
                d.feed(e);
            outcome = d.followCut(press, holding);
        } else {
            host::Vec2 grip = ready.grip();
            addSwipe(swipe, press, grip, grip + direction(s.angleDeg) * s.length);
            for (const ScriptedEvent& e : swipe)
                d.feed(e);
            outcome = d.follow(ready, press);
        }
        result.outcomes.push_back(outcome);
        if (d.winFrame() >= 0 || static_cast<int>(i) == stopAfter) break;
    }
    // The count of the last throw may land in the frame after it rested, and what a counted move
    // set going may count the rest later (a woolen ball that a stuck knife pushes into its goal).
    const bool lastCounted =
        !result.outcomes.empty() && result.outcomes.back() == ThrowOutcome::Counted;
    result.won = d.finish(lastCounted ? kLaterCountFrames : 2);
    result.winFrame = d.winFrame();
    result.events = std::move(d.events());
    return result;
}

std::vector<Swipe> neighbours(const Swipe& s) {
    return {perturbed(s, -2, 1, 0),    perturbed(s, 2, 1, 0),  perturbed(s, 0, 0.95f, 0),
            perturbed(s, 0, 1.05f, 0), perturbed(s, 0, 1, -3), perturbed(s, 0, 1, 3)};
}

Margin measureMargin(const std::string& scene, const std::vector<Swipe>& before, const Swipe& s,
                     const PlayOptions& options, bool windows, const std::vector<Swipe>& after) {
    ThrowTrials t(scene, before, s, options, after);
    Margin m = closeBox(t);
    for (float da : kWideAngles)
        for (float lf : kWideLengths)
            for (int dd : kWideDelays) {
                ++m.wideTotal;
                if (t.wins(da, lf, dd)) ++m.wideWins;
            }
    if (!windows || !t.wins(0, 1, 0)) return m;
    for (float a = kAngleWindowStep; a <= kAngleWindow && t.wins(-a, 1, 0); a += kAngleWindowStep)
        m.angleLow = -a;
    for (float a = kAngleWindowStep; a <= kAngleWindow && t.wins(a, 1, 0); a += kAngleWindowStep)
        m.angleHigh = a;
    for (float f = kLengthWindowStep; f <= kLengthWindow + 1e-4f && t.wins(0, 1 - f, 0);
         f += kLengthWindowStep)
        m.lengthLow = 1 - f;
    for (float f = kLengthWindowStep; f <= kLengthWindow + 1e-4f && t.wins(0, 1 + f, 0);
         f += kLengthWindowStep)
        m.lengthHigh = 1 + f;
    for (int f = kDelayWindowStep; f <= kDelayWindow && s.delay - f >= 0 && t.wins(0, 1, -f);
         f += kDelayWindowStep)
        m.delayLow = -f;
    for (int f = kDelayWindowStep; f <= kDelayWindow && t.wins(0, 1, f); f += kDelayWindowStep)
        m.delayHigh = f;
    return m;
}

namespace {

struct Pick {
    Swipe swipe;
    Margin margin;
};

// The best-surrounded throw after `before` that counts its check: a coarse scan over angle,
// drag and delay, the close boxes of the finalists, then a walk to the centre of the region.
std::optional<Pick> bestThrow(const std::string& scene, const std::vector<Swipe>& before,
                              const SolverOptions& options, int& trials) {
    const PlayOptions& po = options.play;
    const std::vector<float> angles = scanAngles(options);
    const std::vector<float> lengths = scanLengths(lineLengthOf(scene, po), options);
    const std::vector<int>& delays = options.delays;
    const int na = static_cast<int>(angles.size()), nl = static_cast<int>(lengths.size()),
              nd = static_cast<int>(delays.size());
    const int index = static_cast<int>(before.size());

    std::vector<char> wins(static_cast<size_t>(na * nl * nd), 0);
    auto at = [&](int a, int l, int dl) -> char& { return wins[(dl * na + a) * nl + l]; };
    bool any = false;
    for (int dl = 0; dl < nd; ++dl)
        for (int a = 0; a < na; ++a)
            for (int l = 0; l < nl; ++l) {
                std::vector<Swipe> trial = before;
                trial.push_back({angles[a], lengths[l], delays[dl]});
                ++trials;
                PlayResult r = play(scene, trial, po, index);
                at(a, l, dl) = counted(r, static_cast<size_t>(index));
                any = any || at(a, l, dl);
            }
    if (!any) return std::nullopt;

    // The wins with the most winning neighbours lie deepest inside a winning region.
    struct Cell {
        int score, a, l, dl;
    };
    std::vector<Cell> cells;
    for (int dl = 0; dl < nd; ++dl)
        for (int a = 0; a < na; ++a)
            for (int l = 0; l < nl; ++l) {
                if (!at(a, l, dl)) continue;
                int score = 0;
                for (int dd = -1; dd <= 1; ++dd)
                    for (int da = -2; da <= 2; ++da)
                        for (int dlen = -1; dlen <= 1; ++dlen) {
                            int x = a + da, y = l + dlen, z = dl + dd;
                            // Off the scan counts as a loss, except a drag past the cap.
                            if (x < 0 || x >= na || z < 0 || z >= nd || y < 0) continue;
                            if (y >= nl) y = nl - 1;
                            score += at(x, y, z);
                        }
                cells.push_back({score, a, l, dl});
            }
    std::stable_sort(cells.begin(), cells.end(),
                     [](const Cell& x, const Cell& y) { return x.score > y.score; });
    if (static_cast<int>(cells.size()) > options.finalists) cells.resize(options.finalists);

    Pick best{};
    bool have = false;
    for (const Cell& c : cells) {
        Swipe s{angles[c.a], lengths[c.l], delays[c.dl]};
        Margin m = measureMargin(scene, before, s, po, false);
        trials += m.wideTotal;
        if (!have || better(m, best.margin)) {
            best = {s, m};
            have = true;
        }
    }
    // Walk towards the centre of the winning region in finer steps while the margin grows.
    for (int round = 0; round < 6; ++round) {
        bool moved = false;
        const Swipe steps[] = {
            perturbed(best.swipe, -1.5f, 1, 0),        perturbed(best.swipe, 1.5f, 1, 0),
            perturbed(best.swipe, 0, 1.0f / 1.04f, 0), perturbed(best.swipe, 0, 1.04f, 0),
            perturbed(best.swipe, 0, 1, -5),           perturbed(best.swipe, 0, 1, 5)};
        for (const Swipe& s : steps) {
            if (s.delay < 6) continue;
            Margin m = measureMargin(scene, before, s, po, false);
            trials += m.wideTotal;
            if (better(m, best.margin)) {
                best = {s, m};
                moved = true;
            }
        }
        if (!moved) break;
    }
    return best;
}

// Cuts worth trying after `before`: across a spread of links of every rope, at a few moments.
std::vector<Swipe> cutCandidates(const std::string& scene, const std::vector<Swipe>& before,
                                 const PlayOptions& options) {
    std::vector<Swipe> out;
    Driver d(scene, options);
    if (!d.ok()) return out;
    d.start();
    if (!d.waitReady()) return out;
    (void)before; // the ropes are those the level lays; later pieces keep their numbering
    d.session().runFrames(60); // ropes are laid link by link over the first frames
    std::vector<host::GameObject*> ropes = ropesOf(d.session().engine());
    constexpr int kLinksPerRope = 6;
    constexpr float kCutLength = 1.6f;
    for (size_t r = 0; r < ropes.size(); ++r) {
        int n = static_cast<int>(ropes[r]->children().size());
        if (n < 3) continue;
        // The end links are triggers and cannot be cut; spread the tries over the others.
        int step = std::max(1, (n - 2) / kLinksPerRope);
        for (int k = 2; k <= n - 1; k += step)
            for (int delay : {20, 60, 100, 160, 240}) {
                Swipe s{0.0f, kCutLength, delay};
                s.cutRope = static_cast<int>(r);
                s.cutLink = k;
                out.push_back(s);
            }
    }
    return out;
}

// The best cut after `before` that counts a check by itself.
std::optional<Pick> bestCut(const std::string& scene, const std::vector<Swipe>& before,
                            const std::vector<Swipe>& candidates, const SolverOptions& options,
                            int& trials) {
    const int index = static_cast<int>(before.size());
    std::optional<Pick> best;
    int measured = 0;
    for (const Swipe& c : candidates) {
        std::vector<Swipe> trial = before;
        trial.push_back(c);
        ++trials;
        if (!counted(play(scene, trial, options.play, index), static_cast<size_t>(index)))
            continue;
        Margin m = measureMargin(scene, before, c, options.play, false);
        trials += m.wideTotal;
        if (!best || better(m, best->margin)) best = Pick{c, m};
        if (++measured >= 2 * options.finalists) break;
    }
    return best;
}

} // namespace

std::optional<Solution> solveLevel(const std::string& scene, const SolverOptions& options) {
    const PlayOptions& po = options.play;
    Solution solution;
    std::vector<Swipe> cuts; // found once, when a check needs a cut

    constexpr int kMostMoves = 8; // more checks than any level asks for
    while (static_cast<int>(solution.swipes.size()) < kMostMoves) {
        std::vector<Pick> picks; // the moves that count this check, in play order
        // Only when a throwable comes to the platform after the moves so far: a level whose
        // last throwable is spent may still be won by cuts.
        std::vector<Swipe> probe = solution.swipes;
        probe.push_back({0.0f, 0.0f, 0});
        PlayResult ready = play(scene, probe, po, static_cast<int>(probe.size()) - 1);
        const bool canThrow = ready.outcomes.size() == probe.size() &&
                              ready.outcomes.back() != ThrowOutcome::NotReady;
        std::optional<Pick> t;
        if (canThrow) t = bestThrow(scene, solution.swipes, options, solution.trials);
        if (t) {
            picks.push_back(*t);
        } else {
            if (cuts.empty()) cuts = cutCandidates(scene, solution.swipes, po);
            if (std::optional<Pick> c = bestCut(scene, solution.swipes, cuts, options,
                                                solution.trials)) {
                picks.push_back(*c);
            } else {
                // A cut that clears the way, then a throw that counts.
                constexpr int kSettlingCutsTried = 4;
                int tried = 0;
                std::optional<Pick> bestPrep, bestAfter;
                for (const Swipe& c : cuts) {
                    std::vector<Swipe> trial = solution.swipes;
                    trial.push_back(c);
                    int index = static_cast<int>(trial.size()) - 1;
                    PlayResult r = play(scene, trial, po, index);
                    ++solution.trials;
                    if (static_cast<int>(r.outcomes.size()) <= index ||
                        r.outcomes[static_cast<size_t>(index)] != ThrowOutcome::Settled)
                        continue;
                    std::optional<Pick> t = bestThrow(scene, trial, options, solution.trials);
                    if (t && (!bestAfter || better(t->margin, bestAfter->margin))) {
                        bestAfter = t;
                        bestPrep = Pick{c, {}};
                    }
                    if (++tried >= kSettlingCutsTried) break;
                }
                if (!bestPrep) return std::nullopt;
                picks.push_back(*bestPrep);
                picks.push_back(*bestAfter);
            }
        }

        // The full margins, each move measured with the others as picked.
        std::vector<Swipe> moves;
        for (const Pick& p : picks)
            moves.push_back(p.swipe);
        for (size_t i = 0; i < picks.size(); ++i) {
            std::vector<Swipe> before = solution.swipes;
            std::vector<Swipe> after(moves.begin() + static_cast<long>(i) + 1, moves.end());
            ThrowReport report{picks[i].swipe,
                               measureMargin(scene, before, picks[i].swipe, po, true, after)};
            solution.throws.push_back(report);
            solution.swipes.push_back(picks[i].swipe);
        }
        PlayResult r = play(scene, solution.swipes, po);
        if (!counted(r, solution.swipes.size() - 1)) return std::nullopt;
        if (r.won) {
            solution.events = r.events;
            solution.winFrame = r.winFrame;
            return solution;
        }
    }
    return std::nullopt;
}

std::string winMap(const std::string& scene, const std::vector<Swipe>& before, int delay,
                   const SolverOptions& options) {
    const std::vector<float> angles = scanAngles(options);
    const std::vector<float> lengths = scanLengths(lineLengthOf(scene, options.play), options);
    char line[64];
    std::string out = "angle\\length";
    for (float l : lengths) {
        std::snprintf(line, sizeof line, " %.2f", static_cast<double>(l));
        out += line;
    }
    out += "\n";
    int index = static_cast<int>(before.size());
    for (auto a = angles.rbegin(); a != angles.rend(); ++a) {
        std::snprintf(line, sizeof line, "%12.1f", static_cast<double>(*a));
        out += line;
        for (float l : lengths) {
            std::vector<Swipe> trial = before;
            trial.push_back({*a, l, delay});
            bool w = counted(play(scene, trial, options.play, index), static_cast<size_t>(index));
            out += w ? "    #" : "    .";
        }
        out += "\n";
    }
    return out;
}

MissCheck checkAfterMiss(const std::string& scene, const Swipe& miss,
                         const std::vector<Swipe>& solution, const PlayOptions& options) {
    MissCheck check;
    std::vector<Swipe> swipes{miss};
    swipes.insert(swipes.end(), solution.begin(), solution.end());
    PlayResult r = play(scene, swipes, options);
    check.missFailed = !r.outcomes.empty() && r.outcomes[0] != ThrowOutcome::Counted;
    if (!check.missFailed || solution.empty()) return check;
    if (r.won) {
        check.won = true;
        return check;
    }
    // Props that move by themselves (balloons, bars) may stand elsewhere after the reset: the
    // player waits for them.
    constexpr int kWaitStep = 5, kLongestWait = 300; // frames
    for (int extra = kWaitStep; extra <= kLongestWait; extra += kWaitStep) {
        swipes[1].delay = solution[0].delay + extra;
        if (play(scene, swipes, options).won) {
            check.won = true;
            check.extraDelay = extra;
            return check;
        }
    }
    return check;
}

std::vector<Swipe> missesFor(const std::string& scene, const std::vector<Swipe>& solution,
                             const PlayOptions& options) {
    // A full drag to the left: off the screen's edge and down onto the floor.
    std::vector<Swipe> out{{180.0f, 5.0f, 20}};
    if (solution.empty()) return out;
    // A miss is a throw: the first recorded throw turned or shortened, or in a level won by
    // cuts alone, a few plain throws.
    auto firstThrow = std::find_if(solution.begin(), solution.end(),
                                   [](const Swipe& m) { return !m.isCut(); });
    std::vector<Swipe> nears;
    if (firstThrow != solution.end()) {
        const Swipe& s = *firstThrow;
        nears = {perturbed(s, 15, 1, 0), perturbed(s, -15, 1, 0), perturbed(s, 0, 0.6f, 0),
                 perturbed(s, 0, 1.5f, 0)};
    } else {
        nears = {{30, 2, 20}, {60, 2, 20}, {0, 4, 20}, {80, 3, 20}};
    }
    for (const Swipe& near : nears) {
        PlayResult r = play(scene, {near}, options, 0);
        if (!r.outcomes.empty() && r.outcomes[0] == ThrowOutcome::Reset) {
            out.push_back(near);
            break;
        }
    }
    return out;
}

std::vector<Swipe> swipesOf(const std::string& scene, const std::vector<ScriptedEvent>& events,
                            const PlayOptions& options) {
    std::vector<Swipe> out;
    Driver d(scene, options);
    if (!d.ok()) return out;
    for (const ScriptedEvent& e : events)
        d.session().input().add(e);
    // The recorded presses after the start tap, each with the release that ends it.
    for (size_t i = 0; i < events.size(); ++i) {
        const ScriptedEvent& press = events[i];
        if (press.event.type != Type::Press || press.frame <= kStartPress + 1 || !press.world)
            continue;
        auto release = std::find_if(
            events.begin() + static_cast<long>(i), events.end(),
            [](const ScriptedEvent& e) { return e.event.type == Type::Release && e.world; });
        if (release == events.end()) break;
        // Run to the press, noting when a throwable became ready: whether the press is a throw
        // or a cut is known only there.
        const int64_t moveStart = static_cast<int64_t>(d.session().frame());
        int64_t readyFrame = -1;
        Throwable ready = d.readyNow();
        if (ready) readyFrame = moveStart;
        while (d.session().frame() < press.frame) {
            d.session().runFrames(1);
            if (readyFrame < 0)
                if (Throwable t = d.readyNow()) {
                    ready = t;
                    readyFrame = static_cast<int64_t>(d.session().frame());
                }
        }
        host::Vec2 drag = *release->world - *press.world;
        Swipe s;
        s.angleDeg = std::atan2(drag.y, drag.x) * 180.0f / kPi;
        s.length = drag.length();
        const bool firstMove = out.empty();
        GameManager* gm = GameManager::Instance.get();
        if (gm && !gm->PressStartsThrow(*press.world)) {
            // A cut: the link it crosses is the one nearest its middle at the press.
            const int64_t base = firstMove && readyFrame >= 0 ? readyFrame : moveStart;
            s.delay = static_cast<int>(static_cast<int64_t>(press.frame) - base);
            host::Vec2 middle = host::lerp(*press.world, *release->world, 0.5f);
            std::vector<host::GameObject*> ropes = ropesOf(d.session().engine());
            float nearest = 1e9f;
            const host::GameObject* crossed = nullptr;
            for (size_t r = 0; r < ropes.size(); ++r)
                for (const host::GameObject* link : ropes[r]->children()) {
                    float dist = (link->position().xy() - middle).length();
                    if (dist >= nearest || link->name.rfind("chain ", 0) != 0) continue;
                    nearest = dist;
                    crossed = link;
                    s.cutRope = static_cast<int>(r);
                    s.cutLink = std::atoi(link->name.c_str() + 6);
                }
            if (crossed) {
                // Measured from the rope's normal, in (-180, 180].
                float a = s.angleDeg - (crossed->rotation() + 90.0f);
                s.angleDeg = a - 360.0f * std::round(a / 360.0f);
            }
            out.push_back(s);
            d.followCut(press.frame, holdingLinks(d.session().engine()));
            continue;
        }
        if (readyFrame < 0) break; // a throw with nothing to throw
        s.delay = static_cast<int>(static_cast<int64_t>(press.frame) - readyFrame);
        out.push_back(s);
        d.follow(ready, press.frame);
    }
    return out;
}

int replayWinFrame(const std::string& scene, const std::vector<ScriptedEvent>& events,
                   int maxFrames, const std::string& contentDir) {
    SessionConfig c;
    c.contentDir = contentDir;
    Session s(c);
    if (!s.openScene(scene)) return -1;
    for (const ScriptedEvent& e : events)
        s.input().add(e);
    for (int i = 0; i < maxFrames; ++i) {
        s.runFrames(1);
        if (won(GameManager::Instance.get())) return static_cast<int>(s.frame());
    }
    return -1;
}

std::string inputScriptJson(const std::vector<ScriptedEvent>& events) {
    auto typeName = [](Type t) {
        switch (t) {
        case Type::Press:
            return "press";
        case Type::Move:
            return "move";
        case Type::Release:
            return "release";
        case Type::TouchDown:
            return "touch_down";
        case Type::TouchMove:
            return "touch_move";
        case Type::TouchUp:
            return "touch_up";
        case Type::KeyDown:
            return "key_down";
        case Type::KeyUp:
            return "key_up";
        case Type::RightDown:
            return "right_down";
        case Type::RightUp:
            return "right_up";
        }
        return "move";
    };
    std::string out = "[\n";
    for (size_t i = 0; i < events.size(); ++i) {
        const ScriptedEvent& e = events[i];
        nlohmann::ordered_json j;
        j["frame"] = e.frame;
        j["type"] = typeName(e.event.type);
        auto round = [](float v) { return std::round(static_cast<double>(v) * 10000.0) / 10000.0; };
        if (e.screen) {
            j["x"] = round(e.screen->x);
            j["y"] = round(e.screen->y);
        }
        if (e.world) {
            j["wx"] = round(e.world->x);
            j["wy"] = round(e.world->y);
        }
        if (e.event.type == Type::KeyDown || e.event.type == Type::KeyUp)
            j["key"] = host::keyName(e.event.key);
        out += "  " + j.dump() + (i + 1 < events.size() ? ",\n" : "\n");
    }
    return out + "]\n";
}

} // namespace tossaro
