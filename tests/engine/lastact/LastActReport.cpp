/*
 * Reports the Lua error from a function whose last act is the reporter call, and records which
 * source line makes that call.
 */
#include "LastActReport.h"

#include "engine/LuaState.h"

namespace qvtest {

// Two lines below this one is the reporter call.
const int kLastActLine = __LINE__ + 2;
__attribute__((noinline)) void ReportAsTheLastAct(lua_State* L, bool failed) {
    if (failed) SD::ReportLuaError(L, "fail");
}

}  // namespace qvtest
