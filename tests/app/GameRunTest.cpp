#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/QuitSignals.h"
#include "app/RunCommand.h"
#include "core/ConfigVars.h"
#include "support/CapturedLog.h"
#include "support/CommandOutput.h"
#include "support/TempTree.h"
#include "tests/app/GameDriving.h"
#include "tests/app/CapturedSound.h"
#include "tests/app/ListeningMeasures.h"

namespace {

using Result = qvtest::CommandOutput;

// Runs the built game from the temporary tree's bin folder, after `wrapper` (a program that runs
// it) when one is given.
Result RunGame(const std::string& args, const std::string& wrapper = "") {
    return qvtest::RunCommand(wrapper + std::string(QV_GAME_EXE) + " " + args);
}

// Runs the game on a fresh copy of the sample data that `change` alters first.
Result RunOnChangedTree(const std::function<void(const qvtest::TempTree&)>& change, const std::string& args) {
    qvtest::TempTree tree;
    qvtest::CopySampleTree(tree);
    change(tree);
    return RunGame(args);
}

// What runs the game as a user whom file permissions bind: as root, without the capabilities that
// pass over them; empty when the tests run as a user already. Null when that cannot be done.
const char* Unprivileged() {
    if (geteuid() != 0) return "";
    if (std::system("command -v setpriv >/dev/null") != 0) return nullptr;
    return "setpriv --inh-caps=-dac_override,-dac_read_search --bounding-set=-dac_override,-dac_read_search ";
}

// The names of the files in the folder that end in ".tmp", sorted.
std::vector<std::string> TemporaryFiles(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.path().extension() == ".tmp") names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(GameRun, RunsBoundedOnTheSampleDataAndSummarises) {
    qvtest::TempTree tree;
    qvtest::CopySampleTree(tree);
    Result r = RunGame("--frames 20");
    EXPECT_EQ(r.exitCode, 0) << r.output;
    // A bound of N frames runs N frames.
    EXPECT_NE(r.output.find("quorvanta: clean: frames 20,"), std::string::npos) << r.output;
    // The splash is drawn without the sky: each frame clears the geometry and light buffers of
    // the main view (with nothing reflective in view there is no reflection to draw), and
    // post-processing draws 6 screen quads; the splash's first logo fading in, a sprite over the
    // whole render area, is blended in by the depth of field's mix, one of them. Headless, the
    // scene is drawn at the render area's full size (the scale is chosen smaller only on a
    // software rasteriser), so no quad more fills the area from a smaller scene.
    EXPECT_NE(r.output.find(", draw calls 6"), std::string::npos) << r.output;
    // The splash's objects are counted as the last frame left them, before shutdown destroys them.
    const std::string alive = "state SplashLevel, objects alive ";
    ASSERT_NE(r.output.find(alive), std::string::npos) << r.output;
    EXPECT_GT(std::stoul(r.output.substr(r.output.find(alive) + alive.size())), 0ul) << r.output;
    // On the sample data as it stands nothing is reported amiss: the start-up's word that it
    // makes the normal maps (the configuration asks for them) and the summary are all it prints.
    const std::string normalMaps = "Generating normal maps from height maps.\n\n";
    ASSERT_EQ(r.output.rfind(normalMaps, 0), 0u) << r.output;
    const std::string summary = r.output.substr(normalMaps.size());
    EXPECT_EQ(summary.rfind("quorvanta: clean: ", 0), 0u) << r.output;
    EXPECT_EQ(std::count(summary.begin(), summary.end(), '\n'), 1) << r.output;
}

// A splash without its pictures passes on, the loading screen loads the manifests' art and
// moves on to the menu, which waits there.
TEST(GameRun, GoesFromTheSplashThroughLoadingToTheMainMenuOnItsOwn) {
    qvtest::TempTree tree;
    qvtest::CopySampleTree(tree);
    qvtest::WithoutSplashPictures(tree);
    Result r = RunGame("--frames 300");
    EXPECT_EQ(r.exitCode, 0) << r.output;
    // The splash's pictures taken out are told: the summary counts them.
    EXPECT_NE(r.output.find(" problems told: frames 300, state MainMenu,"), std::string::npos) << r.output;
    // The menu draws the empty frame's 8, its logo, its four buttons and check box, the volume
    // slider's label, track and knob, the frame around the focused entry, and its level's lantern
    // seen by the level editor's camera, the only camera there (nothing reflective is in view: no
    // reflection), whose glow's point sprites take a draw more: the narrow ones; the wide ones,
    // which would go into the particle target and reach the scene through the bloom, all lie
    // behind the camera or beside the view at frame 300 and are not sent; since the menu holds
    // its world in spring every frame and the fireflies' lights are drawn held to a small size, two
    // draws more. The scene is drawn at full size headless: no quad fills the area from it.
    EXPECT_NE(r.output.find(", draw calls 21"), std::string::npos) << r.output;
    // Every file the splash, the loading screen and the manifests name is there and readable,
    // every material a model asks for was loaded before it, and nothing drawn lacks its texture
    // (the sky waits for the menu, by when the loading screen has loaded its textures).
    // The only blueprints missing are the splash's pictures, taken out above.
    std::istringstream lines(r.output);
    std::string output;
    for (std::string line; std::getline(lines, line);) {
        const bool logo = line.find("Logo]; the object is not created") != std::string::npos;
        if (!logo) output += line + "\n";
    }
    for (const char* fault : {"not created", "could not be read", "Material \"", "names no loaded material",
                              "[Graphics] Effect", "is not loaded"})
        EXPECT_EQ(output.find(fault), std::string::npos) << fault << "\n" << r.output;
}

// Told to go into the world, the headless game passes the splash's controls screen, which waits
// for a key, and the menu on its own, and plays the world.
TEST(GameRun, IntoTheWorldPassesTheSplashAndTheMenu) {
    qvtest::TempTree tree;
    qvtest::CopySampleTree(tree);
    Result r = RunGame("--into-world --frames 400");
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_NE(r.output.find("quorvanta: clean: frames 400, state World,"), std::string::npos) << r.output;
    // The sample's object pool is sized from the world it loads, with room to spare.
    const std::string peak = " (peak ";
    ASSERT_NE(r.output.find(peak), std::string::npos) << r.output;
    const unsigned long most = std::stoul(r.output.substr(r.output.find(peak) + peak.size()));
    EXPECT_GT(most, 400ul) << r.output;
    EXPECT_LT(most, 1024ul * 3 / 4) << r.output;
    EXPECT_NE(r.output.find(" of 1024), "), std::string::npos) << r.output;
}

// Once the intro is over, the headless run opens the pause menu and closes it again before it
// says it flies: a run reads the pause menu's HUD as a player's does, so damage to it is told.
TEST(GameRun, IntoTheWorldOpensThePauseMenuOnceBeforeItFlies) {
    qvtest::TempTree tree;
    qvtest::CopySampleTree(tree);
    tree.Write("Assets/HudFiles/PauseMenu.hud", "");
    Result r = RunGame("--into-world --frames 2600");
    EXPECT_EQ(r.exitCode, 0) << r.output;
    const size_t told = r.output.find("HUD file [../Assets/HudFiles/PauseMenu.hud] is empty.");
    const size_t flying = r.output.find("quorvanta: flying from frame ");
    ASSERT_NE(told, std::string::npos) << r.output;
    ASSERT_NE(flying, std::string::npos) << r.output;
    EXPECT_LT(told, flying) << r.output;
    // Told once for the pause, not once a paused frame.
    EXPECT_EQ(qvtest::Occurrences(r.output, "PauseMenu.hud"), 2u) << r.output;
    EXPECT_NE(r.output.find(" problems told: frames 2600, state World,"), std::string::npos) << r.output;
}

// A pool too small for the world loses the objects beyond it, and the run says so on one line
// that names the setting to raise; the summary shows the pool filled. The vehicle, made after the
// level, is among them: without it the world cannot be played, and the run fails naming the pool.
TEST(GameRun, APoolTooSmallForTheWorldIsToldOnceByItsSetting) {
    qvtest::TempTree tree;
    qvtest::CopySampleTree(tree);
    std::string config = tree.Read("Assets/Config/config.ini");
    const std::string setting = "TotalObjects=1024";
    ASSERT_NE(config.find(setting), std::string::npos);
    tree.Write("Assets/Config/config.ini", config.replace(config.find(setting), setting.size(), "TotalObjects=300"));
    Result r = RunGame("--into-world --frames 400");
    EXPECT_EQ(r.exitCode, 1) << r.output;
    const std::string full = "he object pool is full (300 objects, config.ini [Factory] \"TotalObjects\")";
    EXPECT_EQ(qvtest::Occurrences(r.output, "The object pool is full"), 1u) << r.output;
    EXPECT_NE(r.output.find("T" + full + ": "), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("(peak 300 of 300)"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find(", error: needed data could not be read: the vehicle cannot be made from its blueprint "
                            "[World/Player]: t" +
                            full),
              std::string::npos)
        << r.output;
}

// The world cannot be played without its vehicle and the gathering each stage of the story brings
// in. Where they cannot be made (their blueprint file missing, emptied or cut short, its line gone
// from the object manifest, the manifest cut in half, a gathering whose trigger collects nothing)
// the run plays on to its bound but fails, its
// summary naming what the world lacks and the file at fault, or the manifests that list no file
// holding it. A blueprint file the manifest lists that holds nothing is told on one line naming
// the manifest beside it; a blueprint no file holds, once, however often the world asks for it.
TEST(GameRun, AWorldWithoutItsVehicleOrGatheringsFailsNamingWhatItLacks) {
    const std::string manifest = "../Assets/Objects/Objects.man";
    const std::string unlisted = "no blueprint file listed in " + manifest + " or ../Assets/Objects/LevelTemplates.man";
    const std::string vehicle =
        "the vehicle cannot be made from its blueprint [World/Player]: " + unlisted + " holds it";
    const std::string world = "../Assets/Objects/World/World.xml, listed in " + manifest + ", ";
    // The sample manifest's first half ends inside a line, which is no line the manifest can hold.
    std::ifstream shipped(qvtest::SourceDir() + "/Assets/Objects/Objects.man");
    const std::string lines((std::istreambuf_iterator<char>(shipped)), std::istreambuf_iterator<char>());
    const std::string half = lines.substr(0, lines.size() / 2);
    ASSERT_NE(half.back(), '\n');
    const long cutLine = 1 + std::count(half.begin(), half.end(), '\n');
    struct Case {
        const char* label;
        std::function<void(const qvtest::TempTree&)> apply;
        std::string said;  // in the summary's error
        std::string told;  // once, on a line of its own
    };
    const Case cases[] = {
        {"the vehicle's blueprint file missing",
         [](const qvtest::TempTree& t) { std::filesystem::remove(t.Path("Assets/Objects/World/World.xml")); },
         vehicle + "; " + world + "is missing",
         "Blueprint file [../Assets/Objects/World/World.xml], listed in " + manifest +
             ", is missing; its blueprints are not loaded."},
        {"the vehicle's blueprint file emptied",
         [](const qvtest::TempTree& t) { t.Write("Assets/Objects/World/World.xml", ""); },
         vehicle + "; " + world + "holds no element",
         "Blueprint file [../Assets/Objects/World/World.xml], listed in " + manifest +
             ", holds no element; its blueprints are not loaded."},
        {"the vehicle's blueprint file cut short",
         [](const qvtest::TempTree& t) {
             const std::string text = t.Read("Assets/Objects/World/World.xml");
             t.Write("Assets/Objects/World/World.xml", text.substr(0, text.size() / 2));
         },
         vehicle + "; " + world + "is not readable XML data: row ", ""},
        {"the vehicle's file's line gone from the manifest",
         [](const qvtest::TempTree& t) {
             std::string lines = t.Read("Assets/Objects/Objects.man");
             const std::string line = "\"World/World.xml\"\n";
             ASSERT_NE(lines.find(line), std::string::npos);
             t.Write("Assets/Objects/Objects.man", lines.erase(lines.find(line), line.size()));
         },
         vehicle + "\n",
         "No " + unlisted.substr(3) + " holds the Blueprint [World/Water]; no object of it is created (told once)."},
        {"the object manifest cut in half",
         [half](const qvtest::TempTree& t) { t.Write("Assets/Objects/Objects.man", half); },
         manifest + " line " + std::to_string(cutLine) +
             " was not understood (../Assets/Config/config.ini [Factory] ObjectManifest)",
         ""},
        {"the gatherings' blueprint file missing",
         [](const qvtest::TempTree& t) { std::filesystem::remove(t.Path("Assets/Objects/World/WorldTemplates.xml")); },
         "level [World_v6] makes no gathering for the story's groups [InitialGroup], [Group_01], [Group_02], "
         "[Group_03], [Group_04], [Group_05], [Group_06], [Group_07], [Group_08]; "
         "../Assets/Objects/World/WorldTemplates.xml, listed in " +
             manifest + ", is missing",
         ""},
        // Its spawner stays, but no trigger collects its fireflies: the story never names it next.
        {"the third stage's gathering collecting nothing",
         [](const qvtest::TempTree& t) {
             std::string text = t.Read("Assets/Objects/World/WorldTemplates.xml");
             const size_t third = text.find("<GameObjectBlueprint name=\"ObjectTemplates/Group_03\">");
             const std::string action =
                 "<Integer name=\"Num Actions\" value=\"1\"/><String "
                 "name=\"MyString\">AttachOrangeFirefliesToPlayer</String>";
             const size_t at = text.find(action, third);
             ASSERT_NE(third, std::string::npos);
             ASSERT_NE(at, std::string::npos);
             t.Write("Assets/Objects/World/WorldTemplates.xml",
                     text.replace(at, action.size(), "<Integer name=\"Num Actions\" value=\"0\"/>"));
         },
         "level [World_v6] makes no gathering for the story's group [Group_03]\n", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Result r = RunOnChangedTree(c.apply, "--into-world --frames 400");
        EXPECT_EQ(r.exitCode, 1) << r.output;
        EXPECT_NE(r.output.find("\nquorvanta: failed: frames 400, state World, "), std::string::npos) << r.output;
        EXPECT_NE(r.output.find(", error: needed data could not be read: " + c.said), std::string::npos) << r.output;
        if (!c.told.empty()) {
            EXPECT_EQ(qvtest::Occurrences(r.output, c.told), 1u) << r.output;
        }
    }
}

// A damaged copy of the sample data runs to its bound, and each damage is told once, on a line
// of its own that names the file and what will not work; the summary keeps its own line, which
// counts the problems told.
TEST(GameRun, DamagedDataIsReportedOnceByFile) {
    struct Damage {
        const char* label;
        std::function<void(const qvtest::TempTree&)> apply;
        const char* frames;
        std::vector<std::string> lines;
    };
    const Damage damages[] = {
        {"template broken, stacks cut, sprite effects gone, a script failing every frame",
         [](const qvtest::TempTree& t) {
             t.Write("Assets/Levels/template.xml", "<LevelLayers><LevelLayer name=\"Sky\"");
             t.Write("Graphics/ParticleAssets/layers.txt",
                     "2\nStack Name: Sky\nStart Layer: 0\nEnd Layer: 3\nStack Na");
             std::filesystem::remove(t.Path("Graphics/shaders/hud.fx"));
             std::filesystem::remove(t.Path("Graphics/shaders/sprite.fx"));
             std::ofstream(t.Path("Assets/LuaScripts/InitLuaStuff.lua"), std::ios::app)
                 << "\nfunction ActiveLuaGameObjects.update(self, dt) error('the walk is broken') end\n";
         },
         "300",
         {"XML file [../Assets/Levels/template.xml] is not readable XML data: row 1, column 26: Error parsing Element; "
          "nothing in it is loaded.",
          "../Graphics/ParticleAssets/layers.txt line 5: record cut short; the record is skipped",
          "[Graphics] ../Graphics/shaders/hud.fx is missing: the user-interface effect \"ui\" is not bound",
          "[Graphics] ../Graphics/shaders/sprite.fx is missing: user-interface sprites are not drawn",
          "the walk is broken"}},
        {"the light pre-pass effects missing",
         [](const qvtest::TempTree& t) {
             std::filesystem::remove(t.Path("Graphics/shaders/light_prepass.fx"));
             std::filesystem::remove(t.Path("Graphics/shaders/light_prepass_spot.fx"));
         },
         "300",
         {"[Graphics] Effect \"light_prepass\" is not loaded (../Graphics/shaders/light_prepass.fx is missing or "
          "does not compile); what needs it is not drawn",
          "[Graphics] Effect \"light_prepass_spot\" is not loaded (../Graphics/shaders/light_prepass_spot.fx is "
          "missing or does not compile); what needs it is not drawn"}},
        {"template and stacks missing",
         [](const qvtest::TempTree& t) {
             std::filesystem::remove(t.Path("Assets/Levels/template.xml"));
             std::filesystem::remove(t.Path("Graphics/ParticleAssets/layers.txt"));
         },
         "300",
         {"The template [../Assets/Levels/template.xml] is missing: levels cannot be saved, "
          "and the layers of level [MainMenu] load as groups of their own.",
          "../Graphics/ParticleAssets/layers.txt cannot be opened: no particle render stacks are loaded"}},
    };
    for (const Damage& d : damages) {
        SCOPED_TRACE(d.label);
        qvtest::TempTree tree;
        qvtest::CopySampleTree(tree);
        qvtest::WithoutSplashPictures(tree);  // the damage shows on the way to the menu
        d.apply(tree);
        Result r = RunGame(std::string("--frames ") + d.frames);
        EXPECT_EQ(r.exitCode, 0) << r.output;
        EXPECT_NE(r.output.find(std::string(" problems told: frames ") + d.frames + ","), std::string::npos)
            << r.output;
        for (const std::string& line : d.lines)
            EXPECT_EQ(qvtest::Occurrences(r.output, line), 1u) << line << "\n" << r.output;
    }
}

// A bus of the first bank whose record type was damaged is skipped, and a later bank whose sounds
// play on it cannot load: the run fails naming the bank that failed and, in the same words, the
// damaged file and record that left the bus out, though the failing bank is as shipped.
TEST(GameRun, ABankFailingForAnotherBanksDamagedRecordNamesThatRecord) {
    qvtest::TempTree tree;
    qvtest::CopySampleTree(tree);
    qvtest::WithoutSplashPictures(tree);
    std::string init = tree.Read("Assets/Sound/Init.bnk");
    // A bus that sounds of Game.bnk play on, found by its ID.
    const size_t hierarchy = init.find("HIRC") + 8;
    ASSERT_NE(hierarchy, std::string::npos + 8);
    size_t at = hierarchy + 4;
    uint32_t index = 0, id = 0;
    for (;; ++index) {
        ASSERT_LT(at + 9, init.size());
        uint32_t size = 0;
        std::memcpy(&size, init.data() + at + 1, 4);
        std::memcpy(&id, init.data() + at + 5, 4);
        if (id == 3137665780u) break;
        at += 5 + size;
    }
    ASSERT_EQ(init[at], 8) << "a bus";
    init[at] = 0;
    tree.Write("Assets/Sound/Init.bnk", init);
    Result r = RunGame("--frames 300");
    EXPECT_EQ(r.exitCode, 1) << r.output;
    const std::string skipped = "(Init.bnk): hierarchy record " + std::to_string(index) + " at offset " +
                                std::to_string(at - hierarchy) +
                                " (ID 3137665780) is of type 0, which this engine "
                                "does not read";
    EXPECT_EQ(qvtest::Occurrences(r.output, skipped + "; skipped"), 1u) << r.output;
    const size_t summary = r.output.find("\nquorvanta: failed: frames 300,");
    ASSERT_NE(summary, std::string::npos) << r.output;
    const std::string last = r.output.substr(summary);
    EXPECT_NE(last.find(", error: needed data could not be read: sound bank \"../Assets/Sound/Game.bnk\": a part "
                        "of it is refused: hierarchy record "),
              std::string::npos)
        << last;
    EXPECT_NE(last.find("it names ID 3137665780 as its output bus, and no such bus is loaded; bank "),
              std::string::npos)
        << last;
    EXPECT_NE(last.find("(Init.bnk) skipped it: its hierarchy record " + std::to_string(index) + " at offset "),
              std::string::npos)
        << last;
}

// A level's objects cut in half are told on one line naming the file, the row and the column
// where it stops reading and what is wrong there, which says that the level is not loaded; no
// other line names the file or repeats its text, and the run ends failed naming the file.
TEST(GameRun, ALevelCutInHalfIsToldOnOneLineByFileRowAndColumn) {
    qvtest::TempTree tree;
    qvtest::CopySampleTree(tree);
    qvtest::WithoutSplashPictures(tree);
    const std::string objects = "Assets/Levels/MainMenu/objects.xml";
    const std::string text = tree.Read(objects);
    const std::string half = text.substr(0, text.size() / 2);
    tree.Write(objects, half);
    const int row = 1 + static_cast<int>(std::count(half.begin(), half.end(), '\n'));
    Result r = RunGame("--frames 300");
    EXPECT_EQ(r.exitCode, 1) << r.output;
    const std::string line = "Level [MainMenu] cannot be loaded: ../" + objects + " is not readable XML data: row " +
                             std::to_string(row) + ", column ";
    EXPECT_EQ(qvtest::Occurrences(r.output, line), 1u) << r.output;
    EXPECT_EQ(qvtest::Occurrences(r.output, "../" + objects), 2u) << "the line and the summary\n" << r.output;
    EXPECT_EQ(r.output.find("<GameObject"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("quorvanta: failed: "), std::string::npos) << r.output;
}

// The game started in the background (with no bound unless its arguments give one), its output
// going to a pipe and its application data to the tree's "data" folder.
struct RunningGame {
    pid_t pid = -1;
    int output = -1;

    explicit RunningGame(const qvtest::TempTree& tree, std::vector<std::string> args = {}) {
        std::vector<char*> argv{const_cast<char*>(QV_GAME_EXE)};
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        int fds[2];
        if (pipe(fds) != 0) return;
        const std::string dataHome = tree.Path("data");
        pid = fork();
        if (pid == 0) {
            dup2(fds[1], 1);
            dup2(fds[1], 2);
            close(fds[0]);
            close(fds[1]);
            setenv("XDG_DATA_HOME", dataHome.c_str(), 1);
            execv(QV_GAME_EXE, argv.data());
            _exit(127);
        }
        close(fds[1]);
        output = fds[0];
    }
    ~RunningGame() {
        if (pid > 0 && waitpid(pid, nullptr, WNOHANG) == 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        if (output >= 0) close(output);
    }

    // Waits until the signals of the mask the game's status shows under `field` ("SigCgt:", the
    // signals it has handlers for; "ShdPnd:", those pending) hold `wanted` (a minute at most).
    bool WaitForSignalMask(const char* field, unsigned long long mask, unsigned long long wanted) const {
        for (int i = 0; i < 6000; ++i) {
            std::ifstream status("/proc/" + std::to_string(pid) + "/status");
            std::string line;
            while (std::getline(status, line))
                if (line.rfind(field, 0) == 0 && (std::stoull(line.substr(7), nullptr, 16) & mask) == wanted)
                    return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

    // Waits until the game has the handlers of its run for SIGINT, SIGTERM and SIGHUP: while it
    // starts it catches them too, and SIGALRM, caught from its first frame on, tells them apart.
    bool CatchesQuitSignals() const {
        const unsigned long long wanted =
            (1ull << (SIGINT - 1)) | (1ull << (SIGTERM - 1)) | (1ull << (SIGHUP - 1)) | (1ull << (SIGALRM - 1));
        return WaitForSignalMask("SigCgt:", wanted, wanted);
    }

    // Waits until the game has taken the signal sent to it: it is no longer pending.
    bool Took(int signal) const { return WaitForSignalMask("ShdPnd:", 1ull << (signal - 1), 0); }

    // Reads the game's output until it holds `text`; false when the output ended first.
    bool OutputHolds(const std::string& text) {
        std::array<char, 512> buffer;
        ssize_t got;
        while (read_.find(text) == std::string::npos && output >= 0 &&
               (got = read(output, buffer.data(), buffer.size())) > 0)
            read_.append(buffer.data(), size_t(got));
        return read_.find(text) != std::string::npos;
    }

    // Whether the game has ended, leaving it to be reaped.
    bool Ended() const {
        siginfo_t info{};
        return waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid;
    }

    // Finish, once the game has ended by itself within `seconds`; past them (a hang: the game
    // waits for something that never comes) it is killed and `hung` is set.
    std::string FinishWithin(int seconds, int& status, bool& hung) {
        hung = true;
        for (int i = 0; i < seconds * 100 && hung; ++i) {
            hung = !Ended();
            if (hung) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        if (hung) kill(pid, SIGKILL);
        return Finish(status);
    }

    // The reader of the game's output goes, as a terminal's does when it is closed.
    void CloseOutput() {
        close(output);
        output = -1;
    }

    // Everything the game printed until it ended (while its output was read), and how it ended.
    std::string Finish(int& status) {
        std::string text = std::move(read_);
        std::array<char, 512> buffer;
        ssize_t got;
        while (output >= 0 && (got = read(output, buffer.data(), buffer.size())) > 0)
            text.append(buffer.data(), size_t(got));
        waitpid(pid, &status, 0);
        pid = -1;
        return text;
    }

private:
    std::string read_;  // what OutputHolds read
};

// Opens the pipe at `path` for writing once the game has opened it for reading (a minute at
// most, and not once the game has ended); -1 when it did not.
int OpenedByTheGame(const RunningGame& game, const std::string& path) {
    for (int i = 0; i < 6000 && !game.Ended(); ++i) {
        const int fd = open(path.c_str(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0) return fd;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return -1;
}

// The line a run into the world prints once its intro (31.2 s of game time) is over and the
// pause menu has been opened and closed, and the summary: the frames, the state, the objects
// alive and their peak, the draw calls, where the vehicle is and the gatherings gathered. The
// sounds played are left out: the music plays by the wall clock, and a cue that waits for its
// beat may still wait when the run ends (docs/running.md).
std::string FlightAndEnd(const std::string& output) {
    std::string seen;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("quorvanta: flying from frame ", 0) == 0) seen += line + "\n";
        if (line.rfind("quorvanta: clean: ", 0) != 0) continue;
        const size_t sounds = line.find(", sounds played ");
        if (sounds != std::string::npos) line.erase(sounds, line.find(',', sounds + 2) - sounds);
        seen += line;
    }
    return seen;
}

// A headless run is the same run on any machine under any load: every frame is one frame step of
// the game's own clock, its random numbers start from the same seed, and no thread's timing
// changes what it does. A run into the world stopped for a second and a half again and again (as
// a machine too busy to run it would, each stop longer than the longest frame the wall clock
// counts) passes the splash, the loading, the menu and the intro in the same frames as one that
// ran without a stop, the intro is over on the same frame, and they end in the same state: the
// fireflies spawned, the particles' work, the objects alive, the draw calls, the vehicle and the
// story. The run without stops goes first: its length here spaces the stops through the other,
// so they fall within the run on a quick machine and a slow one alike.
TEST(GameRun, AHeadlessRunIsTheSameRunHoweverItsFramesAreDelayed) {
    qvtest::TempTree tree;
    qvtest::CopySampleTree(tree);
    const std::vector<std::string> args{"--into-world", "--frames", "2400"};
    int status = 0;
    const auto started = std::chrono::steady_clock::now();
    RunningGame steady(tree, args);
    ASSERT_GT(steady.pid, 0);
    const std::string unstopped = steady.Finish(status);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "wait status " << status << "\n" << unstopped;
    constexpr int kStops = 4;
    const auto between = (std::chrono::steady_clock::now() - started) / (kStops + 1);

    RunningGame stalled(tree, args);
    ASSERT_GT(stalled.pid, 0);
    // Whether the game has ended, leaving it to be reaped (until then its number is not reused).
    const auto ended = [](pid_t pid) {
        siginfo_t info{};
        return waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid;
    };
    int stops = 0;
    for (; stops < kStops; ++stops) {
        std::this_thread::sleep_for(between);
        if (ended(stalled.pid)) break;
        kill(stalled.pid, SIGSTOP);
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        kill(stalled.pid, SIGCONT);
    }
    const std::string stopped = stalled.Finish(status);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "wait status " << status << "\n" << stopped;
    EXPECT_GE(stops, 2) << "the run with stops went well over twice as fast as the one without";
    ASSERT_NE(FlightAndEnd(unstopped).find("quorvanta: flying from frame "), std::string::npos) << unstopped;
    ASSERT_NE(FlightAndEnd(unstopped).find(", gatherings gathered "), std::string::npos) << unstopped;
    EXPECT_EQ(FlightAndEnd(stopped), FlightAndEnd(unstopped)) << stopped;
}

// A quit signal (Ctrl-C, SIGTERM, or SIGHUP when the terminal closes or a remote session drops)
// is the window being closed: the game shuts down in order, saves its variables and the sound it
// was saving, and its summary says the signal stopped it; its exit status is the signal's, 128
// and its number, as a shell reports a command the signal ended. With the reader of its output
// gone as well (the terminal that took it), only the summary is lost.
TEST(GameRun, AFirstQuitSignalEndsAnUnboundedRunLikeClosingTheWindowAndSaysSo) {
    const struct {
        int signal;
        const char* name;
        bool readerGone;
    } cases[] = {
        {SIGINT, "SIGINT", false}, {SIGTERM, "SIGTERM", false}, {SIGHUP, "SIGHUP", false}, {SIGHUP, "SIGHUP", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.readerGone ? ", the output's reader gone" : ""));
        qvtest::TempTree tree;
        qvtest::CopySampleTree(tree);
        const std::string wav = tree.Path("stopped.wav");
        RunningGame game(tree, {"--wav", wav});
        ASSERT_GT(game.pid, 0);
        ASSERT_TRUE(game.CatchesQuitSignals());
        if (c.readerGone) game.CloseOutput();
        kill(game.pid, c.signal);
        int status = 0;
        const std::string output = game.Finish(status);
        ASSERT_TRUE(WIFEXITED(status)) << "wait status " << status << "\n" << output;
        EXPECT_EQ(WEXITSTATUS(status), 128 + c.signal) << output;
        if (!c.readerGone) {
            EXPECT_NE(output.find("\nquorvanta: stopped by " + std::string(c.name) + ": frames "), std::string::npos)
                << output;
        }
        bool saved = false;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(tree.Path("data")))
            saved = saved || entry.path().filename() == SD::ConfigVars::kFileName;
        EXPECT_TRUE(saved) << "the persisted variables are written";
        std::ifstream in(wav, std::ios::binary);
        char header[44] = {};
        in.read(header, sizeof header);
        EXPECT_TRUE(in.good()) << "the sound is saved whole";
        EXPECT_EQ(std::string(header, 4), "RIFF");
        EXPECT_EQ(std::string(header + 8, 4), "WAVE");
    }
}

// A signal while the loading screen loads ends the run there as anywhere else, and nothing is told
// amiss: the set-up the loading screen makes for the state after it is not made at shutdown, once
// the blueprints are gone. The last file it loads, the hill's physics mesh, is a pipe the game
// waits on, filled once the signal has come.
TEST(GameRun, AQuitSignalWhileLoadingStopsTheRunWithNothingToldAmiss) {
    qvtest::TempTree tree;
    qvtest::CopySampleTree(tree);
    const std::string mesh = "Assets/PhysicsMeshData/SampleHill.bin";
    const std::string bytes = tree.Read(mesh);
    std::filesystem::remove(tree.Path(mesh));
    ASSERT_EQ(mkfifo(tree.Path(mesh).c_str(), 0600), 0);
    RunningGame game(tree, {"--into-world"});
    ASSERT_GT(game.pid, 0);
    const int writer = OpenedByTheGame(game, tree.Path(mesh));
    ASSERT_GE(writer, 0);
    ASSERT_TRUE(game.CatchesQuitSignals());
    kill(game.pid, SIGTERM);
    // The game opens the file once to see that it is there and again to read it: the pipe is
    // held open until the second opening has taken what was written, so that it reads to its end.
    fcntl(writer, F_SETFL, 0);
    EXPECT_EQ(write(writer, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    int unread = 1;
    for (int i = 0; i < 24000 && unread > 0 && !game.Ended(); ++i) {
        ioctl(writer, FIONREAD, &unread);
        if (unread > 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    close(writer);
    int status = 0;
    bool hung = false;
    const std::string output = game.FinishWithin(240, status, hung);
    EXPECT_FALSE(hung) << output;
    ASSERT_TRUE(WIFEXITED(status)) << "wait status " << status << "\n" << output;
    EXPECT_EQ(WEXITSTATUS(status), 128 + SIGTERM) << output;
    EXPECT_NE(output.find("\nquorvanta: stopped by SIGTERM: frames "), std::string::npos) << output;
    EXPECT_NE(output.find(", state LoadLevel, "), std::string::npos) << output;
}

// A script that never returns (here the main menu's developer keys, read every frame) holds the
// frame for ever: Ctrl-C or SIGTERM still ends the game as on any quit signal, the script stopped,
// and the summary names the script and the function it stopped. The script makes a file before
// its loop, so the signal comes while it loops.
TEST(GameRun, AQuitSignalStopsAScriptThatNeverReturnsAndTheSummaryNamesIt) {
    for (const auto& [signal, name] : {std::pair<int, const char*>{SIGINT, "SIGINT"}, {SIGTERM, "SIGTERM"}}) {
        SCOPED_TRACE(name);
        qvtest::TempTree tree;
        qvtest::CopySampleTree(tree);
        const std::string script = "Assets/LuaScripts/DeveloperStates.lua";
        const std::string text = tree.Read(script);
        const long loop = std::count(text.begin(), text.end(), '\n') + 4;
        tree.Write(script, text +
                               "\nfunction OpenDeveloperState(menu, dt)\n"
                               "  io.open(\"looping\", \"w\"):close()\n"
                               "  while true do end\n"
                               "end\n");
        RunningGame game(tree, {"--into-world"});
        ASSERT_GT(game.pid, 0);
        for (int i = 0; i < 12000 && !tree.Exists("bin/looping") && !game.Ended(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_TRUE(tree.Exists("bin/looping"));
        kill(game.pid, signal);
        int status = 0;
        bool hung = false;
        const std::string output = game.FinishWithin(60, status, hung);
        EXPECT_FALSE(hung) << output;
        ASSERT_TRUE(WIFEXITED(status)) << "wait status " << status << "\n" << output;
        EXPECT_EQ(WEXITSTATUS(status), 128 + signal) << output;
        EXPECT_NE(output.find("\nquorvanta: stopped by " + std::string(name)), std::string::npos) << output;
        EXPECT_NE(output.find(", a script that ran on was stopped: ../" + script + " line " + std::to_string(loop) +
                              ", function 'OpenDeveloperState'\n"),
                  std::string::npos)
            << output;
    }
}

// The store of variables is written back as it was read, or left as it is: one that cannot be
// read, a data folder the user may not write, or another user's store that the user running the
// game may write through its group (a save would take it from its owner) is told with its reason,
// naming the store (not a temporary file), and the run is not clean. The store kept is the same
// file, bytes, mode and owner.
TEST(GameRun, AStoreOfVariablesThatCannotBeReadOrWrittenIsToldAndKept) {
    const char* unprivileged = Unprivileged();
    if (!unprivileged) GTEST_SKIP() << "no way to run the game as a user whom file permissions bind";
    namespace fs = std::filesystem;
    const std::string stored = std::string("volume\0", 7) + std::string("7\0", 2);
    // The user who runs the game in the case of another user's store, and that store's owner.
    constexpr uid_t kPlayer = 1000, kStoresOwner = 1234;
    const fs::perms shared =
        fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::group_write;
    const struct {
        const char* label;
        bool withStore;    // a store, in a folder of its own, is there
        fs::perms store;   // the store's permissions
        fs::perms folder;  // those of the program's folder it is in
        fs::perms data;    // those of the data folder that holds that
        const char* says;
        bool othersStore;  // the store is kStoresOwner's, in the group of kPlayer, who runs the game
    } cases[] = {
        {"a store that may not be read", true, fs::perms::none, fs::perms::all, fs::perms::all,
         "config.var may not be read (permission denied): it is neither read nor written over, and the variables "
         "kept there stay as they are",
         false},
        {"a data folder that may not be written", false, fs::perms::none, fs::perms::none,
         fs::perms::owner_read | fs::perms::owner_exec, "config.var\": its folder cannot be made (Permission denied)",
         false},
        {"a program folder that may not be written", true, fs::perms::owner_read,
         fs::perms::owner_read | fs::perms::owner_exec, fs::perms::all, "config.var\": Permission denied", false},
        {"another user's store, which the player may write through its group", true, shared, fs::perms::all,
         fs::perms::all, "config.var\": owned by user 1234; a save by another user would take it from its owner", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        if (c.othersStore && geteuid() != 0) continue;
        qvtest::TempTree tree;
        qvtest::CopySampleTree(tree);
        const std::string path = tree.Path("AppData/Vernholm/config.var");
        fs::create_directories(tree.Path("AppData"));
        if (c.withStore) {
            tree.Write("AppData/Vernholm/config.var", stored);
            fs::permissions(path, c.store);
            fs::permissions(tree.Path("AppData/Vernholm"), c.folder);
        }
        fs::permissions(tree.Path("AppData"), c.data);
        std::string wrapper = unprivileged;
        if (c.othersStore) {
            // The tree is the player's, but for the store.
            ASSERT_EQ(
                std::system(("chown -R " + std::to_string(kPlayer) + ":" + std::to_string(kPlayer) + " " + tree.Root())
                                .c_str()),
                0);
            ASSERT_EQ(chown(path.c_str(), kStoresOwner, kPlayer), 0);
            // Its sound threads keep the priority a root run gives them, which is not what is told here.
            wrapper = "setpriv --reuid=" + std::to_string(kPlayer) + " --regid=" + std::to_string(kPlayer) +
                      " --clear-groups --inh-caps=+sys_nice --ambient-caps=+sys_nice ";
        }
        Result r = RunGame("--frames 5", wrapper);
        fs::permissions(tree.Path("AppData"), fs::perms::all);
        if (c.withStore) fs::permissions(tree.Path("AppData/Vernholm"), fs::perms::all);
        EXPECT_EQ(r.exitCode, 0) << r.output;
        EXPECT_EQ(qvtest::Occurrences(r.output, tree.Path("AppData/Vernholm/") + c.says), 1u) << r.output;
        EXPECT_EQ(r.output.find(".tmp"), std::string::npos) << r.output;
        EXPECT_EQ(r.output.find("quorvanta: clean"), std::string::npos) << r.output;
        EXPECT_NE(r.output.find("quorvanta: 1 problem told: "), std::string::npos) << r.output;
        if (!c.withStore) continue;
        EXPECT_EQ(fs::status(path).permissions(), c.store);
        struct stat status {};
        EXPECT_TRUE(stat(path.c_str(), &status) == 0 && status.st_uid == (c.othersStore ? kStoresOwner : geteuid()));
        fs::permissions(path, fs::perms::owner_read);
        EXPECT_EQ(tree.Read("AppData/Vernholm/config.var"), stored);
    }
}

// A second quit signal (a double Ctrl-C, a supervisor that signals twice) never loses what the run
// is saving without a word. It says that the run ends once that is saved, within its time (unless
// the run was over by then, its summary out); the run then ends as the first signal stopped it,
// the sound take saved whole; or, cut short, it names the take as lost and exits 1. Either way the
// store of variables is as it was, written back through a file of its own. The second comes 0 ms
// after the first (both waiting before the game can act on the first, taken in either order),
// 20 ms and 100 ms after it.
TEST(GameRun, ASecondQuitSignalLetsTheSaveFinishOrSaysWhatItLost) {
    const std::string stored = std::string("volume\0", 7) + std::string("7\0", 2);
    const std::string store = "data/Vernholm/config.var";
    const std::string seconds = std::to_string(QV::kSecondsToSave) + " s";
    for (int delay : {0, 20, 100}) {
        SCOPED_TRACE(std::to_string(delay) + " ms between them");
        qvtest::TempTree tree;
        qvtest::CopySampleTree(tree);
        tree.Write(store, stored);
        const std::string wav = tree.Path("take.wav");
        RunningGame game(tree, {"--wav", wav});
        ASSERT_GT(game.pid, 0);
        ASSERT_TRUE(game.CatchesQuitSignals());
        if (delay == 0) {
            kill(game.pid, SIGSTOP);
            int stopped = 0;
            ASSERT_EQ(waitpid(game.pid, &stopped, WUNTRACED), game.pid);
        }
        kill(game.pid, SIGINT);
        std::this_thread::sleep_for(std::chrono::milliseconds(delay));
        kill(game.pid, SIGTERM);
        if (delay == 0) kill(game.pid, SIGCONT);
        int status = 0;
        bool hung = false;
        const std::string output = game.FinishWithin(60, status, hung);
        EXPECT_FALSE(hung) << output;
        ASSERT_TRUE(WIFEXITED(status)) << "wait status " << status << "\n" << output;
        const size_t stoppedBy = output.find("stopped by SIG");
        ASSERT_NE(stoppedBy, std::string::npos) << output;
        const bool intFirst = output.compare(stoppedBy, 17, "stopped by SIGINT") == 0;
        const std::string first = intFirst ? "SIGINT" : "SIGTERM";
        EXPECT_LE(qvtest::Occurrences(output, "quorvanta: a second quit signal (" +
                                                  std::string(intFirst ? "SIGTERM" : "SIGINT") +
                                                  "): the run ends once what it is saving is saved, within " + seconds +
                                                  "; a third ends it at once\n"),
                  1u)
            << output;
        EXPECT_EQ(tree.Read(store), stored);
        if (WEXITSTATUS(status) == 1) {
            EXPECT_EQ(
                qvtest::Occurrences(output, "quorvanta: failed: stopped by " + first + ", not ended within " + seconds +
                                                " of a second quit signal, error: lost: the sound take, to "
                                                "be saved as " +
                                                wav + "\n"),
                1u)
                << output;
            EXPECT_FALSE(std::filesystem::exists(wav));
            EXPECT_TRUE(TemporaryFiles(tree.Path("")).empty()) << "the take named lost lies beside its target";
            continue;
        }
        EXPECT_EQ(WEXITSTATUS(status), 128 + (intFirst ? SIGINT : SIGTERM)) << output;
        EXPECT_NE(output.find("\nquorvanta: stopped by " + first + ": frames "), std::string::npos) << output;
        const std::string take = tree.Read("take.wav");
        ASSERT_GE(take.size(), 44u);
        EXPECT_EQ(take.substr(0, 4), "RIFF");
        EXPECT_EQ(take.substr(8, 4), "WAVE");
        uint32_t riffSize = 0;
        std::memcpy(&riffSize, take.data() + 4, 4);
        EXPECT_EQ(riffSize + 8u, take.size()) << "the take is saved whole";
        EXPECT_TRUE(TemporaryFiles(tree.Path("")).empty());
        EXPECT_TRUE(TemporaryFiles(tree.Path("data/Vernholm")).empty());
    }
}

// A run that does not end after a second quit signal (here held in a read that never ends: the
// hill's physics mesh, which loading reads, is a pipe nobody writes) is cut short when its time
// is up, or at once by a third signal: its last line names the sound take it had not saved as
// lost, and it exits 1.
TEST(GameRun, ARunThatDoesNotEndAfterASecondQuitSignalSaysWhatItLost) {
    const std::string seconds = std::to_string(QV::kSecondsToSave) + " s";
    const struct {
        const char* label;
        bool third;
        std::string why;
    } cases[] = {
        {"its time up", false, "not ended within " + seconds + " of a second quit signal"},
        {"a third signal", true, "ended at once by a third quit signal"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        qvtest::TempTree tree;
        qvtest::CopySampleTree(tree);
        const std::string mesh = "Assets/PhysicsMeshData/SampleHill.bin";
        std::filesystem::remove(tree.Path(mesh));
        ASSERT_EQ(mkfifo(tree.Path(mesh).c_str(), 0600), 0);
        const std::string wav = tree.Path("take.wav");
        RunningGame game(tree, {"--into-world", "--wav", wav});
        ASSERT_GT(game.pid, 0);
        const int writer = OpenedByTheGame(game, tree.Path(mesh));
        ASSERT_GE(writer, 0);
        ASSERT_TRUE(game.CatchesQuitSignals());
        kill(game.pid, SIGTERM);
        ASSERT_TRUE(game.Took(SIGTERM));
        kill(game.pid, SIGINT);
        if (c.third) {
            ASSERT_TRUE(game.OutputHolds("quorvanta: a second quit signal (SIGINT)"));
            kill(game.pid, SIGHUP);
        }
        int status = 0;
        bool hung = false;
        const std::string output = game.FinishWithin(60, status, hung);
        close(writer);
        EXPECT_FALSE(hung) << output;
        ASSERT_TRUE(WIFEXITED(status)) << "wait status " << status << "\n" << output;
        EXPECT_EQ(WEXITSTATUS(status), 1) << output;
        EXPECT_EQ(qvtest::Occurrences(output, "quorvanta: failed: stopped by SIGTERM, " + c.why +
                                                  ", error: lost: the sound take, to be saved as " + wav + "\n"),
                  1u)
            << output;
        EXPECT_FALSE(std::filesystem::exists(wav));
    }
}

// --console binds the standard streams to the terminal the game was started from: with its
// output sent to /dev/null, the summary still reaches the terminal (a pseudo-terminal `script`
// gives it). Without a terminal it says so and runs on, its output where it was.
TEST(GameRun, TheConsoleIsTheTerminalWhateverWasRedirected) {
    if (std::system("command -v script >/dev/null && command -v setsid >/dev/null") != 0)
        GTEST_SKIP() << "script and setsid (util-linux) are needed to give the game a terminal or none";
    qvtest::TempTree tree;
    qvtest::CopySampleTree(tree);
    struct Case {
        const char* label;
        std::string command;
        bool summaryShown;
        bool noTerminalSaid;
    } cases[] = {
        {"a terminal, output sent away, --console",
         "script -qec '" + std::string(QV_GAME_EXE) + " --console --frames 2 >/dev/null 2>&1' /dev/null", true, false},
        {"a terminal, output sent away",
         "script -qec '" + std::string(QV_GAME_EXE) + " --frames 2 >/dev/null 2>&1' /dev/null", false, false},
        {"no terminal, --console", "setsid -w " + std::string(QV_GAME_EXE) + " --console --frames 2", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const Result r = qvtest::RunCommand(c.command + " </dev/null");
        const std::string& output = r.output;
        EXPECT_EQ(r.exitCode, 0) << output;
        EXPECT_EQ(output.find("quorvanta: clean: frames 2") != std::string::npos, c.summaryShown) << output;
        EXPECT_EQ(output.find("no terminal to open the console on") != std::string::npos, c.noTerminalSaid) << output;
    }
}

// What the usage does not allow is refused before anything runs: a bound that never ends, an
// option given twice, both bounds, a sound file name taken for an option, a word that is no option.
TEST(GameRun, BadArgumentsAreRefused) {
    qvtest::TempTree tree;
    for (const char* args :
         {"--frames", "--frames -3", "--seconds x", "--what", "--seconds inf", "--seconds nan", "--seconds 1e999",
          "--seconds 0", "--seconds 1e-400", "--frames 0", "--frames 0x10", "--frames 5 --frames 7",
          "--frames 5 --seconds 2", "--wav -x --frames 1", "--window --window", "window", "--frames 5 window"}) {
        Result r = RunGame(args);
        EXPECT_EQ(r.exitCode, 2) << args << "\n" << r.output;
        EXPECT_EQ(r.output.rfind("usage:", 0), 0u) << args << "\n" << r.output;
        EXPECT_EQ(r.output.find("quorvanta: "), std::string::npos) << "nothing ran: " << args << "\n" << r.output;
    }
    EXPECT_FALSE(std::filesystem::exists(tree.Path("bin/-x")));
}

TEST(GameRun, CommandParsing) {
    QV::Command c = QV::ParseCommand({"--frames", "300"});
    EXPECT_TRUE(c.ok);
    EXPECT_EQ(c.options.maxFrames, 300u);
    EXPECT_DOUBLE_EQ(QV::ParseCommand({"--seconds", "2.5"}).options.maxSeconds, 2.5);
    // A frame count must be whole and fit the counter; inf and 1e30 would not convert. Seconds
    // are a finite number: a run of "inf" seconds would never end.
    for (const char* frames : {"2.5", "1e30", "inf", "99999999999999999999999", "0", "00"})
        EXPECT_FALSE(QV::ParseCommand({"--frames", frames}).ok) << frames;
    for (const char* seconds : {"inf", "infinity", "nan", "1e999", "-1", "0x10", "2s", ".", "0", "0.0", "1e-400"})
        EXPECT_FALSE(QV::ParseCommand({"--seconds", seconds}).ok) << seconds;
    for (const char* seconds : {"1e-300", ".5", "2.", "1e3"})
        EXPECT_TRUE(QV::ParseCommand({"--seconds", seconds}).ok) << seconds;
    EXPECT_TRUE(QV::ParseCommand({"--into-world", "--frames", "5"}).intoWorld);
    EXPECT_FALSE(QV::ParseCommand({"--frames", "5"}).intoWorld);
    EXPECT_TRUE(QV::ParseCommand({"--console"}).console);
    EXPECT_FALSE(QV::ParseCommand({"--frames", "5"}).console);
    SD::RunSummary s;
    s.frames = 3;
    s.clean = true;
    s.drawCalls = 7;
    s.objectsAlive = 5;
    s.objectsPeak = 9;
    s.objectPool = 16;
    EXPECT_EQ(QV::SummaryLine(s, 0),
              "quorvanta: clean: frames 3, state none, objects alive 5 (peak 9 of 16), draw calls 7");
    s.sound = "sounds played 2";
    EXPECT_EQ(QV::SummaryLine(s, 0),
              "quorvanta: clean: frames 3, state none, objects alive 5 (peak 9 of 16), draw calls 7, "
              "sounds played 2");
    s.world = "vehicle at (1.000, 2.000, 3.000), gatherings gathered 4";
    EXPECT_EQ(QV::SummaryLine(s, 0),
              "quorvanta: clean: frames 3, state none, objects alive 5 (peak 9 of 16), draw calls 7, "
              "sounds played 2, vehicle at (1.000, 2.000, 3.000), gatherings gathered 4");
    // --wav takes a file name, or saves beside the game when the next argument is an option or
    // there is none.
    const struct {
        std::vector<std::string> args;
        const char* wav;
    } wavs[] = {{{"--seconds", "1", "--wav", "out.wav"}, "out.wav"},
                {{"--wav"}, "quorvanta.wav"},
                {{"--wav", "--frames", "5"}, "quorvanta.wav"}};
    for (const auto& w : wavs) {
        c = QV::ParseCommand(w.args);
        EXPECT_TRUE(c.ok) << w.wav;
        EXPECT_EQ(c.wavPath, w.wav);
    }
    EXPECT_FALSE(QV::ParseCommand({"--wav", ""}).ok);
    EXPECT_FALSE(c.window);
    c = QV::ParseCommand({"--frames", "5", "--window"});
    EXPECT_TRUE(c.ok);
    EXPECT_TRUE(c.window);
    EXPECT_EQ(c.options.maxFrames, 5ul);
    EXPECT_FALSE(c.options.developerKeys);
    c = QV::ParseCommand({"--dev-keys", "--window"});
    EXPECT_TRUE(c.ok);
    EXPECT_TRUE(c.options.developerKeys);
    // A window keeps pace with the wall clock; headless, frames count steps of the game's own
    // clock, held to the wall clock's pace only while the sound, which plays by it, is saved.
    const struct {
        std::vector<std::string> args;
        SD::FrameClock clock;
    } clocks[] = {{{"--frames", "5"}, SD::FrameClock::kSteps},
                  {{"--seconds", "5", "--into-world"}, SD::FrameClock::kSteps},
                  {{"--wav"}, SD::FrameClock::kPacedSteps},
                  {{"--window"}, SD::FrameClock::kWall},
                  {{"--window", "--wav", "out.wav"}, SD::FrameClock::kWall}};
    for (const auto& k : clocks) EXPECT_EQ(QV::ParseCommand(k.args).options.clock, k.clock) << k.args.front();
    // Headless, the random numbers start from 1 unless --seed names another, so the same frames
    // end the same; a window's start from the clock unless told. A seed is a whole number that
    // 32 bits hold.
    const struct {
        std::vector<std::string> args;
        std::optional<uint32_t> seed;
    } seeds[] = {{{"--frames", "5"}, 1u},
                 {{"--wav", "--into-world"}, 1u},
                 {{"--seed", "0", "--frames", "5"}, 0u},
                 {{"--into-world", "--seed", "4294967295"}, 4294967295u},
                 {{"--window"}, std::nullopt},
                 {{"--window", "--seed", "7"}, 7u}};
    for (const auto& s : seeds) {
        c = QV::ParseCommand(s.args);
        EXPECT_TRUE(c.ok) << c.error;
        EXPECT_EQ(c.options.seed, s.seed) << c.error;
    }
    for (const char* seed : {"4294967296", "-1", "x", "1.5", "", "99999999999999999999999"})
        EXPECT_FALSE(QV::ParseCommand({"--seed", seed}).ok) << seed;
    EXPECT_FALSE(QV::ParseCommand({"--seed"}).ok);
    EXPECT_FALSE(QV::ParseCommand({"--seed", "1", "--seed", "2"}).ok);
}

// Where no display can be reached, a window run stops before the game starts, with one line
// that says why: none named, or one named whose server is not there (a virtual display that did
// not start); the headless run beside it is untouched.
TEST(GameRun, AWindowWithoutADisplayFailsClearlyAndHeadlessStillRuns) {
    qvtest::TempTree tree;
    qvtest::CopySampleTree(tree);
    struct Case {
        const char* display;  // null: unset
        const char* says;
    };
    const Case cases[] = {
        {nullptr, "quorvanta: cannot play in a window: no display (set DISPLAY or WAYLAND_DISPLAY)\n"},
        {":987", "quorvanta: cannot play in a window: the display \":987\" cannot be reached"},
    };
    std::vector<std::pair<std::string, std::string>> saved;
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"}) {
        if (const char* value = std::getenv(name)) saved.push_back({name, value});
        unsetenv(name);
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.display ? c.display : "(unset)");
        if (c.display) setenv("DISPLAY", c.display, 1);
        Result r = RunGame("--window --frames 5");
        unsetenv("DISPLAY");
        EXPECT_EQ(r.exitCode, 1) << r.output;
        EXPECT_EQ(r.output.rfind(c.says, 0), 0u) << r.output;
        // One line of the game's own (the sanitizers may add their summary of the system's blocks).
        size_t own = 0;
        for (size_t at = r.output.find("quorvanta:"); at != std::string::npos; at = r.output.find("quorvanta:", at + 1))
            ++own;
        EXPECT_EQ(own, 1u) << r.output;
    }
    for (const auto& [name, value] : saved) setenv(name.c_str(), value.c_str(), 1);
    Result r = RunGame("--frames 5");
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_NE(r.output.find("quorvanta: clean: frames"), std::string::npos) << r.output;
}

TEST(GameRun, StartsTheSoundEngineAndSavesWhatItPlayed) {
    qvtest::TempTree tree;
    qvtest::CopySampleTree(tree);
    const std::string wav = tree.Path("run.wav");
    // A file of the user's beside it, under the name a temporary file might take, is left alone.
    tree.Write("run.wav.tmp", "mine");
    Result r = RunGame("--frames 30 --wav " + wav);
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(tree.Read("run.wav.tmp"), "mine");
    EXPECT_EQ(TemporaryFiles(tree.Root()), std::vector<std::string>{"run.wav.tmp"});
    // The sounds the game starts follow the sound's own thread as well, which plays by the wall
    // clock, so only the count's presence is checked here.
    EXPECT_NE(r.output.find(", sounds played "), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("sound failures"), std::string::npos) << "the sample banks load: " << r.output;
    std::ifstream in(wav, std::ios::binary);
    ASSERT_TRUE(in.good());
    char header[44] = {};
    in.read(header, sizeof header);
    EXPECT_EQ(std::string(header, 4), "RIFF");
    EXPECT_EQ(std::string(header + 8, 4), "WAVE");
}

// The saved sound holds the menu's music and its ambience from the start on; a bank or package
// that is missing or broken is told once and the rest still plays.
TEST(GameRun, TheSavedSoundHoldsTheMenusMusicAndAFaultySoundFileIsToldOnce) {
    for (bool faulty : {false, true}) {
        SCOPED_TRACE(faulty ? "a bank missing, a package broken" : "the sample data");
        qvtest::TempTree tree;
        qvtest::CopySampleTree(tree);
        qvtest::WithoutSplashPictures(tree);
        if (faulty) {
            std::string config = tree.Read("Assets/Config/config.ini");
            const size_t banks = config.find("\nBanks=");
            config.replace(banks, config.find('\n', banks + 1) - banks,
                           "\nBanks=Effects.bnk Missing.bnk Game.bnk Music.bnk");
            const size_t packages = config.find("\nPackages=");
            config.replace(packages, config.find('\n', packages + 1) - packages,
                           "\nPackages=Broken.sxpk Streamed.sxpk");
            tree.Write("Assets/Config/config.ini", config);
            tree.Write("Assets/Sound/Broken.sxpk", "not a package");
        }
        const std::string wav = tree.Path("run.wav");
        // Saving its sound, the run holds each frame to at least its step (1/60 s) of the wall
        // clock, by which the sound plays: 400 frames reach the menu, whatever the machine, and
        // last at least the 6.7 s of sound their game time makes.
        Result r = RunGame("--frames 400 --wav " + wav);
        // The game plays on without the bank, but a run without data it was told to load failed;
        // the other run told only the splash's pictures taken out.
        EXPECT_EQ(r.exitCode, faulty ? 1 : 0) << r.output;
        EXPECT_NE(r.output.find(std::string(faulty ? "quorvanta: failed" : " problems told") +
                                ": frames 400, state MainMenu,"),
                  std::string::npos)
            << r.output;
        EXPECT_EQ(qvtest::Occurrences(r.output, "Sound: bank \"Missing.bnk\" did not load: the file is missing"),
                  faulty ? 1u : 0u)
            << r.output;
        EXPECT_EQ(qvtest::Occurrences(r.output,
                                      "error: needed data could not be read: sound bank "
                                      "\"../Assets/Sound/Missing.bnk\": the file is missing"),
                  faulty ? 1u : 0u)
            << r.output;
        EXPECT_EQ(qvtest::Occurrences(r.output, "Sound: package \"Broken.sxpk\" did not load"), faulty ? 1u : 0u)
            << r.output;
        const qvtest::CapturedSound sound = qvtest::CapturedSound::FromWav(wav);
        ASSERT_GT(sound.left.size(), 2u * sound.rate) << "seconds of sound saved";
        // Each second after the first holds the music, its notes sounding in some stretch of it
        // (its stems stream from the package), through the 6.7 s of game time the 400 frames make.
        // The sound saved beyond them is what the wall clock, by which the sound plays, gave a
        // loaded machine's slower frames on top: further into the music than the run goes.
        const size_t played = std::min(sound.left.size(), static_cast<size_t>(400.0 / 60.0 * sound.rate));
        for (size_t from = sound.rate; from + sound.rate / 2 <= played; from += sound.rate) {
            bool heard = false;
            for (size_t at = from; at + qvtest::kNoteWindow <= from + sound.rate; at += sound.rate / 4)
                heard |= !qvtest::NotesSounding(sound, at, 48, 89).empty();
            EXPECT_TRUE(heard) << "music at " << from;
        }
        EXPECT_LT(sound.Peak(), 0.99f);
    }
}

// The sample config.ini with `edit` made to its text.
std::function<void(const qvtest::TempTree&)> EditedConfig(std::function<void(std::string&)> edit) {
    return [edit](const qvtest::TempTree& t) {
        std::string text = t.Read("Assets/Config/config.ini");
        edit(text);
        t.Write("Assets/Config/config.ini", text);
    };
}

// The line of `key` (its "key=" and value) taken out of the text, or its value emptied.
std::function<void(std::string&)> SettingCut(const std::string& key, bool emptied) {
    return [key, emptied](std::string& text) {
        const size_t at = text.find("\n" + key + "=") + 1, end = text.find('\n', at);
        const size_t value = at + key.size() + 1;
        if (emptied)
            text.erase(value, end - value);
        else
            text.erase(at, end + 1 - at);
    };
}

// Without its settings the game cannot find its data: it stops at once, on one line naming the
// file, why and what the file tells it, and exits failed; so it does without a setting that says
// where its data is, naming the section and key. Without a file the game needs (its object
// manifest, a level's files, a sound bank) it plays on to its bound but ends failed, naming the
// file.
TEST(GameRun, AGameWithoutItsSettingsOrDataSaysWhatIsMissingAndFails) {
    const std::string needs = ": it names where the game's scripts, sound banks and objects are";
    const std::string config = "../Assets/Config/config.ini ";
    std::ifstream shipped(qvtest::SourceDir() + "/Assets/Config/config.ini");
    const std::string sample((std::istreambuf_iterator<char>(shipped)), std::istreambuf_iterator<char>());
    // The shipped [Factory] with two lines above it.
    const long factoryLine = 3 + std::count(sample.begin(), sample.begin() + sample.find("[Factory]"), '\n');
    const uintmax_t hugeBank = std::filesystem::file_size(qvtest::SourceDir() + "/Assets/Sound/Game.bnk") + (97u << 20);
    struct Case {
        const char* label;
        std::function<void(const qvtest::TempTree&)> apply;
        std::string said;  // in the log and in the summary's error
        bool stopsAtOnce;
        std::string alsoSaid = "";  // once, on a line of its own
    };
    const Case cases[] = {
        {"config.ini missing",
         [](const qvtest::TempTree& t) { std::filesystem::remove(t.Path("Assets/Config/config.ini")); },
         "../Assets/Config/config.ini is missing" + needs, true},
        {"config.ini a folder",
         [](const qvtest::TempTree& t) {
             std::filesystem::remove(t.Path("Assets/Config/config.ini"));
             std::filesystem::create_directory(t.Path("Assets/Config/config.ini"));
         },
         "../Assets/Config/config.ini is a folder, not a file" + needs, true},
        {"config.ini empty", [](const qvtest::TempTree& t) { t.Write("Assets/Config/config.ini", ""); },
         "../Assets/Config/config.ini holds no settings" + needs, true},
        {"config.ini comments only",
         [](const qvtest::TempTree& t) { t.Write("Assets/Config/config.ini", "; settings\n[Window]\n"); },
         "../Assets/Config/config.ini holds no settings" + needs, true},
        {"config.ini far larger than any settings file",
         EditedConfig([](std::string& text) { text += std::string(3u << 20, ' ') + "\n"; }),
         config + "is larger than 1048576 bytes" + needs, true},
        {"the object manifest's setting missing", EditedConfig(SettingCut("ObjectManifest", false)),
         config + "[Factory] ObjectManifest is missing: it names the blueprint files every object of the game is "
                  "made from; nothing runs without it",
         true},
        {"the object manifest's setting empty", EditedConfig(SettingCut("ObjectManifest", true)),
         config + "[Factory] ObjectManifest is empty", true},
        {"the scripts' folder missing", EditedConfig(SettingCut("LuaFilePath", false)),
         config + "[Global] LuaFilePath is missing: it names the folder of the game's scripts", true},
        {"the sound banks' folder empty", EditedConfig(SettingCut("BasePath", true)),
         config + "[GhostEngine] BasePath is empty: it names the folder of the sound banks", true},
        {"the sound banks missing", EditedConfig(SettingCut("Banks", false)),
         config + "[GhostEngine] Banks is missing: it names the sound banks the game plays from", true},
        // The first section of a name is the one that counts: a short one above the real one
        // hides the manifest, and the repeat is told.
        {"[Factory] written twice, a short one first",
         EditedConfig([](std::string& text) { text = "[Factory]\nTotalObjects=5\n" + text; }),
         config + "[Factory] ObjectManifest is missing", true,
         "../Assets/Config/config.ini: section [Factory] is written again at line " + std::to_string(factoryLine) +
             ": the one at line 1 counts, and nothing of this one is read"},
        {"Objects.man missing",
         [](const qvtest::TempTree& t) { std::filesystem::remove(t.Path("Assets/Objects/Objects.man")); },
         "needed data could not be read: ../Assets/Objects/Objects.man is missing", false},
        {"Objects.man empty", [](const qvtest::TempTree& t) { t.Write("Assets/Objects/Objects.man", ""); },
         "needed data could not be read: ../Assets/Objects/Objects.man lists no files", false},
        {"the menu's objects.xml a folder",
         [](const qvtest::TempTree& t) {
             std::filesystem::remove(t.Path("Assets/Levels/MainMenu/objects.xml"));
             std::filesystem::create_directory(t.Path("Assets/Levels/MainMenu/objects.xml"));
         },
         "needed data could not be read: ../Assets/Levels/MainMenu/objects.xml is a folder, not a file", false},
        {"the menu's LevelData.ld missing",
         [](const qvtest::TempTree& t) { std::filesystem::remove(t.Path("Assets/Levels/MainMenu/LevelData.ld")); },
         "needed data could not be read: ../Assets/Levels/MainMenu/LevelData.ld is missing", false},
        // A bank far larger than any is refused unread, named with its size (as text files are):
        // read chunk by chunk, its zeros would hold the start for a minute.
        {"Game.bnk far larger than any bank",
         [hugeBank](const qvtest::TempTree& t) {
             std::filesystem::resize_file(t.Path("Assets/Sound/Game.bnk"), hugeBank);
         },
         "needed data could not be read: sound bank \"../Assets/Sound/Game.bnk\": the file is no bank or is damaged",
         false,
         "(Game.bnk) is " + std::to_string(hugeBank) +
             " bytes, larger than any bank (100663296 bytes): it is not read"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        qvtest::TempTree tree;
        qvtest::CopySampleTree(tree);
        qvtest::WithoutSplashPictures(tree);
        c.apply(tree);
        Result r = RunGame("--frames 300");
        EXPECT_EQ(r.exitCode, 1) << r.output;
        EXPECT_NE(r.output.find(std::string("\nquorvanta: failed: frames ") + (c.stopsAtOnce ? "0," : "300,")),
                  std::string::npos)
            << r.output;
        EXPECT_NE(r.output.find(", error: " + c.said), std::string::npos) << r.output;
        if (c.stopsAtOnce) {
            EXPECT_EQ(qvtest::Occurrences(r.output, c.said), 2u) << "the line and the summary\n" << r.output;
        }
        if (!c.alsoSaid.empty()) {
            EXPECT_EQ(qvtest::Occurrences(r.output, c.alsoSaid), 1u) << r.output;
        }
    }
}

// The settings are read once: the system's notices of each opening of config.ini, counted over a
// run that starts, plays its frame and ends, number one.
TEST(GameRun, TheSettingsAreReadOnce) {
    qvtest::TempTree tree;
    qvtest::CopySampleTree(tree);
    const std::string path = tree.Path("Assets/Config/config.ini");
    const int notices = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(notices, 0);
    ASSERT_GE(inotify_add_watch(notices, path.c_str(), IN_OPEN), 0);
    Result r = RunGame("--frames 1");
    int opened = 0;
    alignas(inotify_event) char events[4096];
    for (ssize_t got; (got = read(notices, events, sizeof events)) > 0;)
        for (ssize_t at = 0; at < got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(events + at);
            opened += (event->mask & IN_OPEN) != 0;
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    close(notices);
    EXPECT_EQ(opened, 1) << r.output;
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_NE(r.output.find("quorvanta: clean: frames 1,"), std::string::npos) << r.output;
}

// A named pipe in place of a data file is refused, naming it, and never waited on (its reading
// would wait for ever for a writer, and a first quit signal would not end it): in place of the
// store of variables the run goes on without it, told; in place of a level's objects, or of the
// first sound bank, which holds every bus, that file is not loaded and the run fails, naming it;
// in place of the sound's package the run goes on without its streamed sounds, told. The pipe is
// left as it is.
TEST(GameRun, ANamedPipeInPlaceOfADataFileIsRefusedNotWaitedOn) {
    const struct {
        const char* file;  // in the tree
        int status;
        const char* said;
    } cases[] = {
        {"data/Vernholm/config.var", 0,
         "config.var is a named pipe, not a regular file: it is neither read nor written over"},
        {"Assets/Levels/MainMenu/objects.xml", 1, "objects.xml is a named pipe, not a regular file"},
        {"Assets/Sound/Init.bnk", 1, "bank \"Init.bnk\" did not load: it is a named pipe, not a regular file"},
        {"Assets/Sound/Streamed.sxpk", 0,
         "package \"Streamed.sxpk\" did not load: it is a named pipe, not a regular file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        qvtest::TempTree tree;
        qvtest::CopySampleTree(tree);
        qvtest::WithoutSplashPictures(tree);
        std::filesystem::create_directories(std::filesystem::path(tree.Path(c.file)).parent_path());
        std::filesystem::remove(tree.Path(c.file));
        ASSERT_EQ(mkfifo(tree.Path(c.file).c_str(), 0600), 0);
        RunningGame game(tree, {"--frames", "300"});
        ASSERT_GT(game.pid, 0);
        int status = 0;
        bool hung = false;
        const std::string output = game.FinishWithin(120, status, hung);
        EXPECT_FALSE(hung) << output;
        ASSERT_TRUE(WIFEXITED(status)) << "wait status " << status << "\n" << output;
        EXPECT_EQ(WEXITSTATUS(status), c.status) << output;
        EXPECT_NE(output.find(c.said), std::string::npos) << output;
        EXPECT_EQ(output.find("quorvanta: clean"), std::string::npos) << output;
        EXPECT_TRUE(std::filesystem::is_fifo(tree.Path(c.file)));
    }
}

// A file replaced under one of its names leaves its other names (hard links) with the old
// contents: that is told as a problem of the run and counted in its summary, for the store of
// variables as for the sound take.
TEST(GameRun, AFileReplacedUnderOneOfItsNamesIsToldAndCounted) {
    const std::string stored = std::string("volume\0", 7) + std::string("7\0", 2);
    const struct {
        const char* file;  // in the tree, a second name of "mine"
        const char* args;
    } cases[] = {
        {"AppData/Vernholm/config.var", "--frames 5"},
        {"take.wav", "--frames 5 --wav "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        qvtest::TempTree tree;
        qvtest::CopySampleTree(tree);
        tree.Write("mine", stored);
        std::filesystem::create_directories(std::filesystem::path(tree.Path(c.file)).parent_path());
        std::filesystem::create_hard_link(tree.Path("mine"), tree.Path(c.file));
        const std::string args = c.args + (std::string(c.args).back() == ' ' ? tree.Path(c.file) : "");
        Result r = RunGame(args);
        EXPECT_EQ(r.exitCode, 0) << r.output;
        EXPECT_EQ(qvtest::Occurrences(r.output, "\"" + tree.Path(c.file) +
                                                    "\" was replaced under this name only: its 1 other name (hard "
                                                    "links) keeps the old contents"),
                  1u)
            << r.output;
        EXPECT_NE(r.output.find("quorvanta: 1 problem told: frames 5,"), std::string::npos) << r.output;
        EXPECT_EQ(tree.Read("mine"), stored);
    }
}

// Ctrl-C or SIGTERM while the game starts ends it at once: a height map the graphics read as
// they start is a pipe that the game has opened and waits on, as it would on a file that takes
// long to read.
TEST(GameRun, AQuitSignalEndsAStartUp) {
    for (int signal : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(signal);
        qvtest::TempTree tree;
        qvtest::CopySampleTree(tree);
        const std::string path = tree.Path("Assets/Textures/HeightMaps/Rock.bmp");
        std::filesystem::remove(path);
        ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
        RunningGame game(tree);
        ASSERT_GT(game.pid, 0);
        const int writer = OpenedByTheGame(game, path);
        ASSERT_GE(writer, 0);
        kill(game.pid, signal);
        int status = 0;
        bool hung = false;
        const std::string output = game.FinishWithin(60, status, hung);
        close(writer);
        EXPECT_FALSE(hung) << output;
        ASSERT_TRUE(WIFSIGNALED(status)) << output;
        EXPECT_EQ(WTERMSIG(status), signal);
    }
}

// The sound is saved where it can be, or the run does not start: a folder that is not there, a
// folder, a named pipe or a link in the file's place, or a file the user may not write, is told on
// one line with the reason, nothing runs and nothing is made or replaced. A save that fails after
// the run (its folder gone meanwhile) fails the run, with the reason.
TEST(GameRun, ASoundThatCannotBeSavedIsToldWithItsReasonAndFailsTheRun) {
    qvtest::TempTree tree;
    qvtest::CopySampleTree(tree);
    namespace fs = std::filesystem;
    ASSERT_EQ(mkfifo(tree.Path("pipe").c_str(), 0600), 0);
    tree.Write("kept.wav", "mine");
    fs::create_symlink(tree.Path("kept.wav"), tree.Path("link.wav"));
    tree.Write("locked.wav", "mine");
    fs::permissions(tree.Path("locked.wav"), fs::perms::owner_read);
    const struct {
        std::string path;
        const char* reason;
        bool unprivileged;  // run as a user whom file permissions bind
    } targets[] = {
        {tree.Path("none/x.wav"), "No such file or directory", false},
        {tree.Path("Assets"), "Is a directory", false},
        {tree.Path("pipe"), "it is a named pipe, not a regular file", false},
        {tree.Path("link.wav"), "it is a symbolic link, not a regular file", false},
        {tree.Path("locked.wav"), "Permission denied", true},
    };
    for (const auto& t : targets) {
        SCOPED_TRACE(t.path);
        const char* wrapper = t.unprivileged ? Unprivileged() : "";
        if (!wrapper) continue;
        Result r = RunGame("--frames 5 --wav " + t.path, wrapper);
        EXPECT_EQ(r.exitCode, 1) << r.output;
        EXPECT_EQ(r.output, "quorvanta: cannot save the sound as " + t.path + ": " + t.reason + "\n");
        EXPECT_FALSE(fs::exists(tree.Path("none")));
        EXPECT_EQ(TemporaryFiles(tree.Root()), std::vector<std::string>{});
    }
    EXPECT_TRUE(fs::is_fifo(tree.Path("pipe")));
    EXPECT_TRUE(fs::is_symlink(tree.Path("link.wav")));
    EXPECT_EQ(tree.Read("kept.wav"), "mine");
    EXPECT_EQ(tree.Read("locked.wav"), "mine");
    std::filesystem::create_directory(tree.Path("out"));
    const std::string wav = tree.Path("out/x.wav");
    RunningGame game(tree, {"--wav", wav});
    ASSERT_GT(game.pid, 0);
    ASSERT_TRUE(game.CatchesQuitSignals());
    std::filesystem::remove_all(tree.Path("out"));
    kill(game.pid, SIGTERM);
    int status = 0;
    const std::string output = game.Finish(status);
    ASSERT_TRUE(WIFEXITED(status)) << output;
    EXPECT_EQ(WEXITSTATUS(status), 1) << output;
    const std::string why = "the sound could not be saved as " + wav + ": No such file or directory";
    EXPECT_NE(output.find("\nquorvanta: failed: frames "), std::string::npos) << output;
    EXPECT_NE(output.find(", error: " + why + "\n"), std::string::npos) << output;
    EXPECT_EQ(qvtest::Occurrences(output, "could not save the sound as " + wav + ": No such file or directory\n"), 1u)
        << output;
}

// Neither a reader of the output gone (a pipe closed early, as `| head -2` does) nor a limit on the
// size of a file ends the run by its signal before it saves: with a line told at start-up (the
// start-up script emptied) and nobody to read it, the run still saves the take whole and the store
// of variables, and exits as it ran; under a limit the take cannot be saved within, the run fails,
// its summary naming the take and the reason, and leaves nothing beside it.
TEST(GameRun, AReaderGoneOrASizeLimitNeverEndsARunBeforeItSaves) {
    const struct {
        const char* label;
        bool readerGone;
        const char* limit;  // the shell's limit on a file's size, in KiB; null: none
    } cases[] = {
        {"a reader gone", true, nullptr},
        {"a size limit", false, "200"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        qvtest::TempTree tree;
        qvtest::CopySampleTree(tree);
        tree.Write("Assets/LuaScripts/InitLuaStuff.lua", "");
        const std::string wav = tree.Path("take.wav");
        if (c.readerGone) {
            RunningGame game(tree, {"--frames", "120", "--wav", wav});
            ASSERT_GT(game.pid, 0);
            game.CloseOutput();
            int status = 0;
            game.Finish(status);
            ASSERT_TRUE(WIFEXITED(status)) << "wait status " << status;
            EXPECT_EQ(WEXITSTATUS(status), 0);
            const std::string take = tree.Read("take.wav");
            ASSERT_GE(take.size(), 44u);
            uint32_t riffSize = 0;
            std::memcpy(&riffSize, take.data() + 4, 4);
            EXPECT_EQ(riffSize + 8u, take.size()) << "the take is saved whole";
            EXPECT_TRUE(tree.Exists("data/Vernholm/config.var"));
        } else {
            Result r = RunGame("--frames 120 --wav " + wav, "ulimit -f " + std::string(c.limit) + "; ");
            EXPECT_EQ(r.exitCode, 1) << r.output;
            EXPECT_NE(r.output.find(", error: the sound could not be saved as " + wav + ": File too large\n"),
                      std::string::npos)
                << r.output;
            EXPECT_FALSE(std::filesystem::exists(wav));
        }
        EXPECT_EQ(TemporaryFiles(tree.Root()), std::vector<std::string>{});
    }
}

// The summary says clean only when nothing was told amiss on the way: a pool too small for the
// world or a start-up script emptied is told, and the summary counts what was told; the game played
// on by design, so the exit code stays 0.
TEST(GameRun, TheSummaryIsCleanOnlyWhenNothingWasToldAmiss) {
    struct Case {
        const char* label;
        std::function<void(const qvtest::TempTree&)> apply;
        const char* args;
        bool clean;
    };
    const Case cases[] = {
        {"the sample data", [](const qvtest::TempTree&) {}, "--frames 20", true},
        {"a pool too small for the world", EditedConfig([](std::string& text) {
             text.replace(text.find("TotalObjects=1024"), std::string("TotalObjects=1024").size(), "TotalObjects=5");
         }),
         "--frames 20", false},
        {"the start-up script emptied",
         [](const qvtest::TempTree& t) { t.Write("Assets/LuaScripts/InitLuaStuff.lua", ""); }, "--frames 20", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        qvtest::TempTree tree;
        qvtest::CopySampleTree(tree);
        c.apply(tree);
        Result r = RunGame(c.args);
        EXPECT_EQ(r.exitCode, 0) << r.output;
        const size_t summary = r.output.find("\nquorvanta: ");
        ASSERT_NE(summary, std::string::npos) << r.output;
        const std::string word = r.output.substr(summary + 12, r.output.find(": frames ", summary) - summary - 12);
        // Every line told at a problem's level (1 to 3) is counted.
        size_t told = 0;
        std::istringstream lines(r.output);
        for (std::string line; std::getline(lines, line);)
            told += line.size() > 2 && line[0] >= '1' && line[0] <= '3' && line[1] == '>';
        if (c.clean) {
            EXPECT_EQ(word, "clean") << r.output;
        } else {
            EXPECT_GT(told, 0u) << r.output;
            EXPECT_EQ(word, std::to_string(told) + (told == 1 ? " problem told" : " problems told")) << r.output;
        }
    }
}

// --into-world goes through the menu's "Play" as a player does: where Play does nothing (its
// function left empty, or not defined by its script) the run does not reach the world and fails,
// saying so; the menu is where it ended.
TEST(GameRun, IntoTheWorldFailsWherePlayDoesNothing) {
    struct Case {
        const char* label;
        std::function<void(const qvtest::TempTree&)> apply;
    };
    const Case cases[] = {
        {"Play's function does nothing",
         [](const qvtest::TempTree& t) {
             std::string script = t.Read("Assets/LuaScripts/ButtonLogic.lua");
             const std::string play = "  States():ChangeLevelTo(\"World\")\n";
             script.erase(script.find(play), play.size());
             t.Write("Assets/LuaScripts/ButtonLogic.lua", script);
         }},
        {"the button script emptied",
         [](const qvtest::TempTree& t) { t.Write("Assets/LuaScripts/ButtonLogic.lua", ""); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Result r = RunOnChangedTree(c.apply, "--into-world --frames 3000");
        EXPECT_EQ(r.exitCode, 1) << r.output;
        const std::string said =
            "--into-world: \"Play\" on the main menu did nothing: the menu is still there 600 frames "
            "after Enter was pressed on it";
        EXPECT_EQ(qvtest::Occurrences(r.output, "quorvanta: " + said + "\n"), 1u) << r.output;
        EXPECT_NE(r.output.find(", error: " + said), std::string::npos) << r.output;
        EXPECT_NE(r.output.find("\nquorvanta: failed: frames "), std::string::npos) << r.output;
        EXPECT_NE(r.output.find(", state MainMenu,"), std::string::npos) << r.output;
        EXPECT_EQ(r.output.find("flying from frame"), std::string::npos) << r.output;
    }
}

// --into-world judges "Play" by the frames after Enter, however much of the clock each takes: at
// a frame a second (a slow runner's pace) the menu answers and the run reaches the world, and
// where Play does nothing the run gives up 600 frames after the press, not ten seconds after it.
TEST(GameRun, IntoTheWorldJudgesPlayInFramesHoweverSlowTheyCome) {
    const auto slow = [](const qvtest::TempTree& t) {
        qvtest::SetConfig(t, "FrameRateController", "limit_frame_rate", "true");
        qvtest::SetConfig(t, "FrameRateController", "fps", "1");
    };
    Result world = RunOnChangedTree(slow, "--into-world --frames 200");
    EXPECT_EQ(world.exitCode, 0) << world.output;
    EXPECT_NE(world.output.find("quorvanta: flying from frame "), std::string::npos) << world.output;
    EXPECT_NE(world.output.find("quorvanta: clean: frames 200, state World,"), std::string::npos) << world.output;

    Result idle = RunOnChangedTree(
        [&](const qvtest::TempTree& t) {
            slow(t);
            t.Write("Assets/LuaScripts/ButtonLogic.lua", "");
        },
        "--into-world --frames 1000");
    EXPECT_EQ(idle.exitCode, 1) << idle.output;
    EXPECT_NE(idle.output.find("the menu is still there 600 frames after Enter was pressed on it"), std::string::npos)
        << idle.output;
    const std::string failed = "\nquorvanta: failed: frames ";
    const size_t at = idle.output.find(failed);
    ASSERT_NE(at, std::string::npos) << idle.output;
    const unsigned long frames = std::stoul(idle.output.substr(at + failed.size()));
    // The press comes a few frames into the menu, after the splash and the loading screen.
    EXPECT_GE(frames, 600ul) << idle.output;
    EXPECT_LT(frames, 700ul) << idle.output;
    EXPECT_NE(idle.output.find(", state MainMenu,"), std::string::npos) << idle.output;
}

}  // namespace
