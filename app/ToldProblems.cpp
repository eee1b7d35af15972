#include "app/ToldProblems.h"

#include <cstdlib>

namespace QV {

ToldProblems::ToldProblems() { Debug::SetLineSink(this); }

ToldProblems::~ToldProblems() { Debug::RemoveLineSink(this); }

void ToldProblems::Line(const char* line) {
    // A logged line starts with its level: "3>file(line) : warning in function ...".
    char* end = nullptr;
    const long level = std::strtol(line, &end, 10);
    if (end != line && *end == '>' && level >= Debug::kLogSevere && level <= Debug::kLogData) ++count_;
}

}  // namespace QV
