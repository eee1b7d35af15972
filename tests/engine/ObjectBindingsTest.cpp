// Scripts that drive game objects, their transforms and components, and the factory.
#include <gtest/gtest.h>

#include <vector>

#include "EngineTestSupport.h"
#include "LuaTestSupport.h"
#include "support/CapturedLog.h"
#include "support/TempTree.h"
#include "tests/engine/FactoryProbe.h"

namespace {

using enginetest::EngineFixture;
using enginetest::kMoverID;

// Builds a parent at x = 10 with a child at local x = 1 that carries a Mover. It loads blueprints
// named Car and "42", and gives the scripts globals and helpers the cases use.
class ObjectBindingsTest : public EngineFixture {
protected:
    ObjectBindingsTest() {
        enginetest::RegisterScriptComponents(factory);
        qvtest::FactoryProbe::SetObjectInFormat(factory, "xml");
        tree.Write("Assets/Objects/things.xml",
                   "<?xml version=\"1.0\" ?>\n<GameObjectBlueprints>"
                   "<GameObjectBlueprint name=\"Car\"><Components/></GameObjectBlueprint>"
                   "<GameObjectBlueprint name=\"42\"><Components/></GameObjectBlueprint>"
                   "</GameObjectBlueprints>\n");
        factory.AddBlueprint("../Assets/Objects/things.xml");
        parent = factory.NewGameObject();
        child = factory.NewGameObject();
        parent->NameObject("parent");
        child->NameObject("child");
        parent->AttachChild(child);
        parent->GetTransform().SetPos(SD::Vec3(10, 0, 0));
        child->GetTransform().SetPos(SD::Vec3(1, 0, 0));
        // The child's Mover is the component the scripts reach by id 22.
        child->AddComponent(kMoverID);
        parent->Initialize(false);
        child->Initialize(false);
        // V3 builds a Vec3 through its setters, and S3 formats one as "x y z" for comparison in
        // the cases.
        EXPECT_TRUE(lua.Run(R"(
            f = Factory_.GetInstance()
            parent = f:GetGameObject('parent')
            child = f:GetGameObject('child')
            t = child:GetTransform()
            function V3(x, y, z) local v = Vec3() v:SetX(x) v:SetY(y) v:SetZ(z) return v end
            function S3(v) return v:GetX() .. ' ' .. v:GetY() .. ' ' .. v:GetZ() end
        )"));
    }

    qvtest::TempTree tree;
    // The host publishes itself to the bindings on construction and unpublishes on destruction, so
    // scripts only work while this member lives.
    luatest::LuaHost lua;
    SD::GameObject* parent = nullptr;
    SD::GameObject* child = nullptr;
};

// The cases run in order on one scene; each sees what the ones before it did.
const std::vector<luatest::ScriptCase> kCases = {
    {"r = f:VName()", "Factory", ""},
    {"r = f:GetComponentName(0) .. '|' .. f:GetComponentName(1) .. '|' .. f:GetComponentName(112) .. '|' .. "
     "f:GetComponentName(-1)",
     "Transform|||", ""},
    {"r = f:GetComponentName(4.6)", "LuaComponent", ""},
    {"r = parent:GetName() .. ' ' .. child:GetName()", "parent child", ""},
    {"r = IsNil(f:GetGameObject('nobody'))", "true", ""},
    {"r = f:GetGameObject('nobody'):GetName()", "nil", "'GameObject::GetName' with this pointer being NULL."},
    {"r = f:GetGameObject('nobody'):GetTransform()", "nil", "'GameObject::GetTransform' with this pointer"},
    {"r = S3(t:GetPos()) .. ' | ' .. t:GetPosX()", "11 0 0 | 1", ""},
    {"local v = t:GetPos() v:SetX(99) r = t:GetPosX()", "1", ""},
    {"t:SetPos(V3(2, 3, 4)) r = S3(t:GetPos())", "12 3 4", ""},
    {"t:SetPosY('abc') r = t:GetPosY()", "0", ""},
    {"t:SetScale(V3(2, 2, 2)) r = t:GetScaleZ()", "2", ""},
    {"local m = t:GetOrient() r = getmetatable(m) == Mtx33", "true", ""},
    {"t:SetOrient(Mtx33()) r = S3(t:GetDir())", "0 0 0", ""},
    {"t:SetOrient(Mtx33.Identity()) t:RotateLocalYRad(math.pi / 2) r = string.format('%.3f %.3f', t:GetDir():GetX(), "
     "t:GetDir():GetZ())",
     "1.000 -0.000", ""},
    {"r = t:GetID() .. ' ' .. t:VGetID()", "0 0", ""},
    {"r = t:Base():GetName()", "child", ""},
    {"r = get_parent(child):GetName() .. ' ' .. tostring(IsNil(get_parent(parent)))", "parent true", ""},
    {"r = getmetatable(child:GetComponent(CID_Transform)) == Transform", "true", ""},
    {"r = child:GetComponent('abc'):GetPosX()", "2", ""},
    {"r = child:GetComponent(999)", "nil", ""},
    {"local c = child:GetComponent(22) r = c:VGetID() .. ' ' .. c:Base():GetName()", "22 child", ""},
    {"child:NameObject('renamed') r = f:GetGameObject('renamed'):GetName()", "renamed", ""},
    {"child:NameObject({}) r = child:GetName()", "renamed", "error: Argument 2 is not a string value."},
    {"local o = f:CreateObject('Car', parent) r = o:GetBlueprintName() .. ' ' .. get_parent(o):GetName()", "Car parent",
     ""},
    {"r = f:CreateObject(42, parent):GetBlueprintName()", "42", ""},
    {"r = IsNil(f:CreateObject({}, parent))", "true", ""},
};

// The cases depend on their order. The world position reads 11 because it is the parent's 10 plus
// the child's 1. After SetPos(2, 3, 4) on the local position, the world position reads "12 3 4".
TEST_F(ObjectBindingsTest, ScriptsDriveObjectsTransformsAndTheFactory) {
    luatest::RunCases(lua, kCases);
    // References handed to scripts are never freed by the collector.
    ASSERT_TRUE(lua.Run("collectgarbage('collect')"));
    // The child's transform still has the child as its owner after collection.
    EXPECT_EQ(child->GetTransform().GetOwner(), child);
}

// A number a script hands a transform or a vector is checked as one read from a file: held to
// its range or refused, told once on a line naming the script's line, the object, the field and
// the value; an angle of any size wraps round, untold.
TEST_F(ObjectBindingsTest, NumbersAScriptHandsTheEngineAreCheckedAndTold) {
    struct Case {
        const char* code;
        const char* expected;
        const char* said;  // "" for no line
    };
    // Worked example for the second case: -2147483649 / 60 is about -35791394.1. That is below
    // -2π, so 0 is used, and the identity orientation leaves the direction at "0 0 1".
    const Case cases[] = {
        {"t:SetScale(V3(-2147483649, 1, 1)) r = t:GetScaleX() .. ' ' .. t:GetScaleY()", "-100000 1",
         ": object [child]: \"SetScale[0]\" -2147483648 is below -100000; -100000 is used"},
        {"t:SetOrient(Mtx33.Identity()) t:RotateLocalYRad(-2147483649 / 60) r = S3(t:GetDir())", "0 0 1",
         ": object [child]: \"RotateLocalYRad\" -35791394.1 is below -6.28318531; 0 is used"},
        {"t:SetPosX(1e39) r = t:GetPosX()", "1000000",
         ": object [child]: \"SetPosX\" 1e+39 is above 1000000; 1000000 is used"},
        {"t:SetPosZ(5) t:SetPosZ(0/0) r = t:GetPosZ()", "5",
         ": object [child]: \"SetPosZ\" nan is not a number; 5 is used"},
        {"local v = V3(1, 2, 3) v:SetX(1e39) r = S3(v)", "1 2 3", ": a Vec3: \"SetX\" 1e+39 is above 3.40282347e+38"},
        {"local v = V3(1e38, 1, 1) * 1e10 r = v:GetX() == v:GetX() and v:GetX() < math.huge", "true",
         ": a Vec3: \"__mul[0]\" 9.99999968e+47 is above 3.40282347e+38; 3.40282347e+38 is used"},
        {"t:SetRotateY(1e10) r = math.abs(t:GetRotateY()) <= 2 * math.pi", "true", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        // Each case gets a fresh log capture, so the counts below cover only that case.
        qvtest::CapturedLog log;
        // Twice from one place: told the first time only.
        for (int i = 0; i < 2; ++i) {
            // The script loop calls twice from one line, and the outer loop runs the same chunk
            // again, so the value is handed over four times in all.
            ASSERT_TRUE(lua.Run(std::string("r = nil for i = 1, 2 do ") + c.code + " end r = tostring(r)"));
            EXPECT_EQ(lua.Text("r"), c.expected);
        }
        if (*c.said) {
            EXPECT_EQ(qvtest::Occurrences(log.Text(), c.said), 1u) << log.Text();
            // The told line names the script by its chunk, which appears as [string "...]; this
            // proves the line is there exactly once.
            EXPECT_EQ(qvtest::Occurrences(log.Text(), "[string \""), 1u) << "the script is named\n" << log.Text();
        }
        // Counting line breaks proves nothing else was logged: one line for a told case, none for
        // the wrapped angle.
        EXPECT_EQ(qvtest::Occurrences(log.Text(), "\n"), *c.said ? 1u : 0u) << log.Text();
    }
}

// Destroy through a script is deferred like any other, so the object disappears only once the
// factory updates.
TEST_F(ObjectBindingsTest, DestroyThroughTheScript) {
    ASSERT_TRUE(lua.Run("child:Destroy()"));
    factory.Update(0.0f);
    EXPECT_EQ(factory.GetGameObject(std::string("child")), nullptr);
    ASSERT_TRUE(lua.Run("gone = IsNil(f:GetGameObject('child'))"));
    EXPECT_TRUE(lua.Boolean("gone"));
}

// Values kept by a script after their object is deleted read as null instead of reaching
// freed memory.
TEST_F(ObjectBindingsTest, ValuesKeptPastTheirObjectReadAsNull) {
    // The script keeps a reference to the Mover before the component is removed from C++.
    ASSERT_TRUE(lua.Run("c = child:GetComponent(22)"));
    child->RemoveComponent(child->GetComponent(kMoverID));
    // After removal the kept reference reads as null, and calling through it must not fail the
    // chunk.
    ASSERT_TRUE(lua.Run("removed = IsNil(c) id = c:VGetID()"));
    EXPECT_TRUE(lua.Boolean("removed"));
    ASSERT_TRUE(lua.Run("child:Destroy()"));
    factory.Update(0.0f);
    // A new object may take the destroyed child's slot, so the stale references must not reach it.
    SD::GameObject* other = factory.NewGameObject();  // may reuse the slot
    ASSERT_NE(other, nullptr);
    // Calls through null references print a message rather than raising an error, so the output is
    // checked here and the run result is not.
    std::string printed = lua.RunPrinted(R"(
        a = child:GetName()
        b = t:GetPosX()
        d = IsNil(child) and IsNil(t)
        e = get_parent(child)
    )");
    EXPECT_NE(printed.find("'GameObject::GetName' with this pointer being NULL."), std::string::npos) << printed;
    EXPECT_NE(printed.find("'Transform::GetPosX' with this pointer being NULL."), std::string::npos) << printed;
    EXPECT_TRUE(lua.Boolean("d"));
    // Asking for the stale child's parent yields a value that IsNil reports as null.
    ASSERT_TRUE(lua.Run("e = IsNil(e)"));
    EXPECT_TRUE(lua.Boolean("e"));
}

}  // namespace
