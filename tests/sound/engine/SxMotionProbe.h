#pragma once
// What tests read of the motion device manager: the players that have devices and how many
// each has; and the motion volumes that mix a voice as it is.
#include <cstdint>

#include "platform/TestProbe.h"
#include "sound/engine/motion/CSxMotionDeviceMgr.h"

template <>
struct platform::TestProbe<SX::CSxMotionDeviceMgr> {
    using Mgr = SX::CSxMotionDeviceMgr;

    static uint8_t PlayerMask(const Mgr& mgr) { return mgr.m_playerMask; }
    static uint8_t PlayerCount(const Mgr& mgr) { return mgr.m_playerCount; }
    static uint32_t DeviceCount(const Mgr& mgr, uint8_t player) {
        return player < Mgr::kMaxPlayers ? mgr.m_players[player].count : 0;
    }
};

namespace qvtest {
using MotionProbe = platform::TestProbe<SX::CSxMotionDeviceMgr>;

// A voice of one or two channels mixed as it is for the players: a mono voice on both motors,
// a stereo voice's channels each on its own.
inline SX::SxMotionVolumes AsItIs(uint32_t players, uint32_t channels) {
    SX::SxSpeakerGains gains[2];
    gains[0].current[0] = 1.0f;
    gains[channels == 1 ? 0 : 1].current[1] = 1.0f;
    SX::SxMotionVolumes volumes;
    volumes.Begin();
    for (uint32_t p = 0; p < SX::SxMotionVolumes::kPlayers; ++p)
        if (players & (1u << p)) volumes.SetFromSpeakers(p, gains, channels, 1.0f);
    volumes.End();
    return volumes;
}
}  // namespace qvtest
