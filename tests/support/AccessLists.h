#pragma once
// A file's access list and extended attributes as the system keeps them, set and read back
// whole: the list is one attribute whose value is a version, then each entry's kind, rights and id.
#include <sys/xattr.h>

#include <cstdint>
#include <string>
#include <vector>

namespace qvtest {

struct ListEntry {
    uint16_t kind;
    uint16_t rights;
    uint32_t id;
};
constexpr uint16_t kListOwner = 0x01, kListNamedUser = 0x02, kListGroup = 0x04, kListMask = 0x10, kListOthers = 0x20;
constexpr uint32_t kListNoId = 0xFFFFFFFF;
constexpr const char* kAccessListName = "system.posix_acl_access";

inline std::string AccessList(const std::vector<ListEntry>& entries) {
    std::string bytes;
    const auto put = [&bytes](uint32_t value, int size) {
        for (int i = 0; i < size; ++i) bytes.push_back(static_cast<char>(value >> (8 * i)));
    };
    put(2, 4);
    for (const ListEntry& entry : entries) {
        put(entry.kind, 2);
        put(entry.rights, 2);
        put(entry.id, 4);
    }
    return bytes;
}

// The attribute's value, or "(none)".
inline std::string Attribute(const std::string& path, const char* name) {
    std::string value(4096, '\0');
    const ssize_t size = lgetxattr(path.c_str(), name, value.data(), value.size());
    if (size < 0) return "(none)";
    value.resize(static_cast<size_t>(size));
    return value;
}

inline bool SetAttribute(const std::string& path, const char* name, const std::string& value) {
    return lsetxattr(path.c_str(), name, value.data(), value.size(), 0) == 0;
}

}  // namespace qvtest
