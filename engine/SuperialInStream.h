/*
 * Walks the tree in call order. cursor_ is the next node a value or group will take, and group_ is
 * the node whose attributes supply named values. stack_ saves both at each BeginGroup so that
 * EndGroup can resume after the group. A bound set by BoundNext applies only to the next value
 * read, whether or not that read finds a node.
 */
#pragma once
// Reads a component from a value tree by position: labels and type names are not compared.
#include <optional>
#include <utility>
#include <vector>

#include "engine/IStream.h"
#include "engine/NumberRead.h"
#include "engine/StreamOverrides.h"
#include "engine/SuperialStreamValues.h"

namespace SD {

class SuperialInStream : public IStream {
public:
    // node is the component's node: the first group entered.
    explicit SuperialInStream(SuperialValue* node) : cursor_(node) {}

    int GetDirection() const override { return kRead; }
    bool IsUpdate() const override { return false; }
    SuperialValue* GetCurrentNode() const override { return group_; }
    void BeginGroup(const char* label, const char* tag, unsigned typeCode) override;
    void EndGroup(const char* label, const char* tag, unsigned typeCode) override;
    void BoundNext(const NumberRange& range) override { bound_ = range; }
    SD_ISTREAM_FORWARD_ALL

private:
    template <class T>
    void Named(T& value, const char* name) {
        const std::optional<NumberRange> bound = TakeBound();
        // Before the first BeginGroup, group_ is null, so named values read nothing; a missing
        // attribute leaves value as it was.
        if (!group_ || !name) return;
        if (const SuperialValue* found = SuperialValue::FindByName(group_->FirstAttribute(), name))
            ReadValue(*found, value, trail_.Field(name), bound ? &*bound : nullptr);
    }
    template <class T>
    void Value(T& value, const char* label, const char*) {
        const std::optional<NumberRange> bound = TakeBound();
        const std::string field = trail_.Field(label);
        // Past the last sibling the cursor is null, so value keeps what it held and the cursor
        // does not move.
        if (!cursor_) return;
        ReadValue(*cursor_, value, field, bound ? &*bound : nullptr);
        cursor_ = cursor_->Next();
    }
    // The bound is cleared whenever it is taken, so a read that finds no node still uses it up.
    std::optional<NumberRange> TakeBound() { return std::exchange(bound_, std::nullopt); }

    FieldTrail trail_;
    std::optional<NumberRange> bound_;

    SuperialValue* cursor_;
    SuperialValue* group_ = nullptr;
    std::vector<std::pair<SuperialValue*, SuperialValue*>> stack_;
};

}  // namespace SD
