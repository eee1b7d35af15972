#pragma once
// The data file whose values are being read into objects (a blueprint file, a level layer
// file), so that a component refusing a value can name the file beside its object; or being
// written, so that a number the reader would refuse is told as the reader tells it. Scopes nest:
// a level file's object is made from its blueprint's file first, then the level's values are
// read over it. Objects are made on the main thread only; the scopes are the thread's own.
#include <string>

namespace SD {

class Component;
class GameObject;

class DataFileScope {
public:
    explicit DataFileScope(const std::string& path);
    ~DataFileScope();
    DataFileScope(const DataFileScope&) = delete;
    DataFileScope& operator=(const DataFileScope&) = delete;

    // The innermost file being read; empty when none is.
    static const std::string& Current();
};

// The object whose components are being read (or written): a component is given its owner only when
// the object is initialised, after its data has been read. `nameInData` is the name its data gives
// it (a level object's Name component), which the object takes only once its components are read: a
// line about an earlier component names the object by it.
class ReadingObjectScope {
public:
    explicit ReadingObjectScope(const GameObject& object, const std::string& nameInData = std::string());
    ~ReadingObjectScope();
    ReadingObjectScope(const ReadingObjectScope&) = delete;
    ReadingObjectScope& operator=(const ReadingObjectScope&) = delete;

    // The innermost object being read; null when none is.
    static const GameObject* Current();
    // The name of `object`: its own, or the one its data gives it while it is being read.
    static std::string NameOf(const GameObject& object);
};

// The name of the component's owner (or of the object being read) for a line about it; an
// object without a name is named by its blueprint, "(unnamed, blueprint B)", never left blank.
std::string OwnerName(const Component& component);

// "object [Name] (blueprint [B]) in [file]": the owner (or the object being read) by its name
// when it has one, its blueprint, and the file being read when there is one; when none is,
// "... from [file]", the file that holds its blueprint.
std::string DescribeOwner(const Component& component);

}  // namespace SD
