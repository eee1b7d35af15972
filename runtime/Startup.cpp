#include "runtime/Startup.h"

#include <algorithm>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/ConfigFile.h"
#include "core/ConfigVars.h"
#include "core/CrashHandler.h"
#include "core/EngineCore.h"
#include "core/FixedSteps.h"
#include "core/Logger.h"
#include "core/MessageSystem.h"
#include "core/RTTI.h"
#include "core/Random.h"
#include "core/RunFailures.h"
#include "core/Timer.h"
#include "core/WorkerPool.h"
#include "engine/ComponentManager.h"
#include "engine/Factory.h"
#include "engine/Level.h"
#include "engine/LevelLayerManager.h"
#include "engine/LuaComponentManager.h"
#include "engine/ScriptBindings.h"
#include "engine/ScriptHost.h"
#include "engine/ScriptWatchdog.h"
#include "engine/Transformer.h"
#include "platform/os/Clock.h"
#include "platform/os/Dialogs.h"
#include "platform/os/Random.h"
#include "platform/tweak/TweakBar.h"
#include "platform/window/MessageIds.h"
#include "platform/window/Screen.h"
#include "runtime/GameStateManager.h"
#include "runtime/Input.h"
#include "runtime/InterpolatorSystem.h"
#include "runtime/Kinect.h"
#include "runtime/Registration.h"
#include "runtime/RuntimeScriptBindings.h"
#include "runtime/SplineSystem.h"
#include "runtime/Window.h"

namespace SD {
namespace {

constexpr int kLargestWindowSize = 16384;
constexpr int kLargestObjectPool = 1 << 20;

// The systems start-up builds itself; the core owns and deletes them.
struct OwnedSystems {
    Input_* input = nullptr;
    Window_* window = nullptr;
    GameStateManager_* states = nullptr;
    Factory_* factory = nullptr;
};

// The script objects' manager comes into being with the script host, after the systems are
// added; this place in the update order hands each frame to whichever manager is open.
class ScriptObjectsUpdate : public ISystem {
public:
    const char* GetName() const override { return "LuaComponentManager"; }
    void Update(float dt) override {
        if (LuaComponentManager* manager = LuaComponentManager::GetInstance()) manager->Update(dt);
    }
};

// One of the runtime's own systems: its name among the systems' places and its maker. The
// runtime's systems run in the order they are listed here; the supplied ones find their places
// among them.
struct OwnSystem {
    const char* name;
    std::function<ISystem*()> make;
    bool ownedByCore;
};

std::vector<OwnSystem> OwnSystems(OwnedSystems& owned, const WindowSettings& window, int totalObjects) {
    return {
        {"MessageSystem", [] { return Message_System::GetInstance(); }, false},
        {"Input", [&owned] { return owned.input = new Input_(); }, true},
        {"Window",
         [&owned, &window] {
             return owned.window = new Window_(window.title, static_cast<uint32_t>(window.width),
                                               static_cast<uint32_t>(window.height), window.windowFullScreen,
                                               platform::show::kNormal);
         },
         true},
        {"SplineSystem", [] { return &Spline_System::GetInstance(); }, false},
        {"InterpolatorSystem", [] { return &InterpolatorSystem::GetInstance(); }, false},
        {"Kinect", [] { return new Kinect_(); }, true},
        {"ComponentManager", [] { return new ComponentManager_(); }, true},
        // Script-driven objects are updated right after the components.
        {"LuaComponentManager", [] { return new ScriptObjectsUpdate(); }, true},
        {"GameStateManager", [&owned] { return owned.states = new GameStateManager_(); }, true},
        {"Transformer", [] { return new Transformer_(); }, true},
        {"Factory",
         [&owned, totalObjects] { return owned.factory = new Factory_(static_cast<uint32_t>(totalObjects)); }, true},
        {"LevelLayerManager", [] { return new LevelLayerManager(); }, true},
    };
}

// The runtime's systems in their listed order, and the supplied ones where they placed themselves.
std::vector<std::string> UpdateOrder(const std::vector<OwnSystem>& own, const Registrations& supplied,
                                     std::string& error) {
    std::vector<PlacedSystem> places;
    for (size_t i = 0; i < own.size(); ++i) {
        places.push_back(PlacedSystem{own[i].name, {}});
        if (i > 0) places.back().place.after.push_back(own[i - 1].name);
    }
    for (PlacedSystem& system : supplied.SuppliedSystemPlaces()) places.push_back(std::move(system));
    return OrderSystems(places, error);
}

// Makes and adds the systems in their update order; singletons are not owned by the core. With
// no order to be had, nothing is made and the result says why.
std::string AddSystems(Core& core, const WindowSettings& window, int totalObjects, const Registrations& supplied,
                       OwnedSystems& owned) {
    const std::vector<OwnSystem> own = OwnSystems(owned, window, totalObjects);
    std::string error;
    for (const std::string& name : UpdateOrder(own, supplied, error)) {
        auto mine = std::find_if(own.begin(), own.end(), [&](const OwnSystem& s) { return name == s.name; });
        if (mine == own.end())
            supplied.AddSuppliedSystem(core, name);
        else
            core.AddSystem(mine->make(), mine->ownedByCore);
    }
    return error;
}

// Ends a headless run at its bound: the loop stops after the frame that reaches it, so a bound
// of N frames runs N frames, and the state manager's shutdown unloads the running state as it
// does on any other quit. The driver of the run, if any, sees every frame first. Every run has
// one: it counts the objects alive and takes the game's account of its world for the summary.
class RunBound : public IFrameObserver {
public:
    RunBound(const RunOptions& options, const Factory_& factory, const Registrations& registrations,
             RunSummary& summary)
        : options_(options), factory_(factory), registrations_(registrations), summary_(summary) {}
    void AfterFrame(Core& core) override {
        if (options_.afterFrame) options_.afterFrame(core.GetFrameCount());
        if ((options_.maxFrames != 0 && core.GetFrameCount() >= options_.maxFrames) ||
            (options_.maxSeconds > 0.0 && wall_.GetTime() >= options_.maxSeconds))
            core.Quit();
    }
    // Shutdown destroys every object, so the counts are taken before it.
    void BeforeShutdown(Core&) override {
        const ObjectPool& pool = factory_.GetPool();
        summary_.objectsAlive = pool.GetLiveCount();
        summary_.objectsPeak = pool.GetPeakCount();
        summary_.objectPool = pool.GetCapacity();
        summary_.world = registrations_.ReportWorld();
    }

private:
    RunOptions options_;
    const Factory_& factory_;
    const Registrations& registrations_;
    RunSummary& summary_;
    Stopwatch wall_;  // a bound in seconds is wall-clock time, whatever clock the frames count on
};

std::string RunningStateName(const GameStateManager_& states) {
    const Level* level = states.GetCurrentLevel() ? states.GetCurrentLevel() : states.GetPreviousLevel();
    return level ? level->GetName() : std::string();
}

// Takes down what every run starts, in the order it depends on.
RunSummary EndRun(RunSummary summary, std::unique_ptr<Core> core, std::unique_ptr<ConfigFile> config,
                  std::unique_ptr<Debug::GlobalLogger> logger) {
    config.reset();
    core.reset();
    logger.reset();
    RTTIClassRegistry::Destroy();
    return summary;
}

}  // namespace

WindowSettings ReadWindowSettings(ConfigFile& config, int screenWidth, int screenHeight,
                                  const std::string& defaultTitle) {
    WindowSettings s;
    config.SetSection("Window");
    s.title = config.GetString("Name", defaultTitle);
    // A window's frame added to a huge size overflows: anything but 1 to the largest takes the
    // default.
    const NumberRange size = NumberRange::Between(1, kLargestWindowSize, OutOfRange::kRefuse);
    s.width = config.GetInt("Width", 1280, size);
    s.height = config.GetInt("Height", 800, size);
    const char* modes[] = {"true", "fake", "false"};
    const std::string fullScreen = config.GetChoice("Fullscreen", "false", modes, 3);
    if (fullScreen == "true" || fullScreen == "fake") {
        s.width = screenWidth;
        s.height = screenHeight;
        s.windowFullScreen = true;
        s.deviceFullScreen = fullScreen == "true";
    }
    return s;
}

RunSummary RunProgram(const RunOptions& options) {
    RunSummary summary;
    InstallCrashHandler();
    RTTIClassRegistry::Create();
    auto logger = std::make_unique<Debug::GlobalLogger>();
    WorkerPool::GetInstance().Start();

    platform::crt_srand(options.seed ? *options.seed : platform::TickCount());
    SeedRandom();

    std::unique_ptr<Core> core(Core::CreateInstance());
    ForgetNotedFailures();
    ForgetScriptStops();
    auto config = std::make_unique<ConfigFile>();
    Registrations& registrations = StartupRegistrations();
    const std::string unusable = config->WhyUnusable();
    if (!unusable.empty() && !registrations.ConfigurationNeeds().empty()) {
        // The program finds its data through the file: on defaults it would load nothing.
        summary.error = config->GetFullPath() + " " + unusable + ": it names " + registrations.ConfigurationNeeds() +
                        "; nothing runs without it";
        SD_WARNING(Debug::kLogError, "%s", summary.error.c_str());
        return EndRun(summary, std::move(core), std::move(config), std::move(logger));
    }
    if (!config->IsReadable())
        SD_WARNING(Debug::kLogError, "%s %s: every setting takes its default", config->GetFullPath().c_str(),
                   unusable.c_str());
    // Without a setting that says where its data is, the program would run on without that data.
    for (const Registrations::RequiredSetting& required : registrations.RequiredSettings()) {
        config->SetSection(required.section);
        if (!config->GetString(required.key, "").empty()) continue;
        summary.error = config->GetFullPath() + " [" + required.section + "] " + required.key +
                        (config->Holds(required.key) ? " is empty" : " is missing") + ": it names " + required.what +
                        "; nothing runs without it";
        SD_WARNING(Debug::kLogError, "%s", summary.error.c_str());
        return EndRun(summary, std::move(core), std::move(config), std::move(logger));
    }

    WindowSettings window =
        ReadWindowSettings(*config, platform::ScreenWidth(), platform::ScreenHeight(), registrations.ProgramName());

    // The persisted variables live in the application-data folder; without one there is
    // nowhere to keep them, so they are neither read nor written.
    std::optional<std::string> varsPath = ConfigVarsPath();
    ConfigVars vars;
    if (varsPath) vars.Load(*varsPath);

    config->SetSection("Factory");
    // A pool no memory could hold, or none at all, takes the default.
    const int totalObjects =
        config->GetInt("TotalObjects", 10000, NumberRange::Between(1, kLargestObjectPool, OutOfRange::kRefuse));
    registrations.LogRefusedSupplies();
    OwnedSystems systems;
    summary.error = AddSystems(*core, window, totalObjects, registrations, systems);
    if (!summary.error.empty()) {
        SD_WARNING(Debug::kLogError, "No system runs: %s", summary.error.c_str());
        return EndRun(summary, std::move(core), std::move(config), std::move(logger));
    }

    AddRuntimeScriptClasses();
    OpenScripting(*config);

    platform::tweak::WindowSize(window.width, window.height);
    platform::ShowCursor(false);
    registrations.HandWindow(*systems.window, window);

    registrations.RegisterComponents(*systems.factory);
    registrations.RegisterLevels(*systems.states);

    core->Configure(*config);

    config->SetSection("FrameRateController");
    bool limit = config->GetBool("limit_frame_rate", false);
    // 0 turns the limiter off; a rate beyond a thousand would as good as turn it off unasked, and
    // one under a frame a second would make every frame longer than the stall a frame is cut to.
    const float fps = config->GetFloatOffOrBetween("fps", 60.0f, 1, 1000);
    const double rate = limit ? fps : 0.0;
    // Counted in steps, a frame is what it would be on a machine that keeps the rate; without a
    // limit, one simulation step.
    const double step = rate > 0.0 ? 1.0 / rate : FixedSteps::kStep;
    if (options.clock != FrameClock::kWall) core->CountFrameSteps(step);
    if (options.clock == FrameClock::kWall) core->GetFrameTimer().SetFrameRate(rate);
    if (options.clock == FrameClock::kPacedSteps) core->GetFrameTimer().SetFrameRate(1.0 / step);

    // Developer keys stay off whatever the configuration says, unless the run asks for them.
    systems.input->SetDevKeysEnabled(options.developerKeys);
    registrations.ChooseFirstState(*systems.states);
    // Every setting has been read by now.
    config->ReportDamage();

    RunBound bound(options, *systems.factory, registrations, summary);
    core->SetFrameObserver(&bound);
    try {
        core->Run();
        summary.clean = true;
    } catch (const std::exception& e) {
        summary.error = e.what();
    } catch (...) {
        summary.error = "unknown exception";
    }
    core->RemoveFrameObserver(&bound);
    // However far it went, a run that lost what a person made, or went without data it needed,
    // did not do what it was asked.
    const std::string failure = NotedFailure();
    if (summary.clean && !failure.empty()) {
        summary.clean = false;
        summary.error = failure;
    }
    summary.frames = core->GetFrameCount();
    summary.state = RunningStateName(*systems.states);
    summary.drawCalls = registrations.CountDrawCalls();
    summary.sound = registrations.ReportSound();
    summary.stoppedScript = StoppedScript();

    if (varsPath) vars.Save(*varsPath);
    CloseScripting();
    return EndRun(summary, std::move(core), std::move(config), std::move(logger));
}

}  // namespace SD
