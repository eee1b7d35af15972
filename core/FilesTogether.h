#pragma once
// Several files written as one: every file is written whole and flushed to the disc under a new
// name beside its target first (platform::ReplacingWrite, with its checks of what stands at the
// target), and only then are the targets replaced, one after another; when one cannot be, those
// already replaced get their old contents back. So a failure anywhere leaves every target as it
// was, never some old and some new.
//
// A write stopped part way (the process killed, the power cut) leaves its note beside the first
// file (core/TogetherNote.h). The next write of the same files, or FinishStoppedWrite
// (core/StoppedWrite.h), finds it and makes the files one whole set again: the new ones, once
// every new file had been written whole, else the old ones, and says so on the log.
#include <functional>
#include <string>
#include <vector>

namespace SD {

struct FileText {
    std::string path;
    std::string text;
};

// True when every file now holds its text. Otherwise false, with `why` naming the file and the
// reason; `asTheyWere` (when given) says whether every target is as it was, which is so unless a
// target replaced could not be put back (`why` then says where its old contents are). A target
// replaced whose folder could not then be flushed to the disc counts as one that could not be
// replaced, and is put back with the others, where any target had a file before; where none had,
// putting back would remove the only copy: the files are written all the same, and `unflushed`
// (when given) receives why the folder could not be flushed (empty otherwise). `inPlace`, when
// given, is called as soon as every target holds its new contents, before the last folder flush,
// which a slow disc may hold long. No folder is made or removed: the targets' folders are the
// caller's.
bool WriteFilesTogether(const std::vector<FileText>& files, std::string& why, bool* asTheyWere = nullptr,
                        std::string* unflushed = nullptr, const std::function<void()>& inPlace = {});

}  // namespace SD
