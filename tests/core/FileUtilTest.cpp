/*
 * Checks the whole-file reader and writer and the recursive file lister, each test inside a fresh
 * qvtest::TempTree, where "../Assets/..." names the tree's Assets folder (what "../Assets/out.txt"
 * writes, tree.Read("Assets/out.txt") reads). Writes pass a header and a body that land as one
 * file, and failures leave the old file in place. Failed reads empty the output and warn on
 * stderr, which needs a live Debug::GlobalLogger. The listing tests fix the order, case rule,
 * skipped folders and FilePath fields of matches.
 */
#include "core/FileUtil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "core/Logger.h"
#include "support/ReadOnlyFolder.h"
#include "support/TempTree.h"

namespace {

// Builds from iterators so every character is kept as one byte, for comparison with
// ReadWholeFile's output.
std::vector<unsigned char> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

// Lets one EXPECT compare both the order and the full paths of a listing.
std::vector<std::string> FullPaths(const std::vector<SD::FilePath>& files) {
    std::vector<std::string> paths;
    for (const SD::FilePath& f : files) paths.push_back(f.fullPath);
    return paths;
}

TEST(WholeFile, WritesHeaderAndBodyAndReadsThemBack) {
    qvtest::TempTree tree;
    // The explicit length 4 keeps the embedded zero byte, which a plain C-string constructor would
    // cut off.
    const std::string header("BM\0\x01", 4), body(100000, 'p');
    ASSERT_TRUE(SD::WriteWholeFile("../Assets/out.bmp", header.data(), header.size(), body.data(), body.size()));
    std::vector<unsigned char> read;
    ASSERT_TRUE(SD::ReadWholeFile("../Assets/out.bmp", read));
    EXPECT_EQ(read, Bytes(header + body));
    EXPECT_FALSE(tree.Exists("Assets/out.bmp.tmp"));

    // Null pointers with zero sizes replace the previous 100004 bytes with an empty file, and
    // reading it still succeeds.
    ASSERT_TRUE(SD::WriteWholeFile("../Assets/out.bmp", nullptr, 0, nullptr, 0));
    EXPECT_TRUE(SD::ReadWholeFile("../Assets/out.bmp", read));
    EXPECT_TRUE(read.empty());
}

TEST(WholeFile, PathsWithBackslashesAreTheSameFiles) {
    qvtest::TempTree tree;
    // Backslashes and slashes, even mixed in one path, name the same file.
    ASSERT_TRUE(SD::WriteWholeFile("..\\Assets\\out.txt", nullptr, 0, "abc", 3));
    EXPECT_EQ(tree.Read("Assets/out.txt"), "abc");
    std::vector<unsigned char> read;
    ASSERT_TRUE(SD::ReadWholeFile("..\\Assets/out.txt", read));
    EXPECT_EQ(read, Bytes("abc"));
}

TEST(WholeFile, UnreadablePathsFailWithAWarningAndNoBytes) {
    qvtest::TempTree tree;
    Debug::GlobalLogger logger;
    // A missing file, a folder and an empty path must each fail the same way.
    const char* paths[] = {"../Assets/missing.bin", "../Assets", ""};
    for (const char* path : paths) {
        qvtest::StderrCapture err;
        // Prefilled so the test shows a failed read clears the vector rather than leaving old
        // bytes.
        std::vector<unsigned char> bytes = Bytes("stale");
        EXPECT_FALSE(SD::ReadWholeFile(path, bytes)) << path;
        EXPECT_TRUE(bytes.empty()) << path;
        EXPECT_NE(err.Text().find("warning in function SD::ReadWholeFile"), std::string::npos) << path;
    }
}

TEST(WholeFile, AFailedWriteKeepsThePreviousFile) {
    qvtest::TempTree tree;
    Debug::GlobalLogger logger;
    tree.Write("Assets/keep.txt", "previous");
    qvtest::StderrCapture err;
    // Parent folders are not created, so the write fails.
    EXPECT_FALSE(SD::WriteWholeFile("../Assets/no/such/folder/x.txt", "a", 1, "b", 1));
    {
        qvtest::ReadOnlyFolder folder(tree.Path("Assets"));  // the temporary cannot be made
        EXPECT_FALSE(SD::WriteWholeFile("../Assets/keep.txt", "new", 3, "", 0));
    }
    EXPECT_EQ(tree.Read("Assets/keep.txt"), "previous");
    EXPECT_NE(err.Text().find("SD::WriteWholeFile"), std::string::npos);
}

// Writers of one file at once (threads here, games started together on one data tree alike)
// each replace it whole, and none touches a file it did not make: not even one of the name a
// temporary of the file could take ("<file>.tmp", another program's work in progress).
TEST(WholeFile, WritersOfOneFileAtOnceEachReplaceItWholeAndTouchNoOtherFile) {
    qvtest::TempTree tree;
    Debug::GlobalLogger logger;
    // Made before the writers start; it must survive untouched, as the final checks show.
    tree.Write("Assets/shared.bin.tmp", "another's");
    constexpr int kWriters = 4;
    constexpr int kWrites = 50;
    std::vector<std::string> contents;
    // Each writer's 64 KiB is all one letter ('a' + w), so a file mixed from two writes equals
    // none of the four contents.
    for (int w = 0; w < kWriters; ++w) contents.push_back(std::string(64 * 1024, static_cast<char>('a' + w)));
    std::atomic<int> failed{0};
    std::vector<std::thread> writers;
    for (int w = 0; w < kWriters; ++w)
        writers.emplace_back([&, w] {
            for (int i = 0; i < kWrites; ++i)
                if (!SD::WriteWholeFile("../Assets/shared.bin", nullptr, 0, contents[w].data(), contents[w].size()))
                    ++failed;
        });
    for (std::thread& writer : writers) writer.join();
    EXPECT_EQ(failed.load(), 0);
    const std::string written = tree.Read("Assets/shared.bin");
    EXPECT_NE(std::find(contents.begin(), contents.end(), written), contents.end()) << "one writer's whole";
    EXPECT_EQ(tree.Read("Assets/shared.bin.tmp"), "another's");
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(tree.Path("Assets")))
        left.push_back(entry.path().filename().string());
    std::sort(left.begin(), left.end());
    // The sorted listing must be exactly these two names: no temporary from any of the 200 writes
    // remains.
    EXPECT_EQ(left, (std::vector<std::string>{"shared.bin", "shared.bin.tmp"})) << "no temporary is left";
}

TEST(ListFilesRecursive, FindsMatchesInEveryFolderButSvn) {
    qvtest::TempTree tree;
    // b.DDS matches "*.dds" regardless of case; .svn folders are skipped at any depth; c.png and
    // noext do not match.
    for (const char* file :
         {"Assets/Tex/b.DDS", "Assets/Tex/a.dds", "Assets/Tex/c.png", "Assets/Tex/sub/d.dds",
          "Assets/Tex/sub/deeper/f.dds", "Assets/Tex/.svn/e.dds", "Assets/Tex/sub/.svn/g.dds", "Assets/Tex/noext"})
        tree.Write(file, "x");
    std::vector<SD::FilePath> files;
    ASSERT_TRUE(SD::ListFilesRecursive("../Assets/Tex/", "*.dds", files));
    // Matches in a folder come before its subfolders', sorted by name, and the trailing slash of
    // the given folder is not doubled.
    EXPECT_EQ(FullPaths(files),
              (std::vector<std::string>{"../Assets/Tex/a.dds", "../Assets/Tex/b.DDS", "../Assets/Tex/sub/d.dds",
                                        "../Assets/Tex/sub/deeper/f.dds"}));
    // folder has no trailing slash, fileName no extension, extension no dot.
    EXPECT_STREQ(files[2].folder, "../Assets/Tex/sub");
    EXPECT_STREQ(files[2].fileName, "d");
    EXPECT_STREQ(files[2].extension, "dds");

    // Reusing files shows the list is replaced: only d.dds and deeper/f.dds, since sub/.svn is
    // skipped.
    ASSERT_TRUE(SD::ListFilesRecursive("..\\Assets\\Tex\\sub", "*", files));
    EXPECT_EQ(files.size(), 2u);
    // A pattern can match a file with no extension.
    ASSERT_TRUE(SD::ListFilesRecursive("../Assets/Tex", "no*", files));
    EXPECT_STREQ(files[0].fileName, "noext");
}

TEST(ListFilesRecursive, NothingFoundIsFalseWithAnEmptyList) {
    qvtest::TempTree tree;
    tree.Write("Assets/Tex/a.png", "x");
    // Three default entries show that a search finding nothing still empties the list.
    std::vector<SD::FilePath> files(3);
    EXPECT_FALSE(SD::ListFilesRecursive("../Assets/Tex", "*.dds", files));
    EXPECT_TRUE(files.empty());
    EXPECT_FALSE(SD::ListFilesRecursive("../Assets/Missing", "*", files));
}

TEST(ListFilesRecursive, ALoopOfLinkedFoldersEnds) {
    qvtest::TempTree tree;
    Debug::GlobalLogger logger;
    tree.Write("Assets/Tex/sub/a.dds", "x");
    // sub/loop points back at Tex, so a walk following it would descend without end.
    std::filesystem::create_directory_symlink(tree.Path("Assets/Tex"), tree.Path("Assets/Tex/sub/loop"));
    qvtest::StderrCapture err;
    std::vector<SD::FilePath> files;
    // The listing still ends and succeeds: every entry is a.dds, reached directly or through the
    // loop, and the "too long" warning shows the walk stopped on the path's length.
    ASSERT_TRUE(SD::ListFilesRecursive("../Assets/Tex", "*.dds", files));
    EXPECT_STREQ(files[0].fullPath, "../Assets/Tex/sub/a.dds");
    for (const SD::FilePath& f : files) EXPECT_STREQ(f.fileName, "a");
    EXPECT_NE(err.Text().find("too long"), std::string::npos);
}

}  // namespace
