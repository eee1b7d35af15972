/*
 * Keeps one global core that runs registered systems in the order they were added. Each RunFrame
 * measures the frame, either by wall clock or by counted steps, and turns a change of the pause
 * flag into a GamePause message. It then advances the fixed clock and updates every system under
 * its own profiling event. The fixed-step systems run together, just before the first of them
 * would take its turn. Run brackets the frames between Start and a reverse-order Shutdown.
 */
#include "core/EngineCore.h"

#include <exception>

#include "core/Assert.h"
#include "core/ConfigFile.h"
#include "core/GamePause.h"
#include "core/MessageSystem.h"
#include "core/ProfileEvent.h"

namespace SD {
namespace {
// Set by CreateInstance; the destructor clears it only when it still points at that core.
Core* g_core = nullptr;
}

Core* Core::CreateInstance() {
    g_core = new Core();
    return g_core;
}

Core* Core::GetInstance() { return g_core; }

double Core::GetTime() {
    if (!g_core) return 0.0;
    return g_core->clockHeld_ ? g_core->heldTime_ : g_core->Now();
}

double Core::GetWorldTime() {
    if (!g_core) return 0.0;
    // Paused at 10 s and resumed at 13 s, pausedFor_ is 3, so a GetTime of 15 reads 12; during the
    // pause it stays at 10 less the earlier pauses.
    const double now = g_core->previousPaused_ ? g_core->pausedSince_ : GetTime();
    return now - g_core->pausedFor_;
}

double Core::Now() { return frameStep_ > 0.0 ? gameTime_ : clock_.GetTime(); }

void Core::HoldClock(bool hold) {
    // Only the start of a hold reads the clock; holding again while held keeps the first reading.
    if (hold && !clockHeld_) heldTime_ = Now();
    clockHeld_ = hold;
}

void Core::CountFrameSteps(double step) {
    QV_ASSERT(step > 0.0, "a frame step is some time");
    frameStep_ = step;
}

Core::Core() = default;

Core::~Core() {
    for (ISystem* system : owned_) delete system;
    if (g_core == this) g_core = nullptr;
}

void Core::AddSystem(ISystem* system, bool owned) {
    if (!system) return;
    if (system->TakesFixedSteps()) {
        // Taken before the push, this is the index the first fixed system gets in systems_.
        if (fixedSystems_.empty()) firstFixed_ = systems_.size();
        fixedSystems_.push_back(system);
    }
    systems_.push_back(system);
    if (owned) owned_.push_back(system);
}

void Core::Configure(ConfigFile& config) {
    for (ISystem* system : systems_) {
        config.SetSection(system->GetName());
        system->ReadConfig(config);
    }
}

void Core::Start() {
    for (ISystem* system : systems_) system->Initialize();
}

double Core::MeasureFrame() {
    if (frameStep_ > 0.0) {
        discountFrame_ = false;
        gameTime_ += frameStep_;
        return frameStep_;
    }
    const double start = clock_.GetTime();
    // The first frame or a discounted one counts one fixed step. A 3 s stall counts 1.0, and a
    // negative or NaN gap counts 0.
    double measured = frameCount_ == 1 || discountFrame_ ? FixedSteps::kStep : start - frameStart_;
    frameStart_ = start;
    discountFrame_ = false;
    if (measured > kLongestFrame) measured = kLongestFrame;
    if (!(measured > 0.0)) measured = 0.0;
    return measured;
}

void Core::RunFrame() {
    ++frameCount_;
    frameTimer_.Restart();
    frameTime_ = MeasureFrame();
    // Each frame weighs 0.1, so older frames fade over some ten frames.
    smoothedFrameTime_ = 0.1 * frameTime_ + 0.9 * smoothedFrameTime_;
    double dt = frameTime_;

    if (previousPaused_ != paused_) {
        if (paused_)
            pausedSince_ = Now();
        else
            pausedFor_ += Now() - pausedSince_;
        // The world's clock reads the pause flag the frame acts on: set before the handlers run,
        // so that a resume's handler reads it going on from where the pause began.
        previousPaused_ = paused_;
        GamePause message(paused_);
        Message_System::GetInstance()->SendMessage(message);
    }
    // Paused frames give the systems and the fixed clock no time, though frameTime_ keeps the
    // measured value.
    if (paused_) dt = 0.0;
    const int steps = fixedSteps_.Advance(dt);

    // Each system keeps its profiling event from frame to frame; the name is copied afresh
    // into the capacity it already has.
    const size_t count = systems_.size();
    // Only grows; events past the system count stay unused.
    if (profileEvents_.size() < count) profileEvents_.resize(count, ProfileEvent(std::string()));
    for (size_t i = 0; i < count; ++i) {
        // With no steps due this frame, the fixed systems are skipped, and the rest still update.
        if (i == firstFixed_ && steps > 0 && !fixedSystems_.empty()) {
            ProfileScope scope(fixedEvent_);
            RunFixedSteps(steps, fixedSystems_);
        }
        ISystem* system = systems_[i];
        const char* name = system->GetName();
        profileEvents_[i].name.assign(name ? name : "");
        ProfileScope scope(profileEvents_[i]);
        system->Update(static_cast<float>(dt));
    }

    frameTimer_.WaitForFrame();
    if (IFrameObserver* observer = frameObserver_.Installed()) observer->AfterFrame(*this);
}

void Core::Run() {
    try {
        Start();
        while (!quit_) RunFrame();
        if (IFrameObserver* observer = frameObserver_.Installed()) observer->BeforeShutdown(*this);
    } catch (...) {
        Shutdown();
        throw;
    }
    Shutdown();
}

void Core::Shutdown() {
    std::exception_ptr first;
    // The first exception is kept and the others dropped, so every system still shuts down.
    for (auto it = systems_.rbegin(); it != systems_.rend(); ++it) {
        try {
            (*it)->Shutdown();
        } catch (...) {
            if (!first) first = std::current_exception();
        }
    }
    if (first) std::rethrow_exception(first);
}

}  // namespace SD
