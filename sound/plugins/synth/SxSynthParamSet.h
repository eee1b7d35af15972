#pragma once
// What the wind and whoosh synths' parameter sets hold alike beside their shape: the values a
// game parameter drives, a curve for each, and the deflectors with the allocator that owns
// them. Each synth's own values and lists stay with its parameters.
#include <cstring>

#include "sound/engine/curves/CSxConversionTable.h"
#include "sound/engine/plugin/ISxPlugin.h"
#include "sound/plugins/effects/SxFxObject.h"
#include "sound/plugins/synth/SxSynthCurves.h"
#include "sound/plugins/synth/SxSynthParams.h"

namespace SX {

template <typename Deflector, int ValueCount>
class SxSynthParamSet : public ISxPluginParam, public SxSynthShape {
public:
    static constexpr int kValueCount = ValueCount;

    explicit SxSynthParamSet(ISxPluginMemAlloc* allocator) : allocator(allocator) {}
    ~SxSynthParamSet() override { SxFxFreeArray(allocator, deflectors); }

    CSxConversionTable curves[ValueCount];
    SxSynthValue values[ValueCount];
    ISxPluginMemAlloc* allocator;
    Deflector* deflectors = nullptr;
    uint16_t deflectorCount = 0;

protected:
    // No deflectors and no curve: parameters made without a block.
    void ClearShared() {
        SxFxFreeArray(allocator, deflectors);
        deflectorCount = 0;
        for (CSxConversionTable& curve : curves) curve.Unset();
    }
    // The shape, values, deflectors and curves into a fresh copy; false when its allocator
    // runs out.
    bool CopySharedInto(SxSynthParamSet& copy) const {
        static_cast<SxSynthShape&>(copy) = *this;
        std::memcpy(copy.values, values, sizeof values);
        return SxFxCopyArray(copy.allocator, deflectors, deflectorCount, copy.deflectors, copy.deflectorCount) &&
               SxCopySynthCurves(curves, copy.curves, ValueCount);
    }
};

}  // namespace SX
