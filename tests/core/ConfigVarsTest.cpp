#include "core/ConfigVars.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "core/FolderMap.h"
#include "core/Logger.h"
#include "support/CapturedLog.h"
#include "support/FolderFlushes.h"
#include "support/TempTree.h"

namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

std::string Bytes(const Pairs& pairs) {
    std::string bytes;
    for (const auto& [name, value] : pairs) bytes += name + '\0' + value + '\0';
    return bytes;
}

// Whether the text is lines of characters a terminal prints: no control byte but the line break,
// and every byte from 0x80 up a part of a whole UTF-8 character.
bool PrintableLines(const std::string& text) {
    for (size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        const size_t length = c < 0x80 ? 1 : c >= 0xf0 ? 4 : c >= 0xe0 ? 3 : c >= 0xc2 ? 2 : 0;
        if (length == 0 || i + length > text.size() || (c < 0x20 && c != '\n') || c == 0x7f) return false;
        for (size_t k = 1; k < length; ++k)
            if ((static_cast<unsigned char>(text[i + k]) & 0xc0) != 0x80) return false;
        i += length;
    }
    return true;
}

class ConfigVarsFile : public testing::Test {
protected:
    // Loads the bytes, saves the store back and returns what was saved.
    std::string RoundTrip(const std::string& bytes) {
        tree.Write("in.var", bytes);
        EXPECT_TRUE(vars.Load(tree.Path("in.var")));
        EXPECT_TRUE(vars.Save(tree.Path("out.var")));
        return tree.Read("out.var");
    }

    qvtest::TempTree tree;
    Debug::GlobalLogger logger;
    SD::ConfigVars vars;
};

TEST_F(ConfigVarsFile, RecordsLoadAndSaveBackAsTheyWere) {
    const std::string longValue(1500, 'x');
    struct Case {
        const char* name;
        Pairs pairs;
    };
    const Case cases[] = {
        {"empty", {}},
        {"one", {{"speed", "12.5"}}},
        {"spaces", {{"player name", "a value with spaces"}}},
        {"order kept", {{"zeta", "1"}, {"alpha", "2"}, {"mid", ""}}},
        {"long value", {{"long", longValue}, {"next", "v"}}},
        {"empty name", {{"", "v"}}},
    };
    for (const Case& c : cases) {
        vars.Clear();
        EXPECT_EQ(RoundTrip(Bytes(c.pairs)), Bytes(c.pairs)) << c.name;
        ASSERT_EQ(vars.Size(), c.pairs.size()) << c.name;
        for (const auto& [name, value] : c.pairs) {
            SD::ConfigVar* var = vars.Find(name);
            ASSERT_NE(var, nullptr) << c.name << ": " << name;
            EXPECT_EQ(var->value, value) << c.name;
            EXPECT_EQ(var->initialValue, value) << c.name;
            EXPECT_EQ(var->flags, SD::ConfigVar::kSaved) << c.name;
        }
    }
}

// A damaged store is not read whole: what a save made from it would lose (the records after the
// damage, a second value of a name) stays in the file. It is told once, naming the store, where it
// is damaged and how, its bytes shown as text; the records read whole before the damage are
// held; and the run's save leaves the file byte for byte as it was.
TEST_F(ConfigVarsFile, ADamagedStoreIsToldAndLeftAsItWas) {
    const Pairs settings = {{"fullscreen", "0"}, {"volume", "7"}, {"resolution", "1280x800"}};
    const std::string whole = Bytes(settings);
    const Pairs firstTwo(settings.begin(), settings.begin() + 2);
    std::mt19937 random(7);
    std::string noise(200, '\0');
    for (char& c : noise) c = static_cast<char>(random());
    struct Case {
        const char* label;
        std::string bytes;
        std::string damage;  // as the line words it
        Pairs held;
    };
    const Case cases[] = {
        {"the last value without its closing byte", whole.substr(0, whole.size() - 1),
         "the value of the variable \"resolution\" at byte 22 ends without its closing NUL", firstTwo},
        {"the last name without its closing byte", Bytes(firstTwo) + "resolution",
         "the name \"resolution\" at byte 22 ends without its closing NUL", firstTwo},
        {"a name without a value", Bytes(firstTwo) + std::string("resolution\0", 11),
         "the variable \"resolution\" at byte 22 has no value", firstTwo},
        {"a name twice", whole + Bytes({{"volume", "3"}}),
         "the variable \"volume\" at byte 42 is held again (first at byte 13); the first value is read", settings},
        {"two names twice", whole + Bytes({{"volume", "3"}, {"fullscreen", "1"}}),
         "the variable \"volume\" at byte 42 is held again (first at byte 13); the first value is read (and 1 more "
         "damage)",
         settings},
        {"a single NUL", std::string(1, '\0'), "the variable \"\" at byte 0 has no value", {}},
        {"bytes of no text", Bytes(firstTwo) + "\x93\x01\xc3\xa9\x1b[2J\xff",
         "the name \"\\x93\\x01\xc3\xa9\\x1b[2J\\xff\" at byte 22 ends without its closing NUL", firstTwo},
        {"a name as long as a file",
         std::string(5000, 'x'),
         "the name \"" + std::string(40, 'x') + " ... and 4960 bytes more\" at byte 0 ends without its closing NUL",
         {}},
        {"random bytes", noise, "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        SD::ConfigVars store;
        tree.Write("config.var", c.bytes);
        const std::string path = tree.Path("config.var");
        qvtest::CapturedLog log;
        EXPECT_FALSE(store.Load(path));
        store.FindOrCreate("set this run", "1");
        EXPECT_FALSE(store.Save(path));
        EXPECT_EQ(tree.Read("config.var"), c.bytes);
        const std::string told = path + " is damaged: " + c.damage;
        EXPECT_EQ(qvtest::Occurrences(log.Text(), told), 1u) << log.Text();
        EXPECT_EQ(qvtest::Occurrences(log.Text(),
                                      "; the store is not written over, and the variables kept there stay "
                                      "as they are\n"),
                  1u)
            << log.Text();
        EXPECT_TRUE(PrintableLines(log.Text())) << log.Text();
        if (c.damage.empty()) continue;
        EXPECT_EQ(store.Size(), c.held.size() + 1);
        for (const auto& [name, value] : c.held) {
            const SD::ConfigVar* var = store.Find(name);
            ASSERT_NE(var, nullptr) << name;
            EXPECT_EQ(var->value, value) << name;
        }
    }
}

TEST(ConfigVars, ValuesAreReadAsNumbers) {
    struct Case {
        const char* text;
        int32_t i;
        float f;
    };
    const Case cases[] = {
        {"12.5", 12, 12.5f},
        {"-7", -7, -7.0f},
        {"fast", 0, 0.0f},
        {"99999999999", std::numeric_limits<int32_t>::max(), 99999999999.0f},
        {"-1e300", -1, -std::numeric_limits<float>::infinity()},
    };
    SD::ConfigVars vars;
    for (const Case& c : cases) {
        const SD::ConfigVar& var = vars.FindOrCreate(c.text, c.text);
        EXPECT_EQ(var.intValue, c.i) << c.text;
        EXPECT_EQ(var.floatValue, c.f) << c.text;
    }
}

TEST(ConfigVars, ProtectedVariablesKeepTheirValue) {
    SD::ConfigVars vars;
    SD::ConfigVar& var = vars.FindOrCreate("v", "1");
    var.flags |= SD::ConfigVar::kReadOnly;
    vars.SetValue(var, "2");
    EXPECT_EQ(var.value, "1");
    var.flags = SD::ConfigVar::kNeedsUnlock;
    vars.SetValue(var, "3");
    EXPECT_EQ(var.intValue, 1);
    var.flags = 0;
    vars.SetValue(var, "4");
    EXPECT_EQ(var.intValue, 4);
    EXPECT_EQ(var.initialValue, "1");
}

TEST_F(ConfigVarsFile, UnsavedVariablesAreLeftOutAndMissingFilesLoadNothing) {
    EXPECT_FALSE(vars.Load(tree.Path("missing.var")));
    EXPECT_EQ(vars.Size(), 0u);
    vars.FindOrCreate("kept", "1");
    vars.FindOrCreate("dropped", "2").flags = 0;
    EXPECT_TRUE(vars.Save(tree.Path("out.var")));
    EXPECT_EQ(tree.Read("out.var"), Bytes({{"kept", "1"}}));

    qvtest::StderrCapture capture;
    EXPECT_FALSE(vars.Save(tree.Path("no/such/folder/config.var")));
    EXPECT_NE(capture.Text().find("config.var"), std::string::npos);
}

// The program's folder, made by the save where start-up could not make it, is flushed into the
// folder holding it before the store is written in it, so that a power cut keeps the folder and
// the store; a folder already there is not flushed again.
TEST_F(ConfigVarsFile, TheFolderASaveMakesIsFlushedIntoItsOwn) {
    vars.FindOrCreate("kept", "1");
    for (const bool made : {true, false}) {
        SCOPED_TRACE(made ? "the folder is made" : "the folder is there");
        qvtest::FolderFlushes flushes;
        ASSERT_TRUE(flushes.Installed());
        EXPECT_TRUE(vars.Save(tree.Path("Vernholm/config.var")));
        std::vector<std::string> expected;
        if (made) expected.push_back(tree.Root());
        expected.push_back(tree.Path("Vernholm"));
        EXPECT_EQ(flushes.Flushed(), expected);
    }
}

// A file hundreds of times larger than any store is refused as it is read, on one line naming it,
// and kept as it was: the run's save does not write over it.
TEST_F(ConfigVarsFile, AFileFarLargerThanAnyStoreIsToldAndKept) {
    const std::string bytes = Bytes({{"volume", "7"}}) + std::string(SD::ConfigVars::kLargestFile, 'x');
    tree.Write("big.var", bytes);
    qvtest::StderrCapture capture;
    EXPECT_FALSE(vars.Load(tree.Path("big.var")));
    EXPECT_EQ(vars.Size(), 0u);
    vars.FindOrCreate("kept", "1");
    EXPECT_FALSE(vars.Save(tree.Path("big.var")));
    EXPECT_EQ(tree.Read("big.var"), bytes);
    const std::string text = capture.Text();
    EXPECT_EQ(qvtest::Occurrences(text, tree.Path("big.var") + " is larger than 1048576 bytes: it is no store of "
                                                               "variables, and is neither read nor written over"),
              1u)
        << text;
}

TEST(ConfigVars, PathIsInTheApplicationFolderWhenThereIsOne) {
    SD::FolderMap::GetInstance().Clear();
    EXPECT_EQ(SD::ConfigVarsPath(), std::nullopt);
    SD::FolderMap::GetInstance().Set("AppData", "/data/Vernholm");
    EXPECT_EQ(SD::ConfigVarsPath(), std::optional<std::string>("/data/Vernholm/config.var"));
    SD::FolderMap::GetInstance().Clear();
}

}  // namespace
