#pragma once
// The math types visited through SD::IStream: each is an Array group of unlabelled "Float"
// values in storage order, and written straight into a value tree as a node holding one
// Float child per element.
#include "core/Matrix.h"
#include "core/Quaternion.h"
#include "core/Vector.h"
#include "engine/IStream.h"

namespace SD {

class SuperialValue;

// A group of count unlabelled "Float" values under the given name and type name; each read is
// held to `range` when one is given.
void SerializeFloats(IStream& stream, float* values, int count, const char* name, const char* typeName,
                     const NumberRange* range = nullptr);

// Each member of a vector, a colour or a matrix is held to `range`, what the field can mean.
inline void SerializeVec2(IStream& stream, const char* name, Vec2& v, const NumberRange& range) {
    SerializeFloats(stream, &v.x, 2, name, "Vector2", &range);
}
inline void SerializeVec3(IStream& stream, const char* name, Vec3& v, const NumberRange& range) {
    SerializeFloats(stream, &v.x, 3, name, "Vector3", &range);
}
// A point of the world: each coordinate within the world's bounds.
inline void SerializePosition(IStream& stream, const char* name, Vec3& v) {
    SerializeVec3(stream, name, v, NumberRange::Position());
}
inline void SerializeFloat4(IStream& stream, Vec4& v, const char* name, const char* typeName,
                            const NumberRange& range) {
    SerializeFloats(stream, &v.x, 4, name, typeName, &range);
}
// Storage order w, x, y, z; each member of a rotation is -1 to 1.
inline void SerializeFloat4(IStream& stream, Quaternion& q, const char* name, const char* typeName) {
    const NumberRange unit = NumberRange::Unit();
    SerializeFloats(stream, &q.w, 4, name, typeName, &unit);
}
inline void SerializeMtx33(IStream& stream, const char* name, Mtx33& m, const NumberRange& range) {
    SerializeFloats(stream, m.m, 9, name, "Matrix3x3", &range);
}

// Gives node the name and appends one Float child per value (a Null node becomes an Array;
// false when node cannot hold children).
bool WriteFloats(SuperialValue* node, const char* name, const float* values, int count);
// The first count children of an Object or Array node as floats; false (values untouched
// from the first missing one on) when there are fewer.
bool ReadFloats(const SuperialValue* node, float* values, int count);

}  // namespace SD
