// Feeds arbitrary bytes as the component data of a blueprint and of a level over it: the typed
// reads of the value tree, through both reading streams, into fields of every number type, with
// and without the range of a count, a size and a position. Every value read must be finite and
// in its range, whatever the text held.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/NumberRule.h"
#include "engine/DataFileScope.h"
#include "engine/IStream.h"
#include "engine/MathSerialize.h"
#include "engine/SuperialDataMap.h"
#include "engine/SuperialInStream.h"
#include "engine/SuperialUpdateStream.h"
#include "engine/SuperialValue.h"

namespace {

struct Fields {
    int count = 4;
    unsigned flags = 3;
    float size = 1.0f;
    double plain = 2.0;
    int version = 1;
    SD::Vec3 position{1, 2, 3};

    void Serialize(SD::IStream& stream) {
        stream.BeginGroup(nullptr, "Fuzz", SD::kSuperialObject);
        stream.SerializeNamed(version, "version");
        SD::SerializeWithin(stream, count, "Count", "Integer", SD::NumberRange::Count(100));
        stream.Serialize(flags, "Flags", "Integer");
        SD::SerializeWithin(stream, size, "Size", "Float", SD::NumberRange::Size());
        stream.Serialize(plain, "Plain", "Float");
        SD::SerializePosition(stream, "position", position);
        stream.EndGroup(nullptr, "Fuzz", SD::kSuperialObject);
    }
    void Check() const {
        if (count < 0 || count > 100) std::abort();
        if (!(size >= 0.0f && size <= SD::kLargestSize)) std::abort();
        if (!std::isfinite(plain)) std::abort();
        for (float p : {position.x, position.y, position.z})
            if (!(std::fabs(p) <= SD::kWorldBound)) std::abort();
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    auto map = SD::SuperialDataMap::parseXmlFromBuffer(text.c_str());
    if (!map || !map->Top()) return 0;
    SD::DataFileScope file("fuzz.xml");
    Fields fields;
    SD::SuperialInStream blueprint(map->Top());
    fields.Serialize(blueprint);
    fields.Check();
    SD::SuperialUpdateStream level(map->Top());
    fields.Serialize(level);
    fields.Check();
    return 0;
}
