#pragma once
// The keys a Ctrl combination holds. The editor's letters move things alone (S the cursor back
// and the map down, F turns the edited object) and act with Ctrl (Ctrl+S saves, Ctrl+F switches
// the fog). A key that goes down while Ctrl is held is the combination's until it is let go, though
// Ctrl be let go first; and while Ctrl is held no key moves anything. The editor reads the keys
// that move things through this, so a combination never moves what its letter alone would.
#include <cstdint>
#include <set>

namespace SD {
class InputBindingSet;
}

namespace QV {

// An analog binding of two keys: the first gives -scale, the second +scale.
struct KeyAxis {
    const char* binding;
    uint32_t negative;
    uint32_t positive;
    float scale;
};

// A digital binding of one key.
struct KeyButton {
    const char* binding;
    uint32_t code;
};

void BindKeys(SD::InputBindingSet& bindings, const KeyAxis& axis);
void BindKeys(SD::InputBindingSet& bindings, const KeyButton& button);

class CtrlCombinations {
public:
    // Whether a combination holds the key now: it is down, and Ctrl is, or it went down with Ctrl.
    // The answer is the same all through a frame, before Update and after it.
    bool Holds(uint32_t code) const;
    // The binding's value; 0 while a combination holds either of its keys (the pad's entries of the
    // binding wait with them).
    float Axis(const KeyAxis& axis) const;
    // The binding is held, and its key by no combination.
    bool Held(const KeyButton& button) const;
    // Once a frame: takes the keys that went down with Ctrl and lets go of those let go.
    void Update();

private:
    std::set<uint32_t> letters_;  // down with Ctrl, and not let go since
};

}  // namespace QV
