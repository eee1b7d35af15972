/*
 * Checks manifest reading: ParseManifestLine classifies one line into a name, wildcard, folder
 * (PATH) or extension (EXT) and gives its value, and StripLineComment cuts a trailing "//"
 * comment. ReadManifest joins each name with the latest PATH and EXT into full paths, expands
 * wildcards against the disc and logs skipped or cut lines with their numbers. Through an optional
 * last argument it also reports the first line not read whole. The tests also cover lists naming
 * no files and files that cannot be opened, which fail and leave the caller's list unchanged.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include <string>
#include <vector>

#include "core/Logger.h"
#include "core/Manifest.h"
#include "support/CapturedLog.h"
#include "support/TempTree.h"

namespace {

// Keys are case-insensitive and Pictures and extension are aliases; whitespace around a line is
// allowed; backslashes in a name become slashes; a "*" makes a wildcard. Text after the closing
// quote, a stray quote, an unknown or missing key, "==", or an "=" inside any value is invalid.
TEST(Manifest, LineGrammar) {
    struct Case {
        const char* line;
        SD::ManifestLineKind kind;
        const char* value;
    };
    const Case cases[] = {
        {"\"car\"", SD::kManifestName, "car"},
        {"  \"car\" \t ", SD::kManifestName, "car"},
        {"\"sub\\car\"", SD::kManifestName, "sub/car"},
        {"\"sub/*.xml\"", SD::kManifestWildcard, "sub/*.xml"},
        {"PATH=\"../Assets/Objects\"", SD::kManifestPath, "../Assets/Objects"},
        {" \tpath = \"x\"", SD::kManifestPath, "x"},
        {"Pictures=\"x\"", SD::kManifestPath, "x"},
        {"EXT=\"xml\"", SD::kManifestExt, "xml"},
        {"extension=\".bin\"", SD::kManifestExt, ".bin"},
        {"PATH \"folder\"", SD::kManifestName, "folder"},
        {"\"car\" junk", SD::kManifestInvalid, nullptr},
        {"\"car\"\"", SD::kManifestInvalid, nullptr},
        {"\"car", SD::kManifestInvalid, nullptr},
        {"car", SD::kManifestInvalid, nullptr},
        {"", SD::kManifestInvalid, nullptr},
        {"SIZE=\"3\"", SD::kManifestInvalid, nullptr},
        {"=\"3\"", SD::kManifestInvalid, nullptr},
        {"PATH==\"x\"", SD::kManifestInvalid, nullptr},
        {"PATH=\"a=b\"", SD::kManifestInvalid, nullptr},
        {"\"a=b\"", SD::kManifestInvalid, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        std::string line = c.line;
        char* value = nullptr;
        // ParseManifestLine takes a writable buffer, hence the copy into a std::string instead of
        // passing c.line.
        EXPECT_EQ(SD::ParseManifestLine(&line[0], value), c.kind);
        if (c.value) {
            ASSERT_NE(value, nullptr);
            EXPECT_STREQ(value, c.value);
        }
    }
    // An extension one character longer than kManifestExtensionLength is rejected as a whole line.
    std::string longExtension = "EXT=\"" + std::string(SD::kManifestExtensionLength + 1, 'e') + "\"";
    char* value = nullptr;
    EXPECT_EQ(SD::ParseManifestLine(&longExtension[0], value), SD::kManifestInvalid);
}

TEST(Manifest, CommentsAreCut) {
    std::string line = "\"car\" // the car";
    // The kept length counts `"car"` (5 characters) plus the space before the comment: 6.
    EXPECT_EQ(SD::StripLineComment(&line[0]), 6u);
    EXPECT_STREQ(line.c_str(), "\"car\" ");
    // A "//" that starts after 1030 spaces is not cut; the whole length, 1033, comes back.
    std::string late = std::string(1030, ' ') + "//x";
    EXPECT_EQ(SD::StripLineComment(&late[0]), late.size());
    EXPECT_TRUE(SD::IsTab('\t'));
    EXPECT_FALSE(SD::IsTab(' '));
}

TEST(Manifest, ReadsFoldersExtensionsNamesAndWildcards) {
    Debug::GlobalLogger logger;
    qvtest::TempTree tree;
    tree.Write("Assets/Objects/Cars/red.xml", "");
    tree.Write("Assets/Objects/Cars/blue.xml", "");
    tree.Write("Assets/Objects/Cars/notes.txt", "");
    tree.Write("Assets/Objects/Cars/Sub/deep.xml", "");
    tree.Write("Assets/Objects.man",
               "\"early\"\n"
               "// a whole-line comment\n"
               "PATH=\"../Assets\\Objects\\\"\r\n"
               "EXT=\"xml\"\n"
               "\"player\"   // the player\n"
               "\"Cars/*.xml\"\n"
               "\"Cars/*.none\"\n"
               "\"junk\" after\n"
               "\"unbalanced\n"
               "\n"
               "EXT=\".bin\"\n"
               "\"mesh\"\n"
               "EXT=\"\"\n"
               "\"bare\"\n"
               "PATH=\"\"\n"
               "\"rooted\"");
    // The stale entry is dropped: a successful read replaces the list.
    std::vector<std::string> files = {"stale"};
    qvtest::StderrCapture err;
    ASSERT_TRUE(SD::ReadManifest("../Assets/Objects.man", files));
    const std::vector<std::string> expected = {
        "/early",
        "../Assets/Objects/player.xml",
        "../Assets/Objects/Cars/blue.xml",
        "../Assets/Objects/Cars/red.xml",
        "../Assets/Objects/mesh.bin",
        "../Assets/Objects/bare.",
        "/rooted.",
    };
    EXPECT_EQ(files, expected);
    const std::string log = err.Text();
    EXPECT_NE(log.find("line 8 was not understood and was skipped: \"junk\" after"), std::string::npos);
    EXPECT_NE(log.find("line 9 was not understood and was skipped: \"unbalanced"), std::string::npos);
    EXPECT_EQ(log.find("line 2 "), std::string::npos);
    EXPECT_EQ(log.find("line 10 "), std::string::npos);
}

TEST(Manifest, LongLinesAreCutAndReadingGoesOn) {
    Debug::GlobalLogger logger;
    qvtest::TempTree tree;
    tree.Write("Assets/long.man", "\"" + std::string(3000, 'a') + "\"\n\"after\"\n");
    std::vector<std::string> files;
    qvtest::StderrCapture err;
    ASSERT_TRUE(SD::ReadManifest("../Assets/long.man", files));
    EXPECT_EQ(files, std::vector<std::string>{"/after"});
    EXPECT_NE(err.Text().find("line 1 is longer than 1023 characters"), std::string::npos);
    files.clear();
    // The manifest path itself may use backslashes.
    EXPECT_TRUE(SD::ReadManifest("..\\Assets\\long.man", files)) << "either separator";
    EXPECT_EQ(files, std::vector<std::string>{"/after"});
}

// A caller that needs the list whole learns of its first line not read whole: one not understood
// (a name cut short) or cut at the longest line kept; blanks and comments are whole lines.
TEST(Manifest, TheFirstLineNotReadWholeIsGivenToTheCaller) {
    Debug::GlobalLogger logger;
    qvtest::TempTree tree;
    const struct {
        std::string text;
        const char* damage;
    } cases[] = {
        {"PATH=\"../Assets\"\n\"a.xml\"\n\"b.x", "line 3 was not understood"},
        {"\"a.xml\"\n\"" + std::string(3000, 'a') + "\"\njunk\n", "line 2 was cut short"},
        {"// a list\n\n\"a.xml\"  // the first\n", ""},
    };
    for (const auto& c : cases) {
        tree.Write("Assets/some.man", c.text);
        std::vector<std::string> files;
        std::string damage = "stale";
        qvtest::CapturedLog log;
        // The third argument is left null; the fourth receives the first damage, or "" when there
        // is none.
        EXPECT_TRUE(SD::ReadManifest("../Assets/some.man", files, nullptr, &damage)) << c.text;
        EXPECT_EQ(damage, c.damage) << c.text;
    }
}

// A list that names nothing (empty, only comments, a wildcard matching nothing) is told by its
// path: every load through it would fail naming only what it lacks.
TEST(Manifest, AListOfNoFilesIsReported) {
    Debug::GlobalLogger logger;
    qvtest::TempTree tree;
    // An empty file, only comments and blanks, and a wildcard matching nothing.
    for (const char* text : {"", "// nothing yet\n\n", "PATH=\"../Assets\"\n\"*.none\"\n"}) {
        tree.Write("Assets/empty.man", text);
        std::vector<std::string> files = {"stale"};
        qvtest::CapturedLog log;
        EXPECT_TRUE(SD::ReadManifest("../Assets/empty.man", files)) << text;
        EXPECT_TRUE(files.empty()) << text;
        EXPECT_EQ(qvtest::Occurrences(log.Text(), "Manifest \"../Assets/empty.man\" lists no files"), 1u) << log.Text();
        // The report is the only log line, and it names the manifest by its path.
        EXPECT_EQ(qvtest::Occurrences(log.Text(), "\n"), 1u) << log.Text();
    }
}

// A list that cannot be read says why: missing, or a folder in its place (which opens but reads
// nothing, and is no list of no files).
TEST(Manifest, AnUnreadableFileIsReportedWithWhyAndLeavesTheListAlone) {
    Debug::GlobalLogger logger;
    qvtest::TempTree tree;
    // A folder with a manifest's name opens but reads nothing, and must not pass as an empty list.
    std::filesystem::create_directories(tree.Path("Assets/folder.man"));
    const struct {
        const char* path;
        const char* said;
    } cases[] = {{"../Assets/none.man", "is missing"}, {"../Assets/folder.man", "is a folder, not a file"}};
    for (const auto& c : cases) {
        std::vector<std::string> files = {"kept"};
        qvtest::StderrCapture err;
        // Unlike a successful read, failure leaves the caller's list as it was.
        EXPECT_FALSE(SD::ReadManifest(c.path, files));
        EXPECT_EQ(files, std::vector<std::string>{"kept"});
        EXPECT_EQ(
            qvtest::Occurrences(err.Text(), "Could not open manifest \"" + std::string(c.path) + "\": it " + c.said),
            1u)
            << err.Text();
    }
}

}  // namespace
