#pragma once
// What keeps values for game objects by their registration, the nodes of the hierarchy among
// them: a registered object that goes tells each holder it touched, found by ID in the object
// index, so that no value outlives its object.
namespace SX {

class CSxRegisteredObj;

class ISxObjectValueHolder {
public:
    // The game object is going: its values go with it.
    virtual void UnregisterGameObject(CSxRegisteredObj* gameObj) = 0;

protected:
    ~ISxObjectValueHolder() = default;
};

}  // namespace SX
