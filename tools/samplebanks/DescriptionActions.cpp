// The verbs that write events of several kinds of action and dialogue events: what a game
// change posts beside its plays (mutes, triggers, breaks, states, game parameters, effect
// bypasses, seeks and whether a node follows its states, with delays and fades), and the lines a
// dialogue event chooses by the value of a state group.
#include <algorithm>
#include <cmath>

#include "sound/engine/hierarchy/SxPropBundle.h"
#include "sound/engine/records/SxHircReader.h"
#include "tools/samplebanks/DescriptionVerbs.h"

namespace samplebanks {

namespace {

constexpr uint16_t kPlay = 0x0403;
constexpr uint16_t kMute = 0x0602;     // on every object
constexpr uint16_t kUnmute = 0x0702;   // on every object
constexpr uint16_t kBreak = 0x1C03;    // what plays on the posting object
constexpr uint16_t kTrigger = 0x1D03;  // for the posting object
constexpr uint16_t kSetState = 0x1204;
constexpr uint16_t kSetParameter = 0x1302;    // on the global object
constexpr uint16_t kResetParameter = 0x1402;  // on the global object
constexpr uint16_t kBypass = 0x1A02;          // on every object
constexpr uint16_t kResetBypass = 0x1B02;     // on every object
constexpr uint16_t kSeek = 0x1E03;            // what plays on the posting object
constexpr uint16_t kUseState = 0x1002;
constexpr uint16_t kUnuseState = 0x1102;
constexpr uint16_t kSetSwitch = 0x1901;  // on the posting object
// The low byte of a stop, pause, resume or property action: its scope.
constexpr uint8_t kOneNode = 0x02;    // the target, on every object
constexpr uint8_t kAll = 0x04;        // everything, on every object
constexpr uint8_t kAllExcept = 0x08;  // everything but the targets, on every object
constexpr uint8_t kAbsolute = 1;      // the value set as it stands
constexpr uint8_t kOffset = 2;        // the value added to the node's own
constexpr uint8_t kMasterResume = 1;  // a resume that lifts every pause at once
constexpr uint8_t kPauseResumes = 1;  // a pause that holds the resumes waiting to happen too
// The kind bytes of the stop, pause and resume actions.
uint8_t ActiveKind(const std::string& kind) { return kind == "stop" ? 0x01 : kind == "pause" ? 0x02 : 0x03; }
// The kind bytes of setting a property; the reset's is one more.
uint8_t PropertyKind(const std::string& property) {
    return property == "pitch" ? 0x08 : property == "volume" ? 0x0A : property == "lfe" ? 0x0C : 0x0E;
}
bool IsProperty(const std::string& property) {
    return property == "pitch" || property == "volume" || property == "lfe" || property == "lpf";
}
// A property's value: cents, dB or a low-pass from 0 to 100.
bool PropertyValue(const std::string& property, const std::string& text, float& value) {
    if (!Number(text, value) || !std::isfinite(value)) return false;
    if (property == "pitch") return value >= -2400.0f && value <= 2400.0f;
    if (property == "lpf") return value >= 0.0f && value <= 100.0f;
    return value >= -96.0f && value <= 24.0f;
}
constexpr int kEffectSlots = 4;

// A time in ms for an action's delay or fade: 0 to a minute, whole.
bool Milliseconds(const std::string& text, int32_t& ms) {
    float value;
    if (!Number(text, value) || !(value >= 0.0f && value <= 60000.0f) || value != std::floor(value)) return false;
    ms = static_cast<int32_t>(value);
    return true;
}

// One action <kind>:<args>[@<delay ms>] of an event, written under its own ID.
bool ReadAction(Line& line, const std::string& event, size_t index, const std::string& word, uint32_t& id) {
    const size_t at = word.find('@');
    std::vector<bw::Prop> props;
    if (at != std::string::npos) {
        int32_t delay;
        if (!Milliseconds(word.substr(at + 1), delay)) return false;
        props.push_back(bw::PropI(SX::SxProp_DelayTime, delay));
    }
    const std::vector<std::string> parts = Split(word.substr(0, at), ':');
    const std::string& kind = parts[0];
    uint16_t type;
    uint32_t target = 0;
    bw::Bytes params;
    // The fade of a game parameter's change, the last part when there is one past the value.
    const auto fade = [&](size_t part) {
        int32_t ms = 0;
        if (parts.size() > part + 1 || (parts.size() == part + 1 && !Milliseconds(parts[part], ms))) return false;
        if (ms > 0) props.push_back(bw::PropI(SX::SxProp_TransitionTime, ms));
        return true;
    };
    float value;
    int32_t ms;
    const size_t dash = kind.find('-');
    const std::string verb = kind.substr(0, dash), property = dash == std::string::npos ? "" : kind.substr(dash + 1);
    if ((kind == "stop" || kind == "pause" || kind == "resume") && parts.size() >= 2 && !parts[1].empty() && fade(2)) {
        type = static_cast<uint16_t>(ActiveKind(kind) << 8 | kOneNode);
        target = ID(parts[1]);
        params = kind == "stop" ? bw::ActiveParams(kLinear, {})
                                : bw::ActiveParams(kLinear, kind == "pause" ? kPauseResumes : 0, {});
    } else if ((kind == "stop-all-except" || kind == "pause-all-except" || kind == "resume-all-except") &&
               parts.size() >= 2 && !parts[1].empty() && fade(2)) {
        std::vector<uint32_t> exceptions;
        for (const std::string& name : Split(parts[1], '+')) {
            if (name.empty()) return false;
            exceptions.push_back(ID(name));
        }
        type = static_cast<uint16_t>(ActiveKind(verb) << 8 | kAllExcept);
        params = verb == "stop"
                     ? bw::ActiveParams(kLinear, exceptions)
                     : bw::ActiveParams(kLinear, verb == "pause" ? kPauseResumes : kMasterResume, exceptions);
    } else if ((kind == "stop-all" || kind == "pause-all" || kind == "resume-all") && fade(1)) {
        type = static_cast<uint16_t>(ActiveKind(verb) << 8 | kAll);
        params = verb == "stop" ? bw::ActiveParams(kLinear, {})
                                : bw::ActiveParams(kLinear, verb == "pause" ? kPauseResumes : kMasterResume, {});
    } else if (verb == "set" && IsProperty(property) && parts.size() >= 3 && !parts[1].empty() &&
               PropertyValue(property, parts[2], value) && fade(3)) {
        type = static_cast<uint16_t>(PropertyKind(property) << 8 | kOneNode);
        target = ID(parts[1]);
        params = bw::SetValueParams(kLinear, kOffset, value, 0.0f, 0.0f, {});
    } else if (verb == "reset" && IsProperty(property) && parts.size() >= 2 && !parts[1].empty() && fade(2)) {
        type = static_cast<uint16_t>((PropertyKind(property) + 1) << 8 | kOneNode);
        target = ID(parts[1]);
        params = bw::SetValueParams(kLinear, 0, 0.0f, 0.0f, 0.0f, {});
    } else if (kind == "set-switch" && parts.size() == 3 && !parts[1].empty() && !parts[2].empty()) {
        type = kSetSwitch;
        params = bw::GroupValueParams(ID(parts[1]), ID(parts[2]));
    } else if (kind == "play" && parts.size() == 2 && !parts[1].empty()) {
        type = kPlay;
        target = ID(parts[1]);
        params = bw::PlayParams(kLinear, line.File().id);
    } else if ((kind == "mute" || kind == "unmute") && parts.size() >= 2 && !parts[1].empty() && fade(2)) {
        type = kind == "mute" ? kMute : kUnmute;
        target = ID(parts[1]);
        params = bw::MuteParams(kLinear, {});
    } else if ((kind == "trigger" || kind == "break") && parts.size() == 2 && !parts[1].empty()) {
        type = kind == "trigger" ? kTrigger : kBreak;
        target = ID(parts[1]);
    } else if (kind == "set-state" && parts.size() == 3 && !parts[1].empty() && !parts[2].empty()) {
        type = kSetState;
        params = bw::GroupValueParams(ID(parts[1]), ID(parts[2]));
    } else if (kind == "set-parameter" && parts.size() >= 3 && Number(parts[2], value) && std::isfinite(value) &&
               fade(3)) {
        type = kSetParameter;
        target = ID(parts[1]);
        params = bw::SetValueParams(kLinear, kAbsolute, value, 0.0f, 0.0f, {});
    } else if (kind == "reset-parameter" && parts.size() >= 2 && fade(2)) {
        type = kResetParameter;
        target = ID(parts[1]);
        params = bw::SetValueParams(kLinear, 0, 0.0f, 0.0f, 0.0f, {});
    } else if ((kind == "bypass" || kind == "unbypass" || kind == "reset-bypass") && parts.size() == 3 &&
               !parts[1].empty() && Number(parts[2], value) && value >= 0.0f && value < kEffectSlots &&
               value == std::floor(value)) {
        type = kind == "reset-bypass" ? kResetBypass : kBypass;
        target = ID(parts[1]);
        params = bw::BypassParams(kind == "bypass", static_cast<uint8_t>(1u << static_cast<int>(value)), {});
    } else if (kind == "seek" && parts.size() == 3 && !parts[1].empty() && Milliseconds(parts[2], ms)) {
        type = kSeek;
        target = ID(parts[1]);
        params = bw::SeekParams(false, static_cast<float>(ms), 0.0f, 0.0f, false, {});
    } else if ((kind == "use-state" || kind == "unuse-state") && parts.size() == 2 && !parts[1].empty()) {
        type = kind == "use-state" ? kUseState : kUnuseState;
        target = ID(parts[1]);
    } else {
        return false;
    }
    id = ID(event + "." + std::to_string(index));
    line.File().records.push_back(bw::Record(SX::SxHirc_Action, bw::ActionBody(id, type, target, props, {}, params)));
    return true;
}

// actions <Event> <action>...: each action one of
//   play:<Target>  mute:<Target>[:<fade ms>]  unmute:<Target>[:<fade ms>]  trigger:<Trigger>
//   break:<Target>  set-state:<Group>:<State>  set-parameter:<Parameter>:<value>[:<fade ms>]
//   reset-parameter:<Parameter>[:<fade ms>]  bypass:<Target>:<slot 0-3>
//   reset-bypass:<Target>:<slot 0-3>  seek:<Target>:<ms>  use-state:<Target>
//   unuse-state:<Target>  stop|pause|resume:<Target>[:<fade ms>]
//   stop|pause|resume-all[:<fade ms>]
//   stop|pause|resume-all-except:<Target>[+<Target>...][:<fade ms>]
//   set-pitch|set-volume|set-lfe|set-lpf:<Target>:<value>[:<fade ms>]
//   reset-pitch|reset-volume|reset-lfe|reset-lpf:<Target>[:<fade ms>]  unbypass:<Target>:<slot 0-3>
//   set-switch:<Group>:<Switch>
// with @<ms> after it to delay it; mutes, bypasses, stops, pauses, resumes, properties and game
// parameters reach every object, a trigger, a break, a seek and a switch the object the event is
// posted on, and whether a node follows its states holds for the node. A property's value (cents,
// dB, or a low-pass of 0 to 100) is added to the node's own.
bool ActionsVerb(Line& line) {
    std::string event;
    if (!(line.args >> event)) return false;
    std::vector<uint32_t> actions;
    for (std::string word; line.args >> word;) {
        uint32_t id;
        if (!ReadAction(line, event, actions.size(), word, id)) return false;
        actions.push_back(id);
    }
    if (actions.empty()) return false;
    line.File().records.push_back(bw::Record(SX::SxHirc_Event, bw::EventBody(ID(event), actions)));
    return true;
}

// dialogue <Name> <Group> <State>:<Node>...: a dialogue event of one argument, the state group,
// that finds the node of the state asked for (best match, always).
bool DialogueVerb(Line& line) {
    std::string name, group;
    if (!(line.args >> name >> group)) return false;
    std::vector<std::pair<uint32_t, uint32_t>> lines;  // {state, node}
    for (std::string word; line.args >> word;) {
        const size_t colon = word.find(':');
        if (colon == std::string::npos || colon == 0 || colon + 1 == word.size()) return false;
        lines.emplace_back(ID(word.substr(0, colon)), ID(word.substr(colon + 1)));
    }
    std::sort(lines.begin(), lines.end());
    if (lines.empty() || lines.size() > 0xFFFF ||
        std::adjacent_find(lines.begin(), lines.end(),
                           [](const auto& a, const auto& b) { return a.first == b.first; }) != lines.end())
        return false;
    // The root's children are the states' leaves, sorted by key as the tree is searched.
    constexpr uint16_t kWeight = 50, kCertain = 100;
    bw::Writer tree;
    tree.U32(0).U32(static_cast<uint32_t>(lines.size()) << 16 | 1).U16(kWeight).U16(kCertain);
    for (const auto& [state, node] : lines) tree.U32(state).U32(node).U16(kWeight).U16(kCertain);
    constexpr uint8_t kBestMatch = 0;
    line.File().records.push_back(
        bw::Record(SX::SxHirc_Dialogue, bw::DialogueBody(ID(name), {ID(group)}, kCertain, kBestMatch, tree.Take())));
    return true;
}

}  // namespace

std::vector<Verb> ActionVerbs() {
    return {
        {"actions", ActionsVerb},
        {"dialogue", DialogueVerb},
    };
}

}  // namespace samplebanks
