/*
 * Opens and closes group nodes for the writer: a group is appended under the cursor and becomes
 * both cursor and group until its EndGroup restores the saved state.
 */
#include "engine/SuperialOutStream.h"

namespace SD {

void SuperialOutStream::BeginGroup(const char* label, const char* tag, unsigned typeCode) {
    trail_.Enter(label, tag);
    MakeReadyForChildren(cursor_);
    SuperialValue* node = SuperialValue::AppendChild(cursor_, typeCode);
    stack_.push_back({ValueAdder::Append, cursor_, group_});
    adder_ = ValueAdder::FirstChild;
    cursor_ = group_ = node;
    // When the append is refused, cursor and group stay null until the matching EndGroup.
    if (!node) return;
    if (label) node->SetName(label);
    if (tag) node->SetTag(tag);
}

void SuperialOutStream::EndGroup(const char*, const char*, unsigned) {
    if (stack_.empty()) return;
    trail_.Leave();
    adder_ = stack_.back().adder;
    cursor_ = stack_.back().cursor;
    group_ = stack_.back().group;
    stack_.pop_back();
}

}  // namespace SD
