#pragma once
// Writes a component into a value tree: groups become child nodes, labelled values named
// children, unlabelled values an ordered run of unnamed children, named values attributes. A
// number is written as the reading streams will take it back (engine/NumberWrite.h).
#include <optional>
#include <utility>
#include <vector>

#include "engine/IStream.h"
#include "engine/NumberRead.h"
#include "engine/NumberWrite.h"
#include "engine/StreamOverrides.h"
#include "engine/SuperialStreamValues.h"

namespace SD {

class SuperialOutStream : public IStream {
public:
    // The component's group is appended under node (a Null node first becomes an Object).
    explicit SuperialOutStream(SuperialValue* node) : cursor_(node), group_(node) {}

    int GetDirection() const override { return kWrite; }
    bool IsUpdate() const override { return false; }
    SuperialValue* GetCurrentNode() const override { return group_; }
    void BeginGroup(const char* label, const char* tag, unsigned typeCode) override;
    void EndGroup(const char* label, const char* tag, unsigned typeCode) override;
    void BoundNext(const NumberRange& range) override { bound_ = range; }
    SD_ISTREAM_FORWARD_ALL

private:
    struct State {
        ValueAdder adder;
        SuperialValue* cursor;
        SuperialValue* group;
    };

    template <class T>
    void Named(T& value, const char* name) {
        const std::optional<NumberRange> bound = TakeBound();
        if (cursor_ && name) AddTypedAttribute(cursor_, name, NumberToWrite(value, trail_.Field(name), Bound(bound)));
    }
    template <class T>
    void Value(T& value, const char* label, const char* typeName) {
        const std::optional<NumberRange> bound = TakeBound();
        const auto& written = NumberToWrite(value, trail_.Field(label), Bound(bound));
        if (label) {
            MakeReadyForChildren(group_);
            if (SuperialValue* node = SuperialValue::AppendChild(group_, kSuperialNull))
                StoreLabelledValue(*node, written, label, typeName);
            return;
        }
        if (adder_ != ValueAdder::InsertAfter) MakeReadyForChildren(cursor_);
        SuperialValue* node = AddWith(adder_, cursor_);
        if (!node) return;
        StoreLabelledValue(*node, written, nullptr, typeName);
        cursor_ = node;
        adder_ = ValueAdder::InsertAfter;
    }

    std::optional<NumberRange> TakeBound() { return std::exchange(bound_, std::nullopt); }
    static const NumberRange* Bound(const std::optional<NumberRange>& bound) { return bound ? &*bound : nullptr; }

    FieldTrail trail_;
    std::optional<NumberRange> bound_;
    ValueAdder adder_ = ValueAdder::FirstChild;
    SuperialValue* cursor_;
    SuperialValue* group_;
    std::vector<State> stack_;
};

}  // namespace SD
