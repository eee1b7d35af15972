#pragma once
// A number a writing stream puts into a value tree, as the reading streams will take it back.
// The file gets a float's text with six decimals and an integer's in full; the reader reads that
// text under the number rule (engine/NumberRead.h). A value the reader would not take as written
// (beyond its field's range, not a number, infinite) is put through the same rule here first,
// told in the reader's words (the file being written, the object, the field; nothing is told
// outside a file being written, engine/DataFileScope.h), and what the
// reader would use is written instead; an angle beyond a whole turn is written wrapped. So what
// a save writes loads back as written, without a line.
#include <string>

#include "core/NumberRule.h"
#include "core/SharedString.h"

namespace SD {

float NumberToWrite(float value, const std::string& field, const NumberRange* bound);
double NumberToWrite(double value, const std::string& field, const NumberRange* bound);
int NumberToWrite(int value, const std::string& field, const NumberRange* bound);
unsigned NumberToWrite(unsigned value, const std::string& field, const NumberRange* bound);
// Flags and texts are written as they are.
inline bool NumberToWrite(bool value, const std::string&, const NumberRange*) { return value; }
inline const std::string& NumberToWrite(const std::string& value, const std::string&, const NumberRange*) {
    return value;
}
inline const SharedString& NumberToWrite(const SharedString& value, const std::string&, const NumberRange*) {
    return value;
}

}  // namespace SD
