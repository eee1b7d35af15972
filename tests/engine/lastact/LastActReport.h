#pragma once
// A Lua failure reported as a function's last act, compiled optimised in every build
// (tests/CMakeLists.txt) so that the call to the reporter is a jump, which then returns straight
// to the caller's caller.
#include <lua.hpp>

namespace qvtest {

// The line of LastActReport.cpp that calls the reporter.
extern const int kLastActLine;

// Reports the Lua error on top of L's stack for the function "fail" when `failed`.
void ReportAsTheLastAct(lua_State* L, bool failed);

}  // namespace qvtest
