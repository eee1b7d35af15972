/*
 * Runs the game-state lifecycle as a phase machine advanced one step per Update. Requests only set
 * pending_; the machine notices the difference from current_ while running, transitions out,
 * unloads, and then loads the pending state, or quits the core when pending is null. A file-wide
 * pointer names the latest manager, and the play-state query and the static ChangeLevel both go
 * through it.
 */
#include "runtime/GameStateManager.h"

#include "core/ConfigFile.h"
#include "core/EngineCore.h"
#include "core/Logger.h"
#include "core/MessageIds.h"
#include "core/MessageSystem.h"
#include "engine/ChangeActiveState.h"
#include "engine/Factory.h"
#include "engine/Level.h"
#include "engine/ObjectCreated.h"
#include "engine/PlayStateQuery.h"
#include "runtime/Input.h"

namespace SD {
namespace {

// The most recently constructed manager; only that manager's destructor clears it.
GameStateManager_* g_manager = nullptr;

// The engine asks the one manager, the one made last: a run's manager may still exist while the
// next run makes its own.
class OneManagerPlayState : public IPlayStateQuery {
public:
    uint32_t CurrentPlayState() const override {
        // With no manager, the engine sees Play.
        return g_manager ? static_cast<uint32_t>(g_manager->GetPlayState()) : kPlayStatePlay;
    }
};
OneManagerPlayState g_playStateQuery;

}  // namespace

GameStateManager_::GameStateManager_() {
    g_manager = this;
    SetPlayStateQuery(&g_playStateQuery);
}

GameStateManager_::~GameStateManager_() {
    for (Level* level : levels_) delete level;
    // An older manager destroyed after a newer one was made leaves the newer one's registration in
    // place.
    if (g_manager == this) {
        g_manager = nullptr;
        RemovePlayStateQuery(&g_playStateQuery);
    }
}

GameStateManager_* GameStateManager_::GetInstance() { return g_manager; }

void GameStateManager_::ReadConfig(ConfigFile& config) {
    // The default is the current state's name, so an absent key re-selects what is already
    // current. The warning appears only for a name that is neither registered nor "Quit";
    // ChangeLevelTo has already cleared pending for "Quit".
    std::string starting = config.GetString("StartingLevel", current_ ? current_->GetName() : std::string());
    if (starting.empty() || ChangeLevelTo(starting) || starting == "Quit") return;
    SD_WARNING(Debug::kLogData, "%s: [%s] StartingLevel=%s names no game state; %s is used",
               config.GetFullPath().c_str(), config.GetSection().c_str(), starting.c_str(),
               pending_ ? pending_->GetName().c_str() : "none");
}

void GameStateManager_::Initialize() {
    Message_System* messages = Message_System::GetInstance();
    messages->RegisterHandler(MessageIds::QuitRequest, this, &GameStateManager_::OnQuitRequest);
    messages->RegisterHandler(MessageIds::ObjectCreated, this, &GameStateManager_::OnObjectCreated);
}

void GameStateManager_::Shutdown() {
    // Load runs in the kLoad step, so only kEnter through kUnused hold a loaded state; idle, load
    // and quit have nothing to unload.
    if (current_ && phase_ >= kEnter && phase_ <= kUnused) {
        current_->Unload();
        current_->DestroyObjects();
    }
    Message_System* messages = Message_System::GetInstance();
    messages->RemoveHandlerOf(MessageIds::ObjectCreated, this);
    messages->RemoveHandlerOf(MessageIds::QuitRequest, this);
}

// Each call takes one step, so a change spans several frames: idle adopts pending, load loads,
// enter and exit repeat until their transition reports 1.
void GameStateManager_::Update(float dt) {
    switch (phase_) {
        case kIdle:
            // With no pending state, the manager stays idle.
            current_ = pending_;
            if (current_) phase_ = kLoad;
            break;
        case kLoad:
            current_->Load();
            current_->Initialize();
            // The seconds of loading are no part of the state's time on screen, and a key pressed
            // while it loaded, before it was seen, does not act on it.
            if (Core* core = Core::GetInstance()) core->DiscountFrameTime();
            if (Input_* input = Input_::GetInstance()) input->HoldOverKeys();
            phase_ = kEnter;
            break;
        case kEnter:
            if (current_->TransitionIn(dt) == 1) {
                current_->OnEntered();
                phase_ = kRun;
            }
            break;
        case kRun:
            current_->Update(dt);
            // A zero step marks a paused frame. UpdatePaused gets the core's real frame time
            // instead, or 0 without a core.
            if (dt == 0.0f) {
                Core* core = Core::GetInstance();
                current_->UpdatePaused(core ? static_cast<float>(core->GetFrameTime()) : 0.0f);
            } else {
                current_->UpdateRunning(dt);
            }
            // Compared by pointer: asking for the current state's name again causes no exit, while
            // Quit's null does.
            if (pending_ != current_) {
                current_->BeginExit();
                phase_ = kExit;
            }
            break;
        case kExit:
            if (current_->TransitionOut(dt) == 1) {
                current_->OnExited();
                current_->Unload();
                current_->DestroyObjects();
                previous_ = current_;
                current_ = pending_;
                // A null pending state leads to kQuit, which asks the core to quit and returns to
                // idle. Idle then stays put until some state becomes pending.
                phase_ = current_ ? kLoad : kQuit;
            }
            break;
        case kQuit:
            if (Core* core = Core::GetInstance()) core->Quit();
            phase_ = kIdle;
            break;
        default:
            break;
    }
}

void GameStateManager_::RegisterLevel(Level* state, const std::string& name) {
    if (!state) return;
    // Names are not checked for duplicates; FindLevel returns the first state registered under a
    // name.
    state->SetName(FiledName(name));
    levels_.push_back(state);
}

Level* GameStateManager_::FindLevel(const std::string& name) const {
    for (Level* level : levels_)
        if (level->GetName() == name) return level;
    return nullptr;
}

Level* GameStateManager_::ChangeLevelTo(const std::string& name) {
    if (Level* level = FindLevel(name)) {
        pending_ = level;
        return level;
    }
    // "Quit" acts only when no state is registered under that name, since the lookup comes first.
    if (name == "Quit") pending_ = nullptr;
    return nullptr;
}

Level* GameStateManager_::ChangeLevel(const std::string& name) {
    return g_manager ? g_manager->ChangeLevelTo(name) : nullptr;
}

void GameStateManager_::Quit() { pending_ = nullptr; }

void GameStateManager_::SetPlayState(int32_t playState) {
    int32_t old = playState_;
    playState_ = playState;
    // Handlers receive the message while the core's pause flag still has its old value.
    ChangeActiveState message(playState, old);
    Message_System::GetInstance()->SendMessage(message);
    Core* core = Core::GetInstance();
    if (!core) return;
    if (playState == kPlay)
        core->SetPaused(false);
    else if (playState == kPause || playState == kDevPause)
        core->SetPaused(true);
}

void GameStateManager_::AddObjectToCurrentLevel(GameObject* object) {
    // Objects created while there is no current state are not recorded anywhere.
    if (current_ && object) current_->AddObject(object);
}

void GameStateManager_::RemoveObjectFromCurrentLevel(GameObject* object) {
    if (current_) current_->RemoveObject(object);
}

void GameStateManager_::OnQuitRequest(IMessage*) { Quit(); }

void GameStateManager_::OnObjectCreated(IMessage* message) {
    // The type is checked before the downcast.
    if (message && message->GetType() == MessageIds::ObjectCreated)
        AddObjectToCurrentLevel(static_cast<ObjectCreated*>(message)->object);
}

}  // namespace SD
