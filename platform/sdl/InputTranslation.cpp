/*
 * Turns SDL events into what the engine's Window reads: raw-input records for the keyboard and
 * mouse, posted window messages, show requests and dropped-file lists. TranslateEvent dispatches
 * by event type to helpers. For keys and mouse motion, these post a raw record first and a message
 * after it. TranslateEvent returns false for event types it does not handle, for keys and buttons
 * with no mapping, and for wheel events with no movement. VirtualKeyOf maps scancodes to the
 * virtual-key numbers that both records and messages carry, AddInputDevices registers the two
 * device ids the records name, and PadInputOf converts a controller's sampled buttons and axes
 * into a PadInput.
 */
#include "platform/sdl/InputTranslation.h"

#include <string>

#include "platform/window/MessageIds.h"
#include "platform/window/RawInput.h"
#include "platform/window/Screen.h"

namespace platform::sdl {
namespace {

// One wheel notch is worth 120 in the raw record's wheel data; WheelData scales by it.
constexpr int kWheelNotch = 120;
// These numbers decide the bit each button takes in the raw record's flags, as computed in the
// SDL_MOUSEBUTTON case.
constexpr uint16_t kMouseLeft = 1, kMouseRight = 2, kMouseMiddle = 3, kMouseX1 = 4, kMouseX2 = 5;
// Set in a key record's flags for a release and left clear for a press.
constexpr uint16_t kBreakRecord = rawkey::kBreak;

struct KeyPair {
    SDL_Scancode scancode;
    uint16_t virtualKey;
};

// Keys whose virtual-key number does not follow from a run of letters, digits or F-keys.
constexpr KeyPair kKeys[] = {
    {SDL_SCANCODE_BACKSPACE, 8},
    {SDL_SCANCODE_TAB, 9},
    {SDL_SCANCODE_CLEAR, 12},
    {SDL_SCANCODE_RETURN, 13},
    {SDL_SCANCODE_KP_ENTER, 13},
    {SDL_SCANCODE_PAUSE, 19},
    {SDL_SCANCODE_CAPSLOCK, 20},
    {SDL_SCANCODE_ESCAPE, 27},
    {SDL_SCANCODE_SPACE, 32},
    {SDL_SCANCODE_PAGEUP, 33},
    {SDL_SCANCODE_PAGEDOWN, 34},
    {SDL_SCANCODE_END, 35},
    {SDL_SCANCODE_HOME, 36},
    {SDL_SCANCODE_LEFT, 37},
    {SDL_SCANCODE_UP, 38},
    {SDL_SCANCODE_RIGHT, 39},
    {SDL_SCANCODE_DOWN, 40},
    {SDL_SCANCODE_SELECT, 41},
    {SDL_SCANCODE_EXECUTE, 43},
    {SDL_SCANCODE_PRINTSCREEN, 44},
    {SDL_SCANCODE_INSERT, 45},
    {SDL_SCANCODE_DELETE, 46},
    {SDL_SCANCODE_HELP, 47},
    {SDL_SCANCODE_LGUI, 91},
    {SDL_SCANCODE_RGUI, 92},
    {SDL_SCANCODE_APPLICATION, 93},
    {SDL_SCANCODE_SLEEP, 95},
    {SDL_SCANCODE_KP_0, 96},
    {SDL_SCANCODE_KP_MULTIPLY, 106},
    {SDL_SCANCODE_KP_PLUS, 107},
    {SDL_SCANCODE_KP_MINUS, 109},
    {SDL_SCANCODE_KP_PERIOD, 110},
    {SDL_SCANCODE_KP_DIVIDE, 111},
    {SDL_SCANCODE_NUMLOCKCLEAR, 144},
    {SDL_SCANCODE_SCROLLLOCK, 145},
    {SDL_SCANCODE_LSHIFT, 160},
    {SDL_SCANCODE_RSHIFT, 161},
    {SDL_SCANCODE_LCTRL, 162},
    {SDL_SCANCODE_RCTRL, 163},
    {SDL_SCANCODE_LALT, 164},
    {SDL_SCANCODE_RALT, 165},
    {SDL_SCANCODE_AC_BACK, 166},
    {SDL_SCANCODE_AC_FORWARD, 167},
    {SDL_SCANCODE_AC_REFRESH, 168},
    {SDL_SCANCODE_AC_STOP, 169},
    {SDL_SCANCODE_AC_SEARCH, 170},
    {SDL_SCANCODE_AC_BOOKMARKS, 171},
    {SDL_SCANCODE_AC_HOME, 172},
    {SDL_SCANCODE_MUTE, 173},
    {SDL_SCANCODE_VOLUMEDOWN, 174},
    {SDL_SCANCODE_VOLUMEUP, 175},
    {SDL_SCANCODE_AUDIONEXT, 176},
    {SDL_SCANCODE_AUDIOPREV, 177},
    {SDL_SCANCODE_AUDIOSTOP, 178},
    {SDL_SCANCODE_AUDIOPLAY, 179},
    {SDL_SCANCODE_MAIL, 180},
    {SDL_SCANCODE_MEDIASELECT, 181},
    {SDL_SCANCODE_SEMICOLON, 186},
    {SDL_SCANCODE_EQUALS, 187},
    {SDL_SCANCODE_COMMA, 188},
    {SDL_SCANCODE_MINUS, 189},
    {SDL_SCANCODE_PERIOD, 190},
    {SDL_SCANCODE_SLASH, 191},
    {SDL_SCANCODE_GRAVE, 192},
    {SDL_SCANCODE_LEFTBRACKET, 219},
    {SDL_SCANCODE_BACKSLASH, 220},
    {SDL_SCANCODE_RIGHTBRACKET, 221},
    {SDL_SCANCODE_APOSTROPHE, 222},
};

void PostKey(const SDL_KeyboardEvent& key, Window& window) {
    // An unmapped key posts nothing, neither a record nor a message.
    const uint16_t vk = VirtualKeyOf(key.keysym.scancode);
    if (vk == 0) return;
    const bool down = key.type == SDL_KEYDOWN;
    RawInput record;
    record.type = RawInputType::Keyboard;
    record.device = kKeyboardDevice;
    record.keyboard.virtualKey = vk;
    record.keyboard.flags = down ? 0 : kBreakRecord;
    // The raw record goes before the message, and the virtual key is the message's first
    // parameter.
    window.PostRawInput(record);
    window.Post(down ? msg::kKeyDown : msg::kKeyUp, vk, 0);
}

void PostMouse(uint16_t buttonFlags, uint16_t buttonData, int dx, int dy, Window& window) {
    RawInput record;
    record.type = RawInputType::Mouse;
    record.device = kMouseDevice;
    // Every mouse record is flagged as relative movement and carries deltas, button flags and
    // wheel data in one layout; callers pass zero for whatever does not apply.
    record.mouse = {rawmouse::kMoveRelative, buttonFlags, buttonData, dx, dy};
    window.PostRawInput(record);
}

// The raw record's button number (1 left, 2 right, 3 middle, then the side buttons).
uint16_t MouseButtonOf(Uint8 button) {
    // Any other SDL button gives 0, which TranslateEvent treats as not handled.
    switch (button) {
        case SDL_BUTTON_LEFT:
            return kMouseLeft;
        case SDL_BUTTON_RIGHT:
            return kMouseRight;
        case SDL_BUTTON_MIDDLE:
            return kMouseMiddle;
        case SDL_BUTTON_X1:
            return kMouseX1;
        case SDL_BUTTON_X2:
            return kMouseX2;
        default:
            return 0;
    }
}

// Notches become signed wheel data kept in an unsigned word: -2 notches gives -240, stored as
// 0xFF10. The int16_t step holds values up to 273 notches either way.
uint16_t WheelData(Sint32 notches) { return static_cast<uint16_t>(static_cast<int16_t>(notches * kWheelNotch)); }

void PostWindowEvent(const SDL_WindowEvent& event, Window& window) {
    switch (event.event) {
        // Closing the window and SDL_QUIT both post kDestroy.
        case SDL_WINDOWEVENT_CLOSE:
            window.Post(msg::kDestroy, 0, 0);
            break;
        case SDL_WINDOWEVENT_SIZE_CHANGED: {
            // The engine reads a client size from the proposed outer rectangle of a framed window.
            WindowMessage m{msg::kNcCalcSize, 1, 0, {}};
            // The client size grows by the frame on both sides and by the caption above, the same
            // amounts that SdlSession::Reshaped subtracts again. An 800 x 600 client gives 800 + 2
            // * kFrameWidth by 600 + 2 * kFrameHeight + kCaptionHeight.
            m.rect = {0, 0, event.data1 + 2 * kFrameWidth, event.data2 + 2 * kFrameHeight + kCaptionHeight};
            window.Post(m);
            break;
        }
        case SDL_WINDOWEVENT_MINIMIZED:
            // Minimizing and restoring go through Show instead of a posted message.
            window.Show(show::kMinimize);
            break;
        case SDL_WINDOWEVENT_RESTORED:
            window.Show(show::kNormal);
            break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            // Gaining and losing focus post kActivate with 1 and 0.
            window.Post(msg::kActivate, 1, 0);
            break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            window.Post(msg::kActivate, 0, 0);
            break;
        default:
            break;
    }
}

}  // namespace

// Registers the same device ids that PostKey and PostMouse put in their records.
void AddInputDevices(Window& window) {
    window.AddRawInputDevice(kKeyboardDevice, {RawInputType::Keyboard, 0, 0});
    window.AddRawInputDevice(kMouseDevice, {RawInputType::Mouse, 0, 0});
}

uint16_t VirtualKeyOf(SDL_Scancode scancode) {
    // Letters, digits and function keys form contiguous runs on both sides, so they map by offset:
    // SDL_SCANCODE_F5 gives 112 + 4 = 116, and SDL_SCANCODE_KP_5 gives 97 + 4 = 101.
    if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z)
        return static_cast<uint16_t>('A' + scancode - SDL_SCANCODE_A);
    if (scancode >= SDL_SCANCODE_1 && scancode <= SDL_SCANCODE_9)
        return static_cast<uint16_t>('1' + scancode - SDL_SCANCODE_1);
    // SDL numbers 0 after 9, so it cannot join the 1 to 9 run; the keypad's 0 follows its 9 in the
    // same way and is listed in kKeys instead.
    if (scancode == SDL_SCANCODE_0) return '0';
    if (scancode >= SDL_SCANCODE_KP_1 && scancode <= SDL_SCANCODE_KP_9)
        return static_cast<uint16_t>(97 + scancode - SDL_SCANCODE_KP_1);
    if (scancode >= SDL_SCANCODE_F1 && scancode <= SDL_SCANCODE_F12)
        return static_cast<uint16_t>(112 + scancode - SDL_SCANCODE_F1);
    // F13 to F24 form a separate run in SDL's numbering, so they take their own offset from 124.
    if (scancode >= SDL_SCANCODE_F13 && scancode <= SDL_SCANCODE_F24)
        return static_cast<uint16_t>(124 + scancode - SDL_SCANCODE_F13);
    // Everything else is a linear search of kKeys. Return and keypad Enter both give 13, so both
    // post the same key.
    for (const KeyPair& pair : kKeys)
        if (pair.scancode == scancode) return pair.virtualKey;
    // 0 means there is no virtual key; every caller drops the key on 0.
    return 0;
}

bool TranslateEvent(const SDL_Event& event, Window& window) {
    switch (event.type) {
        case SDL_QUIT:
            window.Post(msg::kDestroy, 0, 0);
            return true;
        case SDL_WINDOWEVENT:
            PostWindowEvent(event.window, window);
            return true;
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            // Held keys repeat as further key-down messages; the raw record is sent once.
            if (event.key.repeat) {
                const uint16_t vk = VirtualKeyOf(event.key.keysym.scancode);
                if (vk) window.Post(msg::kKeyDown, vk, 0);
                return vk != 0;
            }
            PostKey(event.key, window);
            // Returns false for keys with no virtual key, which PostKey also skipped.
            return VirtualKeyOf(event.key.keysym.scancode) != 0;
        case SDL_TEXTINPUT:
            // Characters outside ASCII have no single-byte code in the engine's typed-character
            // slot.
            for (const char* c = event.text.text; *c; ++c)
                if (static_cast<unsigned char>(*c) < 0x80) window.Post(msg::kChar, static_cast<unsigned char>(*c), 0);
            return true;
        case SDL_MOUSEMOTION:
            PostMouse(0, 0, event.motion.xrel, event.motion.yrel, window);
            // x takes the low 16 bits of the second parameter and y the next 16, each masked so a
            // negative coordinate cannot spill into the other: x 100 and y 50 give 0x00320064.
            window.Post(msg::kMouseMove, 0,
                        (event.motion.x & 0xFFFF) | (static_cast<int64_t>(event.motion.y & 0xFFFF) << 16));
            return true;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            const uint16_t button = MouseButtonOf(event.button.button);
            if (button == 0) return false;
            // Each button has a down bit followed by an up bit: a left press sets bit 0 (0x0001),
            // a right release bit 3 (0x0008), and an X2 release bit 9 (0x0200).
            const int bit = 2 * (button - 1) + (event.type == SDL_MOUSEBUTTONUP ? 1 : 0);
            PostMouse(static_cast<uint16_t>(1u << bit), 0, 0, 0, window);
            return true;
        }
        case SDL_MOUSEWHEEL: {
            Sint32 x = event.wheel.x, y = event.wheel.y;
            // A flipped wheel reports the opposite sign, so negating makes both directions mean
            // the same thing. Vertical movement is posted before horizontal, and an event with
            // neither returns false.
            if (event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) {
                x = -x;
                y = -y;
            }
            if (y != 0) PostMouse(rawmouse::kWheel, WheelData(y), 0, 0, window);
            if (x != 0) PostMouse(rawmouse::kHWheel, WheelData(x), 0, 0, window);
            return x != 0 || y != 0;
        }
        case SDL_DROPFILE: {
            // A null file name becomes an empty path; each drop event posts a list of one path.
            std::string path = event.drop.file ? event.drop.file : "";
            window.PostDropFiles({path});
            return true;
        }
        case SDL_CONTROLLERDEVICEADDED:
            // Arrival and removal only post device-change messages; SdlSession opens and closes
            // the pads themselves.
            window.Post(msg::kDeviceChange, devchange::kArrival, 0);
            return true;
        case SDL_CONTROLLERDEVICEREMOVED:
            window.Post(msg::kDeviceChange, devchange::kRemoveComplete, 0);
            return true;
        default:
            return false;
    }
}

PadInput PadInputOf(const bool (&buttons)[SDL_CONTROLLER_BUTTON_MAX], const Sint16 (&axes)[SDL_CONTROLLER_AXIS_MAX]) {
    static constexpr struct {
        SDL_GameControllerButton button;
        uint16_t bit;
    } kButtons[] = {
        {SDL_CONTROLLER_BUTTON_DPAD_UP, padbutton::kDpadUp},
        {SDL_CONTROLLER_BUTTON_DPAD_DOWN, padbutton::kDpadDown},
        {SDL_CONTROLLER_BUTTON_DPAD_LEFT, padbutton::kDpadLeft},
        {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, padbutton::kDpadRight},
        {SDL_CONTROLLER_BUTTON_START, padbutton::kStart},
        {SDL_CONTROLLER_BUTTON_BACK, padbutton::kBack},
        {SDL_CONTROLLER_BUTTON_LEFTSTICK, padbutton::kLeftThumb},
        {SDL_CONTROLLER_BUTTON_RIGHTSTICK, padbutton::kRightThumb},
        {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, padbutton::kLeftShoulder},
        {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, padbutton::kRightShoulder},
        {SDL_CONTROLLER_BUTTON_A, padbutton::kA},
        {SDL_CONTROLLER_BUTTON_B, padbutton::kB},
        {SDL_CONTROLLER_BUTTON_X, padbutton::kX},
        {SDL_CONTROLLER_BUTTON_Y, padbutton::kY},
    };
    PadInput input;
    // Each pressed SDL button ORs in its pad bit; buttons missing from kButtons are ignored.
    for (const auto& b : kButtons)
        if (buttons[b.button]) input.buttons |= b.bit;
    // Down is positive for SDL's vertical axes and negative for the pad's; -32768 has no mirror.
    auto up = [](Sint16 v) { return static_cast<int16_t>(v == -32768 ? 32767 : -v); };
    // Triggers run from 0 to 32767 in SDL and scale to 0 to 255, rounded to nearest: 32767 gives
    // 255, 16384 gives 128, and any value at or below 0 gives 0.
    auto trigger = [](Sint16 v) { return static_cast<uint8_t>(v <= 0 ? 0 : (v * 255 + 16383) / 32767); };
    // Horizontal axes pass through unchanged; vertical ones go through up, so 100 becomes -100 and
    // -32768 becomes 32767.
    input.thumbLX = axes[SDL_CONTROLLER_AXIS_LEFTX];
    input.thumbLY = up(axes[SDL_CONTROLLER_AXIS_LEFTY]);
    input.thumbRX = axes[SDL_CONTROLLER_AXIS_RIGHTX];
    input.thumbRY = up(axes[SDL_CONTROLLER_AXIS_RIGHTY]);
    input.leftTrigger = trigger(axes[SDL_CONTROLLER_AXIS_TRIGGERLEFT]);
    input.rightTrigger = trigger(axes[SDL_CONTROLLER_AXIS_TRIGGERRIGHT]);
    return input;
}

}  // namespace platform::sdl
