/*
 * A menu collector keeps a list of widget components and a focus index that the up, down, left and
 * right actions move, with wrapping or clamping. Each update first drops resolution buttons the
 * display does not offer, then moves the focus. It then places the pulsing frame on the focused
 * widget and steps each widget by its component ID, telling it whether it has the focus. Focus
 * moves post the menu sound and restart the pulse so the frame starts bright at its new place.
 */
#include "game/hud/HudCollector.h"

#include <algorithm>

#include "core/EngineCore.h"
#include "core/Logger.h"
#include "engine/Factory.h"
#include "engine/GameObject.h"
#include "engine/IStream.h"
#include "engine/Transform.h"
#include "game/hud/Button.h"
#include "game/hud/CheckBox.h"
#include "game/hud/HudSprites.h"
#include "game/hud/HudSystem.h"
#include "game/hud/Slider.h"
#include "game/world/AudioLogic.h"
#include "graphics/Graphics.h"
#include "graphics/components/Sprite.h"

namespace QV {
namespace {

// Length of one sweep between full brightness and kDimmest; down and back up takes 1.5 s.
constexpr double kPulseSeconds = 0.75;
// Drawn over the widget it frames.
constexpr float kFrameDepth = 0.05f;

bool Triggered(const char* action) { return HudSystem::MenuKeyTriggered(action); }

// Shared by every collector, so the missing-frame warning appears once per process.
bool g_frameMissingReported = false;

}  // namespace

// Null when the widget has no owner, the owner has no parent, or the parent has no HudCollector.
HudCollector* ParentCollector(const SD::Component& widget) {
    SD::GameObject* owner = widget.GetOwner();
    SD::GameObject* parent = owner ? owner->GetParent() : nullptr;
    return parent ? static_cast<HudCollector*>(parent->GetComponent(SD::CID_HudCollector)) : nullptr;
}

void HudCollector::VInitialize(bool) { RestartPulse(); }

// Starts at 1.0 and falls to kDimmest (0.6) over kPulseSeconds.
void HudCollector::RestartPulse() { pulse_.Start(1.0f, kDimmest, kPulseSeconds); }

float HudCollector::AdvancePulse() {
    if (pulse_.IsComplete()) pulse_.Reverse();
    return pulse_.GetValue();
}

void HudCollector::VSerialize(SD::IStream& stream, int version) {
    // Any version other than 0 or 1 reads nothing and keeps the defaults; only version 1 holds
    // resCollector, so version 0 data leaves it false.
    if (version != 0 && version != 1) return;
    if (version == 1) stream.Serialize(resCollector, "Res Collector", "Boolean");
    stream.Serialize(startingIndex, "Starting index", "Integer");
    stream.Serialize(wrapping, "Wrapping?", "Boolean");
    stream.Serialize(animateWhilePaused, "Animate while paused?", "Boolean");
    stream.Serialize(leftRightSupport, "Left/Right Support", "Boolean");
}

void HudCollector::VRegister() {
    // The focus returns to startingIndex on each registration, unchecked; Update wraps or clamps
    // it before use.
    current_ = startingIndex;
    if (HudSystem* hud = HudSystem::GetInstance()) hud->RegisterCollector(this);
}

void HudCollector::VUnregister() {
    if (HudSystem* hud = HudSystem::GetInstance()) hud->UnregisterCollector(this);
}

// Removes the first match only; current_ is left as is and fixed by the next Update.
void HudCollector::RemoveItem(SD::Component* widget) {
    auto found = std::find(items_.begin(), items_.end(), widget);
    if (found != items_.end()) items_.erase(found);
}

// A button whose blueprint names a resolution the graphics do not offer is turned off in its
// current play state, e.g. a "Hud/Res_<w>x<h>" entry the display lacks.
void HudCollector::DropUnofferedResolutions() {
    const Aperture::Graphics_* graphics = Aperture::Graphics_::Peek();
    for (size_t i = 0; i < items_.size();) {
        SD::Component* item = items_[i];
        uint32_t width = 0, height = 0;
        SD::GameObject* owner = item->GetOwner();
        SD::Component* button = owner ? owner->GetComponent(SD::CID_Button) : nullptr;
        const bool resolution = owner && HudSystem::ParseResolution(owner->GetBlueprintName(), &width, &height);
        if (button && resolution && graphics && !graphics->OffersResolution(width, height)) {
            const size_t before = items_.size();
            button->SetActiveIn(button->GetPlayState(), false);
            button->ApplyPlayState(button->GetPlayState());
            // Unregistering removes it; should it stay, step past it rather than loop on it.
            if (items_.size() < before) continue;
        }
        ++i;
    }
    // Cleared even when there are no graphics, so the check runs on one update only.
    resCollector = false;
}

void HudCollector::FrameTheFocus() {
    SD::GameObject* owner = GetOwner();
    // Needs current_ to be a valid index, which Update ensures before calling.
    SD::GameObject* focused = items_[current_]->GetOwner();
    SD::GameObject* frame = frame_.get();
    // Creation is retried on every update while no frame exists.
    if (!frame && owner) {
        SD::Factory_* factory = SD::Factory_::GetInstance();
        frame = factory ? factory->CreateObject(kFocusFrame, nullptr) : nullptr;
        if (!frame) {
            if (!g_frameMissingReported)
                SD_WARNING(Debug::kLogData, "HUD blueprint [%s] is missing: menus show no frame around their focus.",
                           kFocusFrame);
            g_frameMissingReported = true;
            return;
        }
        owner->AttachChild(frame);
        frame->Initialize(false);
        frame_ = frame->GetHandle();
    }
    if (!frame || !focused) return;
    const SD::Transform& at = focused->GetTransform();
    // Raised by kFrameDepth on the z axis.
    frame->GetTransform().SetPos(at.GetLocalPos() + SD::Vec3(0.0f, 0.0f, kFrameDepth));
    // Screen sprites' scales are shares of the reference screen's width and height.
    const SD::Vec3 margin(2.0f * kFrameMargin / Aperture::UISprite::kReferenceWidth,
                          2.0f * kFrameMargin / Aperture::UISprite::kReferenceHeight, 0.0f);
    frame->GetTransform().SetScale(at.GetScale() + margin);
    // Equal red, green and blue values give a grey between 0.6 and 1.0.
    const float brightness = AdvancePulse();
    SetSpriteColor(frame, brightness, brightness, brightness);
}

void HudCollector::Update(float dt) {
    if (items_.empty()) return;
    if (resCollector) DropUnofferedResolutions();
    // Dropping may have removed every item.
    if (items_.empty()) return;

    const int count = static_cast<int>(items_.size());
    const int prev = current_;
    int index = current_;
    // Up and Down in the same frame cancel out.
    if (Triggered("HS_Up")) --index;
    if (Triggered("HS_Down")) ++index;
    // The prev range check guards against a focus left past the end by RemoveItem or
    // startingIndex.
    if (leftRightSupport && prev >= 0 && prev < count && items_[prev]->GetID() != SD::CID_Slider) {
        if (Triggered("HS_Left")) --index;
        if (Triggered("HS_Right")) ++index;
    }
    // Tested before wrapping or clamping, so pressing Up at index 0 without wrapping still plays
    // the sound and restarts the pulse.
    if (index != prev) {
        AudioLogic_::PostEvent("Play_FireflyMainMenu", nullptr);
        RestartPulse();
    }
    if (wrapping) {
        // One step of arithmetic: a starting index from data may lie far below zero.
        index = (index % count + count) % count;
    } else {
        // With count 4, -1 becomes 0 and 4 becomes 3.
        index = std::clamp(index, 0, count - 1);
    }
    current_ = index;

    FrameTheFocus();

    const SD::Core* core = SD::Core::GetInstance();
    // Uses the core's frame time in place of dt when set, falling back to dt without a core.
    const float step = animateWhilePaused && core ? static_cast<float>(core->GetFrameTime()) : dt;
    // A callback may open or close HUDs and so change the items: walk a copy.
    const std::vector<SD::Component*> items = items_;
    for (size_t i = 0; i < items.size(); ++i) {
        if (std::find(items_.begin(), items_.end(), items[i]) == items_.end()) continue;
        const bool focused = static_cast<int>(i) == current_;
        // The static_casts rely on each ID matching its class; other IDs are not stepped.
        switch (items[i]->GetID()) {
            case SD::CID_Button:
                static_cast<Button*>(items[i])->Step(focused, step);
                break;
            case SD::CID_CheckBox:
                static_cast<CheckBox*>(items[i])->Step(focused, step);
                break;
            case SD::CID_Slider:
                static_cast<Slider*>(items[i])->Step(focused, step);
                break;
            default:
                break;
        }
    }
}

}  // namespace QV
