#pragma once
// The in-game level editor: while switched on it pauses play, shows its own cameras, a 3D
// cursor and two tweak bars, and lets the user create objects from blueprint templates at the
// cursor, select, move, turn and delete them, group them, record splines, and save and load
// the level's object layers and the player's spawn point.
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/DueSaves.h"
#include "core/SharedString.h"
#include "core/System.h"
#include "core/Vector.h"
#include "engine/GameObjectHandle.h"
#include "game/editor/CtrlCombinations.h"
#include "platform/TestProbe.h"
#include "runtime/InputBindingSet.h"

namespace platform::tweak {
class Bar;
}

namespace SD {
class Component;
class GameObject;
class IMessage;
class SuperialDataMap;
class SuperialValue;
class Transform;
}  // namespace SD

namespace QV {

enum EditMode : uint32_t { kModeMain = 0, kModeObjectEdit = 1, kModeGroup = 2, kModeSpline = 3 };

struct LevelObjectRecord {
    SD::GameObjectHandle handle;
    SD::SharedString label;  // the object's button on 'Level Objects'
    bool removed = false;    // its button was already taken off
    // The object's entry in the level file it was loaded from (once the level is saved, in what
    // that save wrote), null for an object the editor placed and the level has not saved since. A
    // save writes the entry back as it stands unless the designer changed the object, so what the
    // world's logic moves, spawns or destroys while it runs never creeps into the file.
    // An entry the level could not make an object of (its blueprint is unknown, or its layer's
    // name came twice) has no object and no button, and every save keeps it too.
    const SD::SuperialValue* entry = nullptr;
    bool deleted = false;  // the editor deleted the object: saves leave it out
    // The designer changed the object since it was loaded or the level last saved: its keys moved
    // or turned it while it was edited, or its bar wrote a value into it. A save writes it as it
    // stands. Selecting it changes nothing, nor does what the world does to it meanwhile.
    bool changed = false;
};

using LevelObjectRecords = std::vector<LevelObjectRecord>;

// A file of a level as an editor last read or wrote it: its text, or why it had none ("is
// missing").
struct LevelFileSeen {
    std::string text;
    std::string why;
    bool operator!=(const LevelFileSeen& other) const { return text != other.text || why != other.why; }
};

struct LevelFilesSeen {
    LevelFileSeen data;     // "LevelData.ld"
    LevelFileSeen objects;  // "objects.xml"
};

struct DebugText {
    int x;
    int y;
    std::string text;
};

class LevelEditor : public SD::ISystem {
public:
    static constexpr const char* kLevelsFolder = "../Assets/Levels/";
    static constexpr const char* kTemplatePath = "../Assets/Levels/template.xml";
    static constexpr const char* kDefaultLevelName = "DefaultLevelName";
    // Why a level the editor holds but never loaded is not saved.
    static constexpr const char* kNothingLoaded = "it is not loaded here (Ctrl+O loads it)";
    static constexpr size_t kTemplatePrefixLength = 16;  // "ObjectTemplates/"
    static constexpr size_t kMaxSplinePoints = 1000;
    static constexpr float kNoticeSeconds = 3.0f;  // how long a save or reload is told on screen
    // Said when Ctrl+O would drop unsaved changes; a second Ctrl+O while it stands reloads.
    static constexpr const char* kReloadQuestion = "Unsaved changes: Ctrl+O again drops them, Ctrl+S saves them";
    // Ends what Ctrl+S says when saving would lose something (another writer's save of the level,
    // a designer's comments); a second Ctrl+S while it stands saves all the same.
    static constexpr const char* kSaveAgain = ": Ctrl+S again saves anyway";
    // Ends what Ctrl+T says when writing the templates back would lose something (a blueprint
    // file changed on disk since the game read it, a designer's comment in one, a field of a
    // template no component reads); a second Ctrl+T while it stands writes all the same.
    static constexpr const char* kWriteAgain = ": Ctrl+T again writes anyway";
    static constexpr float kLongestNoticeStep = 0.1f;
    // The selection marker's sphere is this much wider than the edited object's box, and never
    // narrower than kSmallestMark, so a small object is still seen marked.
    static constexpr float kMarkMargin = 1.15f;
    static constexpr float kSmallestMark = 1.0f;

    // The one instance; null before construction and after destruction.
    static LevelEditor* GetInstance();

    LevelEditor();
    ~LevelEditor() override;
    LevelEditor(const LevelEditor&) = delete;
    LevelEditor& operator=(const LevelEditor&) = delete;

    const char* GetName() const override { return "LevelEditor"; }
    // "LevelManifest" and "AutoSaveDuration" of section "LevelEditor".
    void ReadConfig(SD::ConfigFile& config) override;
    void Initialize() override;
    void Shutdown() override;
    void Update(float dt) override;

    // Creates the editor's cameras and cursor, its two bars and its template list; called by
    // the loading state once per level load.
    void Setup();
    void SetActive(bool on);
    bool IsActive() const { return active_; }
    void Reset();
    void ClearLevel();

    // The cursor's body reports what it touches this frame.
    void OnCursorContact(SD::GameObject* other);
    void OnFileDrop(SD::IMessage* message);

    // Level files (see LevelEditorFiles.cpp). Names are refused when they would leave the
    // levels folder: empty, absolute, with "." or ".." parts, or with control characters.
    // A save writes the level the editor holds: what was loaded and what was placed. The level
    // named last is the one held; while it could not be loaded (or the state that loaded it was
    // left) saving it is refused, so that nothing is written over a level the editor never read.
    bool SaveLevel(const char* name);
    // Reads the level whole before anything is changed. A level that is not there (neither of its
    // files) is new: the editor holds it empty, and its next save makes it. A level that is there
    // but cannot be read is held unloaded: a reload of the level being edited leaves it as it
    // was, another level lets go of it; either way saving it is refused until a load succeeds.
    bool LoadLevel(const char* name);
    // A level one of the game's states is made of: a load that fails is noted as data the game
    // needed and could not read (SD::NoteNeededDataUnread), naming the file and why.
    bool LoadGameLevel(const char* name);
    void AutoSave(float frameTime);
    static bool IsAcceptableLevelName(const std::string& name);
    // The levels in the levels folder (each a folder holding "objects.xml"), sorted by name.
    static std::vector<std::string> LevelNames();

    void SelectObject(SD::GameObject* object);
    // Puts the object at the cursor and edits it; with records it is also initialised, listed
    // and given a button under `layer`. Returns the object.
    SD::GameObject* PlaceObject(SD::Transform* cursor, SD::GameObject* object, LevelObjectRecords* records,
                                const std::string& layer);
    // Null when the current mode places nothing.
    SD::GameObject* PlaceInCurrentMode(SD::GameObject* object);
    void CycleCamera(int step);
    void PushMode(EditMode mode);
    void PopMode();
    void SetMenusVisible(bool visible);
    void PruneObjectList(LevelObjectRecords& records);
    // Makes an object of every template and writes it back as its blueprint (Ctrl + T, once it
    // asked where that would lose something), so the template files hold every field the
    // components have now, each with its default where the file had none. Returns how many were
    // written.
    size_t RewriteTemplates();

    // The cameras: slot 0 the main editor camera, 1 the 3D camera, 2 the running state's. C
    // cycles through them and then the level's map camera, its fourth stop.
    static constexpr uint32_t kMapCameraStop = 3;
    void SetCameraSlot(uint32_t slot, SD::Component* camera);
    SD::Component* GetCameraSlot(uint32_t slot) const;
    void SetReturnCamera(SD::Component* camera) { SetCameraSlot(2, camera); }

    EditMode GetMode() const { return mode_; }
    uint32_t GetCameraSlotIndex() const { return cameraSlotIndex_; }
    bool IsSetupDone() const { return setupDone_; }
    const SD::Vec3& GetPlayerSpawnPos() const { return spawnPosition_; }
    const SD::Vec3& GetPlayerSpawnAngles() const { return spawnAngles_; }
    // The bar of the group or spline mode; null when none is open.
    platform::tweak::Bar* GetModeBar() const;
    // The keys Ctrl combinations hold, which move nothing meanwhile.
    const CtrlCombinations& GetCtrlCombinations() const { return combinations_; }

private:
    friend struct platform::TestProbe<LevelEditor>;

    struct CameraSlot {
        SD::Component* camera = nullptr;
        SD::GameObjectHandle owner;
    };

    // LevelEditor.cpp
    void UpdateMainMode();
    void UpdateObjectEditMode(float frameTime);
    // The map camera panned and zoomed, or the cursor camera's distance changed, by the keys of
    // the one looked through.
    void UpdateCameraKeys(float frameTime);
    // Puts the selection marker ("LE_Selection") round the edited object, or shrinks it to
    // nothing while no object is edited; the cursor shrinks to nothing while one is.
    void MarkSelection();
    // The object `moved` (collider and position) to where the collider of `target` is.
    void MoveOnto(SD::GameObject* moved, SD::GameObject* target);
    void UpdatePlayerKeys();
    // Tab, Ctrl+S, Ctrl+O, Ctrl+F and Ctrl+T, and the notice of what the last of those did.
    void UpdateBarKeys(float frameTime);
    void Notify(const std::string& text);
    // The question is on screen: the last thing said, and still standing.
    bool Asked(const std::string& question) const;
    // Whether a write that would lose `lost` (short words, empty for nothing) goes ahead: at once
    // when nothing is lost, or when the key came again while the question (`lost` + `again`)
    // stands; otherwise the question is said beside the mode, `told` goes to the log, and no.
    bool MayWrite(const std::string& lost, const char* again, const std::string& told);
    // Ctrl+T: the templates written back to their blueprint files, but first asked where writing
    // them would lose something.
    void WriteTemplatesBack();
    // Ctrl+O: the level loaded again over itself.
    bool ReloadLevel(const std::string& level);
    void CountNoticeDown(float frameTime);
    // Next, previous, the template text and creation; the new object or null.
    SD::GameObject* UpdateTemplateChoice();
    void DrawText(int x, int y, const std::string& text);
    void ActivateCamera(uint32_t slot);
    // The camera of a stop of the cycle: a slot's, or the map camera.
    SD::Component* CameraAt(uint32_t stop) const;
    float FrameTime(float dt) const;
    int WindowWidth() const;
    int WindowHeight() const;

    // LevelEditorBars.cpp
    static platform::tweak::Bar* TemplatesBar();
    static platform::tweak::Bar* ObjectsBar();
    void CreateBars();
    void LoadTemplates();
    void AddObjectButton(const LevelObjectRecord& record, const std::string& layer, size_t number);
    void UpdateGroupMode();
    void UpdateSplineMode();
    void CloseModeBar();
    void CommitSpline();
    LevelObjectRecords& GroupRecords(const std::string& name);
    // Spawn settings of the group bar on a new object's spawn logic, through its reflection.
    void ApplySpawnSettings(SD::GameObject* object);
    // Gives the object the group (and spawn logic when asked for) and places it in the group.
    SD::GameObject* PlaceInGroup(SD::GameObject* object, const std::string& name);
    static void OnTemplateButton(void* clientData);
    static void OnObjectButton(void* clientData);

    // LevelEditorFiles.cpp
    // Lists the objects a layer of the file made, each with its entry (`entries` is the layer's
    // "GameObjects" node, null for a layer the save does not write). The entries it made no
    // object of are kept as records without one; returns how many there were.
    size_t AddLoadedLayer(const std::string& layer, const std::vector<SD::GameObjectHandle>& handles,
                          const SD::SuperialValue* entries, LevelObjectRecords& records);
    // The record of a level object of the main layer or a group; null for any other object.
    LevelObjectRecord* FindRecord(const SD::GameObject* object);
    // The designer changed the object (a level object: others are not saved), which is now unsaved.
    void NoteChanged(SD::GameObject* object);
    // The objects the tweak bars wrote into since this was last done, noted as changed.
    void TakeBarEdits();
    // Unsaved changes: placements, deletions and the designer's changes of objects.
    bool HasUnsavedChanges() const { return unsaved_; }
    // As the running state is left, unsaved changes are kept (KeepUnsaved) and the editor lets go
    // of the level, whose objects go with the state.
    void KeepUnsavedOnLeaving();
    // Unsaved changes go into a copy of the level in a time-stamped sub-folder (as an autosave
    // does), said on screen and in the log with where; `how` says what ended the editing ("was
    // left", "was closed"). A copy that cannot be written is noted as lost for the run's end.
    void KeepUnsaved(const char* how);
    // A copy of the level held, in a sub-folder of its own as autosaves and kept changes are: the
    // copy's level name ("World_v6/save_..."), or empty with why not (no folder is left then).
    std::string SaveCopy(std::string& why);
    // Ctrl+S: the level held saved, but first asked where saving it would lose something.
    void SaveHeldLevel(const std::string& level);
    // What replacing the level's files would lose: their changes on disk since this editor read or
    // wrote them (another editor's save), and what of them the save does not write back (a
    // designer's comments, a field nothing reads of an object it writes afresh, a line after the
    // spawn point). The first of them in words short enough to stand whole beside the mode
    // ("objects.xml changed on disk", "objects.xml line 3 would be dropped"), empty when nothing;
    // `why` gets all of them in full, naming the files, for the log.
    std::string WhatSavingWouldLose(const std::string& level, std::string& why) const;
    // What writing the templates back would lose of their blueprint files, as WhatSavingWouldLose
    // tells it of the level's: their changes on disk since the game read them, and what of them
    // the write does not keep (a comment, and what the object each template is written from does
    // not hold of its blueprint: a field no component reads, a component of a kind not made).
    std::string WhatRewritingWouldLose(std::string& why) const;
    // Empties the records, the object list and its buttons; the objects are left as they are.
    void DropRecords();

    SD::InputBindingSet bindings_;
    CtrlCombinations combinations_;
    bool setupDone_ = false;
    uint32_t cameraSlotIndex_ = 0;
    EditMode mode_ = kModeMain;
    bool active_ = false;
    float autoSaveCountdown_ = 0.0f;
    float autoSaveDuration_ = 300.0f;
    std::vector<EditMode> modeStack_;
    CameraSlot cameras_[3];
    std::string manifestPath_;
    std::string levelName_ = kDefaultLevelName;
    std::vector<std::string> templates_;
    uint32_t templateIndex_ = 0;
    LevelObjectRecords mainRecords_;
    // Objects of a loaded level that came from the template's layers: listed and selectable,
    // but not saved again (the template's layers are copied by every save).
    LevelObjectRecords templateRecords_;
    // Groups in the order they were first used: saved layers follow it.
    std::vector<std::pair<std::string, LevelObjectRecords>> groups_;
    // The objects file of the loaded level, which the records' entries point into.
    std::unique_ptr<SD::SuperialDataMap> loadedObjects_;
    std::vector<SD::GameObjectHandle> objectHandles_;
    uint32_t buttonCounter_ = 0;
    SD::GameObjectHandle selected_;
    SD::GameObjectHandle touched_;
    SD::Vec3 savedAmbient_;
    int32_t savedPlayState_ = 0;
    SD::Vec3 spawnPosition_;
    SD::Vec3 spawnAngles_;
    // The cursor's size as its blueprint made it, given back when an object's editing ends.
    SD::Vec3 cursorScale_{1.0f, 1.0f, 1.0f};
    // The bars are looked up by name whenever they are used, so a bar deleted elsewhere (the
    // tweak system deletes every bar at shutdown) is never used through a stale pointer.
    std::string modeBarName_;
    char* nameText_ = nullptr;  // allocated by the tweak bars' copy function
    float firstFloat_ = 0.0f;
    float secondFloat_ = 0.0f;
    char* actionName_ = nullptr;
    bool addsSpawnLogic_ = false;
    bool menusVisible_ = false;
    std::vector<SD::Vec3> splinePoints_;
    std::vector<SD::Vec3> redoPoints_;
    std::vector<double> splineTimes_;
    std::vector<double> redoTimes_;
    std::vector<DebugText> debugText_;
    // What the last save, reload or template rewrite did, shown beside the mode for a while.
    std::string notice_;
    float noticeSeconds_ = 0.0f;
    bool fileDropRegistered_ = false;
    // Why the last LoadLevel failed: the file and what is wrong with it, for the notice; and
    // whether LoadLevel told already that the level cannot be loaded.
    std::string loadFailure_;
    bool loadFailureTold_ = false;
    // Why the level named levelName_ may not be saved (it did not load, or is not loaded here);
    // empty while it may. And why the last SaveLevel failed, for the notice.
    std::string saveRefusal_;
    std::string saveFailure_;
    bool unsaved_ = false;
    // The unsaved changes as a run cut short names them lost; kept each frame.
    SD::DueSave unsavedDue_;
    // The running state's leaving was already looked at.
    bool leavingNoted_ = false;
    // The held level's files as this editor last read or wrote them.
    LevelFilesSeen filesSeen_;
};

}  // namespace QV
