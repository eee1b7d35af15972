#pragma once
// The part the menu widgets share: they join the collector of their parent object while
// registered, and call global script functions with their owner and the frame time.
#include <string>

#include "engine/Component.h"

namespace QV {

class HudWidget : public SD::Component {
public:
    void VRegister() override;
    void VUnregister() override;

protected:
    // Calls the global script function `name`, which the widget's `field` names, with (owner,
    // dt); an empty name calls nothing, and a name the widget scripts do not define is told once
    // (naming the scripts, the object and the field) and not called.
    void CallScript(const std::string& name, const char* field, float dt) const;
    // True when the widget scripts define `name` (or it is empty); told as above otherwise.
    bool CheckScript(const std::string& name, const char* field) const;
};

}  // namespace QV
