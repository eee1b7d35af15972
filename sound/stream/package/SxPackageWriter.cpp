/*
 * Builds the bytes of a file package from files on disk. CollectPackageFolder lists a folder in
 * sorted order: top-level files get no language, and the files in each subfolder get the language
 * named by that folder. Classify sorts each file into a bank, streamed or external file and gives
 * it an ID. BuildPackage reads every file, gives each language an ID and lays out the header in
 * the order CSxFilePackageLUT::Setup checks. It fills body with the file data at block boundaries
 * counted from the header's start, so the header followed by the body forms the package file.
 */
#include "sound/stream/package/SxPackageWriter.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>

#include "core/FileUtil.h"
#include "sound/stream/lowlevel/SxWideNames.h"
#include "sound/stream/package/CSxFilePackageLUT.h"

namespace SX {

namespace {

namespace fs = std::filesystem;

// Little-endian, as the reader's U32 expects.
void PutU32(std::vector<uint8_t>& out, uint32_t value) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// Widens byte by byte, which keeps the text intact only for ASCII; Classify checks that first.
std::wstring WideAscii(const std::string& text) { return std::wstring(text.begin(), text.end()); }

bool ParseNumber(const std::string& text, uint64_t& value) {
    // Allowing at most 10 digits keeps stoull from overflowing, and the value must also fit 32
    // bits, so "4294967296" is refused; on failure the caller ignores value.
    if (text.empty() || text.size() > 10 || !std::all_of(text.begin(), text.end(), ::isdigit)) return false;
    value = std::stoull(text);
    return value <= 0xFFFFFFFFull;
}

bool Classify(const fs::path& file, const std::string& language, SxPackageInput& input, std::string& error) {
    const std::string name = file.filename().string();
    if (!std::all_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
        error = "file name not in plain ASCII: " + name;
        return false;
    }
    const std::string stem = file.stem().string();
    std::string extension = file.extension().string();
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    input.language = language;
    input.path = file.string();
    uint64_t number = 0;
    // The extension is compared in lower case, so .BNK counts. A bank with a numeric stem takes
    // that number as its ID, and other banks take the 32-bit hash of the name without its
    // extension, the key the reader's Open looks banks up by. A .med file needs a numeric stem;
    // every other file is external under a 64-bit hash of its whole name.
    if (extension == ".bnk") {
        input.kind = SxPackageInput::Bank;
        input.fileID =
            ParseNumber(stem, number) ? number : StreamMgr::NameID32WithoutExtension(WideAscii(name).c_str());
    } else if (extension == ".med" && ParseNumber(stem, number)) {
        input.kind = SxPackageInput::Streamed;
        input.fileID = number;
    } else {
        input.kind = SxPackageInput::External;
        input.fileID = StreamMgr::NameID64(WideAscii(name).c_str());
    }
    return true;
}

std::string Lower(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    return text;
}

}  // namespace

bool CollectPackageFolder(const std::string& folder, std::vector<SxPackageInput>& files, std::string& error) {
    std::error_code ec;
    std::vector<fs::path> entries;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, ec)) entries.push_back(entry.path());
    if (ec) {
        error = "cannot list " + folder;
        return false;
    }
    // Sorted so the package does not depend on the order in which the file system lists entries.
    std::sort(entries.begin(), entries.end());
    for (const fs::path& path : entries) {
        if (fs::is_directory(path)) {
            std::vector<fs::path> inner;
            for (const fs::directory_entry& entry : fs::directory_iterator(path, ec)) inner.push_back(entry.path());
            std::sort(inner.begin(), inner.end());
            for (const fs::path& file : inner) {
                if (fs::is_directory(file)) {
                    error = "folders inside a language folder are not packed: " + file.string();
                    return false;
                }
                SxPackageInput input;
                // The folder name in lower case becomes the language; a folder inside it is an
                // error, not skipped.
                if (!Classify(file, Lower(path.filename().string()), input, error)) return false;
                files.push_back(input);
            }
        } else {
            SxPackageInput input;
            if (!Classify(path, "", input, error)) return false;
            files.push_back(input);
        }
    }
    return true;
}

bool BuildPackage(const std::vector<SxPackageInput>& files, uint32_t blockSize, std::vector<uint8_t>& header,
                  std::vector<uint8_t>& body, std::string& error) {
    // A power of two has one bit set, so x & (x - 1) is 0: 2048 & 2047 is 0, while 3000 & 2999 is
    // not.
    if (blockSize == 0 || (blockSize & (blockSize - 1)) != 0) {
        error = "block size must be a power of two";
        return false;
    }
    // Language IDs from 1 in the order of the names.
    std::map<std::string, uint32_t> languages;
    for (const SxPackageInput& file : files)
        if (!file.language.empty()) languages[Lower(file.language)] = 0;
    uint32_t nextLanguage = 1;
    // The map keeps names sorted, so IDs rise with the names (english 1, french 2) and the
    // language map comes out sorted as Setup requires; 0 stays free for files with no language.
    for (auto& language : languages) language.second = nextLanguage++;

    struct Placed {
        SxPackageInput input;
        uint32_t languageID;
        std::vector<unsigned char> bytes;
    };
    std::vector<Placed> placed;
    for (const SxPackageInput& file : files) {
        Placed item{file, file.language.empty() ? 0 : languages[Lower(file.language)], {}};
        if (!SD::ReadWholeFile(file.path, item.bytes)) {
            error = "cannot read " + file.path;
            return false;
        }
        placed.push_back(std::move(item));
    }
    // Kind order is table order; within a kind, the (file ID, language ID) order is the one Setup
    // checks and Find searches.
    std::sort(placed.begin(), placed.end(), [](const Placed& a, const Placed& b) {
        if (a.input.kind != b.input.kind) return a.input.kind < b.input.kind;
        if (a.input.fileID != b.input.fileID) return a.input.fileID < b.input.fileID;
        return a.languageID < b.languageID;
    });
    // After sorting, equal triples sit side by side, e.g. 123.bnk and a bank whose name hashes to
    // 123 with the same language.
    for (size_t i = 1; i < placed.size(); ++i) {
        if (placed[i].input.kind == placed[i - 1].input.kind && placed[i].input.fileID == placed[i - 1].input.fileID &&
            placed[i].languageID == placed[i - 1].languageID) {
            error = "two files with one ID and language: " + placed[i - 1].input.path + " and " + placed[i].input.path;
            return false;
        }
    }

    // Language map: entries, then the names as 16-bit units, padded to 4 bytes.
    std::vector<uint8_t> map;
    if (!languages.empty()) {
        PutU32(map, static_cast<uint32_t>(languages.size()));
        // Names start after the count and the 8-byte entries, and each offset counts from the
        // map's start: with english and french, the names sit at 20 and 36, and the 50-byte map is
        // padded to 52.
        uint32_t nameOffset = 4 + static_cast<uint32_t>(languages.size()) * SxPackageFormat::kLanguageEntryBytes;
        std::vector<uint8_t> names;
        for (const auto& language : languages) {
            PutU32(map, nameOffset + static_cast<uint32_t>(names.size()));
            PutU32(map, language.second);
            for (char c : language.first) {
                // Each byte becomes a little-endian 16-bit unit with a 0 high byte.
                names.push_back(static_cast<uint8_t>(c));
                names.push_back(0);
            }
            names.push_back(0);
            names.push_back(0);
        }
        map.insert(map.end(), names.begin(), names.end());
        while (map.size() % 4) map.push_back(0);
    }

    uint32_t counts[3] = {};
    for (const Placed& item : placed) ++counts[item.input.kind];
    const uint32_t entryBytes[3] = {SxPackageFormat::kFileEntryBytes, SxPackageFormat::kFileEntryBytes,
                                    SxPackageFormat::kExternalEntryBytes};
    uint32_t tableSizes[3];
    // An empty table takes no room at all; a non-empty one takes a 4-byte count plus its entries.
    for (int t = 0; t < 3; ++t) tableSizes[t] = counts[t] ? 4 + counts[t] * entryBytes[t] : 0;
    const uint64_t headerTotal =
        SxPackageFormat::kFixedHeaderBytes + map.size() + tableSizes[0] + tableSizes[1] + tableSizes[2];

    header.assign(SxPackageFormat::kTag, SxPackageFormat::kTag + 4);
    // The size field leaves out the tag and itself, and the reader adds the 8 back; Setup refuses
    // version 0.
    PutU32(header, static_cast<uint32_t>(headerTotal - 8));
    PutU32(header, 1);  // version
    PutU32(header, static_cast<uint32_t>(map.size()));
    for (uint32_t size : tableSizes) PutU32(header, size);
    header.insert(header.end(), map.begin(), map.end());

    body.clear();
    // File data starts at the first block boundary after the header, and body opens with the
    // padding up to it: a 300-byte header with block 256 gives offset 512 and 212 zero bytes.
    uint64_t offset = (headerTotal + blockSize - 1) / blockSize * blockSize;
    body.resize(offset - headerTotal);
    for (int t = 0; t < 3; ++t) {
        if (!counts[t]) continue;
        PutU32(header, counts[t]);
        for (const Placed& item : placed) {
            if (item.input.kind != t) continue;
            // The file size and the start block must fit their 32-bit fields.
            if (item.bytes.size() > 0xFFFFFFFFull || offset / blockSize > 0xFFFFFFFFull) {
                error = "package larger than its tables can address";
                return false;
            }
            PutU32(header, static_cast<uint32_t>(item.input.fileID));
            // An external ID is written low word first, as U64 reads it.
            if (t == SxPackageInput::External) PutU32(header, static_cast<uint32_t>(item.input.fileID >> 32));
            PutU32(header, blockSize);
            PutU32(header, static_cast<uint32_t>(item.bytes.size()));
            // offset is a block multiple here, so the division is exact.
            PutU32(header, static_cast<uint32_t>(offset / blockSize));
            PutU32(header, item.languageID);
            body.insert(body.end(), item.bytes.begin(), item.bytes.end());
            offset += item.bytes.size();
            // Each file is padded to the next boundary: 1000 bytes at 512 end at 1512, so the next
            // file starts at 1536.
            const uint64_t aligned = (offset + blockSize - 1) / blockSize * blockSize;
            body.resize(body.size() + (aligned - offset));
            offset = aligned;
        }
    }
    return true;
}

}  // namespace SX
