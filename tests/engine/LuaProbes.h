#pragma once
// What tests set and read of the script host and the script components without a configuration
// file or a blueprint: the folder scripts are read from, and the initialise function a
// component names.
#include <string>

#include "core/SharedString.h"
#include "engine/LuaComponent.h"
#include "engine/LuaLogic.h"
#include "engine/LuaState.h"
#include "platform/TestProbe.h"

template <>
struct platform::TestProbe<SD::LuaState> {
    // The folder ends in "/".
    static void SetFolder(SD::LuaState& host, const std::string& folder) { host.folder_ = folder; }
};

template <>
struct platform::TestProbe<SD::LuaComponent> {
    static SD::SharedString& InitializeFunction(SD::LuaComponent& component) { return component.initializeFunction_; }
};

template <>
struct platform::TestProbe<SD::LuaLogic> {
    static std::string& InitializeFunction(SD::LuaLogic& logic) { return logic.initializeFunction_; }
};

namespace qvtest {
using LuaStateProbe = platform::TestProbe<SD::LuaState>;
using LuaComponentProbe = platform::TestProbe<SD::LuaComponent>;
using LuaLogicProbe = platform::TestProbe<SD::LuaLogic>;
}  // namespace qvtest
