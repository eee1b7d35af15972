// Objects whose behaviour is written in script: Lua components updated by the component
// manager, and Lua logics updated through the script table of active objects.
#include <gtest/gtest.h>

#include <fstream>

#include "EngineTestSupport.h"
#include "LuaTestSupport.h"
#include "engine/LuaComponent.h"
#include "engine/LuaComponentManager.h"
#include "engine/LuaLogic.h"
#include "engine/SuperialDataMap.h"
#include "engine/SuperialValue.h"
#include "engine/TextFileDataStream.h"
#include "support/CapturedLog.h"
#include "support/PlayStateDouble.h"
#include "support/TempTree.h"
#include "tests/engine/ComponentListProbes.h"
#include "tests/engine/FactoryProbe.h"
#include "tests/engine/LuaProbes.h"

namespace {

using enginetest::EngineFixture;

// Builds a LuaComponent element that names its script file and its initialise and update
// functions. An empty file name gives the NoFile blueprint a component with no script.
std::string LuaComponentXml(const char* file, const char* init, const char* update) {
    return std::string("<LuaComponent version=\"0\" Play=\"1\" Pause=\"1\" DevPause=\"1\">") +
           "<String name=\"Lua File\">" + file + "</String><String name=\"Initialize Function\">" + init +
           "</String><String name=\"Update Function\">" + update + "</String></LuaComponent>";
}

// A LuaLogic element at version 1 names only the two functions and has no script file of its own.
std::string LuaLogicXml(const char* init, const char* update) {
    return std::string("<LuaLogic version=\"1\" Play=\"1\" Pause=\"1\" DevPause=\"1\">") +
           "<String name=\"Initialize Function\">" + init + "</String><String name=\"Update Function\">" + update +
           "</String></LuaLogic>";
}

std::string Blueprint(const char* name, const std::string& components) {
    return std::string("<GameObjectBlueprint name=\"") + name + "\"><Components>" + components +
           "</Components></GameObjectBlueprint>";
}

class LuaComponentTest : public EngineFixture {
protected:
    // The manager is bound to the test's Lua host first. The engine's InitLuaStuff.lua is copied
    // from the source tree into the temporary tree and run after the blueprints are added.
    // counter.lua counts in globals how often it is loaded and how often each function runs, and
    // defines functions that raise errors so failures can be triggered.
    LuaComponentTest() : manager(&lua.host) {
        enginetest::RegisterScriptComponents(factory);
        qvtest::FactoryProbe::SetObjectInFormat(factory, "xml");
        qvtest::LuaStateProbe::SetFolder(lua.host, "../Assets/LuaScripts/");
        std::ifstream in(qvtest::SourceDir() + "/Assets/LuaScripts/InitLuaStuff.lua");
        std::stringstream init;
        init << in.rdbuf();
        tree.Write("Assets/LuaScripts/InitLuaStuff.lua", init.str());
        tree.Write("Assets/LuaScripts/counter.lua", R"(
            loads = (loads or 0) + 1
            function CounterInit(o) inits = (inits or 0) + 1 initName = o:GetName() end
            function CounterUpdate(o, dt)
              frames = (frames or 0) + 1
              total = (total or 0) + dt
              o:GetTransform():SetPosX(frames)
            end
            function BadUpdate(o, dt) error('bad frame') end
            function BadInit(o) error('bad start') end
            function LogicBadInit(o) error('bad logic start') end
            function LogicInit(o) logicInits = (logicInits or 0) + 1 end
            function LogicUpdate(o, dt) logicFrames = (logicFrames or 0) + 1 o:GetTransform():SetPosY(dt) end
        )");
        tree.Write("Assets/Objects/scripted.xml",
                   "<?xml version=\"1.0\" ?>\n<GameObjectBlueprints>" +
                       Blueprint("Counter", LuaComponentXml("counter.lua", "CounterInit", "CounterUpdate")) +
                       Blueprint("Missing", LuaComponentXml("counter.lua", "CounterInit", "NoSuchFunction")) +
                       Blueprint("Bad", LuaComponentXml("counter.lua", "CounterInit", "BadUpdate")) +
                       Blueprint("NoFile", LuaComponentXml("", "CounterInit", "CounterUpdate")) +
                       Blueprint("BadStart", LuaComponentXml("counter.lua", "BadInit", "CounterUpdate")) +
                       Blueprint("Logic", LuaLogicXml("LogicInit", "LogicUpdate")) +
                       Blueprint("BadLogic", LuaLogicXml("LogicBadInit", "LogicUpdate")) + "</GameObjectBlueprints>\n");
        factory.AddBlueprint("../Assets/Objects/scripted.xml");
        EXPECT_TRUE(lua.host.executeFile("InitLuaStuff.lua"));
    }

    // Creates the object without a parent and initialises it. By the time this returns, a
    // LuaComponent's script has run and its initialise function has been called. A null result is
    // passed through.
    SD::GameObject* Create(const char* blueprint) {
        SD::GameObject* object = factory.CreateObject(blueprint, nullptr);
        if (object) object->Initialize(false);
        return object;
    }

    // Runs frames of the component manager and the Lua component manager; returns standard error.
    std::string Frames(int count, float dt) {
        // Each frame updates the components first and the Lua manager second, with standard error
        // captured over the whole run.
        qvtest::StderrCapture err;
        for (int i = 0; i < count; ++i) {
            components.Update(dt);
            manager.Update(dt);
        }
        return err.Text();
    }

    qvtest::TempTree tree;
    luatest::LuaHost lua;
    SD::LuaComponentManager manager;
};

TEST_F(LuaComponentTest, UpdateRunsEveryFrameWithTheObjectAndFrameTime) {
    SD::GameObject* object = Create("Counter");
    ASSERT_NE(object, nullptr);
    object->NameObject("counted");
    // Creating the object ran counter.lua once and CounterInit once.
    EXPECT_EQ(lua.Number("loads"), 1);
    EXPECT_EQ(lua.Number("inits"), 1);
    std::string log = Frames(3, 0.5f);
    EXPECT_EQ(log, "");
    EXPECT_EQ(lua.Number("frames"), 3);
    // Three frames of 0.5 give frames 3 and total 1.5, and the update set PosX to the frame count,
    // 3.
    EXPECT_EQ(lua.Number("total"), 1.5);
    EXPECT_EQ(object->GetTransform().GetPosX(), 3.0f);

    // Reloading runs each component's script again, raising loads to 2.
    SD::ReloadLuaComponentScripts();
    EXPECT_EQ(lua.Number("loads"), 2);
}

// A function the script does not define is told once, as the object is made, naming the script,
// the object and the field, and is never called; a script that fails every frame is logged once,
// on a line of its own naming the function; another failure is logged in its turn.
TEST_F(LuaComponentTest, AMissingFunctionIsToldAtLoadAndAFailingUpdateOnce) {
    std::string log;
    {
        qvtest::StderrCapture made;
        // Two objects share the blueprint, yet the missing function is told only once. Bad fails
        // only when it is updated, so it adds nothing here.
        ASSERT_NE(Create("Missing"), nullptr);
        ASSERT_NE(Create("Missing"), nullptr);
        ASSERT_NE(Create("Bad"), nullptr);
        log = made.Text();
    }
    EXPECT_EQ(qvtest::Occurrences(log,
                                  "counter.lua: an object (blueprint [Missing]) from [../Assets/Objects/scripted.xml]: "
                                  "\"Update Function\" names "
                                  "function 'NoSuchFunction', which the script does not define; it is not "
                                  "called"),
              1u)
        << log;
    // One newline: the Missing report is the only line produced while creating.
    EXPECT_EQ(qvtest::Occurrences(log, "\n"), 1u) << log;
    log = Frames(3, 0.1f);
    // No "nil value" error shows the missing function was never called, and Bad's error appears
    // once over three frames.
    EXPECT_EQ(qvtest::Occurrences(log, "nil value"), 0u) << log;
    EXPECT_EQ(qvtest::Occurrences(log, "bad frame"), 1u) << log;
    EXPECT_EQ(qvtest::Occurrences(log, "\n"), 1u) << log;
    // Failed calls leave nothing on the Lua stack.
    EXPECT_EQ(lua_gettop(lua.host.L), 0);
    ASSERT_TRUE(lua.Run("function BadUpdate(o, dt) error('worse frame') end"));
    log = Frames(3, 0.1f);
    EXPECT_EQ(qvtest::Occurrences(log, "worse frame"), 1u) << log;
    EXPECT_EQ(qvtest::Occurrences(log, "nil value"), 0u) << log;
    // Once defined (a script reloaded), the function is called.
    ASSERT_TRUE(lua.Run("function NoSuchFunction(o, dt) defined = (defined or 0) + 1 end"));
    Frames(2, 0.1f);
    // Two Missing objects times two frames gives 4.
    EXPECT_EQ(lua.Number("defined"), 4) << "both objects, both frames";
}

// The line of the project's source file that first holds the text, counted from 1; 0 when none
// does.
int SourceLineHolding(const std::string& file, const std::string& text) {
    // Opens the file under the source directory and counts lines from 1, returning at the first
    // match. A file that cannot be opened also gives 0.
    std::ifstream in(qvtest::SourceDir() + "/" + file);
    int number = 0;
    for (std::string line; std::getline(in, line);) {
        ++number;
        if (line.find(text) != std::string::npos) return number;
    }
    return 0;
}

// A script's failure is told at the line of the engine's code that reports it, in any build: a
// report that ends its function, which an optimised build makes as a jump, names its own line
// and not that of the code it returns to (the component manager's, for every component).
TEST_F(LuaComponentTest, AFailureIsToldAtTheEngineLineThatReportsIt) {
    // The logic object has no script file of its own, so counter.lua is run first to define
    // LogicBadInit.
    ASSERT_TRUE(lua.host.executeFile("counter.lua"));
    qvtest::CapturedLog log;
    ASSERT_NE(Create("BadStart"), nullptr);
    ASSERT_NE(Create("Bad"), nullptr);
    ASSERT_NE(Create("BadLogic"), nullptr);
    // BadStart and BadLogic fail while being created and Bad on this one frame, so each function's
    // failure is logged once.
    Frames(1, 0.1f);
    const struct {
        const char* function;
        const char* file;
        const char* report;  // the text of the reporting call's line
    } cases[] = {
        {"BadInit", "engine/LuaComponent.cpp", "ReportLuaError(L, initializeFunction_.c_str())"},
        {"BadUpdate", "engine/LuaComponent.cpp", "ReportLuaError(L, name)"},
        {"LogicBadInit", "engine/LuaLogic.cpp", "ReportLuaError(L, initializeFunction_.c_str())"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.function);
        const int line = SourceLineHolding(c.file, c.report);
        ASSERT_GT(line, 0) << c.file;
        // The expected report holds the engine file, the line found in it, the reporting
        // function's name and the Lua function's name. The line must be that of the reporting call
        // itself, which the test finds by searching the source for the call's text.
        EXPECT_EQ(qvtest::Occurrences(log.Text(), std::string(c.file) + "(" + std::to_string(line) +
                                                      ") : warning in function SD::ReportLuaError : Lua function '" +
                                                      c.function + "' failed: "),
                  1u)
            << log.Text();
    }
}

TEST_F(LuaComponentTest, EmptyScriptFileIsReportedAndInitialiseStillRuns) {
    qvtest::StderrCapture err;
    ASSERT_NE(Create("NoFile"), nullptr);
    // The empty file name is reported as an unreadable path under the scripts folder.
    EXPECT_NE(err.Text().find("cannot read ../Assets/LuaScripts/"), std::string::npos);
    // Swallows the output of the rest of the test.
    qvtest::StderrCapture quiet;
    // CounterInit was named but not yet defined, so the count stays 0. Once counter.lua has run, a
    // new NoFile object's initialise raises it to 1.
    EXPECT_EQ(lua.Number("inits"), 0);  // the file defining it never ran
    ASSERT_TRUE(lua.host.executeFile("counter.lua"));
    ASSERT_NE(Create("NoFile"), nullptr);
    EXPECT_EQ(lua.Number("inits"), 1);
}

TEST_F(LuaComponentTest, LogicIsUpdatedThroughTheActiveObjectTable) {
    ASSERT_TRUE(lua.host.executeFile("counter.lua"));
    SD::GameObject* object = Create("Logic");
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(lua.Number("logicInits"), 1);
    // The logic object is registered in the manager's active object table.
    EXPECT_EQ(platform::TestProbe<SD::LuaComponentManager>::ActiveObjects(manager).Size(), 1u);
    EXPECT_EQ(Frames(2, 0.25f), "");
    EXPECT_EQ(lua.Number("logicFrames"), 2);
    // LogicUpdate sets PosY to the frame time rather than adding to it, so two frames of 0.25
    // leave 0.25.
    EXPECT_EQ(object->GetTransform().GetPosY(), 0.25f);

    object->Destroy();
    factory.Update(0.0f);
    // Deleting the object removes it from the table: no entry is left, no further frames run, and
    // no userdata remains in the Lua table's objects.
    EXPECT_EQ(platform::TestProbe<SD::LuaComponentManager>::ActiveObjects(manager).Size(), 0u);
    EXPECT_EQ(Frames(1, 0.25f), "");
    EXPECT_EQ(lua.Number("logicFrames"), 2);
    ASSERT_TRUE(
        lua.Run("left = 0 for k, v in pairs(ActiveLuaGameObjects.objects) do "
                "if type(v) == 'userdata' then left = left + 1 end end"));
    EXPECT_EQ(lua.Number("left"), 0);
}

// While the game is paused neither kind of scripted object is updated; both go on as it resumes.
TEST_F(LuaComponentTest, ScriptedObjectsRestWhileTheGameIsPaused) {
    uint32_t playState = SD::kPlayStatePause;
    // The test's play state is held in this variable through the double, so changing it between
    // frames resumes play.
    qvtest::PlayStateDouble query(playState);
    ASSERT_TRUE(lua.host.executeFile("counter.lua"));
    ASSERT_NE(Create("Counter"), nullptr);
    ASSERT_NE(Create("Logic"), nullptr);
    EXPECT_EQ(Frames(3, 0.0f), "");
    // Three paused frames run no update of either kind; the single frame of play afterwards runs
    // each once.
    EXPECT_EQ(lua.Number("frames"), 0);
    EXPECT_EQ(lua.Number("logicFrames"), 0);
    playState = SD::kPlayStatePlay;
    EXPECT_EQ(Frames(1, 0.25f), "");
    EXPECT_EQ(lua.Number("frames"), 1);
    EXPECT_EQ(lua.Number("logicFrames"), 1);
}

TEST_F(LuaComponentTest, ManagerCopesWithABrokenOrMissingTable) {
    // An empty expected text is found in any log, so the nil and number cases only require that
    // the frame runs and leaves the Lua stack empty. An update function that raises an error, or
    // objects that are not a table, must be logged.
    struct Broken {
        const char* setup;
        const char* logged;
    } cases[] = {
        {"ActiveLuaGameObjects = nil", ""},
        {"ActiveLuaGameObjects = 5", ""},
        {"ActiveLuaGameObjects = { objects = {}, update = function() error('walk failed') end }",
         "Error updating ActiveLuaGameObjects.  [string"},
        {"ActiveLuaGameObjects = { objects = 7 }", "Error updating ActiveLuaGameObjects."},
    };
    for (const Broken& c : cases) {
        SCOPED_TRACE(c.setup);
        ASSERT_TRUE(lua.Run(c.setup));
        // Each case reruns counter.lua and makes a new Logic object against the broken table.
        ASSERT_TRUE(lua.host.executeFile("counter.lua"));
        ASSERT_NE(Create("Logic"), nullptr);
        std::string log = Frames(1, 0.1f);
        EXPECT_NE(log.find(c.logged), std::string::npos) << log;
        EXPECT_EQ(lua_gettop(lua.host.L), 0);
    }
}

TEST_F(LuaComponentTest, LogicDataOfEachVersion) {
    tree.Write("bin/v0.txt", "OnlyUpdate\n");
    tree.Write("bin/v1.txt", "Init Update\n");
    // Version 0 reads only the update function and leaves the initialise function "nil", version 1
    // reads both, and version 7 reads neither, leaving both empty.
    struct Version {
        const char* file;
        int version;
        const char* init;
        const char* update;
    } cases[] = {{"v0.txt", 0, "nil", "OnlyUpdate"}, {"v1.txt", 1, "Init", "Update"}, {"v1.txt", 7, "", ""}};
    for (const Version& c : cases) {
        SCOPED_TRACE(c.version);
        SD::LuaLogic logic;
        Data::TextFileDataStream stream;
        ASSERT_TRUE(stream.openFile(c.file, "rt"));
        logic.VReadData(stream, c.version);
        EXPECT_EQ(qvtest::LuaLogicProbe::InitializeFunction(logic), c.init);
        EXPECT_EQ(logic.UpdateFunction(), c.update);
    }

    SD::LuaLogic written;
    qvtest::LuaLogicProbe::InitializeFunction(written) = "A";
    written.UpdateFunction() = "B";
    SD::SuperialDataMap map;
    SD::SuperialValue* node = map.Top();
    // Writes at version 0 into the map's top node, then reads it back with byName both true and
    // false; each read must restore A and B.
    written.VWriteSuperial(node, 0);
    for (bool byName : {true, false}) {
        SD::LuaLogic read;
        read.VReadSuperial(node, byName);
        EXPECT_EQ(qvtest::LuaLogicProbe::InitializeFunction(read), "A");
        EXPECT_EQ(read.UpdateFunction(), "B");
    }
}

// The sample component script shipped with the game turns its object.
TEST_F(LuaComponentTest, SampleSpinnerScriptTurnsItsObject) {
    std::ifstream in(qvtest::SourceDir() + "/Assets/LuaScripts/Spinner.lua");
    std::stringstream spinner;
    spinner << in.rdbuf();
    ASSERT_FALSE(spinner.str().empty());
    tree.Write("Assets/LuaScripts/Spinner.lua", spinner.str());
    tree.Write("Assets/Objects/spinner.xml",
               "<?xml version=\"1.0\" ?>\n<GameObjectBlueprints>" +
                   Blueprint("Spinner", LuaComponentXml("Spinner.lua", "SpinnerInit", "SpinnerUpdate")) +
                   "</GameObjectBlueprints>\n");
    factory.AddBlueprint("../Assets/Objects/spinner.xml");
    SD::GameObject* object = Create("Spinner");
    ASSERT_NE(object, nullptr);
    // Ten frames of 0.1 must log nothing, keep the scale at 1 and leave the object's direction
    // with an x component above 0.9.
    EXPECT_EQ(Frames(10, 0.1f), "");
    EXPECT_EQ(object->GetTransform().GetScale(), SD::Vec3(1, 1, 1));
    EXPECT_GT(object->GetTransform().GetDir().x, 0.9f);
}

// An initialise function of "nil" is no function: nothing is called, nothing is reported.
TEST_F(LuaComponentTest, LogicWithoutInitialiseFunctionCallsNone) {
    tree.Write("Assets/Objects/nil.xml", "<?xml version=\"1.0\" ?>\n<GameObjectBlueprints>" +
                                             Blueprint("NilInit", LuaLogicXml("nil", "LogicUpdate")) +
                                             "</GameObjectBlueprints>\n");
    factory.AddBlueprint("../Assets/Objects/nil.xml");
    ASSERT_TRUE(lua.host.executeFile("counter.lua"));
    qvtest::StderrCapture err;
    // A "nil" initialise name calls nothing and logs nothing, yet LogicUpdate still runs on the
    // frame.
    ASSERT_NE(Create("NilInit"), nullptr);
    EXPECT_EQ(err.Text(), "");
    EXPECT_EQ(Frames(1, 0.1f), "");
    EXPECT_EQ(lua.Number("logicFrames"), 1);
}

}  // namespace
