#include "game/editor/LevelFileLosses.h"

#include <tinyxml.h>

#include <map>
#include <vector>

namespace QV {

LevelFileLoss WhatASaveWouldLose(const std::string& objectsText) {
    TiXmlDocument document;
    document.Parse(objectsText.c_str());
    if (document.Error()) return {};
    std::map<std::string, int> layers;  // name, line
    std::vector<const TiXmlNode*> nodes{&document};
    while (!nodes.empty()) {
        const TiXmlNode* node = nodes.back();
        nodes.pop_back();
        if (node->ToComment()) return {node->Row(), "a comment, which the editor's save does not keep"};
        const TiXmlElement* element = node->ToElement();
        if (element && node->Parent() == document.RootElement() && node->ValueStr() == "LevelLayer") {
            const char* name = element->Attribute("name");
            const auto [at, added] = layers.emplace(name ? name : "", node->Row());
            if (!added)
                return {node->Row(), "the layer \"" + at->first + "\" again (first on line " +
                                         std::to_string(at->second) +
                                         "), which the editor's save would merge into one"};
        }
        // Children pushed last first, so that the file is walked in its order.
        for (const TiXmlNode* child = node->LastChild(); child; child = child->PreviousSibling())
            nodes.push_back(child);
    }
    return {};
}

}  // namespace QV
