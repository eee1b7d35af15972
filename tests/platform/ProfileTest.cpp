/*
 * Tests reading of an INI-style profile through GetProfileString and GetProfileInt. The fixture
 * writes a fresh config file into a temporary tree before each test. The file has CRLF line ends,
 * a comment, padded and quoted values, a key given twice, and a second section whose name differs
 * only in case. Those cases fix the rules for lookup and trimming. Other tests write their own
 * files to check integer limits and cutting of long values.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <utility>

#include "platform/os/Profile.h"
#include "support/TempTree.h"

namespace {

class ProfileTest : public ::testing::Test {
protected:
    qvtest::TempTree tree;
    // Members are built in declaration order, so tree exists before its Path is taken here.
    std::string ini = tree.Path("Assets/Config/config.ini");
    void SetUp() override {
        tree.Write("Assets/Config/config.ini",
                   "; a comment\r\n"
                   "[Window]\r\n"
                   "Name =  Spaced Title  \r\n"
                   "Width=1024\r\n"
                   "Quoted=\"  keep inner  \"\r\n"
                   "Neg=-42abc\r\n"
                   "Junk=abc\r\n"
                   "Width=9999\r\n"
                   "[window]\r\n"
                   "Height=1\r\n"
                   "[Other]\r\n"
                   "Height=600\r\n");
    }
};

TEST_F(ProfileTest, ReadsStringsWithTheProfileRules) {
    struct Case {
        const char* section;
        const char* key;
        const char* expected;
        bool found;
    };
    const Case cases[] = {
        {"Window", "Name", "Spaced Title", true},
        {"WINDOW", "name", "Spaced Title", true},      // names match without case
        {"Window", "Quoted", "  keep inner  ", true},  // quotes protect white space
        {"Window", "Width", "1024", true},             // the first duplicate key wins
        {"Window", "Height", "dflt", false},           // a later section of the same name is ignored
        {"Missing", "Name", "dflt", false},
        {"Window", "Missing", "dflt", false},
    };
    for (const Case& c : cases) {
        // 255 is the size of the buffer the value is read into.
        platform::ProfileString s = platform::GetProfileString(c.section, c.key, "dflt", 255, ini);
        EXPECT_EQ(s.value, c.expected) << c.section << "/" << c.key;
        EXPECT_EQ(s.found, c.found) << c.section << "/" << c.key;
        EXPECT_FALSE(s.truncated);
    }
}

TEST_F(ProfileTest, MissingFileGivesDefaults) {
    // A path with no file behind it gives the default for strings and integers alike.
    EXPECT_EQ(platform::GetProfileString("Window", "Name", "d", 255, ini + ".none").value, "d");
    EXPECT_EQ(platform::GetProfileInt("Window", "Width", 7, ini + ".none"), 7);
}

TEST_F(ProfileTest, IntegersTakeTheLeadingNumber) {
    EXPECT_EQ(platform::GetProfileInt("Window", "Width", 0, ini), 1024);
    EXPECT_EQ(platform::GetProfileInt("Window", "Neg", 0, ini), -42);
    // A key that is present but holds no digits gives 0, not the default 5; only a missing key, as
    // in Nothing below, gives the default.
    EXPECT_EQ(platform::GetProfileInt("Window", "Junk", 5, ini), 0);
    EXPECT_EQ(platform::GetProfileInt("Other", "Height", 5, ini), 600);
    EXPECT_EQ(platform::GetProfileInt("Other", "Nothing", 5, ini), 5);
}

// Digits beyond an int stop at its end: they never wrap round to a small number that looks sound.
TEST_F(ProfileTest, IntegersBeyondAnIntStopAtItsEnd) {
    tree.Write("Assets/Config/huge.ini",
               "[S]\nA=99999999999\nB=4294968576\nC=4294967360\nD=-99999999999\nE=2147483647\nF=-2147483648\n");
    const std::string path = tree.Path("Assets/Config/huge.ini");
    // B is 2^32 + 1280 and C is 2^32 + 64, so wrapping would give 1280 and 64; each must stop at
    // INT32_MAX instead.
    const std::pair<const char*, int> cases[] = {{"A", INT32_MAX}, {"B", INT32_MAX}, {"C", INT32_MAX},
                                                 {"D", INT32_MIN}, {"E", INT32_MAX}, {"F", INT32_MIN}};
    for (const auto& [key, expected] : cases) EXPECT_EQ(platform::GetProfileInt("S", key, 5, path), expected) << key;
}

TEST_F(ProfileTest, LongValuesAreCutToTheBufferAndSaySo) {
    tree.Write("Assets/Config/long.ini", "[S]\nK=" + std::string(300, 'x') + "\n");
    platform::ProfileString s = platform::GetProfileString("S", "K", "", 255, tree.Path("Assets/Config/long.ini"));
    // A 255-byte buffer leaves 254 characters of the 300, and truncated reports the cut.
    EXPECT_EQ(s.value.size(), 254u);
    EXPECT_TRUE(s.truncated);
}

}  // namespace
