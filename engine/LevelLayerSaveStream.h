#pragma once
// Writes one component into its element of a level-layer file. Every value the component
// visits is written, whatever its blueprint holds: a level entry read back over a fresh copy
// of the blueprint must give the component as it was saved, header flags included. The
// blueprint element is only followed alongside, for callers that look at it. A number is written
// as the reading streams will take it back (engine/NumberWrite.h).
#include <optional>
#include <utility>
#include <vector>

#include "engine/IStream.h"
#include "engine/NumberRead.h"
#include "engine/NumberWrite.h"
#include "engine/StreamOverrides.h"
#include "engine/SuperialStreamValues.h"
#include "platform/TestProbe.h"

namespace SD {

class LevelLayerSaveStream : public IStream {
public:
    // output: the element made for the component; blueprint: the component's element in the
    // object's blueprint, or null when the blueprint has none.
    LevelLayerSaveStream(SuperialValue* output, SuperialValue* blueprint)
        : output_(output), counterpart_(blueprint), group_(output) {}

    int GetDirection() const override { return kWrite; }
    bool IsUpdate() const override { return false; }
    SuperialValue* GetCurrentNode() const override { return output_; }
    // The outer group writes into the output element itself; nested groups become children.
    void BeginGroup(const char* label, const char* tag, unsigned typeCode) override;
    void EndGroup(const char* label, const char* tag, unsigned typeCode) override;
    void BoundNext(const NumberRange& range) override { bound_ = range; }
    SD_ISTREAM_FORWARD_ALL

private:
    friend struct platform::TestProbe<LevelLayerSaveStream>;

    struct State {
        SuperialValue* output;
        SuperialValue* counterpart;
        SuperialValue* group;
        ValueAdder adder;
    };

    template <class T>
    void Named(T& value, const char* name) {
        const std::optional<NumberRange> bound = TakeBound();
        if (output_ && name) AddTypedAttribute(output_, name, NumberToWrite(value, trail_.Field(name), Bound(bound)));
    }
    template <class T>
    void Value(T& value, const char* label, const char* typeName) {
        const std::optional<NumberRange> bound = TakeBound();
        const auto& written = NumberToWrite(value, trail_.Field(label), Bound(bound));
        if (label) {
            MakeReadyForChildren(output_);
            SuperialValue* node = SuperialValue::AppendChild(output_, kSuperialNull);
            if (!node) return;
            StoreLabelledValue(*node, written, label, typeName);
            return;
        }
        if (adder_ != ValueAdder::InsertAfter) MakeReadyForChildren(output_);
        SuperialValue* node = AddWith(adder_, output_);
        if (!node) return;
        StoreLabelledValue(*node, written, nullptr, typeName);
        output_ = node;
        adder_ = ValueAdder::InsertAfter;
    }
    std::optional<NumberRange> TakeBound() { return std::exchange(bound_, std::nullopt); }
    static const NumberRange* Bound(const std::optional<NumberRange>& bound) { return bound ? &*bound : nullptr; }

    FieldTrail trail_;
    std::optional<NumberRange> bound_;
    SuperialValue* output_;
    SuperialValue* counterpart_;
    // The node of the innermost group (output_ moves on along a run of unlabelled values).
    SuperialValue* group_;
    ValueAdder adder_ = ValueAdder::FirstChild;
    std::vector<State> stack_;
};

}  // namespace SD
