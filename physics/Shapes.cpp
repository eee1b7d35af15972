/*
 * Converts shape kinds to and from their text names, makes an empty shape of a given kind, and
 * reads or writes each shape's fields through a stream. When read, height maps and meshes also
 * load their data: a height map reads a bitmap from the height-map folder, and a mesh loads its
 * physics mesh by file name. The text table must follow the ShapeType order, because both name
 * lookups index it by the kind's value.
 */
#include "physics/Shapes.h"

#include "core/Assert.h"
#include "core/Bitmap.h"
#include "core/Logger.h"
#include "engine/IStream.h"
#include "engine/MathSerialize.h"
#include "physics/MeshFile.h"
#include "platform/os/FileIO.h"

namespace Gedankenexperiment {
namespace {

// ShapeTypeFromText takes the first exact, case-sensitive match, so "Sphere" gives kShapeSphere
// and "sphere" gives false.
const char* const kShapeTexts[kShapeTypeCount] = {"Sphere", "OBB", "AAB", "HM", "SphereFF", "Cylinder", "Mesh"};

bool Reading(const SD::IStream& stream) { return stream.GetDirection() == SD::IStream::kRead; }

}  // namespace

// A negative kind or kShapeTypeCount itself gives null instead of reading past the table.
const char* ShapeTypeText(int type) { return type >= 0 && type < kShapeTypeCount ? kShapeTexts[type] : nullptr; }

bool ShapeTypeFromText(const std::string& text, ShapeType* type) {
    for (int i = 0; i < kShapeTypeCount; ++i) {
        if (text == kShapeTexts[i]) {
            *type = static_cast<ShapeType>(i);
            return true;
        }
    }
    return false;
}

std::unique_ptr<Shape> CreateShape(ShapeType type) {
    switch (type) {
        case kShapeSphere:
            return std::make_unique<Sphere>();
        case kShapeOBB:
            return std::make_unique<OrientedBox>();
        case kShapeAAB:
            return std::make_unique<AxisABox>();
        case kShapeHeightMap:
            return std::make_unique<HeightMap>();
        case kShapeSphereFF:
            return std::make_unique<SphereFF>();
        case kShapeCylinder:
            return std::make_unique<Cylinder>();
        case kShapeMesh:
            return std::make_unique<Mesh>();
        case kShapeTypeCount:
            break;
    }
    // Reached for kShapeTypeCount or any value outside the enum; the caller gets null if the
    // assert does not halt.
    QV_ASSERT(false, "a shape is made of one of the kinds of the list, never of the count");
    return nullptr;
}

void Sphere::SerializeFields(SD::IStream& stream) {
    SD::SerializeWithin(stream, radius, "Radius", "Float", SD::NumberRange::Shape());
}

void OrientedBox::SerializeFields(SD::IStream& stream) {
    SD::SerializeVec3(stream, "Extents", extents, SD::NumberRange::Size());
}

void AxisABox::SerializeFields(SD::IStream& stream) {
    SD::SerializeVec3(stream, "Extents", extents, SD::NumberRange::Size());
}

void HeightMap::SerializeFields(SD::IStream& stream) {
    // The copy lets a read name be compared with the one already held before Load replaces it;
    // when writing, the held name goes out unchanged.
    std::string name = filename;
    stream.Serialize(name, "Filename", "String");
    // Level data that repeats the blueprint's name does not read the bitmap again.
    if (Reading(stream) && !name.empty() && (name != filename || !IsUsable())) Load(name);
}

void HeightMap::Load(const std::string& name) {
    filename = name;
    // Cleared first, so each failing return below leaves an empty 0 by 0 map instead of the old
    // bitmap, while the new filename is kept.
    pixels.clear();
    width = height = 0;
    // The graphics side names the same folder "Textures": resolved without regard to case, as
    // the game's data expects of its file system.
    const std::string path = platform::ResolvePath("../Assets/textures/HeightMaps/" + name + ".bmp");
    SD::BmpImage image;
    if (!SD::ReadBmpFile(image, path)) {
        SD_WARNING(Debug::kLogError, "Height map %s could not be read; it has no contact", path.c_str());
        return;
    }
    // A cell needs two samples on each axis, so 2x2 is the smallest image that has one.
    if (image.width < 2 || image.height < 2) {
        SD_WARNING(Debug::kLogError, "Height map %s is %dx%d pixels, fewer than 2x2; it has no contact", path.c_str(),
                   static_cast<int>(image.width), static_cast<int>(image.height));
        return;
    }
    pixels = std::move(image.pixels);
    width = image.width;
    height = image.height;
}

void SphereFF::SerializeFields(SD::IStream& stream) {
    SD::SerializeWithin(stream, radius, "Radius", "Float", SD::NumberRange::Shape());
    SD::SerializeWithin(stream, fieldThickness, "Field Thickness", "Float", SD::NumberRange::Shape());
}

void Cylinder::SerializeFields(SD::IStream& stream) {
    SD::SerializeVec3(stream, "Point1", point1, SD::NumberRange::Offset());
    SD::SerializeVec3(stream, "Point2", point2, SD::NumberRange::Offset());
    SD::SerializeWithin(stream, radius, "Radius", "Float", SD::NumberRange::Shape());
}

void Mesh::SerializeFields(SD::IStream& stream) {
    std::string name = meshFile;
    stream.Serialize(name, "Mesh File", "String");
    // An empty name keeps the current mesh; any other name reloads it, even when it is the same
    // file.
    if (Reading(stream) && !name.empty()) {
        meshFile = name;
        data = LoadPhysicsMesh(name);
        // Any bounds held were those of the previous data.
        hasBounds = false;
    }
    SD::SerializeWithin(stream, bufferThickness, "Buffer Thickness", "Float", SD::NumberRange::Shape());
}

}  // namespace Gedankenexperiment
