#pragma once
// Creators make and destroy the components of one class; the factory keeps one per class.
#include <type_traits>

#include "engine/Component.h"
#include "engine/UpdateComponent.h"

namespace SD {

class IComponentCreator {
public:
    virtual ~IComponentCreator() = default;
    virtual Component* Create() = 0;
    virtual void Destroy(Component* component) = 0;
};

template <class T>
class ComponentCreator : public IComponentCreator {
public:
    // An update component made here is exactly a T, so the frame may update it through T's run.
    Component* Create() override {
        T* component = new T();
        if constexpr (std::is_base_of_v<IUpdateComponent, T>) component->updateRun_ = &UpdateRunOf<T>;
        return component;
    }
    void Destroy(Component* component) override { delete component; }
};

}  // namespace SD
