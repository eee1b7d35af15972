// The whole game on a copy of the sample data with files damaged, played from the start into the
// world: each damage is told on one line that names the file, and the game goes on into the
// world without what the damage took; nothing crashes, hangs or reads an undefined value (the
// test build's sanitizers watch the run).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/GameObject.h"
#include "engine/Level.h"
#include "runtime/GameStateManager.h"
#include "support/CapturedLog.h"
#include "tests/app/WorldRun.h"

namespace {

using qvtest::TempTree;

// In a file of the tree, replaces the span from the next `from` after the `n`th `anchor` through
// the next `until` after it (or `from` alone when `until` is empty) with `to`; all must be there.
void EditAfter(const TempTree& tree, const std::string& file, const std::string& anchor, int n, const std::string& from,
               const std::string& to, const std::string& until = "") {
    // The span to replace is found in three steps: the `n`th `anchor`, then `from` at or after it,
    // then `until` past the end of `from`. The whole file is read so the edit can be written back
    // in one piece.
    std::string text = tree.Read(file);
    size_t at = text.find(anchor);
    // Each further search starts one character past the last hit, so `n` of 0 keeps the first
    // anchor and `n` of 1 moves to the second. If the anchor runs out, `at` stays npos and the
    // loop stops.
    for (int i = 0; i < n && at != std::string::npos; ++i) at = text.find(anchor, at + 1);
    // An assertion in a void helper only returns from the helper. The failure is recorded, nothing
    // is written, and the file keeps its undamaged text while the calling test goes on.
    ASSERT_NE(at, std::string::npos) << file << ": " << anchor << " #" << n;
    // The search for `from` starts at the anchor itself, so `from` may overlap it. In the material
    // edit, anchor "tint" and `from` "tint " are found at the same place.
    at = text.find(from, at);
    ASSERT_NE(at, std::string::npos) << file << ": " << from << " after " << anchor;
    // With no `until`, the span is exactly `from`, so only those characters are replaced and the
    // rest of the element stays.
    size_t end = at + from.size();
    if (!until.empty()) {
        // `until` is looked for only past the end of `from`, so a closing text inside `from` is
        // never taken. In Scale, the span runs from `<Vector3 name="scale"` through its own
        // `</Vector3>`, taking the Float children with it.
        end = text.find(until, end);
        ASSERT_NE(end, std::string::npos) << file << ": " << until << " after " << from;
        end += until.size();
    }
    // The text is replaced in place and the whole result is written back over the file in the
    // tree.
    tree.Write(file, text.replace(at, end - at, to));
}

// The `n`th object of a blueprint in a level file scaled to x, y, z (given as its Float elements).
void Scale(const TempTree& tree, const std::string& file, const char* blueprint, int n, const std::string& xyz) {
    // The anchor is the placement's blueprint attribute, so `n` picks which placement of that
    // blueprint is rescaled. The scale element is then rewritten whole.
    EditAfter(tree, file, std::string("blueprint=\"") + blueprint + "\"", n, "<Vector3 name=\"scale\"",
              "<Vector3 name=\"scale\">" + xyz + "</Vector3>", "</Vector3>");
}

// One damage, the edit that makes it, and the text expected to come out of it.
struct Damage {
    const char* what;
    std::function<void(const TempTree&)> apply;
    // This is matched as a substring of the log, so it may be only the telling part of a line when
    // the rest (an offset, a reason) is not fixed.
    std::string said;  // the words of the one line that names the file
};

// The damages of one run, applied together: they are in files of their own.
struct DamagedRun {
    const char* label;
    std::vector<Damage> damages;
};

// Damages in one run share a single play of the game. Each damage's text must appear exactly once
// in the whole log of that run.
TEST(DamagedData, EachDamagedFileIsToldOnceByNameAndTheWorldStillPlays) {
    // File names in the expected lines carry a leading "../". The other paths get it added where
    // they are quoted, while this path is used only in messages and so holds it already.
    const std::string config = "../Assets/Config/config.ini";
    const std::string blueprints = "Assets/Objects/World/World.xml";
    const std::string level = "Assets/Levels/World_v6/objects.xml";
    const char* island = "World/GrassIsland";
    // An entry whose edit does nothing depends on the edit of the entry before it in the same run;
    // it names a second line that this earlier edit must also produce.
    const DamagedRun runs[] = {
        {"world data",
         {{"a component version the code does not know",
           [&](const TempTree& t) {
               // The Player's collider is rewritten from version 3 to version 7.
               EditAfter(t, blueprints, "name=\"World/Player\"", 0, "<Collider version=\"3\"",
                         "<Collider version=\"7\"");
           },
           "[Collider] of an object (blueprint [World/Player]) in [../" + blueprints + "] has version 7"},
          {"a light of no kind",
           [&](const TempTree& t) {
               // The largest 32-bit signed value is written as the light's kind.
               EditAfter(t, blueprints, "name=\"ObjectTemplates/Sun\"", 0, "name=\"Light Type\" value=\"3\"",
                         "name=\"Light Type\" value=\"2147483647\"");
           },
           "(blueprint [ObjectTemplates/Sun]) in [../" + blueprints +
               "]: \"Light Type\" 2147483647 is not 0 to 3; the light is off"},
          {"a grass island scaled past any scale",
           [&](const TempTree& t) {
               // Both x and z are made enormous, but only the line for component [0] is checked
               // here.
               Scale(t, level, island, 0, "<Float value=\"1e20\"/><Float value=\"1\"/><Float value=\"1e20\"/>");
           },
           "../" + level +
               ": an object (blueprint [World/GrassIsland]): \"Transform.scale[0]\" 1e20 is above 100000; "
               "100000 is used"},
          {"a grass island scaled 300 times over",
           [&](const TempTree& t) {
               // The second GrassIsland placement is edited, so this edit does not land on the one
               // already scaled to 1e20.
               Scale(t, level, island, 1, "<Float value=\"300\"/><Float value=\"1\"/><Float value=\"300\"/>");
           },
           "(blueprint [World/GrassIsland]) in [../" + level + "]: its size asks for 69120000 blades"},
          {"Splines.txt missing",
           [](const TempTree& t) { std::filesystem::remove(t.Path("Assets/Splines/Splines.txt")); },
           "../Assets/Splines/Splines.txt is missing: no splines are loaded"},
          {"a model file empty", [](const TempTree& t) { t.Write("Graphics/Models/Teapot.bin", ""); },
           "Model file \"../Graphics/Models/Teapot.bin\" holds no meshes"},
          {"the grass shader missing",
           [](const TempTree& t) { std::filesystem::remove(t.Path("Graphics/shaders/grass.fx")); },
           "Effect \"grass\" is not loaded (../Graphics/shaders/grass.fx is missing or does not compile)"},
          {"the vehicle's model of no name",
           [&](const TempTree& t) {
               // The model name is swapped for one that no model file supplies.
               EditAfter(t, blueprints, "name=\"World/Player\"", 0, ">flyer_body<", ">no_such_model<");
           },
           "Geometry of object [Player] (blueprint [World/Player]) from [../" + blueprints +
               "]: \"Model Name\" no_such_model names no model; sphere is used"},
          {"the vehicle's engine sound of no name",
           [&](const TempTree& t) {
               // The engine sound event is renamed to one that no bank is expected to hold.
               EditAfter(t, blueprints, "name=\"World/Player\"", 0, ">Play_Vehicle_Engine<", ">Play_Nothing<");
           },
           "Phantom of object [Player] (blueprint [World/Player]) from [../" + blueprints +
               "]: \"Event Name\" Play_Nothing is in no loaded bank; nothing is played"},
          {"the vehicle's script of no file",
           [&](const TempTree& t) {
               // The expected text ends at "names function", so any wording after it is accepted.
               EditAfter(t, blueprints, "name=\"World/Player\"", 0, ">PlayerReset.lua<", ">NoScript.lua<");
           },
           "NoScript.lua: object [Player] (blueprint [World/Player]) from [../" + blueprints +
               "]: \"Update Function\" names function"},
          {"a level object's name of stray bytes",
           [&](const TempTree& t) { EditAfter(t, level, "<String name=\"Name\" >", 0, "Crate", "\x01\xff"); },
           " in [../" + level +
               "]: \"Name.Name\" \"\\x01\\xff\" holds bytes that are not readable text; it is kept as written"},
          {"Seasons.bnk cut short, reached through its preparation",
           [](const TempTree& t) {
               // The bank keeps only its first 3000 bytes. The expected text stops before the
               // offset, so whatever offset is reported still matches.
               t.Write("Assets/Sound/Seasons.bnk", t.Read("Assets/Sound/Seasons.bnk").substr(0, 3000));
           },
           "(Seasons.bnk): chunk at offset"}}},
        {"art and scripts",
         {{"a texture's name in the art manifest damaged",
           [](const TempTree& t) {
               // The manifest is edited as plain text; the quoted name must be present in it.
               std::string text = t.Read("Assets/Textures/ArtManifest.man");
               // 10 is the length of `"wood.png"` with its quotes, so exactly the name is swapped
               // for one naming no file.
               t.Write("Assets/Textures/ArtManifest.man", text.replace(text.find("\"wood.png\""), 10, "\"wod.png\""));
           },
           "Texture \"../Assets/Textures/wod.png\" not created: cannot open ../Assets/Textures/wod.png: No such file "
           "or directory (named by ../Assets/Textures/ArtManifest.man)"},
          {"the meadow's material cut down to its name",
           [](const TempTree& t) { t.Write("Assets/Materials/meadow.mat", "meadow\n"); },
           "Material file \"../Assets/Materials/meadow.mat\": material [meadow] has no passes; it draws nothing"},
          {"the spinner's script scaling by -2147483649",
           [](const TempTree& t) {
               // Two edits go into the same script: a scale and a turn rate, each of -2147483649,
               // one below the smallest 32-bit signed value.
               std::string text = t.Read("Assets/LuaScripts/Spinner.lua");
               // 13 is the length of "ScaledUnit(1)". The expected line reports -2147483648 rather
               // than the written number.
               text.replace(text.find("ScaledUnit(1)"), 13, "ScaledUnit(-2147483649)");
               // 8 is the length of "1.5 * dt". This second edit feeds the entry after it, whose
               // own edit is empty.
               t.Write("Assets/LuaScripts/Spinner.lua", text.replace(text.find("1.5 * dt"), 8, "-2147483649 * dt"));
           },
           "../Assets/LuaScripts/Spinner.lua(4): an object (blueprint [World/Spinner]): \"SetScale[0]\" -2147483648 "
           "is below -100000; -100000 is used"},
          {"the spinner's script turning -2147483649 a second (with the one before)", [](const TempTree&) {},
           "../Assets/LuaScripts/Spinner.lua(16): object [Spinner] (blueprint [World/Spinner]): "
           "\"RotateLocalYRad\" "}}},
        {"config.ini damaged",
         {{"a package, a prepared event and the editor's manifest that are not there",
           [](const TempTree& t) {
               // Three config damages come from one edit: an extra package, an extra prepared
               // event, and a renamed editor manifest. Each is checked by its own entry.
               std::string text = t.Read("Assets/Config/config.ini");
               for (const auto& [key, more] : {std::pair<std::string, std::string>{"Packages=", "Nothing.sxpk "},
                                               {"PreparedEvents=", "Play_Nothing "}})
                   text.insert(text.find("\n" + key) + 1 + key.size(), more);
               // 18 is the length of "LevelTemplates.man", so only the file name is replaced.
               const size_t manifest = text.find("LevelTemplates.man");
               t.Write("Assets/Config/config.ini", text.replace(manifest, 18, "Nothing.man"));
           },
           "package \"Nothing.sxpk\" did not load: the file is missing (" + config + " [GhostEngine] Packages)"},
          {"the prepared event not there (with the package)", [](const TempTree&) {},
           "event \"Play_Nothing\" was not prepared: no loaded bank holds it (" + config +
               " [GhostEngine] PreparedEvents)"},
          {"the editor's manifest not there (with the package)", [](const TempTree&) {},
           config +
               ": [LevelEditor] LevelManifest=../Assets/Objects/Nothing.man is missing; the editor offers no object "
               "templates"},
          {"a garbage line, a section's name bit-flipped and the end cut off",
           [](const TempTree& t) {
               std::string text = t.Read("Assets/Config/config.ini");
               // The 10 characters of "[Graphics]" become a line of stray bytes and text, followed
               // by a header with a mistyped name.
               text.replace(text.find("[Graphics]"), 10, "\x8f\x13\x02garbage\xff\n[Graph)cs]");
               // The cut ends three characters before the last newline, so those three characters,
               // the newline and anything after it are lost. "...abc\nxyz" ends at "...".
               t.Write("Assets/Config/config.ini", text.substr(0, text.rfind('\n') - 3));
           },
           config + " is damaged: line "}}},
    };
    // Each run starts from a fresh copy of the data with only its own damages applied, and has its
    // own captured log.
    for (const DamagedRun& run : runs) {
        SCOPED_TRACE(run.label);
        qvtest::CapturedLog log;
        int flown = 0;
        // The predicate records each frame it sees and stops the run once frame 10 is reached.
        // `flown` then holds the last frame the world was flown to.
        const SD::RunSummary summary = qvtest::RunIntoTheWorld([&](int frame) { return (flown = frame) < 10; }, nullptr,
                                                               [&](const TempTree& tree) {
                                                                   // All damages of the run are applied to the tree
                                                                   // before the game starts.
                                                                   for (const Damage& d : run.damages) d.apply(tree);
                                                               });
        // A damaged run must still end without error.
        EXPECT_TRUE(summary.clean) << summary.error;
        // A run that stops before the world, or before frame 10, leaves `flown` below 10.
        EXPECT_EQ(flown, 10) << "the world is reached and flown";
        // Exactly one occurrence per damage: none means the damage went untold, and two means it
        // was told twice.
        for (const Damage& d : run.damages)
            EXPECT_EQ(qvtest::Occurrences(log.Text(), d.said), 1u) << d.what << ": " << d.said << "\n" << log.Text();
    }
}

// The lines of a log, each once.
std::set<std::string> Lines(const std::string& log) {
    // Being a set, this keeps each distinct line once, so lines repeated in a run count once when
    // two runs are compared.
    std::set<std::string> lines;
    std::istringstream in(log);
    for (std::string line; std::getline(in, line);) lines.insert(line);
    return lines;
}

// The blueprints of the running level's objects, one entry an object.
std::multiset<std::string> LevelObjects() {
    std::multiset<std::string> objects;
    // Empty handles are skipped. The multiset keeps one entry per object, so two crates of one
    // blueprint count as two.
    for (const SD::GameObjectHandle& handle : SD::GameStateManager_::GetInstance()->GetCurrentLevel()->GetObjects())
        if (const SD::GameObject* object = handle.get()) objects.insert(object->GetBlueprintName());
    return objects;
}

struct Played {
    std::set<std::string> lines;
    std::multiset<std::string> objects;
    bool clean = false;
};

// Plays to frame 10, takes the level's objects there, and gathers the log's lines for comparison
// with another play.
Played PlayIntoTheWorld(const std::function<void(const TempTree&)>& prepare) {
    Played played;
    qvtest::CapturedLog log;
    const SD::RunSummary summary = qvtest::RunIntoTheWorld(
        [&](int frame) {
            // The objects are read at frame 10, before the run is stopped, while the level is
            // still current.
            if (frame < 10) return true;
            played.objects = LevelObjects();
            return false;
        },
        nullptr, prepare);
    // A run that never reaches frame 10 leaves no objects, so it counts as not clean even when the
    // summary says clean.
    played.clean = summary.clean && !played.objects.empty();
    played.lines = Lines(log.Text());
    return played;
}

// Numbers that no field can mean, each in a field of its own, through the whole game: each is
// held to its field's range or refused, on exactly one line naming the file, the object and the
// field, and the world still holds every object the undamaged data gives it.
TEST(DamagedData, EveryDamagedNumberIsToldOnOneLineAndTheWorldKeepsEveryObject) {
    const std::string level = "Assets/Levels/World_v6/objects.xml";
    const std::string samples = "Assets/Objects/World/WorldSamples.xml";
    const std::string nature = "Assets/Objects/World/WorldNature.xml";
    const std::string world = "Assets/Objects/World/World.xml";
    const std::string material = "Assets/Materials/flyer_light.mat";
    const std::string config = "Assets/Config/config.ini";
    // Both caption entries share this prefix and differ only in the component index and the rest
    // of the line.
    const std::string caption = "(blueprint [Hud/Caption]): \"Transform.position";
    const DamagedRun runs[] = {
        {"data files",
         {{"a caption placed at 1e20",
           [&](const TempTree& t) {
               // One edit damages two components of the caption's position, x and y; the entry
               // after it checks the second line.
               EditAfter(t, level, "blueprint=\"Hud/Caption\"", 0, "<Vector3 name=\"position\"",
                         "<Vector3 name=\"position\"><Float value=\"1e20\"/><Float value=\"nan\"/><Float "
                         "value=\"0\"/></Vector3>",
                         "</Vector3>");
           },
           caption + "[0]\" 1e20 is above 1000000; 1000000 is used"},
          {"a caption placed at nan (with the one before)", [](const TempTree&) {},
           caption + "[1]\" nan is not a number; "},
          {"a ring of 2147483647 lights",
           [&](const TempTree& t) {
               // The light count goes from 4 to the largest 32-bit signed value. The ring must
               // then hold no more lights than the count was held to.
               EditAfter(t, samples, "name=\"Number Of Lights\"", 0, "value=\"4\"", "value=\"2147483647\"");
           },
           "../" + samples +
               ": an object (blueprint [World/LightRing]): \"CircularSpinningLightLogic.Number Of Lights\" 2147483647 "
               "is above 360; 360 is used"},
          {"a collider's version nan",
           [&](const TempTree& t) {
               // A version of nan, where the first run used an unknown whole number.
               EditAfter(t, nature, "name=\"World/GrassIsland\"", 0, "<Collider version=\"3\"",
                         "<Collider version=\"nan\"");
           },
           "../" + nature +
               ": an object (blueprint [World/GrassIsland]): \"Collider.version\" nan is not a number; 3 "
               "is used"},
          {"a float nan",
           [&](const TempTree& t) {
               // Only the second GrassIsland blueprint's thickness is edited.
               EditAfter(t, nature, "name=\"World/GrassIsland1\"", 0, "name=\"Buffer Thickness\" value=\"0.5\"",
                         "name=\"Buffer Thickness\" value=\"nan\"");
           },
           ".Buffer Thickness\" nan is not a number; "},
          {"the vehicle's speed 1e20",
           [&](const TempTree& t) {
               // With `until` set to a quote, whatever speed was written is replaced up to its
               // closing quote.
               EditAfter(t, world, "name=\"World/Player\"", 0, "name=\"Constant Speed\" value=\"",
                         "name=\"Constant Speed\" value=\"1e20\"", "\"");
           },
           "../" + world +
               ": an object (blueprint [World/Player]): \"PlayerLogic.Constant Speed\" 1e20 is above 1000; 1000 is "
               "used"},
          {"a tint of 1e20", [&](const TempTree& t) { EditAfter(t, material, "tint", 0, "tint ", "tint 1e20 ", " "); },
           "../" + material + ": material [flyer_light]: \"tint[0]\" 1e+20 is above 4; 4 is used"},
          {"a texture flag of 99999999999999999999",
           [&](const TempTree& t) {
               // A 20-digit integer that the expected line reports as 1e+20.
               EditAfter(t, material, "use_texture", 0, "use_texture 0", "use_texture 99999999999999999999");
           },
           "material [flyer_light]: \"use_texture\" 1e+20 is above 1; 1 is used"}}},
        {"vectors and flags",
         {{"the vehicle pulled at 1e20",
           [&](const TempTree& t) {
               // The first Float of value 50 after the Player's blueprint is taken; the expected
               // line names it as component [1] of the applied gravity.
               EditAfter(t, world, "name=\"World/Player\"", 0, "<Float value=\"50\"/>", "<Float value=\"1e20\"/>");
           },
           "../" + world +
               ": an object (blueprint [World/Player]): \"Body.Applied Gravity[1]\" 1e20 is above 10000; 10000 is "
               "used"},
          {"the vehicle turning at -inf",
           [&](const TempTree& t) {
               // The anchor is the field's own name, so only the first Turn Acceleration in the
               // file is edited.
               EditAfter(t, world, "name=\"Turn Acceleration\"", 0, "<Float value=\"190\"/>",
                         "<Float value=\"-inf\"/>");
           },
           "(blueprint [World/Player]): \"PlayerLogic.Turn Acceleration[0]\" -inf is infinite; "},
          {"a wing scaled to 1e30",
           [&](const TempTree& t) {
               EditAfter(t, world, "name=\"World/FlyWingBackLeft\"", 0, "<Vector3 name=\"scale\"><Float value=\"1\"/>",
                         "<Vector3 name=\"scale\"><Float value=\"1e30\"/>");
           },
           "(blueprint [World/FlyWingBackLeft]): \"Transform.scale[0]\" 1e30 is above 100000; 100000 is used"},
          {"the vehicle's ghost flag 1e20",
           [&](const TempTree& t) {
               // An out-of-range flag is expected to fall back to 0, not to its bound of 1.
               EditAfter(t, world, "name=\"World/Player\"", 0, "name=\"Ghost Collision\" value=\"0\"",
                         "name=\"Ghost Collision\" value=\"1e20\"");
           },
           "(blueprint [World/Player]): \"Collider.Ghost Collision\" 1e20 is above 1; 0 is used"},
          {"the sun's red -1e30",
           [&](const TempTree& t) {
               // The red of the sun's colour is made hugely negative.
               EditAfter(t, world, "name=\"ObjectTemplates/Sun\"", 0, "<Vector4 name=\"color\"><Float value=\"1\"/>",
                         "<Vector4 name=\"color\"><Float value=\"-1e30\"/>");
           },
           "(blueprint [ObjectTemplates/Sun]): \"Light.color[0]\" -1e30 is below 0; 0 is used"}}},
        {"configuration numbers",
         {{"a width of 99999999999",
           [&](const TempTree& t) { EditAfter(t, config, "[Window]", 0, "Width=1280", "Width=99999999999"); },
           "../" + config + ": [Window]: \"Width\" 99999999999 is above 16384; 1280 is used"},
          {"a frame rate of 1e20",
           [&](const TempTree& t) { EditAfter(t, config, "[FrameRateController]", 0, "fps=60.0", "fps=1e20"); },
           "../" + config + ": [FrameRateController]: \"fps\" 1e20 is above 1000; 60 is used"},
          {"a near plane of -5",
           [&](const TempTree& t) {
               // A negative near distance; the expected line says the default 1 is used, not the
               // bound.
               EditAfter(t, config, "[Graphics]", 0, "camera_near_distance=1.0", "camera_near_distance=-5");
           },
           "../" + config + ": [Graphics]: \"camera_near_distance\" -5 is below 0.001; 1 is used"}}},
    };
    // The undamaged play is the baseline for both the object counts and the log lines.
    const Played sound = PlayIntoTheWorld(nullptr);
    ASSERT_TRUE(sound.clean);
    std::set<std::string> placed;
    // The level is read from the source tree as plain text to list which blueprints it places,
    // independent of what the game loads.
    std::ifstream levelFile(qvtest::SourceDir() + "/" + level);
    const std::string levelText((std::istreambuf_iterator<char>(levelFile)), std::istreambuf_iterator<char>());
    for (size_t at = levelText.find("blueprint=\""); at != std::string::npos;
         at = levelText.find("blueprint=\"", at + 1)) {
        const size_t begin = at + std::string("blueprint=\"").size();
        // The name runs up to the next quote after the attribute's opening quote.
        placed.insert(levelText.substr(begin, levelText.find('"', begin) - begin));
    }
    // If the level file cannot be read, the list would be empty and the comparison below would
    // pass with nothing checked.
    ASSERT_GT(placed.size(), 50u);
    for (const DamagedRun& run : runs) {
        SCOPED_TRACE(run.label);
        const Played damaged = PlayIntoTheWorld([&](const TempTree& tree) {
            for (const Damage& d : run.damages) d.apply(tree);
        });
        EXPECT_TRUE(damaged.clean);
        // Every object the level file places is there as often as in the undamaged world (what
        // spawns in play, the fireflies, comes as time allows); the ring's lights are as many as
        // its count was held to.
        std::string missing;
        // Only blueprints placed in the level file are compared, so objects spawned during play do
        // not make a difference.
        for (const std::string& blueprint : placed)
            if (damaged.objects.count(blueprint) != sound.objects.count(blueprint))
                missing += blueprint + " " + std::to_string(sound.objects.count(blueprint)) + " -> " +
                           std::to_string(damaged.objects.count(blueprint)) + "\n";
        EXPECT_EQ(missing, "") << "every object the level places is there";
        // 360 is the bound the light count is expected to be held to.
        EXPECT_LE(damaged.objects.count("ObjectTemplates/CircularSpinningLight"), 360u);
        std::vector<std::string> added;
        // The lines new to this run are those the undamaged play never logged.
        for (const std::string& line : damaged.lines)
            if (!sound.lines.count(line)) added.push_back(line);
        std::string text;
        for (const std::string& line : added) text += line + "\n";
        for (const Damage& d : run.damages)
            EXPECT_EQ(qvtest::Occurrences(text, d.said), 1u) << d.what << ": " << d.said << "\n" << text;
        // Each damage, including the empty-edit entries that share an earlier edit, adds exactly
        // one new line. For example, three damages must add three new lines.
        EXPECT_EQ(added.size(), run.damages.size()) << "one line a damage, and no other:\n" << text;
    }
}

}  // namespace
