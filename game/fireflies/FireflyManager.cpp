/*
 * Runs the firefly system. Each frame, unless the world stands still, it does an escort step once
 * more than kEscortInterval seconds of world time have passed, then updates every registered
 * firefly; their actions advance in fixed steps. The escort step sways three target heads ahead of
 * the player, moves each escort set toward its head, blinks random escort fireflies about once a
 * second, and sends recruit and blink-wave messages. OnBlinkWave turns those messages into blinks
 * spreading out through the first escort set. The manager also builds coloured fireflies with
 * wings and places them in groups.
 */
#include "game/fireflies/FireflyManager.h"

#include <algorithm>
#include <cmath>

#include "core/EngineCore.h"
#include "core/Matrix.h"
#include "core/MessageIds.h"
#include "core/MessageSystem.h"
#include "core/Random.h"
#include "engine/Factory.h"
#include "engine/GameObject.h"
#include "engine/PlayStateQuery.h"
#include "engine/Transform.h"
#include "game/fireflies/Firefly.h"
#include "game/fireflies/FireflyMessages.h"
#include "game/world/ObjectLooks.h"
#include "game/world/WorldLogic.h"
#include "graphics/photon/FireflyEffects.h"
#include "physics/Body.h"
#include "runtime/Input.h"
#include "runtime/InputCodes.h"
#include "runtime/SplineSystem.h"

namespace QV {
namespace {

const SD::SharedString& BlinkName() {
    // Built once on first use and shared by every blink request.
    static const SD::SharedString name("Blink");
    return name;
}

Firefly* FireflyOf(SD::GameObject* object) {
    return object ? static_cast<Firefly*>(object->GetComponent(SD::CID_Firefly)) : nullptr;
}

SD::Vec3 BodyVelocity(SD::GameObject* object) {
    auto* body = static_cast<Gedankenexperiment::Body*>(object->GetComponent(SD::CID_Body));
    return body ? body->GetVelocity() : SD::Vec3();
}

// Kinds 1 to 4 run past 1 for bright light; any other kind gets the default vector.
SD::Vec4 KindColour(int kind) {
    switch (kind) {
        case 1:
            return SD::Vec4(2.0f, 0.25f, 1.5f, 1.0f);
        case 2:
            return SD::Vec4(2.0f, 0.7f, 0.2f, 1.0f);
        case 3:
            return SD::Vec4(0.25f, 1.0f, 2.0f, 1.0f);
        case 4:
            return SD::Vec4(2.0f, 1.9f, 0.7f, 1.0f);
        default:
            return SD::Vec4();
    }
}

// A colour as the frame can show it: the kinds' colours run past 1 for the light and the trail,
// but a body or wing drawn with them saturates to white in the 8-bit frame; held to a peak of 1
// with its hue kept, a yellow firefly's body stays a warm yellow at any distance.
SD::Vec4 ShownColour(const SD::Vec4& colour) {
    const float brightest = std::max({colour.x, colour.y, colour.z});
    // The negated test lets a colour whose peak is 1 or below, or is not a number, pass unchanged.
    // Example: yellow (2, 1.9, 0.7) becomes (1, 0.95, 0.35), alpha kept.
    if (!(brightest > 1.0f)) return colour;
    return SD::Vec4(colour.x / brightest, colour.y / brightest, colour.z / brightest, colour.w);
}

}  // namespace

Firefly_Manager* Firefly_Manager::instance_ = nullptr;

Firefly_Manager& Firefly_Manager::GetInstance() {
    // Made lazily on first call and never deleted by this class.
    if (!instance_) instance_ = new Firefly_Manager();
    return *instance_;
}

Firefly_Manager* Firefly_Manager::Existing() { return instance_; }

Firefly_Manager::~Firefly_Manager() {
    // Shutdown detaches the fireflies from their groups before the list itself is cleared.
    Shutdown();
    fireflies_.Clear();
}

void Firefly_Manager::Initialize() {
    // The manager outlives a run of the program: each run starts its escort clock, the escort's
    // sway and its blinks afresh.
    escortAt_ = SD::Core::GetWorldTime();
    swayAngle_ = 0.0f;
    swayDirection_ = -1;
    escortBlinkTimer_ = 0.0f;
    waveBudget_ = 0;
    recruitTimer_ = 0.0f;
    waveStartPending_ = false;
    waveLeft_ = 0.0f;
    SD::Spline_System& splines = SD::Spline_System::GetInstance();
    // Both path splines are created on every Initialize: a four-point loop and a five-point figure
    // that returns to its start.
    splines.CreateSpline({SD::Vec3(0, 2, 0), SD::Vec3(-2, 0, 0), SD::Vec3(0, -2, 0), SD::Vec3(2, 0, 0)},
                         {0.2, 0.2, 0.2}, SD::SharedString("JoinAnim1"));
    splines.CreateSpline(
        {SD::Vec3(5, 5, 0), SD::Vec3(-5, -5, 0), SD::Vec3(-5, 5, 0), SD::Vec3(5, -5, 0), SD::Vec3(5, 5, 0)},
        {0.6, 0.6, 0.6, 0.6}, SD::SharedString("Infinity"));
    // Shutting the groups down first lets a repeated Initialize start from fresh escort sets.
    groups_.Shutdown();
    groups_.Initialize();
    // The flag keeps a second Initialize from registering the handler twice; Shutdown clears it.
    if (!handlerRegistered_) {
        SD::Message_System::GetInstance()->RegisterHandler(SD::MessageIds::FireflyBlinkWave, this,
                                                           &Firefly_Manager::OnBlinkWave);
        handlerRegistered_ = true;
    }
    AddBindings();
}

void Firefly_Manager::AddBindings() {
    SD::Input_* input = SD::Input_::GetInstance();
    // A non-empty binding list means the axes are already bound, so a repeated call adds nothing.
    if (!input || !bindings_.empty()) return;
    // Each axis takes three sources: the first pad's stick, letter keys and arrow keys.
    input->BindAnalog("LeftRight_LeftAxis", SD::xpad1_AXIS_LX_N, 0, 1.0f);
    input->BindAnalog("LeftRight_LeftAxis", 'A', 'D', 1.0f);
    input->BindAnalog("LeftRight_LeftAxis", SD::key_LEFT, SD::key_RIGHT, 1.0f);
    input->BindAnalog("UpDown_LeftAxis", SD::xpad1_AXIS_LY_N, 0, 1.0f);
    input->BindAnalog("UpDown_LeftAxis", 'S', 'W', 1.0f);
    input->BindAnalog("UpDown_LeftAxis", SD::key_DOWN, SD::key_UP, 1.0f);
    bindings_ = {"LeftRight_LeftAxis", "UpDown_LeftAxis"};
}

void Firefly_Manager::RemoveBindings() {
    SD::Input_* input = SD::Input_::GetInstance();
    if (input) {
        // Only the axis names this manager recorded are cleared.
        for (const std::string& name : bindings_) input->ClearAnalog(name);
    }
    bindings_.clear();
}

void Firefly_Manager::Shutdown() {
    // Fireflies still alive must not point at destroyed groups.
    fireflies_.ForEach([](SD::Component* component) { static_cast<Firefly*>(component)->SetGroup(nullptr); });
    groups_.Shutdown();
    pendingBlinks_.clear();
    if (handlerRegistered_) {
        // A null message system is skipped, but the flag is still cleared.
        if (SD::Message_System* messages = SD::Message_System::GetInstance())
            messages->RemoveHandlerOf(SD::MessageIds::FireflyBlinkWave, this);
        handlerRegistered_ = false;
    }
    RemoveBindings();
}

void Firefly_Manager::Update(float dt) {
    // The fireflies rest with the paused world, as the components do: none of them is updated,
    // so none answers the player or a clock in the pause.
    if (SD::WorldStandsStill()) return;
    // With frames shorter than the interval, some frames skip the escort step entirely.
    if (SD::Core::GetWorldTime() - escortAt_ > kEscortInterval) {
        if (SD::GameObject* player = FindPlayer()) {
            UpdateEscort(player, dt);
            CallFireflies(player, dt);
        }
        // The clock is reset even when no player is found, so the next step still waits a full
        // interval.
        escortAt_ = SD::Core::GetWorldTime();
    }
    // Firefly updates run every frame, whether or not the escort step ran.
    fireflies_.ForEach([](SD::Component* component) { static_cast<Firefly*>(component)->Update(); });
}

void Firefly_Manager::FixedUpdate(float step) {
    fireflies_.ForEach([step](SD::Component* component) { static_cast<Firefly*>(component)->Step(step); });
}

void Firefly_Manager::RegisterFirefly(Firefly* firefly) {
    // The link check keeps a firefly from being pushed onto the list twice.
    if (!firefly->listLink_.IsLinked()) fireflies_.PushBack(firefly);
}

void Firefly_Manager::UnregisterFirefly(Firefly* firefly) { fireflies_.Remove(firefly); }

void Firefly_Manager::JoinGroup(FireflyGroup* group, Firefly* firefly, const SD::SharedString& action) {
    firefly->SetGroup(group);
    firefly->DoAction(Firefly::ActionMode::kFly, action);
}

bool Firefly_Manager::CreateGroupFor(const SD::Vec3& centre, Firefly* firefly, const SD::SharedString& action) {
    FireflyGroup* group = groups_.CreateRequestGroup(centre);
    if (!group) return false;
    JoinGroup(group, firefly, action);
    return true;
}

bool Firefly_Manager::AttachToEscort(Firefly* firefly, int set, const SD::SharedString& action) {
    FireflyGroup* group = groups_.PickEscortGroup(set);
    if (!group) return false;
    JoinGroup(group, firefly, action);
    return true;
}

SD::GameObject* Firefly_Manager::PickRandomFireflyOfSet(int set) {
    if (set < 0 || set >= FireflyGroups::kEscortSets) return nullptr;
    const std::vector<FireflyGroup*>& groups = groups_.EscortSet(set);
    bool anyMembers = false;
    // Checking for any member first guarantees that the retry loop below ends.
    for (const FireflyGroup* group : groups) anyMembers = anyMembers || !group->members.empty();
    if (!anyMembers) return nullptr;
    const unsigned n = static_cast<unsigned>(groups.size());
    unsigned index = SD::RandomInt(0, n - 1);
    while (groups[index]->members.empty()) index = SD::RandomNext() % n;
    const std::vector<Firefly*>& members = groups[index]->members;
    return members[SD::RandomInt(0, static_cast<unsigned>(members.size()) - 1)]->GetOwner();
}

SD::GameObject* Firefly_Manager::PickRandomEscortFirefly() {
    // A draw of 3 names no set and returns null, so some calls pick no firefly.
    const int set = static_cast<int>(SD::RandomInt(0, 3));
    return set < FireflyGroups::kEscortSets ? PickRandomFireflyOfSet(set) : nullptr;
}

void Firefly_Manager::DestroyAllFireflies() {
    // Owners are gathered first, so the walk over the list ends before any object is destroyed.
    std::vector<SD::GameObject*> owners;
    fireflies_.ForEach([&owners](SD::Component* component) {
        if (component->GetOwner()) owners.push_back(component->GetOwner());
    });
    for (SD::GameObject* owner : owners) {
        owner->UnnameObject();
        owner->Destroy();
    }
}

void Firefly_Manager::CallFireflies(SD::GameObject* player, float dt) {
    SD::Message_System* messages = SD::Message_System::GetInstance();
    if (!messages) return;
    recruitTimer_ += dt;
    // Only frames that ran an escort step add their dt here.
    if (recruitTimer_ >= kRecruitInterval) {
        recruitTimer_ = 0.0f;
        FireflyRecruitMessage recruit(player->GetTransform().GetPos());
        messages->SendMessage(recruit);
    }
    // A pending start sends stage 2 once and arms a one-second wave. Each later step sends stage 1
    // and subtracts dt until waveLeft_ is no longer positive.
    if (waveStartPending_) {
        waveStartPending_ = false;
        waveLeft_ = kWaveSeconds;
        FireflyBlinkWaveMessage start(2);
        messages->SendMessage(start);
    } else if (waveLeft_ > 0.0f) {
        waveLeft_ -= dt;
        FireflyBlinkWaveMessage grow(1);
        messages->SendMessage(grow);
    }
}

void Firefly_Manager::UpdateEscort(SD::GameObject* player, float dt) {
    const SD::Transform& transform = player->GetTransform();
    const SD::Vec3 up = transform.GetUp().GetNormalized();
    const SD::Vec3 right = transform.GetRight().GetNormalized();
    const SD::Vec3 facing = transform.GetDir();

    // The sway moves at one radian per second and reverses once it passes 0.7 either way, so it
    // overshoots that bound by at most one step.
    if (swayAngle_ > 0.7f || swayAngle_ < -0.7f) swayDirection_ = -swayDirection_;
    swayAngle_ += static_cast<float>(swayDirection_) * dt;

    // Different multipliers and offsets keep the three sets swaying out of step with one another.
    const float angles[FireflyGroups::kEscortSets] = {2.0f * swayAngle_ + 3.0f, 1.5f * swayAngle_,
                                                      2.5f * swayAngle_ + 1.0f};
    const float spread[FireflyGroups::kEscortSets] = {0.15f, 0.1f, 0.2f};
    const float speed = BodyVelocity(player).Length();
    for (int set = 0; set < FireflyGroups::kEscortSets; ++set) {
        const SD::Vec3 sway = (up * std::cos(angles[set]) + right * std::sin(angles[set])).GetNormalized();
        // The distance ahead scales with speed: 20 units at speed 60, 10 at 30, and none at rest,
        // where every head sits on the player.
        const SD::Vec3 head = transform.GetLocalPos() + (facing + sway * spread[set]) * (20.0f * (speed / 60.0f));
        groups_.MoveEscortSet(set, head);
    }

    escortBlinkTimer_ += dt;
    // The timer is checked on each escort step, so a blink fires on the first step after a full
    // second.
    if (escortBlinkTimer_ <= 1.0f) return;
    escortBlinkTimer_ = 0.0f;
    // One or two picks. The set draw runs 0 to 3, and 3 names no set, so such a pick blinks
    // nothing.
    const int picks = static_cast<int>(SD::RandomNext() & 1u) + 1;
    for (int i = 0; i < picks; ++i) {
        const int set = static_cast<int>(SD::RandomNext() & 3u);
        if (Firefly* firefly = FireflyOf(PickRandomFireflyOfSet(set)))
            firefly->PutOnLane(Firefly::kLaneBlink, BlinkName());
    }
}

void Firefly_Manager::BlinkWave(FireflyGroup* group, int stage) {
    if (stage == 2) {
        // Stage 2 snapshots the current members, restarts the radius at 0.5 and clears the budget,
        // then carries on as a growth stage.
        group->wave = group->members;
        waveBudget_ = 0;
        group->waveRadius = 0.5f;
        stage = 1;
    }
    if (stage != 1) return;
    group->waveRadius += group->waveGrowth;
    for (Firefly* firefly : group->wave) {
        // waveBudget_ is shared by every group and reset only by a group's stage 2. Once three
        // blinks are counted, later growth stages blink nothing until the next start.
        if (waveBudget_ >= 3) break;
        SD::GameObject* owner = firefly->GetOwner();
        if (!owner) continue;
        // Fireflies at or beyond the radius wait for later stages. Those inside are blinked again
        // at each stage, and each time counts against the budget.
        if ((owner->GetTransform().GetLocalPos() - group->centre).Length() >= group->waveRadius) continue;
        firefly->PutOnLane(Firefly::kLaneBlink, BlinkName());
        ++waveBudget_;
    }
}

void Firefly_Manager::OnBlinkWave(SD::IMessage* message) {
    SD::GameObject* player = FindPlayer();
    if (!player) return;
    const int stage = static_cast<const FireflyBlinkWaveMessage*>(message)->stage;
    // Growth is 3 when the player's speed exceeds 5 (squared speed over 25), else 0.4. Example:
    // for a fast player the radius is 3.5 after the start and 6.5 after the next step.
    const float growth = BodyVelocity(player).LengthSq() > 25.0f ? 3.0f : 0.4f;
    for (FireflyGroup* group : groups_.EscortSet(0)) {
        group->waveGrowth = growth;
        BlinkWave(group, stage);
    }
    // Queued blinks are flushed with any wave stage, then dropped; objects gone since queuing are
    // skipped.
    for (const SD::GameObjectHandle& handle : pendingBlinks_) {
        if (Firefly* firefly = FireflyOf(handle.get())) firefly->PutOnLane(Firefly::kLaneBlink, BlinkName());
    }
    pendingBlinks_.clear();
}

SD::GameObject* Firefly_Manager::CreateFireflyObject(int kind) {
    SD::Factory_* factory = SD::Factory_::GetInstance();
    if (!factory) return nullptr;
    SD::GameObject* object = factory->CreateObject("World/Firefly", nullptr);
    if (!object) return nullptr;
    object->Initialize(false);
    Firefly* firefly = FireflyOf(object);
    const SD::Vec4 colour = KindColour(kind);
    // Wings are a tenth brighter than the kind colour. Example: yellow gives (2.2, 2.09, 0.77),
    // which ShownColour brings to (1, 0.95, 0.35).
    const SD::Vec4 wingColour = colour * 1.1f;
    // Created in handle order: back-left, front-left, back-right, front-right.
    static const char* const wings[Firefly::kWings] = {"World/FlyWingBackLeftYellow", "World/FlyWingFrontLeftYellow",
                                                       "World/FlyWingBackRightYellow", "World/FlyWingFrontRightYellow"};
    for (int i = 0; i < Firefly::kWings; ++i) {
        // Each wing is created with the firefly object passed as its parent and pre-rotated about
        // X by a fixed angle. A missing wing blueprint leaves that wing slot unset.
        SD::GameObject* wing = factory->CreateObject(wings[i], object);
        if (!wing) continue;
        wing->Initialize(false);
        SD::Mtx33 orientation = wing->GetTransform().GetOrient();
        orientation.PreRotateX(0.8726646f);
        wing->GetTransform().SetOrient(orientation);
        if (firefly) firefly->SetWing(i, wing);
        looks::SetGeometryColor(wing, ShownColour(wingColour));
    }
    // An unknown kind leaves the colour kind unset and gives the body, trail, light and glow the
    // default vector.
    const bool known = kind >= 1 && kind <= 4;
    if (firefly && known) firefly->SetColourKind(kind);
    // Green fireflies blink with the fourth image of the glow.
    auto* blink = static_cast<Aperture::Photon::FireflyBlink*>(object->GetComponent(SD::CID_FireflyBlink));
    if (blink && kind == 2) blink->SetParticleSlice(0, 4);
    const SD::Vec4 body = known ? wingColour : SD::Vec4();
    looks::SetGeometryColor(object, ShownColour(body));
    if (auto* trail = static_cast<Aperture::Photon::FireflyTrail*>(object->GetComponent(SD::CID_FireflyTrail)))
        trail->SetColor(body);
    // Light and glow both use a quarter of the unclamped colour.
    looks::SetLightColor(object, body * 0.25f);
    if (firefly) firefly->SetGlowColour(body * 0.25f);
    return object;
}

SD::GameObject* Firefly_Manager::SpawnFireflyInGroup(FireflyGroup* group, int kind, const SD::SharedString& action) {
    SD::GameObject* object = CreateFireflyObject(kind);
    Firefly* firefly = FireflyOf(object);
    // Without a Firefly component the object is returned ungrouped; a failed creation returns null
    // by the same path.
    if (!firefly) return object;
    // The body's position and the transform's position are both set to the group centre.
    if (auto* body = static_cast<Gedankenexperiment::Body*>(object->GetComponent(SD::CID_Body)))
        body->SetPosition(group->centre);
    object->GetTransform().SetPos(group->centre);
    firefly->SetGroup(group);
    firefly->DoAction(Firefly::ActionMode::kIdle, action);
    return object;
}

SD::GameObject* Firefly_Manager::SpawnFirefly(const SD::Vec3& position, const SD::Vec3& groupCentre, int kind,
                                              const SD::SharedString& action) {
    FireflyGroup* group = groups_.CreateRequestGroup(position);
    if (!group) return nullptr;
    SD::GameObject* object = SpawnFireflyInGroup(group, kind, action);
    // The group is made at position, so the new firefly's body is placed there; only then is the
    // centre moved to groupCentre.
    group->centre = groupCentre;
    if (object) object->GetTransform().SetPos(position);
    return object;
}

}  // namespace QV
