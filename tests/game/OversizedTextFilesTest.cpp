// Every loader of the game's text data refuses a file far larger than any of its kind the game
// writes or ships, on one line naming the file, and loads nothing of it: the bounded read stops
// once the file has passed what its kind can hold.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "HudTestSupport.h"
#include "core/FilePath.h"
#include "core/Manifest.h"
#include "engine/SuperialDataMap.h"
#include "graphics/photon/RenderStacks.h"
#include "support/CapturedLog.h"
#include "tests/engine/FactoryProbe.h"
#include "tests/graphics/GraphicsProbes.h"

namespace {

class OversizedTextFiles : public hudtest::HudFixture {};

TEST_F(OversizedTextFiles, EachLoaderRefusesAFileFarLargerThanItsKindAndNamesIt) {
    constexpr size_t kMiB = 1u << 20;
    struct Case {
        const char* kind;
        std::string file;             // under the tree
        std::string first, repeated;  // the file: its first text, then a line of its kind again and again
        size_t size;                  // at least this many bytes
        std::function<bool()> loads;  // whether anything of it was taken
        std::string said;
    };
    const Case cases[] = {
        {"a manifest", "Assets/Objects/Huge.man", "PATH=\"../Assets/Objects\"\n", "\"World/World.xml\"\n", 4 * kMiB,
         [] {
             std::vector<std::string> files;
             return SD::ReadManifest("../Assets/Objects/Huge.man", files);
         },
         "Manifest \"../Assets/Objects/Huge.man\" is larger than 1048576 bytes"},
        {"an object text file", "Assets/Objects/Huge.txt", "", "Transform 0\n0 0 0\n1 1 1\n", 4 * kMiB,
         [this] {
             qvtest::FactoryProbe::SetObjectInFormat(factory, "txt");
             return factory.CreateObject("Huge", nullptr) != nullptr;
         },
         "File \"../Assets/Objects/Huge.txt\" is larger than 1048576 bytes"},
        {"a material", "Assets/Materials/huge.mat", "huge\npass_begin_params Geometry\n", "float shininess 8\n",
         4 * kMiB, [] { return gfxtest::MaterialProbe::Creates(SD::FilePath("../Assets/Materials/huge.mat")); },
         "File \"../Assets/Materials/huge.mat\" is larger than 1048576 bytes"},
        {"a HUD file", "Assets/HudFiles/Huge.txt", "Hud/Root\n", "Hud/Label 0.5 0.5 0\n", 4 * kMiB,
         [this] { return hud.ReadHudFile("../Assets/HudFiles/Huge.txt") != nullptr; },
         "HUD file [../Assets/HudFiles/Huge.txt] is larger than 1048576 bytes"},
        {"the particle render stacks", "Graphics/ParticleAssets/layers.txt", "",
         "Stack Name: Sky\nStart Layer: 2\nEnd Layer: 5\n", 4 * kMiB,
         [] {
             Aperture::Photon::RenderStackTable table;
             return Aperture::Photon::LoadRenderStacks("../Graphics/ParticleAssets/layers.txt", table) > 0;
         },
         "../Graphics/ParticleAssets/layers.txt is larger than 1048576 bytes: no particle render stacks are loaded"},
        {"a script", "Assets/LuaScripts/huge.lua", "", "huge = (huge or 0) + 1\n", 4 * kMiB,
         [this] { return lua.host.executeFile("huge.lua"); },
         "cannot read ../Assets/LuaScripts/huge.lua: it is larger than 1048576 bytes"},
        {"an XML data file", "Assets/Objects/Huge.xml", "<GameObjectBlueprints>\n", "<GameObjectBlueprint/>\n",
         65 * kMiB, [] { return SD::SuperialDataMap::createFromFile("../Assets/Objects/Huge.xml") != nullptr; },
         "XML file [../Assets/Objects/Huge.xml] is larger than 67108864 bytes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        std::string text = c.first;
        text.reserve(c.size + c.repeated.size());
        while (text.size() < c.size) text += c.repeated;
        tree.Write(c.file, text);
        qvtest::CapturedLog log;
        EXPECT_FALSE(c.loads());
        EXPECT_EQ(qvtest::Occurrences(log.Text(), c.said), 1u) << log.Text().substr(0, 2000);
    }
}

}  // namespace
