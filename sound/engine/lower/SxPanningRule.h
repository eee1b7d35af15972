#pragma once
// The panning rules a game chooses (SX::SoundEngine::SetPanningRule), which the lower engine
// keeps and turns its listeners by, and the panning laws (listener/SxPanning.h) follow.
#include <cstdint>

namespace SX::SxPanning {

// Panning rule 0 places speakers at the corners; rule 1 is a stereo pair.
constexpr uint32_t kRuleSpeakers = 0;
constexpr uint32_t kRuleHeadphones = 1;

}  // namespace SX::SxPanning
