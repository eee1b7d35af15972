#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "graphics/GrassTree.h"
#include "platform/gfx/ViewMath.h"
#include "tests/graphics/GraphicsProbes.h"

namespace {

using Aperture::GrassInstance;
using Aperture::GrassTree;

GrassInstance At(float x, float z, uint8_t size = 1) {
    GrassInstance g;
    g.position = {x, 0, z};
    g.params[2] = size;
    return g;
}

// Planes keeping lo <= x <= hi, everything else open.
std::vector<Aperture::FrustumPlane> XSlab(float lo, float hi) {
    std::vector<Aperture::FrustumPlane> p(Aperture::kPlaneCount, Aperture::FrustumPlane{0, 0, 0, 1e9f});
    p[0] = {1, 0, 0, -lo};
    p[1] = {-1, 0, 0, hi};
    return p;
}

std::vector<const GrassTree::Node*> Visited(const GrassTree& tree, const std::vector<Aperture::FrustumPlane>& planes) {
    std::vector<const GrassTree::Node*> nodes;
    tree.TraverseFromRoot(planes.data(), [&](GrassTree::Node* n) { nodes.push_back(n); });
    return nodes;
}

TEST(GrassTree, EmptyListBuildsNoRoot) {
    GrassTree tree;
    tree.Build({});
    EXPECT_EQ(tree.GetRoot(), nullptr);
    EXPECT_TRUE(Visited(tree, XSlab(-1e6f, 1e6f)).empty());
}

TEST(GrassTree, BoxGrowsBySizeAndBandKeepsInstancesInRoot) {
    GrassTree tree;
    // Mean x = 0; -200 and +200 lie exactly on the band's bounds.
    tree.Build({At(-200, 0, 3), At(0, 5), At(200, -7, 2)});
    EXPECT_EQ(gfxtest::GrassTreeProbe::GetBox(tree).min.x, -203.0f);
    EXPECT_EQ(gfxtest::GrassTreeProbe::GetBox(tree).max.x, 202.0f);
    EXPECT_EQ(gfxtest::GrassTreeProbe::GetBox(tree).min.y, -3.0f);
    ASSERT_NE(tree.GetRoot(), nullptr);
    EXPECT_EQ(tree.GetRoot()->instances.size(), 3u);
    EXPECT_EQ(tree.GetRoot()->left, nullptr);
    EXPECT_EQ(tree.GetRoot()->right, nullptr);
}

TEST(GrassTree, SplitsXThenZAndKeepsEverythingAtDepthFour) {
    std::vector<GrassInstance> grass;
    for (int i = 0; i < 16; ++i)
        for (int j = 0; j < 16; ++j) grass.push_back(At(i * 1000.0f, j * 1000.0f));
    for (int k = 0; k < 5; ++k) grass.push_back(At(0, 0));  // duplicates all land in one leaf
    GrassTree tree;
    tree.Build(grass);
    const GrassTree::Node* root = tree.GetRoot();
    ASSERT_NE(root, nullptr);
    EXPECT_NEAR(root->split, (15 * 16 * 16 * 500.0f) / grass.size(), 1e-2f);
    ASSERT_NE(root->left, nullptr);
    EXPECT_EQ(root->left->box.max.x, root->split);
    EXPECT_EQ(root->left->box.max.z, root->box.max.z);
    ASSERT_NE(root->left->left, nullptr);
    EXPECT_EQ(root->left->left->box.max.z, root->left->split);
    size_t total = 0, maxDepth = 0, atOrigin = 0;
    GrassTree::VisitAll(tree.GetRoot(), [&](GrassTree::Node* n) {
        total += n->instances.size();
        maxDepth = std::max<size_t>(maxDepth, n->depth);
        if (n->depth == GrassTree::kLeafDepth) {
            EXPECT_EQ(n->left, nullptr);
        }
        for (const GrassInstance& g : n->instances)
            if (g.position.x == 0 && g.position.z == 0) ++atOrigin;
    });
    EXPECT_EQ(total, grass.size());
    EXPECT_EQ(maxDepth, 4u);
    EXPECT_EQ(atOrigin, 6u);
}

TEST(GrassTree, TraversalSkipsOutsideSubtreesAndVisitsPreOrder) {
    std::vector<GrassInstance> grass;
    for (int i = 0; i < 8; ++i) grass.push_back(At(i * 1000.0f, 0));
    GrassTree tree;
    tree.Build(grass);
    // Everything visible: every node, pre-order, left before right.
    std::vector<const GrassTree::Node*> all;
    GrassTree::VisitAll(tree.GetRoot(), [&](GrassTree::Node* n) { all.push_back(n); });
    EXPECT_EQ(Visited(tree, XSlab(-1e6f, 1e6f)), all);
    EXPECT_EQ(all.front(), tree.GetRoot());
    // Only the far left: no node whose box starts right of the slab is visited.
    for (const GrassTree::Node* n : Visited(tree, XSlab(-100, 500))) EXPECT_LE(n->box.min.x, 500.0f);
    EXPECT_LT(Visited(tree, XSlab(-100, 500)).size(), all.size());
    EXPECT_TRUE(Visited(tree, XSlab(1e5f, 2e5f)).empty());
}

TEST(GrassTree, ClassifyBoxCodes) {
    Aperture::AABB box;
    Aperture::AABB::FromCorners({10, 1, 1}, {0, 0, 0}, box);
    EXPECT_EQ(GrassTree::ClassifyBox(box, XSlab(-5, 20).data()), 0);
    EXPECT_EQ(GrassTree::ClassifyBox(box, XSlab(20, 30).data()), 1);
    EXPECT_EQ(GrassTree::ClassifyBox(box, XSlab(5, 30).data()), 2);
    // A box straddling the first plane and wholly outside a later one is still straddling.
    auto planes = XSlab(5, 30);
    planes[Aperture::kPlaneFar] = {0, 0, -1, -100};
    EXPECT_EQ(GrassTree::ClassifyBox(box, planes.data()), 2);
}

TEST(GrassTree, InstanceCountIsCapped) {
    std::vector<GrassInstance> grass(GrassTree::kMaxInstances + 10, At(0, 0));
    GrassTree tree;
    tree.Build(grass);
    ASSERT_NE(tree.GetRoot(), nullptr);
    EXPECT_EQ(tree.GetRoot()->instances.size(), GrassTree::kMaxInstances);
}

// A field of islands: blades spread over a 4000 x 4000 area, thick in a few round patches and
// thin between, on gentle hills; each blade's id in its colour bytes.
std::vector<GrassInstance> ScatteredField(size_t count) {
    std::vector<GrassInstance> grass;
    uint32_t state = 12345;
    auto unit = [&state] {
        state = state * 1664525u + 1013904223u;
        return static_cast<float>(state >> 8) / 16777216.0f;
    };
    const float centres[][2] = {{-1200, -900}, {800, -1300}, {300, 700}, {-900, 1300}, {1500, 1400}};
    for (size_t i = 0; i < count; ++i) {
        float x, z;
        if (i % 5 == 4) {
            x = unit() * 4000 - 2000, z = unit() * 4000 - 2000;
        } else {
            const float* c = centres[i % 5];
            const float r = std::sqrt(unit()) * 600, a = unit() * 6.2831853f;
            x = c[0] + r * std::cos(a), z = c[1] + r * std::sin(a);
        }
        GrassInstance g = At(x, z, 6);
        g.position.y = 40 * std::sin(x * 0.003f) * std::cos(z * 0.002f);
        g.color[0] = static_cast<uint8_t>(i & 255);
        g.color[1] = static_cast<uint8_t>(i >> 8);
        grass.push_back(g);
    }
    return grass;
}

size_t Id(const GrassInstance& g) { return g.color[0] | (size_t(g.color[1]) << 8); }

Aperture::AABB BladeBox(const GrassInstance& g) {
    Aperture::AABB box;
    const float s = g.Size();
    Aperture::AABB::FromCorners({g.position.x + s, g.position.y + s, g.position.z + s},
                                {g.position.x - s, g.position.y - s, g.position.z - s}, box);
    return box;
}

// A perspective view from `eye` towards `at`, 60 degrees high, 16:10, depth 1 to `far`.
Aperture::Frustum View(SD::Vec3 eye, SD::Vec3 at, float far) {
    namespace gfx = platform::gfx;
    const gfx::Matrix view = gfx::MatrixLookAtLH({eye.x, eye.y, eye.z}, {at.x, at.y, at.z}, {0, 1, 0});
    const gfx::Matrix projection = gfx::MatrixPerspectiveFovLH(1.0471976f, 1.6f, 1.0f, far);
    const gfx::Matrix product = gfx::MatrixMultiply(view, projection);
    SD::Mtx44 m;
    std::memcpy(m.m, product.m, sizeof(m.m));
    Aperture::Frustum f;
    Aperture::Frustum::Build(m, f);
    return f;
}

// Against a brute-force test of every blade: a view collects each blade whose box meets it,
// once, and few blades wholly outside it (at most a few patches' worth along its edges, where a
// tree of whole nodes kept 5,000-12,000 of the 20,000); the blades come in the same order as in
// a view of the whole field, so a moving view never reorders them.
TEST(GrassTree, CollectsEveryBladeInViewOnceAndFewOutside) {
    struct Case {
        const char* name;
        SD::Vec3 eye, at;
        float far;
        size_t patchesOutside;  // the most blades outside the view, in patches' worth
    };
    const Case cases[] = {
        {"low over an island", {-1200, 60, -1700}, {-1200, 0, -900}, 2500, 30},
        {"across the field", {-2200, 150, 0}, {2000, 0, 300}, 6000, 30},
        {"steeply down", {300, 900, 300}, {300, 0, 800}, 1500, 40},
        {"into the thin grass", {0, 30, -1900}, {-300, 0, 0}, 900, 20},
        {"away from the field", {0, 50, -2300}, {0, 50, -5000}, 2000, 0},
    };
    const std::vector<GrassInstance> grass = ScatteredField(20000);
    GrassTree tree;
    tree.Build(grass);
    std::vector<GrassInstance> whole;
    tree.CollectVisible(XSlab(-1e6f, 1e6f).data(), whole);
    ASSERT_EQ(whole.size(), grass.size());
    std::vector<size_t> rank(grass.size());
    for (size_t i = 0; i < whole.size(); ++i) rank[Id(whole[i])] = i;
    for (const Case& c : cases) {
        const Aperture::Frustum f = View(c.eye, c.at, c.far);
        std::vector<GrassInstance> seen;
        tree.CollectVisible(f.planes, seen);
        std::vector<int> times(grass.size(), 0);
        for (const GrassInstance& g : seen) ++times[Id(g)];
        size_t inside = 0, outside = 0;
        for (size_t i = 0; i < grass.size(); ++i) {
            const bool meets = !GrassTree::IsBehindAPlane(BladeBox(grass[i]), f.planes);
            inside += meets;
            if (meets)
                EXPECT_EQ(times[i], 1) << c.name << ": blade " << i;
            else
                outside += static_cast<size_t>(times[i]);
            EXPECT_LE(times[i], 1) << c.name << ": blade " << i;
        }
        EXPECT_LE(outside, c.patchesOutside * GrassTree::kPatchSize) << c.name << ": " << inside << " in view";
        for (size_t i = 1; i < seen.size(); ++i) EXPECT_LT(rank[Id(seen[i - 1])], rank[Id(seen[i])]) << c.name;
    }
}

// However the blades lie, each patch holds at most kPatchSize of them and a box round all of
// their reach (the blade's box and more), and the patches of a node cover its instances.
TEST(GrassTree, PatchesHoldTheirBlades) {
    const std::vector<std::vector<GrassInstance>> fields = {
        ScatteredField(3000),
        std::vector<GrassInstance>(1000, At(50, -20, 6)),  // all at one point
        {At(0, 0, 0)},                                     // one blade without a size
    };
    for (const auto& field : fields) {
        GrassTree tree;
        tree.Build(field);
        size_t total = 0;
        GrassTree::VisitAll(tree.GetRoot(), [&](GrassTree::Node* n) {
            uint32_t begin = 0;
            for (const GrassTree::Patch& p : n->patches) {
                EXPECT_GT(p.end, begin);
                EXPECT_LE(p.end - begin, GrassTree::kPatchSize);
                for (uint32_t i = begin; i < p.end; ++i) {
                    const Aperture::AABB blade = BladeBox(n->instances[i]);
                    EXPECT_LE(p.box.min.x, blade.min.x);
                    EXPECT_LE(p.box.min.y, blade.min.y);
                    EXPECT_LE(p.box.min.z, blade.min.z);
                    EXPECT_GE(p.box.max.x, blade.max.x);
                    EXPECT_GE(p.box.max.y, blade.max.y + 0.25f * std::max(n->instances[i].Size(), 1.0f));
                    EXPECT_GE(p.box.max.z, blade.max.z);
                }
                begin = p.end;
            }
            EXPECT_EQ(begin, n->instances.size());
            total += n->instances.size();
        });
        EXPECT_EQ(total, field.size());
    }
}

// Blades all at one point: a view that meets the point collects them all, one that does not
// collects none; an empty tree collects nothing.
TEST(GrassTree, CollectsAllOrNothingOfBladesAtOnePoint) {
    GrassTree tree;
    tree.Build(std::vector<GrassInstance>(1000, At(50, -20, 6)));
    std::vector<GrassInstance> seen;
    tree.CollectVisible(XSlab(40, 60).data(), seen);
    EXPECT_EQ(seen.size(), 1000u);
    seen.clear();
    tree.CollectVisible(XSlab(60, 70).data(), seen);
    EXPECT_TRUE(seen.empty());
    GrassTree empty;
    empty.Build({});
    empty.CollectVisible(XSlab(-1e6f, 1e6f).data(), seen);
    EXPECT_TRUE(seen.empty());
}

}  // namespace
