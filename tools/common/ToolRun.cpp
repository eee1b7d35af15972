/*
 * Each ToolRun first builds its logger base, then switches writes to fail rather than end the
 * program.
 */
#include "tools/common/ToolRun.h"

#include "platform/os/ReplacingWrite.h"

namespace tools {

ToolRun::ToolRun() { platform::WritesFailRatherThanEndTheProgram(); }

}  // namespace tools
