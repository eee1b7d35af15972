// The follow view lifted over a ledge ahead of its target: the lift lands at the lowest slope that
// clears the ledge, within the tolerance, whichever lift came before it (the search starts from
// the last one); a view that clears it, or that has no heading, keeps its slope, held to the
// steepest; a ledge too high for the steepest slope leaves the view at that slope.
#include <gtest/gtest.h>

#include <cmath>

#include "WorldTestSupport.h"
#include "game/cameras/GroundLift.h"

namespace {

using namespace worldtest;

constexpr double kSteepest = 0.15;
// The ledge's top and near face: from a target at the origin's height a way ahead along +z
// clears it at a slope of kTop / kNear or more.
constexpr float kTop = 1.5f;
constexpr float kNear = 15.0f;

class GroundLiftTest : public WorldFixture {
protected:
    GroundLiftTest() {
        Blueprints(Blueprint("Ledge", TransformXml({}) + physicstest::BoxXml({50.0f, 5.0f, 5.0f}, 0.5f)));
        Spawn("Ledge", "Ledge", {0.0f, kTop - 5.0f, kNear + 5.0f});
        Physics().BuildTree();
    }
    static double Slope(const SD::Vec3d& v) { return v.y / std::sqrt(v.x * v.x + v.z * v.z); }
};

TEST_F(GroundLiftTest, TheViewLandsJustAboveTheLowestSlopeClearingTheLedgeWhateverCameBefore) {
    const struct {
        double height;  // the target's
        double slope;   // the view's
        double lifted;  // the lowest the view may land at; it lands at most the tolerance above
    } cases[] = {
        {0.0, 0.0, kTop / kNear},             // level, lifted
        {0.0, 0.0, kTop / kNear},             // the same again, from its own lift
        {0.75, -0.1, (kTop - 0.75) / kNear},  // lower from higher
        {-0.45, 0.0, (kTop + 0.45) / kNear},  // higher from lower
        {1.2, 0.0, (kTop - 1.2) / kNear},     // far lower
        {-3.0, 0.0, kSteepest},               // out of reach from a lift: the steepest
        {0.0, -0.05, kTop / kNear},           // from the steepest, lifted
        {0.0, 0.12, 0.12},                    // clear as it is
        {0.0, 0.6, kSteepest},                // held to the steepest
        {-3.0, 0.0, kSteepest},               // out of reach with no lift before
    };
    QV::GroundLift lift;
    for (const auto& c : cases) {
        const SD::Vec3d view(0.0, c.slope * 8.0, 8.0);
        const SD::Vec3d lifted = lift.Apply(view, SD::Vec3d(0.0, c.height, 0.0), kSteepest);
        const bool heldSlope = c.lifted == c.slope || c.lifted == kSteepest;
        EXPECT_NEAR(Slope(lifted), c.lifted + (heldSlope ? 0.0 : QV::GroundLift::kTolerance / 2),
                    heldSlope ? 1e-12 : QV::GroundLift::kTolerance / 2 + 1e-6)
            << c.height << " " << c.slope;
        EXPECT_NEAR(lifted.z, 8.0, 1e-12) << "the heading and its length are kept";
        EXPECT_EQ(lifted.x, 0.0);
    }
}

TEST_F(GroundLiftTest, AViewWithNoHeadingIsLeftAsItIs) {
    QV::GroundLift lift;
    const SD::Vec3d up(0.0, 3.0, 0.0);
    EXPECT_EQ(lift.Apply(up, SD::Vec3d(), kSteepest).y, 3.0);
}

}  // namespace
