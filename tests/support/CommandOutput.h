#pragma once
// Runs a shell command to its end and keeps what it wrote to its output and its error stream.
#include <string>

namespace qvtest {

struct CommandOutput {
    int exitCode = -1;  // -1: the command could not be started or did not exit by itself
    std::string output;
};

// `command` runs through the shell with its error stream joined to its output.
CommandOutput RunCommand(const std::string& command);

}  // namespace qvtest
