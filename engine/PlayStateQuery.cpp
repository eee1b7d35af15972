/*
 * Routes the engine's play-state reads to the query installed in the seam, reading Play while none
 * is installed; WorldStandsStill holds only for Pause.
 */
#include "engine/PlayStateQuery.h"

#include "platform/Seam.h"

namespace SD {

namespace {
platform::Seam<IPlayStateQuery> g_query{"SD::IPlayStateQuery"};
}

bool SetPlayStateQuery(IPlayStateQuery* query) { return g_query.Install(query); }

void RemovePlayStateQuery(IPlayStateQuery* query) { g_query.Remove(query); }

uint32_t GetCurrentPlayState() {
    const IPlayStateQuery* query = g_query.Installed();
    return query ? query->CurrentPlayState() : kPlayStatePlay;
}

bool WorldStandsStill() { return GetCurrentPlayState() == kPlayStatePause; }

}  // namespace SD
