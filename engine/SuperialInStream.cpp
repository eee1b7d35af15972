/*
 * Enters and leaves groups for the positional reader: entering saves the cursor and group, and
 * leaving restores them and steps past the group's node.
 */
#include "engine/SuperialInStream.h"

namespace SD {

void SuperialInStream::BeginGroup(const char* label, const char* tag, unsigned) {
    trail_.Enter(label, tag);
    stack_.emplace_back(cursor_, group_);
    group_ = cursor_;
    cursor_ = cursor_ && cursor_->IsContainer() ? cursor_->FirstChild() : nullptr;
}

void SuperialInStream::EndGroup(const char*, const char*, unsigned) {
    // An EndGroup with no matching BeginGroup is ignored.
    if (stack_.empty()) return;
    trail_.Leave();
    cursor_ = stack_.back().first;
    group_ = stack_.back().second;
    stack_.pop_back();
    if (cursor_) cursor_ = cursor_->Next();
}

}  // namespace SD
