/*
 * Builds and queries a quadtree of static colliders in the x–z plane. Build puts all colliders in
 * one root box, and Split cuts each crowded node into four, near the colliders' median or, when
 * that divides them badly, at the node's centre. A collider goes into every child its shape
 * overlaps, and after the build only leaves keep lists. Queries walk down, skip subtrees whose box
 * misses, and collect pointers to leaf lists, which stay valid until Build or Clear destroys the
 * nodes.
 */
#include "physics/AxisABoxTree.h"

#include <algorithm>
#include <cmath>

#include "engine/Transform.h"
#include "physics/Collider.h"
#include "physics/MeshData.h"
#include "physics/OverlapTests.h"

namespace Gedankenexperiment {
namespace {

// Counts the triangles of the mesh colliders in a list; other shapes add nothing.
size_t MeshLoad(const std::vector<Collider*>& colliders) {
    size_t load = 0;
    for (const Collider* c : colliders) {
        const Shape* shape = c->GetShape();
        if (shape && shape->GetType() == kShapeMesh) {
            const auto& mesh = static_cast<const Mesh&>(*shape);
            if (mesh.data) load += mesh.data->triangles.size();
        }
    }
    return load;
}

}  // namespace

bool NodeOverlaps(const AxisABoxNode& node, Collider& collider) {
    Shape* shape = collider.GetShape();
    if (!shape) return false;
    const OverlapTest test = GetOverlapTest(kShapeAAB, shape->GetType());
    // A missing shape or overlap test counts as no overlap, so such a collider enters no child.
    return test && test(const_cast<AxisABox&>(node.box), node.center, *shape, collider.position);
}

void AxisABoxTree::Clear() { root_.reset(); }

void AxisABoxTree::Remove(const Collider* collider) {
    if (root_) RemoveFrom(*root_, collider);
}

void AxisABoxTree::RemoveFrom(AxisABoxNode& node, const Collider* collider) {
    auto& list = node.colliders;
    // Drops every copy in every node, since a collider that straddles a cut sits in several
    // leaves.
    list.erase(std::remove(list.begin(), list.end(), collider), list.end());
    for (auto& child : node.children)
        if (child) RemoveFrom(*child, collider);
}

void AxisABoxTree::Build(const std::vector<Collider*>& colliders) {
    Clear();
    root_ = std::make_unique<AxisABoxNode>();
    root_->colliders = colliders;
    root_->box.extents = SD::Vec3(kRootExtent, kRootExtent, kRootExtent);
    Split(*root_, 0);
}

void AxisABoxTree::Split(AxisABoxNode& node, int depth) {
    const size_t count = node.colliders.size();
    if (count <= kMaxLeafColliders) return;
    if (node.box.extents.x < kSmallestNode || node.box.extents.z < kSmallestNode) return;
    // A count equal to the parent's means the parent's split thinned nothing. This reads the
    // parent's list, so Split clears a list only after splitting its children.
    if (node.parent && node.parent->colliders.size() == count) return;
    if (depth >= kMaxDepth) return;
    for (auto& child : node.children) {
        child = std::make_unique<AxisABoxNode>();
        child->parent = &node;
    }
    // The cut is shifted from the median position: the value a full sort would put in the
    // middle, which a partial one finds as well.
    std::vector<Collider*> sorted = node.colliders;
    // nth_element on a copy finds the count/2-th collider by x without a full sort: of 10
    // colliders, the sixth smallest. The cut then lies 200 beyond it.
    const auto middle = sorted.begin() + count / 2;
    std::nth_element(sorted.begin(), middle, sorted.end(),
                     [](const Collider* l, const Collider* r) { return l->position.x < r->position.x; });
    const float sx = (*middle)->position.x + kSplitShift;
    std::nth_element(sorted.begin(), middle, sorted.end(),
                     [](const Collider* l, const Collider* r) { return l->position.z < r->position.z; });
    const float sz = (*middle)->position.z + kSplitShift;
    Distribute(node, sx, sz);

    size_t cmax = 0, cmin = SIZE_MAX, tmax = 0, tmin = SIZE_MAX;
    for (const auto& child : node.children) {
        cmax = std::max(cmax, child->colliders.size());
        cmin = std::min(cmin, child->colliders.size());
        const size_t load = MeshLoad(child->colliders);
        tmax = std::max(tmax, load);
        tmin = std::min(tmin, load);
    }
    float meshPenalty = 0.0f;
    if (tmax > 0) {
        // Only a triangle gap above 50000 is penalised: tmax 55000 and tmin 0 give 5000/55000 ≈
        // 0.09, while tmax 100000 gives 0.5, clamped to 0.1.
        meshPenalty = ((float(tmax) - float(tmin)) - 50000.0f) / float(tmax);
        meshPenalty = std::clamp(meshPenalty, 0.0f, 0.1f);
    }
    // Count 20 with cmax 8 and cmin 4 rates 16/20 = 0.8 and is kept. With cmax 12 and cmin 2 it
    // rates 0.5 and is redone at the centre, which lies inside the node.
    const float rating = (float(count) - float(cmax) + float(cmin)) / float(count) - meshPenalty;
    if (rating < kGoodSplit) {
        for (auto& child : node.children) child->colliders.clear();
        Distribute(node, node.center.x, node.center.z);
    }
    for (auto& child : node.children) Split(*child, depth + 1);
    node.colliders.clear();
    node.colliders.shrink_to_fit();
}

void AxisABoxTree::Distribute(AxisABoxNode& node, float sx, float sz) {
    const float x0 = node.center.x - node.box.extents.x, x1 = node.center.x + node.box.extents.x;
    const float z0 = node.center.z - node.box.extents.z, z1 = node.center.z + node.box.extents.z;
    // A cut on or beyond the node's edge is made at its middle instead: the children never reach
    // outside it, and none is a line of no width that holds every collider touching that edge, a
    // leaf no split can thin out and one more list for a query along the edge.
    if (!(sx > x0 && sx < x1)) sx = node.center.x;
    if (!(sz > z0 && sz < z1)) sz = node.center.z;
    // Children 0 to 3 are low-x/high-z, high-x/high-z, low-x/low-z and high-x/low-z. With centre x
    // 0, half size 100 and sx 30, the x spans are −100..30 and 30..100.
    const float ranges[4][4] = {{x0, sx, sz, z1}, {sx, x1, sz, z1}, {x0, sx, z0, sz}, {sx, x1, z0, sz}};
    for (int i = 0; i < 4; ++i) {
        AxisABoxNode& child = *node.children[i];
        const float* r = ranges[i];
        child.center = SD::Vec3((r[0] + r[1]) * 0.5f, node.center.y, (r[2] + r[3]) * 0.5f);
        child.box.extents = SD::Vec3((r[1] - r[0]) * 0.5f, node.box.extents.y, (r[3] - r[2]) * 0.5f);
    }
    // A collider that straddles a cut is copied into each child it overlaps.
    for (Collider* collider : node.colliders)
        for (auto& child : node.children)
            if (NodeOverlaps(*child, *collider)) child->colliders.push_back(collider);
}

template <class Overlaps>
void AxisABoxTree::QueryNode(const AxisABoxNode& node, const Overlaps& overlaps,
                             std::vector<const std::vector<Collider*>*>& result) {
    // A missed node prunes its whole subtree. Only non-empty lists are appended, which after a
    // build are the leaves'.
    if (!overlaps(node)) return;
    if (!node.colliders.empty()) result.push_back(&node.colliders);
    for (const auto& child : node.children)
        if (child) QueryNode(*child, overlaps, result);
}

void AxisABoxTree::Query(Collider& collider, std::vector<const std::vector<Collider*>*>& result) const {
    if (root_)
        QueryNode(
            *root_, [&collider](const AxisABoxNode& node) { return NodeOverlaps(node, collider); }, result);
}

void AxisABoxTree::QueryBox(const SD::Vec3& centre, const SD::Vec3& halfSizes,
                            std::vector<const std::vector<Collider*>*>& result) const {
    const auto touches = [&](const AxisABoxNode& node) {
        return BoxesTouch(node.center, node.box.extents, centre, halfSizes);
    };
    if (root_) QueryNode(*root_, touches, result);
}

}  // namespace Gedankenexperiment
