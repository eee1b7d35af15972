#pragma once
// A folder (or a file) this process may read but not write in while the object lives, as a data
// tree the game may not write: its write permissions are taken away, and a thread running as root, whom
// the file permissions do not stop, gives up that power meanwhile (the calling thread only: the
// writes under test are made on it).
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <string>
#include <utility>

namespace qvtest {

class ReadOnlyFolder {
public:
    explicit ReadOnlyFolder(std::string path) : path_(std::move(path)) {
        struct stat status {};
        if (stat(path_.c_str(), &status) == 0) mode_ = status.st_mode & 07777;
        chmod(path_.c_str(), mode_ & ~0222u);
        if (syscall(SYS_capget, &header_, saved_) != 0) return;
        __user_cap_data_struct lowered[2] = {saved_[0], saved_[1]};
        lowered[0].effective &= ~(1u << CAP_DAC_OVERRIDE);
        lowered_ = syscall(SYS_capset, &header_, lowered) == 0;
    }
    ~ReadOnlyFolder() {
        if (lowered_) syscall(SYS_capset, &header_, saved_);
        chmod(path_.c_str(), mode_);
    }
    ReadOnlyFolder(const ReadOnlyFolder&) = delete;
    ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;

private:
    std::string path_;
    mode_t mode_ = 0755;
    __user_cap_header_struct header_{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct saved_[2] = {};
    bool lowered_ = false;
};

}  // namespace qvtest
