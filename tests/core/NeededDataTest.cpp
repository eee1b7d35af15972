// What the data readers read: a regular file alone. Anything else at the path is refused without
// being waited on or read, named in the words a person reads.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>

#include "core/NeededData.h"
#include "support/TempTree.h"

namespace {

TEST(NeededData, OnlyARegularFileIsReadAndAnythingElseIsRefusedWithoutWaiting) {
    qvtest::TempTree tree;
    tree.Write("file.txt", "text");
    ASSERT_EQ(mkfifo(tree.Path("pipe").c_str(), 0600), 0);
    const struct {
        std::string path;
        const char* why;  // empty: read
    } cases[] = {
        {tree.Path("file.txt"), ""},
        {tree.Path("pipe"), "is a named pipe, not a regular file"},
        {"/dev/zero", "is a device, not a regular file"},
        {tree.Path("Assets"), "is a folder, not a file"},
        {tree.Path("missing"), "is missing"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        std::string text = "left from before";
        EXPECT_EQ(SD::ReadFileOfAtMost(c.path, 1024, text), c.why);
        EXPECT_EQ(text, *c.why ? "" : "text");
        EXPECT_EQ(SD::WhyUnreadable(c.path), c.why);
    }
}

}  // namespace
