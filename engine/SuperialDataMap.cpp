#include "engine/SuperialDataMap.h"

#include <algorithm>
#include <cstring>
#include <tinyxml.h>

#include "core/FileUtil.h"
#include "core/Logger.h"
#include "core/NeededData.h"
#include "engine/SuperialValue.h"
#include "engine/SuperialXml.h"

namespace SD {

namespace {
// Tells a refusal of a text on one line naming it, or hands its words to a caller who tells it.
void Refuse(const std::string& what, const std::string& words, const char* tail, std::string* refusal) {
    if (refusal)
        *refusal = words;
    else
        SD_WARNING(Debug::kLogData, "%s %s%s", what.c_str(), words.c_str(), tail);
}

// The whole file as text, read once; false when it cannot be opened or read (not told) or is
// larger than any data file (refused). The text ends at a NUL byte, told.
bool ReadText(const char* path, std::string& out, std::string* refusal) {
    bool larger = false;
    if (!ReadFileOfAtMost(path, SuperialDataMap::kLargestFile, out, &larger).empty()) {
        if (larger)
            Refuse("XML file [" + std::string(path) + "]",
                   "is larger than " + std::to_string(SuperialDataMap::kLargestFile) + " bytes: it is no data file",
                   " and is not read.", refusal);
        return false;
    }
    const size_t nul = out.find('\0');
    if (nul != std::string::npos) {
        SD_WARNING(Debug::kLogData, "XML file [%s] holds a NUL byte at offset %zu: what follows it is not read.", path,
                   nul);
        out.resize(nul);
    }
    return true;
}

// The deepest element nesting of the text, counted without parsing (comments, CDATA and
// quoted attribute values skipped); the counting stops once it passes limit.
int NestingDepth(const char* p, int limit) {
    int depth = 0;
    int deepest = 0;
    while (*p && deepest <= limit) {
        if (*p != '<') {
            ++p;
        } else if (std::strncmp(p, "<!--", 4) == 0 || std::strncmp(p, "<![CDATA[", 9) == 0) {
            p = std::strstr(p + 4, p[2] == '-' ? "-->" : "]]>");
            if (!p) break;
            p += 3;
        } else if (p[1] == '/') {
            --depth;
            p += 2;
        } else if (p[1] == '!' || p[1] == '?') {
            ++p;
        } else {
            if (++depth > deepest) deepest = depth;
            char quote = 0;
            for (++p; *p && (quote || *p != '>'); ++p) {
                if (quote) {
                    if (*p == quote) quote = 0;
                } else if (*p == '"' || *p == '\'') {
                    quote = *p;
                }
            }
            if (*p == '>' && p[-1] == '/') --depth;
        }
    }
    return deepest;
}
}  // namespace

SuperialDataMap::SuperialDataMap() : top_(SuperialValue::Allocate()), topLast_(top_) { top_->owner_ = this; }

SuperialDataMap::~SuperialDataMap() { SuperialValue::DestroyList(top_); }

std::unique_ptr<SuperialDataMap> SuperialDataMap::createFromFile(const char* path, std::string* refusal) {
    if (refusal) refusal->clear();
    if (!path) {
        SD_WARNING(Debug::kLogData,
                   "SuperialDataMap was told to load a file, but given a NULLfilename.  Have a NULL pointer back :)");
        return nullptr;
    }
    std::string text;
    if (!ReadText(path, text, refusal)) return nullptr;
    return Parse(text.c_str(), "XML file [" + std::string(path) + "]", refusal);
}

std::unique_ptr<SuperialDataMap> SuperialDataMap::parseXmlFromBuffer(const char* text) {
    return Parse(text ? text : "", "XML text");
}

std::unique_ptr<SuperialDataMap> SuperialDataMap::Parse(const char* text, const std::string& what,
                                                        std::string* refusal) {
    // Text is taken byte for byte (a UTF-8 mark in front is dropped), so that every name and
    // text the writer puts out, valid UTF-8 or not, reads back as it was.
    if (std::strncmp(text, "\xEF\xBB\xBF", 3) == 0) text += 3;
    // The parser recurses once per level; refuse nesting that could exhaust the stack.
    if (NestingDepth(text, kMaxNesting) > kMaxNesting) {
        Refuse(what, "nests elements deeper than " + std::to_string(kMaxNesting) + " levels", "; refused.", refusal);
        return nullptr;
    }
    // Element text is read with its white space condensed, so hand-edited, indented files
    // read as they mean; the writer protects white space that must survive.
    TiXmlBase::SetCondenseWhiteSpace(true);
    TiXmlDocument document;
    document.Parse(text, nullptr, TIXML_ENCODING_LEGACY);
    if (document.Error() && document.ErrorId() != TiXmlBase::TIXML_ERROR_DOCUMENT_EMPTY) {
        // One line: where the text stops reading and why; the text itself is the file's to show.
        // The parser gives no place for text that ends inside an element: that place is its end.
        int row = document.ErrorRow(), column = document.ErrorCol();
        if (row <= 0) {
            const char* lastLine = std::strrchr(text, '\n');
            row = 1 + static_cast<int>(std::count(text, text + std::strlen(text), '\n'));
            column = 1 + static_cast<int>(std::strlen(lastLine ? lastLine + 1 : text));
        }
        std::string why = document.ErrorDesc() ? document.ErrorDesc() : "";
        if (!why.empty() && why.back() == '.') why.pop_back();
        Refuse(
            what,
            "is not readable XML data: row " + std::to_string(row) + ", column " + std::to_string(column) + ": " + why,
            "; nothing in it is loaded.", refusal);
        return nullptr;
    }
    const TiXmlElement* element = document.Error() ? nullptr : document.FirstChildElement();
    if (!element) {
        Refuse(what, "holds no element", "; nothing in it is loaded.", refusal);
        return nullptr;
    }
    auto map = std::make_unique<SuperialDataMap>();
    SuperialValue* node = map->top_;
    SuperialXml::FillFromElement(*node, *element);
    for (element = element->NextSiblingElement(); element; element = element->NextSiblingElement()) {
        node = SuperialValue::InsertAfter(node, kSuperialSameType);
        SuperialXml::FillFromElement(*node, *element);
    }
    return map;
}

std::string SuperialDataMap::WriteToString(const SuperialDataMap& map) {
    std::string out = "<?xml version=\"1.0\" ?>\n";
    SuperialXml::WriteNodeList(out, map.top_, 0);
    out += '\n';
    return out;
}

size_t SuperialDataMap::WriteDocument(const SuperialDataMap& map, std::FILE* stream) {
    if (!stream) return 0;
    const std::string text = WriteToString(map);
    return std::fwrite(text.data(), 1, text.size(), stream);
}

size_t SuperialDataMap::WriteToFile(const char* path, const SuperialDataMap& map) {
    if (!path) return 0;
    const std::string text = WriteToString(map);
    return WriteWholeFile(path, nullptr, 0, text.data(), text.size()) ? text.size() : 0;
}

}  // namespace SD
