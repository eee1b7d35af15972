/*
 * Runs a tombstone as a stage machine in VUpdate. Stage 0 records the four pieces' start places
 * and their row, and stage 1 waits for the player within the shake distance. Stage 2 plays the
 * sound and shakes the pieces until the player is within the assemble distance. Stage 3 moves them
 * into the row, and stage 4 stops. Pieces are gathered on each update until four have been found.
 */
#include "game/components/TallTombstoneLogic.h"

#include <algorithm>

#include "core/MathUtil.h"
#include "core/Random.h"
#include "engine/GameObject.h"
#include "engine/IStream.h"
#include "engine/PlayStateQuery.h"
#include "engine/Transform.h"
#include "game/world/WorldLogic.h"
#include "graphics/Graphics.h"
#include "platform/os/Random.h"
#include "runtime/Input.h"
#include "sound/system/Phantom.h"

namespace QV {
namespace {

constexpr float kShake = SD::kPi * 0.01f;

}  // namespace

void TallTombstoneLogic::VInitialize(bool) {
    // Resetting the stage makes the next update record the pieces' places again.
    stage_ = 0;
    // The object is named only when a name was read.
    if (GetOwner() && name_.c_str()[0] != '\0') GetOwner()->NameObject(name_.c_str());
}

void TallTombstoneLogic::VSerialize(SD::IStream& stream, int) { stream.Serialize(name_, "Object Name", "String"); }

void TallTombstoneLogic::GatherPieces() {
    pieces_.clear();
    for (SD::GameObject* child : GetOwner()->GetChildren()) {
        // Only the first four children, in the owner's child order, become pieces.
        if (pieces_.size() == kPieces) break;
        pieces_.push_back(child->GetHandle());
    }
}

// The pieces' places now, and their row: at -2h, -h, h and 2h along the stone's X axis (h a
// third of its x scale), upright in the world.
void TallTombstoneLogic::Record() {
    SD::Transform& stone = GetOwner()->GetTransform();
    const float h = stone.GetScale().x / 3.0f;
    const float offsets[kPieces] = {-2.0f * h, -h, h, 2.0f * h};
    const SD::Quaternion upright(stone.GetOrient().GetTransposed());
    startPositions_.clear();
    startRotations_.clear();
    targetPositions_.clear();
    targetRotations_.clear();
    for (int i = 0; i < kPieces; ++i) {
        SD::GameObject* piece = pieces_[i].get();
        startPositions_.push_back(piece ? piece->GetTransform().GetLocalPos() : SD::Vec3());
        startRotations_.push_back(piece ? SD::Quaternion(piece->GetTransform().GetOrient()) : SD::Quaternion());
        targetPositions_.push_back(SD::Vec3(offsets[i], 0.0f, 0.0f));
        targetRotations_.push_back(upright);
    }
}

// Where each piece stands in the world, one line per piece, while the level editor is on (it
// holds the game in the developer pause): a developer's reading, never over the player's flight.
void TallTombstoneLogic::ShowPiecePositions(SD::GameObject* const* pieces) {
    SD::Input_* input = SD::Input_::GetInstance();
    Aperture::Graphics_* graphics = Aperture::Graphics_::Peek();
    if (!input || !input->GetDevKeysEnabled() || SD::GetCurrentPlayState() != SD::kPlayStateDevPause || !graphics)
        return;
    for (int i = 0; i < kPieces; ++i) {
        if (!pieces[i]) continue;
        const SD::Vec3 at = pieces[i]->GetTransform().GetPos();
        // Piece 2's line goes at y = 300 + 2 × 18 = 336.
        graphics->DrawDebugText(kDebugTextX, kDebugTextY + i * kDebugTextRow, "%d pos: %f, %f, %f", i, at.x, at.y,
                                at.z);
    }
}

void TallTombstoneLogic::VUpdate(float dt) {
    SD::GameObject* owner = GetOwner();
    if (!owner) return;
    if (pieces_.size() < kPieces) GatherPieces();
    // With fewer than four children nothing happens this update; they are looked for again on the
    // next.
    if (pieces_.size() < kPieces) return;
    SD::GameObject* player = FindPlayer();
    SD::GameObject* pieces[kPieces];
    for (int i = 0; i < kPieces; ++i) pieces[i] = pieces_[i].get();
    ShowPiecePositions(pieces);
    // Distances are compared squared: 200000 is about 447 units and 100000 about 316. Without a
    // player d2 is 0, but every stage change also needs the player.
    const float d2 = player ? (player->GetTransform().GetPos() - owner->GetTransform().GetPos()).LengthSq() : 0.0f;
    switch (stage_) {
        case 0:
            Record();
            stage_ = 1;
            break;
        case 1:
            if (player && d2 < kShakeDistance) {
                timer_ = 0.0f;
                duration_ = kAssembleSeconds;
                stage_ = 2;
            }
            break;
        case 2:
            if (soundPending_) {
                if (auto* phantom = static_cast<SD::Phantom*>(owner->GetComponent(SD::CID_Phantom))) phantom->Play();
                // Nothing here sets the flag again, so the sound plays only on the first entry
                // into stage 2.
                soundPending_ = false;
            }
            // On about half the frames, each piece turns by a random angle of up to π/100 radians
            // either way. All pieces turn about local X first, then all about Y, then all about Z.
            if (platform::crt_rand() % 2 == 0) {
                for (SD::GameObject* piece : pieces)
                    if (piece) piece->GetTransform().RotateLocalXRad(SD::RandomFloat(-kShake, kShake));
                for (SD::GameObject* piece : pieces)
                    if (piece) piece->GetTransform().RotateLocalYRad(SD::RandomFloat(-kShake, kShake));
                for (SD::GameObject* piece : pieces)
                    if (piece) piece->GetTransform().RotateLocalZRad(SD::RandomFloat(-kShake, kShake));
            }
            if (player && d2 < kAssembleDistance) {
                timer_ = 0.0f;
                duration_ = kAssembleSeconds;
                stage_ = 3;
            }
            break;
        case 3: {
            // The last frame may pass the end: the pieces stop in their row, not beyond it.
            const float t = std::min(timer_ / duration_, 1.0f);
            for (int i = 0; i < kPieces; ++i) {
                if (!pieces[i]) continue;
                SD::Transform& transform = pieces[i]->GetTransform();
                transform.SetPos(startPositions_[i] * (1.0f - t) + targetPositions_[i] * t);
                transform.SetOrient(SD::Quaternion::Slerp(startRotations_[i], targetRotations_[i], t).ToMatrix());
            }
            // The end is checked before the timer advances. With dt 1, the frame at timer 5
            // reaches t = 1 and the timer becomes 6. The next frame sets the row again and moves
            // to stage 4.
            if (timer_ > duration_) stage_ = 4;
            timer_ += dt;
            break;
        }
        default:
            break;
    }
}

}  // namespace QV
