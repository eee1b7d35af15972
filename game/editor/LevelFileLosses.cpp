#include "game/editor/LevelFileLosses.h"

#include <tinyxml.h>

#include <algorithm>
#include <map>

#include "engine/SuperialType.h"
#include "engine/SuperialValue.h"

namespace QV {
namespace {

// The most of a dropped text quoted in the words that name it.
constexpr size_t kQuotedText = 24;

// Parsed as the data reader parses: bytes as they stand, white space condensed (the parser's
// setting for every document, which the reader never turns off).
bool ParseAsTheReader(const std::string& text, TiXmlDocument& document) {
    document.Parse(text.c_str(), nullptr, TIXML_ENCODING_LEGACY);
    return !document.Error();
}

// The reader keeps text only as the value of a "String" element that holds no element, and only
// the first node in it.
bool ReaderKeepsText(const TiXmlText& text) {
    const TiXmlElement* parent = text.Parent() ? text.Parent()->ToElement() : nullptr;
    return parent && SD::SuperialValue::TypeCodeFromTag(parent->ValueStr()) == SD::kSuperialString &&
           parent->FirstChild() == &text && !parent->FirstChildElement();
}

// What the node is, in words, when the reader drops it; empty when it keeps it.
std::string DroppedNode(const TiXmlNode& node, const TiXmlDocument& document) {
    if (node.ToComment()) return "a comment";
    // The writer puts one declaration at the head of the file; the parser takes anything that
    // begins "<?xml" for one ("<?xml-stylesheet ...?>" too).
    if (node.ToDeclaration()) return &node == document.FirstChild() ? "" : "a processing instruction";
    if (node.ToUnknown()) {
        const std::string& inside = node.ValueStr();
        if (!inside.empty() && inside[0] == '?') return "a processing instruction";
        if (inside.compare(0, 8, "!DOCTYPE") == 0) return "a document type declaration";
        return "the markup <" + inside.substr(0, kQuotedText) + (inside.size() > kQuotedText ? "...>" : ">");
    }
    const TiXmlText* text = node.ToText();
    if (!text || ReaderKeepsText(*text)) return "";
    if (text->CDATA()) return "a CDATA section";
    const std::string& words = text->ValueStr();
    return "the text \"" + words.substr(0, kQuotedText) + (words.size() > kQuotedText ? "...\"" : "\"");
}

// Every node of the document in its order, each passed to `visit`.
template <class Visit>
void WalkInOrder(const TiXmlDocument& document, Visit visit) {
    std::vector<const TiXmlNode*> nodes{&document};
    while (!nodes.empty()) {
        const TiXmlNode* node = nodes.back();
        nodes.pop_back();
        visit(*node);
        // Children pushed last first, so that the file is walked in its order.
        for (const TiXmlNode* child = node->LastChild(); child; child = child->PreviousSibling())
            nodes.push_back(child);
    }
}

std::vector<LevelFileLoss> DroppedNodes(const TiXmlDocument& document, const std::string& writer) {
    std::vector<LevelFileLoss> lost;
    WalkInOrder(document, [&](const TiXmlNode& node) {
        const std::string what = DroppedNode(node, document);
        if (!what.empty()) lost.push_back({node.Row(), what + ", which " + writer + " does not keep"});
    });
    return lost;
}

}  // namespace

std::vector<LevelFileLoss> WhatAWriteWouldDrop(const std::string& text, const std::string& writer) {
    TiXmlDocument document;
    if (!ParseAsTheReader(text, document)) return {};
    return DroppedNodes(document, writer);
}

std::vector<LevelFileLoss> WhatASaveWouldLose(const std::string& objectsText) {
    TiXmlDocument document;
    if (!ParseAsTheReader(objectsText, document)) return {};
    const std::string writer = "the editor's save";
    std::vector<LevelFileLoss> lost = DroppedNodes(document, writer);
    const TiXmlElement* root = document.RootElement();
    std::map<std::string, int> layers;  // name, line
    for (const TiXmlElement* element = root ? root->FirstChildElement() : nullptr; element;
         element = element->NextSiblingElement()) {
        if (element->ValueStr() != "LevelLayer") {
            lost.push_back({element->Row(), "the element <" + element->ValueStr() + ">, which " + writer +
                                                " does not keep beside the layers"});
            continue;
        }
        const char* name = element->Attribute("name");
        const auto [at, added] = layers.emplace(name ? name : "", element->Row());
        if (!added)
            lost.push_back({element->Row(), "the layer \"" + at->first + "\" again (first on line " +
                                                std::to_string(at->second) + "), which " + writer +
                                                " would merge into one"});
        // A layer's objects are those of its first "GameObjects".
        const TiXmlElement* objects = element->FirstChildElement("GameObjects");
        for (const TiXmlElement* inside = element->FirstChildElement(); inside; inside = inside->NextSiblingElement()) {
            if (inside == objects) continue;
            lost.push_back({inside->Row(), inside->ValueStr() == "GameObjects"
                                               ? "the layer's objects again (first on line " +
                                                     std::to_string(objects->Row()) + "), which " + writer +
                                                     " does not keep"
                                               : "the element <" + inside->ValueStr() + ">, which " + writer +
                                                     " does not keep beside a layer's objects"});
        }
    }
    std::stable_sort(lost.begin(), lost.end(),
                     [](const LevelFileLoss& a, const LevelFileLoss& b) { return a.line < b.line; });
    return lost;
}

std::string WhatReplacingWouldLose(const std::vector<FileToReplace>& files, const ReplacingWords& words,
                                   std::string& why) {
    std::string lost;
    why.clear();
    auto add = [&why](const std::string& said) { why += (why.empty() ? "" : "; ") + said; };
    for (const FileToReplace& file : files) {
        if (!file.changed) continue;
        add(file.path + " changed on disk " + words.since);
        lost = lost.empty() ? file.name + " changed on disk" : std::string(words.several) + " changed on disk";
    }
    for (const FileToReplace& file : files) {
        for (const LevelFileLoss& dropped : file.dropped) {
            const std::string line = "line " + std::to_string(dropped.line);
            add(file.path + " " + line + ": " + dropped.what);
            if (lost.empty()) lost = file.name + " " + line + " would be dropped";
        }
    }
    return lost;
}

}  // namespace QV
