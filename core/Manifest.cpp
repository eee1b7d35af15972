/*
 * Turns a manifest text into an ordered list of paths, one line at a time: ReadLine cuts each line
 * to the buffer, StripLineComment drops its comment, ParseManifestLine classifies it and
 * terminates its quoted value in place, and ReadManifest applies the latest PATH and EXT values to
 * the names that follow.
 */
#include "core/Manifest.h"

#include <cctype>
#include <cstring>

#include "core/FilePath.h"
#include "core/Logger.h"
#include "core/NeededData.h"

namespace SD {

bool IsTab(char c) { return c == '\t'; }

namespace {
bool IsBlank(char c) { return c == ' ' || IsTab(c); }

// The largest manifest read: the game's list some hundred lines of names; a file of megabytes
// is no list of its data.
constexpr size_t kLargestManifest = 1u << 20;

// Takes the line from `at` into line (at most kManifestLineLength - 1 characters kept, the rest
// of a longer line dropped) and moves `at` past it. False at the end of the text.
bool ReadLine(const std::string& text, size_t& at, char (&line)[kManifestLineLength], bool& cut) {
    // A text ending in '\n' yields no empty last line: for "a\n" the first call leaves `at` at 2,
    // and the next call stops here.
    if (at >= text.size()) return false;
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    size_t length = end - at;
    cut = length > kManifestLineLength - 1;
    if (cut) length = kManifestLineLength - 1;
    text.copy(line, length, at);
    at = end + 1;
    // Drops one '\r' at the end of the kept text, so "\r\n" endings read like "\n".
    if (length > 0 && line[length - 1] == '\r') --length;
    line[length] = '\0';
    return true;
}

bool IsBlankLine(const char* line) {
    for (; *line; ++line)
        if (!IsBlank(*line) && *line != '\r') return false;
    return true;
}
}  // namespace

size_t StripLineComment(char* line) {
    for (size_t i = 0; i + 1 < kManifestLineLength && line[i]; ++i) {
        if (line[i] == '/' && line[i + 1] == '/') {
            line[i] = '\0';
            return i;
        }
    }
    return std::strlen(line);
}

ManifestLineKind ParseManifestLine(char* line, char*& valueStart) {
    char* open = std::strchr(line, '"');
    if (!open) return kManifestInvalid;
    char* close = std::strchr(open + 1, '"');
    if (!close) return kManifestInvalid;
    for (const char* p = close + 1; *p; ++p)
        if (!IsBlank(*p)) return kManifestInvalid;

    char* equals = nullptr;
    // '=' is sought inside the quotes too: a second one makes the line invalid, and one in the
    // value makes the line a key line.
    for (char* p = line; p < close; ++p) {
        if (*p != '=') continue;
        if (equals) return kManifestInvalid;
        equals = p;
    }
    bool wildcard = false;
    for (char* p = open + 1; p < close; ++p) {
        if (*p == '\\')
            *p = '/';
        else if (*p == '*')
            wildcard = true;
    }
    *close = '\0';
    valueStart = open + 1;
    if (!equals) return wildcard ? kManifestWildcard : kManifestName;

    const char* key = line;
    while (IsBlank(*key)) ++key;
    if (key >= equals) return kManifestInvalid;
    // Only the key's first letter counts, in either case: "PATH", "path" and "P" all set the
    // folder.
    switch (std::toupper(static_cast<unsigned char>(*key))) {
        case 'P':
            return kManifestPath;
        case 'E':
            return close - valueStart <= static_cast<long>(kManifestExtensionLength) ? kManifestExt : kManifestInvalid;
        default:
            return kManifestInvalid;
    }
}

bool ReadManifest(const std::string& fileName, std::vector<std::string>& out, std::string* why, std::string* damage) {
    std::string text;
    bool larger = false;
    // `why` gets the reason even when it is empty; both failures return before `out` is cleared,
    // leaving it untouched.
    const std::string unread = ReadFileOfAtMost(fileName, kLargestManifest, text, &larger);
    if (why) *why = unread;
    if (larger) {
        SD_WARNING(Debug::kLogData, "Manifest \"%s\" %s: it is no list of data files and is not read.",
                   fileName.c_str(), unread.c_str());
        return false;
    }
    if (!unread.empty()) {
        SD_WARNING(Debug::kLogData, "Could not open manifest \"%s\": it %s", fileName.c_str(), unread.c_str());
        return false;
    }
    out.clear();
    if (damage) damage->clear();
    // Only the first damaged line is kept; later ones are only logged.
    const auto damaged = [damage](int number, const char* what) {
        if (damage && damage->empty()) *damage = "line " + std::to_string(number) + " " + what;
    };
    std::string folder;
    std::string extension;
    char line[kManifestLineLength];
    bool cut = false;
    size_t at = 0;
    for (int number = 1; ReadLine(text, at, line, cut); ++number) {
        if (cut) {
            SD_WARNING(Debug::kLogData,
                       "Manifest \"%s\" line %d is longer than %d characters; the rest of it was dropped.",
                       fileName.c_str(), number, static_cast<int>(kManifestLineLength - 1));
            damaged(number, "was cut short");
        }
        StripLineComment(line);
        char* value = nullptr;
        switch (ParseManifestLine(line, value)) {
            case kManifestName:
                // Before any PATH line the folder is empty, so name "a" with EXT "x" gives "/a.x".
                out.push_back(folder + "/" + value + extension);
                break;
            case kManifestWildcard: {
                const char* slash = std::strrchr(value, '/');
                const std::string valueFolder(value, slash ? slash + 1 - value : 0);
                FileFinder finder;
                finder.SetPattern(folder + "/" + value);
                finder.Find();
                // Wildcard results get the manifest folder and that value folder in front, but
                // never the current extension.
                for (const std::string& name : finder.names) out.push_back(folder + "/" + valueFolder + name);
                break;
            }
            case kManifestPath: {
                folder = value;
                // One trailing '/' goes, so PATH="data/" and PATH="data" give the same paths.
                if (!folder.empty() && folder.back() == '/') folder.pop_back();
                break;
            }
            case kManifestExt:
                // A dot is added only when missing, so EXT="txt" and EXT=".txt" both give ".txt".
                extension = value[0] == '.' ? value : std::string(".") + value;
                break;
            case kManifestInvalid:
                // Blank and comment-only lines also come here; only lines with other text are
                // logged and counted as damage.
                if (!IsBlankLine(line)) {
                    SD_WARNING(Debug::kLogData, "Manifest \"%s\" line %d was not understood and was skipped: %s",
                               fileName.c_str(), number, line);
                    damaged(number, "was not understood");
                }
                break;
        }
    }
    // Every load that goes through the list would fail by name instead, none naming the list.
    if (out.empty())
        SD_WARNING(Debug::kLogData, "Manifest \"%s\" lists no files; nothing is loaded through it", fileName.c_str());
    // True even with damaged lines or an empty list; damage reaches the caller only through
    // `damage`.
    return true;
}

}  // namespace SD
