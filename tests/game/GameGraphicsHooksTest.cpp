// The graphics the game reaches: world logic tints and dims objects' lights and geometry, and the
// level editor switches and zooms the cameras and tints geometry.
#include <gtest/gtest.h>

#include "core/RTTI.h"
#include "engine/ComponentManager.h"
#include "engine/Factory.h"
#include "engine/GameObject.h"
#include "game/editor/EditorScene.h"
#include "game/world/ObjectLooks.h"
#include "graphics/Graphics.h"
#include "graphics/GraphicsStartup.h"
#include "graphics/components/Light.h"
#include "graphics/components/SphericalCamera.h"
#include "runtime/Registration.h"

namespace {

// Builds the graphics, component manager and factory that the hooks act on; members are
// constructed in declaration order, so the factory is made last, after the graphics and component
// manager exist.
struct HookWorld {
    HookWorld() : factory(16) {
        // The graphics' registrations must be installed before they are handed to the factory, or
        // the light, geometry and camera component IDs used below could not be added.
        Aperture::InstallGraphics(registrations);
        registrations.RegisterComponents(factory);
    }
    ~HookWorld() {
        // The factory is shut down explicitly before the class registry is destroyed; the members
        // themselves are destroyed only after this body, in reverse order.
        factory.Shutdown();
        RTTIClassRegistry::Destroy();
    }
    SD::Registrations registrations;
    Aperture::Graphics_ graphics;
    SD::ComponentManager_ components;
    SD::Factory_ factory;
};

TEST(GameGraphicsHooks, LightsAndGeometryOfObjects) {
    HookWorld world;
    SD::GameObject* lamp = world.factory.NewGameObject();
    auto* light = static_cast<Aperture::Light*>(lamp->AddComponent(SD::CID_Light));
    lamp->AddComponent(SD::CID_Geometry);
    // An object with no components, for the "none" answers below.
    SD::GameObject* bare = world.factory.NewGameObject();
    namespace looks = QV::looks;

    looks::SetLightColor(lamp, {1, 0.5f, 0.25f, 1});
    looks::SetLightAttenuation(lamp, 2, 30);
    SD::Vec4 colour;
    // The getters report through the out pointer and return whether the object has that component.
    ASSERT_TRUE(looks::LightColor(lamp, &colour));
    EXPECT_EQ(colour, SD::Vec4(1, 0.5f, 0.25f, 1));
    EXPECT_EQ(light->GetAttenNear(), 2.0f);
    EXPECT_EQ(light->GetAttenFar(), 30.0f);
    looks::SetGeometryColor(lamp, {0, 1, 0, 0.5f});
    ASSERT_TRUE(looks::GeometryColor(lamp, &colour));
    EXPECT_EQ(colour, SD::Vec4(0, 1, 0, 0.5f));
    // Objects without them, and no object at all, answer "none" and change nothing.
    for (SD::GameObject* object : {bare, static_cast<SD::GameObject*>(nullptr)}) {
        EXPECT_FALSE(looks::LightColor(object, &colour));
        EXPECT_FALSE(looks::GeometryColor(object, &colour));
        looks::SetLightColor(object, {1, 1, 1, 1});
        looks::SetLightAttenuation(object, 1, 1);
        looks::SetGeometryColor(object, {1, 1, 1, 1});
    }
}

TEST(GameGraphicsHooks, TheEditorSwitchesAndZoomsCameras) {
    HookWorld world;
    SD::GameObject* a = world.factory.NewGameObject();
    SD::GameObject* b = world.factory.NewGameObject();
    auto* first = static_cast<Aperture::Camera*>(a->AddComponent(SD::CID_Camera));
    auto* orbit = static_cast<Aperture::SphericalCamera*>(b->AddComponent(SD::CID_SphericalCamera));
    // Both cameras must be registered before the editor can see them; the test expects the one
    // registered first to be active.
    first->VRegister();
    orbit->VRegister();
    namespace editor = QV::editorscene;
    EXPECT_EQ(editor::ActiveCamera(), first);
    editor::ActivateCamera(orbit);
    EXPECT_EQ(editor::ActiveCamera(), orbit);
    editor::ActivateCamera(b->AddComponent(SD::CID_Light));  // no camera: nothing changes
    EXPECT_EQ(editor::ActiveCamera(), orbit);

    float radius = 0.0f;
    // A plain camera has no radius to report; only the spherical one answers, with 25 before any
    // change.
    EXPECT_FALSE(editor::CameraRadius(first, &radius));
    ASSERT_TRUE(editor::CameraRadius(orbit, &radius));
    EXPECT_EQ(radius, 25.0f);
    editor::SetCameraRadius(orbit, 7.5f);
    EXPECT_EQ(orbit->GetRadius(), 7.5f);
    // Both cameras are unregistered before the world is destroyed.
    first->VUnregister();
    orbit->VUnregister();
}

}  // namespace
