/*
 * Keeps a headless window's geometry and message queue, and tells an optional backend about its
 * opening, closing and reshaping. Raw-input records and dropped-file lists are stored in maps
 * under counters; the queued message carries only that key. Peek moves an input record into the
 * single current slot, where ReadRawInput can see it until the next Peek. Peek lets the backend
 * pump once per drain, hands out an outside close request before anything else, and returns a
 * posted quit only after the queue is empty.
 */
#include "platform/window/Window.h"

#include <utility>

#include "platform/Seam.h"
#include "platform/window/CloseRequest.h"
#include "platform/window/MessageIds.h"
#include "platform/window/WindowBackend.h"

namespace platform {
namespace {
Seam<WindowBackend> installedBackend{"platform::WindowBackend"};
}  // namespace

bool SetWindowBackend(WindowBackend* backend) { return installedBackend.Install(backend); }
void RemoveWindowBackend(WindowBackend* backend) { installedBackend.Remove(backend); }
WindowBackend* InstalledWindowBackend() { return installedBackend.Installed(); }

// The backend is read once, here. Installing or removing one later does not reach windows that
// already exist.
Window::Window(std::string title, uint32_t style, uint32_t exStyle, int width, int height)
    : title_(std::move(title)),
      style_(style),
      exStyle_(exStyle),
      rect_{0, 0, width, height},
      backend_(InstalledWindowBackend()) {
    // Every member is set before the backend sees the window, so it can read title, styles and
    // rectangle.
    if (backend_) backend_->Opened(*this);
}

Window::~Window() {
    if (backend_) backend_->Closed(*this);
}

void Window::SetRect(int x, int y, int width, int height) {
    // Compared against the old size before it is overwritten, so a pure move does not reshape. For
    // example, {0,0,800,600} set to (10,10,800,600) changes the rectangle but makes no Reshaped
    // call.
    const bool resized = width != rect_.Width() || height != rect_.Height();
    rect_ = {x, y, x + width, y + height};
    if (backend_ && resized) backend_->Reshaped(*this);
}

void Window::SetStyle(uint32_t style) {
    const bool changed = style != style_;
    style_ = style;
    if (backend_ && changed) backend_->Reshaped(*this);
}

void Window::Move(int x, int y) { SetRect(x, y, rect_.Width(), rect_.Height()); }

void Window::Resize(int width, int height) { SetRect(rect_.left, rect_.top, width, height); }

bool Window::Minimised() const { return showCommand_ == show::kMinimize; }

void Window::Post(const WindowMessage& message) {
    // A quit never enters the queue. It only sets the flag, so Peek returns it after every other
    // message, with wParam narrowed to the exit code.
    if (message.message == msg::kQuit) {
        PostQuit(static_cast<int>(message.wParam));
        return;
    }
    queue_.push_back(message);
}

int64_t Window::PostRawInput(const RawInput& record) {
    // Handles start at 1, so 0 always means no record; ReadRawInput rejects 0.
    const int64_t handle = nextInputHandle_++;
    pendingInput_[handle] = record;
    queue_.push_back({msg::kInput, 0, handle, {}});
    return handle;
}

uint64_t Window::PostDropFiles(std::vector<std::string> paths) {
    const uint64_t drop = nextDrop_++;
    drops_[drop] = std::move(paths);
    queue_.push_back({msg::kDropFiles, drop, 0, {}});
    return drop;
}

void Window::PostQuit(int exitCode) {
    quitPosted_ = true;
    quitCode_ = exitCode;
}

bool Window::Peek(WindowMessage& out) {
    // The previous message's record is dropped first, so its handle no longer reads once the next
    // message is taken.
    currentInputHandle_ = 0;
    currentInput_ = RawInput{};
    // pumped_ is reset only when a drain ends with nothing left, so the backend posts at most once
    // per drain.
    if (backend_ && !pumped_) {
        pumped_ = true;
        backend_->Pump(*this);
    }
    if (TakeWindowCloseRequest()) {
        out = {msg::kDestroy, 0, 0, {}};
        return true;
    }
    if (queue_.empty()) {
        if (!quitPosted_) {
            pumped_ = false;
            return false;
        }
        // Cleared so the quit is handed out once.
        quitPosted_ = false;
        out = {msg::kQuit, static_cast<uint64_t>(quitCode_), 0, {}};
        return true;
    }
    out = queue_.front();
    queue_.pop_front();
    if (out.message == msg::kInput) {
        // An input message posted through Post without a record finds nothing here, and the
        // current handle stays 0.
        auto it = pendingInput_.find(out.lParam);
        if (it != pendingInput_.end()) {
            currentInputHandle_ = it->first;
            currentInput_ = std::move(it->second);
            pendingInput_.erase(it);
        }
    }
    return true;
}

bool Window::ReadRawInput(int64_t handle, RawInput& out) const {
    if (handle == 0 || handle != currentInputHandle_) return false;
    out = currentInput_;
    return true;
}

void Window::AddRawInputDevice(uint32_t device, const RawInputDeviceInfo& info) { devices_[device] = info; }

bool Window::GetRawInputDeviceInfo(uint32_t device, RawInputDeviceInfo& out) const {
    auto it = devices_.find(device);
    if (it == devices_.end()) return false;
    out = it->second;
    return true;
}

bool Window::RegisterRawInputDevices(const std::vector<RawInputRegistration>& devices) {
    if (registrationFails_) return false;
    // Registrations accumulate; a repeated call appends its entries again.
    registrations_.insert(registrations_.end(), devices.begin(), devices.end());
    return true;
}

uint32_t Window::DroppedFileCount(uint64_t drop) const {
    auto it = drops_.find(drop);
    // An unknown handle, or one already finished, counts as zero files.
    return it == drops_.end() ? 0 : static_cast<uint32_t>(it->second.size());
}

std::string Window::DroppedFile(uint64_t drop, uint32_t index) const {
    auto it = drops_.find(drop);
    if (it == drops_.end() || index >= it->second.size()) return {};
    return it->second[index];
}

}  // namespace platform
