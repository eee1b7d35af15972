#include "engine/NumberRead.h"

#include <cfloat>
#include <cmath>
#include <limits>

#include "engine/DataFileScope.h"
#include "engine/GameObject.h"

namespace SD {

void FieldTrail::Enter(const char* label, const char* tag) {
    // An unlabelled group inside another is named by its place, as an unlabelled value is.
    if (!label && !steps_.empty()) {
        steps_.push_back({"[" + std::to_string(steps_.back().next++) + "]", 0});
        return;
    }
    steps_.push_back({label ? label : tag ? tag : "", 0});
}

void FieldTrail::Leave() {
    if (!steps_.empty()) steps_.pop_back();
}

std::string FieldTrail::Field(const char* label) {
    std::string path;
    for (const Step& step : steps_) {
        if (step.name.empty()) continue;
        if (!path.empty() && step.name[0] != '[') path += '.';
        path += step.name;
    }
    if (label) return path.empty() ? std::string(label) : path + "." + label;
    if (steps_.empty()) return path;
    return path + "[" + std::to_string(steps_.back().next++) + "]";
}

std::string DescribeObject(const GameObject* object) {
    if (!object) return "an object";
    const std::string name = ReadingObjectScope::NameOf(*object);
    std::string text = name.empty() ? std::string("an object") : "object [" + name + "]";
    if (!object->GetBlueprintName().empty()) text += " (blueprint [" + object->GetBlueprintName() + "])";
    return text;
}

namespace {

// The number a node holds as its file wrote it: the written text read in full (it may be beyond
// what the node's type holds; a text cut short or empty, "1e" or "", is no number and reads as
// NaN), the text of a text node (likewise), or, for a number set by code, the node's own value.
double WrittenNumber(const SuperialValue& node) {
    double read = 0.0;
    if (node.Type() == kSuperialString || node.Type() == kSuperialText)
        return ParseNumberText(node.GetText(), read) ? read : std::numeric_limits<double>::quiet_NaN();
    if (!node.WrittenText().empty())
        return ParseNumberText(node.WrittenText(), read) ? read : std::numeric_limits<double>::quiet_NaN();
    return node.Type() == kSuperialFloat ? static_cast<double>(node.GetFloat())
                                         : static_cast<double>(node.GetInteger());
}

const std::string& WrittenText(const SuperialValue& node) {
    return node.Type() == kSuperialString || node.Type() == kSuperialText ? node.GetText() : node.WrittenText();
}

template <class T>
void ReadNumber(const SuperialValue& node, T& value, const std::string& field, const NumberRange* bound,
                const NumberRange& type) {
    if (node.IsContainer() || node.Type() == kSuperialNull) {
        SuperialValue::CopyValue(node, value);
        return;
    }
    const double written = WrittenNumber(node);
    const NumberRange range = bound ? *bound : NumberRange::Any();
    const NumberPlace place{DataFileScope::Current(), DescribeObject(ReadingObjectScope::Current()), field};
    const CheckedNumber checked =
        CheckNumber(written, WrittenText(node), static_cast<double>(value), range, place, !node.NumberTold(), type);
    if (checked.changed) node.MarkNumberTold();
    value = static_cast<T>(checked.used);
}

}  // namespace

void ReadValue(const SuperialValue& node, double& value, const std::string& field, const NumberRange* bound) {
    ReadNumber(node, value, field, bound, NumberRange::Any());
}

void ReadValue(const SuperialValue& node, float& value, const std::string& field, const NumberRange* bound) {
    ReadNumber(node, value, field, bound, NumberRange::Between(-FLT_MAX, FLT_MAX, OutOfRange::kRefuse));
}

void ReadValue(const SuperialValue& node, int& value, const std::string& field, const NumberRange* bound) {
    ReadNumber(node, value, field, bound, NumberRange::OfInt());
}

void ReadValue(const SuperialValue& node, unsigned& value, const std::string& field, const NumberRange* bound) {
    // A negative number keeps its 32-bit pattern, as a flag word written as -1 has always meant.
    const NumberRange type = NumberRange::Between(INT32_MIN, UINT32_MAX, OutOfRange::kRefuse);
    double read = static_cast<double>(value);
    ReadNumber(node, read, field, bound, type);
    value = read < 0 ? static_cast<unsigned>(static_cast<int>(read)) : static_cast<unsigned>(read);
}

void ReadValue(const SuperialValue& node, bool& value, const std::string& field, const NumberRange*) {
    double read = value ? 1.0 : 0.0;
    const NumberRange flag = NumberRange::Between(0, 1, OutOfRange::kRefuse);
    ReadNumber(node, read, field, &flag, NumberRange::Any());
    value = read != 0.0;
}

}  // namespace SD
