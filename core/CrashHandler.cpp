#include "core/CrashHandler.h"

#include <fcntl.h>
#include <linux/limits.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "core/FolderMap.h"
#include "platform/crash/FaultHandler.h"
#include "platform/os/Files.h"

namespace SD {
namespace {

// The dump path and its folder as the signal handler reads them: no allocation after a fault.
char g_dumpPath[4096] = "MiniDump.dmp";
char g_dumpFolder[4096] = ".";
// The report's own file beside the dump while it is written: "<dump>.<process id>-<n>.tmp".
char g_besidePath[sizeof g_dumpPath + 48];
// The older report's attribute names, and one attribute's value at a time: as large as the system
// lets them be, since the handler may not allocate.
char g_attributeNames[XATTR_LIST_MAX];
char g_attributeValue[XATTR_SIZE_MAX];

// Where the system keeps a file's access list among its extended attributes.
constexpr const char* kAccessList = "system.posix_acl_access";

void WriteText(const char* text) {
    size_t length = std::strlen(text);
    while (length > 0) {
        ssize_t n = write(STDERR_FILENO, text, length);
        if (n <= 0) return;
        text += n;
        length -= size_t(n);
    }
}

const char* ErrorText(int error, char* buffer, size_t size) {
    // The GNU form may return a static text rather than fill the buffer.
    return strerror_r(error, buffer, size);
}

// Appends `number` in decimal at `at`; the end.
char* AppendNumber(char* at, unsigned long number) {
    char digits[24];
    size_t count = 0;
    for (; count == 0 || number > 0; number /= 10) digits[count++] = char('0' + number % 10);
    while (count > 0) *at++ = digits[--count];
    return at;
}

// Makes the report's file beside the dump, under a name no other file has; its descriptor, or -1
// with errno set.
int MakeBeside(mode_t mode) {
    const size_t length = std::strlen(g_dumpPath);
    for (unsigned long n = 0; n < 100; ++n) {
        std::memcpy(g_besidePath, g_dumpPath, length);
        char* at = g_besidePath + length;
        *at++ = '.';
        at = AppendNumber(at, static_cast<unsigned long>(getpid()));
        *at++ = '-';
        at = AppendNumber(at, n);
        std::memcpy(at, ".tmp", 5);
        const int fd = open(g_besidePath, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

// What stands at the dump path when it is no file to replace: a link in its place would be cut,
// and what it leads to may lie anywhere.
const char* NotAFile(mode_t mode) {
    if (S_ISLNK(mode)) return "it is a symbolic link, not a regular file";
    if (S_ISDIR(mode)) return "it is a folder, not a regular file";
    if (S_ISFIFO(mode)) return "it is a named pipe, not a regular file";
    return "it is a device or a socket, not a regular file";
}

// Says the report is not written, and why: `why`, and the system's reason after it when given.
void SayNotCreated(const char* why, const char* reason = nullptr) {
    WriteText("Error attempt to create the minidump file ");
    WriteText(g_dumpPath);
    WriteText(".\nError: ");
    WriteText(why);
    if (reason) {
        WriteText(" (");
        WriteText(reason);
        WriteText(")");
    }
    WriteText("\n");
}

// Gives the report's new file `fd` the older report's owner and group. Null when it has them;
// otherwise why not, in `text`. A report of another user's renamed over hers would be this user's,
// and hers locked out of it; a group of the older report's that has rights on it would hand them to
// another group. A group without rights may change.
const char* GiveOlderOwner(int fd, const struct stat& older, char* text, size_t size) {
    struct stat made {};
    if (fstat(fd, &made) != 0) return ErrorText(errno, text, size);
    const bool otherOwner = made.st_uid != older.st_uid, otherGroup = made.st_gid != older.st_gid;
    if (!otherOwner && !otherGroup) return nullptr;
    if (fchown(fd, otherOwner ? older.st_uid : static_cast<uid_t>(-1),
               otherGroup ? older.st_gid : static_cast<gid_t>(-1)) == 0)
        return nullptr;
    if (errno != EPERM) return ErrorText(errno, text, size);
    if (!otherOwner && (older.st_mode & 070) == 0) return nullptr;
    // Room for the words and a number of 20 digits.
    char* at = text;
    const auto put = [&at](const char* words) {
        const size_t length = std::strlen(words);
        std::memcpy(at, words, length);
        at += length;
    };
    put(otherOwner ? "the older report is owned by user " : "the older report's group ");
    at = AppendNumber(at, otherOwner ? older.st_uid : older.st_gid);
    put(otherOwner ? "; a report by another user would take it from its owner"
                   : " cannot be given by this user; a report would give that group's rights to another");
    *at = '\0';
    return text;
}

void SayAttributeNotKept(const char* name, int error) {
    char reason[256];
    WriteText(g_dumpPath);
    WriteText(": written without this attribute of the older report: ");
    WriteText(name);
    WriteText(" (");
    WriteText(ErrorText(error, reason, sizeof(reason)));
    WriteText(")\n");
}

// Gives the report's new file `fd` the older report's extended attributes. Null when done;
// otherwise what could not be done, errno telling why: the older report's access list is never
// left behind, since without it the mode's group bits (the list's mask) would give the group what
// the list let only named users have, and a list the new file took from its folder's default is
// taken off, the older report having none. An other attribute that cannot be given is said, and
// the report written without it.
const char* CopyOlderAttributes(int fd) {
    const ssize_t listed = llistxattr(g_dumpPath, g_attributeNames, sizeof g_attributeNames);
    if (listed < 0 && errno != ENOTSUP) return "the older report's extended attributes cannot be read";
    bool accessList = false;
    for (ssize_t at = 0; at < listed; at += static_cast<ssize_t>(std::strlen(g_attributeNames + at)) + 1) {
        const char* name = g_attributeNames + at;
        const ssize_t size = lgetxattr(g_dumpPath, name, g_attributeValue, sizeof g_attributeValue);
        const bool copied = size >= 0 && fsetxattr(fd, name, g_attributeValue, static_cast<size_t>(size), 0) == 0;
        // Gone since it was listed: nothing to copy.
        if (!copied && errno == ENODATA) continue;
        const bool isAccessList = std::strcmp(name, kAccessList) == 0;
        if (!copied && isAccessList) return "the older report's access list cannot be given to the new one";
        if (!copied) SayAttributeNotKept(name, errno);
        accessList = accessList || isAccessList;
    }
    if (!accessList && fremovexattr(fd, kAccessList) != 0 && errno != ENODATA && errno != ENOTSUP)
        return "the access list its folder gives a new file cannot be taken off";
    return nullptr;
}

}  // namespace

bool GetSpecialFolderPath(std::string& path) {
    auto folder = platform::AppDataFolder();
    if (!folder) return false;
    path = *folder;
    return true;
}

bool InstallCrashHandler() {
    std::string folder;
    if (!GetSpecialFolderPath(folder)) return false;
    folder += "/";
    folder += kAppFolderName;
    FolderMap::GetInstance().Set("AppData", folder);
    if (platform::CreateDirectory(folder) == platform::CreateDirectoryResult::Failed) return false;
    return CrashHandler::GetInstance().Install(folder + "/" + kDumpFileName);
}

CrashHandler& CrashHandler::GetInstance() {
    static CrashHandler instance;
    return instance;
}

bool CrashHandler::Install(const std::string& path) {
    dumpPath_ = path;
    std::strncpy(g_dumpPath, path.c_str(), sizeof(g_dumpPath) - 1);
    g_dumpPath[sizeof(g_dumpPath) - 1] = '\0';
    const std::string folder = platform::FolderOf(path);
    std::strncpy(g_dumpFolder, folder.c_str(), sizeof(g_dumpFolder) - 1);
    g_dumpFolder[sizeof(g_dumpFolder) - 1] = '\0';
    platform::crash::ReserveFaultStack(kCrashStackGuarantee);
    return platform::crash::InstallFaultFilter(&CrashHandler::WriteMiniDump);
}

void CrashHandler::Uninstall() { platform::crash::RemoveFaultFilter(&CrashHandler::WriteMiniDump); }

void CrashHandler::WriteMiniDump(const platform::crash::FaultInfo& fault) {
    // The report replaces an older one only once it is whole on the disc: it is written into a
    // file of its own beside the dump, flushed, and renamed over it (a fault in the middle, a full
    // disc, leaves the older report as it was). Calls a signal handler may make, and no others.
    char error[256];
    struct stat status {};
    const bool older = lstat(g_dumpPath, &status) == 0;
    if (older && !S_ISREG(status.st_mode)) return SayNotCreated(NotAFile(status.st_mode));
    if (!older && errno != ENOENT) return SayNotCreated(ErrorText(errno, error, sizeof(error)));
    // A new report takes the mode open gives it, under the umask (and the folder's default access
    // list); one over an older report is made for this user alone until it has the older one's.
    const int fd = MakeBeside(older ? 0600 : 0644);
    if (fd < 0) return SayNotCreated(ErrorText(errno, error, sizeof(error)));
    if (older) {
        // The owner first, then the attributes, then the mode: with an access list, the mode's
        // group bits are the list's mask.
        const char* notGiven = GiveOlderOwner(fd, status, error, sizeof(error));
        const char* notCopied = notGiven ? nullptr : CopyOlderAttributes(fd);
        const int failure = errno;
        if (!notGiven && !notCopied && fchmod(fd, status.st_mode & 07777) != 0)
            notGiven = ErrorText(errno, error, sizeof(error));
        if (notGiven || notCopied) {
            close(fd);
            unlink(g_besidePath);
            char reason[256];
            return notGiven ? SayNotCreated(notGiven)
                            : SayNotCreated(notCopied, ErrorText(failure, reason, sizeof(reason)));
        }
    }
    bool written = platform::crash::WriteFaultReport(fd, fault) && fsync(fd) == 0;
    int failure = errno;
    if (close(fd) != 0 && written) {
        written = false;
        failure = errno;
    }
    if (written && rename(g_besidePath, g_dumpPath) != 0) {
        written = false;
        failure = errno;
    }
    if (!written) {
        unlink(g_besidePath);
        WriteText("MiniDumpWriteDump failed. Error: ");
        WriteText(ErrorText(failure, error, sizeof(error)));
        WriteText("\n");
        return;
    }
    const int folder = open(g_dumpFolder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        fsync(folder);
        close(folder);
    }
    WriteText(g_dumpPath);
    WriteText(" created.\n");
}

}  // namespace SD
