#include "sound/engine/hierarchy/SxReadFlag.h"

#include <atomic>

namespace SX {

namespace {

// Set by the bank reader, read by the node records it reads, possibly on the bank thread.
std::atomic<bool> g_nodesCarryFeedbackBus{false};

}  // namespace

void SxSetNodesCarryFeedbackBus(bool carry) { g_nodesCarryFeedbackBus = carry; }
bool SxNodesCarryFeedbackBus() { return g_nodesCarryFeedbackBus; }

}  // namespace SX
