/*
 * Routes the engine's sensor calls to the runtime installed in a seam, or to a built-in runtime
 * with no sensor when none is installed. Callers therefore always get a usable reference, never
 * null.
 */
#include "platform/sensor/Sensor.h"

#include "platform/Seam.h"

namespace platform::sensor {
namespace {

// No sensor: every request fails and no callback is ever made.
class AbsentRuntime : public Runtime {
public:
    int Initialize(uint32_t) override { return kNoSensor; }
    int EnableSkeletonTracking(Event*, uint32_t) override { return kNoSensor; }
    int GetNextSkeletonFrame(uint32_t, SkeletonFrame&) override { return kNoSensor; }
    int SmoothSkeletonFrame(SkeletonFrame&, const SmoothingParameters&) override { return kNoSensor; }
    void DisableSkeletonTracking() override {}
    void Shutdown() override {}
    int SetElevationAngle(long) override { return kNoSensor; }
    void SetDeviceStatusCallback(StatusCallback, void*) override {}
};

// A static object, so the reference CurrentRuntime returns for it stays valid for the program's
// lifetime.
AbsentRuntime g_absent;
platform::Seam<Runtime> g_runtime{"platform::sensor::Runtime"};

}  // namespace

Runtime& CurrentRuntime() {
    // The seam is read on every call, so calls made after DetachRuntime go to the absent runtime.
    Runtime* attached = g_runtime.Installed();
    return attached ? *attached : g_absent;
}
bool AttachRuntime(Runtime* runtime) { return g_runtime.Install(runtime); }
void DetachRuntime(Runtime* runtime) { g_runtime.Remove(runtime); }

}  // namespace platform::sensor
