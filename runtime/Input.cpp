/*
 * Keeps per-code arrays of current and previous state, filled each Update from pressed_ and
 * releaseMask_, which injectors write between updates. Update folds those in, so short taps
 * survive one update, then polls pads, applies any hold-over and evaluates bindings. Queries
 * compare current_ with previous_. Analog bindings point straight into this object's pad and
 * six-axis values.
 */
#include "runtime/Input.h"

#include "core/ConfigFile.h"
#include "core/Logger.h"
#include "platform/pad/Pad.h"
#include "platform/window/Window.h"
#include "runtime/Window.h"

namespace SD {
namespace {
Input_* g_instance = nullptr;
// Codes outside the buffer read as never down.
bool IsCode(uint32_t code) { return code < static_cast<uint32_t>(INPUT_KEY_BUFFER_SIZE); }
}  // namespace

Input_* Input_::GetInstance() { return g_instance; }

Input_::Input_() {
    // A release-mask entry of 1 means no release is pending for that code.
    releaseMask_.fill(1);
    g_instance = this;
}

Input_::~Input_() {
    for (uint32_t pad = 0; pad < kPadCount; ++pad) {
        platform::PadState state;
        if (platform::GetPadState(pad, state) != platform::PadResult::Success) continue;
        pads_[pad].connected = true;
        // Vibration is stopped only on pads that answer and had rumble set.
        if (pads_[pad].rumbleDirty) platform::SetPadVibration(pad, {0, 0});
    }
    if (g_instance == this) g_instance = nullptr;
}

void Input_::ReadConfig(ConfigFile& config) {
    config.SetSection("Dev");
    devKeys_ = config.GetBool("DevKeys", false);
}

void Input_::Initialize() {
    const std::vector<platform::RawInputRegistration> devices = {
        {1, 8, 0},  // multi-axis controller
        {1, 2, 0},  // mouse
        {1, 6, 0},  // keyboard
    };
    Window_* window = Window_::GetInstance();
    if (!window || !window->GetPlatformWindow() || !window->GetPlatformWindow()->RegisterRawInputDevices(devices))
        SD_WARNING(Debug::kLogError, "Failed to register for Raw Input Devices!");
    current_.fill(0);
    previous_.fill(0);
    pressed_.fill(0);
    releaseMask_.fill(1);
    pads_ = {};
    sixAxis_ = {};
    rumbleEnabled_ = true;
    ScanPads();
    typedChar_ = previousTypedChar_ = 0;
}

void Input_::Shutdown() { injectors_.clear(); }

void Input_::Update(float) {
    // Turns the accumulated position into motion since the last update. For example, stored 5 and
    // mouseX_ 12 give mouseX_ 7 and stored 7.
    mouseX_ -= storedMouseX_;
    storedMouseX_ = mouseX_;
    mouseY_ -= storedMouseY_;
    storedMouseY_ = mouseY_;

    // Scroll codes are cleared every update, so each wheel step is down only in the update in
    // which its press arrives.
    for (int code = mouse_SCROLL_U; code <= mouse_SCROLL_R; ++code) current_[code] = 0;
    for (auto& injector : injectors_) injector->Inject(pressed_.data(), releaseMask_.data());

    // A code pressed and let go since the last update (a tap shorter than a slow frame) is down
    // for this update and goes up at the next, so the tap is seen; a press that came after a
    // release already cleared its release.
    previous_ = current_;
    // Tap example: pressed 1, mask 0 gives tapped 1 and current 1. The mask then becomes 0 with
    // pressed cleared, so the next update gives (1|0)&(0|0) = 0. A held code (pressed 0, mask 1)
    // keeps its value.
    CodeArray tapped{};
    for (size_t code = 0; code < current_.size(); ++code) {
        tapped[code] = pressed_[code] & !releaseMask_[code];
        current_[code] = (current_[code] | pressed_[code]) & (releaseMask_[code] | tapped[code]);
    }

    PollPads();
    // During hold-over, a code newly down is dropped if it was a tap; otherwise it is marked as
    // already down, so it never triggers. Code 0 is skipped.
    if (holdOverUpdates_ > 0) {
        --holdOverUpdates_;
        for (size_t code = 1; code < current_.size(); ++code) {
            if (!current_[code] || previous_[code]) continue;
            if (tapped[code])
                current_[code] = 0;
            else
                previous_[code] = 1;
        }
        typedChar_ = 0;
    }
    // Bindings see the states after pads and hold-over are applied.
    bindings_.Evaluate(current_.data(), previous_.data());

    previousTypedChar_ = typedChar_;
    typedChar_ = 0;
    pressed_.fill(0);
    // Every mask entry returns to 1 except tapped codes, which get 0 so they go up at the next
    // update.
    for (size_t code = 0; code < releaseMask_.size(); ++code) releaseMask_[code] = !tapped[code];
}

// Every key query is false unless DevKeys is set in the config.
bool Input_::GetKeyState(uint32_t code) const { return devKeys_ && IsCode(code) && current_[code]; }

bool Input_::GetKeyStateTriggered(uint32_t code) const {
    return devKeys_ && IsCode(code) && current_[code] && !previous_[code];
}

bool Input_::GetKeyStateReleased(uint32_t code) const {
    return devKeys_ && IsCode(code) && previous_[code] && !current_[code];
}

uint32_t Input_::FirstCodeWhere(bool (*test)(uint8_t current, uint8_t previous)) const {
    // Mouse codes are searched from the top of the buffer down, then keyboard codes from
    // key_LAST-1 down to 1. The highest match wins, and 0 means none.
    for (uint32_t code = INPUT_KEY_BUFFER_SIZE - 1; code >= mouse_BUTTON1; --code)
        if (test(current_[code], previous_[code])) return code;
    for (uint32_t code = key_LAST - 1; code >= 1; --code)
        if (test(current_[code], previous_[code])) return code;
    return 0;
}

uint32_t Input_::GetFirstPressedKey() const {
    return FirstCodeWhere([](uint8_t c, uint8_t) { return c != 0; });
}

uint32_t Input_::GetFirstTriggeredKey() const {
    return FirstCodeWhere([](uint8_t c, uint8_t p) { return c && !p; });
}

uint32_t Input_::GetFirstReleasedKey() const {
    return FirstCodeWhere([](uint8_t c, uint8_t p) { return p && !c; });
}

void Input_::WipeKeystateBuffers() {
    // Static; does nothing without an instance, and leaves code 0 alone.
    if (!g_instance) return;
    for (size_t code = 1; code < g_instance->current_.size(); ++code) {
        g_instance->current_[code] = 0;
        g_instance->previous_[code] = 0;
    }
}

void Input_::BindAnalog(const std::string& name, uint32_t negative, uint32_t positive, float scale) {
    // The source is resolved once, at bind time, to storage inside this object, so the binding
    // reads live values.
    bindings_.BindAnalog(name, negative, positive, scale, AnalogSource(negative));
}

const float* Input_::AnalogSource(uint32_t code) const {
    if (code >= static_cast<uint32_t>(xpad1_KVAD_U) && code <= static_cast<uint32_t>(xpad4_TRIGGER_R)) {
        // Pad codes come in blocks of xpad_OFFSET. Code xpad1_KVAD_U + 2*xpad_OFFSET + k gives pad
        // 2 and offset xpad1_KVAD_U + k, which maps back to pad 1's names.
        const uint32_t pad = (code - xpad1_KVAD_U) / xpad_OFFSET;
        const uint32_t offset = (code - xpad1_KVAD_U) % xpad_OFFSET + xpad1_KVAD_U;
        const auto& axes = pads_[pad].axes;
        switch (offset) {
            case xpad1_AXIS_LX_N:
            case xpad1_AXIS_LX_P:
                return &axes[kLeftX];
            case xpad1_AXIS_LY_N:
            case xpad1_AXIS_LY_P:
                return &axes[kLeftY];
            case xpad1_AXIS_RX_N:
            case xpad1_AXIS_RX_P:
                return &axes[kRightX];
            case xpad1_AXIS_RY_N:
            case xpad1_AXIS_RY_P:
                return &axes[kRightY];
            case xpad1_TRIGGER_L:
                return &axes[kLeftTrigger];
            case xpad1_TRIGGER_R:
                return &axes[kRightTrigger];
            default:
                return nullptr;
        }
    }
    if (code >= static_cast<uint32_t>(mouse3d_ROT_X_P) && code <= static_cast<uint32_t>(mouse3d_TRANS_Z_N))
        return &sixAxis_[(code - mouse3d_ROT_X_P) / 2];
    return nullptr;
}

}  // namespace SD
