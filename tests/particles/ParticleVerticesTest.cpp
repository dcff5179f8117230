// Particle vertex generation and the render component's CPU side: billboard corners (turned ones over many
// particles from an offset too), normals and texture coordinates, the frame rectangles of a texture sheet,
// stretched quads at rest and in motion, the size limit line, the sort orders (with the render values moved
// alongside, long runs sorted by their whole keys, and keys that do not fit), the render component's
// validation, the visibility hand-off to the system, and which systems of a hierarchy a renderer draws.
#include "particles/ParticleVertices.h"
#include "particles/ParticleRenderComponent.h"
#include "particles/ParticleStore.h"
#include "particles/ParticleTestWorld.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace vireo {

namespace {

// Builds small particle stores by hand, runs the vertex writer, the sorter and the render
// component on them, and compares the results with numbers worked out in the tests. In the tests
// that write quads, data takes one path: verticesFill appends particles, verticesValuesOf copies
// their colours and sizes, verticesIdentityParameters sets up the camera, and writeQuadVertices
// combines the three. The copy is sized from the store, so it has to be taken after the store is
// filled. The sort tests pass store and values to sortParticles, which reorders both in place. The
// component tests need entities and systems, so they run on the ParticleTestWorld fixture instead.
constexpr float kVerticesTolerance = 1e-5f;

// A store of n particles at the given positions, size 2, rotation 0, white, at rest.
void verticesFill(ParticleStore& store, const std::vector<Vector3>& positions) {
    // Appends without clearing first, so repeated calls on one store add up; the sort tests grow
    // theirs one particle at a time this way. Lifetime equals start lifetime, which makes every
    // particle's age 0 until a test lowers store.lifetimes. Fields not set here, such as velocity,
    // stay zero from the braces.
    for (const Vector3& p : positions) {
        ParticleRecord r{};
        r.position = p;
        r.size = 2.0f;
        r.color = 0xFFFFFFFFu;
        r.startLifetime = 10.0f;
        r.lifetime = 10.0f;
        store.appendParticle(r);
    }
}

// Takes a snapshot: a size or colour changed in the store afterwards does not reach the values.
// With withFrames the frames array is only given its length here, and the tests that ask for it
// write the frame positions themselves.
ParticleRenderValues verticesValuesOf(const ParticleStore& store, bool withFrames) {
    ParticleRenderValues values;
    values.resize(store.size(), withFrames);
    for (size_t i = 0; i < store.size(); ++i) {
        values.colors[i] = store.colors[i];
        values.sizes[i] = store.sizes[i];
    }
    return values;
}

// With both matrices at identity, view space and world space coincide, so tests can state expected
// corners directly in world coordinates and read depth straight from z.
ParticleDrawParameters verticesIdentityParameters(int32_t mode) {
    ParticleDrawParameters parameters;
    parameters.view.setIdentity();
    parameters.inverseView.setIdentity();
    parameters.renderMode = mode;
    // Runs once the matrices and the mode are in place, since it is handed the parameters as they
    // stand. The 1.0f is the normal balance that the first test's expected normals rest on. Frame,
    // stretch and size limit fields are filled in by the tests after this call.
    prepareParticleOrientation(parameters, 1.0f);
    return parameters;
}

// The tolerance is absolute and applies to each component on its own. A miss does not end the
// test, so the remaining corners are still reported.
void expectNear3(const Vector3& got, const Vector3& want) {
    EXPECT_NEAR(got.x, want.x, kVerticesTolerance);
    EXPECT_NEAR(got.y, want.y, kVerticesTolerance);
    EXPECT_NEAR(got.z, want.z, kVerticesTolerance);
}

} // namespace

// Fixes the corner order the other tests index by: upper left, upper right, lower right, lower
// left, with v = 1 along the upper edge. Size 2 means half a size, 1, each way from the centre, so
// x runs from 3 - 1 = 2 to 3 + 1 = 4 and y from 3 to 5.
TEST(ParticleVerticesTest, ABillboardOfSizeTwoHasUnitCornersAndTheWholeTexture) {
    ParticleStore store;
    verticesFill(store, {{3.0f, 4.0f, -5.0f}});
    const ParticleRenderValues values = verticesValuesOf(store, false);
    const ParticleDrawParameters parameters = verticesIdentityParameters(kRenderBillboard);
    ParticleQuadVertex quad[4];
    writeQuadVertices(0, 1, quad, store, values, parameters);
    const Vector3 corners[4] = {
        {2.0f, 5.0f, -5.0f}, {4.0f, 5.0f, -5.0f}, {4.0f, 3.0f, -5.0f}, {2.0f, 3.0f, -5.0f}};
    const float uv[4][2] = {{0.0f, 1.0f}, {1.0f, 1.0f}, {1.0f, 0.0f}, {0.0f, 0.0f}};
    for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE(k);
        expectNear3(quad[k].position, corners[k]);
        EXPECT_FLOAT_EQ(quad[k].u, uv[k][0]);
        EXPECT_FLOAT_EQ(quad[k].v, uv[k][1]);
        // The third nextFrame value is the blend weight towards the next frame; without a texture
        // sheet it has to be 0 so that nothing is mixed in.
        EXPECT_FLOAT_EQ(quad[k].nextFrame[2], 0.0f);
        EXPECT_EQ(quad[k].color, 0xFFFFFFFFu);
        // normalDirection 1 bends the whole way to the facing direction.
        expectNear3(quad[k].normal, {0.0f, 0.0f, 1.0f});
    }
}

// Many turned billboards written from an offset, over several runs of the writer: each quad is the unit
// square's corners turned clockwise by the particle's rotation about its centre, in the destination's
// order.
TEST(ParticleVerticesTest, TurnedBillboardsFromAnyFirstParticleAreTheirSquaresTurned) {
    ParticleStore store;
    constexpr size_t kCount = 150;
    // A first index other than zero tells the source index from the destination index: particle 7
    // must land in quads 0 to 3, not 28 to 31. A writer that used the particle index for both
    // would run past the end of the buffer.
    constexpr size_t kFirst = 7;
    std::vector<Vector3> positions;
    for (size_t i = 0; i < kCount; ++i) {
        positions.push_back({float(i), 2.0f * float(i), -5.0f - float(i)});
    }
    verticesFill(store, positions);
    for (size_t i = 0; i < kCount; ++i) {
        // Rotations run from -2.3 at particle 7 to 11.9 at particle 149, so both signs and angles
        // beyond a full turn are covered.
        store.rotations[i] = 0.1f * float(i) - 3.0f;
    }
    const ParticleRenderValues values = verticesValuesOf(store, false);
    const ParticleDrawParameters parameters = verticesIdentityParameters(kRenderBillboard);
    std::vector<ParticleQuadVertex> quads(4 * (kCount - kFirst));
    writeQuadVertices(kFirst, kCount, quads.data(), store, values, parameters);
    const double square[4][2] = {{-1.0, 1.0}, {1.0, 1.0}, {1.0, -1.0}, {-1.0, -1.0}};
    for (size_t i = kFirst; i < kCount; ++i) {
        // The minus sign makes a positive rotation clockwise. With a rotation of a quarter turn,
        // the upper left corner (-1, 1) gives x = 0 + 1 = 1 and y = 1 + 0 = 1, the upper right.
        const double angle = -double(store.rotations[i]);
        for (int k = 0; k < 4; ++k) {
            SCOPED_TRACE(std::to_string(i) + " corner " + std::to_string(k));
            const double x = square[k][0] * std::cos(angle) - square[k][1] * std::sin(angle);
            const double y = square[k][0] * std::sin(angle) + square[k][1] * std::cos(angle);
            // The turned offset is rounded to float before the centre is added. Above 128
            // neighbouring floats lie further apart than the tolerance (about 3e-5 at y = 298), so
            // for the later particles the result has to be the very same float.
            const Vector3 want{positions[i].x + float(x), positions[i].y + float(y), positions[i].z};
            expectNear3(quads[4 * (i - kFirst) + size_t(k)].position, want);
        }
    }
}

TEST(ParticleVerticesTest, ATextureSheetAddressesTheCurrentAndNextFrame) {
    ParticleStore store;
    verticesFill(store, {{0.0f, 0.0f, -1.0f}});
    ParticleRenderValues values = verticesValuesOf(store, true);
    // A frame position is a fraction of the whole sheet, multiplied by frameCount to get the
    // frame: 0.3 x 8 = 2.4.
    values.frames[0] = 0.3f;
    ParticleDrawParameters parameters = verticesIdentityParameters(kRenderBillboard);
    parameters.hasFrames = 1;
    // Four columns of width 0.25 and, by the height of 0.5, two rows make the 8 frames. Frames
    // count along a row from the left, and row 0 is the upper one, which is why frame 2 spans v
    // from 0.5 to 1.
    parameters.tilesX = 4;
    parameters.frameCount = 8.0f;
    parameters.tileWidth = 0.25f;
    parameters.tileHeight = 0.5f;
    ParticleQuadVertex quad[4];
    writeQuadVertices(0, 1, quad, store, values, parameters);
    // q = 2.4: frame 2 (column 2, row 0) blending 0.4 towards frame 3 (column 3, row 0).
    const float current[4][2] = {{0.5f, 1.0f}, {0.75f, 1.0f}, {0.75f, 0.5f}, {0.5f, 0.5f}};
    const float next[4][2] = {{0.75f, 1.0f}, {1.0f, 1.0f}, {1.0f, 0.5f}, {0.75f, 0.5f}};
    for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE(k);
        EXPECT_FLOAT_EQ(quad[k].u, current[k][0]);
        EXPECT_FLOAT_EQ(quad[k].v, current[k][1]);
        EXPECT_FLOAT_EQ(quad[k].nextFrame[0], next[k][0]);
        EXPECT_FLOAT_EQ(quad[k].nextFrame[1], next[k][1]);
        EXPECT_NEAR(quad[k].nextFrame[2], 0.4f, 1e-5f);
    }
    // The frame after the last addresses the row below the sheet rather than wrapping.
    float u = 0.0f;
    float v = 0.0f;
    // The function returns a tile's lower left corner. Frame 8 is column 0 of row 2, so v = 1 - 3
    // x 0.5 = -0.5.
    particleTileCorner(parameters, 8, u, v);
    EXPECT_FLOAT_EQ(u, 0.0f);
    EXPECT_FLOAT_EQ(v, -0.5f);
}

TEST(ParticleVerticesTest, FramePositionsOfDamagedOrHugeSheetsStayWithinTheAddressedFrames) {
    ParticleStore store;
    verticesFill(store, {{0.0f, 0.0f, -1.0f}, {0.0f, 0.0f, -1.0f}});
    ParticleRenderValues values = verticesValuesOf(store, true);
    values.frames[0] = std::numeric_limits<float>::quiet_NaN();
    values.frames[1] = 0.9f;
    ParticleDrawParameters parameters = verticesIdentityParameters(kRenderBillboard);
    // 70000 x 70000 tiles: frame numbers far past the 32-bit range.
    parameters.hasFrames = 1;
    parameters.tilesX = 70000;
    // Multiplied as floats because the product, 4.9e9, does not fit a 32-bit integer. The second
    // particle's 0.9 of it is about 4.41e9, still above 2^32, so a frame number converted without
    // a limit would be out of range.
    parameters.frameCount = 70000.0f * 70000.0f;
    parameters.tileWidth = 1.0f / 70000.0f;
    parameters.tileHeight = 1.0f / 70000.0f;
    ParticleQuadVertex quads[8];
    writeQuadVertices(0, 2, quads, store, values, parameters);
    // Not a number draws the first frame; the huge sheet's frame is the last one addressed.
    EXPECT_FLOAT_EQ(quads[3].u, 0.0f);
    EXPECT_FLOAT_EQ(quads[3].v, 1.0f - parameters.tileHeight);
    float u = 0.0f;
    float v = 0.0f;
    // The expected corner comes from particleTileCorner itself, so this pins which frame is chosen
    // and leaves the corner arithmetic to the sheet test above. Indices 3 and 7 are the lower left
    // corners of the two quads, the corner that function gives.
    particleTileCorner(parameters, static_cast<int32_t>(kParticleLastAddressedFrame), u, v);
    EXPECT_FLOAT_EQ(quads[7].u, u);
    EXPECT_FLOAT_EQ(quads[7].v, v);
    for (const ParticleQuadVertex& vertex : quads) {
        EXPECT_TRUE(std::isfinite(vertex.u) && std::isfinite(vertex.v) && std::isfinite(vertex.nextFrame[0]));
    }
}

TEST(ParticleVerticesTest, AStretchedParticleAtRestIsASquareAndAMovingOneRunsBackAlongItsMotion) {
    ParticleStore store;
    verticesFill(store, {{0.0f, 0.0f, -4.0f}, {0.0f, 0.0f, -4.0f}});
    // Only the second particle moves. The first keeps zero velocity, from which no direction can
    // be derived, and so exercises the fallback side.
    store.velocities[1] = {5.0f, 0.0f, 0.0f};
    const ParticleRenderValues values = verticesValuesOf(store, false);
    ParticleDrawParameters parameters = verticesIdentityParameters(kRenderStretched);
    parameters.lengthScale = 3.0f;
    parameters.velocityScale = 0.5f;
    ParticleQuadVertex quads[8];
    writeQuadVertices(0, 2, quads, store, values, parameters);
    // At rest: head and tail at the centre, the fallback side: a segment of no length, size wide.
    expectNear3(quads[0].position, {1.0f, 0.0f, -4.0f});
    expectNear3(quads[1].position, {1.0f, 0.0f, -4.0f});
    expectNear3(quads[2].position, {-1.0f, 0.0f, -4.0f});
    // Moving along +x at speed 5: the tail lies size x lengthScale + speed x velocityScale = 6 + 2.5 back.
    const float tail = -(2.0f * 3.0f + 5.0f * 0.5f);
    // Corners 4 and 7 sit at the head, which stays on the particle's position, and 5 and 6 at the
    // tail, at x = -8.5. The stretch therefore trails behind the particle and does not extend
    // evenly both ways.
    EXPECT_NEAR(quads[4].position.x, 0.0f, kVerticesTolerance);
    EXPECT_NEAR(quads[5].position.x, tail, kVerticesTolerance);
    EXPECT_NEAR(quads[6].position.x, tail, kVerticesTolerance);
    EXPECT_NEAR(quads[7].position.x, 0.0f, kVerticesTolerance);
    // The width across the motion stays the particle's size, 2. The absolute value leaves open
    // which of the two head corners is the upper one.
    EXPECT_NEAR(std::fabs(quads[4].position.y - quads[7].position.y), 2.0f, kVerticesTolerance);
}

TEST(ParticleVerticesTest, TheSizeLimitLineCapsSizesByDepth) {
    ParticleStore store;
    verticesFill(store, {{0.0f, 0.0f, -2.0f}, {0.0f, 0.0f, -10.0f}});
    const ParticleRenderValues values = verticesValuesOf(store, false);
    ParticleDrawParameters parameters = verticesIdentityParameters(kRenderBillboard);
    // Perspective: limit = -z x 0.1: 0.2 at depth 2 (limited), 1.0 at depth 10 (limited below 2).
    parameters.limitScale = -0.1f;
    parameters.limitOffset = 0.0f;
    ParticleQuadVertex quads[8];
    writeQuadVertices(0, 2, quads, store, values, parameters);
    // The distance between the first two corners is the quad's upper edge, which for an unturned
    // billboard equals the size after the limit.
    EXPECT_NEAR(quads[1].position.x - quads[0].position.x, 0.2f, kVerticesTolerance);
    EXPECT_NEAR(quads[5].position.x - quads[4].position.x, 1.0f, kVerticesTolerance);
    // Orthographic: one limit at every depth.
    parameters.limitScale = 0.0f;
    parameters.limitOffset = 0.5f;
    // Writes over the same quads from the same values. The limit applies only to the written
    // corners: had the first pass stored its 0.2 as the particle's size, the 0.5 limit would no
    // longer show here.
    writeQuadVertices(0, 2, quads, store, values, parameters);
    EXPECT_NEAR(quads[1].position.x - quads[0].position.x, 0.5f, kVerticesTolerance);
    EXPECT_NEAR(quads[5].position.x - quads[4].position.x, 0.5f, kVerticesTolerance);
}

TEST(ParticleVerticesTest, SortingMovesParticlesAndTheirRenderValuesTogether) {
    Matrix4x4 view;
    view.setIdentity();
    struct SortCase {
        int32_t mode;
        float firstDepth; // of the particle expected first
    };
    // Depths -1, -9, -5 with ages 8, 2, 5 (lifetime 10 - age).
    const SortCase cases[] = {{kSortByDepth, -9.0f}, {kSortByAge, -9.0f}, {kSortByAgeReverse, -1.0f}};
    for (const SortCase& c : cases) {
        SCOPED_TRACE(c.mode);
        // Sorting reorders the store in place, so each mode starts from a fresh one in the same
        // unsorted order.
        ParticleStore store;
        verticesFill(store, {{0.0f, 0.0f, -1.0f}, {0.0f, 0.0f, -9.0f}, {0.0f, 0.0f, -5.0f}});
        const float ages[3] = {8.0f, 2.0f, 5.0f};
        ParticleRenderValues values = verticesValuesOf(store, true);
        for (size_t i = 0; i < 3; ++i) {
            store.lifetimes[i] = 10.0f - ages[i];
            // Each particle's render values carry its depth, so the test can see they moved with it.
            values.sizes[i] = store.positions[i].z;
            values.frames[i] = -store.positions[i].z;
        }
        sortParticles(view, store, c.mode, &values);
        EXPECT_FLOAT_EQ(store.positions[0].z, c.firstDepth);
        // The particle at -5 also has the middle age, 5, so it comes second in all three orders.
        EXPECT_FLOAT_EQ(store.positions[1].z, -5.0f);
        for (size_t i = 0; i < 3; ++i) {
            EXPECT_FLOAT_EQ(values.sizes[i], store.positions[i].z);
            EXPECT_FLOAT_EQ(values.frames[i], -store.positions[i].z);
        }
    }
}

TEST(ParticleVerticesTest, SortKeysBeyondTheIntegerRangeSaturateInsteadOfOverflowing) {
    Matrix4x4 view;
    view.setIdentity();
    ParticleStore store;
    // Far beyond what a 32-bit key holds at the depth scale, and a damaged position.
    verticesFill(store, {{0.0f, 0.0f, 1.0e30f},
                         {0.0f, 0.0f, -1.0e30f},
                         {0.0f, 0.0f, std::numeric_limits<float>::quiet_NaN()},
                         {0.0f, 0.0f, -3.0f}});
    // A bigger store than the stack buffer holds takes the heap.
    for (int i = 0; i < 300; ++i) {
        verticesFill(store, {{0.0f, 0.0f, static_cast<float>(i)}});
    }
    // No render values are passed, so this also covers sorting a store on its own.
    sortParticles(view, store, kSortByDepth, nullptr);
    // Nothing states where the particle with the damaged position ends up. It only must not
    // displace either extreme or get lost, hence the checks on the two ends and on the count of 4
    // + 300.
    EXPECT_FLOAT_EQ(store.positions[0].z, -1.0e30f);
    EXPECT_FLOAT_EQ(store.positions[store.size() - 1].z, 1.0e30f);
    EXPECT_EQ(store.size(), 304u);
}

TEST(ParticleVerticesTest, LongRunsSortByTheirWholeKeysWithEveryArrayAndRenderValueAlongside) {
    Matrix4x4 view;
    view.setIdentity();
    for (int32_t mode : {kSortByDepth, kSortByAge, kSortByAgeReverse}) {
        SCOPED_TRACE(mode);
        ParticleStore store;
        // The optional arrays are switched on before the first particle is appended, so that they
        // have an element for each one when the loop writes angularVelocities[i].
        store.enableAngularVelocities();
        store.enableRotationAxes();
        uint32_t seed = 99u;
        // Depths of both signs across many orders of magnitude, some equal; ages likewise.
        for (int i = 0; i < 3000; ++i) {
            // The unsigned arithmetic wraps modulo 2^32, which gives the same sequence on every
            // run and for every mode. The upper 23 bits divided by 2^23 lie in [0, 1), so after
            // subtracting 0.5 the depths reach up to 10000, 1 or 0.005 either side of zero.
            seed = seed * 1664525u + 1013904223u;
            const float depth = (static_cast<float>(seed >> 9) / 8388608.0f - 0.5f) *
                                (i % 3 == 0 ? 20000.0f : (i % 3 == 1 ? 2.0f : 0.01f));
            // The x position holds the particle's index and serves as its identity after the sort.
            // Whole numbers up to 2999 are exact in a float, which is why the checks below can use
            // plain equality. Every seventh depth is 1.5, giving long runs of equal keys.
            verticesFill(store, {{static_cast<float>(i), 0.0f, i % 7 == 0 ? 1.5f : depth}});
            store.lifetimes[static_cast<size_t>(i)] = static_cast<float>((seed >> 4) % 1000) / 100.0f;
            store.angularVelocities[static_cast<size_t>(i)] = static_cast<float>(i);
        }
        ParticleRenderValues values = verticesValuesOf(store, true);
        // Works out the expected sort key separately from the sorter. It captures the store by
        // reference, so after the sort key(i) describes whichever particle now stands at i. The
        // two age modes differ only in the scale factor, which lets one ascending check serve all
        // three modes. The cast drops the fraction, so particles whose scaled values differ only
        // there count as equal.
        auto key = [&](size_t i) {
            const float age = store.startLifetimes[i] - store.lifetimes[i];
            const float value = mode == kSortByDepth ? store.positions[i].z * kParticleSortDepthScale
                                                     : age * (mode == kSortByAge ? kParticleSortDepthScale
                                                                                 : kParticleSortAgeScale);
            return static_cast<int64_t>(value);
        };
        for (size_t i = 0; i < store.size(); ++i) {
            // Replaces the copied sizes with the identity and fills the frames with the lifetime,
            // so each render value can be matched to its particle afterwards.
            values.sizes[i] = store.positions[i].x;
            values.frames[i] = store.lifetimes[i];
        }
        sortParticles(view, store, mode, &values);
        ASSERT_EQ(store.size(), 3000u);
        std::vector<bool> seen(store.size(), false);
        for (size_t i = 0; i < store.size(); ++i) {
            if (i > 0) {
                // Equal keys are allowed in either order; nothing here demands that ties keep
                // their original sequence.
                ASSERT_LE(key(i - 1), key(i)) << i;
            }
            // Every array moved with its particle (the x position names it).
            const auto id = static_cast<size_t>(store.positions[i].x);
            // With 3000 particles and no identity met twice, each original particle must be
            // present exactly once. Ordered keys alone would not reveal one that was duplicated
            // over another.
            ASSERT_FALSE(seen[id]);
            seen[id] = true;
            EXPECT_EQ(store.angularVelocities[i], store.positions[i].x);
            EXPECT_EQ(values.sizes[i], store.positions[i].x);
            EXPECT_EQ(values.frames[i], store.lifetimes[i]);
        }
    }
}

// Adds nothing to the fixture; it gives the component tests a suite name of their own.
class ParticleRendererTest : public ParticleTestWorld {};

TEST_F(ParticleRendererTest, ValidationClampsTheScreenSizeAndTheNormalBalance) {
    Entity* entity = makeEntity();
    ParticleSystemComponent* system = makeSystem(entity);
    auto* renderer = static_cast<ParticleRenderComponent*>(
        produceObject(ParticleRenderComponent::kClassId, 0, kMemLabelObject, kCreateRegistered));
    renderer->reset();
    entity->attachComponent(renderer);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Each row holds the two inputs, then the two expected results. Values out of range go to the
    // nearest end, -1 to 0 and 2 to 1. Not a number becomes 0 in both fields, which needs care in
    // validate because every ordered comparison with it is false. The last row must pass
    // unchanged.
    const float cases[][4] = {{-1.0f, 2.0f, 0.0f, 1.0f}, {nan, nan, 0.0f, 0.0f}, {0.3f, 0.4f, 0.3f, 0.4f}};
    for (const auto& c : cases) {
        renderer->maxScreenSize = c[0];
        renderer->normalDirection = c[1];
        renderer->validate();
        EXPECT_FLOAT_EQ(renderer->maxScreenSize, c[2]);
        EXPECT_FLOAT_EQ(renderer->normalDirection, c[3]);
    }
    // The test never hands the system to the renderer; the renderer has to come up with the one
    // attached to the same entity.
    EXPECT_EQ(renderer->getParticleSystem(), system);
    EXPECT_TRUE(renderer->isVisible());
}

TEST_F(ParticleRendererTest, LeavingAndEnteringTheViewDropsAndResumesAProceduralSystem) {
    Entity* entity = makeEntity();
    ParticleSystemComponent* system = makeSystem(entity, [](ParticleSystemComponent& s) {
        s.emissionModule.rate.scalar = 20.0f;
        s.startValuesModule.startLifetime.scalar = 1.0f;
    });
    auto* renderer = static_cast<ParticleRenderComponent*>(
        produceObject(ParticleRenderComponent::kClassId, 0, kMemLabelObject, kCreateRegistered));
    renderer->reset();
    entity->attachComponent(renderer);
    ASSERT_TRUE(system->isProcedural());
    for (int f = 0; f < 10; ++f) {
        frame();
    }
    // Makes sure there is something to drop; otherwise the emptiness check after leaving the view
    // would pass without proving anything.
    ASSERT_FALSE(system->particles.empty());
    renderer->onLeaveView();
    EXPECT_EQ(system->state->culled, 1);
    EXPECT_TRUE(system->particles.empty());
    EXPECT_EQ(system->liveIndex, -1);
    renderer->onEnterView();
    EXPECT_EQ(system->state->culled, 0);
    // Entering the view has to give the system a live index again, not just reset the culled flag.
    // Whether particles are back at once is left open.
    EXPECT_NE(system->liveIndex, -1);
    // The system is live again at this point, so it is stopped and emptied before the test ends.
    system->stopAndClear();
}

TEST_F(ParticleRendererTest, AChildSystemWithItsOwnRendererIsDrawnOnlyByIt) {
    Entity* parent = makeEntity();
    ParticleSystemComponent* root = makeSystem(parent);
    Entity* plainChild = makeEntity();
    ParticleSystemComponent* drawnWithRoot = makeSystem(plainChild);
    Entity* ownChild = makeEntity();
    ParticleSystemComponent* drawnAlone = makeSystem(ownChild);
    auto* renderer = static_cast<ParticleRenderComponent*>(
        produceObject(ParticleRenderComponent::kClassId, 0, kMemLabelObject, kCreateRegistered));
    renderer->reset();
    ownChild->attachComponent(renderer);
    // The parent links are what bring the children into root's count, so a failed link ends the
    // test here instead of showing up as a wrong number below.
    ASSERT_TRUE(transformOf(drawnWithRoot)->setParent(transformOf(root)));
    ASSERT_TRUE(transformOf(drawnAlone)->setParent(transformOf(root)));
    const std::vector<Vector3> two{{0.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}};
    verticesFill(root->particles, two);
    verticesFill(drawnWithRoot->particles, {{5.0f, 0.0f, 0.0f}});
    verticesFill(drawnAlone->particles, two);
    // Root's own 2 and the plain child's 1 make 3. The other child's 2 are left out because its
    // entity carries a renderer, and they are counted when asked for from that child.
    EXPECT_EQ(countRenderParticles(*root, true), 3u);
    EXPECT_EQ(countRenderParticles(*drawnAlone, true), 2u);
    ParticleStore gathered;
    DynamicArray<uint8_t> block;
    block.resize(gathered.bufferBytes(3));
    // The gathered store works in memory the test provides, sized by bufferBytes for the same 3
    // particles that are given as its capacity and that countRenderParticles reported.
    gathered.attachBuffer(block.data(), 3);
    ParticleRenderValues values;
    values.resize(3, false);
    size_t count = 0;
    gatherRenderParticles(count, gathered, values, *root, true, false);
    EXPECT_EQ(count, 3u);
    // Root's particles come first and the child's follow, so the child's one particle, at x = 5,
    // is the third.
    EXPECT_FLOAT_EQ(gathered.positions[2].x, 5.0f);
    root->clear(false);
    drawnWithRoot->clear(false);
    drawnAlone->clear(false);
}

// The renderer's bounds take in its child systems where they are: a local-space child's bounds are in the
// child's own space and go through the child's place in the world; a world-space child's are in the world.
TEST_F(ParticleRendererTest, ChildSystemBoundsArePlacedWhereTheChildIs) {
    for (bool childInLocalSpace : {true, false}) {
        SCOPED_TRACE(childInLocalSpace);
        Entity* parent = makeEntity();
        ParticleSystemComponent* root = makeSystem(parent);
        root->settings->simulateInLocalSpace = true;
        Entity* childEntity = makeEntity();
        ParticleSystemComponent* child = makeSystem(childEntity);
        child->settings->simulateInLocalSpace = childInLocalSpace;
        ASSERT_TRUE(transformOf(child)->setParent(transformOf(root)));
        // Root stands at x = 2 and the child at 2 + 10 = 12 in the world. Root's box thus covers 1
        // to 3 and the child's 11 to 13.
        transformOf(root)->setLocalPosition({2.0f, 0.0f, 0.0f});
        transformOf(child)->setLocalPosition({10.0f, 0.0f, 0.0f});
        root->state->bounds = MinMaxBox{{-1.0f, -1.0f, -1.0f}, {1.0f, 1.0f, 1.0f}};
        // Both forms describe the same box in the world, so the expected result does not depend on
        // the child's space. Moving the world-space box by the child's position again would put it
        // at 23 to 25, and leaving the local one unmoved would lose the upper end at 13.
        child->state->bounds = childInLocalSpace ? MinMaxBox{{-1.0f, -1.0f, -1.0f}, {1.0f, 1.0f, 1.0f}}
                                                 : MinMaxBox{{11.0f, -1.0f, -1.0f}, {13.0f, 1.0f, 1.0f}};
        auto* renderer = static_cast<ParticleRenderComponent*>(
            produceObject(ParticleRenderComponent::kClassId, 0, kMemLabelObject, kCreateRegistered));
        renderer->reset();
        parent->attachComponent(renderer);
        renderer->updateWorldBounds();
        const CenterExtentBox& world = renderer->getWorldBounds();
        // The box is stored as centre and half extent, so its ends are worked out here: the union
        // from 1 to 13 has centre 7 and extent 6.
        EXPECT_NEAR(world.center.x - world.extent.x, 1.0f, 1e-4f);
        EXPECT_NEAR(world.center.x + world.extent.x, 13.0f, 1e-4f);
        EXPECT_NEAR(world.center.y - world.extent.y, -1.0f, 1e-4f);
        EXPECT_NEAR(world.center.y + world.extent.y, 1.0f, 1e-4f);
    }
}

} // namespace vireo
