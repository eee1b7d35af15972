#pragma once
// Folders, wildcard file search and the application-data folder.
#include <cstddef>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// The path with every backslash made a slash: the paths in the game's configuration and
// scripts use either separator.
std::string NativePath(std::string path);

enum class CreateDirectoryResult { Created, AlreadyExists, Failed };
CreateDirectoryResult CreateDirectory(const std::string& path);

struct FoundFile {
    std::string name;  // the name alone, without its folder
    bool isDirectory = false;
};

// Lists the entries of a folder whose names match the wildcard pattern of the last path
// component ('*' any run, '?' one character, case-insensitive, as the game's data expects of
// a file search); "." and ".." are listed when the pattern matches them. Sorted by name so that
// listings are stable. An unreadable folder gives an empty list.
std::vector<FoundFile> FindFiles(const std::string& pattern);
bool WildcardMatch(const std::string& pattern, const std::string& name);

// Moves (renames) a file to `to` only where no file of that name is: a file there already is
// never replaced. 0 when moved; otherwise the system's error number (EEXIST when `to` is taken).
int MoveFileWithoutReplacing(const std::string& from, const std::string& to);

// Makes and opens for writing ("wb") a new file beside `target`, to be renamed over it once
// written: named "<target>.<process id>-<number>.tmp", a name no other process and no other
// writer of this one shares, never one that is there already. Made with the permissions a new
// file of this process takes. Null, with errno set, when none can be made; `temporary` is its
// name, or the last name tried.
std::FILE* CreateTemporaryBeside(const std::string& target, std::string& temporary);

// Replaces `target` whole with `header` then `body` (either may be empty): written into a file
// made by CreateTemporaryBeside and renamed over the target only once closed in full, so a failed
// write leaves the target as it was and no temporary file behind. 0 when replaced; otherwise the
// system's error number, or -1 when a write fell short without one.
int ReplaceFileWith(const std::string& target, const void* header, size_t headerSize, const void* body,
                    size_t bodySize);

// A stream that reads the `size` bytes at `data` as a file's, for readers written against
// files; the bytes must outlive it (closed with fclose). Null when none can be made.
std::FILE* OpenBytesAsFile(const void* data, size_t size);

// The per-user application-data folder: $XDG_DATA_HOME, else $HOME/.local/share, created
// when missing; nothing when neither is known.
std::optional<std::string> AppDataFolder();

// What stands at `path` when it is not a regular file, a link not followed ("a folder", "a named
// pipe", "a device", "a socket", "a symbolic link"); empty when it is one or nothing is there.
std::string NotARegularFile(const std::string& path);

}  // namespace platform
