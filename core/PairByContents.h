#pragma once
// A stopped write's files made one whole set again from what they hold, where its note's serial
// numbers do not match them (the folder copied or restored from a backup, which numbers every file
// anew; the note damaged). The halves beside each target tell which contents it holds: a new file
// still beside it was not yet moved over it, so it holds its old contents; an old file kept beside
// it while the new one is gone means it holds its new ones. The set the note's phase asks for is
// put in place where it is whole (the new one while the targets were being replaced, the old one
// while they were being put back), else the other; nothing that is not a copy of what stands at
// a target is removed: what a target held of the other set goes back to its name beside it.
#include <string>
#include <vector>

#include "core/TogetherNote.h"

namespace SD::together {

// Whether the files at `a` and `b` hold the same bytes: one file under two names, or two copies.
bool SameContents(const std::string& a, const std::string& b);

// Puts one whole set of the files at `paths` in place from what they and the halves of the write of
// token `token` beside them hold; `text` is what its note says. Empty when done, with `putNew`
// saying which set; otherwise why not, the files then as they were unless a move failed part way
// (each half is then still under a name of the write's, for the next try).
std::string PutWholeByContents(const std::vector<std::string>& paths, const NoteText& text, const std::string& token,
                               bool& putNew);

// The files the write of token `token` left beside the targets at `paths`, in order.
std::vector<std::string> HalvesBeside(const std::vector<std::string>& paths, const std::string& token);

}  // namespace SD::together
