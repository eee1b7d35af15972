/*
 * Helpers that the description verbs share. Words splits a line's remaining words into plain
 * words, flags and key=value options, and ReadNode then applies each option to a bw::NodeBase
 * through a reader (ReadRange, ReadPan, ReadPath, ReadState, ReadCurve) that checks the text and
 * appends to the node or to the bank being written. A false return fails the line, and a bus
 * problem also leaves a message in line.refusal. The media helpers choose a sound's source by
 * looking at the banks written so far, with banks.back() taken as the current bank.
 */
#include "tools/samplebanks/DescriptionWords.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>

#include "sound/engine/SxSoundEngine.h"
#include "sound/engine/hierarchy/SxPropBundle.h"
#include "sound/engine/plugin/SxPluginTable.h"
#include "sound/engine/records/SxHircReader.h"

namespace samplebanks {

namespace {

constexpr uint32_t kAdpcmCodec = 2u << 16 | 1;
constexpr uint32_t kVorbisCodec = 4u << 16 | 1;

// The ID of the source effect of that name that a bank written so far holds, or 0.
uint32_t SourceEffectOf(const std::vector<NamedBank>& banks, const std::string& name) {
    // A record's first byte is its type and bytes 5 to 8 hold its ID. Every bank is searched, so a
    // source effect written into an earlier bank is found too.
    const uint32_t id = SourceEffectID(name);
    for (const NamedBank& bank : banks)
        for (const bw::Bytes& record : bank.file.records) {
            if (record.size() < 13 || record[0] != SX::SxHirc_FxCustom) continue;
            uint32_t recordID;
            std::memcpy(&recordID, record.data() + 5, 4);
            if (recordID == id) return id;
        }
    return 0;
}

// Node parameters a game parameter may drive, by name.
bool ParameterNumber(const std::string& name, uint32_t& number) {
    // Any other name makes ReadCurve refuse the curve.
    static const std::map<std::string, uint32_t> kNumbers = {{"volume", 0}, {"pitch", 2}, {"lpf", 3}};
    const auto found = kNumbers.find(name);
    if (found == kNumbers.end()) return false;
    number = found->second;
    return true;
}

// <min>:<max> of a property drawn afresh for each play.
bool ReadRange(uint8_t property, const std::string& text, bw::NodeBase& node) {
    float low, high;
    std::string rest;
    // Equal bounds are allowed: "2:2" gives a fixed value, while "3:-2" is refused.
    if (!Pair(text, low, rest) || !Number(rest, high) || !(low <= high)) return false;
    node.ranges.push_back(bw::RangeF(property, low, high));
    return true;
}

// path=<x>:<y>:<z>:<ms>/...: vertices in the world, the ms of each its way to the next; after
// the last it starts again from the first, for as long as the sound plays.
bool ReadPath(const std::string& text, bw::Positioning& positioning) {
    // A second path= on the same node is refused, because the vertices are already set.
    if (!positioning.vertices.empty()) return false;
    for (const std::string& vertex : Split(text, '/')) {
        const std::vector<std::string> parts = Split(vertex, ':');
        float values[4];
        for (size_t i = 0; i < 4; ++i)
            if (parts.size() != 4 || !Number(parts[i], values[i]) || !std::isfinite(values[i])) return false;
        // Durations run from 0 to 600000 ms, and coordinates lie within ±1e6.
        if (!(values[3] >= 0.0f && values[3] <= 600000.0f) || !(std::fabs(values[0]) <= 1e6f) ||
            !(std::fabs(values[1]) <= 1e6f) || !(std::fabs(values[2]) <= 1e6f))
            return false;
        positioning.vertices.push_back({values[0], values[1], values[2], static_cast<uint32_t>(values[3])});
    }
    // A single vertex is not a path.
    if (positioning.vertices.size() < 2) return false;
    constexpr uint32_t kContinuous = 2;  // one item after the other without a new play
    positioning.pathMode = kContinuous;
    positioning.looping = true;
    // The last vertex's ms is its way back to the first. For "0:0:0:500/10:0:0:1000" there are two
    // vertices, transitionMs is 1000, and one item spans both.
    positioning.transitionMs = positioning.vertices.back().durationMs;
    positioning.items = {{0, static_cast<uint32_t>(positioning.vertices.size())}};
    return true;
}

}  // namespace

uint32_t ID(const std::string& name) {
    // Only "0x" followed by exactly eight hex digits is taken literally, so "0x0000002A" gives 42.
    // Any other form, shorter hex included, is hashed by the engine.
    if (name.size() == 10 && name[0] == '0' && (name[1] == 'x' || name[1] == 'X') &&
        name.find_first_not_of("0123456789abcdefABCDEF", 2) == std::string::npos)
        return static_cast<uint32_t>(std::stoul(name.substr(2), nullptr, 16));
    return SX::SoundEngine::GetIDFromString(name.c_str());
}

bool Number(const std::string& text, float& value) {
    try {
        size_t used = 0;
        // used counts leading whitespace too, so " 1.5" is accepted while "1.5x" is not. An empty
        // or out-of-range text throws and gives false, and "inf" or "nan" fail isfinite.
        value = std::stof(text, &used);
        return used == text.size() && std::isfinite(value);
    } catch (...) {
        return false;
    }
}

bool Pair(const std::string& text, float& x, std::string& y) {
    // The split is at the first colon: "1:2:3" gives x 1 and y "2:3". An empty right side is
    // refused.
    const size_t colon = text.find(':');
    if (colon == std::string::npos || !Number(text.substr(0, colon), x)) return false;
    y = text.substr(colon + 1);
    return !y.empty();
}

std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::istringstream in(text);
    // Empty parts between separators are kept, but a trailing separator adds none: "a::b:" gives
    // "a", "", "b". An empty text gives no parts.
    for (std::string part; std::getline(in, part, separator);) parts.push_back(part);
    return parts;
}

bw::Bytes Floats(std::initializer_list<float> values) {
    bw::Writer w;
    for (float v : values) w.F32(v);
    return w.Take();
}

// Level accepts -96 to 0 dB inclusive. Amplitude turns -20 dB into 0.1 and -6 dB into about 0.501.
bool Level(float db) { return db <= 0.0f && db >= -96.0f; }
float Amplitude(float db) { return std::pow(10.0f, db / 20.0f); }

Words::Words(std::istringstream& args) {
    // A word with '=' is always an option, even "loop=1". Only those three exact words are flags.
    // Options keep their order and their duplicates.
    for (std::string word; args >> word;) {
        const size_t equals = word.find('=');
        if (equals != std::string::npos)
            options.emplace_back(word.substr(0, equals), word.substr(equals + 1));
        else if (word == "loop" || word == "env" || word == "continuous")
            flags.push_back(word);
        else
            plain.push_back(word);
    }
}

bool Words::Flag(const char* name) const { return std::find(flags.begin(), flags.end(), name) != flags.end(); }

// The first match is removed, so the options a verb takes for itself never reach ReadNode, which
// refuses any key it does not know. A duplicate key leaves its second copy behind.
bool Words::Take(const char* key, std::string& value) {
    const auto found = std::find_if(options.begin(), options.end(), [key](const auto& o) { return o.first == key; });
    if (found == options.end()) return false;
    value = found->second;
    options.erase(found);
    return true;
}

bool ReadCurve(const std::string& owner, const std::string& text, bw::RTPCCurve& curve) {
    const std::vector<std::string> parts = Split(text, ':');
    // The form is "<game parameter>:<property>:<x>:<y>..." with at least two points, so the count
    // of parts is even and at least 6, e.g. "speed:volume:0:-20:100:0".
    if (parts.size() < 6 || parts.size() % 2 != 0 || !ParameterNumber(parts[1], curve.parameter)) return false;
    curve.gameParameterID = ID(parts[0]);
    // The ID hashes the owner with the whole text, so the same curve on two owners gets two IDs.
    curve.curveID = ID(owner + "/" + text);
    for (size_t i = 2; i < parts.size(); i += 2) {
        float x, y;
        if (!Number(parts[i], x) || !Number(parts[i + 1], y)) return false;
        // x must rise strictly from point to point.
        if (!curve.points.empty() && !(x > curve.points.back().x)) return false;
        curve.points.push_back({x, y, kLinear});
    }
    return true;
}

bool ReadState(const std::string& owner, const std::string& text, std::vector<bw::StateGroupUse>& uses,
               bw::BankFile& file) {
    const std::vector<std::string> parts = Split(text, ':');
    float db;
    // The form is "<group>:<state>:<db>".
    if (parts.size() != 3 || !Number(parts[2], db)) return false;
    // The object ID includes the owner, so each owner writes its own State record even for a
    // shared group and state.
    const uint32_t group = ID(parts[0]), state = ID(parts[1]), object = ID(owner + "/" + parts[0] + "/" + parts[1]);
    file.records.push_back(bw::Record(SX::SxHirc_State, bw::StateBody(object, {bw::PropF(SX::SxProp_Volume, db)})));
    auto use =
        std::find_if(uses.begin(), uses.end(), [group](const bw::StateGroupUse& u) { return u.groupID == group; });
    // A further state of a group already used joins that group's entry.
    if (use == uses.end()) use = uses.insert(uses.end(), bw::StateGroupUse{group, 0, {}});
    use->states.emplace_back(state, object);
    return true;
}

// pan=<left-right %>[:<front-rear %>], each from -100 to 100: a sound that is not positioned,
// placed between the speakers by its panner rather than in the middle of them.
bool ReadPan(const std::string& text, bw::NodeBase& node) {
    const std::vector<std::string> parts = Split(text, ':');
    float values[2] = {0.0f, 0.0f};
    // Refused after an earlier pan, 3d or 3d-follow, since each of these sets overrideParent. For
    // the same reason a 3d after a pan is refused.
    if (parts.empty() || parts.size() > 2 || node.positioning.overrideParent) return false;
    for (size_t i = 0; i < parts.size(); ++i)
        if (!Number(parts[i], values[i]) || values[i] < -100.0f || values[i] > 100.0f) return false;
    node.positioning.overrideParent = true;
    node.positioning.flag2D = true;
    node.props.push_back(bw::PropF(SX::SxProp_PositioningValue1, values[0]));
    node.props.push_back(bw::PropF(SX::SxProp_PositioningValue2, values[1]));
    return true;
}

std::string BusRefusal(const std::vector<NamedBank>& banks, const std::string& whose, const std::string& bus,
                       uint8_t type) {
    const uint32_t busID = ID(bus);
    for (const NamedBank& bank : banks)
        for (const bw::Bytes& record : bank.file.records) {
            uint32_t id = 0;
            // The ID sits at bytes 5 to 8. The first record in bank order carrying the bus's ID
            // decides, either found with the asked type or refused.
            if (record.size() < 9) continue;
            std::memcpy(&id, record.data() + 5, 4);
            if (id != busID) continue;
            if (record[0] == type) return std::string();
            return whose + ", " + bus + ", is no " + (type == SX::SxHirc_Bus ? "audio bus" : "motion bus");
        }
    return whose + ", " + bus + ", is no bus given before it";
}

bool ReadNode(const std::string& owner, const Words& words, Line& line, bw::NodeBase& node, uint8_t busType) {
    // The nodes of a motion bank name a motion bus besides their bus.
    node.withFeedbackBus = line.File().feedback != 0;
    if (words.Flag("loop")) node.props.push_back(bw::PropI(SX::SxProp_LoopCount, 0));
    // Options run in their order on the line. A key whose value fails its check falls through to
    // the last branch and fails the line, e.g. lpf=150.
    for (const auto& [key, value] : words.options) {
        float number;
        if (key == "parent") {
            node.parentID = ID(value);
        } else if (key == "bus") {
            line.refusal = BusRefusal(line.banks, "the bus of " + owner, value, busType);
            if (!line.refusal.empty()) return false;
            node.busID = ID(value);
        } else if (key == "db" && Number(value, number)) {
            node.props.push_back(bw::PropF(SX::SxProp_Volume, number));
        } else if (key == "lfe" && Number(value, number) && number >= -96.0f && number <= 0.0f) {
            node.props.push_back(bw::PropF(SX::SxProp_LFE, number));
        } else if (key == "pitch" && Number(value, number)) {
            node.props.push_back(bw::PropF(SX::SxProp_Pitch, number));
        } else if (key == "lpf" && Number(value, number) && number >= 0.0f && number <= 100.0f) {
            node.props.push_back(bw::PropF(SX::SxProp_LPF, number));
        } else if (key == "pitch-range") {
            if (!ReadRange(SX::SxProp_Pitch, value, node)) return false;
        } else if (key == "db-range") {
            if (!ReadRange(SX::SxProp_Volume, value, node)) return false;
        } else if (key == "max" && Number(value, number) && number >= 1.0f && number <= 1000.0f) {
            // At most that many on one game object; a further play is refused.
            node.advanced.overrideLimit = true;
            node.advanced.globalLimit = false;
            node.advanced.killNewest = true;
            // The count is truncated, so max=2.9 gives 2.
            node.advanced.maxInstances = static_cast<uint16_t>(number);
        } else if (key == "effect" && node.effects.size() < 4) {
            node.overrideEffects = true;
            // A fifth effect= falls to the last branch and fails. Each slot number is the effect's
            // position.
            node.effects.push_back({static_cast<uint8_t>(node.effects.size()), ID(value), 1});
        } else if (key == "pan") {
            if (!ReadPan(value, node)) return false;
        } else if (key == "3d" || key == "3d-follow") {
            // A 3d after a pan or after another 3d fails.
            if (node.positioning.overrideParent) return false;
            node.positioning.overrideParent = true;
            node.positioning.is3D = true;
            // 3d-follow: at the game object, read on every frame, its front turning the cone.
            node.positioning.type = key == "3d" ? 1 : 3;
            node.positioning.follow = key == "3d-follow";
            node.positioning.attenuationID = ID(value);
        } else if (key == "path") {
            if (!ReadPath(value, node.positioning)) return false;
        } else if (key == "state") {
            if (!ReadState(owner, value, node.stateGroups, line.File())) return false;
        } else if (key == "rtpc") {
            bw::RTPCCurve curve;
            if (!ReadCurve(owner, value, curve)) return false;
            node.rtpcs.push_back(std::move(curve));
        } else {
            return false;
        }
    }
    // A path is heard through an attenuation: 3d= names it.
    if (!node.positioning.vertices.empty()) {
        // This is checked after all options, so path= may come before or after 3d=, but only plain
        // 3d is allowed with it.
        if (!node.positioning.is3D || node.positioning.follow) return false;
        node.positioning.type = 2;
    }
    return true;
}

bool IsMediaFile(const bw::Bytes& data) {
    // Only the "RIFF" tag and a length of at least 12 bytes are checked.
    return data.size() >= 12 && std::equal(data.begin(), data.begin() + 4, "RIFF");
}

uint32_t CodecOf(const bw::BankFile& file, uint32_t mediaID, uint32_t& size) {
    for (const auto& media : file.media)
        if (media.id == mediaID && IsMediaFile(media.bytes)) {
            size = static_cast<uint32_t>(media.bytes.size());
            // The WAVE format tag 2 is ADPCM, the others PCM.
            return media.bytes.size() > 21 && media.bytes[20] == 2 && media.bytes[21] == 0 ? kAdpcmCodec : kPcmCodec;
        }
    // Media that is absent or not RIFF gives size 0 and plug-in 1.
    size = 0;
    return 1;
}

// A synthesised source is a custom effect that a sound names in place of its plug-in, so its ID
// carries the source plug-in type in its low bits.
uint32_t SourceEffectID(const std::string& name) { return (ID(name) & ~15u) | SX::SxPluginType_Source; }

bw::Source MediaSource(const std::vector<NamedBank>& banks, const std::string& name) {
    // Media and streams are looked up only in the current bank, while source effects are looked up
    // in every bank.
    const NamedBank& bank = banks.back();
    bw::Source source;
    source.mediaID = ID(name);
    source.pluginID = CodecOf(bank.file, source.mediaID, source.size);
    // A source effect of the same name replaces the codec, and a stream below replaces both.
    if (const uint32_t effect = SourceEffectOf(banks, name)) source.pluginID = effect;
    for (const auto& media : bank.streamed)
        if (media.id == source.mediaID) {
            bw::BankFile holder;
            // The streamed media is wrapped in a temporary file so CodecOf can read its header.
            holder.media = {media};
            source.pluginID = CodecOf(holder, media.id, source.size);
            if (std::find(bank.vorbis.begin(), bank.vorbis.end(), media.id) != bank.vorbis.end())
                source.pluginID = kVorbisCodec;
            source.size = 0;
            source.streamType = 1;
            source.fileID = media.id;
            // A prefetched one starts from the head the bank holds of its file.
            if (std::find(bank.prefetched.begin(), bank.prefetched.end(), media.id) != bank.prefetched.end()) {
                // Only the size of the head is wanted; the stream's codec is kept. If the bank
                // holds no head, the size stays 0.
                CodecOf(bank.file, media.id, source.size);
                source.streamType = 2;
            }
        }
    return source;
}

bool AddMediaBytes(bw::BankFile& file, uint32_t id, bw::Bytes bytes) {
    // The limit counts every media in the bank plus the new bytes; over it, nothing is added.
    size_t total = bytes.size();
    for (const auto& media : file.media) total += media.bytes.size();
    if (total > kMostMediaBytes) return false;
    file.media.push_back({id, std::move(bytes)});
    return true;
}

bool AddMedia(bw::BankFile& file, const std::string& name, const QV::media::Signal& signal,
              QV::media::Encoding encoding) {
    return AddMediaBytes(file, ID(name), QV::media::Build(signal, encoding));
}

bool ReadEncoding(std::istringstream& args, QV::media::Encoding& encoding) {
    std::string word;
    // No word gives ADPCM. Exactly "pcm" with nothing after it gives Pcm16, and any other word,
    // such as "adpcm", fails.
    encoding = QV::media::Encoding::Adpcm;
    if (!(args >> word)) return true;
    encoding = QV::media::Encoding::Pcm16;
    return word == "pcm" && !(args >> word);
}

}  // namespace samplebanks
