#include "app/RunCommand.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <set>

namespace QV {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Decimal digits alone: a whole number (a count of frames, a seed) an unsigned long can hold.
bool ParseWhole(const std::string& text, unsigned long* number) {
    if (text.empty() || !std::all_of(text.begin(), text.end(), IsDigit)) return false;
    errno = 0;
    *number = std::strtoul(text.c_str(), nullptr, 10);
    return errno == 0;
}

// Whole frames, 1 or more: 0 would bound nothing.
bool ParseFrames(const std::string& text, unsigned long* frames) { return ParseWhole(text, frames) && *frames > 0; }

// A decimal number of seconds ("2", "2.5", ".5", "1e3"): finite, and more than 0 (0 would
// bound nothing, as would a number too small to be told from it, such as 1e-400).
bool ParseSeconds(const std::string& text, double* seconds) {
    size_t i = 0, digits = 0;
    for (; i < text.size() && IsDigit(text[i]); ++i) ++digits;
    if (i < text.size() && text[i] == '.')
        for (++i; i < text.size() && IsDigit(text[i]); ++i) ++digits;
    if (digits == 0) return false;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        if (++i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
        const size_t exponent = i;
        while (i < text.size() && IsDigit(text[i])) ++i;
        if (i == exponent) return false;
    }
    if (i != text.size()) return false;
    *seconds = std::strtod(text.c_str(), nullptr);
    return std::isfinite(*seconds) && *seconds > 0.0;
}

Command Refused(const std::string& argument, const std::string& why = "") {
    Command cmd;
    cmd.ok = false;
    cmd.error = std::string("usage: quorvanta ") + kUsage + "  (bad argument: " + argument +
                (why.empty() ? "" : ": " + why) + ")";
    return cmd;
}

}  // namespace

Command ParseCommand(const std::vector<std::string>& args) {
    Command cmd;
    for (const std::string& a : args) {
        if (a == "--help" || a == "-h") {
            cmd.help = true;
            return cmd;
        }
    }
    std::set<std::string> given;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        const bool option = a == "--frames" || a == "--seconds" || a == "--seed" || a == "--wav" || a == "--window" ||
                            a == "--console" || a == "--into-world" || a == "--dev-keys";
        if (!option) return Refused(a);
        if (!given.insert(a).second) return Refused(a, "given twice");
        if (given.count("--frames") && given.count("--seconds"))
            return Refused(a, "a run is bounded by --frames or by --seconds, not both");
        if (a == "--frames" || a == "--seconds") {
            const bool read =
                i + 1 < args.size() && (a == "--frames" ? ParseFrames(args[i + 1], &cmd.options.maxFrames)
                                                        : ParseSeconds(args[i + 1], &cmd.options.maxSeconds));
            if (!read) return Refused(i + 1 < args.size() ? a + " " + args[i + 1] : a);
            ++i;
        } else if (a == "--seed") {
            unsigned long seed = 0;
            if (i + 1 >= args.size() || !ParseWhole(args[i + 1], &seed) || seed > UINT32_MAX)
                return Refused(i + 1 < args.size() ? a + " " + args[i + 1] : a);
            cmd.options.seed = static_cast<uint32_t>(seed);
            ++i;
        } else if (a == "--wav") {
            // The file name may be left out: the next argument is an option, or there is none. A
            // name that starts with '-' would be taken for an option: "./-x" names such a file.
            const bool named = i + 1 < args.size() && args[i + 1].rfind('-', 0) != 0;
            if (named && args[i + 1].empty()) return Refused(a + " \"\"");
            cmd.wavPath = named ? args[++i] : kDefaultWavFile;
        } else {
            cmd.window = cmd.window || a == "--window";
            cmd.console = cmd.console || a == "--console";
            cmd.intoWorld = cmd.intoWorld || a == "--into-world";
            cmd.options.developerKeys = cmd.options.developerKeys || a == "--dev-keys";
        }
    }
    // A player's window follows his clock; headless, every frame is one step of the game's own
    // clock, held to the wall clock only when the sound, which plays by it, is saved.
    if (!cmd.window) cmd.options.clock = cmd.wavPath.empty() ? SD::FrameClock::kSteps : SD::FrameClock::kPacedSteps;
    // Nor does it draw other numbers: the same frames end the same.
    if (!cmd.window && !cmd.options.seed) cmd.options.seed = kHeadlessSeed;
    return cmd;
}

std::string SummaryLine(const SD::RunSummary& s, unsigned long problemsTold, const std::string& stoppedBy) {
    const std::string told = std::to_string(problemsTold) + (problemsTold == 1 ? " problem" : " problems") + " told";
    std::string line = "quorvanta: ";
    if (!s.clean)
        line += "failed";
    else if (!stoppedBy.empty())
        line += "stopped by " + stoppedBy + (problemsTold == 0 ? "" : ", " + told);
    else if (problemsTold == 0)
        line += "clean";
    else
        line += told;
    line += ": frames " + std::to_string(s.frames);
    line += ", state " + (s.state.empty() ? std::string("none") : s.state);
    line += ", objects alive " + std::to_string(s.objectsAlive);
    line += " (peak " + std::to_string(s.objectsPeak) + " of " + std::to_string(s.objectPool) + ")";
    line += ", draw calls " + std::to_string(s.drawCalls);
    if (!s.sound.empty()) line += ", " + s.sound;
    if (!s.world.empty()) line += ", " + s.world;
    if (!s.clean && !stoppedBy.empty()) line += ", stopped by " + stoppedBy;
    if (!s.stoppedScript.empty()) line += ", a script that ran on was stopped: " + s.stoppedScript;
    if (!s.clean) line += ", error: " + s.error;
    return line;
}

}  // namespace QV
