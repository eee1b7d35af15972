#include <cstdio>
#include <functional>
#include <memory>
#include <string>

#include "app/GameStartup.h"
#include "app/IntoTheWorld.h"
#include "app/QuitSignals.h"
#include "app/RunCommand.h"
#include "app/TakeSave.h"
#include "app/ToldProblems.h"
#include "core/DueSaves.h"
#include "core/ErrorReport.h"
#include "platform/audio/OutputCapture.h"
#include "platform/sdl/SdlSession.h"
#include "runtime/Registration.h"

int main(int argc, char** argv) {
    QV::Command cmd = QV::ParseCommand(std::vector<std::string>(argv + 1, argv + argc));
    if (cmd.help) {
        std::printf("usage: quorvanta %s\n%s", QV::kUsage, QV::kOptionsHelp);
        return 0;
    }
    if (!cmd.ok) {
        std::fprintf(stderr, "%s\n", cmd.error.c_str());
        return 2;
    }
    namespace control = platform::audio::control;
    // A sound that could not be saved is known before the run, not after it.
    if (!cmd.wavPath.empty()) {
        const std::string why = control::WhyWavUnsavable(cmd.wavPath);
        if (!why.empty()) {
            std::fprintf(stderr, "quorvanta: cannot save the sound as %s: %s\n", cmd.wavPath.c_str(), why.c_str());
            return 1;
        }
    }
    if (cmd.console && !Debug::OpenConsole())
        std::fprintf(stderr, "quorvanta: no terminal to open the console on; the output goes where it went\n");
    QV::SupplyWholeGame(SD::StartupRegistrations());
    // The real devices are reached only when asked for; headless needs no display or sound card.
    std::unique_ptr<platform::sdl::SdlSession> session;
    if (cmd.window) {
        std::string error;
        session = platform::sdl::SdlSession::Open(&error);
        if (!session) {
            std::fprintf(stderr, "quorvanta: cannot play in a window: %s\n", error.c_str());
            return 1;
        }
        if (!session->Silence().empty())
            std::fprintf(stderr, "quorvanta: %s: playing silent\n", session->Silence().c_str());
    }
    QV::EndAtOnceOnQuitSignals("quorvanta");
    QV::ToldProblems problems;
    // The take is a person's: a run cut short before it is saved names it lost.
    SD::DueSave take;
    if (!cmd.wavPath.empty()) {
        control::StartCapture();
        take.Set("the sound take, to be saved as " + cmd.wavPath);
    }
    std::string intoWorldFailure;
    std::function<void(unsigned long)> intoWorld;
    if (cmd.intoWorld) intoWorld = QV::IntoTheWorld(intoWorldFailure);
    cmd.options.afterFrame = [intoWorld, running = false](unsigned long frames) mutable {
        // The first frame is made: from now on a quit signal closes the game as its window does
        // and stops a script that would keep it from closing.
        if (!running) QV::InstallQuitSignals();
        running = true;
        if (intoWorld) intoWorld(frames);
    };
    SD::RunSummary summary = SD::RunProgram(cmd.options);
    if (summary.clean && !intoWorldFailure.empty()) {
        summary.clean = false;
        summary.error = intoWorldFailure;
    }
    // Problems told once the run's log is closed, counted with those it told.
    unsigned long toldAfter = 0;
    if (!cmd.wavPath.empty()) {
        toldAfter += QV::SaveTheTake(cmd.wavPath, take, summary);
        control::StopCapture();
    }
    // A run a signal stopped did not run as long as it was asked to: it says so, and its exit
    // status is the signal's.
    std::printf("%s\n", QV::SummaryLine(summary, problems.Count() + toldAfter, QV::QuitSignalTaken()).c_str());
    std::fflush(stdout);
    const int status = summary.clean ? QV::StoppedExitStatus() : 1;
    QV::QuitSignalsAfterTheRun(status);
    return status;
}
