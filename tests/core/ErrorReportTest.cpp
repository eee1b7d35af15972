/*
 * Exercises the error-reporting helpers: error boxes, which the platform layer records instead of
 * showing and which are also written to standard error; debug printing cut to a fixed buffer; the
 * letters taken from format strings; looking up the source line of a code address; binding a stdio
 * stream to a descriptor; and logging the last OS error. Standard error is captured per test
 * through StderrCapture, so each test checks only its own output.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "core/ErrorReport.h"
#include "core/Logger.h"
#include "platform/os/Dialogs.h"
#include "platform/os/SourceLines.h"
#include "support/TempTree.h"

namespace {

// Clearing before and after each test keeps boxes recorded by one test out of the next test's
// count.
struct ErrorBoxTest : ::testing::Test {
    void SetUp() override { platform::ClearRecordedMessageBoxes(); }
    void TearDown() override { platform::ClearRecordedMessageBoxes(); }
};

TEST_F(ErrorBoxTest, RecordsTheBoxAndGoesOnWithTheCursorShown) {
    qvtest::StderrCapture err;
    // ShowCursor returns the count after its change, so one show followed by one hide restores the
    // count and leaves its starting value in counter; from 0, for example, the show returns 1 and
    // counter is 0.
    int counter = platform::ShowCursor(true) - 1;
    platform::ShowCursor(false);
    EXPECT_TRUE(Debug::ShowErrorBox("LevelLayer", 140, "layer [%s] broke", "Ground"));
    auto boxes = platform::RecordedMessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].title, "Error!");
    EXPECT_EQ(boxes[0].text, "LevelLayer(140) : layer [Ground] broke");
    EXPECT_EQ(platform::ShowCursor(false), counter);  // the box showed it once
    EXPECT_NE(err.Text().find("LevelLayer(140) : layer [Ground] broke\n"), std::string::npos);
}

TEST_F(ErrorBoxTest, NullFormatAndOverlongMessage) {
    qvtest::StderrCapture err;
    // A null format still makes a box, with the file and line prefix and a fixed default message.
    Debug::ShowErrorBox("Vertex", 127, nullptr);
    std::string huge(10000, 'x');
    Debug::ShowErrorBox("f", 1, "%s", huge.c_str());
    auto boxes = platform::RecordedMessageBoxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].text, "Vertex(127) : No Error Message.");
    // The 10000-character message, prefix included, is cut to the report buffer less one byte for
    // its terminator.
    EXPECT_EQ(boxes[1].text.size(), Debug::kReportBufferSize - 1);
    EXPECT_EQ(boxes[1].text.substr(0, 9), "f(1) : xx");
    // Each box leaves the cursor shown once more, as the first test saw, so two hides take back
    // the two boxes' shows.
    platform::ShowCursor(false);
    platform::ShowCursor(false);
}

TEST(DebugPrint, CutsToTheBufferAndEndsTheLine) {
    qvtest::StderrCapture err;
    Debug::DebugPrint("value %d", 7);
    std::string huge(5000, 'y');
    Debug::DebugPrint("%s", huge.c_str());
    // The 5000 characters are cut to 4095, and the line end is still added after the cut.
    EXPECT_EQ(err.Text(), "value 7\n" + std::string(4095, 'y') + "\n");
}

TEST(ExtractFormatTypes, CollectsLettersUntilABlank) {
    // Each case gives the exact letters expected, in order: a trailing "%" or "%lu" gives none,
    // while "%dpi" keeps all three letters.
    struct Case {
        const char* format;
        const char* types;
    } cases[] = {
        {"%d>%s(%d) : warning in function %s : %s\n", "dsdss"},
        {"%5.2f done", "f"},
        {"%lu", ""},
        {"100%", ""},
        {"%dpi", "dpi"},
        {"no conversions", ""},
        {"%c\n%i", "ci"},
    };
    for (const Case& c : cases) EXPECT_EQ(Debug::ExtractFormatTypes(c.format), c.types) << c.format;
    EXPECT_EQ(Debug::ExtractFormatTypes(nullptr), "");
}

// noinline forces a real call, so the return address lies on the caller's line; the builtin
// removes any encoding the target adds to return addresses.
__attribute__((noinline)) const void* CallerAddress() {
    return __builtin_extract_return_addr(__builtin_return_address(0));
}

TEST(SourceLine, NamesTheFileAndLineOfAnAddress) {
    // Readying the lookup again, before or after its first use, changes nothing.
    Debug::InitSymbols();
    Debug::InitSymbols();
    Debug::SourceLine record{"untouched", 3};
    const void* here = CallerAddress();
    // The line of the CallerAddress call, which is one above this one.
    const uint32_t expected = __LINE__ - 1;  // the call's line, just above
    std::string file;
    unsigned line = 0;
    // If the platform lookup alone finds nothing, the binary has no line tables, so the test is
    // skipped rather than failed.
    if (!platform::LookUpSourceLine(here, file, line)) GTEST_SKIP() << "built without line tables";
    ASSERT_TRUE(Debug::GetSourceLine(here, record));
    EXPECT_NE(std::string(record.fileName).find("ErrorReportTest.cpp"), std::string::npos) << record.fileName;
    EXPECT_EQ(record.line, expected);

    Debug::SourceLine missing{"untouched", 3};
    // A stack address maps to no source line, so the lookup fails and must leave the record's
    // values as they were.
    int onTheStack = 0;
    EXPECT_FALSE(Debug::GetSourceLine(&onTheStack, missing));
    EXPECT_STREQ(missing.fileName, "untouched");
    EXPECT_EQ(missing.line, 3u);
}

// A stream bound to a pipe's end writes into the pipe or reads from it; an end that does not
// allow the mode, a closed descriptor or a missing stream or mode is refused and the stream
// keeps its own file.
TEST(BindConsoleStream, BindsAStreamToADescriptorItsModeAllows) {
    struct Case {
        const char* label;
        bool readEnd;  // else the write end
        const char* mode;
        bool bound;
    } cases[] = {
        {"write end, written", false, "w", true},
        {"read end, read", true, "r", true},
        {"write end, appended", false, "a", true},
        {"read end, written", true, "w", false},
        {"write end, read", false, "r", false},
        {"read end, read and written", true, "r+", false},
        {"no mode", false, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        int ends[2];
        // Each case gets its own pipe and temporary file, so a refused bind in one case cannot
        // affect the next.
        ASSERT_EQ(pipe(ends), 0);
        std::FILE* stream = std::tmpfile();
        ASSERT_NE(stream, nullptr);
        EXPECT_EQ(Debug::BindConsoleStream(c.readEnd ? ends[0] : ends[1], stream, c.mode), c.bound);
        if (c.bound && c.readEnd) {
            ASSERT_EQ(write(ends[1], "hello\n", 6), 6);
            char line[16] = {};
            ASSERT_NE(std::fgets(line, sizeof line, stream), nullptr);
            EXPECT_STREQ(line, "hello\n");
        } else if (c.bound) {
            std::fputs("hello\n", stream);  // unbuffered: in the pipe at once
            char line[16] = {};
            ASSERT_EQ(read(ends[0], line, sizeof line), 6);
            EXPECT_STREQ(line, "hello\n");
        } else {
            // When the bind is refused, the stream still writes to its temporary file, which is
            // read back after rewinding.
            std::fputs("kept", stream);
            std::rewind(stream);
            char text[8] = {};
            ASSERT_NE(std::fgets(text, sizeof text, stream), nullptr);
            EXPECT_STREQ(text, "kept") << "the stream still writes its own file";
        }
        std::fclose(stream);
        close(ends[0]);
        close(ends[1]);
    }
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    // Closing both ends at once leaves descriptor numbers that are no longer open.
    close(ends[0]);
    close(ends[1]);
    std::FILE* stream = std::tmpfile();
    EXPECT_FALSE(Debug::BindConsoleStream(ends[1], stream, "w")) << "a closed descriptor";
    EXPECT_FALSE(Debug::BindConsoleStream(-1, stream, "w"));
    EXPECT_FALSE(Debug::BindConsoleStream(1, nullptr, "w")) << "no stream";
    EXPECT_FALSE(Debug::BindConsoleStream(1, stream, nullptr)) << "no mode";
    std::fclose(stream);
}

TEST(PrintLastOsError, LogsTheErrorTextAtLevelTwo) {
    Debug::GlobalLogger logger;
    qvtest::StderrCapture err;
    // With errno set to ENOENT, the logged line must end in the system's text for that code, after
    // the "2>" level prefix and the function's name.
    errno = ENOENT;
    SD::PrintLastOsError();
    EXPECT_EQ(err.Text(),
              "2>PrintLastOsError(59) : warning in function SD::PrintLastOsError : No such file or directory\n");
}

}  // namespace
