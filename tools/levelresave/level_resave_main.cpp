// Loads levels through the level editor and saves them again with its own save, so that the
// levels kept with the game are in the form the editor writes and a designer's first save
// changes only what they edited. Run from the game's folder (bin/), as the game is:
//   level_resave [level ...]
// Without names every level of "../Assets/Levels/" is saved again. Prints one line per level;
// exits 1 when any could not be loaded or saved. A level file that holds what the save would not
// keep (a comment, a processing instruction, text among the objects, a layer given twice, an
// attribute of its document element, the declaration's encoding, white space inside a text the
// reader condenses, a line after the spawn point's numbers) is refused, naming it and all of that,
// before any level is saved.
// A quit signal (Ctrl-C, SIGTERM, SIGHUP) is taken as the game takes it (app/QuitSignals.h): while
// the game's data loads it ends the tool at once; once the levels are being saved, the level under
// way is saved, no other is begun, the levels left unsaved are named, and the exit status is the
// signal's. A second signal gives the level under way 5 s more to be saved; a third, or those
// seconds up, ends the tool at once, its last line naming the levels not saved again as lost and
// exit status 1 (a level's pair of files it stops half way is made whole at its next load or save).
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "app/GameStartup.h"
#include "app/QuitSignals.h"
#include "core/DueSaves.h"
#include "core/EngineCore.h"
#include "core/NeededData.h"
#include "engine/Level.h"
#include "engine/SuperialDataMap.h"
#include "game/editor/LevelEditor.h"
#include "game/editor/LevelFileLosses.h"
#include "platform/os/ToolCommandLine.h"
#include "runtime/GameStateManager.h"
#include "runtime/Registration.h"
#include "runtime/Startup.h"

int main(int argc, char** argv) {
    const int answered = platform::AnswerHelpOrUnknownOption(
        argc, argv,
        "usage: level_resave [level ...]\n"
        "  saves the named levels of ../Assets/Levels (every level without names) again through the level\n"
        "  editor's own save; run from the game's folder (bin/)\n",
        {});
    if (answered != platform::kToolGoesOn) return answered;
    const std::vector<std::string> levels = QV::LevelEditor::LevelNames();
    std::vector<std::string> names(argv + 1, argv + argc);
    if (names.empty()) names = levels;
    if (names.empty()) {
        std::fprintf(stderr, "level_resave: no level in %s (run it from the game's folder)\n",
                     QV::LevelEditor::kLevelsFolder);
        return 1;
    }
    // A name that is not a level is refused before the game starts: loading it would leave an
    // empty folder of that name among the levels.
    for (const std::string& name : names) {
        if (std::find(levels.begin(), levels.end(), name) == levels.end()) {
            std::fprintf(stderr, "level_resave: no level %s in %s\n", name.c_str(), QV::LevelEditor::kLevelsFolder);
            return 1;
        }
    }
    // Nor is a level saved where the save would write less than its file holds: every such file
    // is named on a line of its own, with each line of it and what is there.
    bool refused = false;
    const struct {
        const char* file;
        std::vector<QV::LevelFileLoss> (*lost)(const std::string&);
    } files[] = {{"LevelData.ld", QV::WhatALevelDataSaveWouldLose}, {"objects.xml", QV::WhatASaveWouldLose}};
    for (const std::string& name : names) {
        for (const auto& file : files) {
            const std::string path = std::string(QV::LevelEditor::kLevelsFolder) + name + "/" + file.file;
            // A file that does not read is left to the editor's load, which tells it.
            std::string text;
            if (!SD::ReadFileOfAtMost(path, SD::SuperialDataMap::kLargestFile, text).empty()) continue;
            std::string said;
            for (const QV::LevelFileLoss& lost : file.lost(text))
                said += "line " + std::to_string(lost.line) + ": " + lost.what + "; ";
            if (said.empty()) continue;
            std::fprintf(stderr, "level_resave: %s %sno level is saved\n", path.c_str(), said.c_str());
            refused = true;
        }
    }
    if (refused) return 1;
    QV::SupplyWholeGame(SD::StartupRegistrations());
    QV::EndAtOnceOnQuitSignals("level_resave");
    // The levels are loaded as the game loads them: after the loading state has loaded the art
    // their objects ask for (materials, models) and set the editor up with its templates. The
    // splash, which would wait for a key, is passed over.
    int failed = -1;
    std::vector<std::string> unsaved;
    // The levels not yet saved again, named lost when the tool is cut short.
    SD::DueSave resaves;
    const auto due = [&](size_t from) {
        std::string left;
        for (size_t i = from; i < names.size(); ++i) left += (i == from ? "" : ", ") + names[i];
        resaves.Set(left.empty() ? "" : "the new saves of levels " + left + " (their files are as they were)");
    };
    SD::RunOptions options;
    options.afterFrame = [&, running = false](unsigned long) mutable {
        if (!running) QV::InstallQuitSignals();
        running = true;
        if (failed >= 0) return;
        SD::GameStateManager_* states = SD::GameStateManager_::GetInstance();
        QV::LevelEditor* editor = QV::LevelEditor::GetInstance();
        if (!editor || !editor->IsSetupDone()) {
            const SD::Level* current = states ? states->GetCurrentLevel() : nullptr;
            if (current && current->GetName() == "SplashLevel") SD::GameStateManager_::ChangeLevel("LoadLevel");
            return;
        }
        failed = 0;
        for (size_t i = 0; i < names.size(); ++i) {
            const std::string& name = names[i];
            if (!QV::QuitSignalTaken().empty()) {
                unsaved.push_back(name);
                continue;
            }
            due(i);
            const bool saved = editor->LoadLevel(name.c_str()) && editor->SaveLevel(name.c_str());
            std::printf("%s %s\n", saved ? "saved" : "FAILED", name.c_str());
            // Out as it happens: a run cut short ends without flushing what is held.
            std::fflush(stdout);
            failed += saved ? 0 : 1;
        }
        due(names.size());
        SD::Core::GetInstance()->Quit();
    };
    const SD::RunSummary summary = SD::RunProgram(options);
    if (!QV::QuitSignalTaken().empty()) {
        // Stopped before the levels were reached: none was begun.
        if (failed < 0) {
            unsaved = names;
            failed = 0;
        }
        std::string left;
        for (const std::string& name : unsaved) left += " " + name;
        std::fprintf(stderr, "level_resave: stopped by %s; %s\n", QV::QuitSignalTaken().c_str(),
                     unsaved.empty() ? "every level was saved" : ("not saved:" + left).c_str());
    }
    if (!summary.clean || failed != 0) return 1;
    return QV::StoppedExitStatus();
}
