#pragma once
// What tests read of the level editor: whether its lists show, the object selected and what the
// cursor touched last, the level's name, the templates and the one chosen, the records of the
// main list, the groups and objects placed, the autosave's timing, the spline being drawn and the
// debug text of the last update.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/Vector.h"
#include "engine/GameObject.h"
#include "game/editor/LevelEditor.h"
#include "platform/TestProbe.h"

template <>
struct platform::TestProbe<QV::LevelEditor> {
    static bool AreMenusVisible(const QV::LevelEditor& e) { return e.menusVisible_; }
    static SD::GameObject* SelectedObject(const QV::LevelEditor& e) { return e.selected_.get(); }
    static SD::GameObject* Touched(const QV::LevelEditor& e) { return e.touched_.get(); }
    static const std::string& LevelName(const QV::LevelEditor& e) { return e.levelName_; }
    // Why the last LoadLevel failed: the file and what is wrong with it.
    static const std::string& LoadFailure(const QV::LevelEditor& e) { return e.loadFailure_; }
    static const std::vector<std::string>& Templates(const QV::LevelEditor& e) { return e.templates_; }
    static uint32_t TemplateIndex(const QV::LevelEditor& e) { return e.templateIndex_; }
    static const QV::LevelObjectRecords& MainRecords(const QV::LevelEditor& e) { return e.mainRecords_; }
    static const std::vector<std::pair<std::string, QV::LevelObjectRecords>>& Groups(const QV::LevelEditor& e) {
        return e.groups_;
    }
    static const std::vector<SD::GameObjectHandle>& ObjectHandles(const QV::LevelEditor& e) { return e.objectHandles_; }
    static float AutoSaveDuration(const QV::LevelEditor& e) { return e.autoSaveDuration_; }
    static float AutoSaveCountdown(const QV::LevelEditor& e) { return e.autoSaveCountdown_; }
    static const std::vector<SD::Vec3>& SplinePoints(const QV::LevelEditor& e) { return e.splinePoints_; }
    static const std::vector<double>& SplineTimes(const QV::LevelEditor& e) { return e.splineTimes_; }
    static const std::vector<QV::DebugText>& DebugText(const QV::LevelEditor& e) { return e.debugText_; }
};

namespace qvtest {
using LevelEditorProbe = platform::TestProbe<QV::LevelEditor>;
}  // namespace qvtest
