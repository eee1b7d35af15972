// The verbs that write media into the bank: generated tones, phrases, noises, lines of notes
// and calls, and the one that takes a medium out of the bank into a file of its own.
#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>

#include "tools/samplebanks/DescriptionSignals.h"
#include "tools/samplebanks/DescriptionVerbs.h"

namespace samplebanks {

namespace {

// Sample rate of the tone verb, so a tone's pitch must stay below 24000 Hz and its frame count is
// seconds times 48000, e.g. 0.25 s gives 12000 frames.
constexpr uint32_t kToneRate = 48000;

// media <Name> <size> <fill>: a medium of size bytes, each equal to fill; fill is checked against
// 255 before the cast so it never wraps.
bool MediaVerb(Line& line) {
    std::string a;
    size_t size;
    unsigned fill;
    if (!(line.args >> a >> size >> fill) || size > kMostMediaBytes || fill > 255) return false;
    return AddMediaBytes(line.File(), ID(a), bw::Bytes(size, static_cast<uint8_t>(fill)));
}

// tone <Name> <Hz> <seconds> <dB>: a 16-bit PCM sine on the centre channel bit 0x4, its dB turned
// to amplitude as 10^(dB/20), so -6 dB gives about 0.501.
bool ToneVerb(Line& line) {
    std::string a;
    double hz, seconds, db;
    if (!(line.args >> a >> hz >> seconds >> db) || !(hz > 0.0 && hz < kToneRate / 2.0) ||
        !(seconds > 0.0 && seconds <= 60.0) || !(db <= 0.0 && db >= -96.0))
        return false;
    // The cast truncates any part frame, e.g. 0.00001 s gives 0 frames.
    const auto frames = static_cast<uint32_t>(seconds * kToneRate);
    return AddMedia(line.File(), a, QV::media::Sine(hz, std::pow(10.0, db / 20.0), frames, kToneRate, 0x4),
                    QV::media::Encoding::Pcm16);
}

// adpcm-tone <Name> <Hz> <ms>: an ADPCM sine at fixed amplitude 0.25, one channel, 48 frames per
// millisecond at 48 kHz, so 100 ms gives 4800 frames.
bool AdpcmToneVerb(Line& line) {
    std::string a;
    double hz, ms;
    if (!(line.args >> a >> hz >> ms) || !(hz > 0.0 && hz < 24000.0) || !(ms > 0.0 && ms <= 60000.0)) return false;
    const auto frames = static_cast<uint32_t>(ms * 48);
    return AddMedia(line.File(), a, QV::media::Sine(hz, 0.25, frames, 48000, QV::media::DefaultChannelMask(1)),
                    QV::media::Encoding::Adpcm);
}

// chord <Name> <seconds> <dB> <Hz>... [pcm]: frequencies are read until extraction fails, each
// below 20000 Hz, and the chord is made at the bank's current signal rate; at least one frequency
// is needed.
bool ChordVerb(Line& line) {
    std::string a;
    float seconds, db, hz;
    std::vector<double> notes;
    if (!(line.args >> a >> seconds >> db) || !(seconds > 0.0f && seconds <= 30.0f) || !Level(db)) return false;
    while (line.args >> hz) {
        if (!(hz > 0.0f && hz < 20000.0f)) return false;
        notes.push_back(hz);
    }
    // A word that is not a frequency stops the list: only "pcm" may end it.
    QV::media::Encoding encoding = QV::media::Encoding::Adpcm;
    // Not at the end means the loop stopped on a word that is no number; clear() drops the fail
    // state so ReadEncoding can read on, and since ADPCM is already the default only a Pcm16
    // result is accepted.
    if (!line.args.eof()) {
        line.args.clear();
        if (!ReadEncoding(line.args, encoding) || encoding != QV::media::Encoding::Pcm16) return false;
    }
    return !notes.empty() &&
           AddMedia(line.File(), a, Chord(notes, seconds, Amplitude(db), line.Bank().signalRate), encoding);
}

// phrase <Name> <Hz> <syllables> <dB> [encoding]: 1 to 40 syllables at a pitch between 20 and 4000
// Hz; no signal rate is passed, unlike chord, noise and notes.
bool PhraseVerb(Line& line) {
    std::string a;
    float hz, db;
    unsigned syllables;
    if (!(line.args >> a >> hz >> syllables >> db) || !(hz > 20.0f && hz < 4000.0f) || syllables == 0 ||
        syllables > 40 || !Level(db))
        return false;
    QV::media::Encoding encoding;
    return ReadEncoding(line.args, encoding) &&
           AddMedia(line.File(), a, Phrase(hz, syllables, Amplitude(db)), encoding);
}

// noise <Name> <Hz> <seconds> <dB> [pcm] [lfe=<Hz>]: with lfe=, a second channel for the
// low-frequency speaker, noise of its own ringing at that pitch, as loud and swelling alike.
bool NoiseVerb(Line& line) {
    std::string a;
    float hz, seconds, db;
    if (!(line.args >> a >> hz >> seconds >> db) || !(hz > 10.0f && hz < 20000.0f) ||
        !(seconds > 0.0f && seconds <= 30.0f) || !Level(db))
        return false;
    QV::media::Encoding encoding = QV::media::Encoding::Adpcm;
    float lfeHz = 0.0f;
    // "pcm" is taken once only, since a second one falls to the lfe= branch and fails; lfe= is
    // also taken once, as a set lfeHz refuses a repeat.
    for (std::string word; line.args >> word;) {
        if (word == "pcm" && encoding == QV::media::Encoding::Adpcm)
            encoding = QV::media::Encoding::Pcm16;
        else if (word.rfind("lfe=", 0) != 0 || lfeHz != 0.0f || !Number(word.substr(4), lfeHz) ||
                 !(lfeHz > 10.0f && lfeHz < 200.0f))
            return false;
    }
    const uint32_t rate = line.Bank().signalRate;
    QV::media::Signal noise = Noise(hz, seconds, Amplitude(db), ID(a), rate);
    if (lfeHz != 0.0f) {
        // The low channel is built with the same length and rate as the main one, so both sample
        // vectors match in size for the interleave below.
        const QV::media::Signal low = Noise(lfeHz, seconds, Amplitude(db), ID(a) + 1, rate);
        std::vector<float> frames;
        frames.reserve(2 * noise.samples.size());
        // Interleaves the two channels frame by frame, main then low, so 1 s at 48000 Hz becomes
        // 96000 floats.
        for (size_t i = 0; i < noise.samples.size(); ++i) {
            frames.push_back(noise.samples[i]);
            frames.push_back(low.samples[i]);
        }
        noise.samples = std::move(frames);
        noise.channelMask = 0x4 | 0x8;  // centre and low-frequency
    }
    return AddMedia(line.File(), a, noise, encoding);
}

// howl <Name> <low> <high> <seconds> <dB> [encoding]: needs low below high, both within 10 to
// 10000 Hz, lasting 1 to 30 s.
bool HowlVerb(Line& line) {
    std::string a;
    float low, high, seconds, db;
    if (!(line.args >> a >> low >> high >> seconds >> db) || !(low > 10.0f && low < high && high < 10000.0f) ||
        !(seconds >= 1.0f && seconds <= 30.0f) || !Level(db))
        return false;
    QV::media::Encoding encoding;
    return ReadEncoding(line.args, encoding) &&
           AddMedia(line.File(), a, Howl(low, high, seconds, Amplitude(db), ID(a)), encoding);
}

// The words of a list to the end of the line, and its encoding: ADPCM, or 16-bit PCM when the
// list is followed by "pcm" as the line's last word.
bool ReadList(std::istringstream& args, std::vector<std::string>& items, QV::media::Encoding& encoding) {
    // Items before "pcm" are kept; any word after it makes the list fail, so "C4:1 pcm" is
    // accepted and "C4:1 pcm D4:1" is not.
    encoding = QV::media::Encoding::Adpcm;
    for (std::string word; args >> word;) {
        if (word == "pcm") {
            encoding = QV::media::Encoding::Pcm16;
            return !(args >> word);
        }
        items.push_back(word);
    }
    return true;
}

// C4, F#5, Bb3: a note's frequency in equal temperament, A4 at 440 Hz.
bool NoteHz(const std::string& name, double& hz) {
    // Semitones of each letter from A in the same octave; only capital letters and a single octave
    // digit 0 to 8 are accepted.
    static const std::map<char, int> kSteps = {{'C', -9}, {'D', -7}, {'E', -5}, {'F', -4},
                                               {'G', -2}, {'A', 0},  {'B', 2}};
    if (name.size() < 2 || !kSteps.count(name[0])) return false;
    int semitones = kSteps.at(name[0]);
    size_t at = 1;
    if (name[at] == '#' || name[at] == 'b') semitones += name[at++] == '#' ? 1 : -1;
    if (at + 1 != name.size() || name[at] < '0' || name[at] > '8') return false;
    semitones += 12 * (name[at] - '4');
    // F#5 gives -4 + 1 + 12 = 9 semitones, 440 * 2^(9/12) ≈ 740 Hz; C4 gives -9, about 261.6 Hz.
    hz = 440.0 * std::exp2(semitones / 12.0);
    return true;
}

// <Note>[+<Note>...]:<beats>, or r:<beats> for a rest.
bool ReadNote(const std::string& word, Note& note) {
    // The last colon splits the beats (above 0, at most 64) from the pitch part; a rest "r:2" sets
    // beats and leaves hz empty.
    const size_t colon = word.rfind(':');
    float beats;
    if (colon == std::string::npos || !Number(word.substr(colon + 1), beats) || !(beats > 0.0f && beats <= 64.0f))
        return false;
    note.beats = beats;
    if (word.compare(0, colon, "r") == 0) return true;
    // A leading or trailing '+' or an empty pitch part is refused; "C4+E4+G4:1" gives three
    // frequencies sounding together.
    if (colon == 0 || word[0] == '+' || word[colon - 1] == '+') return false;
    for (const std::string& name : Split(word.substr(0, colon), '+')) {
        double hz;
        if (!NoteHz(name, hz)) return false;
        note.hz.push_back(hz);
    }
    return !note.hz.empty();
}

// notes <Name> <voice> <bpm> <beats> <dB> <Note>... [pcm]: the line's length beats*60/bpm must be
// at most 30 s, e.g. 16 beats at 120 bpm is 8 s; each word fills the note at its own position.
bool NotesVerb(Line& line) {
    static const std::map<std::string, Voice> kVoices = {
        {"pluck", Voice::Pluck}, {"bell", Voice::Bell}, {"pad", Voice::Pad},      {"bass", Voice::Bass},
        {"flute", Voice::Flute}, {"reed", Voice::Reed}, {"shaker", Voice::Shaker}};
    std::string a, voice;
    float bpm, beats, db;
    std::vector<std::string> items;
    QV::media::Encoding encoding;
    if (!(line.args >> a >> voice >> bpm >> beats >> db) || !kVoices.count(voice) || !(bpm >= 20.0f && bpm <= 400.0f) ||
        !(beats > 0.0f && beats * 60.0f / bpm <= 30.0f) || !Level(db) || !ReadList(line.args, items, encoding))
        return false;
    std::vector<Note> notes(items.size());
    for (size_t i = 0; i < items.size(); ++i)
        if (!ReadNote(items[i], notes[i])) return false;
    return !notes.empty() &&
           AddMedia(line.File(), a, Notes(kVoices.at(voice), bpm, beats, notes, Amplitude(db), line.Bank().signalRate),
                    encoding);
}

// chirp <Name> <dB> <from>:<to>:<ms>... [pcm]: sweeps of 5 to 2000 ms between 20 and 11000 Hz, 10
// s in all at most, so five 2000 ms sweeps pass and a sixth is refused.
bool ChirpVerb(Line& line) {
    std::string a;
    float db;
    std::vector<std::string> items;
    QV::media::Encoding encoding;
    if (!(line.args >> a >> db) || !Level(db) || !ReadList(line.args, items, encoding)) return false;
    std::vector<Sweep> sweeps;
    double seconds = 0.0;
    for (const std::string& word : items) {
        const std::vector<std::string> parts = Split(word, ':');
        float from, to, ms;
        if (parts.size() != 3 || !Number(parts[0], from) || !Number(parts[1], to) || !Number(parts[2], ms) ||
            !(from > 20.0f && from < 11000.0f) || !(to > 20.0f && to < 11000.0f) || !(ms >= 5.0f && ms <= 2000.0f))
            return false;
        sweeps.push_back({from, to, ms});
        seconds += ms / 1000.0;
    }
    return !sweeps.empty() && seconds <= 10.0 && AddMedia(line.File(), a, Chirps(sweeps, Amplitude(db)), encoding);
}

// signal-rate <Hz>: the chords, noises and notes after it in the bank are made at that rate.
bool SignalRateVerb(Line& line) {
    // Only lines after this one see the new rate, since each verb reads the bank's signalRate when
    // it runs.
    uint32_t rate;
    if (!(line.args >> rate) || rate < 8000 || rate > 96000) return false;
    line.Bank().signalRate = rate;
    return true;
}

// streamed <Name> | streamed-vorbis <Name>: the medium leaves the bank for a file of its own.
bool StreamedVerb(Line& line, bool vorbis) {
    // streamed must follow the line that made the medium; only an entry whose bytes pass
    // IsMediaFile is found.
    std::string name;
    if (!(line.args >> name)) return false;
    bw::BankFile& file = line.File();
    const auto media = std::find_if(file.media.begin(), file.media.end(),
                                    [&name](const bw::Media& m) { return m.id == ID(name) && IsMediaFile(m.bytes); });
    if (media == file.media.end()) return false;
    // The encoder reads 16-bit PCM.
    uint32_t size;
    // The Vorbis encoder is fed only a medium whose codec is PCM; the size out-parameter is not
    // used here.
    if (vorbis && CodecOf(file, media->id, size) != kPcmCodec) return false;
    // The medium is moved into the bank's streamed list before its emptied entry is erased, as
    // erase invalidates the iterator.
    line.Bank().streamed.push_back(std::move(*media));
    file.media.erase(media);
    if (vorbis) line.Bank().vorbis.push_back(ID(name));
    return true;
}

// prefetch <Name> <bytes>: the head of the streamed medium's finished file held in the bank.
bool PrefetchVerb(Line& line) {
    std::string name;
    size_t bytes;
    // The head is 64 bytes to 1 MiB (1048576), and the medium must already be streamed in this
    // bank and not yet prefetched.
    if (!(line.args >> name >> bytes) || bytes < 64 || bytes > (1u << 20)) return false;
    NamedBank& bank = line.Bank();
    const uint32_t id = ID(name);
    if (std::none_of(bank.streamed.begin(), bank.streamed.end(), [id](const bw::Media& m) { return m.id == id; }) ||
        std::find(bank.prefetched.begin(), bank.prefetched.end(), id) != bank.prefetched.end())
        return false;
    // With no streamed folder the line succeeds yet adds no bytes and does not mark the medium
    // prefetched.
    if (bank.streamedFolder.empty()) return true;
    // Reads up to bytes from <folder>/<decimal id>.med; a shorter or absent file leaves a shorter
    // or empty head, which must still pass IsMediaFile.
    std::ifstream in(bank.streamedFolder + "/" + std::to_string(id) + ".med", std::ios::binary);
    bw::Bytes head(bytes);
    in.read(reinterpret_cast<char*>(head.data()), static_cast<std::streamsize>(bytes));
    head.resize(static_cast<size_t>(std::max<std::streamsize>(in.gcount(), 0)));
    if (!IsMediaFile(head) || !AddMediaBytes(line.File(), id, std::move(head))) return false;
    bank.prefetched.push_back(id);
    return true;
}

}  // namespace

// Maps each verb word to its handler; streamed and streamed-vorbis share one handler, differing
// only in the Vorbis flag.
std::vector<Verb> MediaVerbs() {
    return {
        {"media", MediaVerb},
        {"tone", ToneVerb},
        {"adpcm-tone", AdpcmToneVerb},
        {"chord", ChordVerb},
        {"phrase", PhraseVerb},
        {"noise", NoiseVerb},
        {"howl", HowlVerb},
        {"notes", NotesVerb},
        {"chirp", ChirpVerb},
        {"signal-rate", SignalRateVerb},
        {"streamed", [](Line& line) { return StreamedVerb(line, false); }},
        {"streamed-vorbis", [](Line& line) { return StreamedVerb(line, true); }},
        {"prefetch", PrefetchVerb},
    };
}

}  // namespace samplebanks
