// qv_samplebanks <description> <output folder> [<finished streamed media folder>]: writes each
// bank of the description as <folder>/<Name>.bnk, and each streamed medium as
// <folder>/Streamed/<ID>.med (<ID>.wav for those to be packed as Vorbis), each through a
// temporary file renamed into place. The banks take the heads they prefetch from the finished
// files "<ID>.med" of the last folder when it is given.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <utility>
#include <vector>

#include "platform/os/ToolCommandLine.h"
#include "tools/common/OutputsApart.h"
#include "tools/common/ToolRun.h"
#include "tools/common/WriteOutput.h"
#include "tools/samplebanks/BankDescription.h"

namespace {

bool WriteFile(const std::string& path, const bankwriter::Bytes& bytes) {
    if (!tools::WriteOutput("qv_samplebanks", path, bytes.data(), bytes.size(), nullptr, 0)) return false;
    std::cout << path << ": " << bytes.size() << " bytes\n";
    return true;
}

// A mono 16-bit medium as a plain WAV file (format tag 1, the data chunk alone), which
// encoders read.
bankwriter::Bytes PlainWav(const bankwriter::Bytes& media) {
    auto u32 = [&media](size_t at) {
        uint32_t v;
        std::memcpy(&v, &media[at], 4);
        return v;
    };
    uint32_t rate = u32(24);
    for (size_t at = 12; at + 8 <= media.size(); at += 8 + ((u32(at + 4) + 1) & ~1u)) {
        if (std::memcmp(&media[at], "data", 4) != 0) continue;
        const uint32_t size = std::min<uint32_t>(u32(at + 4), static_cast<uint32_t>(media.size() - at - 8));
        bankwriter::Writer w;
        w.Raw({'R', 'I', 'F', 'F'}).U32(36 + size).Raw({'W', 'A', 'V', 'E', 'f', 'm', 't', ' '}).U32(16);
        w.U16(1).U16(1).U32(rate).U32(rate * 2).U16(2).U16(16).Raw({'d', 'a', 't', 'a'}).U32(size);
        w.Raw(bankwriter::Bytes(media.begin() + static_cast<long>(at + 8),
                                media.begin() + static_cast<long>(at + 8 + size)));
        return w.Take();
    }
    return {};
}

}  // namespace

int main(int argc, char** argv) {
    const tools::ToolRun run;
    const int answered = platform::AnswerHelpOrUnknownOption(
        argc, argv,
        "usage: qv_samplebanks <description> <output folder> [<finished streamed media folder>]\n"
        "  writes the sample sound banks of a description\n",
        {});
    if (answered != platform::kToolGoesOn) return answered;
    if (argc != 3 && argc != 4) {
        std::cerr << "usage: qv_samplebanks <description> <output folder> [<finished streamed media folder>]\n";
        return 2;
    }
    std::ifstream in(argv[1]);
    if (!in) {
        std::cerr << "cannot open " << argv[1] << "\n";
        return 1;
    }
    std::vector<samplebanks::NamedBank> banks;
    std::string error;
    if (!samplebanks::ReadDescription(in, banks, error, argc == 4 ? argv[3] : "")) {
        std::cerr << argv[1] << ": " << error << "\n";
        return 1;
    }
    const std::string folder = argv[2];
    const std::string streamed = folder + "/Streamed/";
    std::vector<std::pair<std::string, bankwriter::Bytes>> files;
    for (const auto& bank : banks) {
        files.emplace_back(folder + "/" + bank.name + ".bnk", bankwriter::WriteBank(bank.file));
        for (const auto& media : bank.streamed) {
            const bool vorbis = std::find(bank.vorbis.begin(), bank.vorbis.end(), media.id) != bank.vorbis.end();
            files.emplace_back(streamed + std::to_string(media.id) + (vorbis ? ".wav" : ".med"),
                               vorbis ? PlainWav(media.bytes) : media.bytes);
        }
    }
    // Written over the description or among the finished media the heads are read from, the
    // files would be read back in their place.
    tools::ToolInputs inputs{{argv[1]}, {}};
    if (argc == 4) inputs.folders.push_back(argv[3]);
    std::vector<std::string> outputs;
    for (const auto& file : files) outputs.push_back(file.first);
    if (!tools::OutputsStandApart("qv_samplebanks", inputs, outputs)) return 1;
    for (const auto& [path, bytes] : files) {
        std::error_code ignored;
        if (path.rfind(streamed, 0) == 0) std::filesystem::create_directories(streamed, ignored);
        if (!WriteFile(path, bytes)) return 1;
    }
    return 0;
}
