// Object text files and object hierarchy files: the factory's text mode.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "EngineTestSupport.h"
#include "core/Logger.h"
#include "engine/TextFileDataStream.h"
#include "support/CapturedLog.h"
#include "support/TempTree.h"
#include "tests/engine/FactoryProbe.h"

namespace {

using enginetest::EngineFixture;
using enginetest::kMoverID;
using enginetest::kTagID;

// Position x y z, unit scale and identity orientation as a transform's text record.
std::string TransformText(int x, int y, int z) {
    // The record starts with an unexplained leading 0 and then the position, so TransformText(1,
    // 2, 3) gives "0 1 2 3 1 1 1 1 0 0 0 1 0 0 0 1". The trailing newline ends each record, which
    // lets the hierarchy text below chain one object line after another.
    return "0 " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(z) + " 1 1 1 1 0 0 0 1 0 0 0 1\n";
}

// Writes every file the tests read into a temporary tree. The factory is pointed at it directly,
// so no configuration file is needed.
class TextModeTest : public EngineFixture {
protected:
    TextModeTest() {
        // The relative path must reach the same folder that the tree writes as "Assets/Objects",
        // or every CreateObject call below returns null.
        qvtest::FactoryProbe::SetObjectPath(factory, "../Assets/Objects");
        // One live Transform record at 1 2 3 and one Mover. The "//" and ";" prefixed entries are
        // comment lines, so the 9 9 9 transform must not overwrite 1 2 3. "Bogus" names no
        // registered component, and "Game::Tag" is the namespaced name the test expects to add
        // nothing.
        tree.Write("Assets/Objects/Crate.txt", "Transform " + TransformText(1, 2, 3) +
                                                   "Mover 3\n"
                                                   "//Transform " +
                                                   TransformText(9, 9, 9) +
                                                   ";Mover 3\n"
                                                   "Bogus 7\n"
                                                   "Game::Tag 1\n");
        // The number of '>' marks sets the depth. The first line is the root. The entries at 1 and
        // 5 are its children, and the entry at 2 is a child of 1. "Missing" has no blueprint and
        // is skipped. The depth-4 entry at 3 still attaches to the depth-1 entry at 5.
        tree.Write("Assets/Objects/Scene.hie", "Crate " + TransformText(0, 0, 0) + ">Crate " + TransformText(1, 0, 0) +
                                                   ">>Crate " + TransformText(2, 0, 0) + ">Missing " +
                                                   TransformText(4, 0, 0) + ">Crate " + TransformText(5, 0, 0) +
                                                   ">>>>Crate " + TransformText(3, 0, 0));
        // A hierarchy whose only line names the blueprint itself. This must be caught as
        // self-containment rather than followed.
        tree.Write("Assets/Objects/Self.hie", "Self " + TransformText(0, 0, 0));
        // "three" stands where a version number belongs, so reading stops at the first entry.
        tree.Write("Assets/Objects/Cut.txt", "Mover three Transform");
    }

    qvtest::TempTree tree;
    Debug::GlobalLogger logger;
};

TEST_F(TextModeTest, ObjectTextFileAddsListedComponentsAndSkipsTheRest) {
    SD::GameObject* crate = factory.CreateObject("Crate", nullptr);
    ASSERT_NE(crate, nullptr);
    EXPECT_EQ(crate->GetBlueprintName(), "Crate");
    EXPECT_EQ(crate->GetTransform().GetLocalPos(), SD::Vec3(1, 2, 3));
    // The commented entries, the unknown word and the namespaced name add nothing.
    ASSERT_EQ(crate->GetComponents().size(), 1u);
    EXPECT_NE(crate->GetComponent(kMoverID), nullptr);
    EXPECT_EQ(crate->GetComponent(kTagID), nullptr);
    // A name with no file in the object folder gives null.
    EXPECT_EQ(factory.CreateObject("Absent", nullptr), nullptr);
}

TEST_F(TextModeTest, HierarchyFileBuildsTheTreeAndSkipsLinesItCannotCreate) {
    // Capturing starts before CreateObject, so the skip message for the Missing line is in the
    // captured text.
    qvtest::StderrCapture capture;
    SD::GameObject* root = factory.CreateObject("Scene", nullptr);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->GetBlueprintName(), "Scene");
    // Two children, not three: the Missing line is dropped and the depth-4 line joins the object
    // at 5.
    ASSERT_EQ(root->GetChildren().Size(), 2u);
    SD::GameObject* first = root->GetChildren().First();
    SD::GameObject* last = root->GetChildren().Last();
    EXPECT_EQ(first->GetTransform().GetLocalPos(), SD::Vec3(1, 0, 0));
    EXPECT_EQ(last->GetTransform().GetLocalPos(), SD::Vec3(5, 0, 0));
    ASSERT_EQ(first->GetChildren().Size(), 1u);
    EXPECT_EQ(first->GetChildren().First()->GetTransform().GetLocalPos(), SD::Vec3(2, 0, 0));
    // Two levels deeper than the object before still makes a child of that object.
    ASSERT_EQ(last->GetChildren().Size(), 1u);
    EXPECT_EQ(last->GetChildren().First()->GetTransform().GetLocalPos(), SD::Vec3(3, 0, 0));
    EXPECT_NE(capture.Text().find("Couldn't create [Missing]"), std::string::npos);
}

TEST_F(TextModeTest, MalformedFilesEndTheReadWithoutHarm) {
    qvtest::StderrCapture capture;
    SD::GameObject* cut = factory.CreateObject("Cut", nullptr);
    ASSERT_NE(cut, nullptr);
    // The read ended at the bad version, yet an object with no components is still returned.
    EXPECT_TRUE(cut->GetComponents().empty());
    // A hierarchy whose root is itself, with no object file of that name.
    EXPECT_EQ(factory.CreateObject("Self", nullptr), nullptr);
    const std::string log = capture.Text();
    EXPECT_NE(log.find("has no version"), std::string::npos);
    EXPECT_NE(log.find("Blueprint [Self] contains itself"), std::string::npos);
}

// A named pipe in place of an object file is refused, saying so, and never waited on.
TEST_F(TextModeTest, ANamedPipeInPlaceOfAnObjectFileIsToldNotWaitedOn) {
    // Opening a FIFO for reading blocks until a writer appears, so this test would hang if the
    // factory opened it before checking the file type.
    ASSERT_EQ(mkfifo(tree.Path("Assets/Objects/Piped.txt").c_str(), 0600), 0);
    qvtest::CapturedLog log;
    EXPECT_EQ(factory.CreateObject("Piped", nullptr), nullptr);
    EXPECT_NE(log.Text().find("Piped.txt\": it is a named pipe, not a regular file."), std::string::npos) << log.Text();
}

// The saved file must start with a Transform record, and the scale of 2 3 4 set after loading must
// survive the round trip.
TEST_F(TextModeTest, SavedObjectTextReadsBack) {
    SD::GameObject* crate = factory.CreateObject("Crate", nullptr);
    crate->GetTransform().SetScale(SD::Vec3(2, 3, 4));
    ASSERT_TRUE(factory.SaveObject(crate, "Copy"));
    // rfind with start position 0 can only match at 0, so this checks that the file begins with
    // "Transform 0 ".
    EXPECT_EQ(tree.Read("Assets/Objects/Copy.txt").rfind("Transform 0 ", 0), 0u);
    SD::GameObject* copy = factory.CreateObject("Copy", nullptr);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetTransform().GetLocalPos(), SD::Vec3(1, 2, 3));
    EXPECT_EQ(copy->GetTransform().GetScale(), SD::Vec3(2, 3, 4));
    EXPECT_NE(copy->GetComponent(kMoverID), nullptr);
    // Saving into a folder that does not exist reports failure instead of creating the folder.
    qvtest::FactoryProbe::SetObjectPath(factory, "../Assets/NoSuchFolder");
    EXPECT_FALSE(factory.SaveObject(crate, "Copy"));
}

}  // namespace
