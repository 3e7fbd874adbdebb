/*
 * Parses the advert settings and plays house adverts from load to close. A load queues the advert
 * in pending_ with a due time, update() answers it as filled or not, and show() then makes it the
 * overlay held in showing_. Overlay input, a close or the loss of the display ends the showing.
 * Outcomes are posted to the engine rather than called directly, so disposal and the host are
 * tested at delivery. The service tracks its adverts weakly in all_ and owns them just while they
 * are pending, showing or named in a posted notification.
 */
#include "host/services/ads.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <sstream>

#include "host/compat.hpp"
#include "host/hot.hpp"
#include "host/loop/engine.hpp"
#include "host/loop/input.hpp"
#include "host/services/trace.hpp"
#include "host/ui/canvas.hpp"

namespace host {

namespace {
// Strips spaces and tabs alone; a text of nothing else gives an empty string, while a line break
// would stay part of the item.
std::string trimmed(const std::string& s) {
    size_t b = s.find_first_not_of(" \t");
    if (b == std::string::npos) return {};
    return s.substr(b, s.find_last_not_of(" \t") - b + 1);
}
} // namespace

// Works on a copy, so a rejected text leaves the settings as they were.
bool AdSettings::parse(const std::string& text, std::string& error) {
    AdSettings next = *this;
    std::stringstream ss(text);
    std::string item;
    while (std::getline(ss, item, ',')) {
        item = trimmed(item);
        // Blank items are skipped, so an empty text or a stray comma, as in "fill=0.5,,latency=2",
        // is accepted.
        if (item.empty()) continue;
        // The split is at the first '=', so a placement id may itself contain one.
        size_t eq = item.find('=');
        if (eq == std::string::npos) {
            error = "expected key=value, got \"" + item + "\"";
            return false;
        }
        std::string key = trimmed(item.substr(0, eq)), value = trimmed(item.substr(eq + 1));
        // Placement ids are free text and must be taken before the number parsing below, which
        // would reject them.
        if (key == "interstitial" || key == "rewarded") {
            if (value.empty()) {
                error = "\"" + key + "\" expects a placement id";
                return false;
            }
            (key == "interstitial" ? next.interstitialPlacement : next.rewardedPlacement) = value;
            continue;
        }
        float number = 0;
        // The end pointer must reach the end of the value, which refuses "2s". The finite test
        // keeps an infinite number out of latency and countdown, whose range checks have no upper
        // bound.
        auto [p, ec] = fromChars(value.data(), value.data() + value.size(), number);
        if (ec != std::errc() || p != value.data() + value.size() || !std::isfinite(number)) {
            error = "\"" + key + "\" expects a number, got \"" + value + "\"";
            return false;
        }
        // The range is part of each condition, so a known key with a bad value, such as "fill=2",
        // falls through to the same error as an unknown key.
        if (key == "fill" && number >= 0 && number <= 1)
            next.fillRate = number;
        else if (key == "latency" && number >= 0)
            next.loadLatency = number;
        else if (key == "countdown" && number >= 0)
            next.rewardedCountdown = number;
        else if (key == "validate" && (number == 0 || number == 1))
            next.rewardValidates = number != 0;
        else {
            error = "unknown or out-of-range advert setting \"" + item +
                    "\" (fill=0..1, latency=s, countdown=s, validate=0|1, interstitial=id, "
                    "rewarded=id)";
            return false;
        }
    }
    *this = next;
    return true;
}

Advert::Advert(AdService& service, Kind kind, std::string placement)
    : service_(&service), kind_(kind), placement_(std::move(placement)) {}

// hasHost_ remembers that a host was given, because a Ref to a destroyed object reads as null just
// like an unset one. Passing null makes the advert hostless again, and its notifications then run
// without a host test.
void Advert::setHost(GameObject* host) {
    host_ = Ref<GameObject>(host);
    hasHost_ = host != nullptr;
}

// Does nothing while a load is already waiting, after dispose(), or once the service is gone.
// Otherwise any earlier fill is given up, so isValid() is false until the new answer arrives.
void Advert::load() {
    if (disposed_ || loading_ || !service_) return;
    loading_ = true;
    loaded_ = false;
    // A shown advert can be loaded again once its overlay has gone.
    if (service_->showing_.get() != this) shown_ = false;
    answerAt_ = service_->engine_.clock().timePrecise() + service_->settings_.loadLatency;
    // The method has only a bare this, so all_ supplies the owning pointer. Holding that in
    // pending_ keeps the advert alive until its answer, even if the controller lets go of it.
    for (auto& weak : service_->all_)
        if (auto ad = weak.lock(); ad.get() == this) service_->pending_.push_back(ad);
}

bool Advert::isValid() const {
    // loaded_ stays set after a showing; it is shown_ that stops one load from being shown twice.
    return loaded_ && !shown_ && !disposed_;
}

bool Advert::show() {
    // Besides an invalid advert, a service that is gone or an overlay already up also refuses the
    // showing.
    if (!isValid() || !service_ || service_->showing_) return false;
    shown_ = true;
    for (auto& weak : service_->all_)
        if (auto ad = weak.lock(); ad.get() == this) {
            // The service shares ownership while the overlay is up, so the controller may drop its
            // pointer meanwhile. An interstitial starts with a countdown of 0 and can be closed at
            // once.
            service_->showing_ = ad;
            service_->countdown_ =
                kind_ == Kind::Rewarded ? service_->settings_.rewardedCountdown : 0.0f;
            service_->notify(ad, &Advert::onImpression);
        }
    return true;
}

void Advert::dispose() {
    // Just the flags change here. A queued load is dropped by the next answerDueLoads(), and an
    // overlay already up stays until it is closed.
    disposed_ = true;
    loading_ = false;
}

AdService::AdService(Engine& engine) : engine_(engine) {}
// Adverts the controllers still hold must not reach the service once it is gone.
AdService::~AdService() {
    // load() and show() test this pointer, so on a surviving advert they become harmless no-ops.
    for (auto& weak : all_)
        if (auto ad = weak.lock()) ad->service_ = nullptr;
}

std::shared_ptr<Advert> AdService::make(Advert::Kind kind, const std::string& placement) {
    std::shared_ptr<Advert> ad(new Advert(*this, kind, placement));
    // Dead entries are cleared on each creation, so all_ does not grow with the number of adverts
    // ever made.
    std::erase_if(all_, [](const std::weak_ptr<Advert>& w) { return w.expired(); });
    all_.push_back(ad);
    return ad;
}

std::shared_ptr<Advert> AdService::createInterstitial(const std::string& placement) {
    return make(Advert::Kind::Interstitial, placement);
}

std::shared_ptr<Advert> AdService::createRewarded(const std::string& placement) {
    return make(Advert::Kind::Rewarded, placement);
}

namespace {
// Member pointers cannot be used in a switch, hence the chain of comparisons. A new handler
// without a line here would be traced as "?"; onFailedToLoad has another signature and is traced
// by notifyError().
const char* notificationName(std::function<void()> Advert::*handler) {
    if (handler == &Advert::onLoaded) return "loaded";
    if (handler == &Advert::onImpression) return "impression";
    if (handler == &Advert::onClicked) return "clicked";
    if (handler == &Advert::onRewardValidated) return "reward_validated";
    if (handler == &Advert::onRewardNotValidated) return "reward_not_validated";
    if (handler == &Advert::onClosed) return "closed";
    if (handler == &Advert::onActivityDestroyed) return "activity_destroyed";
    return "?";
}

// A host that was set and has since been destroyed (or is about to be) silences the advert.
bool hostGone(const Ref<GameObject>& host, bool hasHost) {
    if (!hasHost) return false;
    GameObject* h = host.get();
    return !h || h->destroyRequested();
}
} // namespace

// Notifications run in the notification phase of the frame loop, only while the host lives.
// The posted call holds the advert, so a replaced advert's late notification still runs.
// Closing notifications still reach a disposed advert: controllers dispose on close.
void AdService::notify(const std::shared_ptr<Advert>& ad, std::function<void()> Advert::*handler) {
    // The handler is named by member pointer and read when the call runs, so one assigned or
    // replaced after posting is the one used.
    engine_.post([this, ad, handler] {
        bool closing = handler == &Advert::onClosed || handler == &Advert::onActivityDestroyed;
        if ((ad->disposed_ && !closing) || hostGone(ad->host_, ad->hasHost_)) return;
        // The trace line is written even when no handler is set.
        if (Trace* t = engine_.trace()) t->ad(ad->placement_, notificationName(handler));
        if (auto& fn = (*ad).*handler) fn();
    });
}

void AdService::notifyError(const std::shared_ptr<Advert>& ad, const std::string& error) {
    // The error text is copied into the call, since the caller's string may be gone by then.
    // Unlike in notify(), disposal silences this one without exception.
    engine_.post([this, ad, error] {
        if (ad->disposed_ || hostGone(ad->host_, ad->hasHost_)) return;
        if (Trace* t = engine_.trace()) t->ad(ad->placement_, "failed_to_load");
        if (ad->onFailedToLoad) ad->onFailedToLoad(error);
    });
}

HOST_HOT void AdService::update(float dt) {
    if (!pending_.empty()) answerDueLoads();
    // The tolerance absorbs the rounding of summed frame lengths (180 x 1/60 s is not 3 s).
    if (showing_ && countdown_ > 0.0f)
        countdown_ = countdown_ - dt > 1e-4f ? countdown_ - dt : 0.0f;
}

// Due adverts are first moved out of pending_ and answered afterwards, so the list is not touched
// by the answers while it is being filtered. Disposed adverts leave without an answer.
void AdService::answerDueLoads() {
    double now = engine_.clock().timePrecise();
    std::vector<std::shared_ptr<Advert>> due;
    std::erase_if(pending_, [&](const std::shared_ptr<Advert>& ad) {
        if (ad->disposed_) return true;
        if (ad->answerAt_ > now + 1e-6) return false;
        due.push_back(ad);
        return true;
    });
    for (auto& ad : due) {
        ad->loading_ = false;
        // A fill rate of 1 skips the draw and so leaves the device's random sequence untouched. At
        // 0.5 a draw of 0.49 fills and 0.5 does not; at 0 nothing fills, as unit() is never
        // negative.
        bool filled =
            settings_.fillRate >= 1.0f || engine_.device().random().unit() < settings_.fillRate;
        if (filled) {
            ad->loaded_ = true;
            notify(ad, &Advert::onLoaded);
        } else {
            notifyError(ad, "No fill");
        }
    }
}

void AdService::closeOverlay() {
    if (!showing_ || countdown_ > 0.0f) return;
    // The overlay is released before anything is posted. The posting order matters to controllers:
    // the reward result, then closed, then activity destroyed. Whether a reward validates is
    // decided by the settings at the close, not at the showing.
    std::shared_ptr<Advert> ad = std::move(showing_);
    showing_.reset();
    if (ad->kind_ == Advert::Kind::Rewarded)
        notify(ad, settings_.rewardValidates ? &Advert::onRewardValidated
                                             : &Advert::onRewardNotValidated);
    notify(ad, &Advert::onClosed);
    notify(ad, &Advert::onActivityDestroyed);
}

void AdService::clickOverlay() {
    // The overlay stays up, so several presses post several clicks.
    if (showing_) notify(showing_, &Advert::onClicked);
}

void AdService::destroyOverlayActivity() {
    if (!showing_) return;
    // Ignores the countdown and posts neither a reward result nor a close. A leftover countdown
    // does no harm, because show() sets it afresh.
    std::shared_ptr<Advert> ad = std::move(showing_);
    showing_.reset();
    notify(ad, &Advert::onActivityDestroyed);
}

// Centres the card and puts the close button 24 units in from its far corner. On a canvas of 1000
// by 2000 the card is 860 by 1400 at (70, 300) and the button sits at (786, 1556).
AdService::OverlayLayout AdService::overlayLayout(int w, int h) {
    Vec2 size = ui::canvasSize(w, h);
    OverlayLayout l{};
    l.w = size.x * 0.86f;
    l.h = size.y * 0.7f;
    l.x = (size.x - l.w) * 0.5f;
    l.y = (size.y - l.h) * 0.5f;
    l.closeW = l.closeH = 120.0f;
    l.closeX = l.x + l.w - l.closeW - 24.0f;
    l.closeY = l.y + l.h - l.closeH - 24.0f;
    return l;
}

// The overlay acts on the press: the dispatch consumes the pointer every frame the overlay is
// up, which also drops the held state, so the matching release of a press never shows.
AdService::OverlayTexts AdService::overlayTexts(bool rewarded, bool chinese) {
    // The two escaped bytes are a middle dot in UTF-8. The space after them also ends the escape,
    // which would otherwise swallow a following hex digit.
    if (chinese)
        return {rewarded ? "自家广告 \xC2\xB7 奖励" : "自家广告", "Tossaro",
                "扔出去，稳稳落下，别让它掉到地上！", "免费玩"};
    return {rewarded ? "House advert \xC2\xB7 reward" : "House advert", "Tossaro",
            "Throw it. Land it. Keep it off the floor!", "Play free"};
}

void AdService::handleOverlayInput(const Input& input, int w, int h) {
    if (!showing_ || !input.pointerPressed()) return;
    OverlayLayout l = overlayLayout(w, h);
    // The layout is in canvas units, so the pointer must be converted before the comparison.
    Vec2 p = ui::screenToCanvas(input.pointerPosition(), w, h);
    Rect close{l.closeX, l.closeY, l.closeW, l.closeH};
    Rect card{l.x, l.y, l.w, l.h};
    // The button lies inside the card and must be tested first, or closing would count as a click.
    // During the countdown a press on it does nothing at all; a press outside the card is ignored
    // too.
    if (close.contains(p))
        closeOverlay();
    else if (card.contains(p))
        clickOverlay();
}

// Counts an advert as live whoever holds it: a controller, the service or a posted notification.
size_t AdService::liveAdverts() const {
    return static_cast<size_t>(std::count_if(
        all_.begin(), all_.end(), [](const std::weak_ptr<Advert>& w) { return !w.expired(); }));
}

} // namespace host
