// The cloth's construction, reset and destruction, its mass set-up, the refresh of constraint activity
// after particles were removed, and its set-up from a descriptor and a cooked mesh.
#include "physics-sdk/cloth/CoreCloth.h"

#include "physics-sdk/cloth/ClothMath.h"
#include "physics-sdk/cloth/ClothUtilities.h"
#include "physics-sdk/cloth/SceneClothRegistry.h"
#include "physics-sdk/foundation/PhysicsErrors.h"
#include "physics-sdk/foundation/cooking/ClothMeshData.h"

#include <cmath>
#include <cstring>

namespace vireo::physicssdk {

namespace {

// These defaults hold from construction until loadFromDescriptor overwrites them. reset restores
// the ones for damping, response, friction and pressure, while the two distances are set by the
// constructor alone, so a reset leaves them as they are.
constexpr float kClothDefaultHalfThickness = 0.005f;
constexpr float kClothDefaultSelfContactDistance = 0.01f;
constexpr float kClothDefaultDamping = 0.5f;
constexpr float kClothDefaultResponse = 0.2f;
constexpr float kClothDefaultFriction = 0.5f;
constexpr float kClothDefaultPressure = 1.0f;
// A triangle's mass share per corner: |cross| is twice its area, a third goes to each corner.
constexpr float kClothTriangleMassShare = 1.0f / 6.0f;
// A tetrahedron's share per corner: the triple product is six times its volume, a quarter per corner.
constexpr float kClothTetraVolumeShare = 1.0f / 6.0f;
// Together with the sixth above, a corner receives 1/24 of the triple product. The tetrahedron
// spanned by the three unit axes has triple product 1 and volume 1/6, so at density 1 each of its
// four corners gets 1/24.
constexpr float kClothTetraCornerShare = 0.25f;
// The enclosed volume of a closed surface is a sixth of its summed triple products.
constexpr float kClothVolumeFactor = 1.0f / 6.0f;
// A cooked mesh's coordinates, masses and record values beyond this size describe no cloth a scene can
// step; a mass other than 0 below kClothSmallestMass is refused as well (its inverse would be huge).
constexpr float kClothLargestMeshValue = 1.0e6f;
constexpr float kClothSmallestMass = 1.0e-6f;
// The vertex flag of a cooked mesh that attaches the vertex at its rest position.
constexpr uint32_t kMeshVertexAttached = 0x1;

// Written as two comparisons that must both hold, so a NaN, for which every comparison is false,
// is refused along with the infinities.
bool clothMeshValueIsSound(float value) {
    return value >= -kClothLargestMeshValue && value <= kClothLargestMeshValue;
}

// Positions, masses and the records' floats all finite and of a sound size.
bool clothMeshValuesAreSound(const ClothMeshData& mesh) {
    for (const Vector3& p : mesh.positions) {
        if (!clothMeshValueIsSound(p.x) || !clothMeshValueIsSound(p.y) || !clothMeshValueIsSound(p.z)) {
            return false;
        }
    }
    for (float m : mesh.masses) {
        // A mass of exactly 0 passes and later becomes inverse mass 0. The accepted range is
        // negated as a whole so that a NaN, which fails both branches, is refused too.
        if (!(m == 0.0f || (m >= kClothSmallestMass && m <= kClothLargestMeshValue))) {
            return false;
        }
    }
    // The groups are dereferenced without a null test; meshIsSound has to reject null groups
    // before it calls this.
    for (const ClothConstraintGroup* group : mesh.groups) {
        for (const ClothConstraintRecord& r : group->records) {
            const float values[3] = {r.body.triangle.values[0], r.body.triangle.values[1],
                                     r.body.triangle.values[2]};
            for (float v : values) {
                if (mesh.kind == kClothKindCloth && !clothMeshValueIsSound(v)) {
                    return false;
                }
            }
            if (mesh.kind == kClothKindSoftBody && !clothMeshValueIsSound(r.body.tetrahedron.volumeTerm)) {
                return false;
            }
        }
    }
    return true;
}

// An unfilled slot (-1) counts as gone, just like a removed particle. The range tests come first
// so that the flags are read only for a valid index.
bool clothGone(const ClothArray<ClothParticle>& particles, int32_t index) {
    return index < 0 || uint32_t(index) >= particles.size() ||
           (particles[uint32_t(index)].flags & kParticleRemoved) != 0;
}

} // namespace

// The boxes start empty, and the shape list is allocated here only when there is no registry or
// the registry has no mirror. reset runs last and fills in the remaining simulation values.
CoreCloth::CoreCloth(SceneClothRegistry* owner, uint32_t index)
    : registryIndex(index), halfThickness(kClothDefaultHalfThickness),
      selfContactDistance(kClothDefaultSelfContactDistance), registry(owner) {
    lastCellBounds.clearToEmpty();
    bounds.clearToEmpty();
    predictedBounds.clearToEmpty();
    publishedBounds.clearToEmpty();
    if (registry == nullptr || registry->getMirror() == nullptr) {
        nearbyShapes.resize(kClothNearbyShapeCapacity, nullptr);
    }
    nearbyShapeCount = 0;
    reset();
}

// The mirror gets one release per holding particle, not one per shape: a shape held by three
// particles is released three times. Without a registry or a mirror there is nothing to give back.
CoreCloth::~CoreCloth() {
    ClothCompartmentMirror* mirror = registry != nullptr ? registry->getMirror() : nullptr;
    if (mirror != nullptr) {
        for (const ClothParticle& p : particles) {
            if (p.heldShape != nullptr) {
                mirror->releaseMirror(this, p.heldShape);
            }
        }
    }
}

SceneCore* CoreCloth::getScene() const {
    return registry != nullptr ? registry->getScene() : nullptr;
}

// Returns the cloth to a kind of 0, for which refreshConstraintActivity does nothing, and to
// default parameters. The registry, its index and the two contact distances stay as they were.
void CoreCloth::reset() {
    kind = 0;
    particles.clear();
    triangleCount = 0;
    tearParity = 0;
    flags = 0;
    ownerSlots[0] = ownerSlots[1] = nullptr;
    removedCount = 0;
    attachmentsMoved = 0;
    gridSpacingFactor = 0.0f;
    reservedHalfWord = 0;
    lastPublishedCount = publishedCount = 0;
    allowedBounds.clearToEmpty();
    externalAcceleration.setZero();
    windAcceleration.setZero();
    stretchStiffness = bendStiffness = volumeStiffness = tetherScale = 1.0f;
    constraintIterations = 5;
    hierarchicalIterations = 2;
    damping = kClothDefaultDamping;
    collisionResponse = attachmentResponse = kClothDefaultResponse;
    friction = kClothDefaultFriction;
    pressure = kClothDefaultPressure;
    // All four marks start raised. Later, a refresh overwrites topologyChanged with its own
    // result, while collapseRemovedPrimitives can raise indicesChanged but does not lower it.
    resultsPending = topologyChanged = parentsChanged = indicesChanged = 1;
}

// ---- masses ----

void CoreCloth::initialiseMasses() {
    // Assigning this to every particle's flags below also wipes the removed and held bits, so the
    // constraint refresh further down judges the particles afresh.
    const uint32_t tearable = (flags & kClothTearable) != 0 ? kParticleTearable : 0;
    for (ClothParticle& p : particles) {
        // Until the inversion loop below, inverseMass holds the plain mass, summed up over the
        // primitives around the particle. Starting from 0 is therefore required, and nothing may
        // read it as an inverse before that loop.
        p.inverseMass = 0.0f;
        p.velocity.setZero();
        p.predictedPosition = p.position;
        p.flags = tearable;
        p.heldShape = nullptr;
        p.attachPosition.setZero();
        p.contactPlaneOffset = 0.0f;
        p.impulse.setZero();
    }
    const uint32_t n = particles.size();
    if (kind == kClothKindCloth) {
        for (uint32_t t = 0; t < triangleCount; ++t) {
            const uint32_t* c = &primitiveIndices[3 * t];
            const Vector3& a = particles[c[0]].position;
            // Density is mass per area here and mass per volume for a soft body. A right triangle
            // with legs of 1 has a cross product of length 1 and area 0.5; at density 1 each
            // corner gets 1/6, together 0.5.
            const float m = std::sqrt(clothLengthSq(clothCross(clothSub(particles[c[1]].position, a),
                                                               clothSub(particles[c[2]].position, a)))) *
                            density * kClothTriangleMassShare;
            for (uint32_t k = 0; k < 3; ++k) {
                particles[c[k]].inverseMass += m;
            }
        }
    } else {
        for (uint32_t t = 0; t < tetrahedronCount; ++t) {
            const uint32_t* c = &primitiveIndices[4 * t];
            const Vector3& a = particles[c[0]].position;
            // Either winding gives a positive mass.
            const float triple = clothDot(
                clothCross(clothSub(particles[c[1]].position, a), clothSub(particles[c[2]].position, a)),
                clothSub(particles[c[3]].position, a));
            const float m = std::fabs(triple) * kClothTetraVolumeShare * density * kClothTetraCornerShare;
            for (uint32_t k = 0; k < 4; ++k) {
                particles[c[k]].inverseMass += m;
            }
        }
    }
    const ClothMeshData* mesh = meshData;
    const uint32_t users = externalToInternal.size();
    // Cooked masses replace the summed ones only when there is one for each mesh vertex. If
    // several vertices share a particle, the mass of the last one stands; the masses are not
    // added.
    if (mesh != nullptr && mesh->masses.size() == users) {
        for (uint32_t u = 0; u < users; ++u) {
            particles[externalToInternal[u]].inverseMass = mesh->masses[u];
        }
    }
    for (ClothParticle& p : particles) {
        // A mass of 4 becomes 0.25. A mass of 0, as for a particle in no primitive, or a sum that
        // overflowed gives 0 instead of an infinite or meaningless inverse.
        p.inverseMass = (p.inverseMass != 0.0f && std::isfinite(p.inverseMass)) ? 1.0f / p.inverseMass : 0.0f;
    }
    if (mesh != nullptr && mesh->vertexFlags.size() == users) {
        for (uint32_t u = 0; u < users; ++u) {
            ClothParticle& p = particles[externalToInternal[u]];
            // Only the mesh-owned bits are taken from the mesh; others, such as the tearable bit
            // set above, survive. With several vertices on one particle the last vertex decides
            // those bits.
            p.flags = (p.flags & ~kParticleMeshOwnedFlags) | (mesh->vertexFlags[u] & kParticleMeshOwnedFlags);
            // No particle has a held shape at this point, so a held bit coming from the mesh would
            // contradict heldShape being null.
            p.flags &= ~kParticleHeld;
        }
        // Attaching needs a second loop. With two vertices on one particle, the flag step for the
        // second vertex would otherwise run after the attachment made for the first and could
        // clear its held bit.
        for (uint32_t u = 0; u < users; ++u) {
            if ((mesh->vertexFlags[u] & kMeshVertexAttached) != 0) {
                // The call takes the mesh vertex number, while the rest position is looked up
                // through the map to the particle.
                attachToPosition(u, particles[externalToInternal[u]].restPosition);
            }
        }
    }
    // refreshEdgeActivity clears and indexes useCounts by particle but does not size it, so the
    // array must have its length before the refresh below.
    useCounts.resize(n, 0);
    std::memset(useCounts.data(), 0, sizeof(uint32_t) * useCounts.size());
    refreshConstraintActivity();
    recomputeBounds(0.0f);
    const Vector3 span = clothSub(bounds.maximum, bounds.minimum);
    // The cell edge is the bounds' diagonal times the spacing factor: a flat cloth of 3 by 4 has a
    // diagonal of 5, and a factor of 0.2 gives cells of 1. The bounds must be recomputed first; a
    // cloth without particles gets 0 and skips the count.
    cellSize = n != 0 ? std::sqrt(clothLengthSq(span)) * gridSpacingFactor : 0.0f;
    cellCount = n != 0 ? countCells(bounds, cellSize) : 0;
    publishedBounds = bounds;
    if (kind == kClothKindCloth) {
        rebuildNormals(false);
    }
}

// ---- constraint activity ----

void CoreCloth::markRemoved(uint32_t particle) {
    // The test makes a repeated call harmless: the hierarchy and the graph hear of each particle
    // once. Primitives and constraints are not touched here; the refresh methods bring those into
    // line.
    if ((particles[particle].flags & kParticleRemoved) == 0) {
        particles[particle].flags |= kParticleRemoved;
        hierarchy.disableParticle(int32_t(particle));
        particleGraph.removeParticle(int32_t(particle));
    }
}

// Primitives are flattened instead of erased, so primitive numbers and array sizes stay valid. A
// triangle 4, 7, 9 that lost particle 7 becomes 4, 4, 4 and has no area. The published list
// numbers mesh vertices, not particles, so it collapses onto its own first index.
void CoreCloth::collapseRemovedPrimitives() {
    const uint32_t corners = kind == kClothKindCloth ? 3 : 4;
    const uint32_t count = kind == kClothKindCloth ? triangleCount : tetrahedronCount;
    for (uint32_t t = 0; t < count; ++t) {
        uint32_t* c = &primitiveIndices[corners * t];
        bool removed = false;
        for (uint32_t k = 0; k < corners; ++k) {
            removed = removed || (particles[c[k]].flags & kParticleRemoved) != 0;
        }
        if (removed) {
            uint32_t* published = &publishedIndices[corners * t];
            for (uint32_t k = 1; k < corners; ++k) {
                c[k] = c[0];
                published[k] = published[0];
            }
            indicesChanged = 1;
        }
    }
}

// Works out afresh which parts of each edge constraint (main, copy, bending) still act, counts the
// particles those parts use, and removes the particles left with no use. useCounts must already
// have one entry per particle. An edge that is wholly inactive is skipped and does not come back.
void CoreCloth::refreshEdgeActivity() {
    std::memset(useCounts.data(), 0, sizeof(uint32_t) * useCounts.size());
    for (ClothConstraint& e : constraints) {
        if ((e.flags & kEdgeAllInactive) == kEdgeAllInactive) {
            continue;
        }
        uint32_t bits;
        // An edge with a copy has two independent halves: the main one needs A, B and wing C, the
        // copy needs its own two ends and wing D. Bending across them is off in either case. If
        // only wing D is gone, the main half goes on acting.
        if (e.copyA >= 0) {
            bits = kEdgeBendingInactive;
            if (clothGone(particles, int32_t(e.vertexA)) || clothGone(particles, int32_t(e.vertexB)) ||
                clothGone(particles, e.wingC)) {
                bits |= kEdgeMainInactive;
            }
            if (clothGone(particles, e.wingD) || clothGone(particles, e.copyA) ||
                clothGone(particles, e.copyB)) {
                bits |= kEdgeCopyInactive;
            }
        } else {
            const bool endGone =
                clothGone(particles, int32_t(e.vertexA)) || clothGone(particles, int32_t(e.vertexB));
            // A wing that was absent from the start (-1) counts like a removed one. An edge with
            // one wing therefore keeps its main part and loses bending, and an edge with none is
            // switched off altogether.
            const uint32_t wingsGone =
                (clothGone(particles, e.wingC) ? 1u : 0u) + (clothGone(particles, e.wingD) ? 1u : 0u);
            if (endGone || wingsGone == 2) {
                bits = kEdgeAllInactive;
            } else if (wingsGone == 1) {
                bits = kEdgeCopyInactive | kEdgeBendingInactive;
            } else {
                bits = kEdgeCopyInactive;
            }
        }
        if ((e.flags & kEdgeAllInactive) != bits) {
            e.flags = (e.flags & ~kEdgeAllInactive) | bits;
        }
        // Bending stays active only on an edge without a copy whose two wings are both present, so
        // the casts of the signed wing indices cannot turn a -1 into a huge index.
        if ((bits & kEdgeBendingInactive) == 0) {
            ++useCounts[uint32_t(e.wingC)];
            ++useCounts[uint32_t(e.wingD)];
        }
        if ((bits & kEdgeMainInactive) == 0) {
            ++useCounts[e.vertexA];
            ++useCounts[e.vertexB];
        }
        if ((bits & kEdgeCopyInactive) == 0 && e.copyA >= 0) {
            ++useCounts[uint32_t(e.copyA)];
            ++useCounts[uint32_t(e.copyB)];
        }
    }
    bool removedAny = false;
    for (uint32_t i = 0; i < particles.size(); ++i) {
        // This also catches particles that were in no constraint to begin with. A cloth without
        // any constraint has all its particles marked removed here, though the array keeps its
        // size.
        if (useCounts[i] == 0 && (particles[i].flags & kParticleRemoved) == 0) {
            markRemoved(i);
            removedAny = true;
        }
    }
    // Must follow the loop above, so that primitives touching a particle removed just now are
    // flattened in the same pass.
    collapseRemovedPrimitives();
    // Reports only the removals made by this loop; particles already marked before the call do not
    // count.
    topologyChanged = removedAny ? 1 : 0;
}

// Kills each tetrahedron that has a removed corner, adjusts the signs of edge values in the
// surviving ones, then removes particles and flattens primitives as the edge version does.
// particleMarks is scratch memory: 0 for not visited, 1 written by a living tetrahedron, 2 by a
// dead one.
void CoreCloth::refreshTetraActivity() {
    particleMarks.resize(particles.size(), 0);
    std::memset(particleMarks.data(), 0, particleMarks.size());
    bool died = false;
    for (ClothConstraint& t : constraints) {
        // A dead tetrahedron is left out only once all four corners are gone. Until then it is
        // visited again in each pass, because further corners may have been removed since.
        if ((t.flags & kTetraDead) != 0 && (t.flags & kTetraAllCornersRemoved) != 0) {
            continue;
        }
        uint32_t removed = 0;
        for (uint32_t k = 0; k < 4; ++k) {
            removed += (particles[t.corner(k)].flags & kParticleRemoved) != 0 ? 1 : 0;
        }
        if (removed != 0) {
            if ((t.flags & kTetraDead) == 0) {
                died = true;
            }
            t.flags |= kTetraDead;
            for (uint32_t k = 0; k < 4; ++k) {
                particleMarks[t.corner(k)] = 2;
            }
            for (uint32_t e = 0; e < 6; ++e) {
                // The sign serves as a switch while the magnitude is kept. Taking the absolute
                // value first makes repeated passes harmless: 2.5 becomes -2.5 and stays -2.5,
                // where a plain negation would flip it back.
                t.values[e] = -std::fabs(t.values[e]);
            }
        } else {
            for (uint32_t k = 0; k < 4; ++k) {
                particleMarks[t.corner(k)] = 1;
            }
        }
        if (removed == 4) {
            t.flags |= kTetraAllCornersRemoved;
        }
    }
    // Needs a pass of its own, after the marks of all tetrahedra are written, and is worth running
    // only when a tetrahedron died in this refresh. In a living tetrahedron, an edge whose two
    // corners both carry mark 2 gets its value made positive.
    if (died) {
        for (ClothConstraint& t : constraints) {
            if ((t.flags & kTetraDead) != 0) {
                continue;
            }
            for (uint32_t e = 0; e < 6; ++e) {
                if (particleMarks[t.corner(kTetraEdgeCorners[e][0])] == 2 &&
                    particleMarks[t.corner(kTetraEdgeCorners[e][1])] == 2) {
                    t.values[e] = std::fabs(t.values[e]);
                }
            }
        }
    }
    bool removedAny = false;
    for (uint32_t i = 0; i < particles.size(); ++i) {
        // A particle in no tetrahedron still has mark 0 and is removed as well.
        if (particleMarks[i] != 1 && (particles[i].flags & kParticleRemoved) == 0) {
            markRemoved(i);
            removedAny = true;
        }
    }
    collapseRemovedPrimitives();
    topologyChanged = removedAny ? 1 : 0;
}

void CoreCloth::refreshConstraintActivity() {
    if (kind == kClothKindCloth) {
        refreshEdgeActivity();
    } else if (kind == kClothKindSoftBody) {
        refreshTetraActivity();
    }
}

// Lists the tetrahedra around each particle in one flat array, with a start and a count per
// particle, then finds the constraint belonging to each tetrahedron. It needs the particles, the
// primitive indices and the constraints in place.
void CoreCloth::buildTetraAdjacency() {
    const uint32_t n = particles.size();
    tetraRangeOfVertex.resize(2 * n, 0);
    std::memset(tetraRangeOfVertex.data(), 0, sizeof(uint32_t) * tetraRangeOfVertex.size());
    for (uint32_t t = 0; t < tetrahedronCount; ++t) {
        for (uint32_t k = 0; k < 4; ++k) {
            ++tetraRangeOfVertex[2 * primitiveIndices[4 * t + k] + 1];
        }
    }
    // Turns counts into starts. For tetrahedra 0,1,2,3 and 1,2,3,4 the counts are 1,2,2,2,1, the
    // starts 0,1,3,5,7 and the total 8. Each count goes back to 0 because the fill loop below uses
    // it as a write cursor, which leaves it at the full count again.
    uint32_t running = 0;
    for (uint32_t i = 0; i < n; ++i) {
        tetraRangeOfVertex[2 * i] = running;
        running += tetraRangeOfVertex[2 * i + 1];
        tetraRangeOfVertex[2 * i + 1] = 0;
    }
    tetraOfVertex.resize(running, 0);
    for (uint32_t t = 0; t < tetrahedronCount; ++t) {
        for (uint32_t k = 0; k < 4; ++k) {
            const uint32_t v = primitiveIndices[4 * t + k];
            tetraOfVertex[tetraRangeOfVertex[2 * v] + tetraRangeOfVertex[2 * v + 1]++] = t;
        }
    }
    // Two entries per tetrahedron: the second receives the constraint's index, and a tetrahedron
    // without a matching constraint keeps -1 there.
    tetraConstraintMap.resize(2 * tetrahedronCount, -1);
    for (uint32_t c = 0; c < constraints.size(); ++c) {
        const ClothConstraint& record = constraints[c];
        const uint32_t v0 = record.corner(0);
        // A match must contain the constraint's first corner, so only the tetrahedra around that
        // particle are searched. The other three corners may come in any order, and the first
        // match ends the search.
        for (uint32_t j = 0; j < tetraRangeOfVertex[2 * v0 + 1]; ++j) {
            const uint32_t t = tetraOfVertex[tetraRangeOfVertex[2 * v0] + j];
            bool all = true;
            for (uint32_t k = 1; k < 4 && all; ++k) {
                bool has = false;
                for (uint32_t m = 0; m < 4; ++m) {
                    has = has || primitiveIndices[4 * t + m] == record.corner(k);
                }
                all = has;
            }
            if (all) {
                tetraConstraintMap[2 * t] = -1;
                tetraConstraintMap[2 * t + 1] = int32_t(c);
                break;
            }
        }
    }
}

// ---- set-up ----

bool CoreCloth::meshIsSound(const ClothMeshData& mesh) const {
    // The checks depend on the cloth's kind, which must be set and equal to the mesh's kind
    // beforehand. They guard the unchecked indexing in buildFromMesh and resetParticles.
    const uint32_t corners = kind == kClothKindCloth ? 3 : 4;
    const uint32_t vertices = mesh.positions.size();
    if (vertices == 0 || mesh.vertexMap.size() != vertices || mesh.indices.size() % corners != 0) {
        return false;
    }
    uint32_t particleCount = 0;
    for (uint32_t v : mesh.vertexMap) {
        if (v >= vertices) {
            return false;
        }
        // The number of particles is the largest map entry plus one: a map of 0, 1, 1, 2 joins
        // four vertices into three particles. The addition cannot overflow, since v was just found
        // to be below the vertex count.
        particleCount = v + 1 > particleCount ? v + 1 : particleCount;
    }
    // The mesh's indices name vertices, whereas the groups' lists below name particles, hence the
    // two different limits.
    for (uint32_t i : mesh.indices) {
        if (i >= vertices) {
            return false;
        }
    }
    for (const ClothConstraintGroup* group : mesh.groups) {
        if (group == nullptr) {
            return false;
        }
        for (uint32_t v : group->vertices) {
            if (v >= particleCount) {
                return false;
            }
        }
        // A record's corners are positions in its group's own vertex list, so they are checked
        // against that list's length and not against the particle count.
        const uint32_t local = group->vertices.size();
        for (const ClothConstraintRecord& r : group->records) {
            for (uint32_t k = 0; k < 4; ++k) {
                if (r.corners[k] != kClothRecordNoSlot && r.corners[k] >= local) {
                    return false;
                }
            }
            // A cloth edge must have both ends but may lack wings, as a border edge does. A
            // tetrahedron needs all four corners, because they are later used as indices without a
            // test.
            if (kind == kClothKindCloth &&
                (r.corners[0] == kClothRecordNoSlot || r.corners[1] == kClothRecordNoSlot)) {
                return false;
            }
            if (kind == kClothKindSoftBody) {
                for (uint32_t k = 0; k < 4; ++k) {
                    if (r.corners[k] == kClothRecordNoSlot) {
                        return false;
                    }
                }
            }
        }
    }
    // Comes last because it walks through the groups, which are known to be non-null only after
    // the loop above.
    return clothMeshValuesAreSound(mesh);
}

// Expects a mesh that passed meshIsSound. It returns false when an array cannot grow, and the
// arrays filled up to then keep their contents.
bool CoreCloth::buildFromMesh(const ClothMeshData& mesh) {
    const uint32_t corners = kind == kClothKindCloth ? 3 : 4;
    triangleCount = kind == kClothKindCloth ? mesh.indices.size() / 3 : 0;
    tetrahedronCount = kind == kClothKindSoftBody ? mesh.indices.size() >> 2 : 0;
    if (!externalToInternal.assign(mesh.vertexMap) || !parentIndices.resize(mesh.vertexMap.size(), 0) ||
        !publishedIndices.assign(mesh.indices) || !primitiveIndices.resize(mesh.indices.size(), 0)) {
        return false;
    }
    for (uint32_t i = 0; i < parentIndices.size(); ++i) {
        parentIndices[i] = i;
    }
    for (uint32_t i = 0; i < mesh.indices.size(); ++i) {
        // Simulation indices name particles, while publishedIndices keeps the mesh's vertex
        // numbers. With a map of 0, 1, 1, 2, mesh index 3 becomes particle 2.
        primitiveIndices[i] = mesh.vertexMap[mesh.indices[i]];
    }
    (void)corners;
    constraints.clear();
    for (const ClothConstraintGroup* group : mesh.groups) {
        for (const ClothConstraintRecord& r : group->records) {
            ClothConstraint c{};
            int32_t refs[6];
            const uint16_t slots[6] = {
                r.corners[0],
                r.corners[1],
                r.corners[2],
                r.corners[3],
                kind == kClothKindCloth ? r.body.triangle.unusedSlots[0] : kClothRecordNoSlot,
                kind == kClothKindCloth ? r.body.triangle.unusedSlots[1] : kClothRecordNoSlot};
            // Translates group-local slots into particle indices, with -1 for an empty slot. The
            // last two slots are not covered by meshIsSound, so the range test here is what turns
            // a bad one into -1.
            for (uint32_t k = 0; k < 6; ++k) {
                refs[k] = (slots[k] == kClothRecordNoSlot || slots[k] >= group->vertices.size())
                              ? -1
                              : int32_t(group->vertices[slots[k]]);
            }
            // Both kinds share these fields: a cloth stores two ends, two wings and two copies, a
            // soft body its four corners in the first four and -1 in the copies.
            c.vertexA = uint32_t(refs[0]);
            c.vertexB = uint32_t(refs[1]);
            c.wingC = refs[2];
            c.wingD = refs[3];
            c.copyA = refs[4];
            c.copyB = refs[5];
            c.flags = r.extra;
            if (kind == kClothKindCloth) {
                c.values[0] = r.body.triangle.values[0];
                c.values[1] = r.body.triangle.values[1];
                c.values[2] = r.body.triangle.values[2];
            } else {
                for (uint32_t e = 0; e < 6; ++e) {
                    // A pair length is stored as the upper 16 bits of a float, so shifting it up
                    // restores the number with less precision: 0x3F80 becomes 0x3F800000, which is
                    // 1.0. The bits are copied because a cast would convert the integer's value
                    // instead.
                    const uint32_t bits = uint32_t(r.body.tetrahedron.pairLengths[e]) << 16;
                    std::memcpy(&c.values[e], &bits, 4);
                }
                c.values[6] = r.body.tetrahedron.volumeTerm;
            }
            if (!constraints.pushBack(c)) {
                return false;
            }
        }
    }
    return true;
}

// Copies every parameter first and checks the kind and the mesh afterwards, so after a false
// return the cloth already carries the descriptor's values. The parameters must come first anyway,
// because resetParticles reads the flags, pose, density and grid spacing.
bool CoreCloth::loadFromDescriptor(const CoreClothDescriptor& d) {
    kind = d.kind;
    globalPose = d.globalPose;
    // The descriptor speaks of full thickness and the cloth stores half: 0.02 is kept as 0.01, and
    // copyDescriptor doubles it again.
    halfThickness = d.thickness * 0.5f;
    selfContactDistance = d.selfCollisionThickness;
    density = d.density;
    bendStiffness = d.bendingStiffness;
    volumeStiffness = d.volumeStiffness;
    stretchStiffness = d.stretchingStiffness;
    tetherScale = d.tetherScale;
    damping = d.damping;
    friction = d.friction;
    pressure = d.pressure;
    tearStretchLimit = d.tearFactor;
    collisionResponse = d.collisionResponseCoefficient;
    attachmentResponse = d.attachmentResponseCoefficient;
    holdTearStretchLimit = d.attachmentTearFactor;
    reservedParamA = d.reservedParamA;
    reservedParamB = d.reservedParamB;
    dragDistance = d.dragDistance;
    constraintIterations = d.solverIterations;
    hierarchicalIterations = d.hierarchicalIterations;
    externalAcceleration = d.externalAcceleration;
    windAcceleration = d.windAcceleration;
    wakeTimer = sleepCounter = d.wakeUpCounter;
    // A negative limit asks for the registry's default. Without a registry the negative value is
    // kept as given.
    sleepSpeedLimit = d.sleepLinearVelocity < 0.0f && registry != nullptr ? registry->getDefaultSleepSpeed()
                                                                          : d.sleepLinearVelocity;
    receiveBuffers = d.receiveBuffers;
    softBodySplitBuffer = d.softBodySplitBuffer;
    clothSplitBuffer = d.clothSplitBuffer;
    collisionGroup = d.collisionGroup;
    std::memcpy(groupFilterMask, d.groupsMask, sizeof(groupFilterMask));
    allowedBounds = d.validBounds;
    gridSpacingFactor = d.relativeGridSpacing;
    reservedHalfWord = d.reservedHalfWord;
    flags = d.flags;
    reservedWordB = d.reservedWordB;
    reservedWordA = d.reservedWordA;
    if (kind != kClothKindCloth && kind != kClothKindSoftBody) {
        return false;
    }
    const ClothMeshData* mesh = kind == kClothKindCloth ? d.clothMesh : d.softBodyMesh;
    if (mesh == nullptr || mesh->kind != kind || !meshIsSound(*mesh)) {
        reportPhysicsError(kPhysicsErrorInternal, __FILE__, __LINE__, nullptr,
                           "a cloth mesh's maps, indices or records point outside its arrays");
        return false;
    }
    // The cloth keeps a pointer, not a copy. resetParticles, initialiseMasses and copyDescriptor
    // read through it, so the mesh must stay alive and in place as long as they may be called.
    meshData = mesh;
    meshFlags = mesh->flags;
    if (!buildFromMesh(*mesh)) {
        return false;
    }
    resetParticles();
    // resetParticles returns nothing; an empty array is how it tells that the particles could not
    // be allocated.
    return !particles.empty();
}

// Puts the particles back at the mesh's positions under the global pose and derives everything
// that depends on them. meshData must be set and the primitives and constraints built, as they are
// used here and not rebuilt.
void CoreCloth::resetParticles() {
    const ClothMeshData& mesh = *meshData;
    uint32_t largest = 0;
    for (uint32_t v : mesh.vertexMap) {
        largest = v > largest ? v : largest;
    }
    particles.clear();
    if (!particles.resize(largest + 1, ClothParticle{})) {
        particles.clear();
        return;
    }
    // Clearing by bytes requires ClothParticle to remain a plain structure, without virtual
    // functions or members that own memory.
    std::memset(particles.data(), 0, sizeof(ClothParticle) * particles.size());
    for (uint32_t i = 0; i < mesh.positions.size(); ++i) {
        // Vertices joined into one particle write to the same place, and the position of the last
        // one remains.
        ClothParticle& p = particles[mesh.vertexMap[i]];
        p.position = clothTransform(globalPose, mesh.positions[i]);
        p.restPosition = p.position;
        p.contactNormal.setZero();
        p.normal.setZero();
    }
    if (kind == kClothKindCloth) {
        float area = 0.0f;
        float volume = 0.0f;
        for (uint32_t t = 0; t < triangleCount; ++t) {
            const Vector3& a = particles[primitiveIndices[3 * t]].position;
            const Vector3 cross = clothCross(clothSub(particles[primitiveIndices[3 * t + 1]].position, a),
                                             clothSub(particles[primitiveIndices[3 * t + 2]].position, a));
            area += std::sqrt(clothLengthSq(cross));
            // The volume is signed by the triangles' winding and describes an enclosed space only
            // for a closed surface. The area, from the cross product's length, does not depend on
            // winding.
            volume += clothDot(cross, a);
        }
        restArea = area * 0.5f;
        restVolume = volume * kClothVolumeFactor;
    } else if ((meshFlags & kClothMeshTearable) != 0) {
        buildTetraAdjacency();
    }
    // The cloth's own copy of the mesh's levels: removals and tears disable level constraints in it.
    hierarchy.reset();
    // Levels are optional: a mesh without them, with more level particles than the cloth has, or
    // whose copy fails leaves the hierarchy empty, and set-up continues.
    if (mesh.levelData.levelCount > 0 && mesh.levelData.particleCount() <= particles.size() &&
        !hierarchy.assign(mesh.levelData)) {
        hierarchy.reset();
    }
    // The hierarchy must be in place by now, because the refresh inside can remove particles and
    // disable them in it. The graph is built afterwards, from particles whose masses, flags and
    // removals are settled.
    initialiseMasses();
    if ((flags & (kClothTethers | kClothShapeMatching)) != 0) {
        particleGraph.build(constraints.data(), constraints.size(), particles.data(), particles.size(),
                            registry != nullptr ? registry->getGravity() : Vector3{0.0f, 0.0f, 0.0f},
                            kind == kClothKindSoftBody);
    }
    passCounter = 0;
}

// Reverses loadFromDescriptor, starting from defaults so that a field not written here has a
// defined value. The result holds the values in use: a sleep speed given as negative comes back as
// the registry's default if that was substituted.
bool CoreCloth::copyDescriptor(CoreClothDescriptor& d) const {
    d.setToDefault();
    d.kind = kind;
    d.clothMesh = kind == kClothKindCloth ? meshData : nullptr;
    d.softBodyMesh = kind == kClothKindSoftBody ? meshData : nullptr;
    d.globalPose = globalPose;
    d.thickness = 2.0f * halfThickness;
    d.selfCollisionThickness = selfContactDistance;
    d.density = density;
    d.bendingStiffness = bendStiffness;
    d.volumeStiffness = volumeStiffness;
    d.stretchingStiffness = stretchStiffness;
    d.tetherScale = tetherScale;
    d.damping = damping;
    d.friction = friction;
    d.pressure = pressure;
    d.tearFactor = tearStretchLimit;
    d.collisionResponseCoefficient = collisionResponse;
    d.attachmentResponseCoefficient = attachmentResponse;
    d.attachmentTearFactor = holdTearStretchLimit;
    d.reservedParamA = reservedParamA;
    d.reservedParamB = reservedParamB;
    d.dragDistance = dragDistance;
    d.solverIterations = constraintIterations;
    d.hierarchicalIterations = hierarchicalIterations;
    d.externalAcceleration = externalAcceleration;
    d.windAcceleration = windAcceleration;
    // Loading set both wakeTimer and sleepCounter from this one field; the timer's present value
    // is the one handed back.
    d.wakeUpCounter = wakeTimer;
    d.sleepLinearVelocity = sleepSpeedLimit;
    d.receiveBuffers = receiveBuffers;
    d.softBodySplitBuffer = softBodySplitBuffer;
    d.clothSplitBuffer = clothSplitBuffer;
    d.collisionGroup = collisionGroup;
    std::memcpy(d.groupsMask, groupFilterMask, sizeof(d.groupsMask));
    d.validBounds = allowedBounds;
    d.relativeGridSpacing = gridSpacingFactor;
    d.reservedHalfWord = reservedHalfWord;
    d.flags = flags;
    d.reservedWordB = reservedWordB;
    d.reservedWordA = reservedWordA;
    return true;
}

} // namespace vireo::physicssdk
