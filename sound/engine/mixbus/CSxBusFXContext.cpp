/*
 * Looks up the slot's effect again for every media request, from the environment when one is set,
 * else from the bus, and answers -1 when there is none.
 */
#include "sound/engine/mixbus/CSxBusFXContext.h"

#include "sound/engine/mixbus/SxMixLookups.h"

namespace SX {

int32_t CSxBusFXContext::MediaID(uint32_t dataIndex) const {
    SxFxSlotInfo fx;
    if (m_environmentID != 0)
        fx = SxEnvironmentFx(m_environmentID, Slot());
    else
        fx = m_bus.GetFx(Slot());
    return fx.effect ? fx.effect->MediaID(dataIndex) : -1;
}

}  // namespace SX
