// modelwriter <description> <model file>: writes the chunked model file of a description, through
// platform::ReplacingWrite: an older model is replaced only by a whole new one, and a link, a
// device or a folder at the output is refused.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/os/ToolCommandLine.h"
#include "tools/common/OutputsApart.h"
#include "tools/common/ToolRun.h"
#include "tools/common/WriteOutput.h"
#include "tools/modelwriter/ModelWriter.h"

int main(int argc, char** argv) {
    const tools::ToolRun run;
    const int answered = platform::AnswerHelpOrUnknownOption(
        argc, argv, "usage: modelwriter <description> <model file>\n  writes the chunked model file of a description\n",
        {});
    if (answered != platform::kToolGoesOn) return answered;
    if (argc != 3) {
        std::fprintf(stderr, "usage: modelwriter <description> <model file>\n");
        return 2;
    }
    if (!tools::OutputsStandApart("modelwriter", {{argv[1]}, {}}, {argv[2]})) return 1;
    std::ifstream in(argv[1]);
    if (!in) {
        std::fprintf(stderr, "modelwriter: cannot read %s\n", argv[1]);
        return 1;
    }
    std::stringstream text;
    text << in.rdbuf();
    std::vector<modelwriter::MeshDescription> meshes;
    std::string error;
    if (!modelwriter::ParseDescription(text.str(), meshes, error)) {
        std::fprintf(stderr, "modelwriter: %s: %s\n", argv[1], error.c_str());
        return 1;
    }
    const std::vector<unsigned char> bytes = modelwriter::ModelFileBytes(meshes);
    return tools::WriteOutput("modelwriter", argv[2], bytes.data(), bytes.size(), nullptr, 0) ? 0 : 1;
}
