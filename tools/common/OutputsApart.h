#pragma once
// The look a writing tool takes, before it writes anything, at where its outputs would land: an
// output that is one of its input files would lose that input, and one inside a folder it reads
// would be read back as an input by its next run (a package packing its previous self).
#include <string>
#include <vector>

namespace tools {

// What a tool reads: files, and folders whose whole content it reads.
struct ToolInputs {
    std::vector<std::string> files;
    std::vector<std::string> folders;
};

// True when no output is one of the input files, however either is named (another path to it, a
// link to it, a hard link of it), none lies inside an input folder, at any depth and through any
// path, and none is a file an input folder holds, wherever a link there leads. Otherwise false,
// with one line on standard error naming the tool, the output and the input; the tool then writes
// nothing.
bool OutputsStandApart(const char* tool, const ToolInputs& inputs, const std::vector<std::string>& outputs);

}  // namespace tools
