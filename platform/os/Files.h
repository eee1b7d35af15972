#pragma once
// Paths, folders and what stands at a path: the game's separators made the system's, folders
// made, wildcard file search, a file moved without replacing another, bytes read as a file, the
// application-data folder, a file opened for reading. Whole files are written over by
// platform/os/ReplacingWrite.h.
#include <cstddef>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// The path with every backslash made a slash: the paths in the game's configuration and
// scripts use either separator.
std::string NativePath(std::string path);

// The folder holding the file or folder at `path` (a system path): "." where the path names no
// folder, "/" for what is at the root. A slash at the end of `path` names no further entry.
std::string FolderOf(const std::string& path);

enum class CreateDirectoryResult { Created, AlreadyExists, Failed };
// Makes the folder, and flushes the folder holding it to the disc, so that the new one lasts
// through a power cut with what is written in it.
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

// A stream that reads the `size` bytes at `data` as a file's, for readers written against
// files; the bytes must outlive it (closed with fclose). Null when none can be made.
std::FILE* OpenBytesAsFile(const void* data, size_t size);

// The per-user application-data folder: $XDG_DATA_HOME, else $HOME/.local/share, created
// when missing; nothing when neither is known.
std::optional<std::string> AppDataFolder();

// What stands at `path` when it is not a regular file, a link not followed ("a folder", "a named
// pipe", "a device", "a socket", "a symbolic link"); empty when it is one or nothing is there.
std::string NotARegularFile(const std::string& path);

// Opens the file at `path` for reading, refusing anything but a regular file: a named pipe, whose
// reading could wait for ever, a device or a socket. What was opened is what is checked, so nothing
// put at the path meanwhile is read. The stream (closed with fclose); else null, with `error` the
// system's error number (EISDIR for a folder) or, for what is no file, 0 and `notAFile` what it is
// ("a named pipe").
std::FILE* OpenForReading(const std::string& path, int& error, std::string& notAFile);

}  // namespace platform
