/*
 * Keeps the game's own account of what is sounding and passes each request on to the installed
 * output, if there is one. play() and playOneShot() note start or end times from the engine clock,
 * and isPlaying() compares them with that clock without asking the device.
 */
#include "host/audio/sound_source.hpp"

#include <algorithm>

#include "host/content/fields.hpp"
#include "host/loop/engine.hpp"
#include "host/services/trace.hpp"

namespace host {

namespace {
// Not owned here: an output must be uninstalled before it is destroyed, as MixerOutput does in its
// destructor.
AudioOutput* g_output = nullptr;
}

void setAudioOutput(AudioOutput* output) {
    g_output = output;
}
AudioOutput* audioOutput() {
    return g_output;
}

void SoundSource::visit(Fields& f) {
    f.field("label", label);
    f.field("clip", clip);
    f.field("loop", loop);
    f.field("volume", volume);
    f.field("playOnCreate", playOnCreate);
}

void SoundSource::onCreate() {
    engine().registerSound(this);
    if (playOnCreate) play();
}

void SoundSource::onDestroy() {
    stop();
    engine().unregisterSound(this);
}

double SoundSource::now() const {
    return engine().clock().timePrecise();
}

const std::string& SoundSource::traceName() const {
    return label.empty() ? gameObject().name : label;
}

void SoundSource::setVolume(float v) {
    volume = std::clamp(v, 0.0f, 1.0f);
    if (g_output) g_output->setVolume(*this, volume);
}

void SoundSource::play() {
    if (!clip) return;
    mainPlaying_ = true;
    mainStart_ = now();
    if (Trace* t = engine().trace()) t->sound(traceName(), clip->name);
    if (g_output) g_output->play(*this, *clip, volume, loop);
}

void SoundSource::stop() {
    mainPlaying_ = false;
    oneShotEnds_.clear();
    if (g_output) g_output->stop(*this);
}

void SoundSource::playOneShot(const SoundClipPtr& c, float volumeScale) {
    if (!c) return;
    double t = now();
    // Ended one-shots are dropped here because isPlaying() is const and cannot do it; otherwise
    // the list would grow with each shot.
    std::erase_if(oneShotEnds_, [t](double end) { return end <= t; });
    oneShotEnds_.push_back(t + c->seconds);
    if (Trace* tr = engine().trace()) tr->sound(traceName(), c->name);
    if (g_output) g_output->playOneShot(*this, *c, std::clamp(volume * volumeScale, 0.0f, 1.0f));
}

bool SoundSource::isPlaying() const {
    double t = now();
    // mainPlaying_ stays set after the clip runs out, so the time decides: a 0.5 s clip started at
    // 10.0 reports false from 10.5. A looping clip has no such end.
    if (mainPlaying_ && clip && (loop ? clip->seconds > 0 : t < mainStart_ + clip->seconds))
        return true;
    return std::any_of(oneShotEnds_.begin(), oneShotEnds_.end(),
                       [t](double end) { return t < end; });
}

} // namespace host
