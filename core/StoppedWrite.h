#pragma once
// What a write of several files together (core/FilesTogether.h) left when it was stopped part way
// (the process killed, the power cut), found by its note (core/TogetherNote.h) and made one whole
// set of files again: the new ones, once every new file had been written whole, else the old
// ones. The note is trusted only as far as the files bear it out. Where its serial numbers do not
// match the files (the folder copied, the note damaged), what the files hold tells which are old
// and which new (core/PairByContents.h), and every file the write left that is not a copy of one
// put in place stays beside them. A note that cannot be read, one saying no file was replaced
// that the files belie, or files of which neither set is whole, leave every file the write left
// beside its targets where it is, and say so.
#include <string>
#include <vector>

namespace SD {

// Finds what stopped writes of the files at `paths` (the same files, in the same order, as the
// write was given) left beside them, makes the files one whole set again and says so on the log.
// Empty when nothing of such a write is left; otherwise why something is (a write under way in
// another process, a file that could not be moved back, a note that cannot be read while what its
// write left is beside the files), which is said on the log as well. The files are not to be
// written over while it is not empty.
std::string FinishStoppedWrite(const std::vector<std::string>& paths);

}  // namespace SD
