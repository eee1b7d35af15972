// Every writer of a whole file replaces it the one way (platform/os/ReplacingWrite.h), so each
// keeps what the file was: its mode and its owner; a symbolic link or a file this process may not
// write is refused, said and left as it was; a file with a second name is replaced under the name
// written, and the other name, which keeps the old contents, is said; a full disc is told as
// such, the file left as it was and nothing beside it; a file of a long valid name is written; a
// folder not flushed after the rename is told as that, not as a file left as it was; the file's
// extended attributes and access list are kept, and no right is widened; a save that would take
// the file from its owner is refused.
// The writers: the one the sample bank tool calls, the data files' (config.var among them), the
// level pair's, the object text files' and the saved sound's.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/FileUtil.h"
#include "core/FilesTogether.h"
#include "engine/TextFileDataStream.h"
#include "platform/audio/OutputCapture.h"
#include "platform/os/ReplacingWrite.h"
#include "support/AccessLists.h"
#include "support/AnotherUser.h"
#include "support/CapturedLog.h"
#include "support/FolderFlushes.h"
#include "support/ReadOnlyFolder.h"
#include "support/SmallDisc.h"
#include "support/TempTree.h"

namespace {

namespace fs = std::filesystem;

struct Writer {
    const char* name;
    // Writes `text` as the file at `path`: empty when it did, otherwise what it said of why not.
    std::function<std::string(const std::string& path, const std::string& text)> write;
    // Whether a file holds `text` as this writer writes it.
    std::function<bool(const std::string& file, const std::string& text)> holds;
};

bool Exactly(const std::string& file, const std::string& text) { return file == text; }

std::vector<Writer> Writers() {
    return {
        {"ReplaceFileWith (the sample bank tool)",
         [](const std::string& path, const std::string& text) {
             return platform::ReplaceFileWith(path, nullptr, 0, text.data(), text.size());
         },
         Exactly},
        {"WriteWholeFile (config.var and the data files)",
         [](const std::string& path, const std::string& text) {
             std::string why;
             return SD::WriteWholeFile(path, nullptr, 0, text.data(), text.size(), &why) ? "" : why;
         },
         Exactly},
        {"WriteFilesTogether (a level's files)",
         [](const std::string& path, const std::string& text) {
             std::string why;
             return SD::WriteFilesTogether({{path, text}}, why) ? "" : why;
         },
         Exactly},
        {"TextFileDataStream (an object's text file)",
         [](const std::string& path, const std::string& text) {
             Debug::GlobalLogger logger;
             qvtest::CapturedLog log;
             Data::TextFileDataStream stream;
             const bool written = stream.openFile(path.c_str(), "wt") && stream.write(text) && stream.close();
             return written ? std::string() : log.Text();
         },
         [](const std::string& file, const std::string& text) { return file == text + " "; }},
        {"SaveWav (--wav)",
         [](const std::string& path, const std::string& text) {
             std::string why;
             const std::vector<uint8_t> sound(text.begin(), text.end());
             return platform::audio::control::SaveWav(path, platform::audio::PcmFormat(), sound, &why) ? "" : why;
         },
         [](const std::string& file, const std::string& text) {
             return file.rfind("RIFF", 0) == 0 && file.size() == 44 + text.size() &&
                    file.compare(44, text.size(), text) == 0;
         }},
    };
}

std::string Read(const std::string& path) {
    std::string bytes;
    if (std::FILE* file = std::fopen(path.c_str(), "rb")) {
        char chunk[4096];
        for (size_t got; (got = std::fread(chunk, 1, sizeof chunk, file)) > 0;) bytes.append(chunk, got);
        std::fclose(file);
    }
    return bytes;
}

// The names in a folder, sorted: what a write left beside its target shows here.
std::vector<std::string> Names(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

struct stat StatusOf(const std::string& path) {
    struct stat status {};
    lstat(path.c_str(), &status);
    return status;
}

TEST(ReplacingWriters, KeepModeAndOwnerAndRefuseWhatIsNotTheirsToReplace) {
    const bool root = geteuid() == 0;
    const struct Case {
        const char* label;
        std::string name;  // the target's, in the folder
        // Sets the folder up with the target (and what else the case needs).
        std::function<void(const std::string& folder)> setUp;
        bool written;
        const char* says;  // in what the writer says: why it refused, or what it told on the way
        std::function<void(const std::string& folder)> check;
    } cases[] = {
        {"a file of mode 0600", "target",
         [](const std::string& folder) {
             std::FILE* file = std::fopen((folder + "/target").c_str(), "wb");
             std::fclose(file);
             chmod((folder + "/target").c_str(), 0600);
         },
         true, "", [](const std::string& folder) { EXPECT_EQ(StatusOf(folder + "/target").st_mode & 07777, 0600u); }},
        {"a file of another owner, mode 0640", "target",
         [root](const std::string& folder) {
             std::FILE* file = std::fopen((folder + "/target").c_str(), "wb");
             std::fclose(file);
             chmod((folder + "/target").c_str(), 0640);
             if (root) {
                 EXPECT_EQ(chown((folder + "/target").c_str(), 4321, 4322), 0);
             }
         },
         true, "",
         [root](const std::string& folder) {
             const struct stat status = StatusOf(folder + "/target");
             EXPECT_EQ(status.st_mode & 07777, 0640u);
             if (!root) return;
             EXPECT_EQ(status.st_uid, 4321u);
             EXPECT_EQ(status.st_gid, 4322u);
         }},
        {"a symbolic link to the user's own copy", "target",
         [](const std::string& folder) {
             std::FILE* file = std::fopen((folder + "/mine").c_str(), "wb");
             std::fputs("mine", file);
             std::fclose(file);
             fs::create_symlink("mine", folder + "/target");
         },
         false, "it is a symbolic link, not a regular file",
         [](const std::string& folder) {
             EXPECT_TRUE(fs::is_symlink(folder + "/target"));
             EXPECT_EQ(Read(folder + "/mine"), "mine");
         }},
        {"a file with a second name", "target",
         [](const std::string& folder) {
             std::FILE* file = std::fopen((folder + "/target").c_str(), "wb");
             std::fputs("old", file);
             std::fclose(file);
             fs::create_hard_link(folder + "/target", folder + "/second");
         },
         true, "target: replaced under this name only; its 1 other name (hard links) keeps the old contents",
         [](const std::string& folder) { EXPECT_EQ(Read(folder + "/second"), "old"); }},
        {"a new file of a 252-byte name", std::string(252, 'n'), [](const std::string&) {}, true, "", nullptr},
    };
    for (const Writer& writer : Writers()) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(writer.name) + ", " + c.label);
            qvtest::TempTree tree;
            const std::string folder = tree.Path("out");
            fs::create_directories(folder);
            c.setUp(folder);
            const std::string target = folder + "/" + c.name;
            const std::vector<std::string> before = Names(folder);
            std::string said;
            {
                qvtest::StderrCapture err;
                said = writer.write(target, "new contents");
                said += err.Text();
            }
            if (c.written) {
                EXPECT_TRUE(writer.holds(Read(target), "new contents"));
                if (!std::string(c.says).empty()) {
                    EXPECT_NE(said.find(c.says), std::string::npos) << said;
                }
            } else {
                EXPECT_NE(said.find(c.says), std::string::npos) << said;
            }
            std::vector<std::string> expected = before;
            if (c.written && std::find(before.begin(), before.end(), c.name) == before.end())
                expected.push_back(c.name);
            std::sort(expected.begin(), expected.end());
            EXPECT_EQ(Names(folder), expected) << "a file was left beside the target";
            if (c.check) c.check(folder);
        }
    }
}

// A file this process may not write (a level a designer made read-only) is refused, as --wav
// refuses one, though the folder would let a file be renamed over it: it keeps its contents and
// its mode. Root, whom file permissions do not stop, gives that power up for the write.
TEST(ReplacingWriters, RefuseAFileThisProcessMayNotWrite) {
    for (const Writer& writer : Writers()) {
        SCOPED_TRACE(writer.name);
        qvtest::TempTree tree;
        tree.Write("out/target", "the designer's");
        const std::string target = tree.Path("out/target");
        chmod(target.c_str(), 0444);
        std::string said;
        {
            qvtest::ReadOnlyFolder readOnly(target);
            said = writer.write(target, "new contents");
        }
        EXPECT_NE(said.find(std::strerror(EACCES)), std::string::npos) << said;
        EXPECT_EQ(tree.Read("out/target"), "the designer's");
        EXPECT_EQ(StatusOf(target).st_mode & 07777, 0444u);
        EXPECT_EQ(Names(tree.Path("out")), std::vector<std::string>{"target"});
    }
}

// A disc that fills as the new contents are written, or that is full already and takes no page
// of a small file held in a writer's buffer until it closes: the writer says so ("No space left on
// device", read where the call failed), the file keeps its old contents and nothing is left
// beside it.
TEST(ReplacingWriters, AFullDiscIsToldAsSuchAndLeavesTheFileAsItWas) {
    const struct {
        const char* label;
        size_t written;
        bool filledFirst;  // the disc's free pages taken before the write
    } cases[] = {
        {"more than the disc holds", 256 * 1024, false},
        {"a small file on a full disc", 100, true},
    };
    for (const Writer& writer : Writers()) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(writer.name) + ", " + c.label);
            qvtest::TempTree tree;
            const std::string folder = tree.Path("disc");
            const bool mounted = qvtest::OnSmallDisc(folder, 64 * 1024, [&] {
                std::FILE* file = std::fopen((folder + "/target").c_str(), "wb");
                std::fputs("old", file);
                std::fclose(file);
                if (c.filledFirst) qvtest::FillTheDiscWith(folder + "/filler");
                const std::vector<std::string> before = Names(folder);
                const std::string said = writer.write(folder + "/target", std::string(c.written, 'x'));
                EXPECT_NE(said.find(std::strerror(ENOSPC)), std::string::npos) << said;
                EXPECT_EQ(Read(folder + "/target"), "old");
                EXPECT_EQ(Names(folder), before);
            });
            if (!mounted) GTEST_SKIP() << "no file system can be mounted here (it needs root)";
        }
    }
}

// A disc that fails the flush of the folder after the rename: a writer of one file holds the new
// contents and says its folder could not be flushed, never that the old file was kept; the
// writer of files together puts the file back, so that a set stays one whole set, and says why.
TEST(ReplacingWriters, AFolderNotFlushedAfterTheRenameIsToldAsSuch) {
    for (const Writer& writer : Writers()) {
        SCOPED_TRACE(writer.name);
        const bool putBack = std::string(writer.name).rfind("WriteFilesTogether", 0) == 0;
        qvtest::TempTree tree;
        tree.Write("out/target", "old");
        const std::string target = tree.Path("out/target");
        qvtest::FolderFlushes flushes([&] { return writer.holds(Read(target), "new contents"); });
        ASSERT_TRUE(flushes.Installed());
        std::string result, said;
        {
            Debug::GlobalLogger logger;
            qvtest::StderrCapture err;
            result = writer.write(target, "new contents");
            said = err.Text();
        }
        EXPECT_TRUE(flushes.Failed());
        const std::string eio = std::strerror(EIO);
        if (putBack) {
            EXPECT_EQ(Read(target), "old");
            EXPECT_NE(result.find("cannot be flushed to the disc once replaced (" + eio + ")"), std::string::npos)
                << result;
        } else {
            EXPECT_TRUE(writer.holds(Read(target), "new contents"));
            EXPECT_EQ(result, "");
            EXPECT_NE(said.find("replaced, but its folder cannot be flushed to the disc (" + eio + ")"),
                      std::string::npos)
                << said;
            EXPECT_EQ(said.find("kept"), std::string::npos) << said;
        }
        EXPECT_EQ(Names(tree.Path("out")), std::vector<std::string>{"target"});
    }
}

using qvtest::AccessList;
using qvtest::Attribute;
using qvtest::SetAttribute;
constexpr uint16_t kOwner = qvtest::kListOwner, kNamedUser = qvtest::kListNamedUser, kGroup = qvtest::kListGroup,
                   kMask = qvtest::kListMask, kOthers = qvtest::kListOthers;
constexpr uint32_t kNoId = qvtest::kListNoId;

// Every writer keeps the file's extended attributes and its access list: a named user keeps the
// rights the list gave, and the file's group keeps its own, not those the list's mask allows. A
// new file given a list by its folder's default loses it where the file replaced had none.
TEST(ReplacingWriters, KeepTheAttributesAndTheAccessListAndWidenNoRight) {
    const std::string listed = AccessList(
        {{kOwner, 6, kNoId}, {kNamedUser, 6, 1234}, {kGroup, 4, kNoId}, {kMask, 6, kNoId}, {kOthers, 0, kNoId}});
    const std::string folderDefault = AccessList(
        {{kOwner, 6, kNoId}, {kNamedUser, 7, 1234}, {kGroup, 4, kNoId}, {kMask, 7, kNoId}, {kOthers, 0, kNoId}});
    for (const Writer& writer : Writers()) {
        SCOPED_TRACE(writer.name);
        qvtest::TempTree tree;
        tree.Write("out/listed", "old");
        tree.Write("out/plain", "old");
        const std::string listedFile = tree.Path("out/listed"), plainFile = tree.Path("out/plain");
        chmod(plainFile.c_str(), 0640);
        if (!SetAttribute(listedFile, "user.designer", "Ilse"))
            GTEST_SKIP() << "the test's file system keeps no user attributes (" << std::strerror(errno) << ")";
        if (!SetAttribute(listedFile, "system.posix_acl_access", listed) ||
            !SetAttribute(tree.Path("out"), "system.posix_acl_default", folderDefault))
            GTEST_SKIP() << "the test's file system keeps no access lists (" << std::strerror(errno) << ")";
        ASSERT_EQ(StatusOf(listedFile).st_mode & 0777, 0660u);

        EXPECT_EQ(writer.write(listedFile, "new contents"), "");
        EXPECT_TRUE(writer.holds(Read(listedFile), "new contents"));
        EXPECT_EQ(Attribute(listedFile, "user.designer"), "Ilse");
        EXPECT_EQ(Attribute(listedFile, "system.posix_acl_access"), listed);
        EXPECT_EQ(StatusOf(listedFile).st_mode & 0777, 0660u);

        EXPECT_EQ(writer.write(plainFile, "new contents"), "");
        EXPECT_EQ(Attribute(plainFile, "system.posix_acl_access"), "(none)");
        EXPECT_EQ(StatusOf(plainFile).st_mode & 0777, 0640u);
    }
}

// A save by a user who is not the file's owner (one the file's access list or group lets write
// it) is refused, naming the owner: renamed over it, the new file would be the saver's, and the
// owner would be locked out of her own file. So is one whose group the saver may not give the file
// where the group has rights on it; a group without any may change.
TEST(ReplacingWriters, ASaveThatWouldTakeTheFileFromItsOwnerIsRefused) {
    constexpr uid_t kSaver = 1000, kOwnerId = 1234;
    constexpr gid_t kSaversGroup = 1000, kOtherGroup = 1235;
    const std::string shared = AccessList(
        {{kOwner, 6, kNoId}, {kNamedUser, 6, kSaver}, {kGroup, 0, kNoId}, {kMask, 6, kNoId}, {kOthers, 0, kNoId}});
    const struct Case {
        const char* label;
        uid_t owner;
        gid_t group;
        unsigned mode;
        bool listed;       // the file is shared with the saver through its access list
        const char* says;  // why the save is refused; empty: the file is saved
    } cases[] = {
        {"another user's file shared through its access list", kOwnerId, kOwnerId, 0660, true,
         "owned by user 1234; a save by another user would take it from its owner"},
        {"the saver's file in a group of others that may read it", kSaver, kOtherGroup, 0640, false,
         "its group 1235 cannot be given by this user; a save would give that group's rights to another"},
        {"the saver's file in a group of others without rights on it", kSaver, kOtherGroup, 0600, false, ""},
    };
    for (const Writer& writer : Writers()) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(writer.name) + ", " + c.label);
            if (geteuid() != 0) GTEST_SKIP() << "a file of another user is made by root only";
            qvtest::TempTree tree;
            tree.Write("out/target", "the owner's");
            const std::string folder = tree.Path("out"), target = folder + "/target";
            // The folder lets the saver make files, as a shared folder would.
            chmod(tree.Root().c_str(), 0755);
            chmod(folder.c_str(), 0777);
            ASSERT_EQ(chown(target.c_str(), c.owner, c.group), 0);
            ASSERT_EQ(chmod(target.c_str(), c.mode), 0);
            if (c.listed && !SetAttribute(target, "system.posix_acl_access", shared))
                GTEST_SKIP() << "the test's file system keeps no access lists (" << std::strerror(errno) << ")";
            std::string said;
            {
                qvtest::AnotherUser saver(kSaver, kSaversGroup);
                ASSERT_TRUE(saver.Acting());
                qvtest::StderrCapture err;
                said = writer.write(target, "new contents");
                said += err.Text();
            }
            const struct stat status = StatusOf(target);
            EXPECT_EQ(status.st_mode & 07777, c.mode);
            EXPECT_EQ(status.st_uid, c.owner);
            EXPECT_EQ(Attribute(target, "system.posix_acl_access"), c.listed ? shared : "(none)");
            if (std::string(c.says).empty()) {
                EXPECT_TRUE(writer.holds(Read(target), "new contents")) << said;
            } else {
                EXPECT_NE(said.find(c.says), std::string::npos) << said;
                EXPECT_EQ(Read(target), "the owner's");
                EXPECT_EQ(status.st_gid, c.group);
            }
            EXPECT_EQ(Names(folder), std::vector<std::string>{"target"});
        }
    }
}

}  // namespace
