#pragma once
// The volume and LFE level of a mix node (a bus's or the master's): set in decibels, applied
// linearly, and ramped over each frame from the levels the frame before ended at.
namespace SX {

class SxMixLevels {
public:
    float VolumeDb() const { return m_volumeDb; }
    float LfeDb() const { return m_lfeDb; }
    void SetVolumeDb(float db);
    void SetLfeDb(float db);
    // Both levels at once, with no ramp from the former ones.
    void SetLevels(float volumeDb, float lfeDb);

protected:
    // Unity on both, as a node starts.
    void ResetLevels();
    // The next frame ramps from where this one ended.
    void EndLevelRamp() {
        m_previousVolume = m_volume;
        m_previousLfe = m_lfe;
    }

    float m_volume = 1.0f, m_previousVolume = 1.0f;
    float m_lfe = 1.0f, m_previousLfe = 1.0f;
    float m_volumeDb = 0.0f, m_lfeDb = 0.0f;
};

}  // namespace SX
