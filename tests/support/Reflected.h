#pragma once
// Calls a class's published accessor by its name, as the tweak bars and the editor reach it, so a
// test states which accessors a class publishes without depending on their order or number.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/Any.h"
#include "core/BoundFunction.h"
#include "core/RTTI.h"

namespace qvtest {

// The accessor of that name in `info`, or null (a failure of the test) when the class does not
// publish the name. Called with no object on a description GetBoundClassInfo made.
inline MFCore::BoundFunction* Published(IRTTIUser::ClassInfo& info, const std::string& name) {
    IRTTIUser::FunctionEntry* entry = IRTTIUser::FindFunction(info, name);
    if (!entry) ADD_FAILURE() << info.name << " publishes no " << name;
    return entry ? entry->function.get() : nullptr;
}

// Calls the accessor of that name in `info` on `object` with `args`; its bound function, which
// holds the result, or null (a failure of the test) when the class does not publish the name.
template <class Object>
MFCore::BoundFunction* CallReflected(IRTTIUser::ClassInfo& info, const std::string& name, Object* object,
                                     std::vector<MFCore::Any> args = {}) {
    MFCore::BoundFunction* function = Published(info, name);
    if (!function) return nullptr;
    args.insert(args.begin(), MFCore::Any(object));
    function->Invoke(args);
    return function;
}

}  // namespace qvtest
