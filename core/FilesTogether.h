#pragma once
// Several files written as one: every file is written whole under a new name beside its target
// first, and only then are the targets replaced, one after another; when one cannot be, those
// already replaced get their old contents back. So a failure anywhere leaves every target as it
// was, never some old and some new.
#include <string>
#include <vector>

namespace SD {

struct FileText {
    std::string path;
    std::string text;
};

// True when every file now holds its text. Otherwise false, with `why` naming the file and the
// reason, and no target changed; the names it wrote beside them are gone again.
bool WriteFilesTogether(const std::vector<FileText>& files, std::string& why);

}  // namespace SD
