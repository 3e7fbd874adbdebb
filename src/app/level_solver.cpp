#include "app/level_solver.hpp"

#include <poll.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <new>
#include <random>
#include <sstream>
#include <thread>
#include <tuple>

#include <nlohmann/json.hpp>

#include "app/session.hpp"
#include "game/game_manager.hpp"
#include "host/content/content_library.hpp"
#include "host/fnv1a.hpp"
#include "host/physics/components.hpp"
#include "knife/knife.hpp"
#include "throwing/drag_object.hpp"

namespace tossaro {

namespace {

using Type = host::InputEvent::Type;

constexpr uint64_t kStartPress = 5; // the tap that starts the level, on the screen's centre
constexpr float kPi = 3.14159265f;
constexpr int kReleaseAfter = 8;       // frames from the press to the release of a swipe
constexpr int kBackOnPlatform = 30;    // frames after the release before a rest there is a miss
constexpr float kStillSpeed = 0.05f;   // units/s: lying still on the platform
constexpr float kStillSpin = 1.0f;     // degrees/s
constexpr int kCutSettleFrames = 240;  // a cut that has not counted by then prepares a throw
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
    host::GameObject* link =
        ropes[static_cast<size_t>(s.cutRope)]->findChild("chain " + std::to_string(s.cutLink));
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
        out.push_back(
            pointerAt(frame + static_cast<uint64_t>(i), Type::Move,
                      rounded(host::lerp(from, to, static_cast<float>(i) / (kReleaseAfter - 1)))));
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

// A play in progress, move by move. play() runs one to its end; a Decision stops one before a
// move and lets forked copies of it play the candidates for that move.
class Run {
public:
    Run(const std::string& scene, const PlayOptions& options) : driver(scene, options) {
        if (driver.ok()) driver.start();
    }
    Driver driver;
    PlayResult result;
    size_t next = 0;     // the move to play next
    bool over = false;   // nothing more is played: the level is won, or a move could not be made
    bool waited = false; // the wait before move `next` is done
    Throwable ready;     // what that wait found

    // A throw waits for its throwable; a later cut needs none and counts its delay from the end
    // of the move before it (the first move of a level waits for the throwable anyway, so that
    // every play has the same start).
    static bool waitsBefore(const Swipe& s, size_t index) { return !s.isCut() || index == 0; }

    void wait(const Swipe& s) {
        if (waitsBefore(s, next)) {
            ready = driver.waitReady();
            if (!ready && !s.isCut()) {
                result.outcomes.push_back(ThrowOutcome::NotReady);
                over = true;
            }
        }
        waited = true;
    }

    void move(const Swipe& s, int stopAfter) {
        if (!waited) wait(s);
        if (over) return;
        Session& session = driver.session();
        uint64_t press = session.frame() + static_cast<uint64_t>(std::max(0, s.delay));
        std::vector<ScriptedEvent> swipe;
        ThrowOutcome outcome;
        if (s.isCut()) {
            // The rope swings until the press: its link is found where it is then.
            session.runFrames(static_cast<int>(press - session.frame()));
            host::Vec2 from, to;
            if (!cutSegment(session.engine(), s, from, to)) {
                result.outcomes.push_back(ThrowOutcome::Failed);
                over = true;
                return;
            }
            int holding = holdingLinks(session.engine());
            addCutSwipe(swipe, press, from, to);
            for (const ScriptedEvent& e : swipe)
                driver.feed(e);
            outcome = driver.followCut(press, holding);
        } else {
            host::Vec2 grip = ready.grip();
            addSwipe(swipe, press, grip, grip + direction(s.angleDeg) * s.length);
            for (const ScriptedEvent& e : swipe)
                driver.feed(e);
            outcome = driver.follow(ready, press);
        }
        result.outcomes.push_back(outcome);
        if (driver.winFrame() >= 0 || static_cast<int>(next) == stopAfter) over = true;
        ++next;
        waited = false;
        ready = {};
    }

    PlayResult finish() {
        // The count of the last throw may land in the frame after it rested, and what a counted
        // move set going may count the rest later (a woolen ball that a stuck knife pushes into
        // its goal).
        const bool lastCounted =
            !result.outcomes.empty() && result.outcomes.back() == ThrowOutcome::Counted;
        result.won = driver.finish(lastCounted ? kLaterCountFrames : 2);
        result.winFrame = driver.winFrame();
        result.events = std::move(driver.events());
        return std::move(result);
    }
};

// A play to make: the moves, and after which one to stop (see play()).
struct Candidate {
    std::vector<Swipe> swipes;
    int stopAfter = -1;
};

// Plays handed from a forked copy to its parent through a pipe.
class Wire {
public:
    template <class T> void put(const T& v) {
        const char* p = reinterpret_cast<const char*>(&v);
        bytes_.append(p, sizeof v);
    }
    void putVec(host::Vec2 v) {
        put(v.x);
        put(v.y);
    }
    void putResult(const PlayResult& r) {
        put(static_cast<uint32_t>(r.outcomes.size()));
        for (ThrowOutcome o : r.outcomes)
            put(static_cast<int32_t>(o));
        put(static_cast<uint8_t>(r.won));
        put(static_cast<int32_t>(r.winFrame));
        put(static_cast<uint32_t>(r.events.size()));
        for (const ScriptedEvent& e : r.events) {
            put(e.frame);
            put(static_cast<int32_t>(e.event.type));
            putVec(e.event.position);
            put(static_cast<int32_t>(e.event.touchId));
            put(static_cast<int32_t>(e.event.key));
            put(static_cast<uint8_t>((e.screen ? 1 : 0) | (e.world ? 2 : 0)));
            if (e.screen) putVec(*e.screen);
            if (e.world) putVec(*e.world);
        }
    }
    const std::string& bytes() const { return bytes_; }

private:
    std::string bytes_;
};

class Unwire {
public:
    Unwire(const char* p, size_t n) : p_(p), end_(p + n) {}
    bool more() const { return p_ < end_; }
    template <class T> T get() {
        T v{};
        if (static_cast<size_t>(end_ - p_) < sizeof v) {
            std::fprintf(stderr, "level solver: a forked play's report is cut short\n");
            std::abort();
        }
        std::memcpy(&v, p_, sizeof v);
        p_ += sizeof v;
        return v;
    }
    host::Vec2 getVec() {
        float x = get<float>();
        float y = get<float>();
        return {x, y};
    }
    PlayResult getResult() {
        PlayResult r;
        r.outcomes.resize(get<uint32_t>());
        for (ThrowOutcome& o : r.outcomes)
            o = static_cast<ThrowOutcome>(get<int32_t>());
        r.won = get<uint8_t>() != 0;
        r.winFrame = get<int32_t>();
        r.events.resize(get<uint32_t>());
        for (ScriptedEvent& e : r.events) {
            e.frame = get<uint64_t>();
            e.event.type = static_cast<host::InputEvent::Type>(get<int32_t>());
            e.event.position = getVec();
            e.event.touchId = get<int32_t>();
            e.event.key = static_cast<host::Key>(get<int32_t>());
            uint8_t has = get<uint8_t>();
            if (has & 1) e.screen = getVec();
            if (has & 2) e.world = getVec();
        }
        return r;
    }

private:
    const char* p_;
    const char* end_;
};

bool writeAll(int fd, const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// The moment from which the candidates for one move differ: the moves before it played once,
// and the wait for its throwable done. The candidates are played from there in forked copies of
// this process (the engine's state is process-wide: the level controller's instance, the reset
// events, the handle table), at most `jobs` at a time: a worker per job takes the next candidate,
// forks a copy that plays it and reports through the worker's pipe, and waits for that copy.
// While a Decision holds its run, this process must open no other level.
class Decision {
public:
    // `sample` is of the kind of the move that varies (a throw or a cut): a throw's wait is
    // shared by all candidates.
    Decision(const std::string& scene, const std::vector<Swipe>& before, const Swipe& sample,
             const PlayOptions& options)
        : scene_(scene), before_(before), options_(options) {
        jobs_ =
            options.jobs < 0 ? static_cast<int>(std::thread::hardware_concurrency()) : options.jobs;
        if (jobs_ <= 0) return; // replayed from the start, one by one
        run_ = std::make_unique<Run>(scene, options);
        if (!run_->driver.ok()) return;
        for (const Swipe& s : before_) {
            if (run_->over) break;
            run_->move(s, -1);
        }
        sampleIsCut_ = sample.isCut();
        sampleWaits_ = Run::waitsBefore(sample, before_.size());
        overBefore_ = run_->over;
        if (!run_->over) run_->wait(sample);
    }

    // How many candidates are worth playing at once.
    size_t width() const { return run_ ? static_cast<size_t>(jobs_) : 1; }

    std::vector<PlayResult> playAll(const std::vector<Candidate>& candidates) {
        std::vector<PlayResult> out(candidates.size());
        if (!run_) {
            for (size_t i = 0; i < candidates.size(); ++i)
                out[i] = play(scene_, candidates[i].swipes, options_, candidates[i].stopAfter);
            return out;
        }
        if (candidates.empty()) return out;
        std::vector<bool> have(candidates.size(), false);
        const size_t workers = std::min(candidates.size(), static_cast<size_t>(jobs_));
        // The next candidate to take, shared by the workers.
        void* shared = mmap(nullptr, sizeof(std::atomic<size_t>), PROT_READ | PROT_WRITE,
                            MAP_SHARED | MAP_ANONYMOUS, -1, 0);
        if (shared == MAP_FAILED) fail("mmap");
        auto* nextCandidate = new (shared) std::atomic<size_t>(0);
        std::vector<int> pipes;
        std::vector<pid_t> pids;
        for (size_t w = 0; w < workers; ++w) {
            int fds[2];
            if (pipe(fds) != 0) fail("pipe");
            std::fflush(nullptr); // nothing buffered is written twice
            pid_t pid = fork();
            if (pid < 0) fail("fork");
            if (pid == 0) {
                close(fds[0]);
                for (int fd : pipes)
                    close(fd);
                work(candidates, *nextCandidate, workers, fds[1]);
                std::_Exit(0);
            }
            close(fds[1]);
            pipes.push_back(fds[0]);
            pids.push_back(pid);
        }
        // Read every pipe to its end; a worker may report more than a pipe holds.
        std::vector<std::string> received(workers);
        std::vector<pollfd> polls;
        for (int fd : pipes)
            polls.push_back({fd, POLLIN, 0});
        size_t open = workers;
        char buf[65536];
        while (open > 0) {
            if (poll(polls.data(), polls.size(), -1) < 0) {
                if (errno == EINTR) continue;
                fail("poll");
            }
            for (size_t w = 0; w < workers; ++w) {
                if (polls[w].fd < 0 || !(polls[w].revents & (POLLIN | POLLHUP | POLLERR))) continue;
                ssize_t n = ::read(polls[w].fd, buf, sizeof buf);
                if (n < 0 && errno == EINTR) continue;
                if (n > 0) {
                    received[w].append(buf, static_cast<size_t>(n));
                    continue;
                }
                close(polls[w].fd);
                polls[w].fd = -1;
                --open;
            }
        }
        for (pid_t pid : pids) {
            int status = 0;
            while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
        }
        munmap(shared, sizeof(std::atomic<size_t>));
        for (const std::string& r : received) {
            Unwire in(r.data(), r.size());
            while (in.more()) {
                uint32_t k = in.get<uint32_t>();
                if (k >= candidates.size()) fail("a report of an unknown candidate");
                out[k] = in.getResult();
                have[k] = true;
            }
        }
        if (std::find(have.begin(), have.end(), false) != have.end())
            fail("a forked play ended without its report");
        return out;
    }

private:
    [[noreturn]] static void fail(const char* what) {
        std::fprintf(stderr, "level solver: %s failed (%s)\n", what, std::strerror(errno));
        std::abort();
    }

    // Whether a candidate goes on from this decision exactly as its own play from the start would.
    bool continues(const Candidate& c) const {
        const size_t k = before_.size();
        auto same = [](const Swipe& a, const Swipe& b) {
            return a.angleDeg == b.angleDeg && a.length == b.length && a.delay == b.delay &&
                   a.cutRope == b.cutRope && a.cutLink == b.cutLink;
        };
        if (c.swipes.size() < k ||
            !std::equal(before_.begin(), before_.end(), c.swipes.begin(), same))
            return false;
        // The moves before ended the play (a win, or a move that could not be made).
        if (overBefore_) return c.stopAfter < 0 || static_cast<size_t>(c.stopAfter) >= run_->next;
        if (c.stopAfter >= 0 && static_cast<size_t>(c.stopAfter) < k) return false;
        // The wait for the throwable was made for the sample: so must it be for the candidate.
        if (c.swipes.size() == k) return !sampleWaits_;
        const Swipe& s = c.swipes[k];
        return sampleWaits_ ? s.isCut() == sampleIsCut_ && Run::waitsBefore(s, k)
                            : !Run::waitsBefore(s, k);
    }

    // In a forked copy: the candidate's own moves from the decision on.
    PlayResult playFrom(const Candidate& c) {
        if (!run_->driver.ok()) return {};
        if (!continues(c)) {
            run_.reset(); // this copy may open the level afresh
            return play(scene_, c.swipes, options_, c.stopAfter);
        }
        for (size_t i = before_.size(); i < c.swipes.size() && !run_->over; ++i)
            run_->move(c.swipes[i], c.stopAfter);
        return run_->finish();
    }

    void work(const std::vector<Candidate>& candidates, std::atomic<size_t>& nextCandidate,
              size_t workers, int fd) {
        for (;;) {
            const size_t k = nextCandidate.fetch_add(1);
            if (k >= candidates.size()) return;
            // Each of the last `workers` candidates goes to a worker of its own (the others were
            // all taken before), which plays it itself, as its last, instead of forking a copy.
            const bool last = k + workers >= candidates.size();
            pid_t pid = last ? 0 : fork();
            if (pid == 0 || pid < 0) {
                // Also without a copy to spare, this worker plays the candidate itself.
                Wire w;
                w.put(static_cast<uint32_t>(k));
                w.putResult(playFrom(candidates[k]));
                std::_Exit(writeAll(fd, w.bytes()) ? 0 : 1);
            }
            int status = 0;
            while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
            if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return; // the parent finds it
        }
    }

    std::string scene_;
    std::vector<Swipe> before_;
    PlayOptions options_;
    int jobs_ = 0;
    bool sampleIsCut_ = false;
    bool sampleWaits_ = false;
    bool overBefore_ = false;
    std::unique_ptr<Run> run_;
};

// Results of candidates played on demand, a decision's width at a time: for searches that stop
// at the first candidate that does.
class Plays {
public:
    Plays(Decision& decision, std::vector<Candidate> candidates)
        : decision_(decision), candidates_(std::move(candidates)), results_(candidates_.size()),
          have_(candidates_.size(), false) {}
    size_t size() const { return candidates_.size(); }
    const PlayResult& operator[](size_t i) {
        if (!have_[i]) {
            size_t end = std::min(candidates_.size(), i + decision_.width());
            std::vector<Candidate> chunk(candidates_.begin() + static_cast<long>(i),
                                         candidates_.begin() + static_cast<long>(end));
            std::vector<PlayResult> r = decision_.playAll(chunk);
            for (size_t j = i; j < end; ++j) {
                results_[j] = std::move(r[j - i]);
                have_[j] = true;
            }
        }
        return results_[i];
    }

private:
    Decision& decision_;
    std::vector<Candidate> candidates_;
    std::vector<PlayResult> results_;
    std::vector<bool> have_;
};

// Plays of one move after fixed earlier ones, remembered by perturbation. A move that only
// prepares the next (a cut that settles) wins when the moves recorded after it still count.
// The plays wanted are gathered first and played together at the move's decision.
class ThrowTrials {
public:
    ThrowTrials(Decision& decision, const std::vector<Swipe>& before, const Swipe& s,
                const std::vector<Swipe>& after = {})
        : decision_(&decision), swipes_(before), centre_(s),
          index_(static_cast<int>(before.size())) {
        swipes_.push_back(s);
        swipes_.insert(swipes_.end(), after.begin(), after.end());
    }
    using Key = std::tuple<long, long, int>;
    static Key keyOf(float da, float lf, int dd) {
        return std::make_tuple(std::lround(da * 100.0f), std::lround(lf * 1000.0f), dd);
    }
    // Notes a play to make at the next settle().
    void want(float da, float lf, int dd) {
        Key key = keyOf(da, lf, dd);
        if (memo_.count(key) ||
            std::find(wantedKeys_.begin(), wantedKeys_.end(), key) != wantedKeys_.end())
            return;
        wantedKeys_.push_back(key);
        wanted_.push_back(candidate(da, lf, dd));
    }
    std::vector<Candidate> takeWanted() { return std::move(wanted_); }
    // The results of the candidates takeWanted() gave, in its order.
    void settle(const PlayResult* results) {
        const size_t last = swipes_.size() - 1;
        for (size_t i = 0; i < wantedKeys_.size(); ++i)
            memo_.emplace(wantedKeys_[i], counted(results[i], last));
        wantedKeys_.clear();
        wanted_.clear();
    }
    bool wins(float da, float lf, int dd) {
        Key key = keyOf(da, lf, dd);
        if (auto it = memo_.find(key); it != memo_.end()) return it->second;
        const size_t last = swipes_.size() - 1;
        bool w = counted(decision_->playAll({candidate(da, lf, dd)})[0], last);
        memo_.emplace(key, w);
        return w;
    }

private:
    Candidate candidate(float da, float lf, int dd) {
        swipes_[static_cast<size_t>(index_)] = perturbed(centre_, da, lf, dd);
        return {swipes_, static_cast<int>(swipes_.size()) - 1};
    }

    Decision* decision_;
    std::vector<Swipe> swipes_;
    Swipe centre_;
    int index_;
    std::map<Key, bool> memo_;
    std::vector<Key> wantedKeys_;
    std::vector<Candidate> wanted_;
};

// Plays what each of `trials` wants, all at once at their common decision.
void settleAll(Decision& decision, std::vector<ThrowTrials>& trials) {
    std::vector<Candidate> all;
    std::vector<size_t> starts;
    for (ThrowTrials& t : trials) {
        starts.push_back(all.size());
        for (Candidate& c : t.takeWanted())
            all.push_back(std::move(c));
    }
    std::vector<PlayResult> results = decision.playAll(all);
    for (size_t i = 0; i < trials.size(); ++i)
        trials[i].settle(results.data() + starts[i]);
}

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

// The wide box holds the close box and the six nearest moves.
void wantBoxes(ThrowTrials& t) {
    for (float da : kWideAngles)
        for (float lf : kWideLengths)
            for (int dd : kWideDelays)
                t.want(da, lf, dd);
}

// Every move the one-axis windows may look at (the search stops at its first loss).
void wantWindows(ThrowTrials& t, const Swipe& s) {
    for (float a = kAngleWindowStep; a <= kAngleWindow; a += kAngleWindowStep)
        t.want(-a, 1, 0);
    for (float a = kAngleWindowStep; a <= kAngleWindow; a += kAngleWindowStep)
        t.want(a, 1, 0);
    for (float f = kLengthWindowStep; f <= kLengthWindow + 1e-4f; f += kLengthWindowStep)
        t.want(0, 1 - f, 0);
    for (float f = kLengthWindowStep; f <= kLengthWindow + 1e-4f; f += kLengthWindowStep)
        t.want(0, 1 + f, 0);
    for (int f = kDelayWindowStep; f <= kDelayWindow && s.delay - f >= 0; f += kDelayWindowStep)
        t.want(0, 1, -f);
    for (int f = kDelayWindowStep; f <= kDelayWindow; f += kDelayWindowStep)
        t.want(0, 1, f);
}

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

Margin tally(ThrowTrials& t, const Swipe& s, bool windows) {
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

// The margins of several swipes for the same move, measured together at its decision.
std::vector<Margin> marginsAt(Decision& decision, const std::vector<Swipe>& before,
                              const std::vector<Swipe>& swipes, bool windows,
                              const std::vector<Swipe>& after = {}) {
    std::vector<ThrowTrials> trials;
    for (const Swipe& s : swipes) {
        trials.emplace_back(decision, before, s, after);
        wantBoxes(trials.back());
    }
    settleAll(decision, trials);
    if (windows) {
        for (size_t i = 0; i < swipes.size(); ++i)
            if (trials[i].wins(0, 1, 0)) wantWindows(trials[i], swipes[i]);
        settleAll(decision, trials);
    }
    std::vector<Margin> out;
    for (size_t i = 0; i < swipes.size(); ++i)
        out.push_back(tally(trials[i], swipes[i], windows));
    return out;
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
    Run run(scene, options);
    if (!run.driver.ok()) return {};
    for (size_t i = 0; i < swipes.size() && !run.over; ++i)
        run.move(swipes[i], stopAfter);
    return run.finish();
}

std::vector<Swipe> neighbours(const Swipe& s) {
    return {perturbed(s, -2, 1, 0),    perturbed(s, 2, 1, 0),  perturbed(s, 0, 0.95f, 0),
            perturbed(s, 0, 1.05f, 0), perturbed(s, 0, 1, -3), perturbed(s, 0, 1, 3)};
}

Margin measureMargin(const std::string& scene, const std::vector<Swipe>& before, const Swipe& s,
                     const PlayOptions& options, bool windows, const std::vector<Swipe>& after) {
    Decision decision(scene, before, s, options);
    return marginsAt(decision, before, {s}, windows, after)[0];
}

namespace {

struct Pick {
    Swipe swipe;
    Margin margin;
    MoveEffort effort;
};

// The best-surrounded throw after `before` that counts its check: a coarse scan over angle,
// drag and delay, the close boxes of the finalists, then a walk to the centre of the region.
// `effort` is what the coarse scan found, also when nothing won.
std::optional<Pick> bestThrow(const std::string& scene, const std::vector<Swipe>& before,
                              const SolverOptions& options, int& trials, MoveEffort& effort) {
    const PlayOptions& po = options.play;
    const std::vector<float> angles = scanAngles(options);
    const std::vector<float> lengths = scanLengths(lineLengthOf(scene, po), options);
    const std::vector<int>& delays = options.delays;
    const int na = static_cast<int>(angles.size()), nl = static_cast<int>(lengths.size()),
              nd = static_cast<int>(delays.size());
    const int index = static_cast<int>(before.size());
    Decision decision(scene, before, Swipe{}, po);

    std::vector<Candidate> scan;
    for (int dl = 0; dl < nd; ++dl)
        for (int a = 0; a < na; ++a)
            for (int l = 0; l < nl; ++l) {
                std::vector<Swipe> trial = before;
                trial.push_back({angles[a], lengths[l], delays[dl]});
                scan.push_back({std::move(trial), index});
            }
    std::vector<PlayResult> scanned = decision.playAll(scan);
    trials += static_cast<int>(scan.size());
    std::vector<char> wins(static_cast<size_t>(na * nl * nd), 0);
    auto at = [&](int a, int l, int dl) -> char& { return wins[(dl * na + a) * nl + l]; };
    effort = MoveEffort{};
    effort.candidates = static_cast<int>(scanned.size());
    for (size_t i = 0; i < scanned.size(); ++i) {
        wins[i] = counted(scanned[i], static_cast<size_t>(index));
        effort.wins += wins[i];
    }
    if (effort.wins == 0) return std::nullopt;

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
    best.effort = effort;
    bool have = false;
    std::vector<Swipe> finalists;
    for (const Cell& c : cells)
        finalists.push_back({angles[c.a], lengths[c.l], delays[c.dl]});
    std::vector<Margin> margins = marginsAt(decision, before, finalists, false);
    for (size_t i = 0; i < finalists.size(); ++i) {
        trials += margins[i].wideTotal;
        if (!have || better(margins[i], best.margin)) {
            best = {finalists[i], margins[i], effort};
            have = true;
        }
    }
    // Walk towards the centre of the winning region in finer steps while the margin grows.
    for (int round = 0; round < options.refineRounds; ++round) {
        bool moved = false;
        const Swipe steps[] = {
            perturbed(best.swipe, -1.5f, 1, 0),        perturbed(best.swipe, 1.5f, 1, 0),
            perturbed(best.swipe, 0, 1.0f / 1.04f, 0), perturbed(best.swipe, 0, 1.04f, 0),
            perturbed(best.swipe, 0, 1, -5),           perturbed(best.swipe, 0, 1, 5)};
        std::vector<Swipe> tried;
        for (const Swipe& s : steps)
            if (s.delay >= 6) tried.push_back(s);
        std::vector<Margin> stepMargins = marginsAt(decision, before, tried, false);
        for (size_t i = 0; i < tried.size(); ++i) {
            trials += stepMargins[i].wideTotal;
            if (better(stepMargins[i], best.margin)) {
                best = {tried[i], stepMargins[i], effort};
                moved = true;
            }
        }
        if (!moved) break;
    }
    return best;
}

// Cuts worth trying: across a spread of links of every rope the level lays (later pieces keep
// their rope's numbering), at a few moments.
std::vector<Swipe> cutCandidates(const std::string& scene, const PlayOptions& options) {
    std::vector<Swipe> out;
    Driver d(scene, options);
    if (!d.ok()) return out;
    d.start();
    if (!d.waitReady()) return out;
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

// Each of `cuts` played after `before`, up to its own outcome.
std::vector<Candidate> cutTrials(const std::vector<Swipe>& before, const std::vector<Swipe>& cuts) {
    std::vector<Candidate> out;
    for (const Swipe& c : cuts) {
        std::vector<Swipe> trial = before;
        trial.push_back(c);
        out.push_back({std::move(trial), static_cast<int>(before.size())});
    }
    return out;
}

// The best cut after `before` that counts a check by itself. Every candidate is played (they
// are few beside a throw's scan), so that `scan` knows how many count.
std::optional<Pick> bestCut(const std::string& scene, const std::vector<Swipe>& before,
                            const std::vector<Swipe>& candidates, const SolverOptions& options,
                            int& trials, MoveEffort& scan) {
    scan = MoveEffort{true, static_cast<int>(candidates.size()), 0};
    if (candidates.empty()) return std::nullopt;
    const size_t index = before.size();
    Decision decision(scene, before, candidates.front(), options.play);
    std::vector<PlayResult> played = decision.playAll(cutTrials(before, candidates));
    trials += static_cast<int>(candidates.size());
    // The first cuts that count, up to the number measured.
    std::vector<Swipe> counting;
    for (size_t i = 0; i < candidates.size(); ++i) {
        if (!counted(played[i], index)) continue;
        ++scan.wins;
        if (static_cast<int>(counting.size()) < 2 * options.finalists)
            counting.push_back(candidates[i]);
    }
    std::vector<Margin> margins = marginsAt(decision, before, counting, false);
    std::optional<Pick> best;
    for (size_t i = 0; i < counting.size(); ++i) {
        trials += margins[i].wideTotal;
        if (!best || better(margins[i], best->margin)) best = Pick{counting[i], margins[i], scan};
    }
    return best;
}

// The cuts among `cuts` after `before` that settle (part a rope and leave the level to a throw),
// in order, up to `most` of them; every cut is played, so that `scan` knows how many settle.
std::vector<Swipe> settlingCuts(const std::string& scene, const std::vector<Swipe>& before,
                                const std::vector<Swipe>& cuts, size_t most,
                                const PlayOptions& options, int& trials, MoveEffort& scan) {
    scan = MoveEffort{true, static_cast<int>(cuts.size()), 0};
    std::vector<Swipe> out;
    if (cuts.empty()) return out;
    const size_t index = before.size();
    Decision decision(scene, before, cuts.front(), options);
    std::vector<PlayResult> played = decision.playAll(cutTrials(before, cuts));
    trials += static_cast<int>(cuts.size());
    for (size_t i = 0; i < cuts.size(); ++i) {
        const PlayResult& r = played[i];
        if (r.outcomes.size() <= index || r.outcomes[index] != ThrowOutcome::Settled) continue;
        ++scan.wins;
        if (out.size() < most) out.push_back(cuts[i]);
    }
    return out;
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
        MoveEffort throwScan;
        if (canThrow) t = bestThrow(scene, solution.swipes, options, solution.trials, throwScan);
        if (t) {
            picks.push_back(*t);
        } else {
            // A cut is looked for once every throw scanned for this check lost.
            if (cuts.empty()) cuts = cutCandidates(scene, po);
            MoveEffort cutScan;
            std::optional<Pick> c =
                bestCut(scene, solution.swipes, cuts, options, solution.trials, cutScan);
            if (c) {
                c->effort.throwsLost = throwScan.candidates;
                picks.push_back(*c);
            } else {
                // A cut that clears the way, then a throw that counts.
                constexpr size_t kSettlingCutsTried = 4;
                std::optional<Pick> bestPrep, bestAfter;
                MoveEffort settleScan;
                const std::vector<Swipe> settling =
                    settlingCuts(scene, solution.swipes, cuts, kSettlingCutsTried, po,
                                 solution.trials, settleScan);
                settleScan.throwsLost = throwScan.candidates;
                for (const Swipe& c : settling) {
                    std::vector<Swipe> trial = solution.swipes;
                    trial.push_back(c);
                    MoveEffort afterScan;
                    std::optional<Pick> t =
                        bestThrow(scene, trial, options, solution.trials, afterScan);
                    if (t && (!bestAfter || better(t->margin, bestAfter->margin))) {
                        bestAfter = t;
                        bestPrep = Pick{c, {}, settleScan};
                    }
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
            solution.effort.push_back(picks[i].effort);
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
    const int index = static_cast<int>(before.size());
    std::vector<Candidate> grid;
    for (auto a = angles.rbegin(); a != angles.rend(); ++a)
        for (float l : lengths) {
            std::vector<Swipe> trial = before;
            trial.push_back({*a, l, delay});
            grid.push_back({std::move(trial), index});
        }
    Decision decision(scene, before, Swipe{}, options.play);
    std::vector<PlayResult> played = decision.playAll(grid);
    char line[64];
    std::string out = "angle\\length";
    for (float l : lengths) {
        std::snprintf(line, sizeof line, " %.2f", static_cast<double>(l));
        out += line;
    }
    out += "\n";
    size_t cell = 0;
    for (auto a = angles.rbegin(); a != angles.rend(); ++a) {
        std::snprintf(line, sizeof line, "%12.1f", static_cast<double>(*a));
        out += line;
        for (size_t l = 0; l < lengths.size(); ++l)
            out += counted(played[cell++], static_cast<size_t>(index)) ? "    #" : "    .";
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
    std::vector<Candidate> later;
    for (int extra = kWaitStep; extra <= kLongestWait; extra += kWaitStep) {
        swipes[1].delay = solution[0].delay + extra;
        later.push_back({swipes, -1});
    }
    Decision decision(scene, {miss}, solution[0], options);
    Plays plays(decision, std::move(later));
    for (size_t i = 0; i < plays.size(); ++i)
        if (plays[i].won) {
            check.won = true;
            check.extraDelay = kWaitStep * static_cast<int>(i + 1);
            return check;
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
    auto firstThrow =
        std::find_if(solution.begin(), solution.end(), [](const Swipe& m) { return !m.isCut(); });
    std::vector<Swipe> nears;
    if (firstThrow != solution.end()) {
        const Swipe& s = *firstThrow;
        nears = {perturbed(s, 15, 1, 0), perturbed(s, -15, 1, 0), perturbed(s, 0, 0.6f, 0),
                 perturbed(s, 0, 1.5f, 0)};
    } else {
        nears = {{30, 2, 20}, {60, 2, 20}, {0, 4, 20}, {80, 3, 20}};
    }
    std::vector<Candidate> tries;
    for (const Swipe& near : nears)
        tries.push_back({{near}, 0});
    Decision decision(scene, {}, nears.front(), options);
    Plays plays(decision, std::move(tries));
    for (size_t i = 0; i < plays.size(); ++i) {
        const PlayResult& r = plays[i];
        if (!r.outcomes.empty() && r.outcomes[0] == ThrowOutcome::Reset) {
            out.push_back(nears[i]);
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
                   int maxFrames, const std::string& contentDir, ScreenShape screen) {
    SessionConfig c;
    c.contentDir = contentDir;
    c.width = screen.width;
    c.height = screen.height;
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

RandomThrows randomThrows(const std::string& scene, const std::vector<Swipe>& before, int samples,
                          uint64_t seed, const SolverOptions& options) {
    RandomThrows out;
    if (samples <= 0) return out;
    const PlayOptions& po = options.play;
    const float longest = lineLengthOf(scene, po);
    const int firstDelay = options.delays.empty() ? 20 : options.delays.front();
    const int lastDelay = options.delays.empty() ? 220 : options.delays.back();
    // The draws are made from the generator's raw bits, not through the standard library's
    // distributions, so that every compiler and library draws the same throws.
    std::mt19937_64 bits(seed);
    auto unit = [&bits] { return static_cast<double>(bits() >> 11) * 0x1.0p-53; };
    auto between = [&unit](float lo, float hi) {
        return lo + static_cast<float>(unit()) * (hi - lo);
    };
    std::vector<Candidate> throws;
    for (int i = 0; i < samples; ++i) {
        Swipe s;
        s.angleDeg = between(options.minAngle, options.maxAngle);
        s.length = between(options.minLength, std::max(options.minLength, longest));
        s.delay = firstDelay + static_cast<int>(unit() * (lastDelay - firstDelay + 1));
        std::vector<Swipe> trial = before;
        trial.push_back(s);
        throws.push_back({std::move(trial), static_cast<int>(before.size())});
    }
    Decision decision(scene, before, Swipe{}, po);
    for (const PlayResult& r : decision.playAll(throws)) {
        ++out.total;
        if (counted(r, before.size())) ++out.counted;
    }
    return out;
}

double expectedTries(int candidates, int wins) {
    return (std::max(0, candidates) + 1.0) / (std::clamp(wins, 0, std::max(0, candidates)) + 1.0);
}

double searchEffort(const std::vector<MoveEffort>& moves) {
    double sum = 0.0;
    for (const MoveEffort& m : moves)
        sum += expectedTries(m.candidates, m.wins);
    return sum;
}

namespace {

// Raised when the figures' file or what the search measures changes meaning: older files are
// then stale.
constexpr int kEffortFormat = 1;

// Folders whose files other content files name by their bare name.
constexpr const char* kNamedFolders[] = {"template", "record", "material", "anim"};

std::optional<std::string> readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// A bare name such as "bottle", never a path.
bool isBareName(const std::string& s) {
    return !s.empty() && s.size() <= 128 && s[0] != '.' &&
           s.find_first_of(std::string("/\\\0", 3)) == std::string::npos;
}

void stringsOf(const nlohmann::json& j, std::vector<std::string>& out, int depth) {
    if (depth > host::kMaxJsonDepth) return;
    if (j.is_string())
        out.push_back(j.get<std::string>());
    else if (j.is_structured())
        for (const nlohmann::json& v : j)
            stringsOf(v, out, depth + 1);
}

double rounded4(double v) {
    return std::round(v * 1e4) / 1e4;
}

// What the figures depend on besides the level's files.
nlohmann::ordered_json searchSettings(const SolverOptions& o) {
    nlohmann::ordered_json j;
    j["format"] = kEffortFormat;
    j["angles"] = {rounded4(o.minAngle), rounded4(o.maxAngle), rounded4(o.angleStep)};
    j["lengths"] = {rounded4(o.minLength), rounded4(o.lengthRatio)};
    j["delays"] = o.delays;
    j["finalists"] = o.finalists;
    j["refineRounds"] = o.refineRounds;
    j["framesPerThrow"] = o.play.maxFramesPerThrow;
    j["settleFrames"] = o.play.settleFrames;
    return j;
}

} // namespace

std::string searchEffortPath(const std::string& scene, const std::string& contentDir) {
    return contentDir + "/solution/" + scene + ".search.json";
}

std::string levelContentKey(const std::string& scene, const std::string& contentDir) {
    // Every file reached from the scene by name, each read once, keyed by its place in the
    // content folder (the same on every machine).
    std::map<std::string, std::optional<std::string>> files;
    std::vector<std::string> pending{"scene/" + scene + ".scene"};
    while (!pending.empty()) {
        const std::string rel = pending.back();
        pending.pop_back();
        if (files.count(rel)) continue;
        std::optional<std::string> bytes = readBytes(contentDir + "/" + rel);
        files[rel] = bytes;
        if (!bytes) continue;
        nlohmann::json doc;
        try {
            doc = host::parseContentJson(*bytes, rel);
        } catch (const host::ContentError&) {
            continue; // its bytes are in the key all the same
        }
        std::vector<std::string> names;
        stringsOf(doc, names, 0);
        for (const std::string& name : names) {
            if (!isBareName(name)) continue;
            for (const char* folder : kNamedFolders) {
                std::string named = std::string(folder) + "/" + name + ".json";
                if (!files.count(named) &&
                    std::filesystem::is_regular_file(contentDir + "/" + named))
                    pending.push_back(named);
            }
        }
    }
    // Over the names, the sizes and the bytes.
    uint64_t h = host::kFnv1aStart;
    for (const auto& [rel, bytes] : files) {
        h = host::fnv1a(rel, h);
        h = host::fnv1a(
            bytes ? std::to_string(bytes->size()) + ":" + *bytes : std::string("missing"), h);
        h = host::fnv1a(std::string_view("\0", 1), h);
    }
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(h));
    return hex;
}

bool writeSearchEffort(const std::string& scene, const Solution& solution,
                       const SolverOptions& options) {
    const std::string& dir = options.play.contentDir;
    nlohmann::ordered_json j;
    j["level"] = scene;
    j["content"] = levelContentKey(scene, dir);
    j["search"] = searchSettings(options);
    j["effort"] = std::round(searchEffort(solution.effort) * 100.0) / 100.0;
    j["plays"] = solution.trials;
    j["moves"] = nlohmann::ordered_json::array();
    for (const MoveEffort& m : solution.effort) {
        nlohmann::ordered_json move;
        move["move"] = m.cut ? "cut" : "throw";
        move["candidates"] = m.candidates;
        move["wins"] = m.wins;
        move["tries"] = std::round(expectedTries(m.candidates, m.wins) * 100.0) / 100.0;
        if (m.throwsLost > 0) move["throwsLost"] = m.throwsLost;
        j["moves"].push_back(move);
    }
    // Written beside its place and renamed, so that a reader never sees half a file.
    const std::string path = searchEffortPath(scene, dir);
    const std::string partial = path + ".partial";
    std::error_code made;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), made);
    {
        std::ofstream out(partial, std::ios::binary | std::ios::trunc);
        out << j.dump(2) << "\n";
        if (!out.flush()) {
            std::error_code ec;
            std::filesystem::remove(partial, ec);
            return false;
        }
    }
    std::error_code ec;
    std::filesystem::rename(partial, path, ec);
    if (ec) std::filesystem::remove(partial, ec);
    return !ec;
}

StoredEffort readSearchEffort(const std::string& scene, const SolverOptions& options) {
    using State = StoredEffort::State;
    StoredEffort out;
    const std::string& dir = options.play.contentDir;
    const std::string path = searchEffortPath(scene, dir);
    if (!std::filesystem::exists(path)) return out;
    auto unreadable = [&out](const std::string& why) {
        out.state = State::Unreadable;
        out.moves.clear();
        out.why = why;
        return out;
    };
    nlohmann::json j;
    try {
        j = host::readContentJson(path, "solution/" + scene + ".search.json");
    } catch (const host::ContentError& e) {
        return unreadable(e.message());
    }
    if (!j.is_object() || !j.contains("content") || !j["content"].is_string() ||
        !j.contains("moves") || !j["moves"].is_array())
        return unreadable("expected an object with \"content\" and \"moves\"");
    for (const nlohmann::json& m : j["moves"]) {
        if (!m.is_object() || !m.contains("candidates") || !m["candidates"].is_number_integer() ||
            !m.contains("wins") || !m["wins"].is_number_integer())
            return unreadable("a move without whole \"candidates\" and \"wins\"");
        const int64_t n = m["candidates"].get<int64_t>(), w = m["wins"].get<int64_t>();
        if (n < 1 || n > 10'000'000 || w < 0 || w > n)
            return unreadable("a move's \"wins\" are not within 0..\"candidates\"");
        MoveEffort e;
        e.cut = m.contains("move") && m["move"].is_string() && m["move"] == "cut";
        e.candidates = static_cast<int>(n);
        e.wins = static_cast<int>(w);
        if (auto lost = m.find("throwsLost"); lost != m.end() && lost->is_number_integer())
            e.throwsLost =
                static_cast<int>(std::clamp<int64_t>(lost->get<int64_t>(), 0, INT32_MAX));
        out.moves.push_back(e);
    }
    if (out.moves.empty()) return unreadable("no moves");
    if (auto p = j.find("plays"); p != j.end() && p->is_number_integer())
        out.plays = static_cast<int>(std::clamp<int64_t>(p->get<int64_t>(), 0, INT32_MAX));
    if (j["content"].get<std::string>() != levelContentKey(scene, dir)) {
        out.state = State::Stale;
        out.why = "the level's files changed since its search";
    } else if (!j.contains("search") ||
               j["search"] != nlohmann::json::parse(searchSettings(options).dump())) {
        out.state = State::Stale;
        out.why = "searched with other settings";
    } else {
        out.state = State::Fresh;
    }
    return out;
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
