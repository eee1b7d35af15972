#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>

#include <filesystem>
#include <memory>

#include "core/EngineCore.h"
#include "core/Logger.h"
#include "platform/os/Clock.h"
#include "runtime/CurveSampling.h"
#include "runtime/SplineSystem.h"
#include "support/CapturedLog.h"
#include "support/ExpectNear.h"
#include "support/TempTree.h"

namespace {

using qvtest::ExpectNear;
constexpr float kTolerance = 1e-4f;

class SplineSystemTest : public ::testing::Test {
protected:
    qvtest::TempTree tree;
    platform::ManualClock clock;
    platform::ScopedClock scoped{clock};
    std::unique_ptr<SD::Core> core{SD::Core::CreateInstance()};
    Debug::GlobalLogger logger;
    SD::Spline_System splines;
};

TEST_F(SplineSystemTest, AFileSplineFollowsItsTimedPoints) {
    tree.Write("Assets/Splines/Splines.txt", "Path\n3\n0\n0\n0\n10\n0\n0\n10\n20\n0\n1.0\n2.0\n");
    clock.Advance(10.0);
    splines.Initialize();
    SD::Spline* path = splines.FindSpline("Path");
    ASSERT_NE(path, nullptr);

    splines.Update(0.0f);
    ExpectNear(path->position, {0, 0, 0}, kTolerance);
    clock.Advance(1.0);
    splines.Update(0.0f);
    ExpectNear(path->position, {10, 0, 0}, kTolerance);
    clock.Advance(1.0);
    splines.Update(0.0f);  // halfway through the second stretch in curve parameter
    ExpectNear(
        path->position,
        {static_cast<float>(SD::EvaluateCurve(path->x, 1.5)), static_cast<float>(SD::EvaluateCurve(path->y, 1.5)), 0},
        kTolerance);
    EXPECT_FALSE(path->finished);
    clock.Advance(5.0);
    splines.Update(0.0f);
    ExpectNear(path->position, {10, 20, 0}, kTolerance);
    EXPECT_TRUE(path->finished);
    EXPECT_DOUBLE_EQ(path->elapsed, 3.0);
}

TEST_F(SplineSystemTest, SavedSplinesLoadBackToSixDecimals) {
    const std::vector<SD::Vec3> points = {{1.25f, -2.5f, 3.0f}, {4.0f, 5.5f, -6.125f}, {7, 8, 9}};
    const std::vector<double> durations = {0.5, 1.75};
    tree.Write("Assets/Splines/Splines.txt", "");
    ASSERT_TRUE(splines.SaveSpline(points, durations, "Saved with spaces"));
    ASSERT_TRUE(splines.SaveSpline({{0, 0, 0}, {1, 1, 1}}, {4.0}, "Second"));
    EXPECT_EQ(tree.Read("Assets/Splines/Splines.txt").substr(0, 37), "Saved with spaces\n3\n1.250000\n-2.50000");
    EXPECT_EQ(splines.LoadSplines(), 2);
    SD::Spline* s = splines.FindSpline("Saved with spaces");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->durations, durations);
    ExpectNear(splines.GetPositionAtTime(*s, 0.5), points[1], kTolerance);
    ExpectNear(splines.GetPositionAtTime(*s, 99.0), points[2], kTolerance);
    EXPECT_NE(splines.FindSpline("Second"), nullptr);
    EXPECT_FALSE(splines.SaveSpline(points, durations, "x", tree.Path("no/such/folder/Splines.txt")));
}

// A file whose last line has no end, as a hand may leave it, keeps that line apart from the name
// saved after it: both splines load back.
TEST_F(SplineSystemTest, ASaveAfterALastLineWithoutItsEndKeepsBothSplines) {
    tree.Write("Assets/Splines/Splines.txt", "By hand\n2\n0\n0\n0\n1\n1\n1\n2");
    ASSERT_TRUE(splines.SaveSpline({{0, 0, 0}, {1, 1, 1}}, {4.0}, "Saved"));
    EXPECT_EQ(splines.LoadSplines(), 2);
    EXPECT_NE(splines.FindSpline("By hand"), nullptr);
    EXPECT_NE(splines.FindSpline("Saved"), nullptr);
}

// What a save writes loads back as written: a point beyond the world, or one that is no number,
// and a leg of negative time are held by the save, told in the loader's words, and the load
// then tells nothing and reads the numbers the file holds.
TEST_F(SplineSystemTest, ASavedSplineLoadsBackAsWritten) {
    struct Case {
        SD::Vec3 point;
        double duration;
        const char* file;  // the record as saved
        const char* said;  // what the save tells, after "<file>: spline (\"Trip\"): "; null: nothing
    };
    const Case cases[] = {
        {{1e8f, -1.5f, 0.000001f},
         2.0,
         "Trip\n2\n0.000000\n0.000000\n0.000000\n1000000.000000\n-1.500000\n0.000001\n2.000000\n",
         "\"point 1.x\" 100000000.000000 is above 1000000; 1000000 is used"},
        {{-1000000.0f, 999999.0f, 12.5f},
         0.0,
         "Trip\n2\n0.000000\n0.000000\n0.000000\n-1000000.000000\n999999.000000\n12.500000\n0.000000\n",
         nullptr},
        {{1, 2, 3},
         -4.0,
         "Trip\n2\n0.000000\n0.000000\n0.000000\n1.000000\n2.000000\n3.000000\n0.000000\n",
         "\"duration 0\" -4.000000 is below 0; 0 is used"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        tree.Write("Assets/Splines/Splines.txt", "");
        SD::Spline_System fresh;
        std::string saving;
        {
            qvtest::CapturedLog log;
            ASSERT_TRUE(fresh.SaveSpline({{0, 0, 0}, c.point}, {c.duration}, "Trip"));
            saving = log.Text();
        }
        EXPECT_EQ(tree.Read("Assets/Splines/Splines.txt"), c.file);
        EXPECT_EQ(qvtest::Occurrences(saving, "\n"), c.said ? 1u : 0u) << saving;
        if (c.said) {
            EXPECT_EQ(qvtest::Occurrences(saving, std::string("Splines.txt: spline (\"Trip\"): ") + c.said), 1u)
                << saving;
        }
        qvtest::CapturedLog loading;
        EXPECT_EQ(fresh.LoadSplines(), 1);
        EXPECT_EQ(loading.Text(), "");
    }
}

// A save never leaves less than the file held: a write cut short (a limit on the size of a file,
// as a full disc gives) leaves every spline saved before whole, and a link at the file is refused,
// the link and the file it leads to left as they are. Nothing is left beside the file.
TEST_F(SplineSystemTest, ASaveKeepsTheSavedSplinesWhateverStopsIt) {
    const std::string saved = "Earlier\n2\n0.000000\n0.000000\n0.000000\n1.000000\n1.000000\n1.000000\n1.000000\n";
    const struct {
        const char* name;
        bool link;           // Splines.txt is a link to Mine.txt
        rlim_t largestFile;  // 0: no limit
        const char* said;
    } cases[] = {
        {"a size limit", false, 100, "Splines.txt\": File too large"},
        {"a link", true, 0, "Splines.txt\": it is a symbolic link, not a regular file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = tree.Path("Assets/Splines/Splines.txt");
        std::filesystem::remove(file);
        tree.Write(c.link ? "Assets/Splines/Mine.txt" : "Assets/Splines/Splines.txt", saved);
        if (c.link) std::filesystem::create_symlink("Mine.txt", file);
        qvtest::CapturedLog log;
        rlimit before{};
        getrlimit(RLIMIT_FSIZE, &before);
        void (*handler)(int) = SIG_DFL;
        if (c.largestFile > 0) {
            // Ignored, as the game ignores it: the write fails with its reason instead.
            handler = signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{c.largestFile, before.rlim_max};
            setrlimit(RLIMIT_FSIZE, &limit);
        }
        const bool written = splines.SaveSpline({{0, 0, 0}, {2, 2, 2}, {3, 3, 3}}, {1.0, 1.0}, "Later");
        if (c.largestFile > 0) {
            setrlimit(RLIMIT_FSIZE, &before);
            signal(SIGXFSZ, handler);
        }
        EXPECT_FALSE(written);
        EXPECT_EQ(qvtest::Occurrences(log.Text(), c.said), 1u) << log.Text();
        EXPECT_EQ(tree.Read(c.link ? "Assets/Splines/Mine.txt" : "Assets/Splines/Splines.txt"), saved);
        EXPECT_EQ(std::filesystem::is_symlink(file), c.link);
        for (const auto& entry : std::filesystem::directory_iterator(tree.Path("Assets/Splines")))
            EXPECT_NE(entry.path().extension(), ".tmp") << "left beside the file: " << entry.path();
        std::filesystem::remove(tree.Path("Assets/Splines/Mine.txt"));
    }
}

// A broken record ends the load there; a file without a record, none at all or one far larger
// than a spline file is told too, by its path, since every object that follows a spline would
// otherwise stand still unexplained.
TEST_F(SplineSystemTest, BrokenRecordsStopTheLoadWithoutASpline) {
    struct Case {
        const char* file;  // null: no file
        int created;
        const char* said;
        bool folder = false;  // a folder in the file's place
        size_t padding = 0;   // spaces after the file's text
    };
    const Case cases[] = {
        // Far larger than any the editor writes: refused at once, whatever it begins with.
        {"A\n2\n0\n0\n0\n1\n1\n1\n1.0\n", 0, "Splines.txt is larger than 16777216 bytes: no splines are loaded", false,
         SD::Spline_System::kLargestFile},
        {"A\n2\n0\n0\n0\n1\n1\n1\n1.0\nB\n3\n0\n0\n", 1, "spline 2 (\"B\") is cut short"},
        {"A\n1\n0\n0\n0\n", 0, "has a point count of \"1\""},  // one point cannot be fitted
        {"A\nabc\n", 0, "has a point count of \"abc\""},
        {"\nA\n2\n0\n0\n0\n1\n1\n1\n1.0\n", 0, "Splines.txt holds no splines"},  // an empty name line ends it
        {"A\n2\n", 0, "spline 1 (\"A\") is cut short"},
        {"", 0, "Splines.txt holds no splines"},
        {nullptr, 0, "Splines.txt is missing: no splines are loaded"},
        {nullptr, 0, "Splines.txt is a folder, not a file: no splines are loaded", true},
    };
    for (const Case& c : cases) {
        SD::Spline_System local;
        std::filesystem::remove_all(tree.Path("Assets/Splines/Splines.txt"));
        if (c.file) tree.Write("Assets/Splines/Splines.txt", c.file + std::string(c.padding, ' '));
        if (c.folder) std::filesystem::create_directory(tree.Path("Assets/Splines/Splines.txt"));
        qvtest::CapturedLog log;
        EXPECT_EQ(local.LoadSplines(), c.created) << c.said;
        EXPECT_EQ(local.Count(), static_cast<size_t>(c.created)) << c.said;
        EXPECT_EQ(qvtest::Occurrences(log.Text(), c.said), 1u) << log.Text();
        EXPECT_EQ(qvtest::Occurrences(log.Text(), "\n"), 1u) << log.Text();
    }
}

// A point or a duration that is no number, infinite or beyond what it can mean is held, told on
// one line naming the file, the spline and the value, and the spline is made.
TEST_F(SplineSystemTest, DamagedNumbersAreHeldAndToldAndTheSplineIsMade) {
    struct Case {
        const char* file;
        const char* said;
    };
    const Case cases[] = {
        {"A\n2\nnan\n0\n0\n1\n1\n1\n1.0\n", "spline 1 (\"A\"): \"point 0.x\" nan is not a number; 0 is used"},
        {"A\n2\n0\n0\n0\n1\n1e20\n1\n1.0\n", "spline 1 (\"A\"): \"point 1.y\" 1e20 is above 1000000; 1000000 is used"},
        {"A\n2\n0\n0\n0\n1\n1\n1\n-inf\n", "spline 1 (\"A\"): \"duration 0\" -inf is infinite; 0 is used"},
        {"A\n2\n0\n0\n0\n1\n1\n1\n-2\n", "spline 1 (\"A\"): \"duration 0\" -2 is below 0; 0 is used"},
    };
    for (const Case& c : cases) {
        SD::Spline_System local;
        tree.Write("Assets/Splines/Splines.txt", c.file);
        qvtest::CapturedLog log;
        EXPECT_EQ(local.LoadSplines(), 1) << c.said;
        EXPECT_EQ(qvtest::Occurrences(log.Text(), "Splines.txt: " + std::string(c.said)), 1u) << log.Text();
        EXPECT_EQ(qvtest::Occurrences(log.Text(), "\n"), 1u) << log.Text();
    }
}

// A path too long to fit is refused, as a point count the fit cannot take would be.
TEST_F(SplineSystemTest, OverlongPathsAreRefused) {
    const size_t n = SD::Spline_System::kMaxPoints + 1;
    qvtest::StderrCapture err;
    EXPECT_FALSE(splines.CreateSpline(std::vector<SD::Vec3>(n), std::vector<double>(n - 1, 0.01), "Long"));
    EXPECT_EQ(splines.Count(), 0u);
    EXPECT_NE(err.Text().find("\"Long\" needs 2 to"), std::string::npos) << err.Text();
}

TEST_F(SplineSystemTest, ZeroDurationsArePassedAtOnce) {
    SD::SplineHandle h = splines.CreateSpline({{0, 0, 0}, {5, 0, 0}, {10, 0, 0}}, {0.0, 2.0}, "Jump");
    ASSERT_TRUE(h);
    ExpectNear(splines.GetPositionAtTime(*h.Get(), 0.0), {5, 0, 0}, kTolerance);
    ExpectNear(splines.GetPositionAtTime(*h.Get(), 1.0), {7.5f, 0, 0}, 0.5f);
    SD::SplineHandle still = splines.CreateSpline({{0, 0, 0}, {5, 0, 0}}, {0.0}, "Still");
    splines.Update(0.0f);
    ExpectNear(still.Get()->position, {5, 0, 0}, kTolerance);
    EXPECT_TRUE(still.Get()->finished);
}

TEST_F(SplineSystemTest, NamesHandlesAndSlots) {
    SD::SplineHandle first = splines.CreateSpline({{0, 0, 0}, {1, 0, 0}}, {1.0}, "Same");
    SD::SplineHandle second = splines.CreateSpline({{0, 0, 0}, {2, 0, 0}}, {1.0}, "Same");
    EXPECT_EQ(splines.FindSpline("Same"), second.Get());
    splines.DestroySpline(second);
    EXPECT_EQ(splines.FindSpline("Same"), nullptr);
    EXPECT_FALSE(second);
    EXPECT_TRUE(first);
    splines.DestroySpline(second);  // stale: nothing happens
    EXPECT_EQ(splines.Count(), 1u);

    for (uint32_t i = 1; i < SD::Spline_System::kSlotCount; ++i)
        ASSERT_TRUE(splines.CreateSpline({{0, 0, 0}, {1, 0, 0}}, {1.0}, ""));
    qvtest::StderrCapture err;
    SD::SplineHandle none;
    EXPECT_FALSE(splines.CreateSpline({{0, 0, 0}, {1, 0, 0}}, {1.0}, "Overflow", &none));
    EXPECT_FALSE(none);
    EXPECT_NE(err.Text().find("no free spline slot"), std::string::npos);
    // Slot 0 is not searched again after the first lap, so freeing it alone frees nothing.
    splines.DestroySpline(first);
    EXPECT_FALSE(splines.CreateSpline({{0, 0, 0}, {1, 0, 0}}, {1.0}, "Only slot 0 free"));
    SD::SplineHandle inSlotOne{1, 2, &splines};  // second's slot, taken again by the lap above
    ASSERT_TRUE(inSlotOne);
    splines.DestroySpline(inSlotOne);
    EXPECT_TRUE(splines.CreateSpline({{0, 0, 0}, {1, 0, 0}}, {1.0}, "Reused"));
    EXPECT_FALSE(splines.CreateSpline({{0, 0, 0}}, {}, "One point"));
}

TEST_F(SplineSystemTest, FourPointSplinesRunOnElapsedTime) {
    const SD::Vec3 points[4] = {{0, 0, 0}, {1, 2, 0}, {2, 0, 0}, {3, 2, 0}};
    SD::SplineHandle h = splines.CreateFourPointSpline(points, "");
    ASSERT_TRUE(h);
    EXPECT_DOUBLE_EQ(h.Get()->totalDuration, 6.0);
    ExpectNear(splines.GetPositionAtTime(*h.Get(), 2.0), points[2], kTolerance);
    ExpectNear(splines.GetPositionAtTime(*h.Get(), 5.0), points[3], kTolerance);
}

TEST_F(SplineSystemTest, StartingByNameRunsAFinishedSplineAgainFromNow) {
    SD::SplineHandle h = splines.CreateSpline({{0, 0, 0}, {10, 0, 0}}, {2.0}, "Loop");
    ASSERT_TRUE(h);
    clock.Advance(5.0);
    splines.Update(0.0f);
    EXPECT_TRUE(h.Get()->finished);
    ExpectNear(h.Get()->position, {10, 0, 0}, kTolerance);

    EXPECT_EQ(splines.StartSpline("Loop"), h.Get());
    EXPECT_FALSE(h.Get()->finished);
    splines.Update(0.0f);
    ExpectNear(h.Get()->position, {0, 0, 0}, kTolerance);
    clock.Advance(1.0);
    splines.Update(0.0f);
    ExpectNear(h.Get()->position, {5, 0, 0}, kTolerance);
    EXPECT_FALSE(h.Get()->finished);
    EXPECT_EQ(splines.StartSpline("Missing"), nullptr);
}

TEST_F(SplineSystemTest, PointAtLengthIsClampedToTheSpline) {
    SD::SplineHandle h = splines.CreateSpline({{0, 0, 0}, {4, 0, 0}, {4, 4, 0}}, {1.0, 3.0}, "");
    ASSERT_TRUE(h);
    const SD::Spline& s = *h.Get();
    struct Case {
        double length;
        SD::Vec3 point;
    };
    const Case cases[] = {{-2.0, {0, 0, 0}}, {0.0, {0, 0, 0}}, {1.0, {4, 0, 0}}, {4.0, {4, 4, 0}}, {50.0, {4, 4, 0}}};
    for (const Case& c : cases) {
        ExpectNear(s.GetPointAtLength(c.length), c.point, kTolerance);
        ExpectNear(splines.GetPositionAtTime(s, c.length), c.point, kTolerance);
    }
}

}  // namespace
