#pragma once
// What a node's instance limit weighs: the instances counted against it, all game objects together
// (a global limit) or per game object, an entry living while its object has any.
#include <cstdint>
#include <vector>

namespace SX {

class CSxRegisteredObj;

class CSxNodeLimiter {
public:
    // One more instance counted; the count it now weighs.
    uint32_t Add(CSxRegisteredObj* gameObj, bool global);
    // One instance fewer (never below 0).
    void Remove(CSxRegisteredObj* gameObj, bool global);
    // The instances counted: for the game object, or all of them for a global limit.
    uint32_t Counted(CSxRegisteredObj* gameObj, bool global) const;

private:
    struct ObjectCount {
        CSxRegisteredObj* gameObj;
        uint32_t playCount;
    };
    uint32_t m_globalCount = 0;
    std::vector<ObjectCount> m_objectCounts;
};

}  // namespace SX
