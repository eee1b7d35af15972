#include "core/CrashHandler.h"

#include <fcntl.h>
#include <sys/stat.h>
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

void SayNotCreated(const char* why) {
    WriteText("Error attempt to create the minidump file ");
    WriteText(g_dumpPath);
    WriteText(".\nError: ");
    WriteText(why);
    WriteText("\n");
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
    mode_t mode = 0644;
    const bool older = lstat(g_dumpPath, &status) == 0;
    if (older) {
        if (!S_ISREG(status.st_mode)) return SayNotCreated(NotAFile(status.st_mode));
        mode = status.st_mode & 07777;
    } else if (errno != ENOENT) {
        return SayNotCreated(ErrorText(errno, error, sizeof(error)));
    }
    const int fd = MakeBeside(mode);
    if (fd < 0) return SayNotCreated(ErrorText(errno, error, sizeof(error)));
    // The older report's mode whole (open's is cut by the umask) and, where this process may give
    // it, its owner.
    static_cast<void>(fchmod(fd, mode));
    if (older) static_cast<void>(fchown(fd, status.st_uid, status.st_gid));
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
