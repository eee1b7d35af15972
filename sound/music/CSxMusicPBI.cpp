/*
 * Ends a music instance by first telling the segment context that made it, then clearing that
 * link, so the base termination runs with no context attached.
 */
#include "sound/music/CSxMusicPBI.h"

#include "sound/music/CSxSegmentCtx.h"

namespace SX {

CSxMusicPBI::Creation* CSxMusicPBI::s_creation = nullptr;

CSxMusicPBI::CSxMusicPBI(CSxSoundBase* node, CSxSource* source, const SxPBIParams& params,
                         const SxPriorityParams& priority, CSxSegmentCtx* parent)
    : CSxPBI(node, source, params, priority), parent_(parent) {}

void CSxMusicPBI::Term(bool initFailed) {
    if (parent_) parent_->OnInstanceGone(this);
    parent_ = nullptr;
    CSxPBI::Term(initFailed);
}

}  // namespace SX
