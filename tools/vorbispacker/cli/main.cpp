// vorbispacker pack <in.ogg> <out.med> [--loop] [--as-is]
//     Packs an Ogg Vorbis file into the sound engine's Vorbis media (looping over the whole
//     file with --loop). A file with codebooks the built-in library lacks is first re-encoded
//     through libvorbis (at quality 4), which the packer says; with --as-is it is refused
//     instead, so that media made at a chosen quality keep it.
// vorbispacker library <out.cpp> <in.ogg>...
//     Writes a codebook library holding the built-in library's codebooks at their indices, then
//     every other distinct codebook of the given files: media packed before stay valid.
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "platform/os/ToolCommandLine.h"
#include "tools/common/OutputsApart.h"
#include "tools/common/ReadInput.h"
#include "tools/common/ToolRun.h"
#include "tools/common/WriteOutput.h"
#include "tools/vorbispacker/VorbisPacker.h"

namespace {

constexpr const char* kUsage =
    "usage: vorbispacker pack <in.ogg> <out.med> [--loop] [--as-is]\n"
    "       vorbispacker library <out.cpp> <in.ogg>...\n";

int Usage() {
    std::fprintf(stderr, "%s", kUsage);
    return 2;
}

bool Read(const char* path, std::vector<unsigned char>& bytes) {
    const std::string why = tools::ReadInput(path, bytes);
    if (why.empty()) return true;
    std::fprintf(stderr, "vorbispacker: cannot read %s: it %s\n", path, why.c_str());
    return false;
}

int Write(const char* path, const void* bytes, size_t size) {
    return tools::WriteOutput("vorbispacker", path, nullptr, 0, bytes, size) ? 0 : 1;
}

bool Load(const char* path, QV::vorbis::OggStream& stream) {
    std::vector<unsigned char> bytes;
    std::string error;
    if (!Read(path, bytes)) return false;
    if (!QV::vorbis::ReadOgg(bytes, stream, error)) {
        std::fprintf(stderr, "vorbispacker: %s: %s\n", path, error.c_str());
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace QV::vorbis;
    const tools::ToolRun run;
    const int answered = platform::AnswerHelpOrUnknownOption(argc, argv, kUsage, {"--loop", "--as-is"});
    if (answered != platform::kToolGoesOn) return answered;
    if (argc < 4) return Usage();
    std::string error;
    if (std::strcmp(argv[1], "pack") == 0) {
        if (!tools::OutputsStandApart("vorbispacker", {{argv[2]}, {}}, {argv[3]})) return 1;
        Bytes file;
        if (!Read(argv[2], file)) return 1;
        PackOptions options;
        bool asIs = false;
        for (int i = 4; i < argc; ++i) {
            if (std::strcmp(argv[i], "--loop") == 0)
                options.loop = true;
            else if (std::strcmp(argv[i], "--as-is") == 0)
                asIs = true;
            else
                return Usage();
        }
        Bytes media;
        bool reencoded = false;
        OggStream stream;
        const bool packed =
            asIs ? ReadOgg(file, stream, error) && Pack(stream, SX::SxVorbisBuiltInLibrary(), options, media, error)
                 : PackFile(file, SX::SxVorbisBuiltInLibrary(), options, media, reencoded, error);
        if (!packed) {
            std::fprintf(stderr, "vorbispacker: %s: %s\n", argv[2], error.c_str());
            return 1;
        }
        if (reencoded)
            std::fprintf(stderr,
                         "vorbispacker: %s: its codebooks are not all in the library; re-encoded through libvorbis "
                         "at quality %.0f before packing\n",
                         argv[2], options.reencodeQuality * 10.0f);
        return Write(argv[3], media.data(), media.size());
    }
    if (std::strcmp(argv[1], "library") == 0) {
        if (!tools::OutputsStandApart("vorbispacker", {{argv + 3, argv + argc}, {}}, {argv[2]})) return 1;
        std::vector<Bytes> books = LibraryBooks(SX::SxVorbisBuiltInLibrary());
        std::set<Bytes> seen(books.begin(), books.end());
        for (int i = 3; i < argc; ++i) {
            OggStream stream;
            std::vector<Bytes> found;
            if (!Load(argv[i], stream)) return 1;
            if (!ExtractCodebooks(stream, found, error)) {
                std::fprintf(stderr, "vorbispacker: %s: %s\n", argv[i], error.c_str());
                return 1;
            }
            for (Bytes& book : found)
                if (seen.insert(book).second) books.push_back(std::move(book));
        }
        if (books.size() > 1024) {
            std::fprintf(stderr, "vorbispacker: %zu codebooks; the library holds at most 1024\n", books.size());
            return 1;
        }
        const std::string source = LibrarySource(books);
        std::printf("%zu codebooks\n", books.size());
        return Write(argv[2], source.data(), source.size());
    }
    return Usage();
}
