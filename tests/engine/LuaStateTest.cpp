// The script host: running files and text, and calling global script functions through
// signature letters.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "LuaTestSupport.h"
#include "core/ConfigFile.h"
#include "core/Logger.h"
#include "engine/LuaComponentManager.h"
#include "engine/ScriptHost.h"
#include "platform/os/SourceLines.h"
#include "support/CapturedLog.h"
#include "support/TempTree.h"
#include "tests/engine/LuaProbes.h"
#include "tests/engine/lastact/LastActReport.h"

namespace {

using luatest::LuaHost;

// Global functions that the call cases use. echo hands back all its arguments, count_args returns
// how many it got (nils included) and then 3.5, touch adds one to the global touched each time it
// runs, fail raises "boom" and atable returns a table.
const char* const kScript = R"(
function echo(...) return ... end
function len(s) return #s end
function both(s, n) return #s == n, n * 2 end
function count_args(...) return select('#', ...), 3.5 end
function touch() touched = (touched or 0) + 1 end
function one() return 1 end
function ten() return "abcdefghij" end
function fail() error("boom") end
function atable() return {} end
)";

// One row per executeFunction check. The runner compares ok, then compares read only when ok is
// true, then looks for logged in stdout and stderr joined, then requires the stack top to be
// unchanged. An empty logged is found in any text, so it checks nothing.
struct CallCase {
    const char* name;
    std::function<bool(SD::LuaState&, std::string&)> call;  // writes what it read back
    bool ok;
    const char* read;    // expected read-back when ok
    const char* logged;  // expected fragment of the log or printout ("" for none)
};

std::string Num(double v) {
    char text[64];
    std::snprintf(text, sizeof text, "%g", v);
    return text;
}

const CallCase kCallCases[] = {
    {"S argument keeps zero bytes",
     [](SD::LuaState& s, std::string& out) {
         int n = 0;
         // 'S' passes a pointer and an explicit length, 3u. The zero byte in the middle is
         // therefore sent, and Lua's # counts it, giving 3.
         bool ok = s.executeFunction("len", "S:i", "a\0b", 3u, &n);
         out = Num(n);
         return ok;
     },
     true, "3", ""},
    {"b argument uses the low byte",
     [](SD::LuaState& s, std::string& out) {
         bool a = false, b = true;
         // Each variable starts opposite to what is expected, so a call that writes nothing shows
         // up. 0x100 has a low byte of 0, so the second echo comes back false and the result is
         // "TF".
         bool ok = s.executeFunction("echo", "b:b", 1, &a) && s.executeFunction("echo", "b:b", 0x100, &b);
         out = std::string(a ? "T" : "F") + (b ? "T" : "F");
         return ok;
     },
     true, "TF", ""},
    {"i and n round trip",
     [](SD::LuaState& s, std::string& out) {
         int i = 0;
         double n = 0;
         bool ok = s.executeFunction("echo", "in:in", 42, 2.5, &i, &n);
         out = Num(i) + " " + Num(n);
         return ok;
     },
     true, "42 2.5", ""},
    {"s argument and result",
     [](SD::LuaState& s, std::string& out) {
         char buffer[16];
         // An 's' result takes a buffer followed by its size as an unsigned value.
         bool ok = s.executeFunction("echo", "s:s", "hello", buffer, 16u);
         out = buffer;
         return ok;
     },
     true, "hello", ""},
    {"v pushes nil and skips a result",
     [](SD::LuaState& s, std::string& out) {
         double n = 0;
         // The 'v' argument pushes nil, which select('#') counts, so count_args returns 1 and then
         // 3.5. The 'v' result skips the 1, and 'n' reads the 3.5.
         bool ok = s.executeFunction("count_args", "v:vn", &n);
         out = Num(n);
         return ok;
     },
     true, "3.5", ""},
    {"empty signature and lone colon call without arguments",
     [](SD::LuaState& s, std::string& out) {
         // Both the empty signature and ":" call touch with no arguments. touched goes from nil to
         // 1 and then to 2.
         bool ok = s.executeFunction("touch", "") && s.executeFunction("touch", ":");
         int n = 0;
         s.executeFunction("echo", "i:i", 0, &n);
         // The global is read by hand and popped again, so the runner's stack-top check still
         // holds.
         lua_getglobal(s.L, "touched");
         out = Num(lua_tonumber(s.L, -1));
         lua_pop(s.L, 1);
         return ok;
     },
     true, "2", ""},
    {"sn:bi reads a boolean and an integer in order",
     [](SD::LuaState& s, std::string& out) {
         bool b = false;
         int i = 0;
         // both("abc", 3) returns true (#s == n) and 6 (n * 2). 'b' and 'i' read these in that
         // order.
         bool ok = s.executeFunction("both", "sn:bi", "abc", 3.0, &b, &i);
         out = std::string(b ? "T " : "F ") + Num(i);
         return ok;
     },
     true, "T 6", ""},
    {"i result truncates toward zero",
     [](SD::LuaState& s, std::string& out) {
         int a = 0, b = 0, c = 0;
         // 2.9 gives 2 and -2.9 gives -2, which is truncation toward zero. The string "12" is read
         // as the number 12 because Lua converts numeric strings.
         bool ok = s.executeFunction("echo", "n:i", 2.9, &a) && s.executeFunction("echo", "n:i", -2.9, &b) &&
                   s.executeFunction("echo", "s:i", "12", &c);
         out = Num(a) + " " + Num(b) + " " + Num(c);
         return ok;
     },
     true, "2 -2 12", ""},
    {"S result is cut to its buffer",
     [](SD::LuaState& s, std::string& out) {
         char buffer[8];
         // The buffer is first filled with 'x'. If no terminator were written, strnlen would reach
         // all 8 bytes and the x's would appear in out.
         std::memset(buffer, 'x', sizeof buffer);
         // ten returns 10 characters. An 8-byte buffer keeps 7 of them plus the terminator, giving
         // "abcdefg".
         bool ok = s.executeFunction("ten", ":S", buffer, 8u);
         out = std::string(buffer, strnlen(buffer, sizeof buffer));
         return ok;
     },
     true, "abcdefg", ""},
    {"s result is cut to its buffer",
     [](SD::LuaState& s, std::string& out) {
         char buffer[4];
         // With 4 bytes, "abc" and a terminator fit.
         bool ok = s.executeFunction("ten", ":s", buffer, 4u);
         out = std::string(buffer, strnlen(buffer, sizeof buffer));
         return ok;
     },
     true, "abc", ""},
    {"bad argument letter calls nothing", [](SD::LuaState& s, std::string&) { return s.executeFunction("touch", "x"); },
     false, "", "'x' is not valid."},
    {"bad result letter", [](SD::LuaState& s, std::string&) { return s.executeFunction("one", ":q"); }, false, "",
     "Bad signature type found in return types when trying to call a Lua function.  'q' is not valid.  Lua was "
     "trying to return a number."},
    {"boolean wanted, number returned",
     [](SD::LuaState& s, std::string&) {
         bool b = false;
         // one returns a number, and 'b' accepts only a boolean, so the call fails with a
         // type-mismatch message.
         return s.executeFunction("one", ":b", &b);
     },
     false, "",
     "Error when calling Lua function \"one\" with user-given signature \":b\".  Return type descriptor mismatch.  "
     "User wanted a boolean ('b'), Lua is trying to return a number."},
    {"string wanted, boolean returned",
     [](SD::LuaState& s, std::string&) {
         char buffer[8];
         // echo returns the boolean it was given, and 's' rejects it.
         return s.executeFunction("echo", "b:s", 1, buffer, 8u);
     },
     false, "", "User wanted a string ('s'), Lua is trying to return a boolean."},
    {"more results asked than returned",
     [](SD::LuaState& s, std::string&) {
         double a = 0, b = 0;
         // one returns a single value, so the second 'n' meets nil. The message points at asking
         // for too many results.
         return s.executeFunction("one", ":nn", &a, &b);
     },
     false, "", "User wanted a number ('n'), Lua is trying to return a nil.  Did you ask for too many parameters?"},
    {"unknown function", [](SD::LuaState& s, std::string&) { return s.executeFunction("nosuch", ""); }, false, "",
     "Error calling Lua function 'nosuch': "},
    {"error inside the function", [](SD::LuaState& s, std::string&) { return s.executeFunction("fail", ""); }, false,
     "", "Error calling Lua function 'fail': [string"},
    {"more arguments than the stack holds",
     [](SD::LuaState& s, std::string&) { return s.executeFunction("touch", std::string(9000, 'v').c_str()); }, false,
     "", "Lua stack is full."},
    {"a full stack is found before a bad letter behind it",
     [](SD::LuaState& s, std::string&) { return s.executeFunction("touch", (std::string(9000, 'v') + "x").c_str()); },
     false, "", "Lua stack is full."},
    {"more results than the stack holds",
     [](SD::LuaState& s, std::string&) { return s.executeFunction("touch", (":" + std::string(9000, 'v')).c_str()); },
     false, "", "Lua stack is full."},
    {"a result of 0 and a numeric string are numbers",
     [](SD::LuaState& s, std::string& out) {
         // zero starts at 1.0, so the expected "0" shows that a result of 0 was actually written.
         double zero = 1.0;
         int twelve = 0;
         bool ok = s.executeFunction("echo", "is:ni", 0, "12", &zero, &twelve);
         out = Num(zero) + " " + std::to_string(twelve);
         return ok;
     },
     true, "0 12", ""},
    {"a table is no number",
     [](SD::LuaState& s, std::string&) {
         double n = 0;
         // A table cannot be converted to a number, so 'n' fails.
         return s.executeFunction("atable", ":n", &n);
     },
     false, "", "User wanted a number ('n'), Lua is trying to return a table."},
};

TEST(LuaStateCallTest, SignatureLetters) {
    LuaHost lua;
    ASSERT_TRUE(lua.Run(kScript));
    for (const CallCase& c : kCallCases) {
        SCOPED_TRACE(c.name);
        // The top is recorded before every case, so a value left behind by a failing call is
        // caught as well.
        int top = lua_gettop(lua.host.L);
        std::string read;
        bool ok;
        std::string printed, logged;
        {
            // Stderr and stdout are captured only around the call. Their text is taken before the
            // captures end, so the assertions compare just this case's output.
            qvtest::StderrCapture err;
            luatest::StdoutCapture out;
            ok = c.call(lua.host, read);
            printed = out.Text();
            logged = err.Text();
        }
        EXPECT_EQ(ok, c.ok);
        if (c.ok) {
            EXPECT_EQ(read, c.read);
        }
        // Messages may go to either stream, so both are searched together.
        EXPECT_NE((printed + logged).find(c.logged), std::string::npos) << printed << logged;
        EXPECT_EQ(lua_gettop(lua.host.L), top);
    }
}

// A script error is told at the engine's source line that called the reporter, as the program's
// line tables give it (from the project's root), whatever position the caller passed, once a text.
TEST(LuaStateCallTest, AnErrorIsToldAtTheCallingSourceLine) {
    LuaHost lua;
    ASSERT_TRUE(lua.Run(kScript));
    lua_State* L = lua.host.L;
    const int top = lua_gettop(L);
    qvtest::CapturedLog log;
    std::string lines[2];
    for (std::string& line : lines) {
        // The failed pcall leaves the error message on the stack for ReportLuaError to take.
        // Afterwards the stack must be back at top.
        SD::PushRawGlobal(L, "fail");
        ASSERT_NE(lua_pcall(L, 0, 0, 0), 0);
        SD::ReportLuaError(L, "fail", "given.cpp", 1);
        // __LINE__ - 1 is the line of the ReportLuaError call just above. That is the line the log
        // is expected to name.
        line = std::to_string(__LINE__ - 1);
    }
    EXPECT_EQ(lua_gettop(L), top) << "the message is popped";
    std::string file;
    unsigned at = 0;
    // The expected location comes from the program's line tables. If ReportLuaError's address
    // cannot be looked up, the test is skipped rather than failed.
    if (!platform::LookUpSourceLine(reinterpret_cast<const void*>(&SD::ReportLuaError), file, at))
        GTEST_SKIP() << "built without line tables";
    EXPECT_EQ(qvtest::Occurrences(log.Text(), "3>tests/engine/LuaStateTest.cpp(" + lines[0] +
                                                  ") : warning in function SD::ReportLuaError : Lua function 'fail' "
                                                  "failed: "),
              1u)
        << log.Text();
    EXPECT_EQ(qvtest::Occurrences(log.Text(), "boom"), 1u) << log.Text();
    EXPECT_EQ(log.Text().find("given.cpp"), std::string::npos) << log.Text();
}

// A caller that reaches the reporter by a jump is named all the same, in any build: from the
// program's line tables where it has them, else from the call's own position.
TEST(LuaStateCallTest, AnErrorReportedAsTheCallersLastActIsToldAtItsLine) {
    LuaHost lua;
    ASSERT_TRUE(lua.Run(kScript));
    lua_State* L = lua.host.L;
    qvtest::CapturedLog log;
    SD::PushRawGlobal(L, "fail");
    ASSERT_NE(lua_pcall(L, 0, 0, 0), 0);
    // The report is made from LastActReport.cpp, so the log must name that file and
    // qvtest::kLastActLine rather than this test's line.
    qvtest::ReportAsTheLastAct(L, true);
    EXPECT_EQ(qvtest::Occurrences(log.Text(), "tests/engine/lastact/LastActReport.cpp(" +
                                                  std::to_string(qvtest::kLastActLine) +
                                                  ") : warning in function SD::ReportLuaError : Lua function 'fail' "
                                                  "failed: "),
              1u)
        << log.Text();
}

// Calls made on a stack that already holds values, from the host and from inside a C function
// the script calls: the results are found and the stack is left as it was, however deep.
SD::LuaState* gNestedHost = nullptr;

// Registered as callsum. It pushes depth filler numbers onto its own frame and then calls sum3
// through the host. It returns ok, the sum, and how many values the inner call left behind.
int CallSumFromInside(lua_State* L) {
    const int depth = static_cast<int>(lua_tonumber(L, 1));
    // Makes room for the fillers and three results. If that fails it returns nothing, so the outer
    // 'b' read meets nil and the test fails.
    if (!lua_checkstack(L, depth + 3)) return 0;
    for (int i = 0; i < depth; ++i) lua_pushnumber(L, i);
    double sum = 0.0;
    const bool ok = gNestedHost->executeFunction("sum3", "nnn:nn", 1.0, 2.0, 4.0, &sum, &sum);
    lua_pushboolean(L, ok);
    lua_pushnumber(L, sum);
    // Evaluated before this push. The top is then 1 argument + depth fillers + 2 results. For
    // depth 13 that is 16, and 16 - 13 - 3 = 0, which means nothing was leaked.
    lua_pushnumber(L, lua_gettop(L) - depth - 3);
    return 3;
}

TEST(LuaStateCallTest, NumberCallsAtAnyStackDepth) {
    LuaHost lua;
    ASSERT_TRUE(
        lua.Run("function sum3(a, b, c) return a + b + c, a + b + c end\n"
                "function nested(depth) return callsum(depth) end"));
    lua_State* L = lua.host.L;
    gNestedHost = &lua.host;
    lua_register(L, "callsum", CallSumFromInside);
    // Each depth is run first from the host on a pre-filled stack and then, up to depth 100,
    // through a C function the script calls.
    for (int depth : {0, 13, 14, 15, 40, 7000}) {
        SCOPED_TRACE(depth);
        lua_settop(L, 0);
        // Pushing thousands of values needs lua_checkstack to grow the stack first.
        ASSERT_TRUE(lua_checkstack(L, depth));
        for (int i = 0; i < depth; ++i) lua_pushnumber(L, i);
        double sum = 0.0, again = 0.0;
        EXPECT_TRUE(lua.host.executeFunction("sum3", "nnn:nn", 1.0, 2.0, 4.0, &sum, &again));
        EXPECT_EQ(sum, 7.0);
        EXPECT_EQ(again, 7.0);
        // The host call must pop its own arguments and results and leave the fillers as they were.
        EXPECT_EQ(lua_gettop(L), depth);
        if (depth > 100) continue;
        lua_settop(L, 0);
        double inside = 0.0;
        bool ran = false;
        double left = -1.0;
        // The depth is passed as a double because 'n' reads a number. The three results are
        // callsum's three return values.
        EXPECT_TRUE(lua.host.executeFunction("nested", "n:bnn", static_cast<double>(depth), &ran, &inside, &left));
        EXPECT_TRUE(ran);
        EXPECT_EQ(inside, 7.0);
        EXPECT_EQ(left, 0.0);  // the inner call left its frame as it found it
    }
    lua_settop(L, 0);
    // The global is cleared before lua is destroyed, so no pointer to a closed host is left
    // behind.
    gNestedHost = nullptr;
}

class LuaFileTest : public ::testing::Test {
protected:
    qvtest::TempTree tree;
    LuaHost lua;
    // The folder is set directly, bypassing configuration. It must end in "/", since the
    // missing-file message shows names appended to it unchanged.
    void SetUp() override { qvtest::LuaStateProbe::SetFolder(lua.host, "../Assets/LuaScripts/"); }
};

TEST_F(LuaFileTest, RunsFilesAndReportsBrokenOnes) {
    tree.Write("Assets/LuaScripts/good.lua", "loaded = 'yes'\n");
    tree.Write("Assets/LuaScripts/syntax.lua", "x = = 1\n");
    tree.Write("Assets/LuaScripts/raises.lua", "\n\nerror('bad')\n");
    EXPECT_TRUE(lua.host.executeFile("good.lua"));
    EXPECT_EQ(lua.Text("loaded"), "yes");

    struct Broken {
        const char* name;
        const char* logged;
    } cases[] = {{"missing.lua", "cannot open ../Assets/LuaScripts/missing.lua"},
                 {"syntax.lua", "syntax.lua:1:"},
                 {"raises.lua", "raises.lua:3: bad"}};
    // Each broken file must make executeFile return false, log a warning naming executeFile with
    // the case's fragment, and leave the stack top unchanged.
    for (const Broken& c : cases) {
        SCOPED_TRACE(c.name);
        int top = lua_gettop(lua.host.L);
        qvtest::StderrCapture err;
        EXPECT_FALSE(lua.host.executeFile(c.name));
        std::string text = err.Text();
        EXPECT_NE(text.find("warning in function SD::LuaState::executeFile"), std::string::npos) << text;
        EXPECT_NE(text.find(c.logged), std::string::npos) << text;
        EXPECT_EQ(lua_gettop(lua.host.L), top);
    }
}

// A name is a file name, never script text: quotes reach the file system and backslashes
// separate folders, as the game's scripts expect.
TEST_F(LuaFileTest, DoFileLoadsNamesWithQuotesAndBackslashes) {
    tree.Write("Assets/LuaScripts/it's/odd.lua", "odd = true\n");
    // The backslash is read as a folder separator and the quote is kept as a plain character, so
    // it's/odd.lua is found and sets odd.
    SD::LuaDoFile("it's\\odd.lua");
    EXPECT_TRUE(lua.Boolean("odd"));

    qvtest::StderrCapture err;
    // The name is used only as a file name, so the script text inside it never runs. injected
    // stays unset, and the failed open is swallowed by the capture.
    SD::LuaDoFile("x'); injected = true; --");
    EXPECT_FALSE(lua.Boolean("injected"));
}

TEST_F(LuaFileTest, ExecuteStringReportsErrors) {
    // ran starts true, so a false afterwards shows that the failure was reported through it.
    bool ran = true;
    std::string printed = lua.RunPrinted("error('nope')", &ran);
    EXPECT_FALSE(ran);
    EXPECT_NE(printed.find("nope"), std::string::npos) << printed;
    printed = lua.RunPrinted("this is not lua", &ran);
    EXPECT_FALSE(ran);
    // Neither the runtime error nor the syntax error may leave anything on the stack.
    EXPECT_EQ(lua_gettop(lua.host.L), 0);
}

// Scripts are found in the configured folder, the path given without its closing slash.
TEST(LuaConfigTest, ScriptsRunFromTheConfiguredFolder) {
    qvtest::TempTree tree;
    // The same file name sits in the default folder and in the configured one. The value of where
    // shows which folder was searched.
    tree.Write("bin/LuaScripts/where.lua", "where = 'default'");
    tree.Write("Assets/Scripts/where.lua", "where = 'configured'");
    SD::LuaState host(luaL_newstate());
    const auto where = [&] {
        lua_getglobal(host.GetState(), "where");
        const std::string value = lua_tostring(host.GetState(), -1);
        lua_pop(host.GetState(), 1);
        return value;
    };
    SD::ConfigFile config;
    // No config.ini exists yet, so the folder stays at its default. The result "default" shows
    // that bin/LuaScripts/where.lua was run.
    host.ReadConfig(config);
    ASSERT_TRUE(host.executeFile("where.lua"));
    EXPECT_EQ(where(), "default");
    // The settings are read once, as a start reads them: a new start reads the file written.
    tree.Write("Assets/Config/config.ini", "[Global]\nLuaFilePath=../Assets/Scripts\n");
    SD::ConfigFile written;
    // A fresh ConfigFile reads the file just written. The configured path has no closing slash,
    // yet where.lua is still found under it.
    host.ReadConfig(written);
    ASSERT_TRUE(host.executeFile("where.lua"));
    EXPECT_EQ(where(), "configured");
}

// A folder that is not there (or a file in its place) is told as the configuration is read,
// naming the file, key and path; an existing folder is not.
TEST(LuaConfigTest, AScriptFolderThatIsNotThereIsTold) {
    qvtest::TempTree tree;
    tree.Write("Assets/NotAFolder", "");
    tree.Write("Assets/Scripts/where.lua", "where = 'configured'");
    SD::LuaState host(luaL_newstate());
    for (const char* folder : {"../Assets/NoScripts", "../Assets/NotAFolder", "../Assets/Scripts"}) {
        // A new logger on each pass means Buffer holds only that pass's output. The whole message
        // must match exactly, or be empty for the existing folder.
        Debug::GlobalLogger logger;
        tree.Write("Assets/Config/config.ini", std::string("[Global]\nLuaFilePath=") + folder + "\n");
        SD::ConfigFile config;
        host.ReadConfig(config);
        const std::string told = std::string("../Assets/Config/config.ini: [Global] LuaFilePath=") + folder +
                                 " is no folder; scripts are looked for there and not found";
        EXPECT_EQ(logger.Buffer(), std::string(folder) == "../Assets/Scripts" ? std::string() : told);
    }
}

// The game's configuration and scripts write paths with backslashes.
TEST(LuaConfigTest, FolderAndScriptPathsWithBackslashesLoad) {
    qvtest::TempTree tree;
    Debug::GlobalLogger logger;
    tree.Write("Assets/LuaScripts/Sub/thing.lua", "loaded = 7");
    // Both the configured folder and the script name below use backslashes. The script in Sub must
    // still load and set loaded to 7.
    tree.Write("Assets/Config/config.ini", "[Global]\nLuaFilePath=..\\Assets\\LuaScripts\n");
    SD::LuaState host(luaL_newstate());
    SD::ConfigFile config;
    host.ReadConfig(config);
    ASSERT_TRUE(host.executeFile("Sub\\thing.lua"));
    lua_getglobal(host.L, "loaded");
    EXPECT_EQ(lua_tointeger(host.L, -1), 7);
    lua_pop(host.L, 1);
}

// Start-up: the sample InitLuaStuff.lua from the configured folder defines the table the Lua
// component manager walks; shutdown closes everything again.
TEST(ScriptHostTest, OpenRunsInitScriptAndCloseClearsTheHost) {
    qvtest::TempTree tree;
    std::ifstream in(qvtest::SourceDir() + "/Assets/LuaScripts/InitLuaStuff.lua");
    std::stringstream init;
    init << in.rdbuf();
    ASSERT_FALSE(init.str().empty());
    tree.Write("Assets/LuaScripts/InitLuaStuff.lua", init.str());
    tree.Write("Assets/Config/config.ini", "[Global]\nLuaFilePath=../Assets/LuaScripts\n");
    Debug::GlobalLogger logger;
    SD::ConfigFile config;

    SD::LuaState* host = SD::OpenScripting(config);
    ASSERT_EQ(SD::GetLuaState(), host);
    ASSERT_NE(SD::LuaComponentManager::GetInstance(), nullptr);
    bool isTable = false;
    // The check runs inside Lua and its result is read back from the global isTable, because
    // executeString reports only whether the text ran.
    EXPECT_TRUE(
        host->executeString("isTable = type(ActiveLuaGameObjects.objects) == 'table' and "
                            "type(ActiveLuaGameObjects.update) == 'function' and CID_Total == 112"));
    lua_getglobal(host->L, "isTable");
    isTable = lua_toboolean(host->L, -1) != 0;
    lua_pop(host->L, 1);
    EXPECT_TRUE(isTable);
    // One update with 0.016 runs the manager after start-up.
    SD::LuaComponentManager::GetInstance()->Update(0.016f);

    SD::CloseScripting();
    EXPECT_EQ(SD::GetLuaState(), nullptr);
    EXPECT_EQ(SD::LuaComponentManager::GetInstance(), nullptr);
}

TEST(ScriptHostTest, MissingInitScriptIsLoggedAndStartUpGoesOn) {
    qvtest::TempTree tree;
    Debug::GlobalLogger logger;
    SD::ConfigFile config;
    qvtest::StderrCapture err;
    ASSERT_NE(SD::OpenScripting(config), nullptr);
    // With no configuration the script is looked for under LuaScripts/. The missing file is logged
    // and OpenScripting still returns a host, which then updates and closes normally.
    EXPECT_NE(err.Text().find("cannot open LuaScripts/InitLuaStuff.lua"), std::string::npos);
    SD::LuaComponentManager::GetInstance()->Update(0.016f);
    SD::CloseScripting();
}

}  // namespace
