#include <cstdio>
#include <memory>
#include <string>

#include "app/GameStartup.h"
#include "app/IntoTheWorld.h"
#include "app/QuitSignals.h"
#include "app/RunCommand.h"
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
    QV::InstallQuitSignals();
    if (!cmd.wavPath.empty()) platform::audio::control::StartCapture();
    if (cmd.intoWorld) cmd.options.afterFrame = QV::IntoTheWorld();
    SD::RunSummary summary = SD::RunProgram(cmd.options);
    if (!cmd.wavPath.empty()) {
        namespace control = platform::audio::control;
        if (!control::SaveWav(cmd.wavPath, control::CapturedFormat(), control::Captured()))
            std::fprintf(stderr, "quorvanta: could not save %s\n", cmd.wavPath.c_str());
        control::StopCapture();
    }
    std::printf("%s\n", QV::SummaryLine(summary).c_str());
    return summary.clean ? 0 : 1;
}
