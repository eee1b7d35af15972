#pragma once
// What the audio manager's frame runs around the lower engine's render on behalf of the
// playback instances above it: before, the limits over what plays and the commands queued for
// the voices; after, what the voices reported. The upper renderer (upper/CSxURenderer.h)
// implements it and installs it while it runs, a seam (docs/seams.md); empty, a frame renders
// the lower engine alone.
namespace SX {

class ISxFrameStages {
public:
    virtual void BeforeLowerFrame() = 0;
    virtual void AfterLowerFrame() = 0;

protected:
    ~ISxFrameStages() = default;
};

// Installs the stages: while one is installed another is refused, and null too.
bool SxSetFrameStages(ISxFrameStages* stages);
// Removes `stages` only if it is the one installed.
void SxRemoveFrameStages(ISxFrameStages* stages);
// The installed stages, null when none is.
ISxFrameStages* SxFrameStages();

}  // namespace SX
