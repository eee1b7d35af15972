#pragma once
// A value read from a node of a value tree into a component's field. Numbers go through the
// number rule (core/NumberRule.h): one that is no number, infinite, beyond what its type holds
// or outside the range the component gave for the field is not taken as written, and one line
// names the file being read, the object, the field and the value as written.
#include <string>
#include <vector>

#include "core/NumberRule.h"
#include "core/SharedString.h"
#include "engine/SuperialValue.h"

namespace SD {

class GameObject;

// The fields a reading stream is in: the component, then the groups inside it.
class FieldTrail {
public:
    void Enter(const char* label, const char* tag);
    void Leave();
    // "Collider.version", "Transform.position[1]" (an unlabelled value is named by its place).
    std::string Field(const char* label);

private:
    struct Step {
        std::string name;
        int next = 0;
    };
    std::vector<Step> steps_;
};

// "object [Name] (blueprint [B])", "an object (blueprint [B])", or "an object".
std::string DescribeObject(const GameObject* object);

void ReadValue(const SuperialValue& node, double& value, const std::string& field, const NumberRange* bound);
void ReadValue(const SuperialValue& node, float& value, const std::string& field, const NumberRange* bound);
void ReadValue(const SuperialValue& node, int& value, const std::string& field, const NumberRange* bound);
void ReadValue(const SuperialValue& node, unsigned& value, const std::string& field, const NumberRange* bound);
// A flag is 0 or 1: another number, or none, leaves it as it was.
void ReadValue(const SuperialValue& node, bool& value, const std::string& field, const NumberRange* bound);
template <class T>
void ReadValue(const SuperialValue& node, T& value, const std::string&, const NumberRange*) {
    SuperialValue::CopyValue(node, value);
}

}  // namespace SD
