#include "app/QuitSignals.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstring>

#include "core/DueSaves.h"
#include "core/WritesUnderWay.h"
#include "engine/ScriptWatchdog.h"
#include "platform/os/ReplacingWrite.h"
#include "platform/window/CloseRequest.h"

namespace QV {
namespace {

constexpr int kQuitSignals[] = {SIGINT, SIGTERM, SIGHUP};
// The time the last line of a run cut short has to be written: its reader may read no more.
constexpr unsigned kSecondsToSay = 1;

// A hang-up the game was started to ignore (nohup) stays ignored: it is to outlive its terminal.
bool g_hangUpIgnored = false;
// The program's name, which starts its lines.
const char* g_program = "quorvanta";

bool Handled(int signal) { return signal != SIGHUP || !g_hangUpIgnored; }

// The first quit signal taken, 0 before one; set in the handler, read once the run is over.
std::atomic<int> g_firstSignal{0};
std::atomic<int> g_signalsSeen{0};
// Set once the run is being cut short: a second alarm while its line is written ends it unsaid.
std::atomic<bool> g_cuttingShort{false};
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free,
              "used in a signal handler");

const char* NameOf(int signal) {
    switch (signal) {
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

void SetAction(int signal, void (*handler)(int), int flags) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = flags;
    sigaction(signal, &action, nullptr);
}

// A line put together in a signal handler, in a buffer of its own, and written by write(2).
class Line {
public:
    Line& operator<<(const char* text) {
        Append(text, std::strlen(text));
        return *this;
    }
    Line& operator<<(unsigned number) {
        char digits[16];
        size_t count = 0;
        for (; count == 0 || number > 0; number /= 10) digits[sizeof digits - ++count] = char('0' + number % 10);
        Append(digits + sizeof digits - count, count);
        return *this;
    }
    void Append(const char* text, size_t length) {
        const size_t room = sizeof text_ - 1 - used_;
        const size_t taken = length < room ? length : room;
        std::memcpy(text_ + used_, text, taken);
        used_ += taken;
    }
    void Say() {
        text_[used_++] = '\n';
        for (size_t written = 0; written < used_;) {
            const ssize_t n = write(STDOUT_FILENO, text_ + written, used_ - written);
            if (n <= 0) return;
            written += size_t(n);
        }
    }

private:
    char text_[2 * SD::DueSave::kSlots * SD::DueSave::kLongest + 512] = {};
    size_t used_ = 0;
};

// The handlers' lines, made before any handler runs.
Line g_secondSignalLine;
Line g_lastLine;
char g_lost[SD::DueSave::kSlots * SD::DueSave::kLongest];
char g_landed[SD::DueSave::kSlots * SD::DueSave::kLongest];
// The exit status of a run cut short, known before its last line is written.
std::atomic<int> g_cutShortStatus{1};
// The exit status of a run that is over, its summary out; -1 before.
std::atomic<int> g_runOverStatus{-1};

// Ends a run that is over at once, as it would have ended.
void EndIfOver() {
    const int status = g_runOverStatus.load();
    if (status >= 0) _exit(status);
}

// Ends the run where it stands (`timeUp`: the time after a second signal is up; else a third
// came), its last line naming what a person made that it had not saved as lost, exit status 1,
// and what is saved but not yet flushed as saved; with nothing lost, the first signal's. A line that cannot be written in time lets the alarm
// come again, which ends the run unsaid.
[[noreturn]] void CutShort(bool timeUp) {
    EndIfOver();
    if (g_cuttingShort.exchange(true)) _exit(g_cutShortStatus.load());
    alarm(kSecondsToSay);
    const size_t length = SD::DescribeDueSaves(g_lost, sizeof g_lost);
    const size_t landed = SD::DescribeLandedSaves(g_landed, sizeof g_landed);
    // What is named lost leaves nothing of it on the disc unnamed: the files its saves were
    // writing beside their targets go.
    SD::RemoveFilesOfDueSaves();
    const int first = g_firstSignal.load();
    g_cutShortStatus.store(length > 0 ? 1 : 128 + first);
    Line& line = g_lastLine;
    line << g_program << ": " << (length > 0 ? "failed: " : "") << "stopped by " << NameOf(first)
         << (length > 0 ? ", " : ": ");
    if (timeUp)
        line << "not ended within " << kSecondsToSave << " s of a second quit signal";
    else
        line << "ended at once by a third quit signal";
    if (length > 0) {
        line << ", error: lost: ";
        line.Append(g_lost, length);
    } else if (landed == 0) {
        line << ", nothing unsaved";
    }
    // Saved, but the disc had not confirmed it: not lost, and said where it lies.
    if (landed > 0) {
        line << (length > 0 ? "; " : ", ") << "saved, its folder not yet flushed to the disc: ";
        line.Append(g_landed, landed);
    }
    line.Say();
    _exit(g_cutShortStatus.load());
}

// Caught from the first frame on, so that the run's handlers are all in place at once; an alarm
// not of a second signal's time is passed over.
extern "C" void OnSavingTooLong(int) {
    if (g_signalsSeen.load() > 1) CutShort(true);
}

// While the program starts: it ends at once, by the signal, unless a file is being replaced, whose
// write it then lets end first.
extern "C" void OnQuitSignalInStartUp(int signal) {
    if (SD::HoldSignalUntilWritesEnd(signal)) return;
    SetAction(signal, SIG_DFL, 0);
    raise(signal);
}

extern "C" void OnQuitSignal(int signal) {
    EndIfOver();
    const int seen = g_signalsSeen.fetch_add(1);
    if (seen == 0) {
        g_firstSignal.store(signal);
        SD::AskScriptsToStop();
        platform::RequestWindowClose();
        return;
    }
    if (seen > 1) CutShort(false);
    // The second: what the run saves is given its time, bounded.
    alarm(kSecondsToSave);
    g_secondSignalLine << g_program << ": a second quit signal (" << NameOf(signal)
                       << "): the run ends once what it is saving is saved, within " << kSecondsToSave
                       << " s; a third ends it at once";
    g_secondSignalLine.Say();
}

}  // namespace

void EndAtOnceOnQuitSignals(const char* program) {
    g_program = program;
    // A save that meets a reader gone or a limit on a file's size fails, told as any other.
    platform::WritesFailRatherThanEndTheProgram();
    struct sigaction hangUp {};
    g_hangUpIgnored = sigaction(SIGHUP, nullptr, &hangUp) == 0 && hangUp.sa_handler == SIG_IGN;
    for (int signal : kQuitSignals)
        if (Handled(signal)) SetAction(signal, OnQuitSignalInStartUp, SA_RESTART);
}

void InstallQuitSignals() {
    SetAction(SIGALRM, OnSavingTooLong, SA_NODEFER);
    for (int signal : kQuitSignals)
        if (Handled(signal)) SetAction(signal, OnQuitSignal, SA_RESTART);
}

void QuitSignalsAfterTheRun(int exitStatus) {
    g_runOverStatus.store(exitStatus);
    alarm(0);
}

std::string QuitSignalTaken() { return NameOf(g_firstSignal.load()); }

int StoppedExitStatus() {
    const int signal = g_firstSignal.load();
    return signal ? 128 + signal : 0;
}

}  // namespace QV
