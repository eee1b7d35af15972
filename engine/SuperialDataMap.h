#pragma once
// A loaded data document: the slot that owns a value tree's top-level list, with the XML
// reader (TinyXML parses) and the engine's own writer.
#include <cstddef>
#include <cstdio>
#include <memory>
#include <string>

namespace SD {

class SuperialValue;

class SuperialDataMap {
public:
    // Deepest element nesting accepted from text.
    static constexpr int kMaxNesting = 1024;
    // The largest data file read: the largest level is some hundred kilobytes, and a file hundreds
    // of times that is no data of this game, however long it would take to parse.
    static constexpr size_t kLargestFile = 64u << 20;

    // The top-level slot holds a fresh Null node owned by this map.
    SuperialDataMap();
    ~SuperialDataMap();
    SuperialDataMap(const SuperialDataMap&) = delete;
    SuperialDataMap& operator=(const SuperialDataMap&) = delete;

    // The first node of the top-level list (null once every top-level node was removed).
    SuperialValue* Top() const { return top_; }

    // Null for a null path (logged), a file that cannot be read (not logged) or a text refused:
    // larger than any data file, nested too deep, not parsing or without an element (logged on
    // one line naming the file, and for text that does not parse the row, the column and what is
    // wrong there). Given `refusal`, the refusal's words ("is not readable XML data: row 3,
    // column 7: Error reading end tag") are put there instead of logged, for a caller that tells
    // them on its own line; it is empty when the text was not refused.
    static std::unique_ptr<SuperialDataMap> createFromFile(const char* path, std::string* refusal = nullptr);
    static std::unique_ptr<SuperialDataMap> parseXmlFromBuffer(const char* text);

    // Writes through a temporary file beside path, renamed over it once complete. Returns the
    // number of characters written, 0 when nothing could be written.
    static size_t WriteToFile(const char* path, const SuperialDataMap& map);
    // The declaration, the top-level list and a final newline; returns the characters written.
    static size_t WriteDocument(const SuperialDataMap& map, std::FILE* stream);
    static std::string WriteToString(const SuperialDataMap& map);

private:
    friend class SuperialValue;
    // `what` names the text in the lines that refuse it ("XML file [<path>]", "XML text").
    static std::unique_ptr<SuperialDataMap> Parse(const char* text, const std::string& what,
                                                  std::string* refusal = nullptr);
    SuperialValue* top_;
    SuperialValue* topLast_;
};

}  // namespace SD
