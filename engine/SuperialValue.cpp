/*
 * Implements the value-tree node. Each node holds a scalar in one 32-bit word that can be read as
 * any scalar type, and nodes can be looked up by name or tag along sibling lists. Children,
 * attributes and top-level nodes are linked into doubly linked lists whose head and tail slots
 * live in the parent or in the owning map; ListSlots finds those slots so that inserting, removing
 * and destroying keep both ends right. Nodes come from the installed block allocator when there is
 * one and remember it, so Free returns each to its source.
 */
#include "engine/SuperialValue.h"

#include <limits>
#include <new>
#include <type_traits>

#include "core/Assert.h"
#include "core/BlockAllocator.h"
#include "engine/SuperialDataMap.h"

namespace SD {

// The value word starts at zero, so an untouched node reads false, 0 and 0.0f.
SuperialValue::SuperialValue() : name_(kUnnamed) { value_.u = 0; }

// Each list is freed from its first node, and each freed node's destructor frees its own subtree
// in turn.
SuperialValue::~SuperialValue() {
    DestroyList(firstChild_);
    DestroyList(firstAttribute_);
}

bool SuperialValue::SetType(unsigned code) {
    // Any code past kSuperialFloat is refused, leaving the node unchanged.
    if (code > kSuperialFloat) return false;
    // A scalar turning into a container has its value word zeroed and starts with an empty child
    // list; a container changing to another container type keeps its children.
    if (IsContainerType(code)) {
        if (isAttribute_) return false;
        if (!IsContainer()) {
            value_.u = 0;
            firstChild_ = lastChild_ = nullptr;
        }
    } else if (IsContainer() && firstChild_) {
        return false;
    }
    type_ = code;
    return true;
}

namespace {
// A float held to the range of an integer type and rounded toward zero; not a number is 0.
template <class T>
T FloatToInteger(float f) {
    if (!(f == f)) return 0;
    // Clamping before the cast keeps out-of-range values away from the float-to-integer
    // conversion: for int32_t, 3e9f gives INT32_MAX and -3e9f gives INT32_MIN.
    if (f <= static_cast<float>(std::numeric_limits<T>::min())) return std::numeric_limits<T>::min();
    if (f >= static_cast<float>(std::numeric_limits<T>::max())) return std::numeric_limits<T>::max();
    // In range, the cast truncates toward zero: 2.9f gives 2 and -2.9f gives -2.
    return static_cast<T>(f);
}
}  // namespace

// A Float is tested as a number, so -0.0f reads false; every other type tests the raw word.
bool SuperialValue::GetBoolean() const { return type_ == kSuperialFloat ? value_.f != 0.0f : value_.u != 0; }

// Non-Float types return the word as signed, so an Integer set from 4294967295u reads -1.
int SuperialValue::GetInteger() const { return type_ == kSuperialFloat ? FloatToInteger<int32_t>(value_.f) : value_.i; }

unsigned SuperialValue::GetUnsigned() const {
    return type_ == kSuperialFloat ? FloatToInteger<uint32_t>(value_.f) : value_.u;
}

float SuperialValue::GetFloat() const {
    // Integer and Boolean convert their signed word (the unsigned 4294967295 reads -1.0f); any
    // other type returns the word's bits as a float.
    if (type_ == kSuperialInteger || type_ == kSuperialBoolean) return static_cast<float>(value_.i);
    return value_.f;
}

// Matching is exact and case-sensitive. "Array" is not matched here, so as a tag it gives Object,
// and empty or unknown tags also give Object.
unsigned SuperialValue::TypeCodeFromTag(const std::string& tag) {
    if (tag == "Float") return kSuperialFloat;
    if (tag == "Integer") return kSuperialInteger;
    if (tag == "String") return kSuperialString;
    if (tag == "Boolean") return kSuperialBoolean;
    if (tag == "Null") return kSuperialNull;
    return kSuperialObject;
}

bool SuperialValue::SetTypeName(const std::string& typeName) {
    tag_ = typeName;
    // The tag is stored before the type change, so it stays even when SetType refuses, as it does
    // for "Array" on an attribute.
    return SetType(typeName == "Array" ? unsigned(kSuperialArray) : TypeCodeFromTag(typeName));
}

bool SuperialValue::MakeObject() {
    if (isAttribute_) return false;
    return SetType(kSuperialObject);
}

template <class T>
bool SuperialValue::SetScalar(SuperialValue* node, const char* typeName, T value) {
    // The refusal comes before anything changes; an empty container is turned into the scalar
    // type.
    if (node->IsContainer() && node->firstChild_) return false;
    // The result is not checked: the name is one of the four scalar names, and a container with
    // children was already turned away above.
    node->SetTypeName(typeName);
    // A value set by code has no written text.
    node->written_.clear();
    // numberTold_ is cleared too, so a newly stored value can be reported again.
    node->numberTold_ = false;
    // The stored field depends on T: unsigned keeps its bits in u, double is narrowed to float,
    // and a string goes to text_, leaving the value word as it was; a number leaves text_ as it
    // was.
    if constexpr (std::is_same_v<T, bool>)
        node->value_.u = value ? 1 : 0;
    else if constexpr (std::is_same_v<T, int>)
        node->value_.i = value;
    else if constexpr (std::is_same_v<T, unsigned>)
        node->value_.u = value;
    else if constexpr (std::is_same_v<T, double>)
        node->value_.f = static_cast<float>(value);
    else
        node->text_ = value;
    return true;
}

bool SuperialValue::SetBoolean(bool value) { return SetScalar(this, "Boolean", value); }
bool SuperialValue::SetInteger(int value) { return SetScalar(this, "Integer", value); }
bool SuperialValue::SetInteger(unsigned value) { return SetScalar(this, "Integer", value); }
bool SuperialValue::SetFloat(double value) { return SetScalar(this, "Float", value); }
bool SuperialValue::SetString(const std::string& value) { return SetScalar(this, "String", value); }

// The setter's result is ignored, so when it refuses (a container with children), the name and tag
// still change while the type and value stay.
void SuperialValue::Assign(bool value, const std::string& label, const std::string& typeName) {
    SetBoolean(value);
    name_ = label;
    tag_ = typeName;
}
void SuperialValue::Assign(double value, const std::string& label, const std::string& typeName) {
    SetFloat(value);
    name_ = label;
    tag_ = typeName;
}
void SuperialValue::Assign(float value, const std::string& label, const std::string& typeName) {
    // A float widens to double and SetFloat narrows it back, so the stored value is exactly the
    // float given.
    Assign(static_cast<double>(value), label, typeName);
}
void SuperialValue::Assign(unsigned value, const std::string& label, const std::string& typeName) {
    SetInteger(value);
    name_ = label;
    tag_ = typeName;
}
void SuperialValue::Assign(int value, const std::string& label, const std::string& typeName) {
    SetInteger(value);
    name_ = label;
    tag_ = typeName;
}
void SuperialValue::Assign(const std::string& value, const std::string& label, const std::string& typeName) {
    SetString(value);
    name_ = label;
    tag_ = typeName;
}

// Compares whole names exactly and returns the first match, so with duplicate names the earliest
// sibling from start wins; a null start finds nothing.
SuperialValue* SuperialValue::FindByName(SuperialValue* start, const std::string& name) {
    for (SuperialValue* n = start; n; n = n->next_)
        if (n->name_ == name) return n;
    return nullptr;
}

SuperialValue* SuperialValue::FindByTag(SuperialValue* start, const std::string& tag) {
    for (SuperialValue* n = start; n; n = n->next_)
        if (n->tag_ == tag) return n;
    return nullptr;
}

SuperialValue* SuperialValue::FindChildByName(const SuperialValue* node, const std::string& name) {
    return node && node->IsContainer() ? FindByName(node->firstChild_, name) : nullptr;
}

SuperialValue* SuperialValue::FindChildByTag(const SuperialValue* node, const std::string& tag) {
    return node && node->IsContainer() ? FindByTag(node->firstChild_, tag) : nullptr;
}

// Each expansion defines both lookups for one type: the first attribute of that name is converted
// by CopyValue, so an Integer attribute read as a float gives its number. The const_cast only lets
// FindByName walk the list.
#define SD_SUPERIAL_GETTERS(T)                                                                     \
    bool SuperialValue::GetAttribute(const std::string& name, T& out) const {                      \
        return GetFromList(firstAttribute_, name, out);                                            \
    }                                                                                              \
    bool SuperialValue::GetFromList(const SuperialValue* start, const std::string& name, T& out) { \
        const SuperialValue* found = FindByName(const_cast<SuperialValue*>(start), name);          \
        if (!found) return false;                                                                  \
        CopyValue(*found, out);                                                                    \
        return true;                                                                               \
    }
SD_SUPERIAL_GETTERS(bool)
SD_SUPERIAL_GETTERS(double)
SD_SUPERIAL_GETTERS(float)
SD_SUPERIAL_GETTERS(unsigned)
SD_SUPERIAL_GETTERS(int)
SD_SUPERIAL_GETTERS(std::string)
#undef SD_SUPERIAL_GETTERS

SuperialValue* SuperialValue::Allocate() {
    BlockAllocator* allocator = GlobalBlockAllocator().Installed();
    // Each block must hold a whole node, since the node is constructed in place in it.
    QV_ASSERT(!allocator || allocator->BlockSize() >= sizeof(SuperialValue),
              "the block allocator installed for the value tree holds a value node in a block");
    // A failed block is logged by the allocator; the tree then takes the node from the heap.
    void* block = allocator ? allocator->Allocate(reinterpret_cast<uintptr_t>(__builtin_return_address(0))) : nullptr;
    // A heap node keeps allocator_ null, which is how Free tells the two kinds apart.
    if (!block) return new SuperialValue;
    auto* node = new (block) SuperialValue;
    node->allocator_ = allocator;
    return node;
}

void SuperialValue::Free(SuperialValue* node) {
    BlockAllocator* allocator = node->allocator_;
    if (!allocator) {
        delete node;
        return;
    }
    // A block node is destroyed explicitly and its block returned, because delete would hand block
    // memory to the heap.
    node->~SuperialValue();
    allocator->Free(node);
}

// Links only the parent and owner; the caller puts the node into a list. An out-of-range code
// skips SetType, and a container code on an attribute is refused by SetType, so both leave the
// node Null.
SuperialValue* SuperialValue::NewNode(SuperialValue* parent, SuperialDataMap* owner, bool isAttribute, unsigned code) {
    SuperialValue* node = Allocate();
    node->parent_ = parent;
    node->owner_ = owner;
    node->isAttribute_ = isAttribute;
    if (code <= kSuperialFloat) node->SetType(code);
    return node;
}

// A child maps to its parent's child list, an attribute to its parent's attribute list, and a node
// with neither parent nor owner gets no slots. In that last case callers relink only the
// neighbours.
void SuperialValue::ListSlots(SuperialValue* node, SuperialValue**& first, SuperialValue**& last) {
    first = last = nullptr;
    if (node->isAttribute_) {
        if (!node->parent_) return;
        first = &node->parent_->firstAttribute_;
        last = &node->parent_->lastAttribute_;
    } else if (node->parent_) {
        first = &node->parent_->firstChild_;
        last = &node->parent_->lastChild_;
    } else if (node->owner_) {
        first = &node->owner_->top_;
        last = &node->owner_->topLast_;
    }
}

SuperialValue* SuperialValue::AddChild(SuperialValue* parent, unsigned code) {
    // A null or non-container parent is refused. Otherwise the node is prepended, becoming
    // firstChild_ and, in an empty list, also lastChild_.
    if (!parent || !parent->IsContainer()) return nullptr;
    SuperialValue* node = NewNode(parent, parent->owner_, false, code);
    node->next_ = parent->firstChild_;
    if (parent->firstChild_)
        parent->firstChild_->previous_ = node;
    else
        parent->lastChild_ = node;
    parent->firstChild_ = node;
    return node;
}

SuperialValue* SuperialValue::AppendChild(SuperialValue* parent, unsigned code) {
    if (!parent || !parent->IsContainer()) return nullptr;
    // An empty list goes through AddChild so that both head and tail get set.
    if (!parent->lastChild_) return AddChild(parent, code);
    // kSuperialSameType becomes Null here, so appending never copies the previous child's type.
    return InsertAfter(parent->lastChild_, code == kSuperialSameType ? kSuperialNull : code);
}

SuperialValue* SuperialValue::InsertAfter(SuperialValue* node, unsigned code) {
    if (!node) return nullptr;
    // kSuperialSameType copies node's current type. The new node shares node's parent, owner and
    // attribute flag, so it lands in the same list.
    if (code == kSuperialSameType) code = node->type_;
    SuperialValue* added = NewNode(node->parent_, node->owner_, node->isAttribute_, code);
    SuperialValue** first;
    SuperialValue** last;
    ListSlots(node, first, last);
    added->previous_ = node;
    added->next_ = node->next_;
    // When node was the tail, the tail slot moves to the new node; with no slot only the links
    // change.
    if (node->next_)
        node->next_->previous_ = added;
    else if (last)
        *last = added;
    node->next_ = added;
    return added;
}

SuperialValue* SuperialValue::AddAttribute(SuperialValue* node, unsigned code) {
    if (!node) return nullptr;
    // Prepends like AddChild, and any node, container or not, may take attributes; a container
    // code leaves the attribute Null.
    SuperialValue* added = NewNode(node, node->owner_, true, code);
    added->next_ = node->firstAttribute_;
    if (node->firstAttribute_)
        node->firstAttribute_->previous_ = added;
    else
        node->lastAttribute_ = added;
    node->firstAttribute_ = added;
    return added;
}

namespace {
SuperialValue* AppendAttribute(SuperialValue* node, const std::string& name) {
    if (!node) return nullptr;
    // Inserting after the last attribute keeps the order of addition; an empty list takes the new
    // attribute at its head. The attribute starts Null for the caller to set.
    SuperialValue* added = node->LastAttribute() ? SuperialValue::InsertAfter(node->LastAttribute(), kSuperialNull)
                                                 : SuperialValue::AddAttribute(node, kSuperialNull);
    added->SetName(name);
    return added;
}
}  // namespace

SuperialValue* SuperialValue::AddBooleanAttribute(SuperialValue* node, const std::string& name, bool value) {
    SuperialValue* a = AppendAttribute(node, name);
    if (a) a->SetBoolean(value);
    return a;
}
SuperialValue* SuperialValue::AddFloatAttribute(SuperialValue* node, const std::string& name, double value) {
    SuperialValue* a = AppendAttribute(node, name);
    if (a) a->SetFloat(value);
    return a;
}
SuperialValue* SuperialValue::AddFloatAttribute(SuperialValue* node, const std::string& name, float value) {
    return AddFloatAttribute(node, name, static_cast<double>(value));
}
SuperialValue* SuperialValue::AddIntegerAttribute(SuperialValue* node, const std::string& name, int value) {
    SuperialValue* a = AppendAttribute(node, name);
    if (a) a->SetInteger(value);
    return a;
}
SuperialValue* SuperialValue::AddIntegerAttribute(SuperialValue* node, const std::string& name, unsigned value) {
    SuperialValue* a = AppendAttribute(node, name);
    if (a) a->SetInteger(value);
    return a;
}
SuperialValue* SuperialValue::AddStringAttribute(SuperialValue* node, const std::string& name,
                                                 const std::string& value) {
    SuperialValue* a = AppendAttribute(node, name);
    if (a) a->SetString(value);
    return a;
}

SuperialValue* SuperialValue::AddChildWithTypeName(SuperialValue* node, const std::string& typeName) {
    // Unlike AppendChildWithTypeName, a Null node is not made an Object first, so AddChild refuses
    // it and this returns null.
    SuperialValue* child = AddChild(node, kSuperialNull);
    if (child) child->SetTypeName(typeName);
    return child;
}

SuperialValue* SuperialValue::AppendChildWithTypeName(SuperialValue* node, const std::string& typeName) {
    if (!node) return nullptr;
    // Only a Null non-attribute node is promoted; a scalar stays scalar and AppendChild refuses
    // it.
    if (node->type_ == kSuperialNull && !node->isAttribute_) node->MakeObject();
    SuperialValue* child = AppendChild(node, kSuperialNull);
    if (child) child->SetTypeName(typeName);
    return child;
}

// Frees one node but keeps its subtree: for siblings A, N, B where N has children c1 and c2, the
// list becomes A, c1, c2, B. The head or tail slot is updated when N was first or last.
void SuperialValue::Remove(SuperialValue* node) {
    if (!node) return;
    SuperialValue** first;
    SuperialValue** last;
    ListSlots(node, first, last);
    SuperialValue* before = node->previous_;
    SuperialValue* after = node->next_;
    // With no children the run to splice in is empty: runFirst = after and runLast = before simply
    // join the neighbours.
    SuperialValue* runFirst = after;
    SuperialValue* runLast = before;
    if (node->IsContainer() && node->firstChild_) {
        // The children take the node's place among its siblings.
        for (SuperialValue* c = node->firstChild_; c; c = c->next_) c->parent_ = node->parent_;
        runFirst = node->firstChild_;
        runLast = node->lastChild_;
        runFirst->previous_ = before;
        runLast->next_ = after;
        // Emptying the child list before Free keeps the destructor from freeing the children just
        // spliced out.
        node->firstChild_ = node->lastChild_ = nullptr;
    }
    if (before)
        before->next_ = runFirst;
    else if (first)
        *first = runFirst;
    if (after)
        after->previous_ = runLast;
    else if (last)
        *last = runLast;
    node->next_ = node->previous_ = nullptr;
    Free(node);
}

// Cuts the list just before start: the predecessor, or the head slot, stops pointing into the run,
// and the tail slot becomes the predecessor (null when start was first).
void SuperialValue::DestroyList(SuperialValue* start) {
    if (!start) return;
    SuperialValue** first;
    SuperialValue** last;
    ListSlots(start, first, last);
    SuperialValue* before = start->previous_;
    if (before)
        before->next_ = nullptr;
    else if (first)
        *first = nullptr;
    if (last) *last = before;
    while (start) {
        // next_ is read before Free destroys the node.
        SuperialValue* next = start->next_;
        Free(start);
        start = next;
    }
}

void SuperialValue::Destroy(SuperialValue* node) {
    if (!node) return;
    // An attribute is never a container, so Remove frees just it without splicing anything.
    if (node->isAttribute_)
        Remove(node);
    else
        DestroyList(node);
}

void SuperialValue::ClearChildren(SuperialValue* node) {
    if (!node) return;
    // A container keeps its type; a String's text_ is not cleared.
    if (node->IsContainer()) DestroyList(node->firstChild_);
    node->value_.u = 0;
}

void SuperialValue::CopyOwnContent(const SuperialValue& source) {
    // SetType may refuse (a container type onto an attribute), yet tag, name, value and texts are
    // still copied; links, attributes, children and numberTold_ are not.
    SetType(source.type_);
    tag_ = source.tag_;
    name_ = source.name_;
    value_ = source.value_;
    text_ = source.text_;
    written_ = source.written_;
}

SuperialValue* SuperialValue::AppendCopy(SuperialValue* parent, const SuperialValue& source) {
    SuperialValue* copy = AppendChild(parent, kSuperialNull);
    if (!copy) return nullptr;
    // The content is copied first, so a container source makes the copy a container that can take
    // the children appended below.
    copy->CopyOwnContent(source);
    for (const SuperialValue* a = source.firstAttribute_; a; a = a->next_)
        if (SuperialValue* attribute = AppendAttribute(copy, a->name_)) attribute->CopyOwnContent(*a);
    // A child copy that is refused is skipped without stopping the rest.
    for (const SuperialValue* child = source.firstChild_; child; child = child->next_) AppendCopy(copy, *child);
    return copy;
}

bool SuperialValue::SameContent(const SuperialValue* a, const SuperialValue* b) {
    // Two nulls match and a single null does not. Written text and numberTold_ are not compared.
    if (!a || !b) return a == b;
    if (a->type_ != b->type_ || a->tag_ != b->tag_ || a->name_ != b->name_) return false;
    // Strings and text compare text_; scalars compare the raw word, so 0.0f and -0.0f differ;
    // containers skip the word.
    if (a->type_ == kSuperialString || a->type_ == kSuperialText) {
        if (a->text_ != b->text_) return false;
    } else if (!a->IsContainer() && a->value_.u != b->value_.u) {
        return false;
    }
    const SuperialValue* x = a->firstAttribute_;
    const SuperialValue* y = b->firstAttribute_;
    // Attributes must match pairwise in order and number, and any node left over on either side
    // means a mismatch; children are compared the same way, recursively.
    for (; x && y; x = x->next_, y = y->next_)
        if (!SameContent(x, y)) return false;
    if (x || y) return false;
    for (x = a->firstChild_, y = b->firstChild_; x && y; x = x->next_, y = y->next_)
        if (!SameContent(x, y)) return false;
    return !x && !y;
}

}  // namespace SD
