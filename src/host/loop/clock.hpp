#pragma once
// The game clock. Game time advances by the frame length times the time scale;
// physics runs in fixed steps of 0.02 s from an accumulator kept in double
// precision so that step counts never drift.

#include <cstdint>

namespace host {

class Clock {
public:
    static constexpr double kFixedStep = 0.02;     // seconds
    static constexpr double kMaxFrame = 1.0 / 3.0; // longest real frame that counts, seconds

    /// Game time since the run started, seconds. Inside a fixed step, the time of that step: it
    /// advances by the fixed step from one step to the next, also within one frame.
    float time() const { return static_cast<float>(inFixedStep_ ? fixedTime_ : time_); }
    double timePrecise() const { return inFixedStep_ ? fixedTime_ : time_; }
    /// Length of the current frame in game seconds; inside a fixed step, the fixed step length.
    float deltaTime() const {
        return static_cast<float>(inFixedStep_ ? kFixedStep * (timeScale_ > 0 ? 1.0 : 0.0)
                                               : delta_);
    }
    /// Length of the current frame in real seconds, whatever the time scale (overlays, menus).
    float unscaledDeltaTime() const { return static_cast<float>(realDelta_); }
    float fixedDeltaTime() const { return static_cast<float>(kFixedStep); }
    float timeScale() const { return static_cast<float>(timeScale_); }
    void setTimeScale(float scale) { timeScale_ = scale < 0.0f ? 0.0 : scale; }
    int targetFrameRate() const { return targetFrameRate_; }
    void setTargetFrameRate(int fps) { targetFrameRate_ = fps; }
    /// Number of the current frame (the first frame is 0); frames completed between frames.
    uint64_t frameCount() const { return frame_; }
    bool inFixedStep() const { return inFixedStep_; }

    /// Starts a frame of the given real length; returns the number of fixed steps it owes.
    int advance(double realSeconds) {
        double real = realSeconds < kMaxFrame ? realSeconds : kMaxFrame;
        if (real < 0) real = 0;
        realDelta_ = real;
        delta_ = real * timeScale_;
        time_ += delta_;
        accumulator_ += delta_;
        int steps = 0;
        // The epsilon absorbs binary rounding of frame lengths such as 1/60.
        while (accumulator_ + 1e-9 >= kFixedStep) {
            accumulator_ -= kFixedStep;
            ++steps;
        }
        return steps;
    }
    void endFrame() { ++frame_; }
    /// Starts the fixed-step pattern afresh (a scene load), so a scene's steps fall on the same
    /// frames however long the run has lasted.
    void resetStepPhase() {
        accumulator_ = 0.0;
        fixedTime_ = time_;
    }
    void setInFixedStep(bool on) { inFixedStep_ = on; }
    /// Enters the next fixed step of the frame: its time is the last step's plus the step.
    void beginFixedStep() {
        fixedTime_ += kFixedStep;
        inFixedStep_ = true;
    }

private:
    double time_ = 0.0;
    double delta_ = 0.0;
    double realDelta_ = 0.0;
    double accumulator_ = 0.0;
    double fixedTime_ = 0.0; // time of the last fixed step
    double timeScale_ = 1.0;
    int targetFrameRate_ = -1;
    uint64_t frame_ = 0;
    bool inFixedStep_ = false;
};

} // namespace host
