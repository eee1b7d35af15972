/*
 * Runs a command through popen, collecting its joined output text and its exit code.
 */
#include "support/CommandOutput.h"

#include <sys/wait.h>

#include <array>
#include <cstdio>

namespace qvtest {

CommandOutput RunCommand(const std::string& command) {
    CommandOutput r;
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe) return r;
    std::array<char, 512> buffer;
    while (std::fgets(buffer.data(), buffer.size(), pipe)) r.output += buffer.data();
    const int status = pclose(pipe);
    // A command ended by a signal reports -1, as does a pipe that could not be opened.
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

}  // namespace qvtest
