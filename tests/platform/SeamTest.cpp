// The one rule every seam keeps: the first installer wins, a refusal leaves one line naming the
// seam, and only the one installed takes itself out: null is refused like a second installer.
#include <gtest/gtest.h>

#include <string>

#include "platform/Seam.h"
#include "support/TempTree.h"

namespace {

struct Greeter {
    virtual ~Greeter() = default;
    virtual int Greet() const = 0;
};
struct Fixed : Greeter {
    explicit Fixed(int v) : value(v) {}
    int Greet() const override { return value; }
    int value;
};

size_t Occurrences(const std::string& text, const std::string& what) {
    size_t count = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++count;
    return count;
}

int One() { return 1; }
int Two() { return 2; }

TEST(Seam, TheFirstInstallerWinsUntilItLeaves) {
    Fixed first(1), second(2), fallback(0);
    enum Step { kInstall, kRemove };
    constexpr const char* kSecond = "seam \"test::Greeter\": a second implementation refused";
    constexpr const char* kNull = "seam \"test::Greeter\": null refused";
    const struct {
        Step step;
        Greeter* who;
        bool accepted;
        const char* refusal;  // the line a refused installation writes
        Greeter* installedAfter;
    } steps[] = {
        {kInstall, nullptr, false, kNull, nullptr},   // null installs nothing, even in an empty seam
        {kInstall, &first, true, nullptr, &first},    // an empty seam takes the first
        {kInstall, &second, false, kSecond, &first},  // a second is refused, the first stays
        {kInstall, &first, true, nullptr, &first},    // the installed one again changes nothing
        {kInstall, nullptr, false, kNull, &first},    // null does not empty what another installed
        {kRemove, &second, true, nullptr, &first},    // one that is not installed removes nothing
        {kRemove, nullptr, true, nullptr, &first},    // nor does null
        {kRemove, &first, true, nullptr, nullptr},    // the owner leaving empties it
        {kInstall, &second, true, nullptr, &second},  // now another may come
    };
    platform::Seam<Greeter> seam{"test::Greeter"};
    EXPECT_EQ(seam.Installed(), nullptr) << "a seam starts empty";
    int at = 0;
    for (const auto& s : steps) {
        if (s.step == kInstall) {
            qvtest::StderrCapture err;
            EXPECT_EQ(seam.Install(s.who), s.accepted) << "step " << at;
            const std::string said = err.Text();
            if (s.refusal) {
                EXPECT_EQ(Occurrences(said, s.refusal), 1u) << "step " << at << ": " << said;
            }
            EXPECT_EQ(Occurrences(said, "\n"), s.accepted ? 0u : 1u) << "step " << at << ": " << said;
        } else {
            seam.Remove(s.who);
        }
        EXPECT_EQ(seam.Installed(), s.installedAfter) << "step " << at;
        // The lower layer's default answers only while the seam is empty.
        EXPECT_EQ(seam.InstalledOr(fallback).Greet(), s.installedAfter ? s.installedAfter->Greet() : 0)
            << "step " << at;
        ++at;
    }
}

TEST(Seam, APlainCallbackSeamKeepsTheFirstFunction) {
    platform::Seam<int()> seam{"test::callback"};
    ASSERT_TRUE(seam.Install(&One));
    {
        qvtest::StderrCapture err;
        EXPECT_FALSE(seam.Install(&Two));
        EXPECT_EQ(Occurrences(err.Text(), "test::callback"), 1u);
    }
    EXPECT_EQ(seam.Installed()(), 1);
    seam.Remove(&One);
    ASSERT_TRUE(seam.Install(&Two));
    EXPECT_EQ(seam.Installed()(), 2);
}

}  // namespace
