#pragma once
// The calling thread acting on files as another user while the object lives: its file-system ids
// become the user's and group's, which takes from it root's powers over files (to write what the
// file's rights refuse, to give a file away), as a process that user runs has none. Only root may
// act as another; Acting() says whether it does. The writes under test are made on this thread.
#include <sys/fsuid.h>
#include <unistd.h>

namespace qvtest {

class AnotherUser {
public:
    AnotherUser(uid_t user, gid_t group) {
        if (!root_) return;
        setfsgid(group);
        setfsuid(user);
        // An id no user has changes nothing and answers the one in force.
        acting_ = static_cast<uid_t>(setfsuid(static_cast<uid_t>(-1))) == user;
    }
    ~AnotherUser() {
        if (!root_) return;
        setfsuid(0);
        setfsgid(0);
    }
    AnotherUser(const AnotherUser&) = delete;
    AnotherUser& operator=(const AnotherUser&) = delete;

    bool Acting() const { return acting_; }

private:
    const bool root_ = geteuid() == 0;
    bool acting_ = false;
};

}  // namespace qvtest
