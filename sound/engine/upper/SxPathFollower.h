#pragma once
// A playback instance's run along the position path of its node: a path of the path manager
// with the node's play list, which writes each position it reaches into the instance.
#include <memory>
#include <vector>

#include "platform/TestProbe.h"
#include "sound/engine/paths/CSxPath.h"
#include "sound/engine/upper/SxPositioningValues.h"

namespace SX {

struct SxPositioning;
class SxPathFollower;

// The vertices and the play list a path walks: they live as long as anything runs the path.
struct SxPathPlayList {
    std::vector<SxPathVertex> vertices;
    std::vector<SxPathListItem> items;
};

// What an instance of a chain of plays hands the next: the path it runs, the node whose
// positioning the path follows and the play list it walks. Held, the path stays (one path user
// of the manager) for the next item to go on along it.
class SxPathHandOver {
public:
    SxPathHandOver() = default;
    SxPathHandOver(const SxPathHandOver&) = delete;
    SxPathHandOver& operator=(const SxPathHandOver&) = delete;
    ~SxPathHandOver() { Release(); }

    // The follower's path, when it runs one; what was held before is let go.
    void Take(const SxPathFollower& follower);
    void Release();
    CSxPath* Path() const { return m_path; }

private:
    friend class SxPathFollower;
    CSxPath* m_path = nullptr;
    SxUniqueID m_ownerID = 0;
    std::shared_ptr<const SxPathPlayList> m_list;
};

class SxPathFollower {
public:
    // Path mode bit 2: every sound takes a path of its own, never one handed on along a chain.
    static constexpr uint32_t kModeNewPathEachSound = 1 << 2;

    SxPathFollower() = default;
    SxPathFollower(const SxPathFollower&) = delete;
    SxPathFollower& operator=(const SxPathFollower&) = delete;
    ~SxPathFollower() { Stop(); }

    // With path positioning and vertices: the path a chain hands on when it follows the same
    // node's positioning (ownerID) and the path mode allows it, else a new path along the block's
    // play list, run with the sound's own type, flags, mode and transition time, and started,
    // that moves the user. Success as well when nothing follows: without path positioning, when
    // the manager has no room or the path takes no more users. A new path whose play list cannot
    // be set up is given back and its failure answered.
    SXRESULT Start(const SxPositioning& positioning, SxUniqueID ownerID, const SxPositioningValues& settings,
                   ISxPathUser* user, const SxPathHandOver* handed = nullptr);
    // With the sound's own pause and resume.
    void Pause();
    void Resume();
    // The path has ended: a looping path of one path per sound starts again from where the
    // node's automation stands (the next path of its play list).
    void RestartIfLooping();
    // The path lets the user go and, unused, leaves the manager.
    void Stop();

private:
    friend struct platform::TestProbe<SxPathFollower>;
    friend class SxPathHandOver;

    CSxPath* m_path = nullptr;
    ISxPathUser* m_user = nullptr;
    SxUniqueID m_ownerID = 0;
    const SxPositioning* m_positioning = nullptr;  // the owner node's, for its automation state
    bool m_loopsEachSound = false;                 // step mode with looping
    std::shared_ptr<const SxPathPlayList> m_list;
};

}  // namespace SX
