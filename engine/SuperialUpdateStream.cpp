/*
 * Tracks where the overlay reader stands. group_ is the node whose attributes and labelled
 * children are searched, search_ is its first child, and cursor_ is the next unlabelled child.
 * Each BeginGroup saves all three for its EndGroup.
 */
#include "engine/SuperialUpdateStream.h"

namespace SD {

namespace {
SuperialValue* FirstChildOf(SuperialValue* node) { return node && node->IsContainer() ? node->FirstChild() : nullptr; }
}  // namespace

SuperialUpdateStream::SuperialUpdateStream(SuperialValue* node)
    : search_(node), group_(node), cursor_(FirstChildOf(node)) {}

void SuperialUpdateStream::BeginGroup(const char* label, const char* tag, unsigned) {
    trail_.Enter(label, tag);
    SuperialValue* entered;
    if (label) {
        entered = SuperialValue::FindChildByName(group_, label);
    } else if (stack_.empty()) {
        // The outermost unlabelled group is the component's node itself, not one of its children.
        entered = group_;
    } else {
        entered = cursor_;
        if (cursor_) cursor_ = cursor_->Next();
    }
    // The saved cursor has already stepped past the entered child, so EndGroup resumes at the
    // following sibling.
    stack_.push_back({search_, group_, cursor_});
    group_ = entered;
    search_ = cursor_ = FirstChildOf(entered);
}

void SuperialUpdateStream::EndGroup(const char*, const char*, unsigned) {
    if (stack_.empty()) return;
    trail_.Leave();
    search_ = stack_.back().search;
    group_ = stack_.back().group;
    cursor_ = stack_.back().cursor;
    stack_.pop_back();
}

}  // namespace SD
