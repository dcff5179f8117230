/*
 * Turns constraint records into a row-per-particle adjacency table, grows a least-cost tree over
 * it from the particles pinned to their anchors, and uses the tree and the anchors to limit
 * predicted positions. build comes first and leaves the tree empty; setAttachments then supplies
 * the roots and calls computeTethers, as removeParticle does after cutting edges. applyTethers
 * walks the tree in the order it was grown and keeps in corrections what its next call hands back
 * to the parents. applyAnchorConstraints reads only the anchor arrays, so it needs no built graph.
 * A separate list counts the holds on shapes.
 */
#include "physics-sdk/cloth/ParticleGraph.h"

#include "physics-sdk/cloth/ClothMath.h"
#include "physics-sdk/cloth/ClothUtilities.h"
#include "physics-sdk/foundation/PhysicsErrors.h"

#include <cmath>
#include <cstring>

namespace vireo::physicssdk {

namespace {

// How much more than its length a level connection costs than one going straight down.
constexpr float kGraphLevelCost = 1.0f;
// The share of a tether's pull on its child that goes back to the parent in the next pass.
constexpr float kGraphCorrectionFeedback = 0.5f;
// A maxDistance above this (the square root of the largest float) means unconstrained.
constexpr float kGraphUnconstrainedLimit = 1.8446743e19f;

// A connection's wings as seen from the particle whose row holds it. It runs parallel to edges
// only until build sorts the rows, because the sort moves edges and leaves these behind.
struct GraphRing {
    int32_t left;
    int32_t neighbour;
    int32_t right;
};

// The common form both record kinds are reduced to. left and right are the third corners of the
// two triangles beside the connection, -1 where there is no triangle and for tetrahedra.
struct GraphConnection {
    uint32_t a;
    uint32_t b;
    int32_t left;
    int32_t right;
    float restLength;
};

// Calls visit(connection) for every connection of the records.
template <typename Visit>
void graphForEachConnection(const ClothConstraint* records, uint32_t count, bool tetrahedral, Visit visit) {
    // build runs this once to count and once to fill, so both runs must visit the same
    // connections.
    for (uint32_t r = 0; r < count; ++r) {
        const ClothConstraint& c = records[r];
        if (!tetrahedral) {
            visit(GraphConnection{c.vertexA, c.vertexB, c.wingC, c.wingD, c.values[0]});
            continue;
        }
        for (uint32_t e = 0; e < 6; ++e) {
            // A negative rest length leaves the edge out, while a length of exactly zero is still
            // visited.
            if (c.values[e] >= 0.0f) {
                visit(GraphConnection{c.corner(kTetraEdgeCorners[e][0]), c.corner(kTetraEdgeCorners[e][1]),
                                      -1, -1, c.values[e]});
            }
        }
    }
}

// n is the cosine between the direction of travel and up. Straight down (n = -1) costs 1 x
// restLength, level (n = 0) costs 2 x restLength, so a level edge of 0.5 costs 1.0, the same as
// 1.0 of vertical drop.
float graphDirectedWeight(float n, float restLength) {
    return n > 0.0f ? kCoordinateMax : ((n + 1.0f) * kGraphLevelCost + 1.0f) * restLength;
}

} // namespace

// Works in two passes over the records: count the degrees, then place each connection in the rows
// of both its ends. Tethers are not computed here, since they also depend on the attachments.
bool ParticleGraph::build(const ClothConstraint* records, uint32_t recordCount,
                          const ClothParticle* particles, uint32_t particleCount, const Vector3& gravity,
                          bool tetrahedral) {
    smoothingDisabled = tetrahedral ? 1 : 0;
    // Cleared before anything can fail, so that after an early return the tether methods and
    // removeParticle do nothing.
    built = 0;
    // Without gravity no direction is down, so +y stands in as up.
    Vector3 up = gravity.isZero() ? Vector3{0.0f, 1.0f, 0.0f} : clothUnit(clothScale(gravity, -1.0f));
    ClothArray<uint32_t> degree;
    if (!degree.resize(particleCount, 0) || !rowOffsets.resize(particleCount + 1, -1) ||
        !boundary.resize(particleCount, 0)) {
        return false;
    }
    // Marks are only ever set below, so a rebuild has to start from all zero.
    std::memset(boundary.data(), 0, boundary.size());
    bool sound = true;
    graphForEachConnection(records, recordCount, tetrahedral, [&](const GraphConnection& c) {
        // The same range test guards the fill pass; if the two differed, rows would be filled past
        // or short of their counted size.
        if (c.a < particleCount && c.b < particleCount) {
            ++degree[c.a];
            ++degree[c.b];
        } else {
            sound = false;
        }
    });
    uint32_t total = 0;
    // Each offset first holds the end of its row, and the fill pass counts it down to the start.
    // Degrees 2, 1, 1 give 2, 3, 4 here and 0, 2, 3 after filling.
    for (uint32_t i = 0; i < particleCount; ++i) {
        total += degree[i];
        rowOffsets[i] = int32_t(total);
    }
    // This closing entry is never counted down, so row i always ends at rowOffsets[i + 1], for the
    // last particle too.
    rowOffsets[particleCount] = int32_t(total);
    edges.clear();
    ClothArray<GraphRing> rings;
    if (!edges.resize(total, GraphEdge{0, 0.0f, 0.0f}) || !rings.resize(total, GraphRing{-1, -1, -1})) {
        return false;
    }
    graphForEachConnection(records, recordCount, tetrahedral, [&](const GraphConnection& c) {
        if (c.a >= particleCount || c.b >= particleCount) {
            return;
        }
        const Vector3 dir = clothUnit(clothSub(particles[c.b].restPosition, particles[c.a].restPosition));
        const float n = clothDot(dir, up);
        // Taking the slot by decrementing moves the row's start down with each entry.
        const uint32_t ab = uint32_t(--rowOffsets[c.a]);
        const uint32_t ba = uint32_t(--rowOffsets[c.b]);
        edges[ab] = GraphEdge{int32_t(c.b), c.restLength, graphDirectedWeight(n, c.restLength)};
        // Seen from the other end the direction is reversed, hence -n. A sloping connection is
        // therefore passable downwards only, while an exactly level one is open both ways.
        edges[ba] = GraphEdge{int32_t(c.a), c.restLength, graphDirectedWeight(-n, c.restLength)};
        rings[ab] = GraphRing{c.left, int32_t(c.b), c.right};
        // Left and right swap when the connection is looked at from its other end.
        rings[ba] = GraphRing{c.right, int32_t(c.a), c.left};
        // A missing wing means only one triangle uses the edge, so both of its ends lie on the
        // border.
        if (!tetrahedral && (c.left < 0 || c.right < 0)) {
            boundary[c.a] = 1;
            boundary[c.b] = 1;
        }
    });
    (void)sound;
    if (!tetrahedral) {
        // Ring order: consecutive neighbours share a triangle, a boundary particle starting at a border edge.
        ClothArray<GraphEdge> ordered;
        ClothArray<uint8_t> taken;
        for (uint32_t i = 0; i < particleCount; ++i) {
            const uint32_t begin = uint32_t(rowOffsets[i]);
            const uint32_t end = uint32_t(rowOffsets[i + 1]);
            // A row with fewer than two entries has no order to establish.
            if (end - begin < 2) {
                continue;
            }
            ordered.clear();
            taken.clear();
            taken.resize(end - begin, 0);
            std::memset(taken.data(), 0, taken.size());
            uint32_t pick = begin;
            // Starting in the middle of an open fan would run into one border and leave the other
            // side to be added out of turn.
            for (uint32_t e = begin; e < end; ++e) {
                if (rings[e].left < 0 || rings[e].right < 0) {
                    pick = e;
                    break;
                }
            }
            for (uint32_t placed = 0; placed < end - begin; ++placed) {
                taken[pick - begin] = 1;
                ordered.pushBack(edges[pick]);
                const int32_t last = rings[pick].neighbour;
                uint32_t next = end;
                // The next edge is one with the last neighbour as a wing, since that neighbour,
                // this particle and the edge's far end then form a triangle.
                for (uint32_t e = begin; e < end && next == end; ++e) {
                    if (taken[e - begin] == 0 && (rings[e].left == last || rings[e].right == last)) {
                        next = e;
                    }
                }
                // If the fan breaks off, as where two separate fans meet in one particle, the
                // first edge left over continues the row, so no edge is lost.
                for (uint32_t e = begin; e < end && next == end; ++e) {
                    if (taken[e - begin] == 0) {
                        next = e;
                    }
                }
                pick = next;
                if (pick == end) {
                    break;
                }
            }
            // Each round placed exactly one untaken edge, so ordered has the length of the row and
            // overwrites it completely.
            std::memcpy(&edges[begin], ordered.data(), sizeof(GraphEdge) * ordered.size());
        }
    }
    // Old tethers may name particles of the previous graph.
    tethers.clear();
    built = 1;
    return true;
}

// Sifts up in a binary heap with its root at index 1, which makes i / 2 the parent. The cheapest
// candidate stays at the root.
void ParticleGraph::heapPush(const TetherCandidate& candidate) {
    heap.pushBack(candidate);
    uint32_t i = heap.size() - 1;
    while (i > 1 && heap[i / 2].cost > heap[i].cost) {
        const TetherCandidate t = heap[i / 2];
        heap[i / 2] = heap[i];
        heap[i] = t;
        i /= 2;
    }
}

// Moves the last entry to the root and sifts it down. At least one candidate beyond the unused
// slot 0 must be present, which the caller's size() > 1 test ensures.
TetherCandidate ParticleGraph::heapPop() {
    const TetherCandidate top = heap[1];
    heap[1] = heap.back();
    heap.popBack();
    uint32_t i = 1;
    const uint32_t n = heap.size();
    for (;;) {
        const uint32_t left = 2 * i;
        const uint32_t right = left + 1;
        uint32_t smallest = i;
        if (left < n && heap[left].cost < heap[smallest].cost) {
            smallest = left;
        }
        if (right < n && heap[right].cost < heap[smallest].cost) {
            smallest = right;
        }
        if (smallest == i) {
            break;
        }
        const TetherCandidate t = heap[i];
        heap[i] = heap[smallest];
        heap[smallest] = t;
        i = smallest;
    }
    return top;
}

// Dijkstra's algorithm started from every pinned particle at once, so each reachable particle gets
// one parent on its cheapest path to a root. With no pinned particle there are no tethers.
void ParticleGraph::computeTethers() {
    if (built == 0) {
        return;
    }
    const uint32_t particleCount = rowOffsets.size() - 1;
    heap.clear();
    // Fills slot 0, which the heap arithmetic never uses, so an empty heap has size 1.
    heap.pushBack(TetherCandidate{0.0f, 0.0f, 0.0f, -1, 0});
    visited.resize(particleCount, 0);
    std::memset(visited.data(), 0, visited.size());
    for (uint32_t i = 0; i < attachments.size() && i < particleCount; ++i) {
        if (attachments[i].maxDistance == 0.0f) {
            heapPush(TetherCandidate{0.0f, 0.0f, 0.0f, -1, i});
        }
    }
    tethers.clear();
    while (heap.size() > 1) {
        const TetherCandidate c = heapPop();
        // A particle can be queued once per neighbour. The cheapest entry comes out first and
        // settles it, and later ones are dropped here.
        if (c.particle >= particleCount || visited[c.particle] != 0) {
            continue;
        }
        visited[c.particle] = 1;
        // Roots have parent -1 and get no tether. The others are appended as they settle, so a
        // parent's own tether always precedes those of its children.
        if (c.parent >= 0) {
            tethers.pushBack(Tether{uint32_t(c.parent), c.particle, c.restLength});
        }
        for (int32_t e = rowOffsets[c.particle]; e < rowOffsets[c.particle + 1]; ++e) {
            const GraphEdge& edge = edges[uint32_t(e)];
            // A connection that only climbs costs the largest float: it never carries a tether.
            if (edge.neighbour >= 0 && visited[uint32_t(edge.neighbour)] == 0 &&
                edge.weight < kCoordinateMax) {
                // The path cost decides the order, but the tether keeps only the length of this
                // one edge.
                heapPush(TetherCandidate{c.cost + edge.weight, edge.restLength, edge.weight,
                                         int32_t(c.particle), uint32_t(edge.neighbour)});
            }
        }
    }
    // Feedback gathered along the old tree must not be applied to the new one.
    corrections.resize(particleCount, Vector3{0.0f, 0.0f, 0.0f});
    for (Vector3& v : corrections) {
        v.setZero();
    }
}

// One pass in tree order: a parent has already been moved when its children are measured against
// it, so a pull at the root reaches the ends of the tree in the same call.
uint32_t ParticleGraph::applyTethers(uint32_t count, ClothParticle* particles, float tetherScale) {
    if (built == 0) {
        return 0;
    }
    // Hands back what the previous call stored; with a different particle count the stored values
    // are dropped.
    if (corrections.size() == count) {
        for (uint32_t i = 0; i < count; ++i) {
            particles[i].predictedPosition =
                clothMadd(particles[i].predictedPosition, corrections[i], kGraphCorrectionFeedback);
        }
    }
    corrections.resize(count, Vector3{0.0f, 0.0f, 0.0f});
    for (Vector3& v : corrections) {
        v.setZero();
    }
    for (const Tether& t : tethers) {
        if (t.parent >= count || t.particle >= count) {
            continue;
        }
        const Vector3& xp = particles[t.parent].predictedPosition;
        Vector3& xc = particles[t.particle].predictedPosition;
        const float limit = t.restLength * tetherScale;
        const Vector3 d = clothSub(xc, xp);
        const float dd = clothLengthSq(d);
        if (dd > limit * limit) {
            // Reached only with dd above a square, hence above zero, so the division holds. A
            // child at distance 1.5 with limit 1.0 moves 0.5 towards its parent.
            const Vector3 target = clothMadd(xp, d, limit / std::sqrt(dd));
            const Vector3 move = clothSub(target, xc);
            xc = target;
            // The parent collects the opposite of the child's move; the 0.5 above becomes a shift
            // of 0.25 towards the child in the next call. Parents that are fixed, unconstrained or
            // without an entry collect nothing.
            if (t.parent < attachments.size() && attachments[t.parent].maxDistance > 0.0f) {
                corrections[t.parent] = clothSub(corrections[t.parent], move);
            }
        }
    }
    // Counts the whole list, including tethers that were slack or skipped.
    return tethers.size();
}

// Cuts the particle's connections in both directions by marking them -1. The rows keep their size,
// so offsets stay valid, and the tree is regrown around the gap.
void ParticleGraph::removeParticle(int32_t i) {
    if (built == 0 || i < 0 || uint32_t(i) + 1 >= rowOffsets.size()) {
        return;
    }
    for (int32_t e = rowOffsets[uint32_t(i)]; e < rowOffsets[uint32_t(i) + 1]; ++e) {
        const int32_t n = edges[uint32_t(e)].neighbour;
        if (n >= 0) {
            for (int32_t f = rowOffsets[uint32_t(n)]; f < rowOffsets[uint32_t(n) + 1]; ++f) {
                if (edges[uint32_t(f)].neighbour == i) {
                    edges[uint32_t(f)].neighbour = -1;
                }
            }
        }
        edges[uint32_t(e)].neighbour = -1;
    }
    computeTethers();
}

// Entry k of the user data goes to particle particleMap[k]. When several vertices share a particle
// the last one wins, and map entries outside count are skipped.
void ParticleGraph::storeVectors(ClothArray<Vector3>& target, const void* data, uint32_t count,
                                 uint32_t stride, const uint32_t* particleMap, uint32_t mapCount) {
    if (data == nullptr || stride < 12 || !target.resize(count, Vector3{0.0f, 0.0f, 0.0f})) {
        return;
    }
    const auto* bytes = static_cast<const uint8_t*>(data);
    for (uint32_t k = 0; k < mapCount; ++k) {
        if (particleMap[k] < count) {
            // Copied bytewise, as the stride need not keep the entries aligned.
            std::memcpy(&target[particleMap[k]], bytes + size_t(k) * stride, sizeof(Vector3));
        }
    }
}

void ParticleGraph::setAnchorPositions(const void* data, uint32_t count, uint32_t stride,
                                       const uint32_t* particleMap, uint32_t mapCount) {
    storeVectors(anchorPositions, data, count, stride, particleMap, mapCount);
}

void ParticleGraph::setAnchorNormals(const void* data, uint32_t count, uint32_t stride,
                                     const uint32_t* particleMap, uint32_t mapCount) {
    storeVectors(anchorNormals, data, count, stride, particleMap, mapCount);
}

// Also regrows the tethers, because the entries with maxDistance 0 are the roots of the tree.
void ParticleGraph::setAttachments(const void* data, uint32_t count, uint32_t stride,
                                   const uint32_t* particleMap, uint32_t mapCount) {
    if (data == nullptr || stride < sizeof(ClothAttachmentEntry) ||
        !attachments.resize(count, ClothAttachmentEntry{0.0f, 0.0f, 0.0f, 0.0f})) {
        return;
    }
    // A particle that no vertex maps to keeps maxDistance 0 and so counts as fixed.
    std::memset(attachments.data(), 0, sizeof(ClothAttachmentEntry) * attachments.size());
    const auto* bytes = static_cast<const uint8_t*>(data);
    for (uint32_t k = 0; k < mapCount; ++k) {
        if (particleMap[k] >= count) {
            continue;
        }
        ClothAttachmentEntry entry;
        std::memcpy(&entry, bytes + size_t(k) * stride, sizeof(entry));
        // Written as a negated comparison so that NaN is caught as well. Distances that pass can
        // be squared later without overflowing.
        if (!(entry.maxDistance <= kGraphUnconstrainedLimit)) {
            entry.maxDistance = -1.0f;
        }
        attachments[particleMap[k]] = entry;
    }
    computeTethers();
}

void ParticleGraph::setAttachmentsAndDisableSmoothing(const void* data, uint32_t count, uint32_t stride,
                                                      const uint32_t* particleMap, uint32_t mapCount) {
    setAttachments(data, count, stride, particleMap, mapCount);
    smoothingDisabled = 1;
}

// a is the reach along the normal and b the reach across it. The normal must have unit length,
// since its dot products are used as distances.
bool constrainToShapedSphere(const Vector3& anchor, const Vector3& normal, float a, float b, Vector3& p) {
    Vector3 centre;
    float radius;
    if (a > b) {
        // Longer than wide: a capsule along the normal. With a = 2 and b = 0.5 the centre slides
        // up to 1.5 either way and the radius 0.5 completes the reach of 2.
        const float along = clampBetween(clothDot(normal, clothSub(p, anchor)), a - b, b - a);
        centre = clothMadd(anchor, normal, along);
        radius = b;
    } else {
        const Vector3 rel = clothSub(p, anchor);
        // Wider than long: a disc of radius b - a across the normal, rounded by a. With a equal to
        // b the disc shrinks to the anchor and a plain sphere remains.
        Vector3 t = clothMadd(rel, normal, -clothDot(normal, rel));
        const float limit = b - a;
        const float tl = clothLengthSq(t);
        if (tl > limit * limit) {
            t = clothScale(t, limit / std::sqrt(tl));
        }
        centre = clothAdd(anchor, t);
        radius = a;
    }
    const Vector3 d = clothSub(p, centre);
    const float dd = clothLengthSq(d);
    if (dd > radius * radius) {
        p = clothMadd(centre, d, radius / std::sqrt(dd));
        return true;
    }
    return false;
}

namespace {

// Pushes x out of the sphere (centre, radius); true when it moved.
bool graphPushOutOfSphere(const Vector3& centre, float radius, Vector3& x) {
    const Vector3 d = clothSub(x, centre);
    const float dd = clothLengthSq(d);
    if (dd >= radius * radius) {
        return false;
    }
    x = dd > 0.0f ? clothMadd(centre, d, radius / std::sqrt(dd))
                  : clothAdd(centre, Vector3{0.0f, radius, 0.0f});
    return true;
}

void graphBackstop(const Vector3& anchor, const Vector3& normal, const ClothAttachmentEntry& entry,
                   ClothParticle& particle, float friction) {
    const float r = entry.backstopRadius;
    const Vector3 centre = clothMadd(anchor, normal, -(entry.backstopDistance + r));
    bool pushed = graphPushOutOfSphere(centre, r, particle.predictedPosition);
    Vector3 position = particle.position;
    // The start of the move is pushed out too, so that depth it already had does not show up as
    // motion between the two positions.
    if (graphPushOutOfSphere(centre, r, position)) {
        particle.position = position;
        pushed = true;
    }
    if (pushed) {
        const Vector3 d = clothSub(particle.predictedPosition, particle.position);
        // Only the part of the move across the normal is damped: friction 0 keeps it and 1 removes
        // it.
        const Vector3 tangential = clothMadd(d, normal, -clothDot(normal, d));
        particle.predictedPosition = clothMadd(particle.predictedPosition, tangential, -friction);
    }
}

} // namespace

void applyAnchorConstraints(ParticleGraph& graph, uint32_t count, ClothParticle* particles, float friction) {
    if (graph.anchorPositions.size() != count || graph.attachments.size() != count) {
        return;
    }
    // Normals are optional; without them the bias and the backstop are left out and the plain
    // distance limit remains.
    const bool normals = graph.anchorNormals.size() == count;
    for (uint32_t i = 0; i < count; ++i) {
        const Vector3& anchor = graph.anchorPositions[i];
        const ClothAttachmentEntry& entry = graph.attachments[i];
        ClothParticle& particle = particles[i];
        Vector3& x = particle.predictedPosition;
        if (entry.maxDistance == 0.0f) {
            x = anchor;
            particle.flags |= kParticleHeldRigidly;
            continue;
        }
        // Cleared on every call, so a particle whose maxDistance rises from 0 is released.
        particle.flags &= ~kParticleHeldRigidly;
        const float d = entry.maxDistance;
        if (d >= 0.0f) {
            const float bias = entry.distanceBias;
            if (bias != 0.0f && normals) {
                // A negative bias narrows the sphere across the normal, a positive one flattens it
                // along the normal. For d = 2, bias -0.75 gives a = 2, b = 0.5, and bias 0.5 gives
                // a = 1, b = 2. Beyond -1 or 1 the reach stays at 0.
                const float a = bias < 0.0f ? d : maxFloat(1.0f - bias, 0.0f) * d;
                const float b = bias < 0.0f ? maxFloat(1.0f + bias, 0.0f) * d : d;
                constrainToShapedSphere(anchor, graph.anchorNormals[i], a, b, x);
            } else {
                const Vector3 rel = clothSub(x, anchor);
                const float rr = clothLengthSq(rel);
                if (rr > d * d) {
                    x = clothMadd(anchor, rel, d / std::sqrt(rr));
                }
            }
        }
        // Runs after the distance limit and so has the last word, even if it pushes the particle
        // beyond maxDistance. Unconstrained particles get it too.
        if (normals && entry.backstopRadius > 0.0f) {
            graphBackstop(anchor, graph.anchorNormals[i], entry, particle, friction);
        }
    }
}

// Keeps one entry per shape, so releaseRef can stop at the first match.
void ShapeRefList::addRef(ShapeCore* shape) {
    for (ShapeRef& r : entries) {
        if (r.shape == shape) {
            ++r.count;
            return;
        }
    }
    entries.pushBack(ShapeRef{shape, 1});
}

void ShapeRefList::releaseRef(ShapeCore* shape) {
    for (uint32_t i = 0; i < entries.size(); ++i) {
        if (entries[i].shape == shape) {
            if (--entries[i].count == 0) {
                // The last entry fills the gap, so a release can change the order and an index
                // from before it may name another shape.
                entries[i] = entries.back();
                entries.popBack();
            }
            return;
        }
    }
    reportPhysicsError(kPhysicsErrorWarning, __FILE__, __LINE__, nullptr,
                       "a shape released from a soft body's shape list is not listed");
}

bool ShapeRefList::contains(const ShapeCore* shape) const {
    for (const ShapeRef& r : entries) {
        if (r.shape == shape) {
            return true;
        }
    }
    return false;
}

} // namespace vireo::physicssdk
