#include "game/editor/LevelFileLosses.h"

#include <tinyxml.h>

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <map>
#include <sstream>

#include "core/NumberRule.h"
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

// Parsed with the text's white space as written: the same nodes as the reader's parse, only
// the texts differ. The parser's setting is the reader's again afterwards.
void ParseWithWhiteSpaceAsWritten(const std::string& text, TiXmlDocument& document) {
    TiXmlBase::SetCondenseWhiteSpace(false);
    document.Parse(text.c_str(), nullptr, TIXML_ENCODING_LEGACY);
    TiXmlBase::SetCondenseWhiteSpace(true);
}

bool IsSpace(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

// Whether the reader's condensing changed nothing inside the text as written: `condensed` stands
// in `written` with only white space before and after it (the indenting around a value).
bool SameInside(const std::string& written, const std::string& condensed) {
    if (written.size() < condensed.size()) return false;
    for (size_t at = 0; at + condensed.size() <= written.size(); ++at) {
        if (at > 0 && !IsSpace(written[at - 1])) return false;
        if (written.compare(at, condensed.size(), condensed) != 0) continue;
        if (std::all_of(written.begin() + static_cast<std::ptrdiff_t>(at + condensed.size()), written.end(), IsSpace))
            return true;
    }
    return false;
}

std::string Quoted(const std::string& words) {
    return "\"" + words.substr(0, kQuotedText) + (words.size() > kQuotedText ? "...\"" : "\"");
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
    return "the text " + Quoted(text->ValueStr());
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

// What the writer's own declaration ("<?xml version="1.0" ?>") leaves out of the file's: an
// encoding other than the one the writer's files are read in, and a standalone setting.
void DroppedOfTheDeclaration(const TiXmlDocument& document, const std::string& writer,
                             std::vector<LevelFileLoss>& lost) {
    const TiXmlDeclaration* declaration = document.FirstChild() ? document.FirstChild()->ToDeclaration() : nullptr;
    if (!declaration) return;
    std::string encoding = declaration->Encoding();
    std::transform(encoding.begin(), encoding.end(), encoding.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    if (!encoding.empty() && encoding != "UTF-8")
        lost.push_back({declaration->Row(), "the declaration's encoding " + Quoted(declaration->Encoding()) +
                                                ", which " + writer + " does not keep"});
    if (*declaration->Standalone())
        lost.push_back({declaration->Row(), "the declaration's standalone " + Quoted(declaration->Standalone()) +
                                                ", which " + writer + " does not keep"});
}

// Every text the reader keeps, in the file's order.
std::vector<const TiXmlText*> KeptTexts(const TiXmlDocument& document) {
    std::vector<const TiXmlText*> texts;
    WalkInOrder(document, [&](const TiXmlNode& node) {
        const TiXmlText* text = node.ToText();
        if (text && !text->CDATA() && ReaderKeepsText(*text)) texts.push_back(text);
    });
    return texts;
}

// A "String" element's text whose white space inside the reader condensed ("two  spaces" read as
// "two spaces"): the writer writes what was read.
void CondensedTexts(const std::string& text, const TiXmlDocument& document, const std::string& writer,
                    std::vector<LevelFileLoss>& lost) {
    TiXmlDocument written;
    ParseWithWhiteSpaceAsWritten(text, written);
    const std::vector<const TiXmlText*> condensed = KeptTexts(document);
    const std::vector<const TiXmlText*> asWritten = KeptTexts(written);
    if (written.Error() || asWritten.size() != condensed.size()) return;
    for (size_t i = 0; i < condensed.size(); ++i) {
        if (SameInside(asWritten[i]->ValueStr(), condensed[i]->ValueStr())) continue;
        lost.push_back({condensed[i]->Row(), "the white space inside the text " + Quoted(asWritten[i]->ValueStr()) +
                                                 ", which " + writer + " does not keep"});
    }
}

std::vector<LevelFileLoss> DroppedNodes(const std::string& text, const TiXmlDocument& document,
                                        const std::string& writer) {
    std::vector<LevelFileLoss> lost;
    DroppedOfTheDeclaration(document, writer, lost);
    WalkInOrder(document, [&](const TiXmlNode& node) {
        const std::string what = DroppedNode(node, document);
        if (!what.empty()) lost.push_back({node.Row(), what + ", which " + writer + " does not keep"});
    });
    CondensedTexts(text, document, writer, lost);
    return InFileOrder(std::move(lost), {});
}

// Each attribute of the element but those named in `written`, which the write gives it again.
void DroppedAttributes(const TiXmlElement& element, const std::vector<std::string>& written, const std::string& writer,
                       std::vector<LevelFileLoss>& lost) {
    for (const TiXmlAttribute* a = element.FirstAttribute(); a; a = a->Next()) {
        if (std::find(written.begin(), written.end(), a->NameTStr()) != written.end()) continue;
        lost.push_back({element.Row(), "the attribute " + a->NameTStr() + "=" + Quoted(a->ValueStr()) + " of <" +
                                           element.ValueStr() + ">, which " + writer + " does not keep"});
    }
}

// What a write that makes the document's element afresh drops of the file's own.
void DroppedOfTheFrame(const TiXmlDocument& document, const std::string& writer, std::vector<LevelFileLoss>& lost) {
    const TiXmlElement* root = document.RootElement();
    if (!root) return;
    DroppedAttributes(*root, {}, writer, lost);
    for (const TiXmlElement* after = root->NextSiblingElement(); after; after = after->NextSiblingElement())
        lost.push_back({after->Row(), "the element <" + after->ValueStr() + "> after <" + root->ValueStr() +
                                          ">, which " + writer + " does not keep"});
}

}  // namespace

std::vector<LevelFileLoss> InFileOrder(std::vector<LevelFileLoss> losses, const std::vector<LevelFileLoss>& more) {
    losses.insert(losses.end(), more.begin(), more.end());
    std::stable_sort(losses.begin(), losses.end(),
                     [](const LevelFileLoss& a, const LevelFileLoss& b) { return a.line < b.line; });
    return losses;
}

std::vector<LevelFileLoss> WhatAWriteWouldDrop(const std::string& text, const std::string& writer) {
    TiXmlDocument document;
    if (!ParseAsTheReader(text, document)) return {};
    return DroppedNodes(text, document, writer);
}

std::vector<LevelFileLoss> WhatANewDocumentWouldDrop(const std::string& text, const std::string& writer) {
    TiXmlDocument document;
    if (!ParseAsTheReader(text, document)) return {};
    std::vector<LevelFileLoss> lost;
    DroppedOfTheFrame(document, writer, lost);
    return lost;
}

std::vector<LevelFileLoss> WhatASaveWouldLose(const std::string& objectsText) {
    TiXmlDocument document;
    if (!ParseAsTheReader(objectsText, document)) return {};
    const std::string writer = "the editor's save";
    std::vector<LevelFileLoss> lost = DroppedNodes(objectsText, document, writer);
    DroppedOfTheFrame(document, writer, lost);
    const TiXmlElement* root = document.RootElement();
    std::map<std::string, int> layers;  // name, line
    for (const TiXmlElement* element = root ? root->FirstChildElement() : nullptr; element;
         element = element->NextSiblingElement()) {
        if (element->ValueStr() != "LevelLayer") {
            lost.push_back({element->Row(), "the element <" + element->ValueStr() + ">, which " + writer +
                                                " does not keep beside the layers"});
            continue;
        }
        // A layer is written with its name and version, its objects with nothing.
        DroppedAttributes(*element, {"name", "version"}, writer, lost);
        const char* name = element->Attribute("name");
        const auto [at, added] = layers.emplace(name ? name : "", element->Row());
        if (!added)
            lost.push_back({element->Row(), "the layer \"" + at->first + "\" again (first on line " +
                                                std::to_string(at->second) + "), which " + writer +
                                                " would merge into one"});
        // A layer's objects are those of its first "GameObjects".
        const TiXmlElement* objects = element->FirstChildElement("GameObjects");
        if (objects) DroppedAttributes(*objects, {}, writer, lost);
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
    return InFileOrder(std::move(lost), {});
}

std::vector<LevelFileLoss> WhatALevelDataSaveWouldLose(const std::string& dataText) {
    // The reader takes the version and the numbers after it (three, and for version 2 three more),
    // as words; the text ends at a NUL byte for it.
    const std::string text = dataText.substr(0, dataText.find('\0'));
    std::istringstream in(text);
    std::string word;
    double version = 0.0;
    if (!(in >> word)) return {};
    const int numbers = SD::ParseNumberText(word, version) && version == 2.0 ? 6 : 3;
    for (int i = 0; i < numbers; ++i)
        if (!(in >> word)) return {};
    std::vector<LevelFileLoss> lost;
    const std::string::size_type end = in.eof() ? text.size() : static_cast<std::string::size_type>(in.tellg());
    const std::string::size_type first = text.find_first_not_of(" \t\r\n\v\f", end);
    if (first == std::string::npos) return lost;
    std::string rest = text.substr(first);
    rest = rest.substr(0, rest.find_last_not_of(" \t\r\n\v\f") + 1);
    const int line =
        1 + static_cast<int>(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(first), '\n'));
    lost.push_back({line, "the text " + Quoted(rest) + ", which the editor's save does not keep"});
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
