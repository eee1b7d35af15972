/*
 * Render items pair a mesh and its material with the geometry that lends them a world matrix and
 * colour, and a batch list keeps them in one vector, with batches as first/count ranges into it.
 * Build sorts the items and cuts the ranges, refreshing each item from its geometry as it goes.
 * OrderNearestFirst must follow Build, since it sorts inside those ranges and then reorders them;
 * changing items after Build leaves the batches stale until the next Build.
 */
#include "graphics/RenderBatch.h"

#include <algorithm>

#include "graphics/resources/Material.h"
#include "graphics/resources/Mesh.h"

namespace Aperture {

RenderItem::RenderItem(Resource::Mesh* m, const RenderItemSource* g)
    : mesh(m), material(m ? m->GetMaterial() : nullptr), geometry(g) {}

void RenderItem::Refresh() {
    if (!geometry) return;
    world = geometry->GetRenderWorld();
    color = geometry->GetRenderColor();
}

// The geometry's matrix is read live, so the result is current even before Refresh; the centroid
// is taken as a point with translation in column 3, so centroid (1,2,3) under an identity with
// w(0,3)=5 gives (6,2,3).
SD::Vec3 RenderItem::WorldCentroid() const {
    const SD::Vec3 c = mesh ? mesh->GetCentroid() : SD::Vec3(0.0f, 0.0f, 0.0f);
    const SD::Mtx44& w = geometry ? geometry->GetRenderWorld() : world;
    return {w(0, 0) * c.x + w(0, 1) * c.y + w(0, 2) * c.z + w(0, 3),
            w(1, 0) * c.x + w(1, 1) * c.y + w(1, 2) * c.z + w(1, 3),
            w(2, 0) * c.x + w(2, 1) * c.y + w(2, 2) * c.z + w(2, 3)};
}

namespace {

// Items without a mesh or material sort with key 0.
uint32_t MaterialKey(const RenderItem& item) {
    const Resource::Material* m = item.mesh ? item.mesh->GetMaterial() : nullptr;
    return m ? m->GetMaterialId() : 0;
}

uint32_t MeshKey(const RenderItem& item) { return item.mesh ? item.mesh->GetId() : 0; }

// Appends one batch per run of items for which sameRun(previous, current) holds.
template <class SameRun>
void CutRuns(std::vector<RenderItem>& items, std::vector<RenderBatch>& batches, SameRun sameRun) {
    uint32_t first = 0;
    for (uint32_t i = 0; i < items.size(); ++i) {
        items[i].Refresh();
        // Items of materials A,A,B give batches {0,2} and {2,1}; on an empty vector the last push
        // would add {0,0}, which is why Build returns early; every item is refreshed as a side
        // effect.
        if (i > 0 && !sameRun(items[i - 1], items[i])) {
            batches.push_back({first, i - first});
            first = i;
        }
    }
    batches.push_back({first, static_cast<uint32_t>(items.size()) - first});
}

}  // namespace

void RenderBatchList::Build() {
    batches.clear();
    std::sort(items.begin(), items.end(),
              [](const RenderItem& a, const RenderItem& b) { return MaterialKey(a) < MaterialKey(b); });
    if (items.empty()) return;
    CutRuns(items, batches, [](const RenderItem& a, const RenderItem& b) { return a.material == b.material; });
    for (const RenderBatch& run : batches)
        std::sort(GetBatchBegin(run), GetBatchEnd(run),
                  [](const RenderItem& a, const RenderItem& b) { return MeshKey(a) < MeshKey(b); });
    // The material runs only bounded the per-run mesh sort; the batches kept are runs of equal
    // mesh.
    batches.clear();
    CutRuns(items, batches, [](const RenderItem& a, const RenderItem& b) { return a.mesh == b.mesh; });
}

void RenderBatchList::OrderNearestFirst(const SD::Mtx44& view) {
    for (RenderItem& item : items) {
        const SD::Vec3 c = item.WorldCentroid();
        // Depth is the view's third column applied to the centroid: centroid z 5 under an identity
        // rotation with view(3,2)=10 gives 15.
        item.sortData[2] = c.x * view(0, 2) + c.y * view(1, 2) + c.z * view(2, 2) + view(3, 2);
    }
    auto nearer = [](const RenderItem& a, const RenderItem& b) { return a.sortData[2] < b.sortData[2]; };
    for (const RenderBatch& batch : batches) std::sort(GetBatchBegin(batch), GetBatchEnd(batch), nearer);
    // Each batch's first item is now its nearest, and the items themselves do not move here, so
    // the ranges stay valid.
    std::sort(batches.begin(), batches.end(), [this, &nearer](const RenderBatch& a, const RenderBatch& b) {
        return nearer(items[a.first], items[b.first]);
    });
}

void RenderBatchList::Clear() {
    batches.clear();
    items.clear();
}

}  // namespace Aperture
