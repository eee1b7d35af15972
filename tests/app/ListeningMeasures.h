#pragma once
// What a listener hears in a capture, measured: the notes sounding in short stretches (spectral
// lines at the pitches of equal temperament, standing out of what surrounds them), how often that
// set of notes changes, the balance of the twelve pitch classes, the level of a band of
// frequencies over time, and steady tones (lines that keep their pitch and level for a while).
// Defined in measures/, a library built with the game libraries' optimisation: the test programs'
// own sources are not, and a game's sound is measured in thousands of windows.
#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

#include "tests/app/CapturedSound.h"

namespace qvtest {

// The amplitude spectrum of n frames (a power of two) of both channels' mean from `start`, seen
// through a Hann window: bin k holds the amplitude of a sine at k * rate / n.
std::vector<double> Spectrum(const CapturedSound& sound, size_t start, size_t n);

// A bin stands out as a line when it is a local peak at least this far above the median of the
// bins around it.
constexpr double kLineProminenceDb = 12.0;

bool IsLine(const std::vector<double>& spectrum, size_t k);

// MIDI note numbers: 60 is C4, 69 A4 at 440 Hz.
double NoteHz(int note);

constexpr size_t kNoteWindow = 16384;  // a third of a second at 48 kHz, bins 3 Hz apart

// The notes from `lowest` to `highest` that sound as lines in the window from `start`, at least
// `floorDb` loud and no more than 24 dB under the loudest of them.
std::set<int> NotesSounding(const CapturedSound& sound, size_t start, int lowest, int highest, double floorDb = -50.0);

// How often the set of notes sounding changes over [from, to), looked at every quarter second.
int NoteChanges(const CapturedSound& sound, size_t from, size_t to, int lowest, int highest);

// The share of each pitch class (C, C#, ... B) in the notes from `lowest` to `highest` over
// [from, to): their levels summed, each stretch's loudest note counted whether or not it is a
// line; the shares add up to 1.
std::vector<double> PitchClasses(const CapturedSound& sound, size_t from, size_t to, int lowest, int highest);

// How alike two balances of pitch classes are: 1 the same, 0 nothing in common.
double Likeness(const std::vector<double>& a, const std::vector<double>& b);

// The root-mean-square level of both channels over [from, to); 0 for an empty stretch.
double Loudness(const CapturedSound& sound, size_t from, size_t to);

// The summed amplitude of the bins in [lowHz, highHz) over [from, to), in windows of 4096.
double BandLevel(const CapturedSound& sound, size_t from, size_t to, double lowHz, double highHz);

// The level of the band [lowHz, highHz) in windows of `window` frames that start every quarter
// window from `from` on: the band's rise and fall in time.
std::vector<double> BandEnvelope(const CapturedSound& sound, size_t from, size_t to, size_t window, double lowHz,
                                 double highHz);

// The third-octave bands of [from, to) from 100 Hz to 16 kHz (centres 10^(n/10) Hz), each its
// level in dB as BandLevel reads it.
struct Band {
    double centre, db;
};
std::vector<Band> ThirdOctaves(const CapturedSound& sound, size_t from, size_t to);
// The centre of the highest band up to which every band above the strongest stays within
// rangeDb of it: how far up the sound's band reaches.
double HighestBandWithin(const std::vector<Band>& bands, double rangeDb);

// Calls heard in the band [lowHz, highHz) over [from, to): where the band's level rises over
// `floor` after it has stayed under it for at least a tenth of a second, and the loudest level
// the call reaches. Windows of 2048 frames a quarter window apart.
struct Call {
    size_t at;  // frame
    double peak;
};
std::vector<Call> Calls(const CapturedSound& sound, size_t from, size_t to, double lowHz, double highHz, double floor);

struct SteadyTone {
    double hz, seconds, db;
    size_t from;  // the frame where it began
};

// Lines that hold their frequency (within a bin, 6 Hz) and their level (within 6 dB) for more
// than `seconds`, at least `floorDb` loud, in [from, to).
std::vector<SteadyTone> SteadyTones(const CapturedSound& sound, size_t from, size_t to, double floorDb, double seconds);

}  // namespace qvtest
