#include "platform/os/ReplacingWrite.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>

#include "platform/os/Files.h"

namespace platform {
namespace {

std::string SystemReason(int error) { return std::strerror(error); }

std::string FolderOfFile(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

std::string NameBeside(const std::string& target, const std::string& suffix) {
    const size_t slash = target.rfind('/');
    const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    const size_t nameLength = target.size() - nameStart;
    if (nameLength + suffix.size() <= NAME_MAX) return target + suffix;
    const size_t kept = NAME_MAX > suffix.size() ? NAME_MAX - suffix.size() : 0;
    return target.substr(0, nameStart + std::min(kept, nameLength)) + suffix;
}

ReplacingWrite::ReplacingWrite(std::string target, std::string besideName)
    : target_(std::move(target)), besideName_(std::move(besideName)) {}

ReplacingWrite::~ReplacingWrite() {
    if (fd_ >= 0) close(fd_);
    if (!written_.empty()) unlink(written_.c_str());
}

bool ReplacingWrite::Fail(const std::string& why) {
    failure_ = why;
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
    if (!written_.empty()) unlink(written_.c_str());
    written_.clear();
    return false;
}

bool ReplacingWrite::CheckTarget() {
    struct stat status {};
    if (lstat(target_.c_str(), &status) != 0) {
        // Nothing there: a new file, whose folder the making of the file beside it checks.
        if (errno == ENOENT) return true;
        return Fail(SystemReason(errno));
    }
    if (S_ISDIR(status.st_mode)) return Fail(SystemReason(EISDIR));
    if (!S_ISREG(status.st_mode)) return Fail("it is " + NotARegularFile(target_) + ", not a regular file");
    // The rights of this process as it runs (its effective ids and powers), not those of the user
    // who started it: what the file's mode forbids this process is not written over by a rename.
    if (faccessat(AT_FDCWD, target_.c_str(), W_OK, AT_EACCESS) != 0) return Fail(SystemReason(errno));
    targetThere_ = true;
    targetMode_ = status.st_mode & 07777;
    targetOwner_ = status.st_uid;
    targetGroup_ = status.st_gid;
    otherNames_ = status.st_nlink > 1 ? status.st_nlink - 1 : 0;
    return true;
}

bool ReplacingWrite::MakeBeside() {
    static std::atomic<unsigned long> made{0};
    // A name still taken is one another writer holds, or one a process of the same id left
    // behind: the next number is tried, and neither is touched.
    for (int tries = 0; tries < 100; ++tries) {
        written_ = !besideName_.empty()
                       ? besideName_
                       : NameBeside(target_, "." + std::to_string(getpid()) + "-" + std::to_string(made++) + ".tmp");
        fd_ = open(written_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd_ >= 0) break;
        const int error = errno;
        written_.clear();
        if (error != EEXIST || !besideName_.empty()) return Fail(SystemReason(error));
    }
    if (fd_ < 0) return Fail(SystemReason(EEXIST));
    if (!targetThere_) return true;
    // Given before any contents are: the new file is never readable by more than the target was.
    // Where this process may not give the file away, the group alone is tried; where neither can be
    // given, the file stays this process's, with the target's mode.
    struct stat madeStatus {};
    const bool differs =
        fstat(fd_, &madeStatus) != 0 || madeStatus.st_uid != targetOwner_ || madeStatus.st_gid != targetGroup_;
    if (differs && fchown(fd_, targetOwner_, targetGroup_) != 0)
        static_cast<void>(fchown(fd_, static_cast<uid_t>(-1), targetGroup_) == 0);
    if (fchmod(fd_, targetMode_) != 0) return Fail(SystemReason(errno));
    return true;
}

bool ReplacingWrite::WriteAll(std::initializer_list<std::string_view> parts) {
    const std::string unwritten = WriteAndFlush(fd_, parts);
    if (!unwritten.empty()) return Fail(unwritten);
    // A full disc shows at the write, at the flush or, on some file systems, only at the close.
    const int fd = fd_;
    fd_ = -1;
    if (close(fd) != 0) return Fail(SystemReason(errno));
    return true;
}

std::string WriteAndFlush(int fd, std::initializer_list<std::string_view> parts) {
    // The reason is read where the call failed.
    for (std::string_view part : parts) {
        while (!part.empty()) {
            const ssize_t done = write(fd, part.data(), part.size());
            if (done < 0 && errno == EINTR) continue;
            if (done <= 0) return SystemReason(done < 0 ? errno : EIO);
            part.remove_prefix(static_cast<size_t>(done));
        }
    }
    return fsync(fd) == 0 ? "" : SystemReason(errno);
}

bool ReplacingWrite::Write(std::initializer_list<std::string_view> parts) {
    return CheckTarget() && MakeBeside() && WriteAll(parts);
}

bool ReplacingWrite::ReplaceTarget() {
    if (written_.empty()) return false;
    if (std::rename(written_.c_str(), target_.c_str()) != 0) return Fail(SystemReason(errno));
    written_.clear();
    if (otherNames_ > 0)
        std::fprintf(stderr,
                     "%s: replaced under this name only; its %lu other name%s (hard links) keep%s the old contents\n",
                     target_.c_str(), otherNames_, otherNames_ == 1 ? "" : "s", otherNames_ == 1 ? "s" : "");
    const std::string unflushed = FlushFolderOf(target_);
    return unflushed.empty() || Fail(unflushed);
}

std::string FlushFolderOf(const std::string& path) {
    // A folder that cannot be opened for it, or a file system that flushes no folders, is passed
    // over: there is nothing more this process can do.
    const int folder = open(FolderOfFile(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) return "";
    const bool flushed = fsync(folder) == 0 || errno == EINVAL;
    const int error = errno;
    close(folder);
    return flushed ? "" : SystemReason(error);
}

std::string ReplaceFileWith(const std::string& target, const void* header, size_t headerSize, const void* body,
                            size_t bodySize) {
    ReplacingWrite write(target);
    if (write.Write({{static_cast<const char*>(header), headerSize}, {static_cast<const char*>(body), bodySize}}) &&
        write.ReplaceTarget())
        return "";
    return write.Failure();
}

std::string WhyNotReplaceable(const std::string& target) {
    ReplacingWrite probe(target);
    return probe.Write({}) ? "" : probe.Failure();
}

}  // namespace platform
