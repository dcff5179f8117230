// What leaves a cloth and what comes back into it from outside: a published cloth's broad-phase proxy
// follows its bounds and goes when they are empty; published receive buffers equal the
// particles through the user numbering (positions, normals, 32- and 16-bit indices, parents, dirty flags,
// a smaller vertex budget, a second publication without a step); the 'CLTS' state stream saved and
// loaded back restores every particle, and a table of damaged streams (cut at every value and inside
// particle k, a count one too many, version 0xFFFFFFFF, a flags word with every bit set, NaN floats,
// values far beyond any scene) is
// refused with code 1 leaving the cloth unchanged, while a held-shape reference past the list comes back
// as no hold; a table of damaged cloth meshes (a map entry of 0xFFFFFFFF, a sub-mesh reference past its
// map, an index list of the wrong arity, a sub-mesh vertex past the particles) is refused at set-up with
// code 4; ray and box queries equal brute force over the cloth's triangles.
#include "ClothTestScene.h"
#include "physics-sdk/foundation/PhysicsErrors.h"
#include "physics-sdk/scenecore/BroadPhaseClient.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <random>

namespace vireo::physicssdk {

namespace {

// The damage cases below address particles 2, 3, 5 and 7 and the ray test pushes vertex 17, so a
// smaller grid must still yield at least 18 user vertices.
constexpr uint32_t kOutputCells = 4;
constexpr float kOutputSpacing = 0.1f;
// The damage cases rely on this layout: a tag byte at 4, the version word at 8, the particle count
// at 12, and particle 0 at byte 16.
constexpr size_t kStateHeaderBytes = 12 + 4;
// Each particle is 31 four-byte values, 124 bytes, so particle k starts at 16 + 124 * k. The cases
// below count on the position at value 0, the inverse mass at value 3, the velocity at value 9 and
// the flags at value 15. A field added to the stream shifts these offsets.
constexpr size_t kStateParticleBytes = 31 * 4;

// Comparing raw bytes covers the whole particle without naming its fields, so a field added later
// is checked too. It is also stricter than comparing floats: 0.0 and -0.0 differ, while a NaN
// equals itself if its bits match.
std::vector<uint8_t> outputParticleBytes(const CoreCloth& cloth) {
    const auto* p = reinterpret_cast<const uint8_t*>(cloth.particles.data());
    return std::vector<uint8_t>(p, p + sizeof(ClothParticle) * cloth.particles.size());
}

// Overwrites four bytes in host byte order and does not grow the vector, so at + 4 must not exceed
// its size.
void outputPutWord(std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
    std::memcpy(bytes.data() + at, &value, 4);
}

} // namespace

// The fixture keeps the grid the cloth was cooked from, because the tests take their expected
// indices from it rather than from the cloth. The registry is null until makeSheet, or the test
// itself, has created the scene.
class ClothOutputTest : public ClothTestScene {
protected:
    // The given flags replace whatever the descriptor held instead of being added to it, so
    // makeSheet(0) gives a cloth without gravity. The result can be null, which is why each caller
    // asserts on it first.
    CoreCloth* makeSheet(uint32_t flags = kClothGravity) {
        registry = makeClothScene();
        grid = clothFlatGrid(kOutputCells, kOutputCells, kOutputSpacing, Vector3{0.0f, 1.0f, 0.0f});
        mesh = cookClothMesh(grid);
        return makeCloth(registry, mesh, [flags](CoreClothDescriptor& d) { d.flags = flags; });
    }
    // Reports pile up over the whole test, so callers take the count before an action and expect
    // exactly one more after it. That catches a second report for the same fault as well as none
    // at all.
    size_t reportsOf(int32_t code) const {
        return size_t(std::count_if(m_stream.reports.begin(), m_stream.reports.end(),
                                    [code](const auto& r) { return r.code == code; }));
    }
    SceneClothRegistry* registry = nullptr;
    ClothTestGrid grid;
    ClothMeshData* mesh = nullptr;
};

TEST_F(ClothOutputTest, ReceiveBuffersEqualTheParticlesThroughTheUserNumbering) {
    CoreCloth* cloth = makeSheet();
    ASSERT_NE(cloth, nullptr);
    const uint32_t users = cloth->getUserVertexCount();
    // Each buffer has room for one vertex more than the cloth has, filled with a marker value. The
    // budgets set below include that extra room, so a writer that went by the budget instead of
    // the real count would overwrite the marker.
    std::vector<float> positions(3 * users + 3, -1.0f), normals(3 * users + 3, -1.0f);
    std::vector<uint32_t> indices(cloth->publishedIndices.size() + 1, 0xDEADu);
    std::vector<uint16_t> parents(users + 1, 0xDEAD);
    // The flags start at 0xFF so that the equality check further down also proves the word was
    // overwritten, not merely had bits added to it.
    uint32_t vertexCount = 0, indexCount = 0, parentCount = 0, dirty = 0xFFu;
    ClothReceiveBuffers r;
    r.positions = positions.data();
    r.normals = normals.data();
    // Twelve bytes are three packed floats, so the y of vertex u is at index 3 * u + 1 in both
    // arrays.
    r.positionStride = r.normalStride = 12;
    r.maxVertices = users + 1;
    r.vertexCountOut = &vertexCount;
    r.indices = indices.data();
    r.indexStride = 4;
    r.maxIndices = uint32_t(indices.size());
    r.indexCountOut = &indexCount;
    r.parentIndices = parents.data();
    r.parentIndexStride = 2;
    r.maxParentIndices = users + 1;
    r.parentIndexCountOut = &parentCount;
    r.dirtyFlagsOut = &dirty;
    r.flags = 0;
    // Later publishResults calls write through these pointers, so the vectors must not be resized
    // or destroyed while more publications follow.
    ASSERT_TRUE(cloth->setReceiveBuffers(r));
    stepCloths(registry, 5);
    registry->publishResults();
    EXPECT_EQ(vertexCount, users);
    EXPECT_EQ(indexCount, grid.triangles.size());
    EXPECT_EQ(parentCount, users);
    EXPECT_EQ(dirty, kClothDirtyPositions | kClothDirtyNormals | kClothDirtyIndices | kClothDirtyParents);
    for (uint32_t u = 0; u < users; ++u) {
        // The buffers are in user order and the particles in the cloth's internal order, so the
        // lookup has to go through externalToInternal.
        const ClothParticle& p = cloth->particles[cloth->externalToInternal[u]];
        // Exact float equality is intended: publishing is expected to copy the values, not to
        // recompute them.
        EXPECT_EQ(positions[3 * u + 1], p.position.y);
        EXPECT_EQ(normals[3 * u + 1], p.normal.y);
        EXPECT_EQ(parents[u], u) << "a vertex not made by a tear is its own parent";
    }
    EXPECT_EQ(positions[3 * users], -1.0f) << "nothing past the user vertices";
    for (size_t i = 0; i < grid.triangles.size(); ++i) {
        EXPECT_EQ(indices[i], grid.triangles[i]) << "indices in the user's numbering";
    }
    registry->publishResults();
    EXPECT_EQ(dirty, 0u) << "a second publication without a step writes nothing";
    // A smaller budget writes only its share, 16-bit indices keep their low halves.
    std::vector<uint16_t> shortIndices(indices.size(), 0);
    // Only the vertex budget shrinks to 3. The index budget still holds the full list, so all the
    // grid's indices are expected even though most of the vertices they name are not written.
    r.maxVertices = 3;
    r.indices = shortIndices.data();
    r.indexStride = 2;
    r.flags = kReceiveSixteenBitIndices;
    ASSERT_TRUE(cloth->setReceiveBuffers(r));
    stepCloths(registry, 1);
    registry->publishResults();
    EXPECT_EQ(vertexCount, 3u);
    // Index and parent flags are expected to be clear here, yet the zeroed 16-bit buffer must hold
    // the grid's indices. The flags read after this publication therefore do not by themselves
    // tell that a newly set index buffer was filled.
    EXPECT_EQ(dirty, kClothDirtyPositions | kClothDirtyNormals);
    for (size_t i = 0; i < grid.triangles.size(); ++i) {
        EXPECT_EQ(shortIndices[i], uint16_t(grid.triangles[i]));
    }
}

TEST_F(ClothOutputTest, APublishedClothHasAProxyOfItsBoundsUntilTheyBecomeEmpty) {
    CoreCloth* cloth = makeSheet();
    ASSERT_NE(cloth, nullptr);
    // Creating the cloth makes no proxy; it first appears with a publication.
    EXPECT_EQ(cloth->broadphaseProxy, nullptr);
    stepCloths(registry, 2);
    registry->publishResults();
    ASSERT_NE(cloth->broadphaseProxy, nullptr);
    EXPECT_EQ(cloth->broadphaseProxy->owner, cloth);
    EXPECT_EQ(cloth->broadphaseProxy->box.minimum.y, cloth->publishedBounds.minimum.y);
    stepCloths(registry, 2);
    registry->publishResults();
    EXPECT_EQ(cloth->broadphaseProxy->box.minimum.y, cloth->publishedBounds.minimum.y) << "updated";
    // Every particle gone: the bounds are empty and the proxy goes.
    for (ClothParticle& p : cloth->particles) {
        // Setting the flag directly changes nothing but the particle array, so a step and a
        // publication must follow before the proxy can be expected to go.
        p.flags |= kParticleRemoved;
    }
    stepCloths(registry, 1);
    registry->publishResults();
    EXPECT_EQ(cloth->broadphaseProxy, nullptr);
}

TEST_F(ClothOutputTest, AReceiveRecordWithoutAStrideOrCountIsRefusedWithCodeOne) {
    CoreCloth* cloth = makeSheet();
    ASSERT_NE(cloth, nullptr);
    std::vector<float> positions(300);
    uint32_t count = 0;
    ClothReceiveBuffers r;
    r.positions = positions.data();
    r.vertexCountOut = &count;
    // Each refusal breaks a single condition: here the count pointer is valid and only the stride
    // is zero, and below it is the other way round.
    r.positionStride = 0;
    EXPECT_FALSE(cloth->setReceiveBuffers(r));
    EXPECT_EQ(lastReportCode(), kPhysicsErrorInvalidParameter);
    r.positionStride = 12;
    r.vertexCountOut = nullptr;
    EXPECT_FALSE(cloth->setReceiveBuffers(r));
    EXPECT_EQ(cloth->receiveBuffers.positions, nullptr) << "a refused record changes nothing";
    ClothSplitRecordBuffer split;
    ClothSplitRecord records[2];
    split.records = records;
    split.recordCountOut = &count;
    // The split record follows the same rule: records and a count pointer are given, but a zero
    // stride is refused.
    split.recordStride = 0;
    EXPECT_FALSE(cloth->setClothSplitBuffer(split));
}

TEST_F(ClothOutputTest, AStateStreamRestoresEveryParticle) {
    CoreCloth* cloth = makeSheet();
    ASSERT_NE(cloth, nullptr);
    stepCloths(registry, 10);
    PhysicsByteStream saved;
    cloth->saveState(saved);
    // The size is exact, with nothing after the last particle: 25 particles, for example, would
    // take 16 + 124 * 25 = 3116 bytes.
    ASSERT_EQ(saved.bytes.size(), kStateHeaderBytes + kStateParticleBytes * cloth->getParticleCount());
    const std::vector<uint8_t> before = outputParticleBytes(*cloth);
    stepCloths(registry, 10);
    // The cloth must have moved on from the saved state; otherwise a load that did nothing would
    // pass the comparison below.
    ASSERT_NE(outputParticleBytes(*cloth), before);
    // Only the bytes go into a new stream, so no other state of the written one can influence the
    // load.
    PhysicsByteStream load;
    load.bytes = saved.bytes;
    ASSERT_TRUE(cloth->loadState(load));
    const std::vector<uint8_t> after = outputParticleBytes(*cloth);
    EXPECT_EQ(after, before);
}

// One way to spoil a saved stream. The function edits a copy of the bytes and receives the true
// particle count, so a case can be phrased relative to it.
struct StateDamage {
    const char* name;
    std::function<void(std::vector<uint8_t>&, uint32_t particles)> damage;
};

TEST_F(ClothOutputTest, DamagedStateStreamsAreRefusedWithCodeOneAndChangeNothing) {
    CoreCloth* cloth = makeSheet();
    ASSERT_NE(cloth, nullptr);
    stepCloths(registry, 3);
    PhysicsByteStream saved;
    cloth->saveState(saved);
    const uint32_t n = cloth->getParticleCount();
    std::vector<StateDamage> damages;
    // The cuts run from an empty stream to one that lacks only its last value, and the full length
    // is never reached.
    for (size_t cut = 0; cut < saved.bytes.size(); cut += 4) {
        damages.push_back({"cut at a value", [cut](std::vector<uint8_t>& b, uint32_t) { b.resize(cut); }});
    }
    for (uint32_t k : {0u, 7u, n - 1}) {
        damages.push_back({"cut inside particle k", [k](std::vector<uint8_t>& b, uint32_t) {
                               // Six bytes past the start of particle k leave one whole value and
                               // half of the next. For k = 7 the stream ends at 16 + 868 + 6 = 890
                               // bytes, which is not a multiple of four, so the loop above does
                               // not cover it.
                               b.resize(kStateHeaderBytes + k * kStateParticleBytes + 6);
                           }});
    }
    // The count grows but no bytes are added, so the header promises 124 bytes more than the
    // stream has.
    damages.push_back({"one particle too many",
                       [](std::vector<uint8_t>& b, uint32_t count) { outputPutWord(b, 12, count + 1); }});
    damages.push_back(
        {"version 0xFFFFFFFF", [](std::vector<uint8_t>& b, uint32_t) { outputPutWord(b, 8, ~0u); }});
    damages.push_back({"another tag", [](std::vector<uint8_t>& b, uint32_t) { b[4] = 'X'; }});
    damages.push_back({"every flag bit set", [](std::vector<uint8_t>& b, uint32_t) {
                           // The flags word of particle 2 lies at 16 + 2 * 124 + 15 * 4 = byte
                           // 324.
                           outputPutWord(b, kStateHeaderBytes + 2 * kStateParticleBytes + 15 * 4, ~0u);
                       }});
    damages.push_back({"a NaN position", [](std::vector<uint8_t>& b, uint32_t) {
                           const float nan = std::numeric_limits<float>::quiet_NaN();
                           std::memcpy(b.data() + kStateHeaderBytes + 3 * kStateParticleBytes, &nan, 4);
                       }});
    damages.push_back({"a velocity far beyond any scene", [](std::vector<uint8_t>& b, uint32_t) {
                           // 1.0e30 is a finite float, so a test for NaN and infinity alone would
                           // let it through; the loader needs a limit on magnitude as well.
                           const float huge = 1.0e30f;
                           std::memcpy(b.data() + kStateHeaderBytes + 5 * kStateParticleBytes + 9 * 4, &huge,
                                       4);
                       }});
    damages.push_back({"an infinite inverse mass", [](std::vector<uint8_t>& b, uint32_t) {
                           const float inf = std::numeric_limits<float>::infinity();
                           std::memcpy(b.data() + kStateHeaderBytes + 3 * 4, &inf, 4);
                       }});
    // One snapshot serves all cases because each refusal must leave the cloth as it was. If one
    // case does change the cloth, the later ones fail with it, so look at the first failure.
    const std::vector<uint8_t> before = outputParticleBytes(*cloth);
    for (const StateDamage& d : damages) {
        SCOPED_TRACE(d.name);
        PhysicsByteStream damaged;
        damaged.bytes = saved.bytes;
        d.damage(damaged.bytes, n);
        const size_t reports = reportsOf(kPhysicsErrorInvalidParameter);
        EXPECT_FALSE(cloth->loadState(damaged));
        EXPECT_EQ(reportsOf(kPhysicsErrorInvalidParameter), reports + 1);
        EXPECT_EQ(outputParticleBytes(*cloth), before);
    }
}

TEST_F(ClothOutputTest, AHeldShapeReferencePastTheListComesBackAsNoHold) {
    CoreCloth* cloth = makeSheet(0);
    ASSERT_NE(cloth, nullptr);
    ShapeCore* shape = addStaticSphere(Vector3{0, -5, 0}, 0.1f);
    // The two holds differ on purpose: this one is two-way and breakable, the next has no flags
    // and so becomes a rigid hold. The particle flags checked after loading must tell them apart.
    cloth->attachToShapeAt(0, shape, Vector3{0, 0.1f, 0}, kClothHoldTwoWay | kClothHoldBreakable);
    cloth->attachToShapeAt(1, shape, Vector3{0, 0.2f, 0}, 0);
    // Both holds use the same sphere, so the list has one entry. It is collected before saving
    // because the stream refers to shapes by their place in this list, and loading resolves them
    // through the list set at that time.
    ASSERT_EQ(cloth->collectAttachmentShapes(), 1u);
    PhysicsByteStream saved;
    cloth->saveState(saved);
    // Both holds are dropped first, so that finding them again after the load can only be the
    // stream's doing.
    cloth->detachParticle(0);
    cloth->detachParticle(1);
    PhysicsByteStream again;
    again.bytes = saved.bytes;
    ASSERT_TRUE(cloth->loadState(again));
    EXPECT_EQ(cloth->getHoldShape(0), shape) << "the listed hold comes back";
    EXPECT_EQ(cloth->getHoldState(1), kClothHoldShape);
    const ClothParticle& twoWay = cloth->particles[cloth->externalToInternal[0]];
    // Masking both bits checks two things at once: the tearable bit is set and the rigid bit is
    // not.
    EXPECT_EQ(twoWay.flags & (kParticleHeldRigidly | kParticleHoldTearable), kParticleHoldTearable);
    const ClothParticle& rigid = cloth->particles[cloth->externalToInternal[1]];
    EXPECT_NE(rigid.flags & kParticleHeldRigidly, 0u);
    // The same stream with an empty list: every reference lies past it.
    cloth->setAttachmentShapes(nullptr, 0);
    PhysicsByteStream unlisted;
    unlisted.bytes = saved.bytes;
    // The load still succeeds: a shape that cannot be resolved costs the particle its hold, not
    // the whole state.
    ASSERT_TRUE(cloth->loadState(unlisted));
    EXPECT_EQ(cloth->getHoldState(0), kClothHoldNone);
    EXPECT_EQ(cloth->getHoldShape(0), nullptr);
}

// A caller has to check for an empty stream after saving, since loadState refuses one, as the cut
// at 0 bytes above shows for an untearable cloth.
TEST_F(ClothOutputTest, ATearableClothSavesNothing) {
    CoreCloth* cloth = makeSheet(kClothTearable);
    ASSERT_NE(cloth, nullptr);
    PhysicsByteStream saved;
    cloth->saveState(saved);
    EXPECT_TRUE(saved.bytes.empty());
}

// One way to spoil a cooked mesh. The function edits the mesh in place, after cooking, so it is
// the cloth's set-up that has to notice.
struct MeshDamage {
    const char* name;
    std::function<void(ClothMeshData&)> damage;
};

TEST_F(ClothOutputTest, DamagedClothMeshesAreRefusedAtSetUpWithCodeFour) {
    registry = makeClothScene();
    grid = clothFlatGrid(kOutputCells, kOutputCells, kOutputSpacing, Vector3{0.0f, 1.0f, 0.0f});
    // Several cases use the size itself as the index, the smallest value out of range, so a check
    // written with <= in place of < would be caught.
    const MeshDamage damages[] = {
        {"a map entry of 0xFFFFFFFF", [](ClothMeshData& m) { m.vertexMap[3] = 0xFFFFFFFFu; }},
        {"a map entry past the vertices", [](ClothMeshData& m) { m.vertexMap[0] = m.positions.size(); }},
        {"a sub-mesh reference past its map",
         [](ClothMeshData& m) {
             // Corners index the group's own vertex list, and that list in turn names particles.
             // This case breaks the first step and the next case the second.
             m.groups[0]->records[0].corners[1] = uint16_t(m.groups[0]->vertices.size());
         }},
        {"a sub-mesh vertex past the particles",
         [](ClothMeshData& m) { m.groups[0]->vertices[0] = 100000u; }},
        {"an index list of the wrong arity", [](ClothMeshData& m) { m.indices.pushBack(0); }},
        {"an index past the vertices", [](ClothMeshData& m) { m.indices[4] = m.positions.size(); }},
    };
    for (const MeshDamage& d : damages) {
        SCOPED_TRACE(d.name);
        // Each case cooks its own mesh, so damage from one cannot be what gets the next refused.
        ClothMeshData* damaged = cookClothMesh(grid);
        ASSERT_NE(damaged, nullptr);
        // Two of the cases write to groups[0] without checking that it exists.
        ASSERT_FALSE(damaged->groups.empty());
        d.damage(*damaged);
        const size_t reports = reportsOf(kPhysicsErrorInternal);
        EXPECT_EQ(makeCloth(registry, damaged), nullptr);
        EXPECT_EQ(reportsOf(kPhysicsErrorInternal), reports + 1);
    }
    // A refused cloth must not stay registered, not even half set up.
    EXPECT_EQ(registry->getClothCount(), 0u);
}

// ---- queries ----

namespace {

// The distance and vertex mean something only when hit is true; after a miss they hold start
// values. The vertex is in the user's numbering, like the one raycast returns.
struct QueryHit {
    bool hit = false;
    double distanceSquared = 0.0;
    uint32_t vertex = 0;
};

// The nearest triangle the ray crosses (both faces), in double precision, with its nearest corner.
QueryHit queryBruteRay(const CoreCloth& cloth, const Vector3& origin, const Vector3& direction) {
    QueryHit best;
    best.distanceSquared = 1e300;
    for (uint32_t t = 0; t < cloth.triangleCount; ++t) {
        double c[3][3];
        uint32_t user[3];
        for (uint32_t k = 0; k < 3; ++k) {
            user[k] = cloth.publishedIndices[3 * t + k];
            // publishedIndices holds user numbers, which must be mapped before they can index the
            // particles.
            const Vector3& p = cloth.particles[cloth.externalToInternal[user[k]]].position;
            c[k][0] = p.x, c[k][1] = p.y, c[k][2] = p.z;
        }
        const double e1[3] = {c[1][0] - c[0][0], c[1][1] - c[0][1], c[1][2] - c[0][2]};
        const double e2[3] = {c[2][0] - c[0][0], c[2][1] - c[0][1], c[2][2] - c[0][2]};
        // The normal is not normalised. Its length cancels in the division for s, and the inside
        // test needs only its sign.
        const double n[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2],
                             e1[0] * e2[1] - e1[1] * e2[0]};
        const double nv = n[0] * direction.x + n[1] * direction.y + n[2] * direction.z;
        // Zero means the ray runs parallel to the triangle's plane or the triangle has no area;
        // skipping it avoids a division by zero.
        if (nv == 0.0) {
            continue;
        }
        // s counts lengths of the direction vector, not metres. From a height of 2 with a
        // direction of (0, -1, 0), a flat triangle at height 1 gives s = 1.
        const double s =
            (n[0] * (c[0][0] - origin.x) + n[1] * (c[0][1] - origin.y) + n[2] * (c[0][2] - origin.z)) / nv;
        if (s < 0.0) {
            continue;
        }
        const double h[3] = {origin.x + direction.x * s, origin.y + direction.y * s,
                             origin.z + direction.z * s};
        bool inside = true;
        for (uint32_t k = 0; k < 3; ++k) {
            const double* a = c[k];
            const double* b = c[(k + 1) % 3];
            const double ed[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
            const double hp[3] = {h[0] - a[0], h[1] - a[1], h[2] - a[2]};
            const double x[3] = {ed[1] * hp[2] - ed[2] * hp[1], ed[2] * hp[0] - ed[0] * hp[2],
                                 ed[0] * hp[1] - ed[1] * hp[0]};
            // The point must lie on the inner side of all three edges, and one exactly on an edge
            // counts as inside. Both the edges and the normal follow the triangle's own winding,
            // so the side the ray comes from does not matter.
            inside = inside && x[0] * n[0] + x[1] * n[1] + x[2] * n[2] >= 0.0;
        }
        if (!inside) {
            continue;
        }
        const double d2 = (h[0] - origin.x) * (h[0] - origin.x) + (h[1] - origin.y) * (h[1] - origin.y) +
                          (h[2] - origin.z) * (h[2] - origin.z);
        // The strict comparison keeps the earlier triangle on a tie, as when a ray meets an edge
        // shared by two.
        if (d2 < best.distanceSquared) {
            best.hit = true;
            best.distanceSquared = d2;
            double corner[3];
            for (uint32_t k = 0; k < 3; ++k) {
                corner[k] = (h[0] - c[k][0]) * (h[0] - c[k][0]) + (h[1] - c[k][1]) * (h[1] - c[k][1]) +
                            (h[2] - c[k][2]) * (h[2] - c[k][2]);
            }
            const uint32_t nearest = std::min_element(corner, corner + 3) - corner;
            best.vertex = user[nearest];
        }
    }
    return best;
}

} // namespace

TEST_F(ClothOutputTest, RayAndBoxQueriesEqualBruteForceOverTheTriangles) {
    CoreCloth* cloth = makeSheet();
    ASSERT_NE(cloth, nullptr);
    // A rumpled sheet: let it fall a little with a few pushes.
    cloth->addForceToParticle(Vector3{0, 3, 0}, 4, kClothVelocityChange);
    cloth->addForceToParticle(Vector3{0, -2, 1}, 17, kClothVelocityChange);
    stepCloths(registry, 8);
    // The fixed seed makes a failure repeatable with the same standard library. The distribution's
    // algorithm is not fixed by the C++ standard, so another library may produce other rays.
    std::mt19937 random(20261231);
    std::uniform_real_distribution<float> spread(-0.3f, 0.3f);
    uint32_t hits = 0;
    for (int i = 0; i < 200; ++i) {
        const Vector3 origin{spread(random), 2.0f, spread(random)};
        // The slant is at most 0.3 * 0.2 = 0.06 per unit of fall, so rays starting at height 2
        // drift only slightly before they reach the sheet near height 1.
        const Vector3 direction{spread(random) * 0.2f, -1.0f, spread(random) * 0.2f};
        Vector3 point;
        uint32_t vertex = ~0u;
        const bool hit = cloth->raycast(origin, direction, point, vertex);
        // The reference reads the current particles, and nothing has been published since the
        // steps, so raycast must answer from the same current positions.
        const QueryHit expected = queryBruteRay(*cloth, origin, direction);
        ASSERT_EQ(hit, expected.hit) << i;
        if (hit) {
            ++hits;
            const double dx = point.x - origin.x, dy = point.y - origin.y, dz = point.z - origin.z;
            // The tolerance covers the float point returned by raycast against the
            // double-precision reference. The vertex below has no such leeway and must match
            // exactly.
            EXPECT_NEAR(std::sqrt(dx * dx + dy * dy + dz * dz), std::sqrt(expected.distanceSquared), 1e-4)
                << i;
            EXPECT_EQ(vertex, expected.vertex) << i;
        }
    }
    // Agreement on misses alone would prove little, so more than a quarter of the 200 rays must
    // hit.
    EXPECT_GT(hits, 50u);
    for (int i = 0; i < 50; ++i) {
        // The centres lie between heights 0.81 and 0.99 and the half sizes between 0.05 and 0.08,
        // so the boxes sit around and just below the sheet's starting height of 1.
        const Vector3 centre{spread(random), 0.9f + spread(random) * 0.3f, spread(random)};
        const float half = 0.05f + 0.1f * std::fabs(spread(random));
        MinMaxBox box;
        box.set(centre.x - half, centre.y - half, centre.z - half, centre.x + half, centre.y + half,
                centre.z + half);
        std::vector<uint32_t> expected;
        for (uint32_t t = 0; t < cloth->triangleCount; ++t) {
            // The limits start reversed so that the first corner replaces them all. What is
            // compared is the triangle's bounding box, so a triangle whose box overlaps is
            // expected even if its surface misses the query box.
            float lo[3] = {1e30f, 1e30f, 1e30f}, hi[3] = {-1e30f, -1e30f, -1e30f};
            for (uint32_t k = 0; k < 3; ++k) {
                // primitiveIndices is already in the internal order, so unlike publishedIndices it
                // indexes the particles directly.
                const Vector3& p = cloth->particles[cloth->primitiveIndices[3 * t + k]].position;
                for (int a = 0; a < 3; ++a) {
                    lo[a] = std::min(lo[a], p[a]);
                    hi[a] = std::max(hi[a], p[a]);
                }
            }
            bool overlap = true;
            for (int a = 0; a < 3; ++a) {
                // Boxes that merely touch count as overlapping, on each of the three axes.
                overlap = overlap && lo[a] <= box.maximum[a] && hi[a] >= box.minimum[a];
            }
            if (overlap) {
                expected.push_back(t);
            }
        }
        uint32_t count = 0;
        const uint32_t* list = nullptr;
        EXPECT_EQ(cloth->primitivesInBox(box, count, list), !expected.empty());
        // The vectors are compared in order, so primitivesInBox must return triangle numbers
        // ascending, as the loop above collects them. With no hits the count must be 0, which
        // makes an empty vector even from a null list.
        EXPECT_EQ(std::vector<uint32_t>(list, list + count), expected) << i;
    }
}

} // namespace vireo::physicssdk
