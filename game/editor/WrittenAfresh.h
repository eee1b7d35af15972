#pragma once
// What writing an object afresh, from its components, drops of the element a file holds for it: a
// field no component reads, a component of a kind this build does not make, an attribute the
// designer put on it. Ctrl+T writes each template so, from an object made of it, and a level's save
// each object the designer changed.
#include <functional>
#include <string>
#include <vector>

#include "game/editor/LevelFileLosses.h"

namespace SD {
class SuperialValue;
}

namespace QV {

// Element indices from the file's first top-level element down to one element: the data reader
// makes one node of each element, in the file's order.
using ElementPath = std::vector<size_t>;

// The path of a node of a document the data reader made.
ElementPath PathOf(const SD::SuperialValue& node);

struct WrittenAfresh {
    ElementPath path;                          // the element the file holds for the object
    const SD::SuperialValue* fresh = nullptr;  // what the write makes of the object in its place
};

// Whether the game makes components of the kind (its element's name). A component of a kind it
// makes that the object lacks was taken off it by the designer; one of a kind it does not make
// never was on it, and the write drops it unasked.
using KindMade = std::function<bool(const std::string& kind)>;

// What the writes would drop of the file's text, in the file's order; `writer` names the write in
// the words ("the editor's save"). An element the path does not reach names nothing.
std::vector<LevelFileLoss> WhatWritingAfreshWouldDrop(const std::string& text,
                                                      const std::vector<WrittenAfresh>& objects, const KindMade& made,
                                                      const std::string& writer);

// The same for blueprints written afresh (each named as its blueprint), each in place of the first
// "GameObjectBlueprint" of its name in the file's document element.
std::vector<LevelFileLoss> WhatRewritingBlueprintsWouldDrop(const std::string& text,
                                                            const std::vector<const SD::SuperialValue*>& blueprints,
                                                            const KindMade& made, const std::string& writer);

}  // namespace QV
