#pragma once
// The sound take (--wav) saved as the run ends: the take is a person's, so a run cut short before it
// is saved names it lost (core/DueSaves.h), and one cut short once it lies at its path, its folder
// not yet flushed to the disc, names it saved there.
#include <string>

#include "core/DueSaves.h"
#include "runtime/Startup.h"

namespace QV {

// Saves what was captured as `path`, `take` due meanwhile and cleared after; what cannot be saved
// fails `summary`, told on standard error. The lines told besides a failure (the take's file
// having other names, its folder not flushed).
unsigned long SaveTheTake(const std::string& path, SD::DueSave& take, SD::RunSummary& summary);

}  // namespace QV
