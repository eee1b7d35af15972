/*
 * Tests SharedString as a reference-counted string. Copies share one buffer and its count, while
 * moves transfer it without counting. Null and default values hold no buffer yet compare equal to
 * "". Assigning equal text keeps separate buffers. Comparison orders bytes and works with C
 * strings and as a key in standard maps. The probe reads the count and whether a buffer exists.
 */
#include "core/SharedString.h"
#include "tests/core/CoreProbes.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <unordered_map>
#include <utility>

namespace {

using SD::SharedString;

TEST(SharedString, CopiesShareOneCountedBuffer) {
    SharedString a("Player");
    {
        SharedString b = a;
        SharedString c;
        c = b;
        EXPECT_EQ(platform::TestProbe<SD::SharedString>::UseCount(a), 3u);
        // Equal pointers show that c holds the very buffer of a.
        EXPECT_EQ(c.c_str(), a.c_str());
    }
    EXPECT_EQ(platform::TestProbe<SD::SharedString>::UseCount(a), 1u);
    EXPECT_STREQ(a.c_str(), "Player");
    EXPECT_EQ(a.Length(), 6u);
}

TEST(SharedString, AssigningNullToASharedCopyLeavesTheOtherIntact) {
    SharedString a("Level1");
    SharedString b = a;
    // Drops only b's hold, so a's count falls from 2 to 1. B keeps no buffer, yet has length 0 and
    // equals "".
    b.Assign(nullptr);
    EXPECT_FALSE(platform::TestProbe<SD::SharedString>::HasBuffer(b));
    EXPECT_EQ(b.Length(), 0u);
    EXPECT_EQ(b, "");
    EXPECT_EQ(platform::TestProbe<SD::SharedString>::UseCount(a), 1u);
    EXPECT_STREQ(a.c_str(), "Level1");
}

TEST(SharedString, AssigningAnEqualTextKeepsBothBuffers) {
    SharedString a("Spline"), b(std::string("Spline"));
    EXPECT_EQ(a, b);
    a = b;
    // Equal text is not shared on assignment: the pointers differ and each count stays 1.
    EXPECT_NE(a.c_str(), b.c_str());
    EXPECT_EQ(platform::TestProbe<SD::SharedString>::UseCount(a), 1u);
    EXPECT_EQ(platform::TestProbe<SD::SharedString>::UseCount(b), 1u);
}

TEST(SharedString, AssigningADifferentTextSharesAndFreesTheOld) {
    SharedString a("old"), b("new");
    SharedString keep = a;
    a = b;
    EXPECT_EQ(a.c_str(), b.c_str());
    EXPECT_EQ(platform::TestProbe<SD::SharedString>::UseCount(b), 2u);
    // A's old buffer now lives only through keep. B's is shared by a and b.
    EXPECT_EQ(platform::TestProbe<SD::SharedString>::UseCount(keep), 1u);
    SharedString& alias = a;
    // Assigning a to itself through an alias leaves the count at 2.
    a = alias;
    EXPECT_EQ(platform::TestProbe<SD::SharedString>::UseCount(b), 2u);
    // A default value drops a's hold and leaves a with no buffer, so b is back to 1.
    a = SharedString();
    EXPECT_FALSE(platform::TestProbe<SD::SharedString>::HasBuffer(a));
    EXPECT_EQ(platform::TestProbe<SD::SharedString>::UseCount(b), 1u);
}

TEST(SharedString, MovingTransfersTheBufferWithoutCounting) {
    SharedString a("moved");
    SharedString b(std::move(a));
    // The moved-from value holds no buffer, and the count is not raised.
    EXPECT_FALSE(platform::TestProbe<SD::SharedString>::HasBuffer(a));
    EXPECT_EQ(platform::TestProbe<SD::SharedString>::UseCount(b), 1u);
    SharedString c("other");
    c = std::move(b);
    EXPECT_STREQ(c.c_str(), "moved");
    EXPECT_EQ(platform::TestProbe<SD::SharedString>::UseCount(c), 1u);
}

TEST(SharedString, ComparesWithSharedStrings) {
    const SharedString none, empty(""), abc("abc"), abc2("abc"), abd("abd"), ab("ab"), high("\x80"), low("\x7f");
    struct Case {
        const SharedString& a;
        const SharedString& b;
        bool equal, less;
    } cases[] = {
        {none, none, true, false}, {none, empty, false, true}, {empty, none, false, false}, {abc, abc2, true, false},
        {abc, abd, false, true},   {abd, abc, false, false},   {ab, abc, false, true},      {abc, ab, false, false},
        {low, high, false, true},  {high, low, false, false},  {empty, ab, false, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.a == c.b, c.equal) << '"' << c.a.c_str() << "\" == \"" << c.b.c_str() << '"';
        EXPECT_EQ(c.a < c.b, c.less) << '"' << c.a.c_str() << "\" < \"" << c.b.c_str() << '"';
    }
}

TEST(SharedString, ComparesWithCStrings) {
    const SharedString none, empty(""), abc("abc");
    struct Case {
        const SharedString& s;
        const char* text;
        bool equal;
    } cases[] = {
        {none, "", true},   {none, nullptr, true},  {none, "a", false},
        {empty, "", true},  {empty, nullptr, true}, {abc, nullptr, false},
        {abc, "abc", true}, {abc, "ab", false},     {abc, abc.c_str(), true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.s == c.text, c.equal) << '"' << c.s.c_str() << "\" vs " << (c.text ? c.text : "null");
}

TEST(SharedString, WorksAsKeyOfOrderedAndHashedTables) {
    std::unordered_map<SD::Name, int> byHash;
    byHash[SharedString("Spawner")] = 1;
    byHash[SharedString("Trigger")] = 2;
    // A key built from a std::string finds the entry made from a C string, so hashing goes by the
    // text.
    EXPECT_EQ(byHash[SharedString(std::string("Spawner"))], 1);
    EXPECT_EQ(byHash.count(SharedString("Unknown")), 0u);

    std::map<SharedString, int> ordered{{"b", 2}, {"a", 1}, {SharedString(), 0}};
    std::string order;
    for (const auto& entry : ordered) order += std::to_string(entry.second);
    // The entry with no buffer sorts before "a" and "b", giving "012".
    EXPECT_EQ(order, "012");
}

}  // namespace
