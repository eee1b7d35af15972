// Feeds arbitrary bytes to the HUD system as a HUD file, with blueprints for a root, a layer
// and a widget whose slider creates a track and a knob, then destroys whatever was built.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <string>

#include "engine/ComponentCreator.h"
#include "engine/Factory.h"
#include "engine/GameObject.h"
#include "engine/Transform.h"
#include "fuzz/FuzzFile.h"
#include "game/hud/Button.h"
#include "game/hud/HudCollector.h"
#include "game/hud/HudSystem.h"
#include "game/hud/Slider.h"
#include "tests/engine/FactoryProbe.h"

namespace {

// A temporary install entered at its bin folder, with the blueprints the input may name.
struct Hud {
    // The constructor runs once, from the static in the fuzz entry point, so the folders, the
    // chdir and the blueprint registration are shared by every input.
    Hud() : factory(4096) {
        char pattern[] = "/tmp/qv_fuzz_hud_XXXXXX";
        const std::string root = mkdtemp(pattern) ? pattern : "/tmp";
        for (const char* folder : {"/bin", "/Assets", "/Assets/HudFiles"}) mkdir((root + folder).c_str(), 0755);
        // Every later path is relative, "../Assets/...", so it resolves inside the temporary root
        // only after this change of directory.
        if (chdir((root + "/bin").c_str()) != 0) return;
        const std::string transform = "<Transform version=\"0\" Play=\"1\" Pause=\"1\" DevPause=\"1\"/>";
        // The blueprints are R, a root with a HudCollector; L, a plain layer; B, a button; S, a
        // slider whose two object names are both L; and Hud/Res_640x480; each one has a Transform.
        const std::string blueprints =
            "<GameObjectBlueprints>"
            "<GameObjectBlueprint name=\"R\"><Components>" +
            transform +
            "<HudCollector version=\"1\" Play=\"1\" Pause=\"1\" DevPause=\"1\"/></Components></GameObjectBlueprint>"
            "<GameObjectBlueprint name=\"L\"><Components>" +
            transform +
            "</Components></GameObjectBlueprint>"
            "<GameObjectBlueprint name=\"B\"><Components>" +
            transform +
            "<Button version=\"0\" Play=\"1\" Pause=\"1\" DevPause=\"1\"/></Components></GameObjectBlueprint>"
            "<GameObjectBlueprint name=\"S\"><Components>" +
            transform +
            "<Slider version=\"0\" Play=\"1\" Pause=\"1\" DevPause=\"1\"><String name=\"Slider Object Name\">L"
            "</String><String name=\"Slider Bar Object Name\">L</String></Slider></Components></GameObjectBlueprint>"
            "<GameObjectBlueprint name=\"Hud/Res_640x480\"><Components>" +
            transform + "</Components></GameObjectBlueprint></GameObjectBlueprints>";
        fuzzfile::WriteAt("../Assets/blueprints.xml", blueprints.data(), blueprints.size());
        factory.RegisterComponentCreator("Transform", SD::CID_Transform, new SD::ComponentCreator<SD::Transform>);
        factory.RegisterComponentCreator("HudCollector", SD::CID_HudCollector,
                                         new SD::ComponentCreator<QV::HudCollector>);
        factory.RegisterComponentCreator("Button", SD::CID_Button, new SD::ComponentCreator<QV::Button>);
        factory.RegisterComponentCreator("Slider", SD::CID_Slider, new SD::ComponentCreator<QV::Slider>);
        qvtest::FactoryProbe::SetObjectInFormat(factory, "xml");
        factory.AddBlueprint("../Assets/blueprints.xml");
    }
    // The factory is declared before hud, so it is constructed first and destroyed after it.
    SD::Factory_ factory;
    QV::HudSystem hud;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Hud world;
    // The input becomes the HUD file named F, the name CreateHud is given next, and it is
    // rewritten for each input.
    fuzzfile::WriteAt("../Assets/HudFiles/F.hud", data, size);
    if (SD::GameObject* root = world.hud.CreateHud("F")) {
        root->Initialize(false);
        // One update step of 0.016 seconds runs on the built HUD before its root is destroyed.
        world.hud.Update(0.016f);
        world.factory.DestroyGameObject(root);
    }
    // A zero-length factory update follows every input, whether or not a HUD was built.
    world.factory.Update(0.0f);
    return 0;
}
