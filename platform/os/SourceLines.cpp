/*
 * Finds the source line of a code address by running the line tool on the loaded module that holds
 * it. The tool is looked for once on the search path and kept in a function-local static. Each
 * lookup then walks the loaded modules for the segment holding the address. It starts the tool
 * through a shell with that module's file and the address's offset within it, and parses the first
 * line the tool prints.
 */
#include "platform/os/SourceLines.h"

#include <link.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace platform {
namespace {

std::string ProgramPath() {
    char path[4096];
    // readlink adds no terminating NUL, so the length read makes the string; a failure gives an
    // empty path, which the lookup counts as not found.
    ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    return length > 0 ? std::string(path, static_cast<size_t>(length)) : std::string();
}

struct ModuleQuery {
    uintptr_t address = 0;
    std::string path;
    uintptr_t relative = 0;
    bool found = false;
};

// Called by dl_iterate_phdr for each loaded module; returning 1 at the loadable segment that spans
// the address stops the walk and becomes the walk's result.
int FindModule(dl_phdr_info* info, size_t, void* data) {
    auto* query = static_cast<ModuleQuery*>(data);
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& segment = info->dlpi_phdr[i];
        if (segment.p_type != PT_LOAD) continue;
        uintptr_t start = info->dlpi_addr + segment.p_vaddr;
        if (query->address < start || query->address >= start + segment.p_memsz) continue;
        // The main program has no name of its own here.
        query->path = info->dlpi_name && info->dlpi_name[0] ? info->dlpi_name : ProgramPath();
        // The offset from the module's load base, the address the tool looks up in the module's
        // file.
        query->relative = query->address - info->dlpi_addr;
        query->found = true;
        return 1;
    }
    return 0;
}

std::string ShellQuoted(const std::string& text) {
    std::string quoted = "'";
    // Each single quote closes the quoting, adds an escaped quote and reopens it: it's becomes
    // 'it'\''s'.
    for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// The line tool's full path, empty when no folder of the search path holds it.
std::string& LineTool() {
    static std::string tool;
    return tool;
}

}  // namespace

void PrepareSourceLines() {
    static bool prepared = false;
    if (prepared) return;
    prepared = true;
    const char* path = std::getenv("PATH");
    std::string folders = path ? path : "/usr/bin:/bin";
    // Running up to size itself visits an entry after a trailing colon; the end > start test skips
    // empty entries.
    for (size_t start = 0; start <= folders.size();) {
        size_t end = folders.find(':', start);
        if (end == std::string::npos) end = folders.size();
        const std::string candidate = folders.substr(start, end - start) + "/addr2line";
        if (end > start && access(candidate.c_str(), X_OK) == 0) {
            LineTool() = candidate;
            return;
        }
        start = end + 1;
    }
}

bool LookUpSourceLine(const void* address, std::string& file, unsigned& line) {
    PrepareSourceLines();
    // Without the tool no shell is started for every address asked about.
    if (LineTool().empty()) return false;
    ModuleQuery query;
    query.address = reinterpret_cast<uintptr_t>(address);
    if (!address || !dl_iterate_phdr(&FindModule, &query) || !query.found || query.path.empty()) return false;

    char hex[32];
    std::snprintf(hex, sizeof hex, "0x%llx", static_cast<unsigned long long>(query.relative));
    std::string command = ShellQuoted(LineTool()) + " -e " + ShellQuoted(query.path) + " " + hex + " 2>/dev/null";
    std::FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return false;
    char output[4096] = {};
    bool read = std::fgets(output, sizeof output, pipe) != nullptr;
    pclose(pipe);
    if (!read) return false;

    // "file:line", possibly followed by " (discriminator n)"; "??:0" or "file:?" when unknown.
    std::string text(output);
    text = text.substr(0, text.find('\n'));
    text = text.substr(0, text.find(" (discriminator"));
    size_t colon = text.rfind(':');
    // Splitting at the last colon keeps any colons in the name; a colon in first place leaves no
    // name.
    if (colon == std::string::npos || colon == 0) return false;
    std::string name = text.substr(0, colon);
    unsigned long number = std::strtoul(text.c_str() + colon + 1, nullptr, 10);
    if (name == "??" || number == 0) return false;
    file = name;
    line = static_cast<unsigned>(number);
    return true;
}

}  // namespace platform
