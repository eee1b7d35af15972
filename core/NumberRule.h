#pragma once
// The one rule for a number read from a file (a data file, a level, a material, the
// configuration): a number that is not a number, is infinite, or lies outside what its field
// can mean is not taken as it stands. It is held to the nearer end of its range (Clamp) or the
// field keeps what it held (Refuse), and one line tells it, naming the file, the object or
// section, the field, the value as written and the value used instead.
#include <cstdint>
#include <limits>
#include <string>

namespace SD {

// How far from the origin a position in the world may lie: every place of the world is well
// inside, and every coordinate converts exactly to the integers the drawing uses.
constexpr double kWorldBound = 1.0e6;
// The largest size or reach a thing in the world can have: the whole world is some ten thousand
// units across, so a shape or a distance beyond this covers all of it.
constexpr double kLargestSize = 1.0e5;
// The fastest anything moves, in units a second: the vehicle flies at some hundred, and faster
// than this it leaves the playable world in seconds, again and again.
constexpr double kFastestSpeed = 1.0e3;
// The largest a collision shape can be: twice the largest in the data (250); a shape far larger
// touches a good part of the world's triggers at once and sets them all off.
constexpr double kLargestShape = 5.0e2;
// The fastest anything turns or speeds up its turning, in degrees a second (or a second
// squared): the vehicle turns at some 400, and far faster it spins round many times a frame.
constexpr double kFastestTurn = 1.0e4;
// The strongest pull on a body, in units a second squared: the data pulls at 50 at most.
constexpr double kStrongestPull = 1.0e4;
// The brightest a colour's channel can be: lights glow up to a few times white, colours kept
// as bytes run to 255.
constexpr double kBrightestChannel = 255.0;

// Where a number was read. `object` is an object's name and blueprint, or a section of a file.
struct NumberPlace {
    std::string file;
    std::string object;
    std::string field;
};

// What a number outside its range becomes: held to the nearer end, refused (the field keeps what
// it held), or wrapped round by the upper end (an angle: 123457 degrees is 337), which is the
// same value in other words and is not told.
enum class OutOfRange { kClamp, kRefuse, kWrap };

// The numbers a field can mean, both ends included.
struct NumberRange {
    double lowest = -std::numeric_limits<double>::max();
    double highest = std::numeric_limits<double>::max();
    OutOfRange outside = OutOfRange::kClamp;

    static NumberRange Any() { return {}; }
    static NumberRange Between(double lowest, double highest, OutOfRange outside = OutOfRange::kClamp) {
        return {lowest, highest, outside};
    }
    // A size or distance: zero or more.
    static NumberRange NotNegative(double highest = std::numeric_limits<double>::max()) { return {0.0, highest}; }
    // A count of things made from the data, at most `most` so the rest of the data still fits.
    static NumberRange Count(double most) { return {0.0, most}; }
    // A size, a reach or a distance in the world.
    static NumberRange Size() { return {0.0, kLargestSize}; }
    // The size of a collision shape.
    static NumberRange Shape() { return {0.0, kLargestShape}; }
    // A speed, either way.
    static NumberRange Speed() { return {-kFastestSpeed, kFastestSpeed}; }
    // A place relative to something, a point of a shape, a zone's size or drift: a reach either
    // way.
    static NumberRange Offset() { return {-kLargestSize, kLargestSize}; }
    // A point of the world.
    static NumberRange Position() { return {-kWorldBound, kWorldBound}; }
    // A transform's scale (a negative one mirrors).
    static NumberRange Scale() { return {-kLargestSize, kLargestSize}; }
    // An angle, in degrees, either way: any turn beyond a whole one wraps round.
    static NumberRange Angle() { return {-360.0, 360.0, OutOfRange::kWrap}; }
    // A rate of turning, or of speeding up a turn, either way.
    static NumberRange Turn() { return {-kFastestTurn, kFastestTurn}; }
    // A pull on a body, either way.
    static NumberRange Pull() { return {-kStrongestPull, kStrongestPull}; }
    // A member of a direction or of a rotation: -1 to 1.
    static NumberRange Unit() { return {-1.0, 1.0}; }
    // A channel of a colour (or its alpha): 0 to the brightest.
    static NumberRange Colour() { return {0.0, kBrightestChannel}; }
    // A share of something: 0 to 1.
    static NumberRange Fraction() { return {0.0, 1.0}; }
    // What a 32-bit integer field can hold.
    static NumberRange OfInt() { return {INT32_MIN, INT32_MAX, OutOfRange::kRefuse}; }
};

// What a number read becomes: `used`, and whether that differs from what was written (a wrapped
// angle is the same angle, not changed).
struct CheckedNumber {
    double used = 0.0;
    bool changed = false;
    std::string why;  // when changed: why ("above 1000000", "not a number")
};

// The value to use for `value` (the number `written` as the file has it; when `written` is
// empty the value's own text is named): `value` itself when it is finite and within both `type`
// (what the field's type holds) and `range` (what the field can mean); otherwise what the range
// it leaves says (its nearer end or `current`), told on one line unless `tell` is false (the same
// text read again for another object).
CheckedNumber CheckNumber(double value, const std::string& written, double current, const NumberRange& range,
                          const NumberPlace& place, bool tell = true, const NumberRange& type = NumberRange::Any());

// The text of a number as this rule writes it in its lines ("1e+20", "nan", "-3", "0.5").
std::string NumberText(double value);

// A whole number or decimal text read in full (leading and trailing white space allowed);
// false when the text is no number at all. Out-of-range and non-finite texts ("1e999", "nan",
// "99999999999") read as the double they spell, for CheckNumber to judge.
bool ParseNumberText(const std::string& text, double& value);

}  // namespace SD
