#pragma once
// Overlays a value tree on a component that already holds values: labelled fields are found
// by name, in any order, and fields the data does not mention keep their values.
#include <optional>
#include <utility>
#include <vector>

#include "engine/IStream.h"
#include "engine/NumberRead.h"
#include "engine/StreamOverrides.h"
#include "engine/SuperialStreamValues.h"

namespace SD {

class SuperialUpdateStream : public IStream {
public:
    // node is the component's node; its attributes hold the named values and its children
    // the labelled ones.
    explicit SuperialUpdateStream(SuperialValue* node);

    int GetDirection() const override { return kRead; }
    bool IsUpdate() const override { return true; }
    SuperialValue* GetCurrentNode() const override { return search_; }
    // A labelled group is the child of that name of the current group; an unlabelled one is
    // the component's node at the outer level and the next positional child inside it.
    void BeginGroup(const char* label, const char* tag, unsigned typeCode) override;
    void EndGroup(const char* label, const char* tag, unsigned typeCode) override;
    void BoundNext(const NumberRange& range) override { bound_ = range; }
    SD_ISTREAM_FORWARD_ALL

private:
    struct State {
        SuperialValue* search;
        SuperialValue* group;
        SuperialValue* cursor;
    };

    template <class T>
    void Named(T& value, const char* name) {
        const std::optional<NumberRange> bound = TakeBound();
        if (!group_ || !name) return;
        if (const SuperialValue* found = SuperialValue::FindByName(group_->FirstAttribute(), name))
            ReadValue(*found, value, trail_.Field(name), bound ? &*bound : nullptr);
    }
    template <class T>
    void Value(T& value, const char* label, const char*) {
        const std::optional<NumberRange> bound = TakeBound();
        const std::string field = trail_.Field(label);
        if (!search_) return;
        if (label) {
            if (SuperialValue* found = SuperialValue::FindByName(search_, label))
                ReadValue(*found, value, field, bound ? &*bound : nullptr);
        } else if (cursor_) {
            ReadValue(*cursor_, value, field, bound ? &*bound : nullptr);
            cursor_ = cursor_->Next();
        }
    }
    std::optional<NumberRange> TakeBound() { return std::exchange(bound_, std::nullopt); }

    FieldTrail trail_;
    std::optional<NumberRange> bound_;

    SuperialValue* search_;
    SuperialValue* group_;
    SuperialValue* cursor_;
    std::vector<State> stack_;
};

}  // namespace SD
