#pragma once
// What the editor's save would not write back of a level's objects file. The save writes the
// level's objects afresh: a comment a designer wrote in the file is not among them, and a layer
// given twice is loaded into one and written once. The editor asks before a save drops them, and
// the levels' resave tool refuses such a file.
#include <string>

namespace QV {

struct LevelFileLoss {
    int line = 0;      // 0: nothing is lost
    std::string what;  // "a comment, which the editor's save does not keep"
};

// The first such thing in the text, in the file's order; nothing when a save keeps all of it, or
// when the text is no XML (the level's load tells that).
LevelFileLoss WhatASaveWouldLose(const std::string& objectsText);

}  // namespace QV
