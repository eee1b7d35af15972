// The factory as a system: start-up, shutdown, play-state changes, and saving objects.
#include "core/MessageSystem.h"
#include "core/RunFailures.h"
#include "core/SharedString.h"
#include "engine/ChangeActiveState.h"
#include "engine/DataFileScope.h"
#include "engine/Factory.h"
#include "engine/GameObject.h"
#include "engine/SuperialDataMap.h"
#include "engine/SuperialValue.h"
#include "engine/TextFileDataStream.h"

namespace SD {

void Factory_::Initialize() {
    // The flag keeps a second Initialize from registering the handler twice; Shutdown clears it so
    // a later Initialize registers again.
    if (!handlerRegistered_) {
        Message_System::GetInstance()->RegisterHandler(MessageIds::ChangeActiveState, this,
                                                       &Factory_::OnChangeActiveState);
        handlerRegistered_ = true;
    }
    if (!objectManifest_.empty()) {
        std::vector<std::string> files;
        std::string why;
        // nameFlag false leaves `files` as the manifest's file entries instead of replacing them
        // with blueprint names; `why` receives the text of any damaged lines.
        LoadObjectManifest(objectManifest_, &files, false, &why);
        // Every object of the game comes through this manifest, so it is needed whole: a line of
        // it not read may have listed any of them. Its own lines have said why.
        if (files.empty() || !why.empty()) {
            // For a manifest that reads but lists nothing, the note reads "<manifest> lists no
            // files (<setting>)".
            NoteNeededDataUnread(objectManifest_ + " " + (why.empty() ? std::string("lists no files") : why) + " (" +
                                 manifestSetting_ + ")");
        }
    }
}

void Factory_::Shutdown() {
    if (handlerRegistered_) {
        Message_System::GetInstance()->RemoveHandlerOf(MessageIds::ChangeActiveState, this);
        handlerRegistered_ = false;
    }
    // Blueprint trees are freed before the pooled objects are destroyed.
    FreeBlueprints();
    DestroyAllGameObjects();
}

void Factory_::OnChangeActiveState(IMessage* message) {
    if (!message || message->GetType() != MessageIds::ChangeActiveState) return;
    // The new state is passed on as a plain number to every occupied pool slot; empty slots are
    // skipped.
    const uint32_t state = static_cast<uint32_t>(static_cast<ChangeActiveState*>(message)->newState);
    for (const ObjectPool::Slot& slot : pool_.GetSlots()) {
        if (slot.object) slot.object->ChangeActiveState(state);
    }
}

// Copies the shared string and forwards to the std::string overload.
GameObject* Factory_::GetGameObject(const SharedString& name) const { return GetGameObject(std::string(name.c_str())); }

bool Factory_::SaveObject(GameObject* object, const char* name) {
    if (!object || !name) return false;
    // For example, objectPath_ "Objects", name "Car" and format "xml" give "Objects/Car.xml".
    const std::string path = objectPath_ + "/" + name + "." + objectOutFormat_;
    if (objectOutFormat_ == "xml") {
        DataFileScope writing(path);
        SuperialDataMap map;
        SuperialValue* top = map.Top();
        top->SetTypeName("GameObjectBlueprints");
        const std::string blueprintName = object->GetBlueprintName();
        // The blueprint name is swapped only while writing, so SaveAsBlueprint names the node
        // after the saved file; the object's own name is restored afterwards.
        object->SetBlueprintName(name);
        GameObject::SaveAsBlueprint(SuperialValue::AppendChild(top, kSuperialObject), object);
        object->SetBlueprintName(blueprintName);
        // A write count of 0 is failure, as in WriteBlueprint.
        return SuperialDataMap::WriteToFile(path.c_str(), map) > 0;
    }
    Data::TextFileDataStream stream;
    // Any other format is written as component text, in the layout that ReadObjectText reads back.
    if (!stream.openFile(path.c_str(), "wt")) return false;
    WriteObjectText(object, stream);
    return stream.close();
}

}  // namespace SD
