/*
 * Checks how a RenderBatchList turns (mesh, geometry) items into draw batches. Each item is filed
 * with its mesh's material and a zero world. Build sorts the items by material, then by mesh. It
 * copies each geometry's world and colour into its item and cuts runs of equal keys into batches
 * of (first, count). OrderNearestFirst then reorders by view depth, and Clear empties both lists.
 * FakeGeometry makes each item traceable by a numeric tag, and BatchFixture creates materials and
 * meshes through the resource manager.
 */
#include <gtest/gtest.h>

#include <vector>

#include "ResourceTestSupport.h"
#include "graphics/Graphics.h"
#include "graphics/resources/Material.h"
#include "graphics/resources/Mesh.h"
#include "graphics/resources/ResourceManager.h"

namespace {

using Aperture::Graphics_;
using Aperture::Resource::Material;
using Aperture::Resource::Mesh;

// Stores the tag both as the world x translation and as the colour's red channel. After batching,
// each item can then be matched to its source, and a view looking along x sees the tag as depth.
struct FakeGeometry : Aperture::RenderItemSource {
    explicit FakeGeometry(float tag) {
        world = SD::Mtx44::Identity();
        world(0, 3) = tag;
        color = {tag, 0, 0, 1};
    }
    const SD::Mtx44& GetRenderWorld() const override { return world; }
    SD::Vec4 GetRenderColor() const override { return color; }
    SD::Mtx44 world;
    SD::Vec4 color;
};

struct BatchFixture : gfxtest::ResourceFixture {
    // Each call creates a fresh material from the same empty file; these tests expect materials
    // made earlier to sort first.
    Material* NewMaterial() { return manager->CreateMaterial(File("m.mat", "")); }
    Mesh* NewMesh(Material* m) {
        Mesh* mesh = manager->CreateMesh();
        mesh->SetMaterial(m);
        return mesh;
    }
    // (first, count) of every batch.
    static std::vector<std::pair<uint32_t, uint32_t>> Batches(const Graphics_::RenderBatchList& list) {
        std::vector<std::pair<uint32_t, uint32_t>> out;
        for (const auto& b : list.batches) out.emplace_back(b.first, b.count);
        return out;
    }
};

TEST(RenderBatchList, OrdersByMaterialThenMeshAndCutsRuns) {
    BatchFixture f;
    Material* matA = f.NewMaterial();
    Material* matB = f.NewMaterial();
    Mesh* meshB2 = f.NewMesh(matB);
    Mesh* meshA1 = f.NewMesh(matA);
    Mesh* meshA2 = f.NewMesh(matA);
    // The items are filed out of order: A2 g1, B2 g2, A1 g3, A2 g2, A1 g1. Material A sorts before
    // B although meshB2 was made first, and A1 sorts before A2. That gives three runs: (0,2),
    // (2,2) and (4,1).
    const FakeGeometry g1(1), g2(2), g3(3);
    Graphics_::RenderBatchList list;
    list.items = {{meshA2, &g1}, {meshB2, &g2}, {meshA1, &g3}, {meshA2, &g2}, {meshA1, &g1}};
    // The material is taken from the mesh when the item is filed, but the world stays zero until
    // Build.
    EXPECT_EQ(list.items[0].material, matA);
    EXPECT_EQ(list.items[0].world, SD::Mtx44::Zero());
    list.Build();
    ASSERT_EQ(list.items.size(), 5u);
    const std::vector<Mesh*> order = {meshA1, meshA1, meshA2, meshA2, meshB2};
    for (size_t i = 0; i < order.size(); ++i) EXPECT_EQ(list.items[i].mesh, order[i]) << i;
    EXPECT_EQ(BatchFixture::Batches(list), (std::vector<std::pair<uint32_t, uint32_t>>{{0, 2}, {2, 2}, {4, 1}}));
    // World and colour come from the geometry at batching time.
    for (const auto& item : list.items) {
        const auto* g = static_cast<const FakeGeometry*>(item.geometry);
        EXPECT_EQ(item.world, g->world);
        EXPECT_EQ(item.color.x, g->color.x);
    }
    // The last batch holds only meshB2's item, so the distance from begin to end equals its count
    // of 1.
    auto batch = list.batches[2];
    EXPECT_EQ(list.GetBatchEnd(batch) - list.GetBatchBegin(batch), 1);
    EXPECT_EQ(list.GetBatchBegin(batch)->mesh, meshB2);
}

// The depth test rejects what lies behind the nearest surface before it is shaded only when the
// nearest is drawn first: the items of a batch go nearest first, and the batches by their
// nearest item, whatever their materials' order. The view here looks along world x.
TEST(RenderBatchList, NearestFirstOrdersItemsWithinBatchesAndBatchesByTheirNearest) {
    BatchFixture f;
    Material* matA = f.NewMaterial();
    Material* matB = f.NewMaterial();
    Mesh* meshA = f.NewMesh(matA);
    Mesh* meshB = f.NewMesh(matB);
    const FakeGeometry g1(1), g2(2), g3(3), g4(4);
    Graphics_::RenderBatchList list;
    list.items = {{meshA, &g3}, {meshB, &g4}, {meshA, &g2}, {meshB, &g1}};
    list.Build();
    // Swaps the x and z rows so that world x becomes view depth, which makes each item's depth
    // equal to its tag.
    SD::Mtx44 alongX = SD::Mtx44::Identity();
    alongX(0, 0) = alongX(2, 2) = 0.0f;
    alongX(0, 2) = alongX(2, 0) = 1.0f;
    list.OrderNearestFirst(alongX);
    // After Build, A's items hold slots 0-1 and B's hold 2-3. Items are sorted in place inside
    // each run, giving g2,g3 and g1,g4. Only the batch list changes order: B's nearest depth of 1
    // beats A's 2, so (2,2) comes first.
    EXPECT_EQ(BatchFixture::Batches(list), (std::vector<std::pair<uint32_t, uint32_t>>{{2, 2}, {0, 2}}));
    const std::vector<const FakeGeometry*> order = {&g2, &g3, &g1, &g4};
    for (size_t i = 0; i < order.size(); ++i) {
        EXPECT_EQ(list.items[i].geometry, order[i]) << i;
        EXPECT_EQ(list.items[i].sortData[2], order[i]->world(0, 3)) << i;
    }
}

TEST(RenderBatchList, OneMeshOneMaterialIsOneBatch) {
    BatchFixture f;
    Mesh* mesh = f.NewMesh(f.NewMaterial());
    const FakeGeometry g(1);
    Graphics_::RenderBatchList list;
    // Seven identical items stay as seven and form a single run.
    list.items.assign(7, Graphics_::RenderItem(mesh, &g));
    list.Build();
    EXPECT_EQ(BatchFixture::Batches(list), (std::vector<std::pair<uint32_t, uint32_t>>{{0, 7}}));
}

TEST(RenderBatchList, SortsByTheMaterialTheMeshHoldsNowAndGroupsByTheStoredOne) {
    BatchFixture f;
    Material* low = f.NewMaterial();
    Material* mid = f.NewMaterial();
    Material* high = f.NewMaterial();
    Mesh* x = f.NewMesh(high);
    Mesh* y = f.NewMesh(mid);
    const FakeGeometry g(1);
    Graphics_::RenderBatchList list;
    list.items = {{y, &g}, {x, &g}};
    // x is given the lowest material after it was filed, and the expectations below put it ahead
    // of y.
    x->SetMaterial(low);
    list.Build();
    EXPECT_EQ(list.items[0].mesh, x);
    EXPECT_EQ(list.items[1].mesh, y);
    EXPECT_EQ(list.batches.size(), 2u);

    // Two meshes that shared a material when filed stay one run of the first grouping and
    // are ordered by mesh ID there, whatever their materials are now.
    Mesh* a = f.NewMesh(mid);
    Mesh* b = f.NewMesh(mid);
    list.Clear();
    list.items = {{b, &g}, {a, &g}};
    b->SetMaterial(low);
    list.Build();
    EXPECT_EQ(list.items[0].mesh, a);
    EXPECT_EQ(list.items[1].mesh, b);
    EXPECT_EQ(list.batches.size(), 2u);
}

TEST(RenderBatchList, EmptyAndClear) {
    BatchFixture f;
    Graphics_::RenderBatchList list;
    list.Build();
    EXPECT_TRUE(list.batches.empty());
    EXPECT_TRUE(list.items.empty());
    const FakeGeometry g(1);
    list.items.emplace_back(f.NewMesh(f.NewMaterial()), &g);
    list.Build();
    EXPECT_EQ(list.batches.size(), 1u);
    // Build on an empty list yields no batches, and Clear drops both the items and the batches.
    list.Clear();
    EXPECT_TRUE(list.batches.empty());
    EXPECT_TRUE(list.items.empty());
}

}  // namespace
