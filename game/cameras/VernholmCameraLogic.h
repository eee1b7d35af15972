#pragma once
// The follow camera of the player's vehicle: sits a speed-dependent distance behind its target,
// looks at a point that leads with the target's speed (tilted up towards the story's next
// gathering where it stands high ahead in the picture), lets the right stick shift the view and
// leans with the vehicle's roll. Handed another target, it glides there, circles it once (on until
// it stands behind the vehicle where the story names a next gathering) and glides back to the
// vehicle; while it visits, the vehicle, the horizon and the visited object all stay in the
// picture, the object never so near that it fills it, and the visit ends when its object goes.
// Beyond itself it changes only the vehicle's controls, which a visit takes and gives back: the
// visit's state is kept in one place (Visit), which the vehicle reads. From the glide back on it
// comes round the vehicle at a bounded rate, never in a jump, and a vehicle put somewhere else
// carries it along. In every state it keeps out of the ground and the islands, and nothing solid
// stands between it and its target. All arithmetic is in double precision. It moves in the fixed
// steps of the simulation, right after the vehicle, so its blends, rings and glide take the same
// seconds at any frame rate.
#include <cstdint>
#include <string>

#include "core/Matrix.h"
#include "core/Vector.h"
#include "engine/GameObjectHandle.h"
#include "engine/UpdateComponent.h"
#include "game/cameras/GroundLift.h"
#include "game/cameras/Visit.h"
#include "platform/TestProbe.h"

namespace SD {
class GameObject;
}

namespace QV {

class VernholmCameraLogic : public SD::IUpdateComponent {
public:
    static constexpr int kLookAheadCount = 10;
    static constexpr int kRingCount = 60;
    static constexpr int kInputCount = 25;
    static constexpr unsigned kGlideFrames = 120;
    static constexpr unsigned kApproachFrames = 60;
    static constexpr double kPitchScale = 1200.0;
    static constexpr double kYawScale = 2000.0;
    static constexpr double kLean = 4.0;
    // The farthest each gathering of fireflies may push the chase radius out, over the radius the
    // camera was filed with: compounded through a playthrough it would double, and at the
    // ramped speed the vehicle would be a speck.
    static constexpr double kMostRadiusGrowth = 1.5;
    // The field of view, in degrees: the narrowest, at rest (and while it circles a visited
    // target), and the most the vehicle's speed widens it by. Widened by 66 degrees, as first
    // designed, the view stood at 65 to 90 degrees in all flight (the vehicle's speed is far below
    // its forward speed) and the vehicle was a speck in it.
    static constexpr float kRestFov = 25.0f;
    static constexpr float kFovWidening = 20.0f;
    // Degrees a second the view comes back from the rest view at once the vehicle asks for a
    // widening again (a visit gave the controls back): the whole widening in half a second.
    static constexpr float kViewReturnRate = 40.0f;
    // The chase radius the final sequence's HUD fade sets the camera back to.
    static constexpr double kHudFadeRadius = 20.0;

    enum State : unsigned { kReturn, kGlide, kFollow, kLeave, kApproach, kOrbit };

    VernholmCameraLogic() { SetID(SD::CID_VernholmCameraLogic); }
    SD::ComponentID VGetID() const override { return SD::CID_VernholmCameraLogic; }
    int VGetVersion() const override { return 0; }
    void VInitialize(bool fromScript) override;
    void VSerialize(SD::IStream& stream, int version) override;
    void VUpdate(float) override {}
    bool VTakesFixedSteps() const override { return true; }
    void VFixedUpdate(float step) override;

    // The follow camera on "PlayerCam"; null without one.
    static VernholmCameraLogic* Find();

    // A new target: the vehicle ("Player") is glided back to, anything else is visited.
    void SetTarget(SD::GameObject* object);
    // Only the target changes: the state, the rings and the player's controls stay.
    void SetTargetName(const std::string& name);

    unsigned GetState() const { return state_; }
    // The visit under way or last made, which the vehicle reads.
    const Visit& GetVisit() const { return visit_; }
    SD::GameObject* GetTarget() const { return target_.get(); }
    void SetMaxRadius(double radius) { maxRadius_ = radius; }
    // The chase radius times `factor`, held within kMostRadiusGrowth of the filed one.
    void GrowMaxRadius(double factor);
    const SD::Vec3d& GetDirection() const { return direction_; }
    const SD::Vec3d& GetUp() const { return up_; }

private:
    friend struct platform::TestProbe<VernholmCameraLogic>;

    struct Frame {
        SD::Vec3d position;
        SD::Vec3d facing;  // normalised
        SD::Vec3d facingRaw;
        SD::Vec3d up;     // normalised
        SD::Vec3d right;  // normalised
        SD::Vec3d rightRaw;
        SD::Vec3d velocity;
    };

    // What a visit looks at and how far from it the camera circles.
    struct VisitView {
        SD::Vec3d look;
        double radius;
    };

    Frame ReadFrame(SD::GameObject& target) const;
    void BlendDirection(const Frame& f);
    void BlendUp(const SD::Vec3d& up, double keep);
    double Lead(const Frame& f) const;
    void Prime();

    // The steps of the states.
    void StepGlide(const Frame& f, double dt);
    void StepFollow(const Frame& f, double dt, double pitch, double yaw);
    // The player's controls taken and the rest view set for a visit.
    void LeaveVehicle();
    void StepApproach(const Frame& f);
    void StepOrbit(const Frame& f, double dt);
    // The visit ended without its object: back to the vehicle ("Player"); the new target, null
    // without a vehicle.
    SD::GameObject* EndVisit();

    // The glide's placement, never nearer the vehicle `target` than `least`, seen from above.
    void GlidePlacement(const SD::Vec3d& target, double dt, double least);

    // The stages of a follow step. The place: the chase place behind the vehicle (ChasePlace),
    // kept clear of the object last visited (ClearOfVisited), handed over from the glide back
    // (HandOver), held to the bearing's rate round the vehicle (Eased) and kept out of the ground
    // (PlaceCamera). The view: towards the look-ahead ring's point shifted by the stick, lifted over
    // rising ground (GroundLift) and tilted up towards the next gathering (UpTowardsNext).
    SD::Vec3d PlaceFollowing(const Frame& f, double radius, double dt);
    // Behind the vehicle at `radius`, leaning with its roll and raised by a tenth of the radius.
    SD::Vec3d ChasePlace(const Frame& f, double radius) const;
    // The gap the glide back left, taken at the first follow step and closed with kHandover.
    SD::Vec3d HandOver(const SD::Vec3d& wanted, double dt);
    SD::Vec3d FollowView(const Frame& f, const SD::Vec3d& camera, double rise, double pitch, double yaw);
    // `view` (from `camera`) tilted up, as far as keeps `vehicle` in the picture, until the next
    // gathering, ahead within the picture's width and above, stands within the picture's top edge;
    // `view` itself where it does, or where the gathering stands out of the picture's width.
    SD::Vec3d UpTowardsNext(const SD::Vec3d& view, const SD::Vec3d& camera, const SD::Vec3d& vehicle) const;

    // `wanted` held to the bearing round the vehicle the camera stood at, seen from above, as far
    // as it may come round in `dt`; `wanted` itself after a cut.
    SD::Vec3d Eased(const SD::Vec3d& wanted, const SD::Vec3d& vehicle, double dt) const;
    // Whether the vehicle's body was put since the last step, by its put count: put farther than
    // kCut beyond what its velocity carried it, this step cuts (cut_); from the glide back on, the
    // camera is carried with it (CarryOver), and on a cut comes straight behind it.
    void NotePut(double dt);
    // The camera, its rings and the way it remembers moved by `put`, so its view of the vehicle stays
    // as it was.
    void CarryOver(const SD::Vec3d& put);
    // Keeps where the vehicle stands and the camera's bearing round it for the next step.
    void NoteBearing();
    // Whether a camera looking `across` (horizontal, unit length) looks along the vehicle's heading.
    bool LooksAlongVehicle(const SD::Vec3d& across) const;
    // `wanted` swung round the vehicle as the visit keeps the object it visited clear of the line of
    // sight (Visit::ClearOf), the side it swings to kept in the visit.
    SD::Vec3d ClearOfVisited(const SD::Vec3d& wanted, const SD::Vec3d& vehicle);
    // Writes where the camera may stand nearest to where it wants to, kept `kGroundClearance`
    // out of the ground and the islands with nothing solid between it and the target; returns it.
    SD::Vec3d PlaceCamera(const SD::Vec3d& wanted, const SD::Vec3d& target);
    void WriteOrientation(const SD::Mtx33d& orientation);
    // The visited object and the vehicle framed together: the point between them, and a radius
    // that keeps both in the narrowest view.
    VisitView FrameVisit(const SD::Vec3d& visited) const;
    // The place on the visit's circle on the side away from `across` (horizontal, unit length).
    SD::Vec3d OrbitPlace(const VisitView& view, const SD::Vec3d& across) const;
    // PlaceCamera about the visit's look point, never drawn in nearer the visited object than
    // kNearestVisit from farther out.
    SD::Vec3d PlaceVisiting(const SD::Vec3d& wanted, const VisitView& view, const SD::Vec3d& visited);
    void SetPlayerControls(bool enabled);
    // The lens widened as the vehicle's speed asks (FollowTarget::ViewWidening), coming back from
    // the rest view at kViewReturnRate at most; left as it is while the vehicle asks for none.
    void WidenView(double dt);
    SD::Vec3d CameraPosition() const;

    std::string targetName_;
    SD::GameObjectHandle target_;
    SD::Vec3d direction_{0.0, 0.0, 1.0};
    SD::Vec3d up_{0.0, 1.0, 0.0};
    SD::Vec3d lookAhead_[kLookAheadCount];
    SD::Vec3d cameraRing_[kRingCount];
    SD::Vec3d targetRing_[kRingCount];
    SD::Mtx33d orientation_;
    double minRadius_ = 0.0;
    double maxRadius_ = 0.0;
    double filedMaxRadius_ = 0.0;
    double minSpeed_ = 0.0;
    double keepDirection_ = 0.0;
    double takeDirection_ = 1.0;
    double keepUp_ = 0.0;
    double takeUp_ = 1.0;
    double flowerHeight_ = 0.0;
    double flowerDistance_ = 0.0;
    double flowerSpeed_ = 0.0;
    unsigned lookAheadIndex_ = 0;
    unsigned inputIndex_ = 0;
    unsigned frameCounter_ = 0;
    double orbitAngle_ = 0.0;
    SD::Vec3d orbitOffset_;
    SD::Vec3d previousTarget_;
    SD::Vec3d previousCamera_;
    unsigned state_ = kFollow;
    double pitchRing_[kInputCount] = {};
    double yawRing_[kInputCount] = {};
    SD::Vec3d lookPoint_;
    Visit visit_;
    // The vehicle ("Player") and the camera's bearing round it (radians from +z towards +x, seen
    // from above) at the end of the last step; none with the camera right over it.
    SD::Vec3d lastVehicle_;
    double lastBearing_ = 0.0;
    bool bearingKnown_ = false;
    // The vehicle body's put count at the end of the last step, and whether this step cuts to it.
    uint32_t seenPuts_ = 0;
    bool cut_ = false;
    // The camera's offset from where the follow puts it, left by the glide back and closed over
    // the first follow steps; set on the first of them.
    SD::Vec3d handover_;
    bool handingOver_ = false;
    GroundLift groundLift_;
    // Whether the vehicle asked for a widening in the last step, and from its asking again until
    // the view has come back to the one its speed sets.
    bool widening_ = false;
    bool viewReturning_ = false;
};

}  // namespace QV
