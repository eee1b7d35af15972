#pragma once
// Keys held down as a test says, through the input system's injector: each code in the set is
// pressed every frame, and a code taken out of the set is released in the next frame. In a whole
// game's run the keys are handed to the game's own input system by `KeysInTheGame`.
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <set>

#include "runtime/Input.h"
#include "tests/support/RuntimeSystemProbes.h"

namespace qvtest {

class HeldKeys : public SD::IInputInjector {
public:
    explicit HeldKeys(const std::set<uint32_t>* down) : down_(down) {}
    void Inject(uint8_t* pressed, uint8_t* releaseMask) override {
        for (uint32_t code : *down_) pressed[code] = 1;
        for (uint32_t code : last_)
            if (!down_->count(code)) releaseMask[code] = 0;
        last_ = *down_;
    }

private:
    const std::set<uint32_t>* down_;
    std::set<uint32_t> last_;
};

// Holds `down` in a running game: the game makes its input system as it starts, so a test calls
// Reach() after every frame and the keys reach the input system from the first frame that has one.
class KeysInTheGame {
public:
    explicit KeysInTheGame(const std::set<uint32_t>* down) : down_(down) {}
    KeysInTheGame(const KeysInTheGame&) = delete;
    KeysInTheGame& operator=(const KeysInTheGame&) = delete;
    void Reach() {
        if (reached_ || !SD::Input_::GetInstance()) return;
        qvtest::InputProbe::AddInjector(*SD::Input_::GetInstance(), std::make_unique<HeldKeys>(down_));
        reached_ = true;
    }

private:
    const std::set<uint32_t>* down_;
    bool reached_ = false;
};

// Holds the codes in `down` for one frame, then lets them go for one; runFrame() runs a frame.
template <class RunFrame>
void TapKeys(std::set<uint32_t>& down, std::initializer_list<uint32_t> codes, RunFrame runFrame) {
    for (uint32_t code : codes) down.insert(code);
    runFrame();
    for (uint32_t code : codes) down.erase(code);
    runFrame();
}

}  // namespace qvtest
