#include "tools/samplebanks/BankDescription.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <sstream>

#include "tools/samplebanks/DescriptionVerbs.h"
#include "tools/samplebanks/WholeWordNumbers.h"

namespace samplebanks {

namespace {

// Every verb but "bank", by name.
const std::map<std::string, Verb>& VerbsByName() {
    static const std::map<std::string, Verb> verbs = [] {
        std::map<std::string, Verb> all;
        for (const auto& table :
             {MediaVerbs(), HierarchyVerbs(), ActionVerbs(), EffectVerbs(), MusicVerbs(), SettingsVerbs()})
            for (const Verb& verb : table) all.emplace(verb.name, verb);
        return all;
    }();
    return verbs;
}

// bank <Name> [motion]: a motion bank's nodes may play on the pad. The name is that of the bank's
// file in the output folder, and the engine knows the bank by its ID: a name of another folder, or
// of a bank given before (in any case, or as its ID), is refused with `why`.
bool StartBank(std::istringstream& args, std::vector<NamedBank>& banks, std::string& why) {
    NamedBank bank;
    std::string kind;
    if (!(args >> bank.name) || (args >> kind && kind != "motion")) return false;
    bank.file.id = ID(bank.name);
    if (bank.name.find('/') != std::string::npos) {
        why = "the bank's file would leave the output folder";
        return false;
    }
    for (const NamedBank& before : banks)
        if (before.file.id == bank.file.id) {
            why = "bank " + before.name + " is given twice";
            return false;
        }
    bank.file.feedback = kind == "motion" ? 1 : 0;
    banks.push_back(std::move(bank));
    return true;
}

bool Apply(const std::string& verb, std::istringstream& args, std::vector<NamedBank>& banks,
           const std::string& streamedFolder, std::string& why) {
    if (verb == "bank") {
        if (!StartBank(args, banks, why)) return false;
        banks.back().streamedFolder = streamedFolder;
        return true;
    }
    const auto found = VerbsByName().find(verb);
    if (banks.empty() || found == VerbsByName().end()) return false;
    // Music nodes carry no motion bus.
    if (verb.compare(0, 6, "music-") == 0 && banks.back().file.feedback != 0) return false;
    Line line{args, banks, {}};
    if (found->second.apply(line)) return true;
    why = line.refusal;
    return false;
}

}  // namespace

bool ReadDescription(std::istream& in, std::vector<NamedBank>& banks, std::string& error,
                     const std::string& streamedFolder) {
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        // A comment starts with a word that starts with '#' (a sharp inside a note name is none).
        for (size_t hash = line.find('#'); hash != std::string::npos; hash = line.find('#', hash + 1))
            if (hash == 0 || std::isspace(static_cast<unsigned char>(line[hash - 1]))) {
                line.erase(hash);
                break;
            }
        std::istringstream args(line);
        args.imbue(WithWholeWordNumbers(args.getloc()));
        std::string verb;
        if (!(args >> verb)) continue;
        std::string why;
        if (!Apply(verb, args, banks, streamedFolder, why)) {
            error =
                "line " + std::to_string(number) + ": cannot read \"" + line + "\"" + (why.empty() ? "" : ": " + why);
            return false;
        }
        std::string rest;
        if (args >> rest) {
            error = "line " + std::to_string(number) + ": \"" + rest + "\" is more than " + verb + " takes: \"" + line +
                    "\"";
            return false;
        }
    }
    if (banks.empty()) {
        error = "describes no bank";
        return false;
    }
    return true;
}

}  // namespace samplebanks
