/*
 * Gives the plug-in tests direct read access to values held inside effect, synth and motion
 * instances, with one platform::TestProbe specialisation per class. Each accessor that reads an
 * instance is static and takes it by const reference. Most return one member or one element of a
 * member array; the rest return a test on a member or a call on it. The only writer is the tone
 * generator's noise seed, which sets class-level state and takes no instance. The qvtest aliases
 * shorten the specialisation names, and DynamicsProbe lets a call deduce the dynamics kind from
 * its argument.
 */
#pragma once
// What tests read of the effect, synth and motion plug-ins' instances: the lengths, counts,
// coefficients and signs their set-up derived from the parameters and the sample rate, and
// the state their processing leaves (a detector's reduction, a generator's segment, the rumble
// pairs queued); and the tone generators' noise, which tests restart from a seed.
#include <cstdint>

#include "platform/TestProbe.h"
#include "sound/plugins/effects/CSxDelayFX.h"
#include "sound/plugins/effects/CSxDynamicsFX.h"
#include "sound/plugins/effects/CSxFDNReverbFX.h"
#include "sound/plugins/effects/CSxModalSynth.h"
#include "sound/plugins/effects/CSxParametricEQFX.h"
#include "sound/plugins/effects/CSxPeakLimiterFX.h"
#include "sound/plugins/effects/CSxRoomReverbFX.h"
#include "sound/plugins/motion/CSxMotionGenerator.h"
#include "sound/plugins/motion/RumbleMixBus.h"
#include "sound/plugins/studio/CStudioDeviceSimFX.h"
#include "sound/plugins/studio/CStudioLimiterFX.h"
#include "sound/plugins/synth/CSxFXSrcSine.h"
#include "sound/plugins/synth/CSxToneGen.h"
#include "sound/plugins/synth/CSxWhooshSynth.h"
#include "sound/plugins/synth/CSxWindSynth.h"

// Tests reach a delay instance only through these three reads. A test that changes a parameter and
// starts again must read them again to see the new values.
template <>
struct platform::TestProbe<SX::CSxDelayFX> {
    static uint32_t TailLength(const SX::CSxDelayFX& fx) { return fx.tailLength_; }
    static uint32_t LineLength(const SX::CSxDelayFX& fx) { return fx.lineLength_; }
    static uint32_t LineCount(const SX::CSxDelayFX& fx) { return fx.lineCount_; }
};

// A partial specialisation, so this one definition serves CSxDynamicsFX of every SxDynamicsKind.
template <SX::SxDynamicsKind Kind>
struct platform::TestProbe<SX::CSxDynamicsFX<Kind>> {
    static uint32_t DetectorCount(const SX::CSxDynamicsFX<Kind>& fx) { return fx.detectorCount_; }
    // The gain reduction of a detector, in dB.
    static float Reduction(const SX::CSxDynamicsFX<Kind>& fx, uint32_t detector) {
        // The detector index goes straight into detectors_ with no check, so it must be below
        // DetectorCount of the same instance.
        return fx.detectors_[detector].reduction;
    }
};

template <>
struct platform::TestProbe<SX::CSxFDNReverbFX> {
    // The line index is used unchecked on lengths_, so it must lie within the instance's line
    // array.
    static uint32_t LineLength(const SX::CSxFDNReverbFX& fx, uint32_t line) { return fx.lengths_[line]; }
    static uint32_t ProcessedChannels(const SX::CSxFDNReverbFX& fx) { return fx.channels_; }
    static uint32_t TailLength(const SX::CSxFDNReverbFX& fx) { return fx.tailLength_; }
    // The sign (+1 or -1) of a line in a processed channel's output.
    static float Sign(const SX::CSxFDNReverbFX& fx, uint32_t channel, uint32_t line) {
        // signs_ is indexed by channel first and line second. Neither index is checked, so the
        // channel must be below ProcessedChannels and the line must lie within the array.
        return fx.signs_[channel][line];
    }
};

template <>
struct platform::TestProbe<SX::CSxModalSynth> {
    static uint32_t ModesUsed(const SX::CSxModalSynth& synth) { return synth.used_; }
    // The instance's own randomised modes (the parameter object's list stays as given).
    static const SX::SxModalMode* Modes(const SX::CSxModalSynth& synth) { return synth.modes_; }
    static uint32_t ModeCount(const SX::CSxModalSynth& synth) { return synth.modeCount_; }
};

template <>
struct platform::TestProbe<SX::CSxParametricEQFX> {
    // The result is a reference into coefs_, so it must not be kept past the instance. The band
    // index is not checked.
    static const SX::SxBiquadCoefs& Coefs(const SX::CSxParametricEQFX& fx, uint32_t band) { return fx.coefs_[band]; }
    static uint32_t ProcessedChannels(const SX::CSxParametricEQFX& fx) { return fx.processed_; }
};

template <>
struct platform::TestProbe<SX::CSxPeakLimiterFX> {
    static uint32_t LookAheadFrames(const SX::CSxPeakLimiterFX& fx) { return fx.lookAhead_; }
    static uint32_t DetectorCount(const SX::CSxPeakLimiterFX& fx) { return fx.detectorCount_; }
};

template <>
struct platform::TestProbe<SX::CSxRoomReverbFX> {
    using FX = SX::CSxRoomReverbFX;

    // stages_ is indexed without a check, and this returns that stage's g field. DiffusionLength
    // below reads the same stage's length.
    static float DiffusionCoef(const FX& fx, uint32_t stage) { return fx.stages_[stage].g; }
    static uint32_t DiffusionLength(const FX& fx, uint32_t stage) { return fx.stages_[stage].length; }
    // Two unchecked indices: the unit in units_, then the line in that unit's lines.
    static uint32_t UnitLineLength(const FX& fx, uint32_t unit, uint32_t line) {
        return fx.units_[unit].lines[line].length;
    }
    static float UnitNormalisation(const FX& fx) { return fx.unitNorm_; }
    static uint32_t FilterCount(const FX& fx) { return fx.filterCount_; }
    static uint32_t TailLength(const FX& fx) { return fx.tailLength_; }
};

template <>
struct platform::TestProbe<SX::CSxMotionGenerator> {
    static uint8_t CurrentSegment(const SX::CSxMotionGenerator& generator) { return generator.segment_; }
};

template <>
struct platform::TestProbe<SX::RumbleMixBus> {
    static int16_t QueuedPairs(const SX::RumbleMixBus& bus) { return bus.queued_; }
    // Reports only whether a controller pointer is set, not which controller.
    static bool HasController(const SX::RumbleMixBus& bus) { return bus.controller_ != nullptr; }
};

template <>
struct platform::TestProbe<SX::CStudioDeviceSimFX> {
    static bool StageHasMemory(const SX::CStudioDeviceSimFX& fx, SX::DeviceSimStageIndex stage) {
        // The stage enum value is used directly as the index into headers_. The result is true
        // when that stage's header reports records.
        return fx.headers_[stage].HasRecords();
    }
};

template <>
struct platform::TestProbe<SX::CStudioLimiterFX> {
    static uint32_t Latency(const SX::CStudioLimiterFX& fx) { return fx.latency_; }
};

template <>
struct platform::TestProbe<SX::CSxFXSrcSine> {
    static uint32_t FramesPerPass(const SX::CSxFXSrcSine& source) { return source.total_; }
};

template <>
struct platform::TestProbe<SX::CSxToneGen> {
    static uint32_t SamplesPerLoop(const SX::CSxToneGen& source) { return source.samplesPerLoop_; }
    // Restarts this thread's white noise from the state.
    static void SeedNoise(uint32_t state) { SX::CSxToneGen::s_noiseState = state; }
};

template <>
struct platform::TestProbe<SX::CSxWhooshSynth> {
    // k indexes speeds_ unchecked. DeflectorSpeed of the wind probe reads windSpeed from states_
    // instead.
    static float DeflectorSpeed(const SX::CSxWhooshSynth& synth, uint32_t k) { return synth.speeds_[k]; }
    static float ObjectX(const SX::CSxWhooshSynth& synth) { return synth.x_; }
    static float ObjectY(const SX::CSxWhooshSynth& synth) { return synth.y_; }
    static uint32_t ControlPoints(const SX::CSxWhooshSynth& synth) { return synth.controlPoints_; }
    // The filter that shapes the noise of colour 3, as the synth set it up.
    static SX::BiquadFilter ShapedNoiseFilter(const SX::CSxWhooshSynth& synth) { return synth.shaped_; }
};

template <>
struct platform::TestProbe<SX::CSxWindSynth> {
    static float DeflectorSpeed(const SX::CSxWindSynth& synth, uint32_t k) { return synth.states_[k].windSpeed; }
    // The gain comes from the bank_'s Gain accessor, not from a stored field. The same k also
    // indexes states_ in DeflectorSpeed.
    static float DeflectorGain(const SX::CSxWindSynth& synth, uint32_t k) { return synth.bank_.Gain(k); }
};

namespace qvtest {
using DelayProbe = platform::TestProbe<SX::CSxDelayFX>;
using FDNReverbProbe = platform::TestProbe<SX::CSxFDNReverbFX>;
using ModalSynthProbe = platform::TestProbe<SX::CSxModalSynth>;
using ParametricEQProbe = platform::TestProbe<SX::CSxParametricEQFX>;
using PeakLimiterProbe = platform::TestProbe<SX::CSxPeakLimiterFX>;
using RoomReverbProbe = platform::TestProbe<SX::CSxRoomReverbFX>;
using MotionGeneratorProbe = platform::TestProbe<SX::CSxMotionGenerator>;
using RumbleProbe = platform::TestProbe<SX::RumbleMixBus>;
using DeviceSimProbe = platform::TestProbe<SX::CStudioDeviceSimFX>;
using StudioLimiterProbe = platform::TestProbe<SX::CStudioLimiterFX>;
using SineSourceProbe = platform::TestProbe<SX::CSxFXSrcSine>;
using ToneGenProbe = platform::TestProbe<SX::CSxToneGen>;
using WhooshProbe = platform::TestProbe<SX::CSxWhooshSynth>;
using WindProbe = platform::TestProbe<SX::CSxWindSynth>;

// The compressor's and the expander's probes, picked by the instance's kind.
struct DynamicsProbe {
    // Kind is deduced from the argument, so callers write DynamicsProbe::DetectorCount(fx) without
    // naming the kind. The call forwards to the matching specialisation.
    template <SX::SxDynamicsKind Kind>
    static uint32_t DetectorCount(const SX::CSxDynamicsFX<Kind>& fx) {
        return platform::TestProbe<SX::CSxDynamicsFX<Kind>>::DetectorCount(fx);
    }
    // Forwards like DetectorCount, with the same unchecked detector index.
    template <SX::SxDynamicsKind Kind>
    static float Reduction(const SX::CSxDynamicsFX<Kind>& fx, uint32_t detector) {
        return platform::TestProbe<SX::CSxDynamicsFX<Kind>>::Reduction(fx, detector);
    }
};
}  // namespace qvtest
