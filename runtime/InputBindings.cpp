/*
 * Keeps two name-keyed maps, one of digital bindings and one of analog bindings, which the bind
 * and clear calls edit. Evaluate then rewrites each binding's flags or value from the code-indexed
 * current and previous arrays. Codes are range-checked when they are bound, so Evaluate can index
 * both arrays without further checks.
 */
#include "runtime/InputBindings.h"

#include <algorithm>
#include <cmath>

#include "runtime/InputCodes.h"

namespace SD {
namespace {
// Valid codes run from 0 to INPUT_KEY_BUFFER_SIZE - 1.
bool IsCode(uint32_t code) { return code < static_cast<uint32_t>(INPUT_KEY_BUFFER_SIZE); }
}  // namespace

void InputBindings::BindDigital(const std::string& name, uint32_t code) {
    // operator[] creates the binding even when the code is refused, so the name exists and reads
    // as not held.
    DigitalBinding& binding = digital_[name];
    // Duplicates are kept; binding a code twice is harmless because Evaluate ORs over the codes.
    if (IsCode(code)) binding.codes.push_back(code);
}

void InputBindings::BindAnalog(const std::string& name, uint32_t negative, uint32_t positive, float scale,
                               const float* source) {
    AnalogBinding& binding = analog_[name];
    if (IsCode(negative) && IsCode(positive)) binding.entries.push_back({negative, positive, source, scale});
}

void InputBindings::ClearDigitalKey(uint32_t code) {
    for (auto& [name, binding] : digital_) {
        auto& codes = binding.codes;
        // Drops every copy of the code; the named binding stays even if it is left with no codes.
        codes.erase(std::remove(codes.begin(), codes.end(), code), codes.end());
    }
}

void InputBindings::ClearAnalogKey(uint32_t code) {
    for (auto& [name, binding] : analog_) {
        auto& entries = binding.entries;
        entries.erase(std::remove_if(entries.begin(), entries.end(),
                                     [code](const AnalogEntry& e) { return e.negative == code || e.positive == code; }),
                      entries.end());
    }
}

void InputBindings::Clear() {
    digital_.clear();
    analog_.clear();
}

void InputBindings::Evaluate(const uint8_t* current, const uint8_t* previous) {
    for (auto& [name, binding] : digital_) {
        // Reset first, because each flag is then built by ORing over the codes.
        binding.held = binding.triggered = binding.released = false;
        for (uint32_t c : binding.codes) {
            binding.held |= current[c] != 0;
            binding.triggered |= current[c] && !previous[c];
            binding.released |= previous[c] && !current[c];
        }
    }
    // The entry of largest magnitude wins, the earlier one on a tie. A pair with both or neither
    // of its codes down contributes nothing.
    for (auto& [name, binding] : analog_) {
        float value = 0.0f;
        for (const AnalogEntry& e : binding.entries) {
            // The comparison is strict, so on a tie the earlier entry keeps the value.
            if (e.source) {
                const float v = e.scale * *e.source;
                if (std::fabs(v) > std::fabs(value)) value = v;
            } else if (std::fabs(e.scale) > std::fabs(value)) {
                const bool down = current[e.negative] != 0;
                const bool up = current[e.positive] != 0;
                if (down && !up) value = -e.scale;
                if (up && !down) value = e.scale;
            }
        }
        binding.value = value;
    }
}

}  // namespace SD
