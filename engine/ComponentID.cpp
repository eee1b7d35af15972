#include "engine/ComponentID.h"

namespace SD {

namespace {

#define SD_SCRIPT_CONSTANT(name, number) {"CID_" #name, CID_##name},
#define SD_NO_CONSTANT(name, number)
const ComponentIDConstant kConstants[] = {
    SD_COMPONENT_KINDS(SD_SCRIPT_CONSTANT, SD_NO_CONSTANT)
    // The table size, which scripts see too.
    {"CID_Total", CID_Total},
};
#undef SD_SCRIPT_CONSTANT
#undef SD_NO_CONSTANT

constexpr bool EachNumberOnce() {
    const uint32_t* numbers = componentnumbers::kAll;
    constexpr size_t count = sizeof(componentnumbers::kAll) / sizeof(componentnumbers::kAll[0]);
    for (size_t i = 0; i < count; ++i)
        for (size_t j = i + 1; j < count; ++j)
            if (numbers[i] == numbers[j]) return false;
    return true;
}
// Two classes under one number would share one creator slot.
static_assert(EachNumberOnce(), "a component number is used twice");

}  // namespace

const ComponentIDConstant* ComponentIDConstants() { return kConstants; }

size_t ComponentIDConstantCount() { return sizeof(kConstants) / sizeof(kConstants[0]); }

}  // namespace SD
