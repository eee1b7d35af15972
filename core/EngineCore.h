#pragma once
// The engine core: owns the systems in update order and runs the frame.
#include <cstddef>
#include <vector>

#include "core/FixedSteps.h"
#include "core/ProfileEvent.h"
#include "core/System.h"
#include "core/Timer.h"
#include "platform/Seam.h"
#include "platform/TestProbe.h"

namespace SD {

class ConfigFile;
class Core;

// What the layer that starts a run hears after every frame: the runtime ends a bounded run
// there and hands each frame to whoever drives the game from outside.
class IFrameObserver {
public:
    virtual ~IFrameObserver() = default;
    virtual void AfterFrame(Core& core) = 0;
    // After the last frame, before any system shuts down: the world as the run left it.
    virtual void BeforeShutdown(Core& core) { (void)core; }
};

// A frame's time is the wall-clock time from the start of the frame before it, so game time keeps
// pace with the wall clock at any frame rate: a timed screen lasts its seconds at two frames a
// second as at sixty. Counting frame steps instead, every frame is the same game time however long
// it takes, and GetTime answers the game's own clock: a run without a player (headless) then does
// the same in the same frames on any machine under any load. The systems that simulate step on
// the fixed clock within that time.
class Core {
public:
    // The frame time read before the first frame.
    static constexpr double kDefaultFrameTime = 0.016;
    // A frame counts at most this long: a longer one is a stall (a debugger, a dragged window),
    // not a slow frame, and would only make the simulation catch up on time no one saw.
    static constexpr double kLongestFrame = 1.0;

    // Allocates the one core and publishes it; GetInstance returns it until it is destroyed.
    static Core* CreateInstance();
    static Core* GetInstance();
    // Seconds since the core was constructed (0 when there is none); runs through pauses. While
    // the core counts frame steps, the game time up to the end of the running frame.
    static double GetTime();
    // The world's clock: GetTime less the pauses. It stands still from the frame a pause begins
    // (the first whose systems get no time) to the frame it ends, so what a component times by it
    // keeps its place through a pause and goes on from there (0 when there is no core).
    static double GetWorldTime();

    Core();
    ~Core();  // deletes the owned systems in the order they were added
    Core(const Core&) = delete;
    Core& operator=(const Core&) = delete;

    const char* GetName() const { return "Core"; }

    void AddSystem(ISystem* system, bool owned);
    void Configure(ConfigFile& config);
    void Start();
    void RunFrame();
    // From the next frame on, each frame counts `step` seconds (more than 0) and GetTime answers
    // the sum of the frames' time, from 0 before the first: the wall clock is left unread (the
    // frame timer still waits as it is set). Called before the run starts.
    void CountFrameSteps(double step);
    // Start, frames until quit, Shutdown; Shutdown runs also when an exception leaves the loop.
    void Run();
    // Every system's Shutdown in reverse update order; one that throws does not stop the others
    // (the first exception is rethrown once all have run).
    void Shutdown();

    // The last frame's time, also while paused (when the systems get 0).
    double GetFrameTime() const { return frameTime_; }
    // The frame time evened out over some ten frames, for readings such as a frame rate shown.
    double GetSmoothedFrameTime() const { return smoothedFrameTime_; }
    // The time the running frame takes is no game time: the next frame counts one fixed step.
    // The state manager calls it on the frame that loads a state, whose seconds of loading no
    // one plays through.
    void DiscountFrameTime() { discountFrame_ = true; }
    unsigned long GetFrameCount() const { return frameCount_; }
    void Quit() { quit_ = true; }
    bool IsPaused() const { return paused_; }
    void SetPaused(bool paused) { paused_ = paused; }
    Timer& GetFrameTimer() { return frameTimer_; }
    // While held, GetTime answers the time read when the hold began and leaves the clock alone,
    // so the worker threads of a parallel phase may all read it. Main thread only.
    void HoldClock(bool hold);
    // Told after every frame; it must outlive the run. A seam (docs/seams.md): while one is set
    // another is refused, and null too; the one set removes itself.
    bool SetFrameObserver(IFrameObserver* observer) { return frameObserver_.Install(observer); }
    void RemoveFrameObserver(IFrameObserver* observer) { frameObserver_.Remove(observer); }

private:
    friend struct platform::TestProbe<Core>;

    double MeasureFrame();
    double Now();

    std::vector<ISystem*> systems_;
    std::vector<ISystem*> fixedSystems_;  // those that take fixed steps, in update order
    size_t firstFixed_ = 0;               // where the fixed steps run in the update order
    std::vector<ISystem*> owned_;
    std::vector<ProfileEvent> profileEvents_;  // one per system, in update order, reused every frame
    double frameTime_ = kDefaultFrameTime;
    double smoothedFrameTime_ = kDefaultFrameTime;
    double frameStart_ = 0.0;
    bool discountFrame_ = false;
    double frameStep_ = 0.0;  // the time every frame counts; 0: measured on the wall clock
    double gameTime_ = 0.0;   // the frames' time summed while they count steps
    FixedSteps fixedSteps_;
    ProfileEvent fixedEvent_{"FixedSteps"};
    bool quit_ = false;
    bool paused_ = false;
    bool previousPaused_ = false;  // the pause the running frame acts on
    double pausedSince_ = 0.0;     // the clock when that pause began
    double pausedFor_ = 0.0;       // the seconds of the pauses that have ended
    unsigned long frameCount_ = 0;
    platform::Seam<IFrameObserver> frameObserver_{"SD::IFrameObserver"};
    Stopwatch clock_;
    bool clockHeld_ = false;
    double heldTime_ = 0.0;
    Timer frameTimer_;
};

}  // namespace SD
