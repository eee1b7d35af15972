/*
 * Measures a captured stereo sound for listening tests. Spectrum mixes the two channels, applies a
 * Hann window and runs a radix-2 FFT, and the note, pitch-class, band and steady-tone measures
 * read its amplitudes. IsLine is the shared test for a peak that stands out from its neighbours.
 * ThirdOctaves feeds HighestBandWithin, and BandEnvelope feeds Calls.
 */
#include "tests/app/ListeningMeasures.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace qvtest {

// n must be a power of two. Samples past the end of the sound stay zero, so a window that runs
// over the end reads quieter.
std::vector<double> Spectrum(const CapturedSound& sound, size_t start, size_t n) {
    const double pi = 3.14159265358979323846;
    std::vector<double> re(n, 0.0), im(n, 0.0);
    for (size_t i = 0; i < n && start + i < sound.left.size(); ++i)
        re[i] = 0.5 * (sound.left[start + i] + sound.right[start + i]) * (0.5 - 0.5 * std::cos(2.0 * pi * i / n));
    // An iterative radix-2 transform: the bit-reversed order, then butterflies of growing length.
    for (size_t i = 1, j = 0; i < n; ++i) {
        // j tracks i's bit-reversed index: for n = 8, i = 1 pairs with 4 and i = 3 with 6, and
        // swapping only when i < j swaps each pair once.
        size_t bit = n >> 1;
        for (; j & bit; bit >>= 1) j ^= bit;
        j ^= bit;
        if (i < j) std::swap(re[i], re[j]);
    }
    for (size_t len = 2; len <= n; len <<= 1) {
        const double stepRe = std::cos(-2.0 * pi / len), stepIm = std::sin(-2.0 * pi / len);
        for (size_t i = 0; i < n; i += len) {
            double wRe = 1.0, wIm = 0.0;
            for (size_t k = 0; k < len / 2; ++k) {
                const size_t a = i + k, b = i + k + len / 2;
                const double bRe = re[b] * wRe - im[b] * wIm, bIm = re[b] * wIm + im[b] * wRe;
                re[b] = re[a] - bRe;
                im[b] = im[a] - bIm;
                re[a] += bRe;
                im[a] += bIm;
                const double nextRe = wRe * stepRe - wIm * stepIm;
                wIm = wRe * stepIm + wIm * stepRe;
                wRe = nextRe;
            }
        }
    }
    std::vector<double> amplitude(n / 2);
    // Only the lower n/2 bins are kept. The 4/n factor undoes the Hann window's mean of 0.5 and a
    // real sine's split between positive and negative bins, so a centred sine reads its own
    // amplitude.
    for (size_t k = 0; k < n / 2; ++k) amplitude[k] = std::hypot(re[k], im[k]) * 4.0 / n;
    return amplitude;
}

// A line is a bin no lower than either neighbour that stands kLineProminenceDb above the median of
// the 42 bins within 24 of it. The seven nearest bins, which the window's skirt spreads into, are
// left out. Bins within 24 of either end never qualify.
bool IsLine(const std::vector<double>& spectrum, size_t k) {
    constexpr size_t kAround = 24, kSkirt = 3;
    if (k < kAround || k + kAround >= spectrum.size()) return false;
    if (spectrum[k] < spectrum[k - 1] || spectrum[k] < spectrum[k + 1]) return false;
    std::vector<double> around;
    for (size_t j = k - kAround; j <= k + kAround; ++j)
        if (j + kSkirt < k || j > k + kSkirt) around.push_back(spectrum[j]);
    std::nth_element(around.begin(), around.begin() + around.size() / 2, around.end());
    return Db(spectrum[k] / std::max(around[around.size() / 2], 1e-12)) >= kLineProminenceDb;
}

// MIDI numbering in equal temperament: 69 is 440 Hz and 81 is 880 Hz.
double NoteHz(int note) { return 440.0 * std::exp2((note - 69) / 12.0); }

// For each note, the first of the three bins nearest its frequency that is a line above floorDb
// counts. With a window of 8192 at 48000 Hz, note 69 falls on bin round(440·8192/48000) = 75.
std::set<int> NotesSounding(const CapturedSound& sound, size_t start, int lowest, int highest, double floorDb) {
    const std::vector<double> spectrum = Spectrum(sound, start, kNoteWindow);
    std::vector<std::pair<int, double>> lines;
    double loudest = 0.0;
    for (int note = lowest; note <= highest; ++note) {
        const auto centre = static_cast<size_t>(std::lround(NoteHz(note) * kNoteWindow / sound.rate));
        for (size_t k = centre - 1; k <= centre + 1; ++k)
            if (IsLine(spectrum, k) && Db(spectrum[k]) >= floorDb) {
                lines.emplace_back(note, spectrum[k]);
                loudest = std::max(loudest, spectrum[k]);
                break;
            }
    }
    std::set<int> notes;
    // Lines more than 24 dB under the loudest one found are dropped, so faint lines beside a loud
    // one do not count as notes.
    for (const auto& [note, level] : lines)
        if (Db(level / loudest) >= -24.0) notes.insert(note);
    return notes;
}

int NoteChanges(const CapturedSound& sound, size_t from, size_t to, int lowest, int highest) {
    int changes = 0;
    std::set<int> before;
    // Windows start a quarter second apart. The first only sets the baseline, and each later
    // change in the set of notes counts as one.
    for (size_t start = from; start + kNoteWindow <= to; start += sound.rate / 4) {
        std::set<int> now = NotesSounding(sound, start, lowest, highest);
        if (start != from && now != before) ++changes;
        before = std::move(now);
    }
    return changes;
}

// Adds the strongest of the three bins around each note into class note % 12 (60 and 72 share
// class 0), over half-overlapping windows. The classes are then scaled to sum to 1, and silence
// stays all zero.
std::vector<double> PitchClasses(const CapturedSound& sound, size_t from, size_t to, int lowest, int highest) {
    std::vector<double> classes(12, 0.0);
    for (size_t start = from; start + kNoteWindow <= to; start += kNoteWindow / 2) {
        const std::vector<double> spectrum = Spectrum(sound, start, kNoteWindow);
        for (int note = lowest; note <= highest; ++note) {
            const auto centre = static_cast<size_t>(std::lround(NoteHz(note) * kNoteWindow / sound.rate));
            classes[note % 12] += std::max({spectrum[centre - 1], spectrum[centre], spectrum[centre + 1]});
        }
    }
    double total = 0.0;
    for (double c : classes) total += c;
    for (double& c : classes) c /= std::max(total, 1e-12);
    return classes;
}

// Cosine of the angle between the two vectors: 1 for the same shape at any scale, 0 when either
// vector is all zero.
double Likeness(const std::vector<double>& a, const std::vector<double>& b) {
    double ab = 0.0, aa = 0.0, bb = 0.0;
    for (size_t i = 0; i < a.size(); ++i) ab += a[i] * b[i], aa += a[i] * a[i], bb += b[i] * b[i];
    return ab / std::sqrt(std::max(aa * bb, 1e-24));
}

// Root mean square over both channels together. A span that is empty or past the end gives 0.
double Loudness(const CapturedSound& sound, size_t from, size_t to) {
    to = std::min(to, sound.left.size());
    if (to <= from) return 0.0;
    double sum = 0.0;
    for (size_t i = from; i < to; ++i) sum += sound.left[i] * sound.left[i] + sound.right[i] * sound.right[i];
    return std::sqrt(sum / (2.0 * static_cast<double>(to - from)));
}

// Sums band energy in each whole, non-overlapping 4096-sample window and returns the root of its
// mean over windows, or 0 if no window fits. At 48000 Hz, 1000 to 2000 Hz covers bins 85 (the
// floor of 85.3) through 170.
double BandLevel(const CapturedSound& sound, size_t from, size_t to, double lowHz, double highHz) {
    constexpr size_t kWindow = 4096;
    double sum = 0.0;
    int windows = 0;
    for (size_t start = from; start + kWindow <= to; start += kWindow, ++windows) {
        const std::vector<double> spectrum = Spectrum(sound, start, kWindow);
        for (size_t k = static_cast<size_t>(lowHz * kWindow / sound.rate); k * sound.rate < highHz * kWindow; ++k)
            sum += spectrum[k] * spectrum[k];
    }
    return windows ? std::sqrt(sum / windows) : 0.0;
}

// Gives BandLevel's sum for each window, without averaging, with windows overlapping by three
// quarters.
std::vector<double> BandEnvelope(const CapturedSound& sound, size_t from, size_t to, size_t window, double lowHz,
                                 double highHz) {
    std::vector<double> levels;
    for (size_t start = from; start + window <= to; start += window / 4) {
        const std::vector<double> spectrum = Spectrum(sound, start, window);
        double sum = 0.0;
        for (size_t k = static_cast<size_t>(lowHz * window / sound.rate); k * sound.rate < highHz * window; ++k)
            sum += spectrum[k] * spectrum[k];
        levels.push_back(std::sqrt(sum));
    }
    return levels;
}

// Builds 23 bands centred at 10^(n/10) Hz, from 100 Hz to about 15.8 kHz, each reaching a factor
// 2^(1/6) either side. For example, n = 30 is 1000 Hz, spanning about 891 to 1122 Hz.
std::vector<Band> ThirdOctaves(const CapturedSound& sound, size_t from, size_t to) {
    std::vector<Band> bands;
    for (int n = 20; n <= 42; ++n) {
        const double centre = std::pow(10.0, n / 10.0), edge = std::exp2(1.0 / 6.0);
        bands.push_back({centre, Db(std::max(BandLevel(sound, from, to, centre / edge, centre * edge), 1e-12))});
    }
    return bands;
}

// Walks forward from the strongest band while bands stay within rangeDb of it and returns the
// centre of the last one. A later band that rises again is never reached, and empty input gives 0.
double HighestBandWithin(const std::vector<Band>& bands, double rangeDb) {
    const auto strongest =
        std::max_element(bands.begin(), bands.end(), [](const Band& a, const Band& b) { return a.db < b.db; });
    double highest = 0.0;
    for (auto band = strongest; band != bands.end() && band->db >= strongest->db - rangeDb; ++band)
        highest = band->centre;
    return highest;
}

std::vector<Call> Calls(const CapturedSound& sound, size_t from, size_t to, double lowHz, double highHz, double floor) {
    constexpr size_t kWindow = 2048, kHop = kWindow / 4;
    const std::vector<double> band = BandEnvelope(sound, from, to, kWindow, lowHz, highHz);
    const size_t rest = sound.rate / 10 / kHop + 1;  // hops of quiet that end a call
    std::vector<Call> calls;
    // Starting at rest lets the first loud hop open a call. Dips shorter than rest hops (10 hops
    // of 512, about 0.1 s at 48000 Hz) stay within the same call.
    size_t quiet = rest;
    for (size_t i = 0; i < band.size(); ++i) {
        if (band[i] < floor) {
            ++quiet;
            continue;
        }
        if (quiet >= rest) calls.push_back({from + i * kHop, band[i]});
        calls.back().peak = std::max(calls.back().peak, band[i]);
        quiet = 0;
    }
    return calls;
}

// Follows lines above floorDb across 8192-sample windows taken every 2048 samples, and reports
// those that last longer than `seconds`.
std::vector<SteadyTone> SteadyTones(const CapturedSound& sound, size_t from, size_t to, double floorDb,
                                    double seconds) {
    constexpr size_t kWindow = 8192, kHop = 2048;
    // A line followed from window to window: where it was first and last seen, its range of level.
    struct Run {
        size_t bin, first, last;
        double low, high;
    };
    std::vector<SteadyTone> found;
    std::vector<Run> runs;
    const auto report = [&](const Run& run) {
        // A tone seen in five windows in a row at 48000 Hz lasts (4·2048 + 2048)/48000 ≈ 0.21 s.
        const double length = double(run.last - run.first + kHop) / sound.rate;
        if (length > seconds)
            found.push_back({double(run.bin) * sound.rate / kWindow, length, Db(run.high), run.first});
    };
    for (size_t start = from; start + kWindow <= to; start += kHop) {
        const std::vector<double> spectrum = Spectrum(sound, start, kWindow);
        std::vector<Run> next;
        for (size_t k = 1; k + 1 < spectrum.size(); ++k) {
            if (Db(spectrum[k]) < floorDb || !IsLine(spectrum, k)) continue;
            // A line continues the first run within one bin whose level range, with this line
            // added, spans at most 6 dB. Erasing that run keeps a second line from claiming it.
            const auto held = std::find_if(runs.begin(), runs.end(), [&](const Run& r) {
                return r.bin + 1 >= k && r.bin <= k + 1 &&
                       Db(std::max(r.high, spectrum[k]) / std::min(r.low, spectrum[k])) <= 6.0;
            });
            if (held == runs.end()) {
                next.push_back({k, start, start, spectrum[k], spectrum[k]});
            } else {
                next.push_back(
                    {k, held->first, start, std::min(held->low, spectrum[k]), std::max(held->high, spectrum[k])});
                runs.erase(held);
            }
        }
        // Runs that no line continued in this window have ended.
        for (const Run& ended : runs) report(ended);
        runs = std::move(next);
    }
    for (const Run& run : runs) report(run);
    return found;
}

}  // namespace qvtest
