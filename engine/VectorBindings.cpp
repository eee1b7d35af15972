// The script classes Vec2, Vec3 and Vec4.
#include <lua.hpp>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <new>

#include "engine/LuaState.h"
#include "engine/MathBindings.h"
#include "engine/ScriptBuiltins.h"
#include "engine/ScriptNumber.h"
#include "engine/ScriptValue.h"

namespace SD {
namespace {

// Each specialization supplies what the shared templates read: kCount bounds every component loop,
// kName is the script class that Self checks and Push creates, and kWhat names the value in the
// messages ScriptNumber gives for Mul and Set.
template <class V>
struct VectorTraits;

template <>
struct VectorTraits<Vec2> {
    static constexpr int kCount = 2;
    static constexpr const char* kName = "Vec2";
    static constexpr const char* kWhat = "a Vec2";
    // The text form of a Vec2 has no line end; Vec3 and Vec4 texts and every printout do.
    static constexpr bool kTextNewline = false;
};
template <>
struct VectorTraits<Vec3> {
    static constexpr int kCount = 3;
    static constexpr const char* kName = "Vec3";
    static constexpr const char* kWhat = "a Vec3";
    static constexpr bool kTextNewline = true;
};
template <>
struct VectorTraits<Vec4> {
    static constexpr int kCount = 4;
    static constexpr const char* kName = "Vec4";
    static constexpr const char* kWhat = "a Vec4";
    static constexpr bool kTextNewline = true;
};

// The vector's components as an array (the types are plain floats in order).
template <class V>
float* Components(V* v) {
    // Index i reaches the i-th float after x, so for a Vec3, index 0 is x, 1 is y and 2 is z; the
    // loops stay below kCount and never read past the last component.
    return &v->x;
}

template <class V>
V* Self(lua_State* L, int index) {
    // Gives the C++ vector behind the script value at `index`; its object is null once Gc has run,
    // and every caller checks for that before using it.
    return static_cast<V*>(CheckScriptValue(L, index, VectorTraits<V>::kName)->object);
}

template <class V>
void Push(lua_State* L, const V& v) {
    // Each pushed value gets its own heap copy and is marked with true, the flag that Gc reads as
    // `owned`, so the copy is deleted when the script value is collected.
    ScriptValue* value = PushScriptValue(L, nullptr, VectorTraits<V>::kName, true);
    value->object = new (std::nothrow) V(v);
}

template <class V>
int Null(lua_State* L, const char* method, bool returnsValue = true) {
    return ReportNullThis(L, VectorTraits<V>::kName, method, returnsValue);
}

template <class V>
int Gc(lua_State* L) {
    ScriptValue* value = ToScriptValueOf(L, 1, VectorTraits<V>::kName);
    if (!value) return 0;
    // Only an owned copy is deleted, and the pointer is then cleared so that any later call on
    // this value takes the Null path.
    if (value->owned) delete static_cast<V*>(value->object);
    value->object = nullptr;
    return 0;
}

template <class V>
int New(lua_State* L) {
    // Calling the class table makes a default-constructed vector.
    Push(L, V());
    return 1;
}

// Add, Sub and Dot share this body and differ only in the Op they pass; both operands must be
// vectors of the class V.
template <class V, V (*Op)(const V&, const V&)>
int Binary(lua_State* L, const char* method) {
    V* a = Self<V>(L, 1);
    V* b = Self<V>(L, 2);
    if (!a || !b) return Null<V>(L, method);
    Push(L, Op(*a, *b));
    return 1;
}

template <class V>
V Sum(const V& a, const V& b) {
    return a + b;
}
template <class V>
V Difference(const V& a, const V& b) {
    return a - b;
}
template <class V>
V Product(const V& a, const V& b) {
    V r;
    for (int i = 0; i < VectorTraits<V>::kCount; ++i) {
        // The inputs are const, but Components takes a non-const pointer, so the casts are needed;
        // the inputs are only read.
        Components(&r)[i] = Components(const_cast<V*>(&a))[i] * Components(const_cast<V*>(&b))[i];
    }
    return r;
}

template <class V>
int Add(lua_State* L) {
    return Binary<V, Sum<V>>(L, "__add");
}
template <class V>
int Sub(lua_State* L) {
    return Binary<V, Difference<V>>(L, "__sub");
}
template <class V>
int Dot(lua_State* L) {
    // Pushes a new vector of the component-wise products, for example (1,2,3) and (4,5,6) give
    // (4,10,18).
    return Binary<V, Product<V>>(L, "Dot");
}

template <class V>
int Unm(lua_State* L) {
    V* a = Self<V>(L, 1);
    if (!a) return Null<V>(L, "__unm");
    Push(L, -*a);
    return 1;
}

template <class V>
int Mul(lua_State* L) {
    V* a = Self<V>(L, 1);
    // The scale is read before the null check; lua_tonumber gives 0 for an argument that is not a
    // number, which makes a zero vector.
    double s = lua_tonumber(L, 2);
    if (!a) return Null<V>(L, "__mul");
    V r;
    for (int i = 0; i < VectorTraits<V>::kCount; ++i) {
        // A product beyond a float is held to the largest float.
        Components(&r)[i] = ScriptNumber(L, Components(a)[i] * s, 0.0f, NumberRange::Between(-FLT_MAX, FLT_MAX),
                                         nullptr, VectorTraits<V>::kWhat, "__mul", i);
    }
    Push(L, r);
    return 1;
}

// The components as "%10f" fields separated by one blank, cut to the buffer.
template <class V>
void FormatComponents(V* v, bool newline, char* text, size_t size) {
    size_t used = 0;
    // snprintf returns the length it would have written, so `used` can pass `size` after a cut
    // field, and then the loop ends.
    for (int i = 0; i < VectorTraits<V>::kCount && used < size; ++i) {
        int n = std::snprintf(text + used, size - used, i == 0 ? "%10f" : " %10f", Components(v)[i]);
        if (n < 0) break;
        used += static_cast<size_t>(n);
    }
    // The line end is added only when there is room for it and its terminator.
    if (newline && used + 1 < size) std::snprintf(text + used, size - used, "\n");
}

template <class V>
int ToString(lua_State* L) {
    V* a = Self<V>(L, 1);
    if (!a) return Null<V>(L, "__tostring");
    // A Vec3 of (1,2,3) gives "  1.000000   2.000000   3.000000\n". That is three 10-character
    // fields, two blanks and a line end, 33 characters, well inside the buffer.
    char text[128];
    FormatComponents(a, VectorTraits<V>::kTextNewline, text, sizeof text);
    lua_pushstring(L, text);
    return 1;
}

template <class V>
int Print(lua_State* L) {
    V* a = Self<V>(L, 1);
    // Print returns no value, so the null report is made with returnsValue false.
    if (!a) return Null<V>(L, "Print", false);
    char text[256];
    FormatComponents(a, true, text, sizeof text);
    std::fputs(text, stdout);
    return 0;
}

template <class V>
float LengthSq(const V& v) {
    float sum = 0.0f;
    for (int i = 0; i < VectorTraits<V>::kCount; ++i)
        sum += Components(const_cast<V*>(&v))[i] * Components(const_cast<V*>(&v))[i];
    return sum;
}

template <class V>
V Normalized(const V& v) {
    V r = v;
    // The factor is computed once from the squared length and then multiplied into each component.
    float factor = 1.0f / std::sqrt(LengthSq(v));
    for (int i = 0; i < VectorTraits<V>::kCount; ++i) Components(&r)[i] *= factor;
    return r;
}

template <class V>
int Normalize(lua_State* L) {
    V* a = Self<V>(L, 1);
    if (!a) return Null<V>(L, "Norm");
    Push(L, Normalized(*a));
    return 1;
}

template <class V>
int NormalizeThis(lua_State* L) {
    V* a = Self<V>(L, 1);
    if (!a) return Null<V>(L, "NormThis");
    *a = Normalized(*a);
    // The object is changed in place, and the value pushed is a separate owned copy of the result.
    Push(L, *a);
    return 1;
}

template <class V>
int GetLength(lua_State* L) {
    V* a = Self<V>(L, 1);
    if (!a) return Null<V>(L, "GetLength");
    // The length is computed in float and pushed as a Lua number.
    lua_pushnumber(L, std::sqrt(LengthSq(*a)));
    return 1;
}

template <class V>
int GetLengthSq(lua_State* L) {
    V* a = Self<V>(L, 1);
    if (!a) return Null<V>(L, "GetLengthSq");
    lua_pushnumber(L, LengthSq(*a));
    return 1;
}

constexpr const char* kGetNames[] = {"GetX", "GetY", "GetZ", "GetW"};
constexpr const char* kSetNames[] = {"SetX", "SetY", "SetZ", "SetW"};

// Accessors of a value without a copy behave like the other operations: message and nil.
template <class V, int I>
int Get(lua_State* L) {
    V* a = Self<V>(L, 1);
    if (!a) return Null<V>(L, kGetNames[I]);
    lua_pushnumber(L, Components(a)[I]);
    return 1;
}

template <class V, int I>
int Set(lua_State* L) {
    V* a = Self<V>(L, 1);
    double value = lua_tonumber(L, 2);
    if (!a) return Null<V>(L, kSetNames[I], false);
    // The current component is passed where Mul passes 0.0f, and any number is allowed.
    Components(a)[I] =
        ScriptNumber(L, value, Components(a)[I], NumberRange::Any(), nullptr, VectorTraits<V>::kWhat, kSetNames[I]);
    return 0;
}

// Norm and NormThis are second names for Normalize and NormalizeThis, and the R/G/B/A accessors
// read and write the same components as X/Y/Z/W.
const ScriptMethod kVec2Methods[] = {
    {"__gc", Gc<Vec2>},
    {"__call", New<Vec2>},
    {"__add", Add<Vec2>},
    {"__sub", Sub<Vec2>},
    {"__unm", Unm<Vec2>},
    {"__mul", Mul<Vec2>},
    {"Dot", Dot<Vec2>},
    {"__tostring", ToString<Vec2>},
    {"Print", Print<Vec2>},
    {"Normalize", Normalize<Vec2>},
    {"Norm", Normalize<Vec2>},
    {"NormalizeThis", NormalizeThis<Vec2>},
    {"NormThis", NormalizeThis<Vec2>},
    {"SetX", Set<Vec2, 0>},
    {"GetX", Get<Vec2, 0>},
    {"SetY", Set<Vec2, 1>},
    {"GetY", Get<Vec2, 1>},
    {"GetLength", GetLength<Vec2>},
    {"GetLengthSq", GetLengthSq<Vec2>},
    {"SetR", Set<Vec2, 0>},
    {"GetR", Get<Vec2, 0>},
    {"SetG", Set<Vec2, 1>},
    {"GetG", Get<Vec2, 1>},
};

const ScriptMethod kVec3Methods[] = {
    {"__gc", Gc<Vec3>},
    {"__call", New<Vec3>},
    {"__add", Add<Vec3>},
    {"__sub", Sub<Vec3>},
    {"__unm", Unm<Vec3>},
    {"__mul", Mul<Vec3>},
    {"Dot", Dot<Vec3>},
    {"__tostring", ToString<Vec3>},
    {"Print", Print<Vec3>},
    {"Normalize", Normalize<Vec3>},
    {"Norm", Normalize<Vec3>},
    {"NormalizeThis", NormalizeThis<Vec3>},
    {"NormThis", NormalizeThis<Vec3>},
    {"SetX", Set<Vec3, 0>},
    {"GetX", Get<Vec3, 0>},
    {"SetY", Set<Vec3, 1>},
    {"GetY", Get<Vec3, 1>},
    {"SetZ", Set<Vec3, 2>},
    {"GetZ", Get<Vec3, 2>},
    {"GetLength", GetLength<Vec3>},
    {"GetLengthSq", GetLengthSq<Vec3>},
    {"SetR", Set<Vec3, 0>},
    {"GetR", Get<Vec3, 0>},
    {"SetG", Set<Vec3, 1>},
    {"GetG", Get<Vec3, 1>},
    {"SetB", Set<Vec3, 2>},
    {"GetB", Get<Vec3, 2>},
};

const ScriptMethod kVec4Methods[] = {
    {"__gc", Gc<Vec4>},
    {"__call", New<Vec4>},
    {"__add", Add<Vec4>},
    {"__sub", Sub<Vec4>},
    {"__unm", Unm<Vec4>},
    {"__mul", Mul<Vec4>},
    {"Dot", Dot<Vec4>},
    {"__tostring", ToString<Vec4>},
    {"Print", Print<Vec4>},
    {"Normalize", Normalize<Vec4>},
    {"Norm", Normalize<Vec4>},
    {"NormalizeThis", NormalizeThis<Vec4>},
    {"NormThis", NormalizeThis<Vec4>},
    {"SetX", Set<Vec4, 0>},
    {"GetX", Get<Vec4, 0>},
    {"SetY", Set<Vec4, 1>},
    {"GetY", Get<Vec4, 1>},
    {"SetZ", Set<Vec4, 2>},
    {"GetZ", Get<Vec4, 2>},
    {"SetW", Set<Vec4, 3>},
    {"GetW", Get<Vec4, 3>},
    {"SetR", Set<Vec4, 0>},
    {"GetR", Get<Vec4, 0>},
    {"SetG", Set<Vec4, 1>},
    {"GetG", Get<Vec4, 1>},
    {"SetB", Set<Vec4, 2>},
    {"GetB", Get<Vec4, 2>},
    {"SetA", Set<Vec4, 3>},
    {"GetA", Get<Vec4, 3>},
};

}  // namespace

// These are the entry points for other code to push vectors; each pushes an owned copy, as Push
// does.
void PushVec2(lua_State* L, const Vec2& v) { Push(L, v); }
void PushVec3(lua_State* L, const Vec3& v) { Push(L, v); }
void PushVec4(lua_State* L, const Vec4& v) { Push(L, v); }

const ScriptClass* VectorScriptClasses(size_t* count) {
    // The array is static, so the pointer returned stays valid after the call, and the count
    // written matches its three entries.
    static const ScriptClass kClasses[] = {
        {"Vec2", kVec2Methods, sizeof kVec2Methods / sizeof kVec2Methods[0], false},
        {"Vec3", kVec3Methods, sizeof kVec3Methods / sizeof kVec3Methods[0], false},
        {"Vec4", kVec4Methods, sizeof kVec4Methods / sizeof kVec4Methods[0], false},
    };
    *count = 3;
    return kClasses;
}

}  // namespace SD
