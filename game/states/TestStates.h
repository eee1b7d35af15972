#pragma once
// The developer states, reached through the configured starting level or from scripts: a
// two-object scene, the vehicle's parts under the level editor, the season test bed, and the
// graphics and logic test levels. Each leads back to the menu on ` or the pad's Back and says so
// on screen (DeveloperStateExit.h).
#include "engine/GameObjectHandle.h"
#include "engine/Level.h"
#include "game/states/DeveloperStateExit.h"
#include "runtime/InputBindingSet.h"

namespace QV {

class TestLevel : public SD::Level {
public:
    void Load() override;
    void Unload() override;
    void Update(float) override { StepBackToMenu("TestLevel"); }

    static const SD::GameObjectHandle& First() { return first_; }
    static const SD::GameObjectHandle& Second() { return second_; }

private:
    static SD::GameObjectHandle first_;
    static SD::GameObjectHandle second_;
    SD::InputBindingSet bindings_;
};

class BuildMode : public SD::Level {
public:
    void Load() override;
    void Unload() override;
    void Update(float) override { StepBackToMenu("BuildMode"); }

private:
    SD::InputBindingSet bindings_;
};

class SowlarTestBed : public SD::Level {
public:
    void Load() override { BindBackToMenu(bindings_); }
    void Unload() override { bindings_.UnbindAll(); }
    void Update(float) override { StepBackToMenu("SowlarTestBed"); }

private:
    SD::InputBindingSet bindings_;
};

class Graphics_Test : public SD::Level {
public:
    void Load() override;
    void Unload() override { bindings_.UnbindAll(); }
    void Update(float) override { StepBackToMenu("Graphics_Test"); }

private:
    SD::InputBindingSet bindings_;
};

class Logic_Test : public SD::Level {
public:
    void Load() override;
    void Unload() override { bindings_.UnbindAll(); }
    void Update(float) override { StepBackToMenu("Logic_Test"); }

private:
    SD::InputBindingSet bindings_;
};

}  // namespace QV
