#include "platform/os/ReplacingWrite.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/xattr.h>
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

// Where the system keeps a file's access list among its extended attributes.
constexpr const char* kAccessList = "system.posix_acl_access";

// What `read` fills (the names of a file's attributes, or the value of one) read whole; false,
// with errno set, when it cannot be. `read` is called with a buffer and its size, or with none to
// learn the size, and answers as the system's attribute calls do.
template <class Read>
bool ReadWhole(Read read, std::string& bytes) {
    // A value that grows between the two calls is asked for again.
    for (int tries = 0; tries < 3; ++tries) {
        const ssize_t size = read(nullptr, 0);
        if (size < 0) return false;
        bytes.resize(static_cast<size_t>(size));
        const ssize_t got = read(bytes.data(), bytes.size());
        if (got >= 0) {
            bytes.resize(static_cast<size_t>(got));
            return true;
        }
        if (errno != ERANGE) return false;
    }
    return false;
}

// Why a target is not replaced when this process may not give the new file the target's owner, or
// its group where the mode gives that group rights.
std::string NotItsOwnersSave(unsigned owner) {
    return "owned by user " + std::to_string(owner) + "; a save by another user would take it from its owner";
}

std::string NotItsGroupsSave(unsigned group) {
    return "its group " + std::to_string(group) +
           " cannot be given by this user; a save would give that group's rights to another";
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
    if (!GiveOwner()) return false;
    if (!CopyAttributes()) return false;
    // After the access list: with one, the group's bits of the mode are its mask.
    if (fchmod(fd_, targetMode_) != 0) return Fail(SystemReason(errno));
    return true;
}

bool ReplacingWrite::GiveOwner() {
    struct stat made {};
    if (fstat(fd_, &made) != 0) return Fail(SystemReason(errno));
    const bool otherOwner = made.st_uid != targetOwner_, otherGroup = made.st_gid != targetGroup_;
    if (!otherOwner && !otherGroup) return true;
    if (fchown(fd_, otherOwner ? targetOwner_ : static_cast<uid_t>(-1),
               otherGroup ? targetGroup_ : static_cast<gid_t>(-1)) == 0)
        return true;
    if (errno != EPERM) return Fail(SystemReason(errno));
    // Renamed over the target, the file would be this user's: its owner would be locked out of it,
    // and an access list's owner entry would name this user.
    if (otherOwner) return Fail(NotItsOwnersSave(targetOwner_));
    // A group that has no rights on the file may change; one that has would hand them to another.
    if ((targetMode_ & 070) != 0) return Fail(NotItsGroupsSave(targetGroup_));
    return true;
}

bool ReplacingWrite::CopyAttributes() {
    const char* target = target_.c_str();
    std::string names;
    if (!ReadWhole([target](char* to, size_t size) { return llistxattr(target, to, size); }, names)) {
        // A file system that keeps no attributes has none to copy.
        if (errno == ENOTSUP) return true;
        return Fail("its extended attributes cannot be read (" + SystemReason(errno) + ")");
    }
    bool accessList = false;
    for (size_t at = 0; at < names.size(); at += std::strlen(names.c_str() + at) + 1) {
        const char* name = names.c_str() + at;
        std::string value;
        const bool copied =
            ReadWhole([target, name](char* to, size_t size) { return lgetxattr(target, name, to, size); }, value) &&
            fsetxattr(fd_, name, value.data(), value.size(), 0) == 0;
        // Gone since it was listed: nothing to copy.
        if (!copied && errno == ENODATA) continue;
        const bool isAccessList = std::strcmp(name, kAccessList) == 0;
        if (!copied && isAccessList)
            return Fail("its access list cannot be given to the new file (" + SystemReason(errno) + ")");
        if (!copied) unkept_ += std::string(unkept_.empty() ? "" : ", ") + name + " (" + SystemReason(errno) + ")";
        accessList = accessList || isAccessList;
    }
    // A list the new file took from its folder's default would give named users rights the target
    // did not.
    if (!accessList && fremovexattr(fd_, kAccessList) != 0 && errno != ENODATA && errno != ENOTSUP)
        return Fail("the access list its folder gives a new file cannot be taken off (" + SystemReason(errno) + ")");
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

ReplacingWrite::Replaced ReplacingWrite::ReplaceTarget(const std::function<void()>& renamed) {
    if (written_.empty()) return Replaced::kNot;
    if (std::rename(written_.c_str(), target_.c_str()) != 0) {
        Fail(SystemReason(errno));
        return Replaced::kNot;
    }
    written_.clear();
    if (renamed) renamed();
    if (otherNames_ > 0)
        std::fprintf(stderr,
                     "%s: replaced under this name only; its %lu other name%s (hard links) keep%s the old contents\n",
                     target_.c_str(), otherNames_, otherNames_ == 1 ? "" : "s", otherNames_ == 1 ? "s" : "");
    if (!unkept_.empty())
        std::fprintf(stderr, "%s: replaced without these attributes of the old file: %s\n", target_.c_str(),
                     unkept_.c_str());
    failure_ = FlushFolderOf(target_);
    return failure_.empty() ? Replaced::kFlushed : Replaced::kUnflushed;
}

std::string ReplaceFileWith(const std::string& target, const void* header, size_t headerSize, const void* body,
                            size_t bodySize, std::string* unflushed, const std::string& besideName,
                            const std::function<void()>& renamed) {
    if (unflushed) unflushed->clear();
    ReplacingWrite write(target, besideName);
    if (!write.Write({{static_cast<const char*>(header), headerSize}, {static_cast<const char*>(body), bodySize}}))
        return write.Failure();
    const ReplacingWrite::Replaced replaced = write.ReplaceTarget(renamed);
    if (replaced == ReplacingWrite::Replaced::kNot) return write.Failure();
    if (replaced == ReplacingWrite::Replaced::kUnflushed && unflushed) *unflushed = write.Failure();
    if (replaced == ReplacingWrite::Replaced::kUnflushed && !unflushed)
        std::fprintf(stderr, "%s: replaced, but %s\n", target.c_str(), FolderNotFlushed(write.Failure()).c_str());
    return "";
}

void WritesFailRatherThanEndTheProgram() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGPIPE, &ignore, nullptr);
    sigaction(SIGXFSZ, &ignore, nullptr);
}

std::string FolderNotFlushed(const std::string& why) {
    return "its folder cannot be flushed to the disc (" + why + "): a power cut may yet undo that";
}

std::string WhyNotReplaceable(const std::string& target) {
    ReplacingWrite probe(target);
    return probe.Write({}) ? "" : probe.Failure();
}

}  // namespace platform
