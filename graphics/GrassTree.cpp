#include "graphics/GrassTree.h"

#include <algorithm>

#include "core/Logger.h"

namespace Aperture {

namespace {

float& Axis(SD::Vec3& v, int axis) { return axis == 0 ? v.x : v.z; }
float Axis(const SD::Vec3& v, int axis) { return axis == 0 ? v.x : v.z; }

// The grass effect turns a blade's width (half its size) across the view and sways its tip by
// up to 0.3 of its height: no point of it lies farther than 1.25 sizes from the root on any axis.
// A record without a size is drawn one unit tall.
constexpr float kBladeReach = 1.5f;

void GrowByBlade(AABB& box, const GrassInstance& g) {
    const float r = kBladeReach * std::max(g.Size(), 1.0f);
    box.min.x = std::min(box.min.x, g.position.x - r);
    box.min.y = std::min(box.min.y, g.position.y - r);
    box.min.z = std::min(box.min.z, g.position.z - r);
    box.max.x = std::max(box.max.x, g.position.x + r);
    box.max.y = std::max(box.max.y, g.position.y + r);
    box.max.z = std::max(box.max.z, g.position.z + r);
}

}  // namespace

void GrassTree::Build(const std::vector<GrassInstance>& instances) {
    box = AABB();
    root.reset();
    if (instances.empty()) return;
    std::vector<GrassInstance> capped;
    const std::vector<GrassInstance>* source = &instances;
    if (instances.size() > kMaxInstances) {
        SD_WARNING(Debug::kLogSevere, "grass tree over %zu instances keeps the first %zu", instances.size(),
                   kMaxInstances);
        capped.assign(instances.begin(), instances.begin() + kMaxInstances);
        source = &capped;
    }
    for (const GrassInstance& g : *source) {
        const float s = g.Size();
        box.max.x = std::max(box.max.x, g.position.x + s);
        box.max.y = std::max(box.max.y, g.position.y + s);
        box.max.z = std::max(box.max.z, g.position.z + s);
        box.min.x = std::min(box.min.x, g.position.x - s);
        box.min.y = std::min(box.min.y, g.position.y - s);
        box.min.z = std::min(box.min.z, g.position.z - s);
    }
    root = std::make_unique<Node>();
    root->box = box;
    BuildNode(*root, *source, 0, 0);
}

void GrassTree::BuildNode(Node& node, const std::vector<GrassInstance>& incoming, int32_t depth, int axis) {
    node.depth = depth;
    if (depth >= kLeafDepth) {
        node.instances = incoming;
        MakePatches(node, 0, node.instances.size());
        return;
    }
    double sum = 0.0;
    for (const GrassInstance& g : incoming) sum += Axis(g.position, axis);
    node.split = static_cast<float>(sum / static_cast<double>(incoming.size()));
    std::vector<GrassInstance> left, right;
    for (const GrassInstance& g : incoming) {
        const float v = Axis(g.position, axis);
        if (v < node.split - kSplitBand)
            left.push_back(g);
        else if (v > node.split + kSplitBand)
            right.push_back(g);
        else
            node.instances.push_back(g);
    }
    MakePatches(node, 0, node.instances.size());
    const int next = axis == 0 ? 2 : 0;
    if (!left.empty()) {
        node.left = std::make_unique<Node>();
        node.left->box = node.box;
        Axis(node.left->box.max, axis) = node.split;
        BuildNode(*node.left, left, depth + 1, next);
    }
    if (!right.empty()) {
        node.right = std::make_unique<Node>();
        node.right->box = node.box;
        Axis(node.right->box.min, axis) = node.split;
        BuildNode(*node.right, right, depth + 1, next);
    }
}

void GrassTree::MakePatches(Node& node, size_t begin, size_t end) {
    if (begin == end) return;
    const auto first = node.instances.begin() + static_cast<std::ptrdiff_t>(begin);
    const auto last = node.instances.begin() + static_cast<std::ptrdiff_t>(end);
    if (end - begin <= kPatchSize) {
        Patch patch;
        for (auto g = first; g != last; ++g) GrowByBlade(patch.box, *g);
        patch.end = static_cast<uint32_t>(end);
        node.patches.push_back(patch);
        return;
    }
    AABB roots;
    for (auto g = first; g != last; ++g) AABB::Merge(roots, g->position);
    const int axis = roots.max.x - roots.min.x >= roots.max.z - roots.min.z ? 0 : 2;
    const size_t middle = begin + (end - begin) / 2;
    std::nth_element(first, node.instances.begin() + static_cast<std::ptrdiff_t>(middle), last,
                     [axis](const GrassInstance& a, const GrassInstance& b) {
                         return Axis(a.position, axis) < Axis(b.position, axis);
                     });
    MakePatches(node, begin, middle);
    MakePatches(node, middle, end);
}

int GrassTree::ClassifyBox(const AABB& b, const FrustumPlane* planes) {
    constexpr unsigned kFront = 1, kBehind = 2;
    for (int i = 0; i < kPlaneCount; ++i) {
        unsigned state = 0;
        for (unsigned mask = 0; mask < 8; ++mask) {
            state |= planes[i].Distance(AABB::GetCorner(b, mask)) < 0.0f ? kBehind : kFront;
            if (state == (kFront | kBehind)) return 2;
        }
        if (state == kBehind) return 1;
    }
    return 0;
}

bool GrassTree::IsBehindAPlane(const AABB& b, const FrustumPlane* planes) {
    for (int i = 0; i < kPlaneCount; ++i) {
        const FrustumPlane& p = planes[i];
        // The corner farthest along the plane's normal.
        const SD::Vec3 reach{p.a >= 0.0f ? b.max.x : b.min.x, p.b >= 0.0f ? b.max.y : b.min.y,
                             p.c >= 0.0f ? b.max.z : b.min.z};
        if (p.Distance(reach) < 0.0f) return true;
    }
    return false;
}

void GrassTree::VisitAll(Node* node, const Visitor& visitor) {
    if (!node) return;
    visitor(node);
    VisitAll(node->left.get(), visitor);
    VisitAll(node->right.get(), visitor);
}

void GrassTree::Traverse(const FrustumPlane* planes, Node* node, const Visitor& visitor) {
    if (!node) return;
    switch (ClassifyBox(node->box, planes)) {
        case 1:
            return;
        case 2:
            visitor(node);
            Traverse(planes, node->left.get(), visitor);
            Traverse(planes, node->right.get(), visitor);
            return;
        default:
            VisitAll(node, visitor);
    }
}

void GrassTree::TraverseFromRoot(const FrustumPlane* planes, const Visitor& visitor) const {
    Traverse(planes, root.get(), visitor);
}

void GrassTree::CollectVisible(const FrustumPlane* planes, std::vector<GrassInstance>& out) const {
    TraverseFromRoot(planes, [planes, &out](Node* node) {
        // Neighbouring visible patches are copied as one run.
        uint32_t begin = 0, runBegin = 0;
        bool inRun = false;
        for (const Patch& patch : node->patches) {
            const bool visible = !IsBehindAPlane(patch.box, planes);
            if (visible && !inRun) runBegin = begin;
            if (!visible && inRun)
                out.insert(out.end(), node->instances.begin() + runBegin, node->instances.begin() + begin);
            inRun = visible;
            begin = patch.end;
        }
        if (inRun) out.insert(out.end(), node->instances.begin() + runBegin, node->instances.begin() + begin);
    });
}

}  // namespace Aperture
