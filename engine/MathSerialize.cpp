/*
 * Visits a float array as one array group of unlabelled Float values, and writes or reads one
 * directly in a value tree as a node's children, in order.
 */
#include "engine/MathSerialize.h"

#include "engine/SuperialValue.h"

namespace SD {

void SerializeFloats(IStream& stream, float* values, int count, const char* name, const char* typeName,
                     const NumberRange* range) {
    stream.BeginGroup(name, typeName, kSuperialArray);
    for (int i = 0; i < count; ++i) {
        // The bound is set again before every element because a stream holds a bound for the next
        // value only.
        if (range) stream.BoundNext(*range);
        stream.Serialize(values[i], nullptr, "Float");
    }
    stream.EndGroup(name, typeName, kSuperialArray);
}

bool WriteFloats(SuperialValue* node, const char* name, const float* values, int count) {
    if (!node) return false;
    if (node->Type() == kSuperialNull) node->SetType(kSuperialArray);
    if (!node->IsContainer()) return false;
    if (name) node->SetName(name);
    // Appended after any children the node already has.
    for (int i = 0; i < count; ++i) SuperialValue::AppendChild(node, kSuperialNull)->SetFloat(values[i]);
    return true;
}

bool ReadFloats(const SuperialValue* node, float* values, int count) {
    if (!node || !node->IsContainer()) return false;
    const SuperialValue* child = node->FirstChild();
    for (int i = 0; i < count; ++i, child = child->Next()) {
        // With count 3 and two children, values[0] and values[1] are set and false is returned;
        // extra children are ignored.
        if (!child) return false;
        values[i] = child->GetFloat();
    }
    return true;
}

}  // namespace SD
