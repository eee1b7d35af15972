#pragma once
// The one way a whole file is written over: the new contents go into a file of their own beside
// the target, which takes the target's owner and group, its extended attributes (its access list
// among them) and its mode, is flushed to the disc, and only then is renamed
// over the target; the folder is flushed after the rename, so a power cut leaves the old file or
// the new one, never an empty or missing one. A failure before the rename leaves the target as it
// was and nothing beside it; a folder that cannot be flushed after it is told apart, the target
// then holding the new contents.
//
// What stands at the target is checked first: a folder, a symbolic link, a named pipe, a device or
// a socket is refused (the link and what it leads to are left alone: a file written through it
// may lie anywhere, and a file in its place would cut the user's link), and so is a file this
// process may not write. A file with other names (hard links) is replaced under the name given
// alone, said on standard error: its other names keep the old contents, since keeping them would
// mean writing into the file in place, which a failure half way leaves damaged. An attribute the
// new file cannot take is said there too; the access list is never left behind, since without it
// the mode would give the file's group what the list only let named users have: a target whose
// list cannot be given is not replaced, and a new file given a list by its folder loses it where
// the target had none.
//
// A target whose owner this process may not give the new file (a file of another user that this
// one may write through its access list or its group) is not replaced, and the failure says whose
// it is: renamed over it, the file would be this user's, its owner locked out and the list's owner
// entry naming this user. Writing into the target in place would keep the owner, but a failure half
// way would leave it damaged. So is a target whose group may not be given, where its mode gives
// that group rights; a group without rights on the file may change.
//
// Paths are taken as the system takes them: a caller converts the game's paths (NativePath)
// first, so that the path checked is the path written.
#include <cstddef>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>

#include "platform/os/FolderFlush.h"

namespace platform {

class ReplacingWrite {
public:
    // `besideName`, when given, is the name of the new file (a caller that must find it again
    // after a stop chooses it); otherwise it is "<target>.<process id>-<number>.tmp", a name no
    // other writer, in this process or another, shares.
    explicit ReplacingWrite(std::string target, std::string besideName = "");
    // The new file goes unless it replaced the target.
    ~ReplacingWrite();
    ReplacingWrite(const ReplacingWrite&) = delete;
    ReplacingWrite& operator=(const ReplacingWrite&) = delete;

    // Checks what stands at the target and writes the parts, one after another, into the new file,
    // flushed to the disc. False, with Failure() set and no new file left, when it cannot be.
    bool Write(std::initializer_list<std::string_view> parts);
    // What ReplaceTarget came to.
    enum class Replaced {
        kNot,        // the target is as it was (Failure() says why)
        kUnflushed,  // the target holds the new contents, but its folder could not be flushed to the
                     // disc (Failure() says why): a power cut may yet bring the old ones back
        kFlushed,    // the target holds the new contents, on the disc
    };
    // Renames the written file over the target, then flushes the folder. `renamed`, when given, is
    // called as soon as the target holds the new contents, before the flush, which a slow disc
    // may hold long.
    Replaced ReplaceTarget(const std::function<void()>& renamed = {});

    // The written file's name while it is beside the target; empty otherwise.
    const std::string& Written() const { return written_; }
    // Why the last step failed, in words: the system's reason read where the call failed ("No
    // space left on device"), or what stands at the target ("it is a named pipe, not a regular
    // file").
    const std::string& Failure() const { return failure_; }

private:
    bool Fail(const std::string& why);
    bool CheckTarget();
    bool MakeBeside();
    bool GiveOwner();
    bool CopyAttributes();
    bool WriteAll(std::initializer_list<std::string_view> parts);

    std::string target_;
    std::string besideName_;
    std::string written_;
    std::string failure_;
    int fd_ = -1;
    bool targetThere_ = false;
    unsigned targetMode_ = 0;
    unsigned targetOwner_ = 0;
    unsigned targetGroup_ = 0;
    unsigned long otherNames_ = 0;  // the target's names beyond the one written
    std::string unkept_;            // the target's attributes the new file could not take, and why
};

// Replaces `target` whole with `header` then `body` (either may be empty) through a
// ReplacingWrite. Empty when the target holds them; otherwise why not, in its words, the target as
// it was. A target replaced whose folder could not then be flushed to the disc counts as replaced:
// `unflushed` (when given) receives why the folder could not be, and is emptied otherwise; not
// given, that is said on standard error. `besideName` is the new file's name, as ReplacingWrite's;
// `renamed` is called once the target holds them, before its folder is flushed.
std::string ReplaceFileWith(const std::string& target, const void* header, size_t headerSize, const void* body,
                            size_t bodySize, std::string* unflushed = nullptr, const std::string& besideName = "",
                            const std::function<void()>& renamed = {});

// What is told of a file replaced whose folder could not then be flushed (`why`, the system's
// reason), after "replaced, but".
std::string FolderNotFlushed(const std::string& why);

// Why `target` could not be replaced, empty when it can: what stands there is checked, and a new
// file is made beside it and removed again; nothing else is touched.
std::string WhyNotReplaceable(const std::string& target);

// From here on SIGPIPE and SIGXFSZ are ignored: a reader of the output gone (a pipe's, a
// terminal's) and a limit on the size of a file would end the program by their signals, with no
// word and a new file left beside its target; the write that meets them fails instead, with its
// reason (EPIPE, EFBIG), and is told as any other failed write. Every program that writes files
// (the game, the tools) sets this first.
void WritesFailRatherThanEndTheProgram();

// Writes the parts whole at the open file `fd`'s position, one after another, and flushes the file
// to the disc. Empty when done; otherwise the system's reason, read where the call failed.
std::string WriteAndFlush(int fd, std::initializer_list<std::string_view> parts);

// `target` with `suffix` after its name, the name cut short where the whole would pass the
// longest name a folder holds (255 bytes): the file beside a target of a long valid name.
std::string NameBeside(const std::string& target, const std::string& suffix);

}  // namespace platform
