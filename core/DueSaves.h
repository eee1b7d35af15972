#pragma once
// What the run holds that a person made and that is still to be saved as it ends (a take of its
// sound, an editor's unsaved placements): each holder keeps its save marked due while it holds
// something unsaved, and clears it once that is written or told lost. A run cut short before its
// saves are done (app/QuitSignals.h) names what is still due as lost, and what is written but not
// yet sure on the disc (its folder being flushed) as that, with where it lies. The descriptions are kept in
// fixed slots of atomic characters, so that a signal handler on any thread reads them while the
// main thread runs.
#include <cstddef>
#include <string>

namespace SD {

// One holder's save. Marked and cleared on the main thread.
class DueSave {
public:
    // Room for this many saves due at once; one more is not named when the run is cut short.
    static constexpr int kSlots = 8;
    // A description is cut to this many bytes.
    static constexpr size_t kLongest = 1024;
    // The longest path of a file left beside a target that is kept (with its terminating zero).
    static constexpr size_t kLongestPath = 4096;

    DueSave() = default;
    ~DueSave() { Set(std::string()); }
    DueSave(const DueSave&) = delete;
    DueSave& operator=(const DueSave&) = delete;

    // Due, as what would be lost, in words ("the sound take, to be saved as quorvanta.wav");
    // empty: nothing is due. `beside`, when given, is the file the save writes beside its target
    // before it replaces it: a run cut short removes it, as what it holds is named lost.
    void Set(const std::string& what, const std::string& beside = "");
    // Written, but not yet sure on the disc: its folder is being flushed, which a slow disc may
    // hold long. `where` says what it is and where it lies ("the sound take, saved as take.wav in
    // /home/ann/"); a run cut short names it so, never as lost. Set or Set("") follows.
    void Landed(const std::string& where);

private:
    void Keep(const std::string& what, const std::string& beside, bool landed);

    int slot_ = -1;        // the slot held while due
    std::string what_;     // as last set
    std::string beside_;   // as last set
    bool landed_ = false;  // as last set
};

// What every save still due would lose, ", " between them, copied into `out` (at most `room`
// bytes, not terminated) by loads and stores alone: safe in a signal handler. Its length; 0 when
// nothing is due. Those landed are not among them.
size_t DescribeDueSaves(char* out, size_t room);
// The same of the saves landed (DueSave::Landed): on the disc, their folders not yet flushed.
size_t DescribeLandedSaves(char* out, size_t room);

// Removes the files the saves still due (not landed) write beside their targets, by loads, stores and
// unlink(2) alone: safe in a signal handler.
void RemoveFilesOfDueSaves();

}  // namespace SD
