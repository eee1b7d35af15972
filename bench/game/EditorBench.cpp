// Building the tweak bar of an object with 20 reflected components, and saving and loading a
// level of 5,000 objects through the level editor. Anchors: a bar of one component, and writing
// and parsing the same level file without the editor.
#include <benchmark/benchmark.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>

#include "core/FileUtil.h"
#include "core/RTTI.h"
#include "engine/ComponentCreator.h"
#include "engine/Factory.h"
#include "engine/GameObject.h"
#include "engine/IStream.h"
#include "engine/LevelLayerManager.h"
#include "engine/SuperialDataMap.h"
#include "engine/Transform.h"
#include "game/editor/LevelEditor.h"
#include "game/editor/TweakableSystem.h"
#include "platform/tweak/TweakBar.h"
#include "platform/tweak/TweakInspect.h"
#include "tests/engine/FactoryProbe.h"

namespace {

// Part IDs run from kFirstId over kComponents classes, 30 to 49; the level holds kLevelObjects
// rocks.
constexpr int kComponents = 20;
constexpr int kLevelObjects = 5000;
constexpr unsigned kFirstId = 30;

// A reflected component of four float and two int properties; one class per component ID.
template <unsigned Id>
class Part : public SD::Component, public RTTIUser<Part<Id>> {
public:
    SD::ComponentID VGetID() const override { return static_cast<SD::ComponentID>(Id); }
    int VGetVersion() const override { return 0; }
    void VRegister() override {}
    void VUnregister() override {}
    // Registers a getter and setter pair for each of a, b and c, each function named by its
    // string.
    void RegisterFunctions() override {
        this->RegisterGetter(&Part::GetA, "&Part::GetA");
        this->RegisterSetter(&Part::SetA, "&Part::SetA");
        this->RegisterGetter(&Part::GetB, "&Part::GetB");
        this->RegisterSetter(&Part::SetB, "&Part::SetB");
        this->RegisterGetter(&Part::GetC, "&Part::GetC");
        this->RegisterSetter(&Part::SetC, "&Part::SetC");
    }
    // Each Part<Id> is its own class, so each of the twenty IDs has its own RTTIUser base to bind.
    IRTTIUser::ClassInfo GetBoundClassInfo() override { return this->BindClassInfo(this); }
    float GetA() { return a; }
    void SetA(float v) { a = v; }
    int GetB() { return b; }
    void SetB(int v) { b = v; }
    float GetC() { return c; }
    void SetC(float v) { c = v; }
    float a = 0, c = 0;
    int b = 0;
};

// The comma fold registers one creator per index: for index 3 the name is Part3, the ID is 33 and
// the creator builds Part<33>.
template <unsigned... Ids>
void RegisterParts(SD::Factory_& factory, std::integer_sequence<unsigned, Ids...>) {
    (factory.RegisterComponentCreator("Part" + std::to_string(Ids), static_cast<SD::ComponentID>(kFirstId + Ids),
                                      new SD::ComponentCreator<Part<kFirstId + Ids>>),
     ...);
}

// The tweak state is reset and the class registry created before the factory block, and both are
// torn down after it, so the factory is shut down while the registry still exists. With 20
// components the object gets IDs 30 to 49, and with 1 only ID 30; each iteration shows and then
// hides it, so the bar is built again every time.
void BarOf(benchmark::State& state, int components) {
    platform::tweak::ResetForTests();
    RTTIClassRegistry::Create();
    {
        SD::Factory_ factory(16);
        factory.RegisterComponentCreator("Transform", SD::CID_Transform, new SD::ComponentCreator<SD::Transform>);
        RegisterParts(factory, std::make_integer_sequence<unsigned, kComponents>{});
        QV::TweakableSystem system;
        SD::GameObject* object = factory.NewGameObject();
        object->SetBlueprintName("Bench/Thing");
        for (int i = 0; i < components; ++i) object->AddComponent(static_cast<SD::ComponentID>(kFirstId + i));
        object->Initialize(false);
        for (auto _ : state) {
            system.ShowObject(object);
            system.HideObject(object);
        }
        factory.Shutdown();
    }
    RTTIClassRegistry::Destroy();
    platform::tweak::ResetForTests();
}

void BM_BarOfTwentyComponents(benchmark::State& state) { BarOf(state, kComponents); }
void BM_BarOfOneComponentAnchor(benchmark::State& state) { BarOf(state, 1); }
BENCHMARK(BM_BarOfTwentyComponents);
BENCHMARK(BM_BarOfOneComponentAnchor);

// If the file cannot be opened, nothing is written and no error is given.
void WriteText(const std::string& path, const std::string& text) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return;
    std::fwrite(text.data(), 1, text.size(), file);
    std::fclose(file);
}

// A temporary install entered at its bin folder with a level of 5,000 objects saved once.
class BigLevel {
public:
    // The factory is sized at three times the level's object count.
    BigLevel() : factory(3 * kLevelObjects) {
        char pattern[] = "/tmp/qv_editor_bench_XXXXXX";
        const std::string root = mkdtemp(pattern) ? pattern : "/tmp";
        for (const char* folder : {"/bin", "/Assets", "/Assets/Levels"}) mkdir((root + folder).c_str(), 0755);
        // Entering bin lets the relative ../Assets paths reach the new folders, and bin stays the
        // working folder of the whole process afterwards; if chdir fails, the constructor stops
        // here.
        if (chdir((root + "/bin").c_str()) != 0) return;
        WriteText("../Assets/Levels/template.xml", "<LevelLayers/>");
        WriteText("../Assets/rock.xml",
                  "<GameObjectBlueprints><GameObjectBlueprint name=\"ObjectTemplates/Rock\"><Components>"
                  "<Transform version=\"0\" Play=\"1\" Pause=\"1\" DevPause=\"1\"/></Components>"
                  "</GameObjectBlueprint></GameObjectBlueprints>");
        factory.RegisterComponentCreator("Transform", SD::CID_Transform, new SD::ComponentCreator<SD::Transform>);
        qvtest::FactoryProbe::SetObjectInFormat(factory, "xml");
        factory.AddBlueprint("../Assets/rock.xml");
        layers.Initialize();
        editor = std::make_unique<QV::LevelEditor>();
        editor->Setup();
        // Each rock is placed and its mode popped in turn; rock i stands at x = i, z = i % 7, so
        // rock 10 is at (10, 0, 3).
        for (int i = 0; i < kLevelObjects; ++i) {
            SD::GameObject* rock = factory.CreateObject("ObjectTemplates/Rock", nullptr);
            rock->GetTransform().SetPos(SD::Vec3(static_cast<float>(i), 0.0f, static_cast<float>(i % 7)));
            editor->PlaceInCurrentMode(rock);
            editor->PopMode();
        }
        // The saved objects file is read back into text, the input of both anchors.
        editor->SaveLevel("Big");
        std::vector<unsigned char> bytes;
        SD::ReadWholeFile("../Assets/Levels/Big/objects.xml", bytes);
        text.assign(bytes.begin(), bytes.end());
    }
    SD::Factory_ factory;
    SD::LevelLayerManager layers;
    std::unique_ptr<QV::LevelEditor> editor;
    std::string text;
};

// The level is built on the first call, inside whichever of the four benchmarks runs first and
// before its timed loop, and is then shared by all four.
BigLevel& Level() {
    static BigLevel level;
    return level;
}

void BM_SaveLevelOf5000Objects(benchmark::State& state) {
    BigLevel& level = Level();
    // Each iteration saves over the same level, Big.
    for (auto _ : state) benchmark::DoNotOptimize(level.editor->SaveLevel("Big"));
}

void BM_WriteSameFileAnchor(benchmark::State& state) {
    BigLevel& level = Level();
    // Writes the same bytes to anchor.xml, a separate file, so the level Big is left as saved.
    for (auto _ : state)
        benchmark::DoNotOptimize(
            SD::WriteWholeFile("../Assets/Levels/anchor.xml", nullptr, 0, level.text.data(), level.text.size()));
}

void BM_LoadLevelOf5000Objects(benchmark::State& state) {
    BigLevel& level = Level();
    for (auto _ : state) {
        benchmark::DoNotOptimize(level.editor->LoadLevel("Big"));
        // Pausing keeps the factory update out of the load time.
        state.PauseTiming();
        level.factory.Update(0.0f);  // deletes the objects the next load's clearing queues
        state.ResumeTiming();
    }
}

void BM_ParseSameFileAnchor(benchmark::State& state) {
    BigLevel& level = Level();
    // c_str hands the parser the saved text with its terminating zero.
    for (auto _ : state) benchmark::DoNotOptimize(SD::SuperialDataMap::parseXmlFromBuffer(level.text.c_str()));
}

BENCHMARK(BM_SaveLevelOf5000Objects)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteSameFileAnchor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadLevelOf5000Objects)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseSameFileAnchor)->Unit(benchmark::kMillisecond);

}  // namespace
