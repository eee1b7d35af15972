#include "core/CrashHandler.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>

#include "core/FolderMap.h"
#include "platform/os/VirtualMemory.h"
#include "support/AccessLists.h"
#include "support/AnotherUser.h"
#include "support/TempTree.h"
#include "tests/core/CoreProbes.h"

namespace {

// Sets or unsets an environment variable for the life of a scope.
class EnvScope {
public:
    EnvScope(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~EnvScope() {
        if (old_)
            setenv(name_, old_->c_str(), 1);
        else
            unsetenv(name_);
    }

private:
    const char* name_;
    std::optional<std::string> old_;
};

std::string Hex(const void* p) {
    char text[32];
    std::snprintf(text, sizeof(text), "0x%lx", static_cast<unsigned long>(reinterpret_cast<uintptr_t>(p)));
    return text;
}

void FaultOnGuardPage(void* page) {
    SD::InstallCrashHandler();
    *static_cast<volatile char*>(page) = 1;
}

TEST(CrashHandlerDeathTest, FaultWritesTheReportIntoTheGameFolderAndDies) {
    qvtest::TempTree tree;
    EnvScope data("XDG_DATA_HOME", tree.Root().c_str());
    void* page = platform::ReserveMemory(platform::PageSize());
    ASSERT_NE(page, nullptr);

    EXPECT_EXIT(FaultOnGuardPage(page), testing::KilledBySignal(SIGSEGV), "Vernholm/MiniDump.dmp created\\.");
    const std::string report = tree.Read("Vernholm/MiniDump.dmp");
    EXPECT_NE(report.find("(SIGSEGV)"), std::string::npos) << report;
    EXPECT_NE(report.find("Address: " + Hex(page)), std::string::npos) << report;
    EXPECT_NE(report.find("Backtrace:\n"), std::string::npos) << report;
    EXPECT_GT(report.size(), report.find("Backtrace:\n") + 11) << "the backtrace has frames";

    // A second crash replaces the first report.
    EXPECT_EXIT((SD::InstallCrashHandler(), std::abort()), testing::KilledBySignal(SIGABRT), "created");
    const std::string second = tree.Read("Vernholm/MiniDump.dmp");
    EXPECT_NE(second.find("(SIGABRT)"), std::string::npos) << second;
    EXPECT_EQ(second.find("SIGSEGV"), std::string::npos) << second;
    platform::ReleaseMemory(page, platform::PageSize());
}

TEST(CrashHandlerDeathTest, DumpFileThatCannotBeCreatedIsReported) {
    qvtest::TempTree tree;
    const std::string path = tree.Path("missing/MiniDump.dmp");
    EXPECT_EXIT((SD::CrashHandler::GetInstance().Install(path), std::abort()), testing::KilledBySignal(SIGABRT),
                "Error attempt to create the minidump file .*missing/MiniDump\\.dmp\\.\nError: No such file");
}

// A crash never leaves less than there was: an older report stays whole when the new one cannot be
// written in full (a limit on the size of a file, as a full disc gives), and a link at the dump
// path is refused, the link and the file it leads to left as they are. Nothing is left beside.
TEST(CrashHandlerDeathTest, AReportReplacesTheOlderOneWholeOrNotAtAll) {
    const std::string older = "Fatal signal 11 (SIGSEGV): an older report, kept whole\n";
    const struct {
        const char* name;
        bool link;           // the dump path is a link to notes.txt
        rlim_t largestFile;  // 0: no limit
        const char* said;    // on standard error
    } cases[] = {
        {"a size limit", false, 600, "MiniDumpWriteDump failed\\. Error: File too large"},
        {"a link", true, 0,
         "Error attempt to create the minidump file .*MiniDump\\.dmp\\.\nError: it is a symbolic link, not a regular "
         "file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        qvtest::TempTree tree;
        const std::string dump = tree.Path("MiniDump.dmp");
        if (c.link) {
            tree.Write("notes.txt", older);
            std::filesystem::create_symlink("notes.txt", dump);
        } else {
            tree.Write("MiniDump.dmp", older);
        }
        const auto crash = [&] {
            SD::CrashHandler::GetInstance().Install(dump);
            if (c.largestFile > 0) {
                // Ignored, as the game ignores it: the write fails with its reason instead.
                signal(SIGXFSZ, SIG_IGN);
                const rlimit limit{c.largestFile, c.largestFile};
                setrlimit(RLIMIT_FSIZE, &limit);
            }
            std::abort();
        };
        EXPECT_EXIT(crash(), testing::KilledBySignal(SIGABRT), c.said);
        EXPECT_EQ(tree.Read(c.link ? "notes.txt" : "MiniDump.dmp"), older);
        EXPECT_EQ(std::filesystem::is_symlink(dump), c.link);
        for (const auto& entry : std::filesystem::directory_iterator(tree.Root()))
            EXPECT_NE(entry.path().extension(), ".tmp") << "left beside the report: " << entry.path();
    }
}

// A report keeps what the user gave the dump file: a new one takes the mode the umask leaves it, one
// over an older report takes that report's access list, attributes and mode, so the group keeps
// the rights the list gave it rather than those of the list's mask; a report that would take the
// older one from its owner (a crash of another user's run) is refused, and the older one kept.
TEST(CrashHandlerDeathTest, AReportKeepsTheUmaskOrTheOlderReportsRights) {
    const std::string listed = qvtest::AccessList({{qvtest::kListOwner, 6, qvtest::kListNoId},
                                                   {qvtest::kListNamedUser, 4, 1234},
                                                   {qvtest::kListGroup, 4, qvtest::kListNoId},
                                                   {qvtest::kListMask, 6, qvtest::kListNoId},
                                                   {qvtest::kListOthers, 0, qvtest::kListNoId}});
    const std::string older = "Fatal signal 11 (SIGSEGV): an older report\n";
    const struct Case {
        const char* name;
        bool older;          // an older report is there, of mode 0660
        bool listed;         // with the access list above and an attribute of the user's
        uid_t owner;         // the older report's, its group the same; 0: this process's
        uid_t crashedUser;   // the user whose run crashes; 0: this process's
        const char* said;    // on standard error
        unsigned mode;       // the report's after the crash
        std::string access;  // its access list after the crash
    } cases[] = {
        {"a new report under the umask 077", false, false, 0, 0, "MiniDump\\.dmp created", 0600, "(none)"},
        {"an older report with an access list and an attribute", true, true, 0, 0, "MiniDump\\.dmp created", 0660,
         listed},
        {"an older report of another user", true, false, 1234, 1000,
         "Error: the older report is owned by user 1234; a report by another user would take it from its owner", 0660,
         "(none)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        qvtest::TempTree tree;
        const std::string dump = tree.Path("MiniDump.dmp");
        if (c.older) {
            tree.Write("MiniDump.dmp", older);
            chmod(dump.c_str(), 0660);
        }
        if (c.listed && !qvtest::SetAttribute(dump, "user.reporter", "Ilse"))
            GTEST_SKIP() << "the test's file system keeps no user attributes (" << std::strerror(errno) << ")";
        if (c.listed && !qvtest::SetAttribute(dump, qvtest::kAccessListName, listed))
            GTEST_SKIP() << "the test's file system keeps no access lists (" << std::strerror(errno) << ")";
        if (c.owner != 0 || c.crashedUser != 0) {
            if (geteuid() != 0) GTEST_SKIP() << "a report of another user is made by root only";
            ASSERT_EQ(chown(dump.c_str(), c.owner, c.owner), 0);
            // A folder the crashed run may write in, as a shared one.
            chmod(tree.Root().c_str(), 0777);
        }
        const auto crash = [&] {
            umask(077);
            qvtest::AnotherUser user(c.crashedUser, c.crashedUser);
            SD::CrashHandler::GetInstance().Install(dump);
            std::abort();
        };
        EXPECT_EXIT(crash(), testing::KilledBySignal(SIGABRT), c.said);
        struct stat status {};
        ASSERT_EQ(lstat(dump.c_str(), &status), 0);
        EXPECT_EQ(status.st_mode & 07777, c.mode);
        EXPECT_EQ(qvtest::Attribute(dump, qvtest::kAccessListName), c.access);
        if (c.listed) {
            EXPECT_EQ(qvtest::Attribute(dump, "user.reporter"), "Ilse");
        }
        if (c.owner != 0) {
            EXPECT_EQ(status.st_uid, c.owner);
            EXPECT_EQ(tree.Read("MiniDump.dmp"), older);
        }
        for (const auto& entry : std::filesystem::directory_iterator(tree.Root()))
            EXPECT_NE(entry.path().extension(), ".tmp") << "left beside the report: " << entry.path();
    }
}

TEST(CrashHandler, InstallRecordsTheGameFolderWhenThereIsOne) {
    qvtest::TempTree tree;
    tree.Write("home/.local/share/Vernholm/keep", "");
    tree.Write("file", "not a folder");
    struct Case {
        const char* name;
        std::optional<std::string> xdg, home;
        bool installed;
        std::optional<std::string> appData;
    };
    const std::string root = tree.Root();
    const Case cases[] = {
        {"folder made", root, std::nullopt, true, root + "/Vernholm"},
        {"folder exists", std::nullopt, root + "/home", true, root + "/home/.local/share/Vernholm"},
        {"no data directory", std::nullopt, std::nullopt, false, std::nullopt},
        {"folder cannot be made", root + "/file", std::nullopt, false, root + "/file/Vernholm"},
    };
    for (const Case& c : cases) {
        EnvScope xdg("XDG_DATA_HOME", c.xdg ? c.xdg->c_str() : nullptr);
        EnvScope home("HOME", c.home ? c.home->c_str() : nullptr);
        SD::FolderMap::GetInstance().Clear();
        EXPECT_EQ(SD::InstallCrashHandler(), c.installed) << c.name;
        SD::CrashHandler::GetInstance().Uninstall();
        const char* appData = SD::FolderMap::GetInstance().Get("AppData");
        EXPECT_EQ(appData ? std::optional<std::string>(appData) : std::nullopt, c.appData) << c.name;
        if (c.installed) {
            EXPECT_EQ(platform::TestProbe<SD::CrashHandler>::DumpPath(SD::CrashHandler::GetInstance()),
                      *c.appData + "/MiniDump.dmp")
                << c.name;
            struct stat st;
            EXPECT_TRUE(stat(c.appData->c_str(), &st) == 0 && S_ISDIR(st.st_mode)) << c.name;
        }
    }
    SD::FolderMap::GetInstance().Clear();
}

TEST(FolderMap, SetReplacesAndMissingNamesGiveNull) {
    SD::FolderMap map;
    EXPECT_EQ(map.Get("AppData"), nullptr);
    map.Set("AppData", "/a");
    map.Set("AppData", "/b");
    EXPECT_STREQ(map.Get("AppData"), "/b");
    EXPECT_EQ(map.Get("appdata"), nullptr);
}

}  // namespace
