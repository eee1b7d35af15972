#include "engine/Name.h"

#include <cstdio>

#include "core/Logger.h"
#include "engine/DataFileScope.h"
#include "engine/GameObject.h"
#include "engine/IStream.h"

namespace {

// Whether the name is text a person can read and type: well-formed UTF-8 without control
// characters. Code and scripts find an object by its name, and the editor shows it.
bool IsReadableText(const std::string& text) {
    for (size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        if (lead < 0x20 || lead == 0x7F) return false;
        const size_t length = lead < 0x80           ? 1
                              : (lead >> 5) == 0x6  ? 2
                              : (lead >> 4) == 0xE  ? 3
                              : (lead >> 3) == 0x1E ? 4
                                                    : 0;
        if (length == 0 || (length == 2 && lead < 0xC2) || i + length > text.size()) return false;
        for (size_t k = 1; k < length; ++k)
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
        i += length;
    }
    return true;
}

// The bytes as the file holds them, those that are no readable text written as \xNN.
std::string Escaped(const std::string& text) {
    std::string out;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte < 0x7F) {
            out += c;
        } else {
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02x", byte);
            out += hex;
        }
    }
    return out;
}

}  // namespace

void Name::VSerialize(SD::IStream& stream, int) {
    stream.Serialize(name_, "Name", "String");
    if (stream.GetDirection() != SD::IStream::kRead || IsReadableText(name_)) return;
    // The object is told by its blueprint and file: the name it would be told by is this one.
    const SD::GameObject* owner = GetOwner() ? GetOwner() : SD::ReadingObjectScope::Current();
    std::string object = "an object";
    if (owner && !owner->GetBlueprintName().empty()) object += " (blueprint [" + owner->GetBlueprintName() + "])";
    if (!SD::DataFileScope::Current().empty()) object += " in [" + SD::DataFileScope::Current() + "]";
    SD_WARNING(Debug::kLogData,
               "%s: \"Name.Name\" \"%s\" holds bytes that are not readable text; it is kept as written", object.c_str(),
               Escaped(name_).c_str());
}

void Name::VInitialize(bool) {
    if (SD::GameObject* owner = GetOwner()) owner->NameObject(name_);
}

void Name::RegisterFunctions() {
    RTTI_GETTER(&Name::GetName);
    RTTI_SETTER(&Name::SetName);
}
