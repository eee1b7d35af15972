// A file replaced whole: the target holds the header and body once the call returns, or, when
// the write cannot be made, the target is as it was and nothing is left beside it.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

#include "platform/os/ReplacingWrite.h"
#include "support/FolderFlushes.h"
#include "support/ReadOnlyFolder.h"
#include "support/TempTree.h"

namespace {

size_t FilesIn(const std::string& folder) {
    size_t n = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) n += entry.is_regular_file() ? 1 : 0;
    return n;
}

TEST(ReplaceFile, ReplacesTheTargetWholeOrLeavesItAsItWas) {
    qvtest::TempTree tree;
    tree.Write("out/kept.bin", "what the user had");
    const std::string target = tree.Path("out/kept.bin");
    const std::string header = "HEAD", body = "body bytes";

    EXPECT_EQ(platform::ReplaceFileWith(target, header.data(), header.size(), body.data(), body.size()), "");
    EXPECT_EQ(tree.Read("out/kept.bin"), "HEADbody bytes");
    EXPECT_EQ(platform::ReplaceFileWith(target, nullptr, 0, body.data(), body.size()), "");
    EXPECT_EQ(tree.Read("out/kept.bin"), "body bytes");
    EXPECT_EQ(FilesIn(tree.Path("out")), 1u) << "a temporary file was left beside the target";

    // A folder that may not be written: the system's reason, the target untouched, nothing beside it.
    {
        qvtest::ReadOnlyFolder readOnly(tree.Path("out"));
        EXPECT_EQ(platform::ReplaceFileWith(target, header.data(), header.size(), nullptr, 0), std::strerror(EACCES));
    }
    EXPECT_EQ(tree.Read("out/kept.bin"), "body bytes");
    // A target in no folder.
    EXPECT_EQ(platform::ReplaceFileWith(tree.Path("none/x.bin"), header.data(), header.size(), nullptr, 0),
              std::strerror(ENOENT));
    // A folder in the target's place is not replaced by a file.
    std::filesystem::create_directory(tree.Path("out/folder"));
    EXPECT_EQ(platform::ReplaceFileWith(tree.Path("out/folder"), header.data(), header.size(), nullptr, 0),
              std::strerror(EISDIR));
    EXPECT_TRUE(std::filesystem::is_directory(tree.Path("out/folder")));
    EXPECT_EQ(FilesIn(tree.Path("out")), 1u) << "a temporary file was left beside the target";
}

// A disc that fails the flush of the folder after the rename: the target holds the new contents,
// and the write says so, apart from a write that did not replace the target: to the caller that
// asks, or else on standard error. A flush that takes tells nothing.
TEST(ReplaceFile, AFolderNotFlushedAfterTheRenameIsToldApartFromATargetNotReplaced) {
    for (const bool asked : {true, false}) {
        SCOPED_TRACE(asked ? "the caller asks" : "the caller does not ask");
        qvtest::TempTree tree;
        tree.Write("out/kept.bin", "old");
        const std::string target = tree.Path("out/kept.bin");
        qvtest::FolderFlushes flushes([&] { return tree.Read("out/kept.bin") == "new"; });
        ASSERT_TRUE(flushes.Installed());
        std::string unflushed = "from before";
        std::string said;
        {
            qvtest::StderrCapture err;
            EXPECT_EQ(platform::ReplaceFileWith(target, nullptr, 0, "new", 3, asked ? &unflushed : nullptr), "");
            said = err.Text();
        }
        EXPECT_TRUE(flushes.Failed());
        EXPECT_EQ(tree.Read("out/kept.bin"), "new");
        EXPECT_EQ(FilesIn(tree.Path("out")), 1u);
        if (asked) {
            EXPECT_EQ(unflushed, std::strerror(EIO));
            EXPECT_EQ(said, "");
        } else {
            EXPECT_EQ(said, target + ": replaced, but its folder cannot be flushed to the disc (" + std::strerror(EIO) +
                                "): a power cut may yet undo that\n");
        }
        EXPECT_EQ(platform::ReplaceFileWith(target, nullptr, 0, "newer", 5, asked ? &unflushed : nullptr), "");
        if (asked) {
            EXPECT_EQ(unflushed, "");
        }
    }
}

}  // namespace
