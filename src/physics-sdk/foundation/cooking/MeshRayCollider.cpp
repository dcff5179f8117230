// Ray and segment walks over box trees and compact trees, and the triangle test of the colliders.
#include "physics-sdk/foundation/cooking/MeshRayCollider.h"

#include "physics-sdk/foundation/PhysicsArrays.h"
#include "physics-sdk/foundation/PhysicsErrors.h"
#include "physics-sdk/foundation/cooking/BoxTree.h"
#include "physics-sdk/foundation/cooking/CompactBoxTree.h"
#include "physics-sdk/foundation/cooking/MeshCollisionModel.h"
#include "physics-sdk/foundation/cooking/RayQueries.h"

#include <cmath>
#include <cstring>

namespace vireo::physicssdk {
namespace {

// Hit records are arrays of uint32_t, so their float fields are stored as raw bit patterns;
// colliderFloat turns them back.
uint32_t colliderWord(float value) {
    return sdkFloatBits(value);
}

// Copying the bytes keeps the value bit for bit without reading a uint32_t through a float
// pointer, which the language's aliasing rules forbid.
float colliderFloat(uint32_t bits) {
    float value;
    std::memcpy(&value, &bits, 4);
    return value;
}

Vector3 colliderSub(const Vector3& a, const Vector3& b) {
    return Vector3{a.x - b.x, a.y - b.y, a.z - b.z};
}

Vector3 colliderCross(const Vector3& a, const Vector3& b) {
    return Vector3{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// The three cross-axis separation tests of a segment or ray (half-vector or direction h, |h| in a).
bool colliderCrossSeparated(const float* d, const float* h, const float* a, const float* e) {
    // Each line projects on the cross product of h and one box axis. The segment's own extent
    // vanishes there, so the right side holds only the box. Both sides scale with the length of h,
    // so no normalising is needed. Any point of the line gives the same left side, which is why d
    // may be measured from a segment's centre or from a ray's origin.
    return std::fabs(h[1] * d[2] - h[2] * d[1]) > e[1] * a[2] + e[2] * a[1] ||
           std::fabs(h[2] * d[0] - h[0] * d[2]) > e[0] * a[2] + e[2] * a[0] ||
           std::fabs(h[0] * d[1] - h[1] * d[0]) > e[0] * a[1] + e[1] * a[0];
}

// The size of a stored component picks the format at compile time: four-byte components are used
// as they are, others are scaled by dq, whose first three entries belong to the centre and last
// three to the extents.
template <typename Node> void colliderNodeBox(const Node& node, const float* dq, float* c, float* e) {
    if constexpr (sizeof(node.centre[0]) == 4) {
        for (int a = 0; a < 3; ++a) {
            c[a] = node.centre[a];
            e[a] = node.extents[a];
        }
    } else {
        for (int a = 0; a < 3; ++a) {
            c[a] = node.centre[a] * dq[a];
            e[a] = node.extents[a] * dq[3 + a];
        }
    }
}

} // namespace

// Whole records only: the integer division drops a trailing partial one, so 9 words count as 2
// records.
uint32_t countHitRecords(const GrowableArray& hits) {
    return hits.count / kHitRecordWords;
}

// ---- settings and query set-up ----

const char* RayCollider::validateSettings() const {
    if (maxDistance < 0.0f) {
        return "the ray's maximum distance is negative";
    }
    if ((flags & kTemporalCoherence) != 0 && (flags & kFirstContact) == 0) {
        return "temporal coherence needs first-contact queries";
    }
    if (closestHitOnly && (flags & kFirstContact) != 0) {
        return "closest-hit queries cannot stop at the first contact";
    }
    if ((flags & kTemporalCoherence) != 0 && closestHitOnly) {
        return "temporal coherence does not work with closest-hit queries";
    }
    if ((flags & kModelQuery) != 0) {
        return "the model-query flag is set by the collider itself";
    }
    return nullptr;
}

// Caches the segment's midpoint form for the box tests, so it must run again whenever maxDistance
// changes. Origin (0,0,0), direction (0,0,-1) and maxDistance 10 give halfVector and centre
// (0,0,-5) but extents (0,0,5).
void RayCollider::updateSegment() {
    // An infinite ray has no midpoint. halfVector and centre keep their old values here, and
    // rayOverlapsBox does not read them.
    if (infinite()) {
        extents.set(std::fabs(direction.x), std::fabs(direction.y), std::fabs(direction.z));
        return;
    }
    const float half = maxDistance * 0.5f;
    halfVector.set(direction.x * half, direction.y * half, direction.z * half);
    centre.set(origin.x + halfVector.x, origin.y + halfVector.y, origin.z + halfVector.z);
    extents.set(std::fabs(halfVector.x), std::fabs(halfVector.y), std::fabs(halfVector.z));
}

bool RayCollider::initQuery(const Segment& ray, const ColumnMatrix4x4* world,
                            const uint32_t* cachedTriangle) {
    flags &= ~(kContactFound | kTemporalHit);
    nodesVisited = triangleTests = hitsFound = 0;
    // Emptying the array by its count leaves its capacity for the next query.
    if (hits != nullptr) {
        hits->count = 0;
    }
    // The ray moves into the model's frame by subtracting the translation and taking dot products
    // with the matrix's axes, that is, by the transpose of the rotation part. This is the inverse
    // only for a matrix without scale or shear; then distances along the ray are the same in both
    // frames.
    if (world != nullptr) {
        const float* m = world->e;
        const Vector3 rel{ray.first.x - m[12], ray.first.y - m[13], ray.first.z - m[14]};
        origin.set(m[0] * rel.x + m[1] * rel.y + m[2] * rel.z, m[4] * rel.x + m[5] * rel.y + m[6] * rel.z,
                   m[8] * rel.x + m[9] * rel.y + m[10] * rel.z);
        // A direction is rotated but not translated.
        const Vector3& d = ray.second;
        direction.set(m[0] * d.x + m[1] * d.y + m[2] * d.z, m[4] * d.x + m[5] * d.y + m[6] * d.z,
                      m[8] * d.x + m[9] * d.y + m[10] * d.z);
    } else {
        origin = ray.first;
        direction = ray.second;
    }
    // This shortcut tests triangle 0 alone. collide sets kModelQuery before it calls here, so its
    // queries pass this by, and its own loop handles a model without a tree.
    if (model != nullptr && mesh != nullptr && (model->flags() & kModelNoTree) != 0 &&
        (flags & kModelQuery) == 0) {
        testTriangle(0);
        return true;
    }
    // The cached index is compared with the triangle count because it may come from a query on
    // another mesh. A hit settles a first-contact query; a miss falls through to the full walk.
    if ((flags & (kFirstContact | kTemporalCoherence)) == (kFirstContact | kTemporalCoherence) &&
        cachedTriangle != nullptr && *cachedTriangle != 0xFFFFFFFFu && mesh != nullptr &&
        *cachedTriangle < mesh->triangleCount) {
        testTriangle(*cachedTriangle);
        if ((flags & kContactFound) != 0) {
            flags |= kTemporalHit;
            return true;
        }
    }
    // The early answers above need only origin, direction and maxDistance, so the box-test form is
    // derived last.
    updateSegment();
    return false;
}

// ---- triangles and hits ----

void RayCollider::recordHit(uint32_t triangle, float t, float u, float v) {
    // These fields take the latest hit, with or without a hits array. While a segment shrinks,
    // each new hit is nearer than the one before, so the last is the closest; an infinite ray does
    // not shrink and leaves the last hit in walk order.
    ++hitsFound;
    flags |= kContactFound;
    hitTriangle = triangle;
    hitDistance = t;
    hitU = u;
    hitV = v;
    if (hits == nullptr) {
        return;
    }
    // Closest-hit mode keeps a single record and overwrites it only for a strictly smaller
    // distance, so the first of equal hits stays.
    if (closestHitOnly && hits->count >= kHitRecordWords) {
        if (t < colliderFloat(hits->data[1])) {
            hits->data[0] = triangle;
            hits->data[1] = colliderWord(t);
            hits->data[2] = colliderWord(u);
            hits->data[3] = colliderWord(v);
        }
        return;
    }
    // If the array cannot grow, the record is dropped, but hitsFound, the contact flag and the
    // last-hit fields already reflect the hit.
    if (hits->count + kHitRecordWords > hits->capacity && !hits->reserveMore(kHitRecordWords)) {
        return;
    }
    const uint32_t words[kHitRecordWords] = {triangle, colliderWord(t), colliderWord(u), colliderWord(v)};
    hits->append(words, kHitRecordWords);
}

// Solves for the distance t and the weights u and v of the second and third corners (the
// Möller–Trumbore method). For corners (0,0,0), (1,0,0), (0,1,0), origin (0.25,0.25,1) and
// direction (0,0,-1): p is (1,0,0), det 1, q (0,1,-0.25), so u and v are 0.25 and t is 1. t counts
// in lengths of direction, so it is a distance only for a unit direction.
void RayCollider::testTriangle(uint32_t triangle) {
    ++triangleTests;
    const uint32_t* corners = mesh->triangles + 3 * static_cast<size_t>(triangle);
    const Vector3& c0 = mesh->vertices[corners[0]];
    const Vector3 e1 = colliderSub(mesh->vertices[corners[1]], c0);
    const Vector3 e2 = colliderSub(mesh->vertices[corners[2]], c0);
    const Vector3 p = colliderCross(direction, e2);
    const float det = e1.dot(p);
    const Vector3 s = colliderSub(origin, c0);
    const Vector3 q = colliderCross(s, e1);
    float t, u, v;
    if (cullBackFaces) {
        // det is positive when the ray runs against the normal e1 x e2, so this one comparison
        // drops both back faces and rays nearly parallel to the triangle.
        if (det < kTriangleEpsilon) {
            return;
        }
        const float tol = barycentricTolerance;
        // u and v are still multiplied by det here, so their upper bound is det rather than 1, and
        // the tolerance applies on that same scale.
        u = s.dot(p);
        if (u < -tol || u > det + tol) {
            return;
        }
        v = direction.dot(q);
        if (v < -tol || v > det + tol - u) {
            return;
        }
        t = e2.dot(q);
        if (rayQuerySignSet(t)) {
            return;
        }
        // The division waits until the triangle has passed, sparing it for the rejected ones.
        const float inv = 1.0f / det;
        t *= inv;
        u *= inv;
        v *= inv;
    } else {
        // Either sign of det is accepted; only the near-parallel band around zero is dropped.
        // Dividing first makes the bounds 0 to 1 hold for both signs. barycentricTolerance is not
        // read on this path.
        if (det > -kTriangleEpsilon && det < kTriangleEpsilon) {
            return;
        }
        const float inv = 1.0f / det;
        u = s.dot(p) * inv;
        if (rayQuerySignSet(u) || u > 1.0f) {
            return;
        }
        v = direction.dot(q) * inv;
        if (rayQuerySignSet(v) || u + v > 1.0f) {
            return;
        }
        t = e2.dot(q) * inv;
        if (rayQuerySignSet(t)) {
            return;
        }
    }
    // Both are non-negative floats, so their bit patterns order as the values do.
    if (colliderWord(t) < colliderWord(maxDistance)) {
        recordHit(triangle, t, u, v);
        // Shrinking makes the rest of the walk skip boxes and triangles beyond this hit.
        // updateSegment must follow the new maxDistance, or the box tests would go on using the
        // longer segment.
        if (m_shrinkSegment) {
            maxDistance = t;
            updateSegment();
        }
    }
}

// ---- box tests ----

bool RayCollider::segmentOverlapsBox(const float* c, const float* e) const {
    // A separating-axis test: the three box axes first, where the half-lengths of segment and box
    // add up, then the cross axes.
    const float d[3] = {centre.x - c[0], centre.y - c[1], centre.z - c[2]};
    const float a[3] = {extents.x, extents.y, extents.z};
    for (int i = 0; i < 3; ++i)
        if (std::fabs(d[i]) > e[i] + a[i])
            return false;
    const float h[3] = {halfVector.x, halfVector.y, halfVector.z};
    return !colliderCrossSeparated(d, h, a, e);
}

// Outside the box's slab on an axis, the ray misses if it moves away or runs parallel. With d 5
// and extent 1, direction 1 gives a product of 5 and a miss, while -1 gives -5 and goes on to the
// cross axes.
bool RayCollider::rayOverlapsBox(const float* c, const float* e) const {
    const float d[3] = {origin.x - c[0], origin.y - c[1], origin.z - c[2]};
    const float dir[3] = {direction.x, direction.y, direction.z};
    for (int i = 0; i < 3; ++i)
        if (std::fabs(d[i]) > e[i] && d[i] * dir[i] >= 0.0f)
            return false;
    const float a[3] = {extents.x, extents.y, extents.z};
    return !colliderCrossSeparated(d, dir, a, e);
}

// ---- box-tree walks ----

void RayCollider::collectNode(const void* opaque, GrowableArray& indices) {
    const BoxTreeNode* node = static_cast<const BoxTreeNode*>(opaque);
    // Recursion takes the first child and the loop takes its sibling, which lies right after it in
    // memory, so only first children deepen the stack.
    while (node != nullptr) {
        ++nodesVisited;
        const float c[3] = {(node->min.x + node->max.x) * 0.5f, (node->min.y + node->max.y) * 0.5f,
                            (node->min.z + node->max.z) * 0.5f};
        const float e[3] = {(node->max.x - node->min.x) * 0.5f, (node->max.y - node->min.y) * 0.5f,
                            (node->max.z - node->min.z) * 0.5f};
        if (!(infinite() ? rayOverlapsBox(c, e) : segmentOverlapsBox(c, e))) {
            return;
        }
        if (node->isLeaf()) {
            // The leaf's primitives are added without testing them one by one, so indices holds
            // candidates, not confirmed hits.
            indices.append(node->primitives, node->primitiveCount);
            if (infinite()) {
                flags |= kContactFound;
            }
            return;
        }
        collectNode(node->firstChild(), indices);
        node = node->firstChild() + 1;
    }
}

// Results are added after whatever indices already holds; clearing it is up to the caller. An
// empty tree gives true with nothing added, a null one false.
bool RayCollider::collectAlongRay(const Segment& ray, const BoxTree* tree, GrowableArray& indices) {
    if ((flags & (kFirstContact | kTemporalCoherence)) == (kFirstContact | kTemporalCoherence)) {
        reportInvalidOperation("ray collider: temporal coherence has no meaning for box-tree queries",
                               __FILE__, __LINE__);
    }
    if (tree == nullptr) {
        return false;
    }
    if (initQuery(ray, nullptr, nullptr)) {
        return true;
    }
    if (tree->root() != nullptr) {
        collectNode(tree->root(), indices);
    }
    return true;
}

void RayCollider::walkNode(const void* opaque, LeafCallback callback, void* user) {
    const BoxTreeNode* node = static_cast<const BoxTreeNode*>(opaque);
    // Once a callback has asked to stop, this check ends the sibling visits still pending up the
    // recursion. It relies on initQuery having cleared the flag before the walk.
    if ((flags & kContactFound) != 0) {
        return;
    }
    ++nodesVisited;
    const float c[3] = {(node->min.x + node->max.x) * 0.5f, (node->min.y + node->max.y) * 0.5f,
                        (node->min.z + node->max.z) * 0.5f};
    const float e[3] = {(node->max.x - node->min.x) * 0.5f, (node->max.y - node->min.y) * 0.5f,
                        (node->max.z - node->min.z) * 0.5f};
    if (!segmentOverlapsBox(c, e)) {
        return;
    }
    if (node->isLeaf()) {
        // The callback may write a shorter maxDistance. Bit 1 of its answer then refreshes the
        // segment so that later boxes are tested against the new length; bit 0 ends the walk and
        // takes precedence, so an answer of 3 stops without refreshing.
        const uint32_t answer = callback(node->primitives, node->primitiveCount, &maxDistance, user);
        if ((answer & 1) != 0) {
            flags |= kContactFound;
            return;
        }
        if ((answer & 2) != 0) {
            updateSegment();
        }
        return;
    }
    const BoxTreeNode* first = node->firstChild();
    const BoxTreeNode* second = first + 1;
    // The vector from the second child's centre to the first's. If it points along the ray, the
    // first child is the farther one: centres at x 10 and 2 with direction +x give 8, so they
    // swap. Going nearer first lets a shortened segment rule out the farther box.
    const Vector3 between{(first->min.x + first->max.x - second->min.x - second->max.x) * 0.5f,
                          (first->min.y + first->max.y - second->min.y - second->max.y) * 0.5f,
                          (first->min.z + first->max.z - second->min.z - second->max.z) * 0.5f};
    if (direction.dot(between) > 0.0f) {
        std::swap(first, second);
    }
    walkNode(first, callback, user);
    walkNode(second, callback, user);
}

// A maxDistance changed by the callback outlasts the walk, so a caller that reuses the collider
// sets it again.
bool RayCollider::walkAlongSegment(const Segment& ray, const BoxTree* tree, LeafCallback callback,
                                   void* user) {
    if ((flags & (kFirstContact | kTemporalCoherence)) == (kFirstContact | kTemporalCoherence)) {
        reportInvalidOperation("ray collider: temporal coherence has no meaning for box-tree queries",
                               __FILE__, __LINE__);
    }
    if (tree == nullptr) {
        return false;
    }
    if (initQuery(ray, nullptr, nullptr) || infinite() || tree->root() == nullptr) {
        return true;
    }
    walkNode(tree->root(), callback, user);
    return true;
}

// ---- compact-tree walks ----

void MeshRayCollider::testGroup(uint32_t group) {
    // An entry packs the group's first position above its low four bits, which hold the count less
    // one, so a group has 1 to 16 triangles. Entry 0x53 means positions 5 to 8.
    const uint32_t entry = model->firstTable()[group];
    const uint32_t first = entry >> 4;
    const uint32_t count = (entry & 0xF) + 1;
    const uint32_t* order = model->secondTable();
    for (uint32_t k = 0; k < count; ++k) {
        const uint32_t position = first + k;
        // With no second table, positions are triangle numbers themselves.
        testTriangle(order != nullptr ? order[position] : position);
        if (stopped()) {
            return;
        }
    }
}

// Walks the node array front to back without a stack. Nodes lie in depth-first order, so the next
// index enters the first child, or the next subtree after a leaf. Node layout and ray kind are
// template arguments, which keeps those choices out of the loop.
template <typename Node, bool Lean, bool Packed, bool Finite>
void MeshRayCollider::walkCompact(const Node* nodes, uint32_t count) {
    uint32_t i = 0;
    while (i < count) {
        const Node& node = nodes[i];
        ++nodesVisited;
        float c[3], e[3];
        colliderNodeBox(node, dequantisation, c, e);
        const bool overlap = Finite ? segmentOverlapsBox(c, e) : rayOverlapsBox(c, e);
        uint32_t word;
        uint32_t skip;
        if constexpr (Lean) {
            word = node.positive;
            skip = (word & kCompactLeafPairBit) != 0 ? 0 : node.negative;
        } else {
            word = node.first;
            skip = (word & kCompactLeafBit) != 0 ? 0 : node.below;
        }
        // A missed box rules out everything below it: at node 4 with skip 6 the walk goes on at
        // node 11.
        if (!overlap) {
            i += skip + 1;
            continue;
        }
        if ((word & kCompactLeafBit) != 0) {
            const uint32_t group = word & (Lean ? kCompactLeanIndexMask : kCompactFullIndexMask);
            testGroup(group);
            // A lean leaf can stand for two groups with consecutive numbers; the second is tested
            // only if the first did not end the query.
            if (Lean && (word & kCompactLeafPairBit) != 0 && !stopped()) {
                testGroup(group + 1);
            }
            if (stopped()) {
                return;
            }
        }
        ++i;
    }
}

bool MeshRayCollider::collide(const Segment& ray, const MeshCollisionModel* queried,
                              const ColumnMatrix4x4* world, const uint32_t* cachedTriangle) {
    flags |= kModelQuery;
    model = queried;
    mesh = queried != nullptr ? queried->mesh() : nullptr;
    // Checked before a table is read, since testTriangle does not check its index. A false return
    // comes before initQuery, so hits and status are still those of the previous query.
    if (model == nullptr || mesh == nullptr || model->triangleLimit() > mesh->triangleCount) {
        return false;
    }
    const float configured = maxDistance;
    if (initQuery(ray, world, cachedTriangle)) {
        return true;
    }
    const CompactBoxTree* tree = model->tree();
    const uint32_t variant = model->flags() & (kModelTreeLean | kModelTreeQuantised);
    const bool finite = !infinite();
    // A finite segment shrinks at each hit whatever closestHitOnly says, so it records
    // successively nearer hits rather than every crossing. Only an infinite ray can report them
    // all.
    m_shrinkSegment = finite;
    if ((model->flags() & kModelNoTree) != 0 || tree == nullptr) {
        for (uint32_t t = 0; t < mesh->triangleCount && !stopped(); ++t)
            testTriangle(t);
    } else if (variant == (kModelTreeLean | kModelTreeQuantised)) {
        const auto& packed = static_cast<const PackedLeanBoxTree&>(*tree);
        // colliderNodeBox scales the packed boxes by this member, so it must be filled before the
        // walk starts.
        std::memcpy(dequantisation, packed.dequantisation, sizeof(dequantisation));
        finite ? walkCompact<PackedLeanBoxNode, true, true, true>(packed.packedNodes(), tree->nodeCount())
               : walkCompact<PackedLeanBoxNode, true, true, false>(packed.packedNodes(), tree->nodeCount());
    } else if (variant == kModelTreeLean) {
        const auto& lean = static_cast<const LeanBoxTree&>(*tree);
        finite ? walkCompact<LeanBoxNode, true, false, true>(lean.leanNodes(), tree->nodeCount())
               : walkCompact<LeanBoxNode, true, false, false>(lean.leanNodes(), tree->nodeCount());
    } else if (variant == kModelTreeQuantised) {
        const auto& packed = static_cast<const PackedFullBoxTree&>(*tree);
        std::memcpy(dequantisation, packed.dequantisation, sizeof(dequantisation));
        finite ? walkCompact<PackedFullBoxNode, false, true, true>(packed.packedNodes(), tree->nodeCount())
               : walkCompact<PackedFullBoxNode, false, true, false>(packed.packedNodes(), tree->nodeCount());
    } else {
        const auto& full = static_cast<const FullBoxTree&>(*tree);
        finite ? walkCompact<FullBoxNode, false, false, true>(full.fullNodes(), tree->nodeCount())
               : walkCompact<FullBoxNode, false, false, false>(full.fullNodes(), tree->nodeCount());
    }
    // The segment shrank to the closest hit while walking; the next query casts the configured one.
    m_shrinkSegment = false;
    maxDistance = configured;
    return true;
}

} // namespace vireo::physicssdk
