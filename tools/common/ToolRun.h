#pragma once
// What every tool sets up first, as the game does: a write that meets a limit on the size of a
// file or a reader gone fails with its reason instead of ending the tool by a signal (which would
// leave its new file beside the output, with no word), and what the libraries it runs log reaches
// its standard error instead of being dropped.
#include "core/Logger.h"

namespace tools {

// The tool's logger for as long as the tool runs: a ToolRun is one.
class ToolRun : private Debug::GlobalLogger {
public:
    ToolRun();
};

}  // namespace tools
