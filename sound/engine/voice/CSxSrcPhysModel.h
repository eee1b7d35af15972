#pragma once
// The source node of a sound whose audio a source plug-in makes (a synth, a generator, the
// sine or the silence): it creates the plug-in with its parameters, runs it each time the pitch
// node asks, and hands the frames on as interleaved floats. The plug-in writes the samples its
// Init agreed: planar floats (the format offered), or interleaved frames of floats or of signed
// 8-, 16- or 32-bit integers.
#include <cstdint>
#include <vector>

#include "sound/engine/plugin/ISxPlugin.h"
#include "sound/engine/voice/CSxVPLSrcNode.h"

namespace SX {

class CSxSourceFXContext;
class ISxEffectObject;

class CSxSrcPhysModel final : public CSxVPLSrcNode {
public:
    // The rate the plug-ins of motion sources run at.
    static constexpr uint32_t kMotionRate = 375;

    explicit CSxSrcPhysModel(CSxPBI* instance) : CSxVPLSrcNode(instance) {}
    ~CSxSrcPhysModel() override { StopSource(); }

    // 1 once the plug-in runs; 2, with nothing left over, when it cannot be made, initialised
    // or reset, or asks for a channel layout or a sample format that is not played.
    SXRESULT StartSource() override;
    void StopSource() override;
    void GetBuffer(SxNodeBuffer& buffer) override;
    void ReleaseBuffer() override {}
    // The plug-in's own skip; for a plug-in without one, frames made and thrown away.
    SXRESULT TimeSkip(uint32_t& frames) override;
    uint32_t GetDurationMs() const override;
    SXRESULT StopLooping() override;
    // A seek tells the plug-in the frame asked for (at its own rate): one that can go there
    // does, the others play on. Its answer is the seek's.
    SXRESULT Seek(uint32_t frame) override;
    // A plug-in has no loop of the host's to fold into, nor markers.
    SXRESULT SeekInPlay(uint32_t position, bool) override { return Seek(position); }
    // The share of the plug-in's duration, loops included; 0 when it plays forever.
    uint32_t FrameAtFraction(float fraction) const override;
    // The plug-in starts afresh.
    SXRESULT Restart() override;

    ISxSourcePlugin* Plugin() const { return m_plugin; }
    ISxPluginParam* Params() const { return m_params; }

private:
    SXRESULT CreatePlugin();
    // Takes the sample layout of the format the plug-in's Init agreed; false for one not played.
    bool TakeLayout(const SxAudioFormat& format);
    // Runs the plug-in for up to frames frames into the plug-in's buffer: its state, the count
    // made in frames.
    uint32_t Render(uint32_t& frames);

    uint32_t m_key = 0;
    ISxPluginParam* m_params = nullptr;
    ISxSourcePlugin* m_plugin = nullptr;
    CSxSourceFXContext* m_context = nullptr;
    std::vector<float> m_planar;  // what the plug-in writes, in its own layout
    std::vector<float> m_interleaved;
    uint8_t m_planarOf[6] = {};  // the planar channel of each interleaved channel
    uint32_t m_channels = 0;
    bool m_planarFloats = true;  // else interleaved frames of m_sampleBytes a sample
    bool m_integers = false;     // signed integers, not floats
    uint32_t m_sampleBytes = 4;
};

}  // namespace SX
