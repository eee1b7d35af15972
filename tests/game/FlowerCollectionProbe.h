#pragma once
// What tests read of a flower's collection effect: one of its motes.
#include <cstdint>

#include "game/components/FlowerCollection.h"
#include "platform/TestProbe.h"

template <>
struct platform::TestProbe<QV::FlowerCollection> {
    static const QV::FlowerCollection::Mote& Mote(const QV::FlowerCollection& flower, uint32_t i) {
        return flower.motes[i];
    }
};

namespace qvtest {
using FlowerCollectionProbe = platform::TestProbe<QV::FlowerCollection>;
}  // namespace qvtest
