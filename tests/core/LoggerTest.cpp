#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/ErrorReport.h"
#include "core/Logger.h"
#include "support/CapturedLog.h"
#include "support/TempTree.h"

namespace {

TEST(Logger, PrintsTheLineFormatForLevelsUpToSix) {
    Debug::GlobalLogger logger;
    qvtest::StderrCapture err;
    Debug::LogWarning(6, "file.cpp", 12, "SD::X::Y", "value %d", 5);
    Debug::LogWarning(7, "file.cpp", 13, "SD::X::Y", "hidden");
    Debug::LogWarning(static_cast<unsigned>(-1), "file.cpp", 14, "SD::X::Y", "hidden too");
    EXPECT_EQ(err.Text(), "6>file.cpp(12) : warning in function SD::X::Y : value 5\n");
}

TEST(Logger, WithoutALoggerNothingHappens) {
    qvtest::StderrCapture err;
    Debug::LogWarning(3, "f", 1, "g", "nothing");
    EXPECT_EQ(err.Text(), "");
}

TEST(Logger, LongTextIsCutToTheBuffer) {
    Debug::GlobalLogger logger;
    qvtest::StderrCapture err;
    std::string huge(10000, 'q');
    Debug::LogWarning(3, "f", 1, "g", "%s", huge.c_str());
    EXPECT_EQ(std::string(logger.Buffer()).size(), Debug::GlobalLogger::kBufferSize - 1);
    EXPECT_NE(err.Text().find(std::string(4095, 'q') + "\n"), std::string::npos);
}

// Threads logging at once, as the bank, audio and main threads do: every line arrives whole, with
// its own thread's text, and each thread's buffer holds the last text that thread formatted.
TEST(Logger, ThreadsLoggingAtOnceKeepEachLineWholeAndTheirOwnText) {
    Debug::GlobalLogger logger;
    qvtest::StderrCapture err;
    qvtest::CapturedLog log;
    constexpr int kThreads = 4;
    constexpr int kLines = 2000;
    std::vector<std::string> lastBuffers(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t, &logger, &lastBuffers] {
            const std::string text(40 + 10 * t, static_cast<char>('a' + t));
            for (int i = 0; i < kLines; ++i) Debug::LogWarning(3, "f.cpp", t, "g", "%d %d %s", t, i, text.c_str());
            lastBuffers[t] = logger.Buffer();
        });
    }
    for (std::thread& thread : threads) thread.join();
    std::vector<int> next(kThreads, 0);
    std::istringstream lines(log.Text());
    int count = 0;
    std::string bad;
    for (std::string line; std::getline(lines, line); ++count) {
        int t = -1, i = -1, at = 0;
        char text[256] = {};
        const bool read =
            std::sscanf(line.c_str(), "3>f.cpp(%*d) : warning in function g : %d %d %255s%n", &t, &i, text, &at) == 3;
        if (!read || t < 0 || t >= kThreads || line.size() != static_cast<size_t>(at) || i != next[t]++ ||
            std::string(text) != std::string(40 + 10 * t, static_cast<char>('a' + t)) ||
            line.find("f.cpp(" + std::to_string(t) + ")") == std::string::npos) {
            if (bad.size() < 2000) bad += line + "\n";
        }
    }
    EXPECT_EQ(bad, "") << "lines broken or holding another thread's text";
    EXPECT_EQ(count, kThreads * kLines);
    EXPECT_TRUE(err.Text() == log.Text()) << "the error stream has the lines in the sink's order";
    for (int t = 0; t < kThreads; ++t)
        EXPECT_EQ(lastBuffers[t], std::to_string(t) + " " + std::to_string(kLines - 1) + " " +
                                      std::string(40 + 10 * t, static_cast<char>('a' + t)));
}

// A sink that keeps what it is given, as a test's captured log does, and counts the lines that
// reach it once its removal has returned.
class RemovedSinkProbe final : public Debug::ILineSink {
public:
    explicit RemovedSinkProbe(std::atomic<int>& late) : late_(late) { Debug::SetLineSink(this); }
    ~RemovedSinkProbe() override {
        Debug::RemoveLineSink(this);
        removed_ = true;
        // A line another thread was still handing over would land now, before the sink goes.
        std::this_thread::yield();
    }
    void Line(const char* line) override {
        if (removed_) ++late_;
        text_ += line;
    }

private:
    std::atomic<int>& late_;
    std::atomic<bool> removed_{false};
    std::string text_;
};

// A sink made and ended over and over while another thread logs, as the bank or audio thread
// does while a test's captured log comes and goes: once its removal returns, no line is being
// handed to it or will be, so it can be destroyed.
TEST(Logger, ASinkRemovedWhileAnotherThreadLogsTakesNoLineAfterItsRemoval) {
    Debug::GlobalLogger logger;
    qvtest::StderrCapture err;
    std::atomic<bool> done{false};
    std::atomic<int> late{0};
    std::thread writer([&done] {
        while (!done) Debug::LogWarning(3, "f.cpp", 1, "g", "from the other thread");
    });
    for (int round = 0; round < 2000; ++round) RemovedSinkProbe probe(late);
    done = true;
    writer.join();
    EXPECT_EQ(late.load(), 0) << "lines reached a sink after its removal";
}

// A line names its source file from the project's root, not by the path of the machine that
// built the program; a path outside the project stays as it is.
TEST(Logger, LinesNameSourceFilesFromTheProjectRoot) {
    Debug::GlobalLogger logger;
    qvtest::CapturedLog log;
    qvtest::StderrCapture err;
    SD_WARNING(3, "here");
    Debug::LogWarning(3, "/elsewhere/x.cpp", 2, "g", "there");
    Debug::ShowErrorBox(__FILE__, 7, "boxed");
    const std::string text = err.Text();
    EXPECT_EQ(qvtest::Occurrences(log.Text(), "3>tests/core/LoggerTest.cpp(" + std::to_string(__LINE__ - 4) + ") : "),
              1u)
        << log.Text();
    EXPECT_EQ(qvtest::Occurrences(log.Text(), "3>/elsewhere/x.cpp(2) : "), 1u) << log.Text();
    EXPECT_NE(text.find("tests/core/LoggerTest.cpp(7) : boxed"), std::string::npos) << text;
    EXPECT_EQ(text.find(qvtest::SourceDir()), std::string::npos) << text;
}

namespace ns {
struct Widget {
    std::string Name() const { return SD_LOG_FUNCTION_NAME; }
};
}  // namespace ns

TEST(Logger, FunctionNamesAreQualified) {
    EXPECT_EQ(ns::Widget().Name(), "{anonymous}::ns::Widget::Name");
    EXPECT_EQ(Debug::QualifiedFunctionName("void SD::Factory_::Update(float)"), "SD::Factory_::Update");
    EXPECT_EQ(Debug::QualifiedFunctionName("std::vector<int, std::allocator<int> > f<a b>(int)"), "f<a b>");
    // Clang's name of the same function as the first.
    EXPECT_EQ(Debug::QualifiedFunctionName("std::string (anonymous namespace)::ns::Widget::Name() const"),
              "{anonymous}::ns::Widget::Name");
}

}  // namespace
