#pragma once
// How a capture sits as a mix, measured as a mixing engineer reads a master: the energy of its
// side (left minus right) against its middle (left plus right), the share of short blocks that
// reach the limiter's ceiling, the loudness integrated over a stretch (K-weighted and gated, in
// LUFS) and the true peak (the largest value between the samples, four times oversampled).
// Defined in measures/, optimised as ListeningMeasures.h is.
#include <algorithm>
#include <cmath>
#include <vector>

#include "tests/app/CapturedSound.h"

namespace qvtest {

// Side against middle energy over [from, to), in dB: minus infinity (-200) for a mono capture.
double SideToMidDb(const CapturedSound& sound, size_t from, size_t to);

// The share (0 to 1) of the 50 ms blocks of [from, to) whose peak lies within half a decibel of
// the ceiling or above it: the blocks where a limiter with that ceiling holds the level down.
double ShareOfBlocksAtTheCeiling(const CapturedSound& sound, size_t from, size_t to, double ceilingDb);

// The capture through the loudness weighting (a high shelf, then a high pass) at 48 kHz: per
// frame, the weighted left's and right's squares summed.
std::vector<double> WeightedPower(const CapturedSound& sound, size_t from, size_t to);

double Lufs(double meanPower);

// The loudness of [from, to) in LUFS: blocks of 400 ms every 100 ms, those under -70 LUFS left
// out, then those more than 10 LU under the mean of the rest.
double IntegratedLoudness(const CapturedSound& sound, size_t from, size_t to);

// The mean weighted power of [from, to), for comparing two stretches' loudness.
double MeanWeightedPower(const CapturedSound& sound, size_t from, size_t to);

// The true peak of [from, to) in dBTP: the samples and the values a quarter, half and three
// quarters of the way to the next, interpolated by a windowed sinc of 48 taps.
double TruePeakDb(const CapturedSound& sound, size_t from, size_t to);

}  // namespace qvtest
