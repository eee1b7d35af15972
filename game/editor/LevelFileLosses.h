#pragma once
// What the editor's save would not write back of a level's objects file. The save writes the
// level's objects afresh: a comment a designer wrote in the file is not among them, and a layer
// given twice is loaded into one and written once. The editor asks before a save drops them, and
// the levels' resave tool refuses such a file.
#include <string>

namespace QV {

// The first such thing in the text, in the file's order, naming its line ("line 3: a comment,
// which the editor's save does not keep"); empty when a save keeps all of it, or when the text is
// no XML (the level's load tells that).
std::string WhatASaveWouldLose(const std::string& objectsText);

}  // namespace QV
