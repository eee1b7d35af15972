#include <gtest/gtest.h>

#include <iterator>
#include <memory>
#include <vector>

#include "GraphicsTestSupport.h"
#include "ParticleTestSupport.h"
#include "graphics/Graphics.h"
#include "graphics/photon/ParticleManager.h"
#include "graphics/photon/ParticleSystem.h"
#include "graphics/photon/QuadParticleSystem.h"
#include "graphics/resources/Buffers.h"
#include "graphics/resources/Effect.h"
#include "tests/graphics/GraphicsProbes.h"

namespace {

using Aperture::CulledParticles;
using Aperture::Photon::ParticleManager;
using platform::gfx::Command;
using platform::gfx::Op;

struct Points : Aperture::Photon::ParticleSystem {
    Points(uint32_t n, float marker, bool on) {
        particleCount = n;
        active = on;
        for (uint32_t i = 0; i < n; ++i) particles[i].position = SD::Vec3(marker, static_cast<float>(i), 0.0f);
    }
};

struct Quads : Aperture::Photon::QuadParticleSystem {
    Quads(uint32_t n, float marker) {
        particleCount = n;
        active = true;
        for (uint32_t i = 0; i < n; ++i) bodies[i].position = SD::Vec3(marker, static_cast<float>(i), 0.0f);
    }
    void SetAlpha(uint32_t i, float alpha) { appearances[i].color = SD::Vec4(1.0f, 1.0f, 1.0f, alpha); }
};

// A view whose clip space is the world's (|x|, |y| <= 1, 0 <= z <= 1, w = 1), with the eye's x
// and y along the world's.
Aperture::Photon::SpriteView WorldAsClip() {
    Aperture::Photon::SpriteView view;
    view.judged = true;
    for (int i = 0; i < 4; ++i) view.clipFromWorld[i * 5] = 1.0f;
    view.clipPerEyeX[0] = 1.0f;
    view.clipPerEyeY[1] = 1.0f;
    return view;
}

struct ManagerFixture : gfxtest::GraphicsFixture {
    ParticleManager& Manager() { return *graphics->GetParticleManager(); }
    // The instance counts of the batches drawn in the frame being recorded.
    std::vector<uint32_t> Batches() {
        std::vector<uint32_t> counts;
        for (const Command& c : Device().CurrentFrame())
            if (c.op == Op::kSetStreamSourceFreq && c.a[0] == 0 && (c.a[1] & platform::gfx::kStreamIndexedData))
                counts.push_back(c.a[1] & ~platform::gfx::kStreamIndexedData);
        return counts;
    }
    // The images (slices) of the first `n` point records of the buffer.
    std::vector<uint32_t> PointSlices(uint32_t n) {
        std::vector<uint32_t> slices;
        for (uint32_t i = 0; i < n; ++i)
            slices.push_back(ReadInstance<Aperture::Photon::ParticleVertexRecord>(
                                 gfxtest::ParticleManagerProbe::GetPointInstances(Manager()), i)
                                 .slice);
        return slices;
    }
    size_t Count(Op op) {
        size_t n = 0;
        for (const Command& c : Device().CurrentFrame()) n += c.op == op;
        return n;
    }
    template <class Record, class Buffer>
    Record ReadInstance(Buffer* buffer, uint32_t index) {
        void* data = nullptr;
        EXPECT_FALSE(platform::gfx::Failed(buffer->GetBuffer()->Lock(0, 0, &data)));
        Record r = static_cast<Record*>(data)[index];
        buffer->GetBuffer()->Unlock();
        return r;
    }
};

// Batches hold whole systems: a system that does not fit in the rest of the buffer starts a
// new batch; systems without live particles draw nothing.
TEST(ParticleManager, PointSystemsAreBatchedWhole) {
    struct Case {
        std::vector<uint32_t> systems;
        std::vector<uint32_t> batches;
    } cases[] = {
        {{600, 500}, {600, 500}}, {{400, 600}, {1000}}, {{1024, 1}, {1024, 1}}, {{}, {}}, {{0, 0}, {}},
    };
    ManagerFixture f;
    for (const Case& c : cases) {
        std::vector<std::unique_ptr<Points>> owned;
        std::vector<CulledParticles*> list;
        for (uint32_t n : c.systems) {
            owned.push_back(std::make_unique<Points>(n, 1.0f, true));
            list.push_back(owned.back().get());
        }
        f.Device().BeginScene();
        f.Manager().DrawPointSprites(list, f.Manager().GetPointEffect(), 1280.0f);
        EXPECT_EQ(f.Batches(), c.batches) << c.systems.size();
        EXPECT_EQ(f.Count(Op::kBeginEffect), 1u);
        EXPECT_EQ(f.Count(Op::kEndEffect), 1u);
        EXPECT_EQ(f.Count(Op::kDrawIndexedPrimitive), c.batches.size());
        f.Device().EndScene();
        f.Device().Present();
    }
}

// A system that writes nothing (inactive) takes no room: the next system's records start
// where the batch's did.
TEST(ParticleManager, TheCursorMovesByWhatWasWritten) {
    ManagerFixture f;
    Points asleep(300, 1.0f, false);
    Points awake(200, 2.0f, true);
    std::vector<CulledParticles*> list{&asleep, &awake};
    f.Device().BeginScene();
    f.Manager().DrawPointSprites(list, f.Manager().GetPointEffect(), 1280.0f);
    EXPECT_EQ(f.Batches(), std::vector<uint32_t>{200});
    using Record = Aperture::Photon::ParticleVertexRecord;
    EXPECT_EQ(f.ReadInstance<Record>(gfxtest::ParticleManagerProbe::GetPointInstances(f.Manager()), 0).position[0],
              2.0f);
    EXPECT_EQ(f.ReadInstance<Record>(gfxtest::ParticleManagerProbe::GetPointInstances(f.Manager()), 199).position[1],
              199.0f);
    f.Device().EndScene();
}

// A draw that judges its band of widths leaves out the sprites plainly outside it (the renderer
// would transform their corners for nothing) and keeps, in their order, those inside and those
// so near an end that the shader's own judgement must decide. One unit of size is one pixel at
// depth 1; the sprites stand at depth 10, so a size of 79 is 7.9 pixels wide.
TEST(ParticleManager, AJudgedBandLeavesOutOnlyTheSpritesPlainlyOutsideIt) {
    struct Sized : Aperture::Photon::ParticleSystem {
        explicit Sized(const std::vector<float>& sizes) {
            particleCount = static_cast<uint32_t>(sizes.size());
            active = true;
            for (uint32_t i = 0; i < particleCount; ++i) {
                particles[i].position = SD::Vec3(static_cast<float>(i), 0.0f, 10.0f);
                particles[i].size = sizes[i];
            }
        }
    } sprites({79.0f, 81.0f, 120.0f, 40.0f, 78.0f, 200.0f});
    struct Case {
        float from, below, pixelsPerUnit;
        std::vector<float> kept;  // the sprites' indices, as their x positions
    } cases[] = {
        {0.0f, 8.0f, 1.0f, {0, 1, 3, 4}},        // 8.1 pixels lies within the margin of the upper end
        {8.0f, 0.0f, 1.0f, {0, 1, 2, 5}},        // 7.9 within that of the lower end, 7.8 past it
        {8.0f, 16.0f, 1.0f, {0, 1, 2}},          // 20 pixels lies above the band
        {0.0f, 8.0f, 0.0f, {0, 1, 2, 3, 4, 5}},  // not judged here: the shader sees every sprite
    };
    ManagerFixture f;
    std::vector<CulledParticles*> list{&sprites};
    using Record = Aperture::Photon::ParticleVertexRecord;
    for (const Case& c : cases) {
        Aperture::Photon::SpriteWidths widths;
        widths.from = c.from;
        widths.below = c.below;
        widths.pixelsPerUnit = c.pixelsPerUnit;
        widths.depthFromWorld = SD::Vec4(0.0f, 0.0f, 1.0f, 0.0f);
        f.Device().BeginScene();
        f.Manager().DrawPointSprites(list, f.Manager().GetPointEffect(), 1280.0f, widths);
        EXPECT_EQ(f.Batches(), std::vector<uint32_t>{static_cast<uint32_t>(c.kept.size())}) << c.from << " " << c.below;
        for (uint32_t i = 0; i < c.kept.size(); ++i)
            EXPECT_EQ(
                f.ReadInstance<Record>(gfxtest::ParticleManagerProbe::GetPointInstances(f.Manager()), i).position[0],
                c.kept[i])
                << c.from << " " << c.below << " record " << i;
        f.Device().EndScene();
        f.Device().Present();
    }
}

// A draw judged in its view leaves out the sprites that cannot leave a mark there: no alpha (the
// point effect adds colour weighted by alpha), no size, or a square wholly beyond one clip
// plane; a square reaching into the view, or beyond a plane by less than the rounding margin,
// stays for the renderer to clip. Clip space here is the world's (|x|, |y| <= 1, 0 <= z <= 1,
// w = 1) and the eye's x and y are clip x and y: a sprite of size 1 reaches 0.7072 from its centre.
TEST(ParticleManager, ADrawJudgedInItsViewLeavesOutTheSpritesThatCannotShow) {
    struct Case {
        particletest::PlacedSprite sprite;
        bool kept;
    } const cases[] = {
        {{{0.0f, 0.0f, 0.5f}, 1.0f, 1.0f}, true},      {{{0.0f, 0.0f, 0.5f}, 1.0f, 0.0f}, false},
        {{{0.0f, 0.0f, 0.5f}, 0.0f, 1.0f}, false},     {{{0.0f, 0.0f, 0.5f}, 0.004f, 0.01f}, true},
        {{{1.5f, 0.0f, 0.5f}, 1.0f, 1.0f}, true},      {{{1.8f, 0.0f, 0.5f}, 1.0f, 1.0f}, false},
        {{{-1.8f, 0.0f, 0.5f}, 1.0f, 1.0f}, false},    {{{0.0f, 1.8f, 0.5f}, 1.0f, 1.0f}, false},
        {{{0.0f, -1.8f, 0.5f}, 1.0f, 1.0f}, false},    {{{0.0f, -1.7f, 0.5f}, 1.0f, 1.0f}, true},
        {{{0.0f, 0.0f, -0.5f}, 1.0f, 1.0f}, false},    {{{0.0f, 0.0f, 1.5f}, 1.0f, 1.0f}, false},
        {{{0.0f, 0.0f, -0.00001f}, 1.0f, 1.0f}, true}, {{{1.7071f, 0.0f, 0.5f}, 1.0f, 1.0f}, true},
        {{{0.0f, 0.0f, -0.001f}, 1.0f, 1.0f}, false},  {{{0.0f, 0.0f, 0.5f}, 1.0f, -0.5f}, true},
    };
    std::vector<particletest::PlacedSprite> sprites;
    std::vector<uint32_t> all, kept;
    for (const Case& c : cases) {
        if (c.kept) kept.push_back(static_cast<uint32_t>(sprites.size()));
        all.push_back(static_cast<uint32_t>(sprites.size()));
        sprites.push_back(c.sprite);
    }
    particletest::PlacedPoints system(sprites);
    Aperture::Photon::SpriteWidths view;
    view.view = WorldAsClip();

    ManagerFixture f;
    std::vector<CulledParticles*> list{&system};
    for (const bool judged : {true, false}) {
        f.Device().BeginScene();
        f.Manager().DrawPointSprites(list, f.Manager().GetPointEffect(), 1280.0f,
                                     judged ? view : Aperture::Photon::SpriteWidths());
        const std::vector<uint32_t>& expected = judged ? kept : all;
        ASSERT_EQ(f.Batches(), std::vector<uint32_t>{static_cast<uint32_t>(expected.size())}) << judged;
        EXPECT_EQ(f.PointSlices(static_cast<uint32_t>(expected.size())), expected) << judged;
        f.Device().EndScene();
        f.Device().Present();
    }
}

// Quads judged in their view the same way: their corners lie half their first and second world
// rows from their centre, so a turned or stretched quad reaches as far as its rows say.
TEST(ParticleManager, QuadsJudgedInTheirViewKeepOnlyThoseThatCanShow) {
    struct Placed {
        SD::Vec3 position;
        float scaleX, alpha;
        bool kept;
    };
    const Placed quads[] = {
        {{0.0f, 0.0f, 0.5f}, 1.0f, 1.0f, true},   {{0.0f, 0.0f, 0.5f}, 1.0f, 0.0f, false},
        {{1.4f, 0.0f, 0.5f}, 1.0f, 1.0f, true},   {{1.6f, 0.0f, 0.5f}, 1.0f, 1.0f, false},
        {{1.6f, 0.0f, 0.5f}, 1.4f, 1.0f, true},   {{0.0f, 1.6f, 0.5f}, 1.4f, 1.0f, false},
        {{0.0f, 0.0f, -0.5f}, 1.0f, 1.0f, false}, {{0.0f, 0.0f, 1.0f}, 1.0f, 1.0f, true},
    };
    Quads system(static_cast<uint32_t>(std::size(quads)), 0.0f);
    for (uint32_t i = 0; i < std::size(quads); ++i) {
        Aperture::Photon::QuadBody& body = system.GetBody(i);
        Aperture::Photon::SetIdentityOrientation(body);
        body.position = quads[i].position;
        body.scaleX = quads[i].scaleX;
        body.scaleY = 1.0f;
        system.SetAlpha(i, quads[i].alpha);
    }
    ManagerFixture f;
    std::vector<CulledParticles*> list{&system};
    f.Device().BeginScene();
    f.Manager().DrawQuadSprites(list, f.Manager().GetQuadEffect(), WorldAsClip());
    std::vector<float> kept, sent;
    for (const Placed& q : quads)
        if (q.kept) kept.push_back(q.position.x);
    ASSERT_EQ(f.Batches(), std::vector<uint32_t>{static_cast<uint32_t>(kept.size())});
    for (uint32_t i = 0; i < kept.size(); ++i)
        sent.push_back(f.ReadInstance<Aperture::Photon::QuadParticleVertexRecord>(
                            gfxtest::ParticleManagerProbe::GetQuadInstances(f.Manager()), i)
                           .world[12]);
    EXPECT_EQ(sent, kept);
    f.Device().EndScene();
}

TEST(ParticleManager, QuadSystemsAreBatchedWholeFromTheBufferStart) {
    ManagerFixture f;
    Quads first(700, 1.0f);
    Quads second(400, 2.0f);
    std::vector<CulledParticles*> list{&first, &second};
    f.Device().BeginScene();
    f.Manager().DrawQuadSprites(list, f.Manager().GetQuadEffect());
    EXPECT_EQ(f.Batches(), (std::vector<uint32_t>{700, 400}));
    using Record = Aperture::Photon::QuadParticleVertexRecord;
    const Record start = f.ReadInstance<Record>(gfxtest::ParticleManagerProbe::GetQuadInstances(f.Manager()), 0);
    EXPECT_EQ(start.world[12], 2.0f) << "the second system went to the start of the buffer";
    EXPECT_EQ(start.world[15], 1.0f);
    bool technique = false;
    for (const Command& c : f.Device().CurrentFrame())
        technique |= c.op == Op::kSetTechnique && c.name == ParticleManager::kQuadTechnique;
    EXPECT_TRUE(technique);
    f.Device().EndScene();
}

}  // namespace
