/*
 * Binds two-key axes and single keys into an input binding set, and filters the bound values so
 * that keys taken by a Ctrl combination read as idle. Update, run once a frame, keeps the set of
 * keys that went down while Ctrl was held and drops those since released. Holds reads that set
 * together with the live key states, and Axis and Held build on Holds.
 */
#include "game/editor/CtrlCombinations.h"

#include <iterator>

#include "runtime/Input.h"
#include "runtime/InputBindingSet.h"

namespace QV {

void BindKeys(SD::InputBindingSet& bindings, const KeyAxis& axis) {
    bindings.BindAnalog(axis.binding, axis.negative, axis.positive, axis.scale);
}

void BindKeys(SD::InputBindingSet& bindings, const KeyButton& button) {
    bindings.BindDigital(button.binding, button.code);
}

// The keys are read as the combinations are: only with the developer keys on.
bool CtrlCombinations::Holds(uint32_t code) const {
    const SD::Input_* input = SD::Input_::GetInstance();
    return input && input->GetKeyState(code) && (input->GetKeyState(SD::key_CONTROL) || letters_.count(code) > 0);
}

float CtrlCombinations::Axis(const KeyAxis& axis) const {
    SD::Input_* input = SD::Input_::GetInstance();
    if (!input || Holds(axis.negative) || Holds(axis.positive)) return 0.0f;
    return input->GetAnalog(axis.binding);
}

bool CtrlCombinations::Held(const KeyButton& button) const {
    SD::Input_* input = SD::Input_::GetInstance();
    return input && input->GetDigital(button.binding) && !Holds(button.code);
}

void CtrlCombinations::Update() {
    const SD::Input_* input = SD::Input_::GetInstance();
    if (!input) {
        letters_.clear();
        return;
    }
    // Erasing returns the following iterator, so the loop advances by hand only when the letter is
    // still down.
    for (auto letter = letters_.begin(); letter != letters_.end();)
        letter = input->GetKeyState(*letter) ? std::next(letter) : letters_.erase(letter);
    if (!input->GetKeyState(SD::key_CONTROL)) return;
    // Every code that went down this frame while Ctrl is down joins the set, except Ctrl itself.
    for (uint32_t code = 0; code < SD::INPUT_KEY_BUFFER_SIZE; ++code)
        if (code != SD::key_CONTROL && input->GetKeyStateTriggered(code)) letters_.insert(code);
}

}  // namespace QV
