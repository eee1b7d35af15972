/*
 * Tests the camera components against the graphics system. The tests cover which registered camera
 * is active, how the field of view is clamped and eased, how the ortho camera places and pans
 * itself, and how the spherical camera turns with the mouse and keeps its radius. CameraRig adds a
 * game window and an input system to the graphics fixture, so cameras can read their bindings.
 * Tests add cameras through the rig, post raw keyboard and mouse records to its platform window,
 * and call Frame to push those records through the window, the input system and graphics, in that
 * order. Probes set and read the spherical camera's speeds and angles.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "GraphicsTestSupport.h"
#include "core/MessageSystem.h"
#include "engine/Factory.h"
#include "engine/GameObject.h"
#include "engine/Transform.h"
#include "graphics/Graphics.h"
#include "tests/graphics/GraphicsInspector.h"
#include "graphics/components/Camera.h"
#include "graphics/components/OrthoCamera.h"
#include "graphics/components/SphericalCamera.h"
#include "platform/window/Window.h"
#include "runtime/Input.h"
#include "runtime/InputCodes.h"
#include "runtime/TweakBarMessage.h"
#include "runtime/Window.h"
#include "support/RawInputRecords.h"
#include "tests/graphics/GraphicsProbes.h"

namespace {

using Aperture::Camera;
using Aperture::Graphics_;
using Aperture::GraphicsInspector;
using Aperture::OrthoCamera;
using Aperture::SphericalCamera;

constexpr float kPi = 3.14159265f;
// These are the button flags put into posted raw mouse records: one for a left press and one for a
// left release.
constexpr uint16_t kLeftDown = 0x0001;
constexpr uint16_t kLeftUp = 0x0002;

// A graphics system with the game window and the input system as start-up makes them, so
// cameras read their bindings; each Frame() pumps the window, updates the input and runs the
// graphics frame.
struct CameraRig : gfxtest::GraphicsFixture {
    // These device ids are registered with the platform window at construction, and every posted
    // key or mouse record carries one of them.
    static constexpr uint32_t kKeyboard = 1;
    static constexpr uint32_t kMouse = 2;

    CameraRig() : gameWindow("Test", 640, 480, false, 1) {
        input.Initialize();
        // Developer keys start on so the spherical camera can turn; single cases switch them off.
        input.SetDevKeysEnabled(true);
        Raw().AddRawInputDevice(kKeyboard, {platform::RawInputType::Keyboard, 0, 0});
        Raw().AddRawInputDevice(kMouse, {platform::RawInputType::Mouse, 0, 0});
    }
    // Each camera is unregistered before the cameras vector deletes it, so the graphics camera
    // list holds none of them once they are gone.
    ~CameraRig() {
        for (auto& c : cameras) c->VUnregister();
        cameras.clear();
    }
    platform::Window& Raw() { return *gameWindow.GetPlatformWindow(); }
    void Key(uint32_t virtualKey, bool down) { qvtest::PostKey(Raw(), kKeyboard, virtualKey, down); }
    void Mouse(uint16_t buttonFlags, int dx, int dy, uint16_t buttonData = 0) {
        qvtest::PostMouse(Raw(), kMouse, buttonFlags, buttonData, dx, dy);
    }
    // Order matters: the window pump delivers the posted records, the input update turns them into
    // state, and the graphics update then runs the cameras against that state.
    void Frame(float dt = 0.016f) {
        gameWindow.Update(dt);
        input.Update(dt);
        graphics->Update(dt);
    }
    template <class T>
    T* Add(SD::Vec3 position = {0, 0, 0}) {
        objects.push_back(std::make_unique<SD::GameObject>());
        SD::GameObject* object = objects.back().get();
        object->GetTransform().SetOrient(SD::Mtx33::Identity());
        object->GetTransform().SetPos(position);
        auto camera = std::make_unique<T>();
        T* raw = camera.get();
        raw->SetOwner(object);
        raw->VInitialize(false);
        raw->VRegister();
        cameras.push_back(std::move(camera));
        return raw;
    }

    SD::Window_ gameWindow;
    SD::Input_ input;
    std::vector<std::unique_ptr<SD::GameObject>> objects;
    std::vector<std::unique_ptr<Camera>> cameras;
};

TEST(CameraList, FirstRegisteredIsActiveUntilMovedOrGone) {
    CameraRig rig;
    Camera* first = rig.Add<Camera>();
    Camera* second = rig.Add<Camera>();
    Graphics_& g = *rig.graphics;
    EXPECT_EQ(g.GetActiveCamera(), first);
    // SetActiveCamera switches which registered camera is active without adding it to the list
    // again, so the list still holds 2.
    Aperture::SetActiveCamera(second);
    EXPECT_EQ(g.GetActiveCamera(), second);
    EXPECT_EQ(g.GetSceneLists().Cameras().Size(), 2u);
    second->VUnregister();
    // Unregistering the active camera makes the first camera active again.
    EXPECT_EQ(g.GetActiveCamera(), first);
    // A camera that was not registered joins at the front.
    Aperture::SetActiveCamera(second);
    EXPECT_EQ(g.GetActiveCamera(), second);
    EXPECT_EQ(g.GetSceneLists().Cameras().Size(), 2u);
    // A null camera leaves the active camera as it is.
    Aperture::SetActiveCamera(nullptr);
    EXPECT_EQ(g.GetActiveCamera(), second);
}

TEST(CameraFov, OnlyThePlainCameraEasesTowardItsTarget) {
    CameraRig rig;
    Camera* plain = rig.Add<Camera>();
    Camera* ortho = rig.Add<OrthoCamera>();
    Camera* orbit = rig.Add<SphericalCamera>();
    for (Camera* c : {plain, ortho, orbit}) c->SetFov(60.0f);
    // One frame of 1/60 s eases only the plain camera: 25 + 35 x 0.96 = 58.6. The ortho and
    // spherical cameras keep 60.
    rig.Frame(1.0f / 60.0f);
    EXPECT_NEAR(plain->GetFov(), 58.6f, 1e-4f);
    EXPECT_EQ(ortho->GetFov(), 60.0f);
    EXPECT_EQ(orbit->GetFov(), 60.0f);
    // The active camera's angle feeds the projection: x scale = y scale / aspect, y = cot(fov / 2).
    const SD::Mtx44& p = GraphicsInspector(*rig.graphics).Projection();
    // m[5] is the y scale, cot(58.6 / 2 degrees); dividing by 360 gives the half angle in radians.
    EXPECT_NEAR(p.m[5], 1.0f / std::tan(58.6f * kPi / 360.0f), 1e-3f);
}

// The plain camera's ease goes by time, not by frames: a second of 8 frames eases it as far as a
// second of 60, and a frame of no time (the game paused) leaves it where it stands.
TEST(CameraFov, ThePlainCamerasEaseGoesByTheFramesTime) {
    // The remaining distance to 25 shrinks by 0.96 for each 1/60 s, giving 0.96^(60 x dt) per
    // frame. For example, 8 frames of 1/8 s give 0.96^60, the same as 60 frames of 1/60 s. A
    // single 0.5 s frame gives 0.96^30, and frames with dt 0 leave the angle at 60.
    const struct {
        int frames;
        float dt;
        float fov;  // after them, from 60 towards 25
    } cases[] = {{60, 1.0f / 60.0f, 25.0f + 35.0f * std::pow(0.96f, 60.0f)},
                 {8, 1.0f / 8.0f, 25.0f + 35.0f * std::pow(0.96f, 60.0f)},
                 {1, 0.5f, 25.0f + 35.0f * std::pow(0.96f, 30.0f)},
                 {120, 0.0f, 60.0f}};
    for (const auto& c : cases) {
        Camera camera;
        camera.SetFov(60.0f);
        for (int i = 0; i < c.frames; ++i) camera.VUpdate(c.dt);
        EXPECT_NEAR(camera.GetFov(), c.fov, 1e-3f) << c.frames << " frames of " << c.dt << " s";
    }
}

TEST(CameraFov, AnglesWithoutAPerspectiveAreHeld) {
    // SetFov keeps angles below 180. 180 or above, and NaN, become kMaxFov, while zero or negative
    // angles become kDefaultFov.
    const struct {
        float in;
        float out;
    } cases[] = {{60.0f, 60.0f},
                 {179.0f, 179.0f},
                 {180.0f, Camera::kMaxFov},
                 {720.0f, Camera::kMaxFov},
                 {0.0f, Camera::kDefaultFov},
                 {-30.0f, Camera::kDefaultFov},
                 {std::numeric_limits<float>::quiet_NaN(), Camera::kMaxFov}};
    for (const auto& c : cases) {
        Camera camera;
        camera.SetFov(c.in);
        EXPECT_EQ(camera.GetFov(), c.out) << c.in;
    }
}

TEST(CameraView, NoRenderAreaSkipsTheViewSetup) {
    // The fixture has a 0 x 0 render area. PrepareScene then neither eases the angle nor builds a
    // view, so the eye stays at the origin although the owner sits at x 5.
    gfxtest::GraphicsFixture f("", 0, 0, false);
    SD::GameObject object;
    object.GetTransform().SetPos({5, 0, 0});
    Camera camera;
    camera.SetOwner(&object);
    camera.VRegister();
    camera.SetFov(60.0f);
    f.graphics->PrepareScene(0.016f);
    EXPECT_EQ(camera.GetFov(), 60.0f);
    EXPECT_EQ(camera.GetEye(), SD::Vec3(0, 0, 0));  // no view was built
    camera.VUnregister();
}

TEST(OrthoCamera, PlacedFromItsVectorsAndLooksAlongMinusDirection) {
    CameraRig rig;
    // The camera is handed to rig.cameras, so the rig unregisters and deletes it.
    auto* camera = new OrthoCamera();
    // The vectors are set before VInitialize, which builds the transform from them. The stored
    // direction is the negation of the one given, (0,0,1) becoming (0,0,-1).
    camera->SetPosition({1, 2, 3});
    camera->SetDirection({0, 0, 1});
    camera->SetUp({0, 1, 0});
    rig.objects.push_back(std::make_unique<SD::GameObject>());
    camera->SetOwner(rig.objects.back().get());
    rig.cameras.emplace_back(camera);
    camera->VInitialize(false);
    camera->VRegister();
    const SD::Transform& t = rig.objects.back()->GetTransform();
    EXPECT_EQ(t.GetRight(), SD::Vec3(1, 0, 0));
    EXPECT_EQ(t.GetUp(), SD::Vec3(0, 1, 0));
    EXPECT_EQ(t.GetDir(), SD::Vec3(0, 0, -1));
    EXPECT_EQ(t.GetLocalPos(), SD::Vec3(1, 2, 3));
    rig.Frame();
    EXPECT_EQ(gfxtest::CameraProbe::GetViewDir(*camera), SD::Vec3(0, 0, -1));
    float record[4];
    const SD::Mtx44 ahead = SD::Mtx44::Translation({1, 2, -30});
    const SD::Mtx44 behind = SD::Mtx44::Translation({1, 2, 30});
    // Since the camera looks along -z, a unit sphere 30 ahead at z -30 is kept and one at z +30 is
    // culled.
    EXPECT_FALSE(Aperture::IsSphereCulled(record, ahead, camera->GetFrustum().planes, 1.0f));
    EXPECT_TRUE(Aperture::IsSphereCulled(record, behind, camera->GetFrustum().planes, 1.0f));
}

// The camera reads no keys of its own: the editor that drives it pans it.
TEST(OrthoCamera, PansAlongItsAxesAsItsDriverSteersIt) {
    CameraRig rig;
    OrthoCamera* camera = rig.Add<OrthoCamera>();
    // Its vectors were zero at initialise; give it the plain axes.
    rig.objects.back()->GetTransform().SetOrient(SD::Mtx33::Identity());
    // Binding W and holding it moves nothing, because the position is still the origin after the
    // frame.
    rig.input.BindAnalog("LE_Camera_Zoom_InOut", 0, SD::key_W, 1.0f);
    rig.Key('W', true);
    rig.Frame(0.01f);
    const SD::Transform& t = rig.objects.back()->GetTransform();
    EXPECT_EQ(t.GetLocalPos(), SD::Vec3(0, 0, 0));
    camera->Pan(0.0f, 1.0f, 1.0f, 0.01f);
    // seconds x 100 = 1 step: forward along dir (+z here), and left-right subtracts the right axis.
    EXPECT_NEAR(t.GetLocalPos().z, 1.0f, 1e-5f);
    EXPECT_NEAR(t.GetLocalPos().x, -1.0f, 1e-5f);
    // The first argument steps along the up axis: 0.02 s x 100 = 2 steps gives y 2.
    camera->Pan(1.0f, 0.0f, 0.0f, 0.02f);
    EXPECT_NEAR(t.GetLocalPos().y, 2.0f, 1e-5f);
}

// The orbit camera turns by the mouse only while it is active, the developer keys are on and
// the left button is held, and not for a drag whose click the tweak bars took.
TEST(SphericalCamera, MouseTurnsOnlyTheActiveCameraDuringAnOwnDrag) {
    const struct {
        const char* name;
        bool devKeys;
        bool held;
        bool active;
        bool tweakTookClick;
        bool turns;
    } cases[] = {
        {"drag", true, true, true, false, true},
        {"no developer keys", false, true, true, false, false},
        {"button up", true, false, true, false, false},
        {"not active", true, true, false, false, false},
        {"click taken by the tweak bars", true, true, true, true, false},
    };
    for (const auto& c : cases) {
        // Each case builds a fresh rig, so no angle, active camera or taken click carries over
        // between cases.
        CameraRig rig;
        SphericalCamera* camera = rig.Add<SphericalCamera>();
        gfxtest::SphericalCameraProbe::SetMouseRotationSpeed(*camera, {1, 1});
        gfxtest::SphericalCameraProbe::SetPadRotationSpeed(*camera, {1, 1});
        // Adding a plain camera and making it active leaves the spherical camera inactive.
        if (!c.active) Aperture::SetActiveCamera(rig.Add<Camera>());
        rig.input.SetDevKeysEnabled(c.devKeys);
        // The tweak bars report taking the click before the button is pressed, which makes the
        // following drag theirs.
        if (c.tweakTookClick) {
            SD::WindowsMessage click(nullptr, 0x201, 0, 0);
            SD::TweakBarMessage taken(1, &click);
            SD::Message_System::GetInstance()->SendMessage(taken);
        }
        // The press comes in one frame and the 64, 40 move in the next.
        if (c.held) rig.Mouse(kLeftDown, 0, 0);
        rig.Frame();
        rig.Mouse(0, 64, 40);
        rig.Frame();
        if (c.turns) {
            // The expected angle is the move over the divisor, times 4 pi, times the speed of 1.
            // For example, 64 / 1280 = 0.05, and 0.05 x 4 pi is about 0.628 rad; phi gives 40 /
            // 800 = 0.05 in the same way.
            EXPECT_NEAR(gfxtest::SphericalCameraProbe::GetTheta(*camera), 64.0f / 1280.0f * 4.0f * kPi, 1e-4f)
                << c.name;
            EXPECT_NEAR(gfxtest::SphericalCameraProbe::GetPhi(*camera), 40.0f / 800.0f * 4.0f * kPi, 1e-4f) << c.name;
        } else {
            EXPECT_EQ(gfxtest::SphericalCameraProbe::GetTheta(*camera), 0.0f) << c.name;
            EXPECT_EQ(gfxtest::SphericalCameraProbe::GetPhi(*camera), 0.0f) << c.name;
        }
    }
}

TEST(SphericalCamera, ADragStartedOutsideTheTweakBarsKeepsTurning) {
    CameraRig rig;
    SphericalCamera* camera = rig.Add<SphericalCamera>();
    gfxtest::SphericalCameraProbe::SetMouseRotationSpeed(*camera, {1, 1});
    rig.Mouse(kLeftDown, 0, 0);
    rig.Frame();
    // The bars take a click only after this drag has started, so the drag still turns the camera.
    SD::WindowsMessage click(nullptr, 0x201, 0, 0);
    SD::TweakBarMessage taken(1, &click);
    SD::Message_System::GetInstance()->SendMessage(taken);
    rig.Mouse(0, 64, 0);
    rig.Frame();
    EXPECT_GT(gfxtest::SphericalCameraProbe::GetTheta(*camera), 0.0f);
    // Released and pressed again while the bars hold the click: no turn.
    rig.Mouse(kLeftUp, 0, 0);
    rig.Frame();
    const float theta = gfxtest::SphericalCameraProbe::GetTheta(*camera);
    // A press that comes after release, while the bars still hold the click, does not turn the
    // camera even though the mouse moves.
    rig.Mouse(kLeftDown, 64, 0);
    rig.Frame();
    EXPECT_EQ(gfxtest::SphericalCameraProbe::GetTheta(*camera), theta);
}

TEST(SphericalCamera, OrbitsItsTargetAtTheRadiusKeptInRange) {
    CameraRig rig;
    SD::Factory_ factory(8);
    SD::GameObject* target = factory.NewGameObject();
    factory.AssignGameObjectName("Target", target);
    target->GetTransform().SetPos({10, 0, 0});
    SphericalCamera* camera = rig.Add<SphericalCamera>();
    camera->SetTargetName("Target");
    // The first frame places the camera at the default distance of 25 behind the target along +z,
    // giving (10, 0, -25), and turns it to face +z.
    rig.Frame();
    // Placed behind the target along the previous dir axis (+z), then turned by the angles (0).
    const SD::Transform& t = rig.objects.back()->GetTransform();
    EXPECT_EQ(t.GetLocalPos(), SD::Vec3(10, 0, -25));
    EXPECT_EQ(t.GetDir(), SD::Vec3(0, 0, 1));

    const struct {
        float set;
        float kept;
    } radii[] = {{-5.0f, 0.0f},
                 {0.0f, 0.0f},
                 {50.0f, 50.0f},
                 {2e5f, SphericalCamera::kMaxRadius},
                 {std::numeric_limits<float>::quiet_NaN(), SphericalCamera::kMaxRadius}};
    for (const auto& r : radii) {
        camera->SetRadius(r.set);
        EXPECT_EQ(camera->GetRadius(), r.kept) << r.set;
    }
    // Scrolling in at radius 0 stays at 0.
    camera->SetRadius(0.0f);
    // A wheel record with data 120 at radius 0 leaves the radius at 0 instead of going below it.
    rig.Mouse(platform::rawmouse::kWheel, 0, 0, 120);
    rig.Frame();
    EXPECT_EQ(camera->GetRadius(), 0.0f);
    // The camera is unregistered before the factory that made its target is shut down.
    camera->VUnregister();
    factory.Shutdown();
}

}  // namespace
