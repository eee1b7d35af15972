/*
 * Tests for the game window wrapper, which is built from the config file and pumps platform
 * messages into the engine's message system. A manual clock and a fixed screen size make timing
 * and placement predictable. SetUp creates the core, the input fixture's window and input, then
 * registers a Recorder for four engine message ids. Each test posts raw platform messages to the
 * fixture's window, runs one Update, and checks what the Recorder collected and what the probes
 * report about the platform window, input and core.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "InputFixture.h"
#include "core/ConfigFile.h"
#include "core/EngineCore.h"
#include "core/MessageSystem.h"
#include "platform/os/Clock.h"
#include "platform/window/MessageIds.h"
#include "platform/window/Screen.h"
#include "runtime/Startup.h"
#include "runtime/WindowMessages.h"
#include "support/TempTree.h"
#include "tests/platform/WindowProbe.h"
#include "tests/support/RuntimeSystemProbes.h"
#include "tests/support/EngineCoreProbe.h"

namespace {

using WindowProbe = platform::TestProbe<platform::Window>;

namespace msg = platform::msg;

// Records every window-level engine message it receives.
struct Recorder {
    // Message codes of every forwarded WindowsMessage, in arrival order.
    std::vector<uint32_t> windows;
    // Path and extension index of each FileDrop, in delivery order.
    std::vector<std::pair<std::string, uint32_t>> drops;
    std::vector<std::pair<int, int>> resizes;
    // Each DeviceChange kind, with the core time at which it was delivered, so the delay can be
    // measured.
    std::vector<std::pair<uint32_t, double>> deviceChanges;

    void OnWindows(SD::IMessage* m) {
        auto* w = static_cast<SD::WindowsMessage*>(m);
        // Each forwarded platform message is expected to arrive marked as handled.
        EXPECT_EQ(w->handled, 1u);
        windows.push_back(w->message);
    }
    void OnDrop(SD::IMessage* m) {
        auto* d = static_cast<SD::FileDrop*>(m);
        drops.emplace_back(d->path, d->extensionIndex);
    }
    void OnResize(SD::IMessage* m) {
        auto* r = static_cast<SD::Resize*>(m);
        resizes.emplace_back(r->width, r->height);
    }
    void OnDeviceChange(SD::IMessage* m) {
        deviceChanges.emplace_back(static_cast<SD::DeviceChange*>(m)->kind, SD::Core::GetTime());
    }
};

class WindowTest : public qvtest::InputFixture {
protected:
    // The clock goes in before the core is created, so all core time readings come from it.
    // Handlers are registered after the input fixture's SetUp, on the message system that exists
    // at that point.
    void SetUp() override {
        ASSERT_TRUE(platform::SetClock(&clock));
        core.reset(SD::Core::CreateInstance());
        InputFixture::SetUp();
        auto* messages = SD::Message_System::GetInstance();
        messages->RegisterHandler(SD::MessageIds::WindowsMessage, &rec, &Recorder::OnWindows);
        messages->RegisterHandler(SD::MessageIds::FileDrop, &rec, &Recorder::OnDrop);
        messages->RegisterHandler(SD::MessageIds::Resize, &rec, &Recorder::OnResize);
        messages->RegisterHandler(SD::MessageIds::DeviceChange, &rec, &Recorder::OnDeviceChange);
    }
    // Undoes SetUp in roughly reverse order; the screen size is reset because some tests change
    // it.
    void TearDown() override {
        SD::Message_System::DestroyInstance();
        InputFixture::TearDown();
        core.reset();
        platform::RemoveClock(&clock);
        platform::ResetScreen();
    }

    platform::ManualClock clock;
    std::unique_ptr<SD::Core> core;
    Recorder rec;
};

TEST_F(WindowTest, FormsFromTheConfiguration) {
    platform::SetScreenSize(1600, 900);
    struct Case {
        const char* fullscreen;
        uint32_t style, exStyle;
        int outerW, outerH;
        int left, top;
    };
    // Outer size of a framed window around a 640x480 client: a frame on both sides, plus the
    // caption on top.
    const int framedW = 640 + 2 * platform::kFrameWidth;
    const int framedH = 480 + 2 * platform::kFrameHeight + platform::kCaptionHeight;
    // The table expects "false" and "yes" to give a framed window centred on the 1600x900 screen,
    // and "True", "fake" and "true" to give a topmost popup covering it at 0,0. For example, left
    // is (1600 - framedW) / 2.
    const Case cases[] = {
        {"false", platform::style::kFixedFrame, platform::style::kExEdges, framedW, framedH, (1600 - framedW) / 2,
         (900 - framedH) / 2},
        {"yes", platform::style::kFixedFrame, platform::style::kExEdges, framedW, framedH, (1600 - framedW) / 2,
         (900 - framedH) / 2},
        {"True", platform::style::kPopup, platform::style::kExTopmost, 1600, 900, 0, 0},
        {"fake", platform::style::kPopup, platform::style::kExTopmost, 1600, 900, 0, 0},
        {"true", platform::style::kPopup, platform::style::kExTopmost, 1600, 900, 0, 0},
    };
    // Drops the fixture's window, so each Window_ built in the loop is the only instance, and
    // GetInstance can be checked against it.
    window.reset();
    for (const Case& c : cases) {
        // Each case gets a fresh file tree holding only this config, which the ConfigFile built
        // next reads.
        qvtest::TempTree tree;
        tree.Write("Assets/Config/config.ini",
                   std::string("[Window]\nName=Game\nWidth=640\nHeight=480\nFullscreen=") + c.fullscreen + "\n");
        SD::ConfigFile config;
        // Settings come from the config file, sized against the current screen; the empty last
        // argument is passed as is.
        const SD::WindowSettings s =
            SD::ReadWindowSettings(config, platform::ScreenWidth(), platform::ScreenHeight(), "");
        SD::Window_ w(s.title, s.width, s.height, s.windowFullScreen, platform::show::kNormal);
        platform::Window& raw = *w.GetPlatformWindow();
        EXPECT_EQ(raw.Title(), "Game");
        EXPECT_EQ(raw.Style(), c.style) << c.fullscreen;
        EXPECT_EQ(WindowProbe::ExStyle(raw), c.exStyle) << c.fullscreen;
        EXPECT_EQ(raw.GetRect().Width(), c.outerW) << c.fullscreen;
        EXPECT_EQ(raw.GetRect().Height(), c.outerH) << c.fullscreen;
        EXPECT_EQ(raw.GetRect().left, c.left) << c.fullscreen;
        EXPECT_EQ(raw.GetRect().top, c.top) << c.fullscreen;
        EXPECT_TRUE(WindowProbe::AcceptsFiles(raw));
        EXPECT_EQ(WindowProbe::ShowCommand(raw), platform::show::kNormal);
        // While the Window_ is alive it is the instance; after the loop all have been destroyed
        // and GetInstance is null again.
        EXPECT_EQ(SD::Window_::GetInstance(), &w);
    }
    EXPECT_EQ(SD::Window_::GetInstance(), nullptr);
}

TEST_F(WindowTest, PumpForwardsEveryMessageAndLeavesQuitQueued) {
    // A char, a mouse move and a quit are queued before a single Update, so one pump handles all
    // three.
    Raw().Post(msg::kChar, 'q', 0);
    // The low 16 bits are expected to become the cursor X (0xFFFF) and the high 16 bits the cursor
    // Y (7).
    Raw().Post(msg::kMouseMove, 0, (7 << 16) | 0xFFFF);
    Raw().PostQuit(0);
    window->Update(0.0f);
    EXPECT_EQ(rec.windows, (std::vector<uint32_t>{msg::kChar, msg::kMouseMove}));
    EXPECT_EQ(qvtest::InputProbe::TypedChar(*input), 'q');
    EXPECT_EQ(qvtest::GameWindowProbe::CursorX(*window), 0xFFFF);
    EXPECT_EQ(qvtest::GameWindowProbe::CursorY(*window), 7);
    // The pump stops at the quit and puts it back rather than consuming it, so one message stays
    // pending.
    EXPECT_EQ(Raw().Pending(), 1u);  // the quit is back in the queue

    Raw().Post(msg::kActivate, 1, 0);
    window->Update(0.0f);
    EXPECT_EQ(rec.windows.back(), msg::kActivate);
    EXPECT_EQ(Raw().Pending(), 1u);
    // A pending quit on its own does not set the core quitting.
    EXPECT_FALSE(qvtest::CoreProbe::IsQuitting(*core));

    Raw().Post(msg::kDestroy, 0, 0);
    window->Update(0.0f);
    // A destroy message is what makes the core begin quitting.
    EXPECT_TRUE(qvtest::CoreProbe::IsQuitting(*core));
    // Updating input clears the character typed in the earlier pump.
    input->Update(0.0f);
    EXPECT_EQ(qvtest::InputProbe::TypedChar(*input), 0);
}

TEST_F(WindowTest, ClientSizeChanges) {
    struct Case {
        const char* name;
        platform::WindowMessage message;
        // An expected size of {0, 0} means that no Resize message may be sent.
        std::pair<int, int> expected;  // {0, 0}: no resize
    };
    const int fw = 2 * platform::kFrameWidth;
    const int fh = 2 * platform::kFrameHeight + platform::kCaptionHeight;
    // Rectangles in NcCalcSize are outer rectangles; the expected client size is the outer size
    // minus fw and fh. For example, a width of 800 + fw gives 800. A rectangle no larger than the
    // frame, or a message without one, gives no resize.
    const Case cases[] = {
        {"proposed rectangle", {msg::kNcCalcSize, 1, 0, {10, 20, 10 + 800 + fw, 20 + 600 + fh}}, {800, 600}},
        {"no rectangle to fit", {msg::kNcCalcSize, 0, 0, {0, 0, 900, 900}}, {0, 0}},
        {"minimised: smaller than its frame", {msg::kNcCalcSize, 1, 0, {-32000, -32000, -31840, -31990}}, {0, 0}},
        {"zero width", {msg::kNcCalcSize, 1, 0, {0, 0, fw, fh + 10}}, {0, 0}},
        {"minimise command", {msg::kSysCommand, platform::syscmd::kMinimize | 2, 0, {}}, {640, 480}},
        {"maximise command", {msg::kSysCommand, platform::syscmd::kMaximize, 0, {}}, {640, 480}},
        {"menu key", {msg::kSysCommand, platform::syscmd::kKeyMenu, 0, {}}, {0, 0}},
    };
    for (const Case& c : cases) {
        // Resets the client size to a known 640x480 before each case, then drops any resize
        // messages that this produced.
        window->SetSize(1, 1);
        window->SetSize(640, 480);
        rec.resizes.clear();
        Raw().Post(c.message);
        window->Update(0.0f);
        if (c.expected.first == 0) {
            EXPECT_TRUE(rec.resizes.empty()) << c.name;
            EXPECT_EQ(window->GetWidth(), 640u) << c.name;
        } else {
            ASSERT_EQ(rec.resizes.size(), 1u) << c.name;
            EXPECT_EQ(rec.resizes[0], c.expected) << c.name;
            EXPECT_EQ(window->GetWidth(), static_cast<uint32_t>(c.expected.first)) << c.name;
            EXPECT_EQ(window->GetHeight(), static_cast<uint32_t>(c.expected.second)) << c.name;
        }
    }
}

TEST_F(WindowTest, SizeAndStyleChangesFromTheGraphicsLayer) {
    platform::SetScreenSize(1000, 1000);
    window->SetSize(300, 200);
    const platform::WindowRect r = Raw().GetRect();
    // A windowed SetSize adds the frame to the client size and centres the outer rectangle on the
    // screen.
    EXPECT_EQ(r.Width(), 300 + 2 * platform::kFrameWidth);
    EXPECT_EQ(r.left, (1000 - r.Width()) / 2);
    EXPECT_EQ(r.top, (1000 - r.Height()) / 2);

    window->SetFullscreen(true);
    // The raw style and position are changed directly, as the graphics layer would, before SetSize
    // runs in full screen mode.
    Raw().SetStyle(platform::style::kPopup);
    Raw().Move(0, 0);
    window->SetSize(1000, 1000);
    EXPECT_EQ(Raw().GetRect().Width(), 1000);  // frameless: outer size is the client size
    EXPECT_EQ(Raw().GetRect().left, 0);        // full screen is not centred

    const int refreshes = WindowProbe::FrameRefreshes(Raw());
    // File acceptance is switched off first, so the check below shows that ApplyWindowedStyle
    // turns it back on.
    Raw().SetAcceptFiles(false);
    window->ApplyWindowedStyle();
    EXPECT_EQ(Raw().Style(), platform::style::kOverlappedWindow);
    EXPECT_EQ(WindowProbe::ExStyle(Raw()), platform::style::kExEdges);
    EXPECT_EQ(window->GetStyle(), platform::style::kFixedFrame);  // the stored styles stay
    // Applying the windowed style refreshes the frame twice.
    EXPECT_EQ(WindowProbe::FrameRefreshes(Raw()), refreshes + 2);
    EXPECT_TRUE(WindowProbe::AcceptsFiles(Raw()));
    window->Minimize();
    EXPECT_EQ(WindowProbe::ShowCommand(Raw()), platform::show::kMinimize);
}

TEST_F(WindowTest, DroppedFiles) {
    const std::string longPath = "/data/" + std::string(600, 'x') + "/level.hie";
    // The extension table runs txt 0, xml 1, hie 2, lua 3, fbx 4, bin 5, obj 6, png 7; anything
    // else gives 8. Matching is case sensitive, uses only the last extension, and ignores dots in
    // directory names. A name that is only an extension, or that ends in a dot, counts as having
    // none. A very long path is still expected to be classified.
    const std::pair<std::string, uint32_t> cases[] = {
        {"a.txt", 0},      {"b.xml", 1},   {"/x/y/c.hie", 2},      {"s.lua", 3},     {"m.fbx", 4},
        {"d.bin", 5},      {"o.obj", 6},   {"C:\\img\\p.png", 7},  {"shout.XML", 8}, {"noext", 8},
        {"dir.d/file", 8}, {"dir.xml", 1}, {"archive.tar.txt", 0}, {"trail.", 8},    {".txt", 8},
        {"", 8},           {longPath, 2},
    };
    std::vector<std::string> paths;
    for (const auto& c : cases) paths.push_back(c.first);
    Raw().PostDropFiles(paths);
    // An empty drop sends no FileDrop message, but it must still be released.
    Raw().PostDropFiles({});
    window->Update(0.0f);
    ASSERT_EQ(rec.drops.size(), std::size(cases));
    for (size_t i = 0; i < rec.drops.size(); ++i) EXPECT_EQ(rec.drops[i], cases[i]) << cases[i].first;
    EXPECT_EQ(WindowProbe::OpenDrops(Raw()), 0u);  // the empty drop is released too
}

TEST_F(WindowTest, FileNameOfADrop) {
    // The file name is the text after the last separator of either kind, without its last
    // extension. A path that ends in a separator gives an empty name.
    const std::pair<const char*, const char*> cases[] = {
        {"C:\\levels\\forest.xml", "forest"},
        {"/a/b.c/name", "name"},
        {"/a/b/archive.tar.gz", "archive.tar"},
        {"plain", "plain"},
        {"dir/", ""},
        {"mixed/sep\\last.lua", "last"},
    };
    for (const auto& [path, name] : cases) EXPECT_EQ(SD::FileDrop(path, 0).GetFileName(), name) << path;
}

TEST_F(WindowTest, DeviceChangeRescansAtOnceAndIsAnnouncedThreeSecondsLater) {
    // A raw device change code maps to an engine kind; 0x18 matches none of the three named codes
    // and is expected to become kOther.
    const std::pair<uint64_t, uint32_t> kinds[] = {
        {platform::devchange::kArrival, SD::DeviceChange::kArrival},
        {platform::devchange::kRemoveComplete, SD::DeviceChange::kRemoveComplete},
        {platform::devchange::kNodesChanged, SD::DeviceChange::kNodesChanged},
        {0x18, SD::DeviceChange::kOther},
    };
    auto* messages = SD::Message_System::GetInstance();
    // Message_System::Update is what delivers the delayed messages below, timed by the manual
    // clock.
    messages->Initialize();
    platform::ConnectPad(0);
    for (const auto& k : kinds) Raw().Post(msg::kDeviceChange, k.first, 0);
    const double posted = SD::Core::GetTime();
    window->Update(0.0f);
    // The pad rescan happens in the same Update that pumps the message, but no DeviceChange is
    // delivered yet.
    EXPECT_TRUE(qvtest::InputProbe::IsPadConnected(*input, 0));
    EXPECT_TRUE(rec.deviceChanges.empty());

    // At 2.9 s nothing has arrived; after 3.1 s all four have. Delivery order is not checked, so
    // the kinds are sorted before comparing.
    clock.Advance(2.9);
    messages->Update(0.0f);
    EXPECT_TRUE(rec.deviceChanges.empty());
    clock.Advance(0.2);
    messages->Update(0.0f);
    ASSERT_EQ(rec.deviceChanges.size(), 4u);
    std::vector<uint32_t> seen;
    for (const auto& [kind, at] : rec.deviceChanges) {
        seen.push_back(kind);
        EXPECT_GE(at - posted, 3.0);
    }
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(seen, (std::vector<uint32_t>{0, 1, 2, 3}));
}

}  // namespace
