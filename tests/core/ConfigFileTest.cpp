#include <gtest/gtest.h>

#include "core/ConfigFile.h"
#include "core/Logger.h"
#include "support/CapturedLog.h"
#include "support/TempTree.h"

namespace {

class ConfigFileTest : public ::testing::Test {
protected:
    qvtest::TempTree tree;
    SD::ConfigFile config;  // ../Assets/Config/config.ini from <tmp>/bin
};

TEST_F(ConfigFileTest, MissingFileGivesEveryDefault) {
    config.SetSection("Window");
    EXPECT_EQ(config.GetString("Name", "Quorvanta"), "Quorvanta");
    EXPECT_EQ(config.GetInt("Width", 1280), 1280);
    EXPECT_FLOAT_EQ(config.GetFloat("fps", 62.0f), 62.0f);
    EXPECT_TRUE(config.GetBool("b", true));
    EXPECT_FALSE(config.GetBool("b", false));
}

// Booleans and choices read in any case; numbers read as written.
TEST_F(ConfigFileTest, TypedReadsTakeTheirTextInAnyCase) {
    tree.Write("Assets/Config/config.ini",
               "[S]\nT1=TRUE\nT2=True\nF1=false\nF2=FaLsE\nNum=2.5\nInt= -12 \nMode=Fake\n[Other]\nT1=false\n");
    config.SetSection("S");
    struct BoolCase {
        const char* key;
        bool dflt;
        bool expected;
    };
    const BoolCase bools[] = {
        {"T1", false, true}, {"T2", false, true}, {"F1", true, false}, {"F2", true, false}, {"Missing", true, true},
    };
    for (const BoolCase& c : bools) EXPECT_EQ(config.GetBool(c.key, c.dflt), c.expected) << c.key;
    EXPECT_FLOAT_EQ(config.GetFloat("Num", 0.0f), 2.5f);
    EXPECT_EQ(config.GetInt("Int", 0), -12);
    const char* modes[] = {"true", "fake", "false"};
    EXPECT_EQ(config.GetChoice("Mode", "false", modes, 3), "fake");
    config.SetSection("Other");
    EXPECT_FALSE(config.GetBool("T1", true));
}

TEST_F(ConfigFileTest, AnOverlongValueIsCutWithAWarning) {
    tree.Write("Assets/Config/config.ini", "[Global]\nLuaFilePath=" + std::string(400, 'p') + "\n");
    Debug::GlobalLogger logger;
    qvtest::StderrCapture err;
    config.SetSection("Global");
    EXPECT_EQ(config.GetString("LuaFilePath", "LuaScripts"), std::string(254, 'p'));
    std::string text = err.Text();
    EXPECT_NE(text.find("[Global] LuaFilePath"), std::string::npos) << text;
}

// After the reads, a damaged file is told on one line naming it and its first bad line: garbage,
// an empty file, one cut short, a flipped bit in a name or its '='. A sound file says nothing.
TEST_F(ConfigFileTest, ADamagedFileIsToldOnceByNameAfterTheReads) {
    Debug::GlobalLogger logger;
    const std::string path = "../Assets/Config/config.ini";
    struct Case {
        std::string text;
        const char* said;  // null: nothing
    };
    const Case cases[] = {
        {"; sizes\n[Window]\nWidth=1280\r\nHeight = 800\n\n", nullptr},
        {"", " holds no settings: every setting takes its default"},
        {"; only a comment\n", " holds no settings"},
        {"\x7f\x01\x02\xfe\xff\n[Window]\nWidth=1280\n",
         " is damaged: line 1 holds bytes no setting has (1 line in all)"},
        {"[Window]\nWidth=1280\nHei", " is damaged: line 3 ends the file in the middle of a line (1 line in all)"},
        {"[Wi&dow]\nWidth=1280\n", " is damaged: line 1 names a section nothing reads"},
        {"[Window]\nWidtx=1280\nHeight=800\n", " is damaged: line 2 names a setting nothing reads"},
        {"[Window]\nWidth}1280\nHeight\n", " is damaged: line 2 is not a setting, a section or a comment (2 lines"},
        {"Width=1280\n[Window]\n", " is damaged: line 1 comes before any section"},
        {"[Window\nWidth=1280\n", " is damaged: line 1 is not a section name in brackets"},
    };
    for (const Case& c : cases) {
        tree.Write("Assets/Config/config.ini", c.text);
        SD::ConfigFile fresh;
        fresh.SetSection("Window");
        fresh.GetInt("Width", 1280);
        fresh.GetInt("Height", 800);
        qvtest::CapturedLog log;
        EXPECT_EQ(fresh.ReportDamage(), c.said != nullptr) << c.text;
        if (!c.said) {
            EXPECT_EQ(log.Text(), "") << c.text;
            continue;
        }
        EXPECT_EQ(qvtest::Occurrences(log.Text(), path + c.said), 1u) << c.text << "\n" << log.Text();
        EXPECT_EQ(qvtest::Occurrences(log.Text(), "\n"), 1u) << log.Text();
    }
}

// Text that does not read as its key's type keeps the key's default, told once on a line that
// names the value actually used: "nan" in a pool size, "sixty" frames a second (0 would turn the
// limiter off), a flag of "yes".
TEST_F(ConfigFileTest, JunkTextKeepsTheKeysDefaultAndSaysSo) {
    Debug::GlobalLogger logger;
    const SD::NumberRange pool = SD::NumberRange::Between(1, 1000000, SD::OutOfRange::kRefuse);
    const SD::NumberRange rate = SD::NumberRange::Between(0, 1000, SD::OutOfRange::kRefuse);
    enum Kind { kInt, kFloat, kBool, kChoice };
    struct Case {
        std::string line;
        Kind kind;
        const char* used;  // the value read, as text
        const char* said;  // after "<file>: [S] "
    };
    const Case cases[] = {
        {"TotalObjects=nan", kInt, "10000", "TotalObjects=nan is not a whole number; 10000 is used"},
        {"TotalObjects=12x0", kInt, "10000", "TotalObjects=12x0 is not a whole number; 10000 is used"},
        {"TotalObjects=", kInt, "10000", "TotalObjects= is not a whole number; 10000 is used"},
        {"TotalObjects=1.5", kInt, "10000", "TotalObjects=1.5 is not a whole number; 10000 is used"},
        {"fps=sixty", kFloat, "60", "fps=sixty is not a number; 60 is used"},
        {"fps=6r.5", kFloat, "60", "fps=6r.5 is not a number; 60 is used"},
        {"fps=", kFloat, "60", "fps= is not a number; 60 is used"},
        {"Flag=yes", kBool, "true", "Flag=yes is not true or false; true is used"},
        {"Flag=1", kBool, "true", "Flag=1 is not true or false; true is used"},
        {"Fullscreen=maybe", kChoice, "false", "Fullscreen=maybe is not true, fake or false; false is used"},
        // Stray bytes shown as written, each as \xNN.
        {std::string("Width=12") + '\0' + "34", kInt, "10000", "Width=12\\x0034 is not a whole number; 10000 is used"},
        {"Flag=\xff\xfe", kBool, "true", "Flag=\\xff\\xfe is not true or false; true is used"},
    };
    for (const Case& c : cases) {
        tree.Write("Assets/Config/config.ini", "[S]\n" + c.line + "\n");
        SD::ConfigFile fresh;
        fresh.SetSection("S");
        const std::string key = c.line.substr(0, c.line.find('='));
        qvtest::CapturedLog log;
        for (int twice = 0; twice < 2; ++twice) {
            std::string read;
            const char* modes[] = {"true", "fake", "false"};
            switch (c.kind) {
                case kInt:
                    read = std::to_string(fresh.GetInt(key, 10000, pool));
                    break;
                case kFloat:
                    read = SD::NumberText(fresh.GetFloat(key, 60.0f, rate));
                    break;
                case kBool:
                    read = fresh.GetBool(key, true) ? "true" : "false";
                    break;
                case kChoice:
                    read = fresh.GetChoice(key, "false", modes, 3);
                    break;
            }
            EXPECT_EQ(read, c.used) << c.line;
        }
        EXPECT_EQ(qvtest::Occurrences(log.Text(), std::string("../Assets/Config/config.ini: [S] ") + c.said), 1u)
            << c.line << "\n"
            << log.Text();
        EXPECT_EQ(qvtest::Occurrences(log.Text(), "\n"), 1u) << log.Text();
    }
}

// A file saved with a UTF-8 byte-order mark reads as the same file without it: its first
// section counts, and nothing is called damaged.
TEST_F(ConfigFileTest, AByteOrderMarkIsNoPartOfTheFirstLine) {
    Debug::GlobalLogger logger;
    for (const char* first : {"[Window]\n", "; sizes\n[Window]\n"}) {
        tree.Write("Assets/Config/config.ini", std::string("\xEF\xBB\xBF") + first + "Width=640\nHeight=480\n");
        SD::ConfigFile fresh;
        fresh.SetSection("Window");
        qvtest::CapturedLog log;
        EXPECT_EQ(fresh.GetInt("Width", 1280), 640) << first;
        EXPECT_EQ(fresh.GetInt("Height", 800), 480) << first;
        EXPECT_FALSE(fresh.ReportDamage()) << first;
        EXPECT_EQ(log.Text(), "") << first;
    }
}

// A section or a setting written twice is told once, as the file is read, naming it, the line of
// the repeat and the line of the one that counts (the first); the first's values are read.
TEST_F(ConfigFileTest, ASectionOrSettingWrittenTwiceIsToldOnceNamingTheOneThatCounts) {
    Debug::GlobalLogger logger;
    const std::string path = "../Assets/Config/config.ini";
    struct Case {
        const char* text;
        int width;
        const char* said;  // after the file's path; null: nothing
    };
    const Case cases[] = {
        {"[Window]\nWidth=100\n[Factory]\nTotalObjects=5\n[window]\nWidth=200\n", 100,
         ": section [window] is written again at line 5: the one at line 1 counts, and nothing of this one is read"},
        {"[Window]\nWidth=100\nHeight=5\nwidth = 200\n", 100,
         ": [Window] width is written again at line 4: the one at line 2 counts"},
        {"[Window]\nWidth=100\n[Factory]\nWidth=200\n", 100, nullptr},
    };
    for (const Case& c : cases) {
        tree.Write("Assets/Config/config.ini", c.text);
        SD::ConfigFile fresh;
        fresh.SetSection("Window");
        qvtest::CapturedLog log;
        EXPECT_EQ(fresh.GetInt("Width", 1280), c.width) << c.text;
        EXPECT_EQ(fresh.GetInt("Width", 1280), c.width) << c.text;
        fresh.SetSection("Factory");
        fresh.GetInt("TotalObjects", 10);
        if (!c.said) {
            EXPECT_EQ(log.Text(), "") << c.text;
            continue;
        }
        EXPECT_EQ(qvtest::Occurrences(log.Text(), path + c.said), 1u) << c.text << "\n" << log.Text();
        EXPECT_EQ(qvtest::Occurrences(log.Text(), "\n"), 1u) << log.Text();
    }
}

// A number beyond its type or the range its setting can mean, infinite or not a number, is told
// once on a line naming the file, section, key, the value as written and what is used instead.
TEST_F(ConfigFileTest, ADamagedNumberIsHeldToItsRangeAndToldOnce) {
    Debug::GlobalLogger logger;
    const SD::NumberRange size = SD::NumberRange::Between(1, 16384, SD::OutOfRange::kRefuse);
    const SD::NumberRange rate = SD::NumberRange::Between(1, 1000, SD::OutOfRange::kRefuse);
    const SD::NumberRange distance = SD::NumberRange::NotNegative();
    struct Case {
        const char* line;
        bool isInt;
        SD::NumberRange range;
        double expected;
        const char* said;  // after the file's path; null: nothing
    };
    const Case cases[] = {
        {"Width=99999999999", true, size, 1280, ": [S]: \"Width\" 99999999999 is above 16384; 1280 is used"},
        {"Width=4294968576", true, size, 1280, ": [S]: \"Width\" 4294968576 is above 16384; 1280 is used"},
        {"Width=4294967360", true, SD::NumberRange::OfInt(), 1280,
         ": [S]: \"Width\" 4294967360 is above 2147483647; 1280 is used"},
        {"Width=-99999999999", true, SD::NumberRange::OfInt(), 1280, "\"Width\" -99999999999 is below -2147483648"},
        {"Width=0", true, size, 1280, ": [S]: \"Width\" 0 is below 1; 1280 is used"},
        {"Width=640", true, size, 640, nullptr},
        {"fps=1e20", false, rate, 60, ": [S]: \"fps\" 1e20 is above 1000; 60 is used"},
        {"fps=0.5", false, rate, 60, ": [S]: \"fps\" 0.5 is below 1; 60 is used"},
        {"fps=nan", false, rate, 60, ": [S]: \"fps\" nan is not a number; 60 is used"},
        {"fps=-inf", false, rate, 60, ": [S]: \"fps\" -inf is infinite; 60 is used"},
        {"fps=1e999", false, SD::NumberRange::Any(), 60, ": [S]: \"fps\" 1e999 is infinite; 60 is used"},
        {"fps=1e39", false, SD::NumberRange::Any(), 60, "\"fps\" 1e39 is above 3.40282347e+38; 60 is used"},
        {"fps=144", false, rate, 144, nullptr},
        {"near=-5", false, distance, 0, ": [S]: \"near\" -5 is below 0; 0 is used"},
    };
    for (const Case& c : cases) {
        tree.Write("Assets/Config/config.ini", std::string("[S]\n") + c.line + "\n");
        SD::ConfigFile fresh;
        fresh.SetSection("S");
        const std::string key = std::string(c.line).substr(0, std::string(c.line).find('='));
        qvtest::CapturedLog log;
        for (int twice = 0; twice < 2; ++twice) {
            const double read = c.isInt ? fresh.GetInt(key, 1280, c.range) : fresh.GetFloat(key, 60.0f, c.range);
            EXPECT_DOUBLE_EQ(read, c.expected) << c.line;
        }
        if (!c.said) {
            EXPECT_EQ(log.Text(), "") << c.line;
            continue;
        }
        EXPECT_EQ(qvtest::Occurrences(log.Text(), c.said), 1u) << c.line << "\n" << log.Text();
        EXPECT_EQ(qvtest::Occurrences(log.Text(), "../Assets/Config/config.ini"), 1u) << log.Text();
        EXPECT_EQ(qvtest::Occurrences(log.Text(), "\n"), 1u) << log.Text();
    }
}

// A setting that is 0 (what it sets is off) or from 1 to its most: 0 is taken as written, a
// number between 0 and 1, below 0 or above the most is told once and the default kept.
TEST_F(ConfigFileTest, ASettingOfZeroOrOneToItsMostKeepsItsDefaultForAnythingElse) {
    Debug::GlobalLogger logger;
    const struct {
        const char* value;
        float expected;
        const char* said;  // null: nothing
    } cases[] = {
        {"0", 0.0f, nullptr},
        {"1", 1.0f, nullptr},
        {"1000", 1000.0f, nullptr},
        {"0.5", 60.0f, "\"fps\" 0.5 is below 1; 60 is used"},
        {"-5", 60.0f, "\"fps\" -5 is below 0; 60 is used"},
        {"1001", 60.0f, "\"fps\" 1001 is above 1000; 60 is used"},
        {"nan", 60.0f, "\"fps\" nan is not a number; 60 is used"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        tree.Write("Assets/Config/config.ini", std::string("[S]\nfps=") + c.value + "\n");
        SD::ConfigFile fresh;
        fresh.SetSection("S");
        qvtest::CapturedLog log;
        for (int twice = 0; twice < 2; ++twice)
            EXPECT_EQ(fresh.GetFloatOffOrBetween("fps", 60.0f, 1, 1000), c.expected);
        EXPECT_EQ(qvtest::Occurrences(log.Text(), "\n"), c.said ? 1u : 0u) << log.Text();
        if (c.said) {
            EXPECT_EQ(qvtest::Occurrences(log.Text(), c.said), 1u) << log.Text();
        }
    }
}

}  // namespace
