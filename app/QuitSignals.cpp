#include "app/QuitSignals.h"

#include <signal.h>

#include <atomic>

#include "engine/ScriptWatchdog.h"
#include "platform/window/CloseRequest.h"

namespace QV {
namespace {

constexpr int kQuitSignals[] = {SIGINT, SIGTERM, SIGHUP};

// A hang-up the game was started to ignore (nohup) stays ignored: it is to outlive its terminal.
bool g_hangUpIgnored = false;

bool Handled(int signal) { return signal != SIGHUP || !g_hangUpIgnored; }

// The first quit signal taken, 0 before one; set in the handler, read once the run is over.
std::atomic<int> g_firstSignal{0};
std::atomic<int> g_signalsSeen{0};
static_assert(std::atomic<int>::is_always_lock_free, "counted in a signal handler");

void SetAction(int signal, void (*handler)(int), int flags) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = flags;
    sigaction(signal, &action, nullptr);
}

extern "C" void OnQuitSignal(int signal) {
    if (g_signalsSeen.fetch_add(1) == 0) {
        g_firstSignal.store(signal);
        // A hang-up takes the terminal and often the reader of a pipe with it: a write there would
        // end the game by SIGPIPE before it saved what it holds. Such writes fail quietly instead.
        SetAction(SIGPIPE, SIG_IGN, 0);
        SD::AskScriptsToStop();
        platform::RequestWindowClose();
        return;
    }
    // The second: the default action of the signal, which ends the program.
    SetAction(signal, SIG_DFL, 0);
    raise(signal);
}

}  // namespace

void EndAtOnceOnQuitSignals() {
    struct sigaction hangUp {};
    g_hangUpIgnored = sigaction(SIGHUP, nullptr, &hangUp) == 0 && hangUp.sa_handler == SIG_IGN;
    for (int signal : kQuitSignals)
        if (Handled(signal)) SetAction(signal, SIG_DFL, 0);
}

void InstallQuitSignals() {
    for (int signal : kQuitSignals)
        if (Handled(signal)) SetAction(signal, OnQuitSignal, SA_RESTART);
}

std::string QuitSignalTaken() {
    switch (g_firstSignal.load()) {
        case SIGINT:
            return "SIGINT";
        case SIGTERM:
            return "SIGTERM";
        case SIGHUP:
            return "SIGHUP";
        default:
            return "";
    }
}

int StoppedExitStatus() {
    const int signal = g_firstSignal.load();
    return signal ? 128 + signal : 0;
}

}  // namespace QV
