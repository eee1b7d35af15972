/*
 * Opens files of a temporary tree through File::Open and checks what comes back: reads at offsets,
 * including short and empty reads at the end, lookup that ignores the kind of slash and letter
 * case, and the status that tells a missing file from other failures. It also checks that a named
 * pipe is refused in every access mode, and what each write mode does to an existing file. Each
 * test builds its own TempTree, and every Open reports through a FileOpenStatus out parameter.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>

#include "platform/os/FileIO.h"
#include "support/TempTree.h"

namespace {

using platform::File;
using platform::FileAccess;
using platform::FileOpenStatus;

TEST(FileIO, ReadsAtPositionsAndTellsTheSize) {
    qvtest::TempTree tree;
    tree.Write("Assets/data.bin", "0123456789");
    FileOpenStatus status;
    auto file = File::Open(tree.Path("Assets/data.bin"), FileAccess::Read, status);
    ASSERT_TRUE(file);
    EXPECT_EQ(status, FileOpenStatus::Ok);
    EXPECT_EQ(file->Size(), 10);
    char buffer[8] = {};
    size_t done = 0;
    // Eight bytes asked at offset 6 of a 10-byte file give 4; the read still succeeds, and `done`
    // carries the short count.
    ASSERT_TRUE(file->ReadAt(6, buffer, 8, done));
    EXPECT_EQ(std::string(buffer, done), "6789");  // short at the end of the file
    ASSERT_TRUE(file->ReadAt(2, buffer, 3, done));
    EXPECT_EQ(std::string(buffer, done), "234");
    // A read starting past the end is not a failure: it succeeds with 0 bytes.
    ASSERT_TRUE(file->ReadAt(50, buffer, 3, done));
    EXPECT_EQ(done, 0u);
}

TEST(FileIO, ResolvesEitherSlashAndAnyLetterCase) {
    qvtest::TempTree tree;
    tree.Write("Assets/Sound/English(US)/1234.bnk", "bank");
    FileOpenStatus status;
    // Backslashes, a forward slash and letter case unlike the written names still find the file.
    auto file = File::Open(tree.Root() + "\\assets\\SOUND/english(us)\\1234.BNK", FileAccess::Read, status);
    ASSERT_TRUE(file) << static_cast<int>(status);
    EXPECT_EQ(file->Size(), 4);
    // Relative paths too (the tree's working folder is <tmp>/bin).
    EXPECT_EQ(platform::ResolvePath("..\\ASSETS\\sound"), "../Assets/Sound");
    // What does not exist keeps the caller's spelling.
    EXPECT_EQ(platform::ResolvePath("../assets/New/File.txt"), "../Assets/New/File.txt");
}

TEST(FileIO, TellsMissingFromOtherFailures) {
    qvtest::TempTree tree;
    tree.Write("Assets/a.txt", "a");
    FileOpenStatus status;
    EXPECT_FALSE(File::Open(tree.Path("Assets/missing.txt"), FileAccess::Read, status));
    EXPECT_EQ(status, FileOpenStatus::NotFound);
    // A parent folder that does not exist is also NotFound, not Failed.
    EXPECT_FALSE(File::Open(tree.Path("NoFolder/a.txt"), FileAccess::Read, status));
    EXPECT_EQ(status, FileOpenStatus::NotFound);
    // The path exists but cannot be opened as a file, so the status is Failed rather than
    // NotFound.
    EXPECT_FALSE(File::Open(tree.Path("Assets"), FileAccess::Read, status));  // a folder
    EXPECT_EQ(status, FileOpenStatus::Failed);
}

// A named pipe in a streamed file's place (the sound's package) is refused in every mode, never
// waited on: its opening would wait for ever for a writer, or a reader, that never comes.
TEST(FileIO, ANamedPipeIsRefusedNotWaitedOn) {
    qvtest::TempTree tree;
    ASSERT_EQ(mkfifo(tree.Path("Streamed.sxpk").c_str(), 0600), 0);
    for (FileAccess access : {FileAccess::Read, FileAccess::Write, FileAccess::WriteOverwrite, FileAccess::ReadWrite}) {
        SCOPED_TRACE(static_cast<int>(access));
        // Starts at Ok, so the Failed checked below must have been set by Open itself.
        FileOpenStatus status = FileOpenStatus::Ok;
        EXPECT_FALSE(File::Open(tree.Path("Streamed.sxpk"), access, status));
        EXPECT_EQ(status, FileOpenStatus::Failed);
    }
}

TEST(FileIO, WriteModesCreateKeepOrEmpty) {
    qvtest::TempTree tree;
    FileOpenStatus status;
    size_t done = 0;
    {
        // Write creates the file when it does not exist.
        auto file = File::Open(tree.Path("out.bin"), FileAccess::Write, status);
        ASSERT_TRUE(file);
        ASSERT_TRUE(file->WriteAt(0, "abcdef", 6, done));
    }
    {
        auto file = File::Open(tree.Path("out.bin"), FileAccess::ReadWrite, status);
        ASSERT_TRUE(file);
        // ReadWrite keeps the existing bytes: "XY" written at 2 over "abcdef" gives "abXYef".
        ASSERT_TRUE(file->WriteAt(2, "XY", 2, done));
    }
    EXPECT_EQ(tree.Read("out.bin"), "abXYef");
    {
        // WriteOverwrite empties an existing file as it opens it, so its size is 0 before any
        // write.
        auto file = File::Open(tree.Path("out.bin"), FileAccess::WriteOverwrite, status);
        ASSERT_TRUE(file);
        EXPECT_EQ(file->Size(), 0);
    }
    EXPECT_EQ(tree.Read("out.bin"), "");
}

}  // namespace
