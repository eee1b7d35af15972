#pragma once
// Whole-file reading and writing and recursive file listings.
#include <cstddef>
#include <string>
#include <vector>

#include "core/FilePath.h"

namespace SD {

// The file's bytes. False, with the bytes emptied and a warning logged, when the file cannot
// be opened or read (a folder, a missing file).
bool ReadWholeFile(const std::string& path, std::vector<unsigned char>& bytes);

// Writes the header bytes followed by the body bytes through platform::ReplacingWrite: the file
// is replaced only once both are written in full and on the disc, keeping its mode, so a failed
// write leaves the previous file as it was; they are written to a temporary file of a name no
// other writer shares, so writers of one file at once (two games on one data tree) each replace it
// whole. A link, or a file this process may not write, is refused. A failure is told, naming the
// file and the reason, which `why` (when given) receives too. A file replaced whose folder could
// not then be flushed to the disc is written (true), and that is told.
bool WriteWholeFile(const std::string& path, const void* header, size_t headerSize, const void* body, size_t bodySize,
                    std::string* why = nullptr);

// The other names (hard links) of the file at `path` (a system path), which a replacing write
// leaves with the old contents; 0 when it has none or nothing is there.
unsigned long OtherNamesOf(const std::string& path);
// That the file replaced at `path` had `otherNames` other names (hard links), which keep the old
// contents, in words; empty when it had none.
std::string OtherNamesKept(const std::string& path, unsigned long otherNames);
// Tells that on the log, as a problem of the run; nothing when it had none.
void TellOtherNamesKept(const std::string& path, unsigned long otherNames);

// Every file under the folder (in it and in its sub-folders) whose name matches the wildcard
// pattern; ".svn" folders are skipped. Files come folder by folder, each folder's own files
// before its sub-folders, names in sorted order. False when nothing matches.
bool ListFilesRecursive(const std::string& folder, const std::string& pattern, std::vector<FilePath>& files);

}  // namespace SD
