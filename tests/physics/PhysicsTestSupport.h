/*
 * Tests write blueprints as XML text, joining the element helpers below under Blueprint, and hand
 * that text to Blueprints, which writes it into a file in the temporary tree and loads it into the
 * factory. Spawn then builds named, placed objects from those blueprints, and BodyOf and
 * ColliderOf reach their components. PhysicsWorld registers creators for Transform, Body and
 * Collider before any blueprint is loaded, and it reaches the physics system only through its
 * singleton. ContactLog replaces a collider's callback with one that appends "<object>:<other>"
 * strings to its shared calls vector.
 */
#pragma once
// A small world for the physics tests: a factory that makes Body and Collider components, the
// blueprint text to describe objects, and helpers that run steps and record contact callbacks.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/Delegate.h"
#include "core/Logger.h"
#include "engine/ComponentCreator.h"
#include "engine/BlueprintFileSupport.h"
#include "engine/ComponentManager.h"
#include "engine/Factory.h"
#include "engine/GameObject.h"
#include "engine/Transformer.h"
#include "physics/Body.h"
#include "physics/Collider.h"
#include "physics/PhysicsSystem.h"
#include "support/TempTree.h"
#include "tests/engine/FactoryProbe.h"

namespace physicstest {

// "%.9g" keeps nine significant digits, enough to read every float back unchanged: 0.5f prints as
// "0.5" and 0.1f as "0.100000001".
inline std::string Num(float v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.9g", v);
    return text;
}

// The three Float elements carry no names; their order alone gives x, y and z.
inline std::string Vec3Xml(const char* name, float x, float y, float z) {
    return std::string("<Vector3 name=\"") + name + "\"><Float value=\"" + Num(x) + "\"/><Float value=\"" + Num(y) +
           "\"/><Float value=\"" + Num(z) + "\"/></Vector3>";
}

// The orientation is always written as the identity matrix, row by row; SampleTerrain passes a
// scale of {160, 100, 160}.
inline std::string TransformXml(SD::Vec3 p, SD::Vec3 scale = {1, 1, 1}) {
    return "<Transform version=\"0\" Play=\"1\" Pause=\"1\" DevPause=\"1\">" + Vec3Xml("position", p.x, p.y, p.z) +
           Vec3Xml("scale", scale.x, scale.y, scale.z) +
           "<Matrix3x3 name=\"orientation\"><Float value=\"1\"/><Float value=\"0\"/><Float value=\"0\"/>"
           "<Float value=\"0\"/><Float value=\"1\"/><Float value=\"0\"/><Float value=\"0\"/><Float value=\"0\"/>"
           "<Float value=\"1\"/></Matrix3x3></Transform>";
}

// With no appliedGravity argument, the vector is written as three zeros.
inline std::string BodyXml(float mass, SD::Vec3 appliedGravity = {}) {
    return "<Body version=\"4\" Play=\"1\" Pause=\"1\" DevPause=\"1\">" +
           Vec3Xml("Applied Gravity", appliedGravity.x, appliedGravity.y, appliedGravity.z) +
           "<Float name=\"Mass\" value=\"" + Num(mass) + "\"/></Body>";
}

// A collider of data version 3: shapeFields are the elements after "Shape Type".
inline std::string ColliderXml(const std::string& shapeType, const std::string& shapeFields, float restitution,
                               bool ghost = false, SD::Vec3 offset = {}) {
    // The ghost flag becomes "1" or "0", and shapeFields are placed between "Shape Type" and
    // "Restitution".
    return "<Collider version=\"3\" Play=\"1\" Pause=\"1\" DevPause=\"1\">" +
           Vec3Xml("Position Offset", offset.x, offset.y, offset.z) + "<Boolean name=\"Ghost Collision\" value=\"" +
           (ghost ? "1" : "0") + "\"/><String name=\"Shape Type\">" + shapeType + "</String>" + shapeFields +
           "<Float name=\"Restitution\" value=\"" + Num(restitution) + "\"/></Collider>";
}

inline std::string FloatXml(const char* name, float v) {
    return std::string("<Float name=\"") + name + "\" value=\"" + Num(v) + "\"/>";
}

// The shape type is "Sphere", with a single Radius field.
inline std::string SphereXml(float radius, float restitution, bool ghost = false) {
    return ColliderXml("Sphere", FloatXml("Radius", radius), restitution, ghost);
}

// The shape type is "AAB", with an Extents vector.
inline std::string BoxXml(SD::Vec3 extents, float restitution) {
    return ColliderXml("AAB", Vec3Xml("Extents", extents.x, extents.y, extents.z), restitution);
}

// The trailing newline lets several blueprints be joined into one file's text.
inline std::string Blueprint(const std::string& name, const std::string& components) {
    return "<GameObjectBlueprint name=\"" + name + "\"><Components>" + components +
           "</Components></GameObjectBlueprint>\n";
}

// Records every contact callback as "<object>:<other object>".
class ContactLog {
public:
    // The object must carry a Collider. Every call adds a new Listener, so one bound earlier stays
    // alive while the collider's callback is replaced.
    void Bind(SD::GameObject* object) {
        auto* collider = static_cast<Gedankenexperiment::Collider*>(object->GetComponent(SD::CID_Collider));
        // Each Listener sits in its own unique_ptr, so its address stays fixed as the vector
        // grows; the delegate keeps that raw address.
        listeners_.push_back(std::make_unique<Listener>(Listener{this, object->GetName()}));
        collider->SetCallback(new MFCore::Delegate_1Parameters<void, Listener, Gedankenexperiment::Collider*>(
            listeners_.back().get(), &Listener::OnContact));
    }
    std::vector<std::string> calls;

private:
    struct Listener {
        ContactLog* log;
        std::string name;
        // When the other collider has no owner, the record ends in an empty name.
        void OnContact(Gedankenexperiment::Collider* other) {
            log->calls.push_back(name + ":" + (other->GetOwner() ? other->GetOwner()->GetName() : std::string()));
        }
    };
    std::vector<std::unique_ptr<Listener>> listeners_;
};

class PhysicsWorld : public ::testing::Test {
protected:
    // This is the default time per call to Steps.
    static constexpr float kStep = 0.016f;

    // totalObjects is passed to the factory as its object count.
    explicit PhysicsWorld(uint32_t totalObjects = 4096) : factory(totalObjects) {
        factory.RegisterComponentCreator("Transform", SD::CID_Transform, new SD::ComponentCreator<SD::Transform>);
        factory.RegisterComponentCreator("Body", SD::CID_Body, new SD::ComponentCreator<Gedankenexperiment::Body>);
        factory.RegisterComponentCreator("Collider", SD::CID_Collider,
                                         new SD::ComponentCreator<Gedankenexperiment::Collider>);
        qvtest::FactoryProbe::SetObjectInFormat(factory, "xml");
    }
    // The factory is shut down before the physics singleton is destroyed, so its components are
    // removed while the system still exists.
    ~PhysicsWorld() override {
        factory.Shutdown();
        Gedankenexperiment::Physics_System::DestroyInstance();
    }

    // Writes and loads a blueprint file of the given blueprints.
    void Blueprints(const std::string& blueprints) {
        // files_ numbers the files physics0.xml, physics1.xml and so on, so the fixture's
        // blueprints and a test's later ones don't overwrite each other.
        enginetest::AddBlueprintFile(tree, factory, "Assets/Objects/physics" + std::to_string(files_++) + ".xml",
                                     blueprints);
    }

    // The sample hill as terrain: its files copied into the tree, "Ground" a height map of it 160
    // across and 10 high, "Hill" its mesh with a buffer of 0.5, 40 across.
    void SampleTerrain() {
        // These files are copied from the source tree into the temporary tree under Assets.
        // copy_file fails when the target already exists, so this runs at most once per fixture.
        for (const char* sample :
             {"Models/fin/SampleHill.bin", "PhysicsMeshData/SampleHill.bin", "Textures/HeightMaps/SampleHill.bmp"}) {
            const std::string to = tree.Path(std::string("Assets/") + sample);
            std::filesystem::create_directories(std::filesystem::path(to).parent_path());
            std::filesystem::copy_file(qvtest::SourceDir() + "/Assets/" + sample, to);
        }
        Blueprints(
            Blueprint("Ground", TransformXml({}, {160, 100, 160}) +
                                    ColliderXml("HM", "<String name=\"Filename\">SampleHill</String>", 0.3f)) +
            Blueprint("Hill", TransformXml({}) + ColliderXml("Mesh",
                                                             "<String name=\"Mesh File\">SampleHill.bin</String>" +
                                                                 FloatXml("Buffer Thickness", 0.5f),
                                                             0.3f)));
    }

    // An object from a blueprint, named, placed and initialised.
    SD::GameObject* Spawn(const char* blueprint, const std::string& name, SD::Vec3 position) {
        return enginetest::Spawn(factory, blueprint, name, position);
    }

    // The component is cast without a type check; the object is expected to hold a Body.
    static Gedankenexperiment::Body* BodyOf(SD::GameObject* object) {
        return static_cast<Gedankenexperiment::Body*>(object->GetComponent(SD::CID_Body));
    }
    static Gedankenexperiment::Collider* ColliderOf(SD::GameObject* object) {
        return static_cast<Gedankenexperiment::Collider*>(object->GetComponent(SD::CID_Collider));
    }

    static Gedankenexperiment::Physics_System& Physics() { return *Gedankenexperiment::Physics_System::GetInstance(); }

    // Each of the count steps uses the same time; with time 0 the bodies keep their places.
    void Steps(int count, float time = kStep) {
        for (int i = 0; i < count; ++i) Physics().Step(time);
    }

    // Members are built in declaration order, so the factory is built after the logger, component
    // manager and transformer, and destroyed before them.
    qvtest::TempTree tree;
    Debug::GlobalLogger logger;
    SD::ComponentManager_ components;
    SD::Transformer_ transformer;
    SD::Factory_ factory;

private:
    int files_ = 0;
};

}  // namespace physicstest
