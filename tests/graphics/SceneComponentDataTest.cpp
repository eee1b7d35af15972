// The light, camera and terrain components: their component text written and read back,
// malformed text, their factory names, the light's script class and the shadow-caster role.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "GraphicsTestSupport.h"
#include "core/Logger.h"
#include "core/RTTI.h"
#include "engine/ComponentManager.h"
#include "engine/Factory.h"
#include "engine/GameObject.h"
#include "engine/ComponentTextSupport.h"
#include "engine/LuaTestSupport.h"
#include "engine/ObjectBindings.h"
#include "engine/SuperialDataMap.h"
#include "engine/SuperialInStream.h"
#include "engine/SuperialOutStream.h"
#include "engine/SuperialValue.h"
#include "graphics/GraphicsStartup.h"
#include "graphics/components/Light.h"
#include "graphics/components/OrthoCamera.h"
#include "graphics/components/SphericalCamera.h"
#include "graphics/components/Terrain.h"
#include "runtime/Registration.h"
#include "support/CapturedLog.h"
#include "tests/graphics/GameObjectsNamed.h"
#include "tests/graphics/GraphicsInspector.h"
#include "tests/engine/FactoryProbe.h"
#include "tests/graphics/GraphicsProbes.h"

namespace {

using Aperture::GraphicsInspector;
using Aperture::Light;
using Aperture::SphericalCamera;
using Aperture::Terrain;

// Light angles are set in degrees and read back in radians, so a set angle of 45 is checked
// against kPi / 4.
constexpr float kPi = 3.14159265f;

// Builds a component text document holding one record: the XML declaration, a Components root, and
// one `tag` element carrying `version`. Each field line in `fields` must end in its own newline.
// For example, Record("Light", 1, "") gives an empty Light record at version 1.
std::string Record(const char* tag, int version, const std::string& fields) {
    return "<?xml version=\"1.0\" ?>\n<Components >\n<" + std::string(tag) + " version=\"" + std::to_string(version) +
           "\" >\n" + fields + "</" + tag + ">\n</Components>\n";
}

TEST(LightData, KindsWriteTheirFieldsAndReadBack) {
    Light fresh;
    // A light that has not been initialized has kind 0 and a zero direction; VInitialize(false)
    // gives it the downward direction (0, -1, 0).
    EXPECT_EQ(fresh.GetType(), 0);
    EXPECT_EQ(fresh.GetDirection(), SD::Vec3(0, 0, 0));
    fresh.VInitialize(false);
    EXPECT_EQ(fresh.GetDirection(), SD::Vec3(0, -1, 0));

    // The probe stores the kind as a float, so a value between kinds is tried as well. Only the
    // cases that round to the spot kind (2) expect the spot fields in the text; 1.6 is one of
    // them.
    const struct {
        float type;
        bool spotFields;
    } cases[] = {{0.0f, false}, {1.0f, false}, {1.6f, true}, {2.0f, true}, {3.0f, false}};
    for (const auto& c : cases) {
        Light source;
        gfxtest::LightProbe::SetTypeValue(source, c.type);
        source.SetColor(0.25f, 0.5f, 0.75f, 1.0f);
        source.SetAttenNear(2.0f);
        source.SetAttenFar(40.0f);
        source.SetInnerAngle(45.0f);
        source.SetOuterAngle(90.0f);
        gfxtest::LightProbe::SetSpotExponent(source, 8.0f);
        const std::string xml = enginetest::WriteComponentText(source, "Light");
        // The written text names the inner radius and spot exponent only for a spot light; other
        // kinds leave them out.
        EXPECT_EQ(xml.find("Inner Radius") != std::string::npos, c.spotFields) << c.type << xml;
        EXPECT_EQ(xml.find("Spot Exponent") != std::string::npos, c.spotFields) << c.type;
        auto copy = enginetest::ReadComponentText<Light>(xml, "Light");
        ASSERT_NE(copy, nullptr);
        // The kind read back is the stored float rounded to nearest: 1.6 gives floor(2.1) = 2, and
        // 0.0 gives 0.
        EXPECT_EQ(copy->GetType(), static_cast<int>(std::floor(c.type + 0.5f)));
        EXPECT_EQ(copy->GetColor(), SD::Vec4(0.25f, 0.5f, 0.75f, 1.0f));
        EXPECT_EQ(copy->GetAttenNear(), 2.0f);
        EXPECT_EQ(copy->GetAttenFar(), 40.0f);
        if (c.spotFields) {
            // The inner and outer angles were set as 45 and 90 degrees and come back as pi/4 and
            // pi/2 radians, within 1e-5.
            EXPECT_NEAR(copy->GetInnerAngle(), kPi / 4.0f, 1e-5f);
            EXPECT_NEAR(copy->GetOuterAngle(), kPi / 2.0f, 1e-5f);
            EXPECT_EQ(gfxtest::LightProbe::GetSpotExponent(*copy), 8.0f);
        } else {
            // With the spot fields not written, the copy keeps an inner angle and spot exponent of
            // 0, whatever the source held.
            EXPECT_EQ(copy->GetInnerAngle(), 0.0f);
            EXPECT_EQ(gfxtest::LightProbe::GetSpotExponent(*copy), 0.0f);
        }
    }
    // The text stores the inner angle in degrees, not radians. The search for "45" starts at the
    // field's name, so a 45 written earlier in the text does not count.
    Light spot;
    spot.SetType(Light::kSpot);
    spot.SetInnerAngle(45.0f);
    const std::string xml = enginetest::WriteComponentText(spot, "Light");
    auto at = xml.find("\"Inner Radius\"");
    ASSERT_NE(at, std::string::npos);
    EXPECT_NE(xml.find("45", at), std::string::npos) << xml;
}

// The bad records are: an empty record, a kind that is not a number, a color with one channel, an
// inner radius of 1e40 (beyond a float), a kind of 2147483647, and a color element left open.
TEST(LightData, MalformedComponentTextDoesNoHarm) {
    // The global logger is held for the whole test, since reading bad text may log.
    Debug::GlobalLogger logger;
    const std::string cases[] = {
        Record("Light", 1, ""),
        Record("Light", 1, "<Float name=\"Light Type\" value=\"abc\" />\n"),
        Record("Light", 1,
               "<Integer name=\"Light Type\" value=\"2\" />\n<Vector4 name=\"color\" >\n<Float value=\"1\" "
               "/>\n</Vector4>\n"),
        Record("Light", 1,
               "<Integer name=\"Light Type\" value=\"2\" />\n<Float name=\"Inner Radius\" value=\"1e40\" />\n"),
        Record("Light", 1, "<Integer name=\"Light Type\" value=\"2147483647\" />\n"),
        Record("Light", 1, "<Integer name=\"Light Type\" value=\"2\" />\n<Vector4 name=\"color\" >\n"),
    };
    for (const std::string& xml : cases) {
        auto light = enginetest::ReadComponentText<Light>(xml, "Light");
        // A record the reader refuses gives no light and is skipped; any light it does make must
        // still have a usable color.
        if (!light) continue;
        const SD::Vec4& c = light->GetColor();
        // Only NaN compares unequal to itself, so this fails for any channel the bad text left as
        // NaN.
        for (float channel : {c.x, c.y, c.z, c.w}) EXPECT_TRUE(channel == channel) << xml;
    }
}

// A light's kind outside the four it can be is the kind that lights nothing, said once for the
// light; the four are kept.
TEST(LightData, AKindOutsideTheKnownOnesIsOffAndTold) {
    // Each case pairs the stored text of the kind with the kind the light must end up with; 0 to 3
    // are kept, and any other value becomes kNone.
    Debug::GlobalLogger logger;
    const struct {
        const char* stored;
        int kind;
    } cases[] = {{"0", Light::kNone},          {"1", Light::kPoint},         {"2", Light::kSpot},
                 {"3", Light::kDirectional},   {"4", Light::kNone},          {"-1", Light::kNone},
                 {"2147483647", Light::kNone}, {"-2147483648", Light::kNone}};
    for (const auto& c : cases) {
        // Each case captures its own log, so the count covers only that case's read.
        qvtest::CapturedLog log;
        auto light = enginetest::ReadComponentText<Light>(
            Record("Light", 1, std::string("<Integer name=\"Light Type\" value=\"") + c.stored + "\" />\n"), "Light");
        ASSERT_NE(light, nullptr);
        EXPECT_EQ(light->GetType(), c.kind) << c.stored;
        const std::string said = std::string("\"Light Type\" ") + c.stored + " is not 0 to 3; the light is off";
        // The warning is expected exactly once for an out-of-range value. Stored "0" is a valid
        // kNone and must not be reported, which the leading-'0' test separates. "-1" starts with
        // '-', so it is reported once. Valid kinds are never reported.
        EXPECT_EQ(qvtest::Occurrences(log.Text(), said), c.kind == Light::kNone && c.stored[0] != '0' ? 1u : 0u)
            << log.Text();
    }
}

TEST(CameraData, RecordVersionsReadTheirFields) {
    const std::string angles =
        "<Float name=\"Phi Angle\" value=\"0.5\" />\n<Float name=\"Theta Angle\" value=\"0.25\" />\n";
    const std::string fov = "<Float name=\"FOV\" value=\"40\" />\n";
    // The fields are listed in the order the reader takes them: target, the two rotation-speed
    // pairs, then the radius. The version cases put the FOV and the angles in front of them.
    const std::string base =
        "<String name=\"Target Name\" >Player</String>\n"
        "<Vector2 name=\"Mouse Rotation Speed\" >\n<Float value=\"1\" />\n<Float value=\"2\" />\n</Vector2>\n"
        "<Vector2 name=\"Xbox Rotation Speed\" >\n<Float value=\"3\" />\n<Float value=\"4\" />\n</Vector2>\n"
        "<Float name=\"Radius\" value=\"30\" />\n";
    // The expected values show what each version reads. Version 0 reads the target and radius but
    // leaves FOV at 25. Versions 1 and 4 leave every default (phi 0, FOV 25, empty target, radius
    // 25), though the fields are present. Version 2 adds the FOV, and version 3 adds the angles,
    // so phi is 0.5.
    const struct {
        int version;
        std::string fields;
        float phi;
        float fov;
        const char* target;
        float radius;
    } cases[] = {{0, base, 0.0f, 25.0f, "Player", 30.0f},
                 {1, fov + base, 0.0f, 25.0f, "", 25.0f},
                 {2, fov + base, 0.0f, 40.0f, "Player", 30.0f},
                 {3, angles + fov + base, 0.5f, 40.0f, "Player", 30.0f},
                 {4, angles + fov + base, 0.0f, 25.0f, "", 25.0f}};
    for (const auto& c : cases) {
        auto camera = enginetest::ReadComponentText<SphericalCamera>(Record("SphericalCamera", c.version, c.fields),
                                                                     "SphericalCamera");
        ASSERT_NE(camera, nullptr);
        EXPECT_EQ(gfxtest::SphericalCameraProbe::GetPhi(*camera), c.phi) << c.version;
        EXPECT_EQ(camera->GetFov(), c.fov) << c.version;
        EXPECT_EQ(gfxtest::SphericalCameraProbe::GetTargetName(*camera), c.target) << c.version;
        EXPECT_EQ(camera->GetRadius(), c.radius) << c.version;
    }
    // Written and read back at the current version.
    SphericalCamera source;
    source.SetTargetName("Moon");
    gfxtest::SphericalCameraProbe::SetTheta(source, 1.0f);
    source.SetRadius(12.0f);
    source.SetFov(50.0f);
    auto copy = enginetest::ReadComponentText<SphericalCamera>(
        enginetest::WriteComponentText(source, "SphericalCamera"), "SphericalCamera");
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(gfxtest::SphericalCameraProbe::GetTargetName(*copy), "Moon");
    EXPECT_EQ(gfxtest::SphericalCameraProbe::GetTheta(*copy), 1.0f);
    EXPECT_EQ(copy->GetRadius(), 12.0f);
    EXPECT_EQ(copy->GetFov(), 50.0f);

    // The ortho camera round-trips its FOV and position through its own record name.
    Aperture::OrthoCamera ortho;
    ortho.SetFov(70.0f);
    ortho.SetPosition({1, 2, 3});
    auto orthoCopy = enginetest::ReadComponentText<Aperture::OrthoCamera>(
        enginetest::WriteComponentText(ortho, "OrthoCamera"), "OrthoCamera");
    ASSERT_NE(orthoCopy, nullptr);
    EXPECT_EQ(orthoCopy->GetFov(), 70.0f);
    EXPECT_EQ(orthoCopy->GetPosition(), SD::Vec3(1, 2, 3));
}

TEST(CameraData, OutOfRangeValuesAreHeld) {
    Debug::GlobalLogger logger;
    // The FOV of 400 and radius of -3 are out of range, and the two speed pairs have no values.
    // The read must still give a camera.
    const std::string fields =
        "<Float name=\"FOV\" value=\"400\" />\n<String name=\"Target Name\" >P</String>\n"
        "<Vector2 name=\"Mouse Rotation Speed\" >\n</Vector2>\n"
        "<Vector2 name=\"Xbox Rotation Speed\" >\n</Vector2>\n<Float name=\"Radius\" value=\"-3\" />\n";
    auto camera =
        enginetest::ReadComponentText<SphericalCamera>(Record("SphericalCamera", 2, fields), "SphericalCamera");
    ASSERT_NE(camera, nullptr);
    // The FOV is held to Camera::kMaxFov and the radius to 0.
    EXPECT_EQ(camera->GetFov(), Aperture::Camera::kMaxFov);
    EXPECT_EQ(camera->GetRadius(), 0.0f);
    auto plain = enginetest::ReadComponentText<Aperture::Camera>(
        Record("Camera", 1, "<Float name=\"FOV\" value=\"180\" />\n"), "Camera");
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->GetFov(), Aperture::Camera::kMaxFov);
}

TEST(TerrainData, DefaultMaterialNameAndMalformedText) {
    Debug::GlobalLogger logger;
    Terrain fresh;
    EXPECT_EQ(fresh.VGetID(), SD::kTerrainID);
    // The terrain is written under the name "Aperture::Terrain" but read back under "Terrain"; the
    // default material name appears in the written text.
    const std::string xml = enginetest::WriteComponentText(fresh, "Aperture::Terrain");
    EXPECT_NE(xml.find("mountain_0_terrain"), std::string::npos) << xml;
    auto copy = enginetest::ReadComponentText<Terrain>(
        Record("Terrain", 0, "<String name=\"Material Name\" >rockface</String>\n"), "Terrain");
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetMaterialName(), "rockface");
    auto wrong = enginetest::ReadComponentText<Terrain>(
        Record("Terrain", 0, "<Integer name=\"Material Name\" value=\"3\" />\n"), "Terrain");
    // A field of the wrong kind reads as empty; registering it finds no material and says so.
    if (wrong) {
        EXPECT_TRUE(wrong->GetMaterialName().empty());
    }
}

TEST(TerrainRegistration, TakesItsMaterialWhileRegistered) {
    gfxtest::GraphicsFixture f;
    // The material text is its name line, then one Geometry pass using the shared effect; loading
    // it must succeed before the terrain can find it.
    f.tree.Write("Assets/Materials/rockface.mat", "rockface\npass_begin_empty Geometry\neffect " +
                                                      std::string(Aperture::Graphics_::kSharedEffectName) +
                                                      "\npass_end_empty x\n");
    ASSERT_EQ(f.graphics->LoadMaterial(SD::FilePath(f.tree.Path("Assets/Materials/rockface.mat").c_str())),
              Aperture::Graphics_::kLoaded);
    Terrain terrain;
    gfxtest::TerrainProbe::SetMaterialName(terrain, "rockface");
    // Registering looks the material up by name and adds the terrain to the scene's terrain list;
    // unregistering clears the material and removes the terrain.
    terrain.VRegister();
    EXPECT_EQ(terrain.GetMaterial(), f.graphics->FindMaterial("rockface"));
    EXPECT_EQ(f.graphics->GetSceneLists().Terrains().Size(), 1u);
    terrain.VUnregister();
    EXPECT_EQ(terrain.GetMaterial(), nullptr);
    EXPECT_EQ(f.graphics->GetSceneLists().Terrains().Size(), 0u);
    // A name that files no material: the terrain joins without one, and the lookup is logged.
    Terrain missing;
    missing.VRegister();
    EXPECT_EQ(missing.GetMaterial(), nullptr);
    EXPECT_EQ(f.graphics->GetSceneLists().Terrains().Size(), 1u);
    missing.VUnregister();
    // Registering again finds the material again, so the lookup is made at each registration
    // rather than kept from before.
    terrain.VRegister();
    EXPECT_NE(terrain.GetMaterial(), nullptr);
    terrain.VUnregister();
}

TEST(LightRegistration, TheLastDirectionalLightCastsTheShadows) {
    // The arguments are an empty configuration, a 1280 x 800 size and a false flag.
    gfxtest::GraphicsFixture f("", 1280, 800, false);
    SD::Registrations registrations;
    Aperture::InstallGraphics(registrations);
    SD::ComponentManager_ components;
    SD::Factory_ factory(16);
    // Components must be registered with the factory before make can add a Light by CID_Light.
    registrations.RegisterComponents(factory);
    // Makes a light on a new factory object. The owner is set by hand, and the kind is set before
    // any registration.
    auto make = [&factory](int kind) {
        SD::GameObject* object = factory.NewGameObject();
        auto* light = static_cast<Light*>(object->AddComponent(SD::CID_Light));
        light->SetOwner(object);
        light->SetType(kind);
        return light;
    };
    Light* a = make(Light::kDirectional);
    Light* b = make(Light::kDirectional);
    Light* point = make(Light::kPoint);
    a->VRegister();
    ASSERT_NE(a->GetOwner(), nullptr);
    // The first directional light registered casts the shadows.
    EXPECT_EQ(GraphicsInspector(*f.graphics).ShadowCasterLight(), a->GetOwner());
    b->VRegister();
    point->VRegister();
    // The later directional light b takes over; a point light does not change the caster, though
    // it still joins the light list, giving 3.
    EXPECT_EQ(GraphicsInspector(*f.graphics).ShadowCasterLight(), b->GetOwner());
    EXPECT_EQ(f.graphics->GetSceneLists().Lights().Size(), 3u);
    b->VUnregister();
    // When b goes, the caster falls back to a, the remaining directional light; removing the point
    // light leaves it unchanged.
    EXPECT_EQ(GraphicsInspector(*f.graphics).ShadowCasterLight(), a->GetOwner());
    point->VUnregister();
    EXPECT_EQ(GraphicsInspector(*f.graphics).ShadowCasterLight(), a->GetOwner());
    a->VUnregister();
    // With no directional light left, there is no caster and the light list is empty.
    EXPECT_EQ(GraphicsInspector(*f.graphics).ShadowCasterLight(), nullptr);
    EXPECT_EQ(f.graphics->GetSceneLists().Lights().Size(), 0u);
    factory.Shutdown();
    RTTIClassRegistry::Destroy();
}

// The first directional light brings the "ShadowCaster" object from its blueprint; the last
// one to go takes it away.
TEST(LightRegistration, TheShadowCasterObjectComesAndGoesWithTheDirectionalLights) {
    gfxtest::GraphicsFixture f("", 1280, 800, false);
    gfxtest::GameObjectsNamed named(gfxtest::SampleShadowCaster());
    // The blueprint "ObjectTemplates/ShadowCaster" makes an object whose Name component is
    // "ShadowCaster"; the test finds the object by that name.
    f.tree.Write(
        "Assets/Objects/templates.xml",
        "<?xml version=\"1.0\" ?>\n<GameObjectBlueprints>\n"
        "<GameObjectBlueprint name=\"ObjectTemplates/ShadowCaster\"><Components>"
        "<Name version=\"0\" Play=\"1\" Pause=\"1\" DevPause=\"1\"><String name=\"Name\">ShadowCaster</String></Name>"
        "</Components></GameObjectBlueprint>\n</GameObjectBlueprints>\n");
    SD::Registrations registrations;
    SD::SupplyEngineClasses(registrations);
    Aperture::InstallGraphics(registrations);
    SD::ComponentManager_ components;
    SD::Factory_ factory(16);
    // The factory reads object files as XML, which the blueprint file written above is.
    qvtest::FactoryProbe::SetObjectInFormat(factory, "xml");
    registrations.RegisterComponents(factory);
    // The blueprint is added after the components are registered.
    factory.AddBlueprint(f.tree.Path("Assets/Objects/templates.xml").c_str());
    auto make = [&factory](int kind) {
        SD::GameObject* object = factory.NewGameObject();
        auto* light = static_cast<Light*>(object->AddComponent(SD::CID_Light));
        light->SetOwner(object);
        light->SetType(kind);
        return light;
    };
    Light* a = make(Light::kDirectional);
    Light* b = make(Light::kDirectional);
    a->VRegister();
    // Registering the first directional light creates the ShadowCaster object from the blueprint.
    SD::GameObject* caster = factory.GetGameObject(std::string("ShadowCaster"));
    ASSERT_NE(caster, nullptr);
    b->VRegister();
    EXPECT_EQ(factory.GetGameObject(std::string("ShadowCaster")), caster);  // one is enough
    b->VUnregister();
    EXPECT_EQ(factory.GetGameObject(std::string("ShadowCaster")), caster);
    // After b goes, a is still the caster and the object remains.
    EXPECT_EQ(GraphicsInspector(*f.graphics).ShadowCasterLight(), a->GetOwner());
    EXPECT_EQ(caster->GetName(), "ShadowCaster");
    a->VUnregister();
    // Unregistering the last directional light clears the caster at once, but the object stays
    // until the factory's update.
    EXPECT_EQ(GraphicsInspector(*f.graphics).ShadowCasterLight(), nullptr);
    factory.Update(0.0f);  // destruction is carried out at the factory's update
    EXPECT_EQ(factory.GetGameObject(std::string("ShadowCaster")), nullptr);
    factory.Shutdown();
    RTTIClassRegistry::Destroy();
}

// Factory names and IDs, and the "Light" script class on a light of a live object.
TEST(LightScript, ScriptsSetAndReadTheLight) {
    SD::Registrations registrations;
    Aperture::InstallGraphics(registrations);
    SD::ComponentManager_ components;
    SD::Factory_ factory(16);
    const std::vector<std::string> registered = registrations.RegisterComponents(factory);
    // Each factory name must map to its component ID; Terrain maps to kTerrainID rather than a
    // CID_ constant.
    const struct {
        const char* name;
        SD::ComponentID id;
    } names[] = {{"Light", SD::CID_Light},
                 {"Camera", SD::CID_Camera},
                 {"SphericalCamera", SD::CID_SphericalCamera},
                 {"OrthoCamera", SD::CID_OrthoCamera},
                 {"Terrain", SD::kTerrainID}};
    for (const auto& n : names) {
        SD::ComponentID id;
        ASSERT_TRUE(factory.FindComponentID(n.name, &id)) << n.name;
        EXPECT_EQ(id, n.id) << n.name;
    }
    {
        // The Lua host lives in this block, so it is gone before the factory is shut down.
        luatest::LuaHost lua;
        SD::GameObject* object = factory.NewGameObject();
        auto* light = static_cast<Light*>(object->AddComponent(SD::CID_Light));
        ASSERT_NE(light, nullptr);
        // The light is pushed as a script value and bound to the global "light" before the script
        // uses it.
        SD::PushComponent(lua.host.L, light);
        lua_setglobal(lua.host.L, "light");
        // The script makes the light a spot (kind 2) with color (0.5, 0.25, 1, 1), then sets green
        // alone to 0.75. So red reads 0.5 and green 0.75. The inner angle of 90 is in degrees and
        // reads back as pi/2 radians.
        ASSERT_TRUE(
            lua.Run("local c = Vec4() c:SetX(0.5) c:SetY(0.25) c:SetZ(1) c:SetW(1)\n"
                    "local d = Vec3() d:SetX(1)\n"
                    "light:SetType(2)\n"
                    "light:SetColor(c)\n"
                    "light:SetDirection(d)\n"
                    "light:SetInnerAngle(90)\n"
                    "light:SetAttenFar(30)\n"
                    "light:SetLightColorG(0.75)\n"
                    "kind = light:GetType()\n"
                    "red = light:GetColor():GetX()\n"
                    "green = light:GetLightColorG()\n"
                    "far = light:GetAttenFar()\n"
                    "id = light:GetID()\n"
                    "vid = light:VGetID()\n"
                    "same = tostring(light:Base() ~= nil)\n"));
        // Lua numbers are doubles, so each value is compared as a double.
        EXPECT_EQ(lua.Number("kind"), 2.0);
        EXPECT_EQ(lua.Number("red"), 0.5);
        EXPECT_EQ(lua.Number("green"), 0.75);
        EXPECT_EQ(lua.Number("far"), 30.0);
        // GetID and VGetID give the same ID, 8.
        EXPECT_EQ(lua.Number("id"), 8.0);
        EXPECT_EQ(lua.Number("vid"), 8.0);
        EXPECT_EQ(lua.Text("same"), "true");
        EXPECT_EQ(light->GetDirection(), SD::Vec3(1, 0, 0));
        EXPECT_NEAR(light->GetInnerAngle(), kPi / 2.0f, 1e-5f);
        // Without a light: the call is reported once and gives nil.
        const std::string printed = lua.RunPrinted("none = Light.GetColor(nil)\nisnil = tostring(none == nil)\n");
        EXPECT_NE(printed.find("Attempting to call 'Light::GetColor' with this pointer being NULL.\n"),
                  std::string::npos);
        // Searching again after the first "Attempting" proves the null call was reported only
        // once.
        EXPECT_EQ(printed.find("Attempting", printed.find("Attempting") + 1), std::string::npos) << printed;
        EXPECT_EQ(lua.Text("isnil"), "true");
    }
    factory.Shutdown();
    RTTIClassRegistry::Destroy();
}

}  // namespace
