/*
 * Keeps each level both in decibels and as a linear gain; SetLevels also moves the ramp start to
 * the new levels, so the next frame does not ramp.
 */
#include "sound/engine/dsp/SxMixLevels.h"

#include "sound/engine/base/SxDecibels.h"

namespace SX {

void SxMixLevels::SetVolumeDb(float db) {
    m_volumeDb = db;
    m_volume = SxMath::DbToLinear(db);
}

void SxMixLevels::SetLfeDb(float db) {
    m_lfeDb = db;
    m_lfe = SxMath::DbToLinear(db);
}

void SxMixLevels::SetLevels(float volumeDb, float lfeDb) {
    SetVolumeDb(volumeDb);
    SetLfeDb(lfeDb);
    EndLevelRamp();
}

void SxMixLevels::ResetLevels() {
    m_volume = m_previousVolume = m_lfe = m_previousLfe = 1.0f;
    m_volumeDb = m_lfeDb = 0.0f;
}

}  // namespace SX
