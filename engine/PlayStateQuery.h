#pragma once
// The game's current play state (engine/PlayState.h) as the engine reads it. The
// game-state manager that owns it sits above the engine, so it installs itself as the query
// while it lives; until then the game counts as playing.
#include <cstdint>

#include "engine/PlayState.h"

namespace SD {

class IPlayStateQuery {
public:
    virtual uint32_t CurrentPlayState() const = 0;

protected:
    ~IPlayStateQuery() = default;
};

// The first query installed is asked until it is removed; returns whether `query` is the one
// asked (null is refused). Empty: the default (always Play).
bool SetPlayStateQuery(IPlayStateQuery* query);
// Removes `query` if it is the one asked.
void RemovePlayStateQuery(IPlayStateQuery* query);
uint32_t GetCurrentPlayState();

// Whether the world stands still this frame: the game is paused behind its menu (Pause). The
// systems that move the world's things ask here and move none of them then (the component
// manager, the fireflies' manager; the graphics system its effects), so a new moving component
// or effect rests in the pause without a flag of its own. The level editor's pause (DevPause) is
// not this one: the editor still calls the components, with no time, to answer its edits.
bool WorldStandsStill();

}  // namespace SD
