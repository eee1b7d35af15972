#pragma once
// Media a sound names by ID and has kept ready while its node is prepared, so that a play finds
// it loaded. The bank manager keeps it, counting each preparation; a sound's source reaches it
// through SxMediaPreparation (SxManagers.h), below the banks that hold it.
#include "sound/engine/base/SxTypes.h"

namespace SX {

class ISxMediaPreparation {
public:
    // One reference on the media; fails when no bank holds it.
    virtual SXRESULT PrepareMedia(SxUniqueID mediaID) = 0;
    // Gives back a reference of a successful PrepareMedia.
    virtual void UnprepareMedia(SxUniqueID mediaID) = 0;

protected:
    ~ISxMediaPreparation() = default;
};

}  // namespace SX
