/*
 * Sets up, for each editor test, a temporary install and the systems the level editor works with,
 * then shuts them down. The constructor copies the sample Objects and Levels folders, writes the
 * meadow level, the editor's three blueprints and the settings, registers the creators and loads
 * the manifest, and only then starts the layers, input, tweakables and editor. Tests then drive
 * everything through Frame and the held-key set, and read what the editor wrote through its probe.
 */
#pragma once
// The level editor as start-up builds it, over a temporary install holding a small level,
// its templates and the editor's own blueprints, with keys held by the test, and the renderer
// (no device) and the season cycle the editor works on.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <set>
#include <string>

#include "EditorSampleLevel.h"
#include "GameTestSupport.h"
#include "LevelEditorProbe.h"
#include "SowlarSystemProbe.h"
#include "core/ConfigFile.h"
#include "core/Logger.h"
#include "core/MessageSystem.h"
#include "engine/LevelLayerManager.h"
#include "game/components/SowlarSystem.h"
#include "game/editor/CursorLogic.h"
#include "game/editor/EditorLayout.h"
#include "game/editor/LevelEditor.h"
#include "game/editor/ObjectLabel.h"
#include "game/editor/TweakableSystem.h"
#include "graphics/Graphics.h"
#include "graphics/components/Camera.h"
#include "graphics/components/Geometry.h"
#include "graphics/components/SphericalCamera.h"
#include "platform/tweak/TweakBar.h"
#include "platform/tweak/TweakInspect.h"
#include "runtime/GameStateManager.h"
#include "runtime/Input.h"
#include "support/HeldKeys.h"
#include "support/TempTree.h"
#include "tests/engine/FactoryProbe.h"
#include "tests/support/RuntimeSystemProbes.h"

namespace gametest {

using HeldKeys = qvtest::HeldKeys;

// Formats a transform with a position only; %g writes 0 as "0" and -40 as "-40", and snprintf cuts
// text that would pass the 512 bytes.
inline std::string TransformXml(float x, float y, float z) {
    char text[512];
    std::snprintf(text, sizeof text,
                  "<Transform version=\"0\" Play=\"1\" Pause=\"1\" DevPause=\"1\"><Vector3 name=\"position\">"
                  "<Float value=\"%g\"/><Float value=\"%g\"/><Float value=\"%g\"/></Vector3></Transform>",
                  x, y, z);
    return text;
}

// The base fixture is built first and destroyed last; the members are built in declared order and
// destroyed in reverse after the destructor body, so the renderer outlives the editor and every
// other member.
class EditorFixture : public FactoryFixture {
protected:
    // The default settings: a test needing others passes its own text, which is written to
    // config.ini and read before the editor initializes.
    static constexpr const char* kConfig =
        "[LevelEditor]\nLevelManifest=../Assets/Objects/LevelTemplates.man\nAutoSaveDuration=300\n";

    explicit EditorFixture(const std::string& config = kConfig) {
        namespace fs = std::filesystem;
        const std::string source = qvtest::SourceDir();
        qvtest::CopySampleFolder(tree, "Assets/Objects");
        qvtest::CopySampleFolder(tree, "Assets/Levels");
        // Written after the copies, so these are the meadow files on disk whatever the samples
        // hold.
        tree.Write("Assets/Levels/Meadow/objects.xml", kMeadowObjectsXml);
        tree.Write("Assets/Levels/Meadow/LevelData.ld", kMeadowLevelData);
        // The editor's blueprints with a camera component the renderer will own.
        tree.Write("Assets/Objects/LevelEditor/LevelEditor.xml",
                   "<GameObjectBlueprints>"
                   "<GameObjectBlueprint name=\"LevelEditor/MainCamera\"><Components>" +
                       TransformXml(0, 20, -40) +
                       "<SphericalCamera version=\"0\" Play=\"1\" Pause=\"1\" DevPause=\"1\"/></Components>"
                       "</GameObjectBlueprint>"
                       "<GameObjectBlueprint name=\"LevelEditor/Cursor\"><Components>" +
                       TransformXml(0, 0, 0) +
                       "<Geometry version=\"0\" Play=\"0\" Pause=\"0\" DevPause=\"1\"><String name=\"Model Name\">"
                       "sphere</String></Geometry>"
                       "<CursorLogic version=\"0\" Play=\"1\" Pause=\"1\" DevPause=\"1\"/></Components>"
                       "</GameObjectBlueprint>"
                       "<GameObjectBlueprint name=\"LevelEditor/Selection\"><Components>" +
                       TransformXml(0, 0, 0) +
                       "<Geometry version=\"0\" Play=\"0\" Pause=\"0\" DevPause=\"1\"><String name=\"Model Name\">"
                       "transparent_sphere</String></Geometry></Components>"
                       "</GameObjectBlueprint></GameObjectBlueprints>");
        tree.Write("Assets/Config/config.ini", config);
        // The editor's blueprints name CursorLogic, SphericalCamera and Geometry, and
        // ActivateOtherCamera adds a Camera, so all four creators are registered before the
        // manifest loads.
        factory.RegisterComponentCreator("CursorLogic", SD::CID_CursorLogic, new SD::ComponentCreator<QV::CursorLogic>);
        factory.RegisterComponentCreator("SphericalCamera", SD::CID_SphericalCamera,
                                         new SD::ComponentCreator<Aperture::SphericalCamera>);
        factory.RegisterComponentCreator("Camera", SD::CID_Camera, new SD::ComponentCreator<Aperture::Camera>);
        factory.RegisterComponentCreator("Geometry", SD::CID_Geometry, new SD::ComponentCreator<Aperture::Geometry>);
        graphics.GetSeasonLook().SetAmbientColor(SD::Vec3(0.1f, 0.2f, 0.3f));
        // Objects are read as xml, the form of every file written above.
        qvtest::FactoryProbe::SetObjectInFormat(factory, "xml");
        factory.LoadObjectManifest("../Assets/Objects/Objects.man");
        layers.Initialize();
        input.Initialize();
        input.SetDevKeysEnabled(true);
        // HeldKeys reads the keys set through its pointer, so a test holds a key by inserting its
        // code, and input sees the change on its next update.
        qvtest::InputProbe::AddInjector(input, std::make_unique<HeldKeys>(&keys));
        tweakables.Initialize();
        editor = std::make_unique<QV::LevelEditor>();
        SD::ConfigFile settings("../Assets/Config/config.ini");
        editor->ReadConfig(settings);
        editor->Initialize();
        editor->Setup();
    }
    ~EditorFixture() override {
        // The editor shuts down and is freed while the tweakables, layers and input it used are
        // still up; the factory goes last.
        editor->Shutdown();
        editor.reset();
        tweakables.Shutdown();
        layers.Shutdown();
        input.Shutdown();
        qvtest::SowlarSystemProbe::Reset();
        // The cameras leave the renderer before it goes.
        factory.Shutdown();
    }

    // One frame in the engine's order for these systems.
    void Frame(float dt = 0.016f) {
        input.Update(dt);
        // Components update after input, so they see this frame's keys, and the factory updates
        // last.
        components.Update(dt);
        tweakables.Update(dt);
        editor->Update(dt);
        factory.Update(dt);
    }
    // Holds the keys for one frame, then lets them go for one.
    void Tap(std::initializer_list<uint32_t> codes) {
        qvtest::TapKeys(keys, codes, [this] { Frame(); });
    }
    void SwitchOn() {
        Tap({SD::key_F2});
        ASSERT_TRUE(editor->IsActive());
    }
    SD::GameObject* Named(const char* name) { return factory.GetGameObject(std::string(name)); }
    // What the editor wrote beside its mode in its last update, its two rows read as one line.
    std::string SaidBesideTheMode() const {
        std::string beside, note;
        for (const QV::DebugText& line : qvtest::LevelEditorProbe::DebugText(*editor)) {
            // A title-row line at x kMargin or less is the mode itself and is skipped; if several
            // lines match, the last one wins.
            if (line.y == QV::editorlayout::kTitleRow && line.x > QV::editorlayout::kMargin) beside = line.text;
            if (line.y == QV::editorlayout::kNoteRow) note = line.text;
        }
        // The rows are joined by one space, so "Tab shows" and "the menus" read "Tab shows the
        // menus"; with one row empty, the other is returned alone.
        return beside.empty() || note.empty() ? beside + note : beside + " " + note;
    }
    // Whether the editor wrote the words in its last update, on one line or beside its mode.
    bool Drew(const std::string& text) const {
        // An exact match on one line first, then the two rows joined, so words split over both
        // rows still count.
        for (const QV::DebugText& line : qvtest::LevelEditorProbe::DebugText(*editor))
            if (line.text == text) return true;
        return SaidBesideTheMode() == text;
    }
    SD::GameObject* Cursor() { return Named("LE_Cursor"); }
    // The designer's edit: the object selected and `value` typed into `field` of its bar.
    bool TypeIntoItsBar(SD::GameObject* object, const char* field, const char* value) {
        editor->SelectObject(object);
        // Returns what WriteValue returns, so a test can check whether the field took the value.
        return platform::tweak::WriteValue(platform::tweak::FindBar(QV::ObjectLabel(object)), field, value);
    }
    static SD::Vec4 GeometryColor(SD::GameObject* object) {
        auto* geometry = static_cast<Aperture::Geometry*>(object->GetComponent(SD::CID_Geometry));
        return geometry ? geometry->GetColor() : SD::Vec4();
    }  // Another camera, made the renderer's active one.
    SD::Component* ActivateOtherCamera() {
        SD::GameObject* object = factory.NewGameObject();
        auto* camera = static_cast<Aperture::Camera*>(object->AddComponent(SD::CID_Camera));
        object->Initialize(false);
        // While this camera is active the editor's cursor does not move, as the cursor tests show.
        Aperture::SetActiveCamera(camera);
        return camera;
    }

    Aperture::Graphics_ graphics;
    Debug::GlobalLogger logger;
    qvtest::TempTree tree;
    SD::GameStateManager_ states;
    SD::LevelLayerManager layers;
    SD::Input_ input;
    std::set<uint32_t> keys;
    QV::TweakableSystem tweakables;
    // Held by unique_ptr so the destructor can shut it down and free it before the other systems
    // go.
    std::unique_ptr<QV::LevelEditor> editor;
};

}  // namespace gametest
