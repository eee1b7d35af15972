#pragma once
// A pointer from one component to another that the other knows of: the named one keeps the list
// of those that name it, so that whichever of the two goes first can clear the other's side
// (a Body and the Collider it moves).
#include <algorithm>
#include <vector>

namespace Gedankenexperiment {

// Points `name`, a member of `namer`, at `to` (or nothing), moving `namer` from the list kept by
// the one it named before to the list kept by `to`.
template <class Namer, class Named>
void NameOther(Namer* namer, Named*& name, Named* to, std::vector<Namer*> Named::*namers) {
    if (name == to) return;
    if (name) {
        std::vector<Namer*>& list = name->*namers;
        list.erase(std::find(list.begin(), list.end(), namer));
    }
    name = to;
    if (name) (name->*namers).push_back(namer);
}

}  // namespace Gedankenexperiment
