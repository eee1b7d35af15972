/*
 * Implements the spawner. VInitialize fills the name-to-function tables, and VSerialize reads and
 * writes the settings by data version. While spawning is on, VUpdate prunes the spawned handles
 * and calls SpawnOne once the interval has passed on the world clock. SpawnOne looks up the
 * position and spawn functions by their stored names, then places and makes one object and records
 * its handle. The four spawn functions here make fireflies through the firefly manager.
 */
#include "game/components/Spawner.h"

#include <algorithm>
#include <cmath>

#include "core/EngineCore.h"
#include "core/Logger.h"
#include "core/Random.h"
#include "engine/DataFileScope.h"
#include "engine/Factory.h"
#include "engine/GameObject.h"
#include "engine/IStream.h"
#include "engine/MathSerialize.h"
#include "engine/Transform.h"
#include "game/fireflies/Firefly.h"
#include "game/fireflies/FireflyManager.h"
#include "game/world/PlayWorld.h"

namespace QV {
namespace {

// A firefly of the colour (1 pink, 2 green, 3 blue, 4 yellow) in a new group about the spawner,
// given the spawner's wait zone as its path and the spawner's idle behaviour.
SD::GameObject* SpawnFirefly(const SD::Vec3& at, const SD::Vec3& spawnerPosition, Spawner* spawner, int colour,
                             const char* behaviour) {
    SD::GameObject* object = Firefly_Manager::GetInstance().SpawnFirefly(at, spawnerPosition, colour,
                                                                         SD::SharedString(behaviour ? behaviour : ""));
    // Only an object with a Firefly component gets the wait zone and idle behaviour; any other
    // object, or null, is returned untouched.
    if (auto* firefly = SD::ComponentOf<Firefly>(object, SD::CID_Firefly)) {
        firefly->SetPathScale(spawner->GetWaitZoneSize());
        firefly->SetPathForce(spawner->GetWaitZoneVelocity());
        firefly->DoAction(Firefly::ActionMode::kIdle, SD::SharedString(spawner->GetIdleBehaviour()));
    }
    return object;
}

SD::GameObject* Spawn_Pink_Firefly(const SD::Vec3& at, const SD::Vec3& from, Spawner* spawner) {
    return SpawnFirefly(at, from, spawner, 1, nullptr);
}
SD::GameObject* Spawn_Green_Firefly(const SD::Vec3& at, const SD::Vec3& from, Spawner* spawner) {
    return SpawnFirefly(at, from, spawner, 2, nullptr);
}
SD::GameObject* Spawn_Blue_Firefly(const SD::Vec3& at, const SD::Vec3& from, Spawner* spawner) {
    // The blue firefly alone gets a behaviour name; the other colours pass an empty one.
    return SpawnFirefly(at, from, spawner, 3, "Still");
}
SD::GameObject* Spawn_Yellow_Firefly(const SD::Vec3& at, const SD::Vec3& from, Spawner* spawner) {
    SD::GameObject* firefly = SpawnFirefly(at, from, spawner, 4, nullptr);
    PlayWorld* world = PlayWorld::Current();
    // The world is told of a yellow firefly only when one was made and a world is current.
    if (firefly && world) world->AddYellowFirefly(firefly->GetHandle());
    return firefly;
}

// How many objects the factory holds at most: no spawner keeps more alive.
int ObjectCapacity() {
    const SD::Factory_* factory = SD::Factory_::GetInstance();
    // With no factory the capacity is 0, which clamps every spawner's count to 0.
    return factory ? static_cast<int>(factory->GetPool().GetCapacity()) : 0;
}

}  // namespace

void Spawner::VInitialize(bool) {
    positionFunctions_["GeneratePos_RandomlyNearby"] = &GeneratePos_RandomlyNearby;
    positionFunctions_["GeneratePos_AtSpawner"] = &GeneratePos_AtSpawner;
    spawnFunctions_["Spawn_Yellow_Firefly"] = &Spawn_Yellow_Firefly;
    spawnFunctions_["Spawn_Pink_Firefly"] = &Spawn_Pink_Firefly;
    spawnFunctions_["Spawn_Green_Firefly"] = &Spawn_Green_Firefly;
    spawnFunctions_["Spawn_Blue_Firefly"] = &Spawn_Blue_Firefly;
    // The reserve is the count to keep, capped by the factory's capacity: 10 to keep with room for
    // 4096 objects reserves 10 slots.
    spawned_.reserve(static_cast<size_t>(std::min(numberToKeep_, ObjectCapacity())));
    // Starting the mark now means the first object appears only after a full interval, not on the
    // first update.
    lastSpawn_ = SD::Core::GetWorldTime();
    waitZoneVelocity_ = SD::Vec3(2000.0f, 2000.0f, 2000.0f);
}

void Spawner::VSerialize(SD::IStream& stream, int version) {
    // Data below version 0 or above 3 is skipped, leaving every field as it was. Each version adds
    // to the one below: 3 the zone vectors, 2 the spline name, 1 the count, interval and state,
    // and every version the function names.
    if (version < 0 || version > kDataVersion) return;
    if (version == 3) {
        SD::SerializeVec3(stream, "Wait Zone Velocity", waitZoneVelocity_, SD::NumberRange::Offset());
        SD::SerializeVec3(stream, "Wait Zone Size", waitZoneSize_, SD::NumberRange::Offset());
        SD::SerializeVec3(stream, "Spawn Zone Size", spawnZoneSize_, SD::NumberRange::Offset());
    }
    if (version >= 2) stream.Serialize(splineName_, "Spline Name", "String");
    if (version >= 1) {
        stream.Serialize(numberToKeep_, "Number of objects to have active", "Integer");
        // The count is clamped into [0, capacity] whether the stream reads or writes.
        if (numberToKeep_ < 0) {
            SD_WARNING(Debug::kLogError,
                       "Spawner of object %s: \"Number of objects to have active\" %d is negative; 0 is used",
                       SD::OwnerName(*this).c_str(), numberToKeep_);
            numberToKeep_ = 0;
        }
        // More objects than the factory can hold can never be alive at once.
        const int most = ObjectCapacity();
        if (numberToKeep_ > most) {
            SD_WARNING(Debug::kLogError,
                       "Spawner of object %s: \"Number of objects to have active\" %d is more than the %d objects "
                       "there can be; %d is used",
                       SD::OwnerName(*this).c_str(), numberToKeep_, most, most);
            numberToKeep_ = most;
        }
        stream.Serialize(interval_, "Rate to spawn objects", "Float");
        stream.Serialize(spawning_, "Spawn state", "Boolean");
    }
    stream.Serialize(spawnFunction_, "Spawn function", "String");
    stream.Serialize(positionFunction_, "Pos function", "String");
    // Newly read names may warn once again if unknown.
    if (stream.GetDirection() == SD::IStream::kRead) warnedUnknown_ = false;
}

void Spawner::VUpdate(float) {
    if (!spawning_) return;
    // Dropping handles whose object is gone keeps creation order and lets the size below count
    // only live objects.
    std::vector<SD::GameObjectHandle> alive;
    for (const SD::GameObjectHandle& handle : spawned_)
        if (handle.get()) alive.push_back(handle);
    spawned_.swap(alive);
    // At most one object is made per update, and only once the clock is strictly more than the
    // interval past the mark. With interval 30 and mark 100, the update at 130.5 spawns and moves
    // the mark to 130.5.
    if (static_cast<int>(spawned_.size()) < numberToKeep_ && SD::Core::GetWorldTime() - lastSpawn_ > interval_) {
        SpawnOne();
        // The mark moves even when SpawnOne makes nothing, so a failed spawn waits a full interval
        // before it is tried again.
        lastSpawn_ = SD::Core::GetWorldTime();
    }
}

void Spawner::SpawnOne() {
    SD::GameObject* owner = GetOwner();
    if (!owner) return;
    const SD::Vec3 origin = owner->GetTransform().GetLocalPos();
    SD::Vec3 at = origin;
    // An empty position function name places the object at the origin itself.
    if (!positionFunction_.empty()) {
        auto found = positionFunctions_.find(positionFunction_);
        if (found == positionFunctions_.end()) {
            // One flag serves both lookups, so after the first unknown name nothing more is logged
            // until a read resets it.
            if (!warnedUnknown_)
                SD_WARNING(Debug::kLogError, "Spawner of object %s: unknown \"Pos function\" \"%s\"; nothing spawns",
                           SD::OwnerName(*this).c_str(), positionFunction_.c_str());
            warnedUnknown_ = true;
            return;
        }
        at = found->second(origin, this);
    }
    auto spawn = spawnFunctions_.find(spawnFunction_);
    if (spawn == spawnFunctions_.end()) {
        if (!warnedUnknown_)
            SD_WARNING(Debug::kLogError, "Spawner of object %s: unknown \"Spawn function\" \"%s\"; nothing spawns",
                       SD::OwnerName(*this).c_str(), spawnFunction_.c_str());
        warnedUnknown_ = true;
        return;
    }
    SD::GameObject* made = spawn->second(at, origin, this);
    // A null result leaves the list unchanged; a later interval tries again.
    if (!made) return;
    spawned_.push_back(made->GetHandle());
    // A spawner holding fireflies is one the world's summer event releases.
    if (PlayWorld* world = PlayWorld::Current()) world->AddReleaseSpawner(owner->GetHandle());
}

SD::Vec3 Spawner::GeneratePos_RandomlyNearby(const SD::Vec3& position, Spawner* spawner) {
    const float sizes[3] = {spawner->spawnZoneSize_.x, spawner->spawnZoneSize_.y, spawner->spawnZoneSize_.z};
    float result[3] = {position.x, position.y, position.z};
    for (int i = 0; i < 3; ++i) {
        const double s = std::fabs(static_cast<double>(sizes[i]));
        // A draw is taken even for a size-0 axis, so each call uses three draws. With y size 150
        // and a draw of 1000, fmod(1000, 300) - 150 = -50 is added.
        const double draw = SD::RandomRaw();
        // An empty range (size 0) has no remainder to take: the spawner's own coordinate.
        if (s > 0.0) result[i] += static_cast<float>(std::fmod(draw, 2.0 * s) - s);
    }
    return SD::Vec3(result[0], result[1], result[2]);
}

SD::Vec3 Spawner::GeneratePos_AtSpawner(const SD::Vec3& position, Spawner*) { return position; }

void Spawner::RegisterFunctions() {
    RTTI_GETTER(&Spawner::GetSpawn_fn);
    RTTI_SETTER(&Spawner::SetSpawn_fn);
    RTTI_GETTER(&Spawner::GetPos_fn);
    RTTI_SETTER(&Spawner::SetPos_fn);
    RTTI_GETTER(&Spawner::GetNum_active_objects);
    RTTI_SETTER(&Spawner::SetNum_active_objects);
    RTTI_GETTER(&Spawner::GetSpawn_rate);
    RTTI_SETTER(&Spawner::SetSpawn_rate);
    RTTI_GETTER(&Spawner::GetSpawn_state);
    RTTI_SETTER(&Spawner::SetSpawn_state);
}

SD::GameObject* Spawner::DetachSpawned(size_t index) {
    // Past the end the list is left alone. Otherwise later entries move down by one, and the
    // pointer is null if its object is gone.
    if (index >= spawned_.size()) return nullptr;
    SD::GameObject* object = spawned_[index].get();
    spawned_.erase(spawned_.begin() + static_cast<std::ptrdiff_t>(index));
    return object;
}

}  // namespace QV
