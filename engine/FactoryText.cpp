// Object text files (one object's components as words) and object hierarchy files (a tree
// of objects with their transforms), the alternative to blueprints.
#include <algorithm>
#include <cstdio>
#include <string>

#include "core/Logger.h"
#include "engine/Factory.h"
#include "engine/GameObject.h"
#include "engine/TextFileDataStream.h"
#include "platform/os/Files.h"

namespace SD {

namespace {

// Longest component name read from an object text file.
constexpr size_t kMaxWordLength = 100;

// Whether a file stands there to be read: what is there but is no regular file (a named pipe,
// which would be waited on for ever) is let through to the reading, which refuses it, saying why.
bool CanOpen(const std::string& path) {
    // The file is opened only to probe it and is closed at once; a path that exists but is not a
    // regular file still counts, so the real open reports why it fails.
    int error = 0;
    std::string notAFile;
    std::FILE* file = platform::OpenForReading(platform::NativePath(path), error, notAFile);
    if (file) std::fclose(file);
    return file || !notAFile.empty();
}

}  // namespace

GameObject* Factory_::CreateFromText(const std::string& name, GameObject* parent) {
    // For example, "Objects/Car." is followed by objectInFormat_ for an object text file or by
    // "hie" for a hierarchy file.
    const std::string base = objectPath_ + "/" + name + ".";
    Data::TextFileDataStream stream;
    GameObject* object = nullptr;
    // The object text file wins; the hierarchy file is tried only when no text file opens, and
    // when neither opens the result is null.
    if (CanOpen(base + objectInFormat_) && stream.openFile((base + objectInFormat_).c_str(), "rt")) {
        object = ReadObjectText(stream, parent);
    } else if (CanOpen(base + "hie") && stream.openFile((base + "hie").c_str(), "rt")) {
        // Only hierarchy files name further blueprints through CreateObject, so only they are
        // guarded against self-reference; the pop_back pairs with EnterCreation's push.
        if (!EnterCreation(name)) return nullptr;
        object = ReadObjectHierarchy(stream, parent);
        creating_.pop_back();
    }
    // The requested name is recorded on the result, including the root built from a hierarchy
    // file.
    if (object) object->SetBlueprintName(name);
    return object;
}

GameObject* Factory_::ReadObjectText(Data::IDataStream& stream, GameObject* parent) {
    GameObject* object = NewGameObject();
    if (!object) return nullptr;
    if (parent) parent->AttachChild(object);
    std::string word;
    while (stream.get(word)) {
        if (word.size() > kMaxWordLength) word.resize(kMaxWordLength);
        // Counts leading comment marks: "//Sprite" gives 2, ";Sprite" gives 1 and "/Sprite" gives
        // 1, leaving "Sprite" to look up in each case.
        size_t prefix = (word[0] == '/') + (word[0] == ';') + (word.size() > 1 && word[1] == '/');
        ComponentID id;
        // A word that names no component is skipped, and the next word is tried as a name.
        if (!FindComponentID(word.substr(prefix), &id)) continue;
        int version = 0;
        if (!stream.get(version)) {
            SD_WARNING(Debug::kLogData,
                       "Component [%s] in an object text file has no version; the rest of the file is skipped.",
                       word.c_str());
            break;
        }
        // Without a mark the component is added to the object; with a mark it is only read through
        // a throwaway component.
        if (prefix == 0) {
            if (Component* component = object->AddComponent(id)) component->VReadData(stream, version);
        } else if (Component* discarded = CreateComponent(id)) {
            // A commented-out entry: its data is consumed and dropped.
            discarded->VReadData(stream, version);
            DestroyComponent(discarded);
        }
    }
    return object;
}

GameObject* Factory_::ReadObjectHierarchy(Data::IDataStream& stream, GameObject* parent) {
    std::string word;
    // The first line holds the root's blueprint name, its version and its transform data; a
    // missing version stays 0.
    if (!stream.get(word)) return nullptr;
    GameObject* root = CreateObject(word.c_str(), parent);
    if (!root) return nullptr;
    int version = 0;
    stream.get(version);
    root->GetTransform().VReadData(stream, version);
    // depth is the marker count that makes a line a child of `last`; for example, root (depth 1),
    // ">A" (child of root, depth 2), ">>B" (child of A, depth 3), then ">C" climbs two parents
    // from B to the root.
    int depth = 1;
    GameObject* last = root;
    while (stream.get(word)) {
        int markers = 0;
        while (static_cast<size_t>(markers) < word.size() && word[markers] == '>' && markers < kMaxHierarchyDepth)
            ++markers;
        GameObject* above = last;
        int nextDepth = depth;
        if (markers == depth) {
            nextDepth = markers + 1;
        } else if (markers < depth) {
            // A line with no marks climbs above the root, so it becomes a sibling of the root
            // under `parent`; more marks than depth keep `above` as `last` and leave depth
            // unchanged.
            for (int up = depth - markers; up > 0 && above; --up) above = above->GetParent();
            nextDepth = markers + 1;
        }
        const std::string name = word.substr(static_cast<size_t>(markers));
        GameObject* object = CreateObject(name.c_str(), above);
        // Reset so that a line with no version reads as version 0.
        version = 0;
        stream.get(version);
        if (!object) {
            SD_WARNING(Debug::kLogData, "Couldn't create [%s] from an object hierarchy file; its line is skipped.",
                       name.c_str());
            // The transform data of a failed line is still consumed, so the next word read is the
            // next line's name; `last` and depth stay as they were.
            Transform discarded;
            discarded.VReadData(stream, version);
            continue;
        }
        object->GetTransform().VReadData(stream, version);
        last = object;
        depth = nextDepth;
    }
    return root;
}

void Factory_::WriteObjectText(GameObject* object, Data::IDataStream& stream) {
    // The per-component layout is name, version, newline, data and two newlines, matching
    // ReadObjectText's order of name, version, then VReadData.
    auto write = [this, &stream](Component* component) {
        stream.write(GetComponentName(component->VGetID()));
        stream.write(component->VGetVersion());
        stream.writeNewline();
        component->VWriteData(stream);
        stream.writeNewline();
        stream.writeNewline();
    };
    // The transform goes first under its own component name; on reading, AddComponent with ID 0
    // returns the embedded transform.
    write(&object->GetTransform());
    for (Component* component : object->GetComponents()) write(component);
}

}  // namespace SD
