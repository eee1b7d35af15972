/*
 * Keeps one note per thread: each new note replaces the last, and taking it resets the note to ID
 * 0 and a null role.
 */
#include "sound/engine/index/SxMissingReference.h"

namespace SX {

namespace {

thread_local SxMissingReference g_missingReference;

}  // namespace

void SxNoteMissingReference(SxUniqueID id, const char* role) { g_missingReference = {id, role}; }

SxMissingReference SxTakeMissingReference() {
    const SxMissingReference taken = g_missingReference;
    g_missingReference = {};
    return taken;
}

}  // namespace SX
