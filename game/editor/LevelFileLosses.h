#pragma once
// What the editor's writes would not keep of the files they replace. The data reader keeps
// elements, their attributes and the text of a "String" element, that text with its white space
// condensed; a comment, a processing instruction, a document type, a CDATA section or text
// anywhere else is not read, and so not written back, nor is the declaration's encoding. A write
// that makes the file's document element afresh (a level's save, Ctrl+T's) drops that element's
// attributes and any element after it. A level's save writes its objects afresh besides: an
// element it does not write (one beside the layers, or beside a layer's objects) is gone, and a
// layer given twice is loaded into one and written once; of its spawn point's file it writes the
// numbers alone. The editor asks before Ctrl+S or Ctrl+T drops any of it, and the levels' resave
// tool refuses such a level.
#include <string>
#include <vector>

namespace QV {

struct LevelFileLoss {
    int line = 0;
    std::string what;  // "a comment, which the editor's save does not keep"
};

// `losses` and `more` as one list in the file's order.
std::vector<LevelFileLoss> InFileOrder(std::vector<LevelFileLoss> losses, const std::vector<LevelFileLoss>& more);

// Every node of a data file's text that a write through the data reader and writer would drop, in
// the file's order; `writer` names the write in the words ("the editor's save"). Nothing when the
// text is no XML (the reader tells that).
std::vector<LevelFileLoss> WhatAWriteWouldDrop(const std::string& text, const std::string& writer);

// What a write that makes the document element afresh drops of the file's: its attributes and
// the elements after it.
std::vector<LevelFileLoss> WhatANewDocumentWouldDrop(const std::string& text, const std::string& writer);

// All that the editor's save would not write back of a level's objects file, in the file's order.
std::vector<LevelFileLoss> WhatASaveWouldLose(const std::string& objectsText);

// What the editor's save would not write back of a level's spawn point file: anything after the
// numbers the reader takes. Nothing when those numbers are not all there (the load tells that).
std::vector<LevelFileLoss> WhatALevelDataSaveWouldLose(const std::string& dataText);

// A file an editor's write would replace, as the editor finds it just before writing.
struct FileToReplace {
    std::string name;      // as the screen names it: "objects.xml", "Rock.xml"
    std::string path;      // as the log names it
    bool changed = false;  // on disk since the editor (or the game) read or wrote it
    std::vector<LevelFileLoss> dropped;
};

// How the words name what the files are to the write.
struct ReplacingWords {
    const char* several;  // more than one file changed: "Both level files"
    const char* since;    // "since the editor loaded or saved it"
};

// What replacing the files would lose: the first of it in words short enough to stand whole beside
// the editor's mode ("objects.xml changed on disk", "objects.xml line 3 would be dropped"), empty
// when nothing; `why` gets all of it in full, naming the files and lines, for the log.
std::string WhatReplacingWouldLose(const std::vector<FileToReplace>& files, const ReplacingWords& words,
                                   std::string& why);

}  // namespace QV
