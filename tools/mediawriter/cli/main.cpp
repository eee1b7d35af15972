// mediawriter <out> (--sine <Hz> | --wav <in.wav>) [--seconds s] [--rate Hz] [--channels n]
//             [--amplitude a] [--encoding pcm16|float|adpcm] [--loop <start> <end>]
//             [--cue <id> <frame> [label]]...
// Writes one media file of the sound engine from a generated sine or a WAV file.
#include <bitset>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/os/ToolCommandLine.h"
#include "tools/common/OutputsApart.h"
#include "tools/common/ToolRun.h"
#include "tools/common/WriteOutput.h"
#include "tools/mediawriter/MediaWriter.h"

namespace {

// Usage prints this and returns 2 for misuse, while failures found in values or files return 1.
constexpr const char* kUsage =
    "usage: mediawriter <out> (--sine <Hz> | --wav <in.wav>) [--seconds s] [--rate Hz] [--channels n]\n"
    "                   [--amplitude a] [--encoding pcm16|float|adpcm] [--loop <start> <end>]\n"
    "                   [--cue <id> <frame> [label]]...\n";

// What a sound this tool makes can be: rates a sound card plays, the channels of a 5.1 layout,
// a frequency of a thousandth of a hertz and up, an hour at most, and a size its memory holds.
constexpr double kLowestRate = 1000, kHighestRate = 384000, kMostChannels = 6, kLowestFrequency = 0.001;
// 1 << 28 is 268435456 samples, compared against frames times channels for a generated sine.
constexpr double kLongestSeconds = 3600, kMostSamples = 1 << 28;

int Usage() {
    std::fprintf(stderr, "%s", kUsage);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace QV::media;
    const tools::ToolRun run;
    // Help and unknown options are answered before any parsing; the list must name every option
    // the loop below accepts, and any answer other than kToolGoesOn is the exit code.
    const int answered = platform::AnswerHelpOrUnknownOption(
        argc, argv, kUsage,
        {"--sine", "--wav", "--seconds", "--rate", "--channels", "--amplitude", "--encoding", "--loop", "--cue"});
    if (answered != platform::kToolGoesOn) return answered;
    // The output path must come first and must not look like an option.
    if (argc < 2 || argv[1][0] == '-') return Usage();
    const std::string out = argv[1];
    std::string wav;
    // These defaults make a one-second mono sine at 48000 Hz and half amplitude, but only when
    // --sine gives a frequency.
    double frequency = 0.0, seconds = 1.0, amplitude = 0.5, rate = 48000, channels = 1;
    Encoding encoding = Encoding::Pcm16;
    // Holds the loop and cues while parsing, because the signal they belong to exists only after
    // --wav or --sine is processed and they are checked against its frame count.
    Signal loopAndCues;
    // A value the tool cannot make sense of ends it, named, before anything is written.
    auto number = [](const char* option, const char* text, double lowest, double highest, bool whole, double& value) {
        return platform::ToolNumber("mediawriter", option, text, lowest, highest, whole, value);
    };
    // Reads a whole number from 0 to UINT32_MAX, so the cast into the 32-bit field keeps its
    // value.
    auto frame = [&](const char* option, const char* text, uint32_t& value) {
        double read = 0.0;
        if (!number(option, text, 0, UINT32_MAX, true, read)) return false;
        value = static_cast<uint32_t>(read);
        return true;
    };
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        // next advances i only when a value follows; an option with no value falls through to
        // Usage.
        auto next = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
        const char* value = nullptr;
        if (arg == "--sine" && (value = next())) {
            // The limit here is half the highest rate; the check against the chosen rate waits
            // until all options are read, since --rate may come after --sine.
            if (!number("--sine", value, kLowestFrequency, kHighestRate / 2.0, false, frequency)) return 1;
        } else if (arg == "--wav" && (value = next())) {
            wav = value;
        } else if (arg == "--seconds" && (value = next())) {
            if (!number("--seconds", value, 1.0 / kLowestRate, kLongestSeconds, false, seconds)) return 1;
        } else if (arg == "--rate" && (value = next())) {
            if (!number("--rate", value, kLowestRate, kHighestRate, true, rate)) return 1;
        } else if (arg == "--channels" && (value = next())) {
            if (!number("--channels", value, 1, kMostChannels, true, channels)) return 1;
        } else if (arg == "--amplitude" && (value = next())) {
            if (!number("--amplitude", value, 0, 1, false, amplitude)) return 1;
        } else if (arg == "--encoding" && (value = next())) {
            const std::string e = value;
            if (e == "pcm16")
                encoding = Encoding::Pcm16;
            else if (e == "float")
                encoding = Encoding::Float32;
            else if (e == "adpcm")
                encoding = Encoding::Adpcm;
            else
                return Usage();
        } else if (arg == "--loop" && i + 2 < argc) {
            // Both loop frames must be present; they are checked against the sound's length only
            // after the sound exists.
            loopAndCues.loop = true;
            if (!frame("--loop", argv[++i], loopAndCues.loopStart) || !frame("--loop", argv[++i], loopAndCues.loopEnd))
                return 1;
        } else if (arg == "--cue" && i + 2 < argc) {
            Cue cue;
            if (!frame("--cue", argv[++i], cue.id) || !frame("--cue", argv[++i], cue.position)) return 1;
            // A label is taken only when the next argument does not start with "--", so a label
            // cannot begin with two dashes.
            if (i + 1 < argc && std::strncmp(argv[i + 1], "--", 2) != 0) cue.label = argv[++i];
            loopAndCues.cues.push_back(cue);
        } else {
            return Usage();
        }
    }
    if (!wav.empty() && !tools::OutputsStandApart("mediawriter", {{wav}, {}}, {out})) return 1;
    Signal signal;
    // --wav is used over --sine when both are given; the WAV then sets its own rate and channels,
    // and --seconds and --amplitude go unused.
    if (!wav.empty()) {
        std::string error;
        if (!ReadWav(wav, signal, error)) {
            std::fprintf(stderr, "mediawriter: %s\n", error.c_str());
            return 1;
        }
    } else if (frequency > 0.0) {
        // --sine 30000 with --rate 48000 is refused, since 30000 is above 24000.
        if (frequency > rate / 2.0) {
            std::fprintf(stderr, "mediawriter: --sine %g is above half the rate (%g Hz): it cannot be sampled\n",
                         frequency, rate / 2.0);
            return 1;
        }
        // Frames round to the nearest whole number: 0.5 s at 44100 Hz gives 22050.
        const double frames = std::round(seconds * rate);
        // The upper bound matters at the limits: six channels at 384000 Hz for 3600 s would be far
        // past 1 << 28 samples.
        if (frames < 1 || frames * channels > kMostSamples) {
            std::fprintf(stderr,
                         "mediawriter: --seconds %g at --rate %g with %g channels makes %.0f samples; a sound holds 1 "
                         "to %.0f\n",
                         seconds, rate, channels, frames * channels, kMostSamples);
            return 1;
        }
        signal = Sine(frequency, amplitude, static_cast<uint32_t>(frames), static_cast<uint32_t>(rate),
                      DefaultChannelMask(static_cast<uint32_t>(channels)));
    } else {
        return Usage();
    }
    const uint32_t channelCount = static_cast<uint32_t>(std::bitset<32>(signal.channelMask).count());
    // frames is 0 when the mask has no bits, which avoids a division by zero.
    const size_t frames = channelCount ? signal.samples.size() / channelCount : 0;
    // loopEnd may equal frames and start may equal end; a reversed span or one past the end is
    // refused.
    if (loopAndCues.loop && (loopAndCues.loopStart > loopAndCues.loopEnd || loopAndCues.loopEnd > frames)) {
        std::fprintf(stderr, "mediawriter: --loop %u %u is not a span of the sound's %zu frames\n",
                     loopAndCues.loopStart, loopAndCues.loopEnd, frames);
        return 1;
    }
    for (const Cue& cue : loopAndCues.cues) {
        // A cue may sit at frames, one past the last sample.
        if (cue.position > frames) {
            std::fprintf(stderr, "mediawriter: --cue %u %u lies past the sound's %zu frames\n", cue.id, cue.position,
                         frames);
            return 1;
        }
    }
    // Loop and cues are copied on only after they pass the checks, since ReadWav and Sine give a
    // signal without them.
    signal.cues = loopAndCues.cues;
    signal.loop = loopAndCues.loop;
    signal.loopStart = loopAndCues.loopStart;
    signal.loopEnd = loopAndCues.loopEnd;
    const std::vector<uint8_t> bytes = Build(signal, encoding);
    // The exit code is 0 only when WriteOutput succeeds.
    return tools::WriteOutput("mediawriter", out, nullptr, 0, bytes.data(), bytes.size()) ? 0 : 1;
}
