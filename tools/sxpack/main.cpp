// sxpack: writes a file package from a folder of sound banks and streamed media.
//   sxpack <folder> <out.sxpk> [--block-size N]
// Files at the top of the folder serve every language; each sub-folder holds the files of
// the language it is named after.
#include <cstdio>
#include <string>
#include <vector>

#include "platform/os/ToolCommandLine.h"
#include "sound/engine/streamapi/SxStreamTypes.h"
#include "sound/stream/package/SxPackageWriter.h"
#include "tools/common/OutputsApart.h"
#include "tools/common/ToolRun.h"
#include "tools/common/WriteOutput.h"

namespace {

constexpr const char* kUsage = "usage: sxpack <folder> <out.sxpk> [--block-size N]\n";

// A package is read in the transfers of the game's stream device: a block larger than one
// transfer could not be read there.
const double kLargestBlock = SX::SxDeviceSettings().granularity;

}  // namespace

int main(int argc, char** argv) {
    const tools::ToolRun run;
    const int answered = platform::AnswerHelpOrUnknownOption(argc, argv, kUsage, {"--block-size"});
    if (answered != platform::kToolGoesOn) return answered;
    std::vector<std::string> args(argv + 1, argv + argc);
    uint32_t blockSize = 16;
    bool blockSizeGiven = false;
    std::vector<std::string> positional;
    // A value the tool cannot make sense of ends it, named, before anything is read or written.
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] != "--block-size") {
            positional.push_back(args[i]);
            continue;
        }
        if (blockSizeGiven) {
            std::fprintf(stderr, "sxpack: --block-size is given twice\n");
            return 1;
        }
        blockSizeGiven = true;
        double read = 0.0;
        const char* text = i + 1 < args.size() ? args[++i].c_str() : nullptr;
        if (!platform::ToolNumber("sxpack", "--block-size", text, 1, kLargestBlock, true, read)) return 1;
        blockSize = static_cast<uint32_t>(read);
        if ((blockSize & (blockSize - 1)) != 0) {
            std::fprintf(stderr, "sxpack: --block-size %s is not a power of two\n", text);
            return 1;
        }
    }
    if (positional.size() != 2) {
        std::fprintf(stderr, "%s", kUsage);
        return 2;
    }
    // A package written among the files it packs would be packed into the next one.
    if (!tools::OutputsStandApart("sxpack", {{}, {positional[0]}}, {positional[1]})) return 1;
    std::vector<SX::SxPackageInput> files;
    std::string error;
    if (!SX::CollectPackageFolder(positional[0], files, error)) {
        std::fprintf(stderr, "sxpack: %s\n", error.c_str());
        return 1;
    }
    if (files.empty()) {
        std::fprintf(stderr, "sxpack: %s holds no bank or medium to pack\n", positional[0].c_str());
        return 1;
    }
    std::vector<uint8_t> header, body;
    if (!SX::BuildPackage(files, blockSize, header, body, error)) {
        std::fprintf(stderr, "sxpack: %s\n", error.c_str());
        return 1;
    }
    if (!tools::WriteOutput("sxpack", positional[1], header.data(), header.size(), body.data(), body.size())) return 1;
    std::printf("sxpack: %zu files packed into %s\n", files.size(), positional[1].c_str());
    return 0;
}
