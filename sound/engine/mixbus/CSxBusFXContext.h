#pragma once
// The context of an effect on a mix node: a bus's effect, or an environment's when the node
// mixes one, looked up again whenever the plug-in asks for its media.
#include <cstdint>

#include "sound/engine/mixbus/BusHandle.h"
#include "sound/engine/plugin/CSxEffectContextBase.h"

namespace SX {

class CSxBusFXContext final : public CSxEffectContextBase {
public:
    CSxBusFXContext(uint32_t slot, BusHandle bus, SxUniqueID environmentID)
        : CSxEffectContextBase(slot), m_bus(bus), m_environmentID(environmentID) {}
    bool IsSendModeEffect() const override { return m_environmentID != 0; }
    SxPlayingID GetPlayingID() const override { return 0; }

private:
    int32_t MediaID(uint32_t dataIndex) const override;
    BusHandle m_bus;
    SxUniqueID m_environmentID;
};

}  // namespace SX
