#pragma once
// The folder flushes of the writes under test, seen and failed as a failing disc would fail them:
// installed as the folder flusher (platform/os/FolderFlush.h) for the object's life, it records
// every folder flushed and fails, with EIO and without flushing, the first flush made once its
// condition holds (the target of a write holding its new contents: the flush after that rename).
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "platform/os/FolderFlush.h"

namespace qvtest {

class FolderFlushes : public platform::FolderFlusher {
public:
    explicit FolderFlushes(std::function<bool()> failWhen = {}) : failWhen_(std::move(failWhen)) {
        installed_ = platform::SetFolderFlusher(this);
    }
    ~FolderFlushes() override { platform::RemoveFolderFlusher(this); }
    FolderFlushes(const FolderFlushes&) = delete;
    FolderFlushes& operator=(const FolderFlushes&) = delete;

    int Flush(int fd, const std::string& folder) override {
        std::lock_guard<std::mutex> hold(mutex_);
        flushed_.push_back(folder);
        if (!failed_ && failWhen_ && failWhen_()) {
            failed_ = true;
            return EIO;
        }
        return fsync(fd) == 0 ? 0 : errno;
    }

    bool Installed() const { return installed_; }
    // Whether a flush was failed.
    bool Failed() const {
        std::lock_guard<std::mutex> hold(mutex_);
        return failed_;
    }
    // The folders flushed, in order.
    std::vector<std::string> Flushed() const {
        std::lock_guard<std::mutex> hold(mutex_);
        return flushed_;
    }

private:
    std::function<bool()> failWhen_;
    bool installed_ = false;
    mutable std::mutex mutex_;  // guards failed_ and flushed_: the writes may run on a thread of their own
    bool failed_ = false;
    std::vector<std::string> flushed_;
};

}  // namespace qvtest
