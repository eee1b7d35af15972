/*
 * Builds GrassTree instances from small lists and checks them through the root, the node boxes and
 * the traversals; every test calls Build before GetRoot. XSlab supplies planes that bound only x,
 * so TraverseFromRoot and ClassifyBox can be checked against plain numbers. Visited keeps the
 * visit order so it can be compared with VisitAll's pre-order list.
 */
#include <gtest/gtest.h>

#include <vector>

#include "graphics/GrassTree.h"
#include "tests/graphics/GraphicsProbes.h"

namespace {

using Aperture::GrassInstance;
using Aperture::GrassTree;

// Puts an instance on the ground plane at (x, 0, z) with its size in params[2]; the box test shows
// the size widening the box on each side, so size 3 at x = -200 reaches -203.
GrassInstance At(float x, float z, uint8_t size = 1) {
    GrassInstance g;
    g.position = {x, 0, z};
    g.params[2] = size;
    return g;
}

// Planes keeping lo <= x <= hi, everything else open.
std::vector<Aperture::FrustumPlane> XSlab(float lo, float hi) {
    // A plane {a, b, c, d} keeps points where a*x + b*y + c*z + d >= 0, so the filler {0, 0, 0,
    // 1e9} keeps everything, {1, 0, 0, -lo} keeps x >= lo and {-1, 0, 0, hi} keeps x <= hi.
    std::vector<Aperture::FrustumPlane> p(Aperture::kPlaneCount, Aperture::FrustumPlane{0, 0, 0, 1e9f});
    p[0] = {1, 0, 0, -lo};
    p[1] = {-1, 0, 0, hi};
    return p;
}

// Comparing these pointer lists checks both which nodes were visited and in what order.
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
    // 202 is the instance at x = 200 plus its size 2; min.y is -3 because every instance sits at y
    // = 0 and the largest size is 3.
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
    // The root splits at the mean x. The grid's x values sum to 16 * 1000 * (0 + 1 + ... + 15) =
    // 1,920,000, written here as 15 * 16 * 16 * 500, and the five duplicates add 0, so the split
    // is 1,920,000 / 261, about 7356.3.
    EXPECT_NEAR(root->split, (15 * 16 * 16 * 500.0f) / grass.size(), 1e-2f);
    ASSERT_NE(root->left, nullptr);
    EXPECT_EQ(root->left->box.max.x, root->split);
    EXPECT_EQ(root->left->box.max.z, root->box.max.z);
    ASSERT_NE(root->left->left, nullptr);
    // One level down the split turns to z, so the left grandchild ends at its parent's split in z.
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
    // One grid point at the origin plus the five duplicates.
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
    // Every box ends by x = 7001 (7000 plus size 1), so a slab starting at 1e5 rejects even the
    // root.
    EXPECT_TRUE(Visited(tree, XSlab(1e5f, 2e5f)).empty());
}

TEST(GrassTree, ClassifyBoxCodes) {
    Aperture::AABB box;
    Aperture::AABB::FromCorners({10, 1, 1}, {0, 0, 0}, box);
    // The box spans x 0..10 (FromCorners is given the max corner first): 0 marks a box wholly
    // inside, 1 a box wholly outside the slab 20..30, and 2 a box crossing x = 5.
    EXPECT_EQ(GrassTree::ClassifyBox(box, XSlab(-5, 20).data()), 0);
    EXPECT_EQ(GrassTree::ClassifyBox(box, XSlab(20, 30).data()), 1);
    EXPECT_EQ(GrassTree::ClassifyBox(box, XSlab(5, 30).data()), 2);
    // A box straddling the first plane and wholly outside a later one is still straddling.
    auto planes = XSlab(5, 30);
    planes[Aperture::kPlaneFar] = {0, 0, -1, -100};
    EXPECT_EQ(GrassTree::ClassifyBox(box, planes.data()), 2);
}

TEST(GrassTree, InstanceCountIsCapped) {
    // kMaxInstances + 10 copies at the origin leave the root with exactly kMaxInstances.
    std::vector<GrassInstance> grass(GrassTree::kMaxInstances + 10, At(0, 0));
    GrassTree tree;
    tree.Build(grass);
    ASSERT_NE(tree.GetRoot(), nullptr);
    EXPECT_EQ(tree.GetRoot()->instances.size(), GrassTree::kMaxInstances);
}

}  // namespace
