#pragma once
// Raw input records posted to a window as its attached devices send them: a key going down or up,
// a mouse's buttons and movement.
#include <cstdint>

#include "platform/window/RawInput.h"
#include "platform/window/Window.h"

namespace qvtest {

inline void PostKey(platform::Window& window, uint32_t keyboard, uint32_t virtualKey, bool down) {
    platform::RawInput r;
    r.type = platform::RawInputType::Keyboard;
    r.device = keyboard;
    r.keyboard.virtualKey = static_cast<uint16_t>(virtualKey);
    r.keyboard.flags = down ? 0 : platform::rawkey::kBreak;
    window.PostRawInput(r);
}

inline void PostMouse(platform::Window& window, uint32_t mouse, uint16_t buttonFlags, uint16_t buttonData, int dx,
                      int dy, uint16_t flags = platform::rawmouse::kMoveRelative) {
    platform::RawInput r;
    r.type = platform::RawInputType::Mouse;
    r.device = mouse;
    r.mouse = {flags, buttonFlags, buttonData, dx, dy};
    window.PostRawInput(r);
}

}  // namespace qvtest
