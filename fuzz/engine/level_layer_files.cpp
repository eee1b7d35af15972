// Feeds arbitrary bytes to the level-file loader over a small set of blueprints, saves what
// loaded, loads the saved file again, and destroys every object.
#include <unistd.h>

#include <cstdint>
#include <string>

#include "engine/ComponentCreator.h"
#include "engine/Factory.h"
#include "engine/LevelLayerFile.h"
#include "engine/Transform.h"
#include "fuzz/FuzzFile.h"
#include "tests/engine/FactoryProbe.h"

namespace {

std::string Folder() {
    static std::string folder = [] {
        // The folder is made once per process and shared by all inputs; /tmp is used when it
        // cannot be made.
        char pattern[] = "/tmp/qv_fuzz_levels_XXXXXX";
        return std::string(mkdtemp(pattern) ? pattern : "/tmp");
    }();
    return folder;
}

const char kBlueprints[] =
    "<GameObjectBlueprints><GameObjectBlueprint name=\"A\"><Components>"
    "<Transform version=\"0\" Play=\"1\" Pause=\"1\" DevPause=\"1\"/></Components>"
    "<Children><Child><String name=\"Blueprint Name\">B</String></Child></Children></GameObjectBlueprint>"
    "<GameObjectBlueprint name=\"B\"><Components/></GameObjectBlueprint></GameObjectBlueprints>";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string folder = Folder();
    // A new factory is built for each input, with only Transform registered, matching the one
    // component the blueprints use.
    SD::Factory_ factory(64);
    factory.RegisterComponentCreator("Transform", SD::CID_Transform, new SD::ComponentCreator<SD::Transform>);
    qvtest::FactoryProbe::SetObjectInFormat(factory, "xml");
    // The size leaves out the string's terminating zero.
    fuzzfile::WriteAt(folder + "/blueprints.xml", kBlueprints, sizeof kBlueprints - 1);
    factory.AddBlueprint((folder + "/blueprints.xml").c_str());

    fuzzfile::WriteAt(folder + "/level.xml", data, size);
    SD::LevelLayerFile file;
    // The save and the second load run only when the input loaded, so what is loaded the second
    // time is exactly what this code wrote.
    if (file.LoadFromFile(folder + "/level.xml")) {
        file.SaveAs(folder + "/saved.xml");
        file.LoadFromFile(folder + "/saved.xml");
        file.Unload();
    }
    factory.Update(0.0f);
    factory.Shutdown();
    return 0;
}
