#pragma once
// The two tree walks every collider shares and the mesh query's passes after its setup. A collider
// supplies the shape-specific pieces as members:
//   bool touchesNode(const Vector3& centre, const Vector3& halfExtents)   the node test
//   bool touchesTriangle(q0, q1, q2)        the exact triangle test of the no-tree pass (counts itself)
//   bool touchesLeafTriangle(q0, q1, q2)    the triangle test of the leaf-group pass (counts itself)
//   void prepareFlatWalk()                  work done just before a flat walk (the box's node set-up)
//   static constexpr bool kRestoresFirstContact   whether a touching walk puts kQueryFirstContact back
//
// walkFlatTree visits the model's node array in order, one forward pass without a stack: a node that is
// not touched skips the nodes of its subtree (its skip count) unless its leaf word says it has none to
// skip; a touched leaf appends its primitive (and, in the paired layouts, the next one). The walk never
// stops early. walkBoundingTree walks a pointer-linked BoxTreeNode tree and appends every primitive of
// every touched leaf.

#include "physics-sdk/collision/VolumeCollider.h"
#include "physics-sdk/foundation/cooking/BoxTree.h"
#include "physics-sdk/foundation/cooking/CompactBoxTree.h"
#include "physics-sdk/foundation/cooking/MeshCollisionModel.h"

#include <cstdint>

namespace vireo::physicssdk {

// The primitive index of a flat node's leaf word (bits 0-29) in every layout.
inline constexpr uint32_t kFlatLeafPrimitiveMask = 0x3FFFFFFFu;
// A leaf-group word: the first slot above the low four bits, the triangle count minus one in them.
inline constexpr uint32_t kLeafGroupCountMask = 0xFu;
inline constexpr uint32_t kLeafGroupFirstShift = 4;

namespace flatwalk {

inline uint32_t leafWord(const FullBoxNode& n) {
    return n.first;
}
inline uint32_t leafWord(const PackedFullBoxNode& n) {
    return n.first;
}
inline uint32_t leafWord(const LeanBoxNode& n) {
    return n.positive;
}
inline uint32_t leafWord(const PackedLeanBoxNode& n) {
    return n.positive;
}
inline uint32_t skipCount(const FullBoxNode& n) {
    return n.below;
}
inline uint32_t skipCount(const PackedFullBoxNode& n) {
    return n.below;
}
inline uint32_t skipCount(const LeanBoxNode& n) {
    return n.negative;
}
inline uint32_t skipCount(const PackedLeanBoxNode& n) {
    return n.negative;
}

template <typename Node>
void nodeBox(const Node& n, const float* factors, Vector3& centre, Vector3& extents) {
    if constexpr (sizeof(n.centre[0]) == 4) {
        (void)factors;
        centre.set(n.centre[0], n.centre[1], n.centre[2]);
        extents.set(n.extents[0], n.extents[1], n.extents[2]);
    } else {
        centre.set(static_cast<float>(n.centre[0]) * factors[0], static_cast<float>(n.centre[1]) * factors[1],
                   static_cast<float>(n.centre[2]) * factors[2]);
        extents.set(static_cast<float>(n.extents[0]) * factors[3],
                    static_cast<float>(n.extents[1]) * factors[4],
                    static_cast<float>(n.extents[2]) * factors[5]);
    }
}

template <typename Collider, typename Node, bool Paired>
void walkNodes(Collider& collider, const Node* nodes, uint32_t count) {
    const float* factors = collider.dequantisation();
    uint32_t i = 0;
    while (i < count) {
        const Node& node = nodes[i];
        collider.countNodeTest();
        Vector3 centre, extents;
        nodeBox(node, factors, centre, extents);
        const uint32_t word = leafWord(node);
        if (collider.touchesNode(centre, extents)) {
            if ((word & kCompactLeafBit) != 0) {
                collider.appendResult(word & kFlatLeafPrimitiveMask);
                if (Paired && (word & kCompactLeafPairBit) != 0) {
                    collider.appendResult((word & kFlatLeafPrimitiveMask) + 1);
                }
            }
        } else {
            const uint32_t keep = Paired ? kCompactLeafPairBit : kCompactLeafBit;
            if ((word & keep) == 0) {
                const uint32_t skip = skipCount(node);
                i = skip < count - i ? i + skip : count;
            }
        }
        ++i;
    }
}

} // namespace flatwalk

// Walks the model's tree in the layout its flags select (only their low byte counts), after copying the
// packed trees' six factors into the collider. A model without a tree touches nothing.
template <typename Collider> void walkFlatTree(Collider& collider, const MeshCollisionModel& model) {
    const CompactBoxTree* tree = model.tree();
    if (tree == nullptr || tree->nodes() == nullptr) {
        return;
    }
    const uint32_t layout = model.flags() & 0xFFu & (kModelTreeQuantised | kModelTreeLean);
    const uint32_t count = tree->nodeCount();
    switch (layout) {
    case 0:
        flatwalk::walkNodes<Collider, FullBoxNode, false>(
            collider, static_cast<const FullBoxTree*>(tree)->fullNodes(), count);
        break;
    case kModelTreeLean:
        flatwalk::walkNodes<Collider, LeanBoxNode, true>(
            collider, static_cast<const LeanBoxTree*>(tree)->leanNodes(), count);
        break;
    case kModelTreeQuantised: {
        const auto* packed = static_cast<const PackedFullBoxTree*>(tree);
        collider.copyDequantisation(packed->dequantisation);
        flatwalk::walkNodes<Collider, PackedFullBoxNode, false>(collider, packed->packedNodes(), count);
        break;
    }
    default: {
        const auto* packed = static_cast<const PackedLeanBoxTree*>(tree);
        collider.copyDequantisation(packed->dequantisation);
        flatwalk::walkNodes<Collider, PackedLeanBoxNode, true>(collider, packed->packedNodes(), count);
        break;
    }
    }
}

// The subtree under node: a touched inner node walks its first child, then goes on with the second (the
// node right after the first); a touched leaf sets the contact flag, also when it lists nothing.
template <typename Collider> void walkBoundingTree(Collider& collider, const BoxTreeNode* node) {
    for (;;) {
        collider.countNodeTest();
        Vector3 centre, extents;
        centre.set((node->min.x + node->max.x) * 0.5f, (node->min.y + node->max.y) * 0.5f,
                   (node->min.z + node->max.z) * 0.5f);
        extents.set((node->max.x - node->min.x) * 0.5f, (node->max.y - node->min.y) * 0.5f,
                    (node->max.z - node->min.z) * 0.5f);
        if (!collider.touchesNode(centre, extents)) {
            return;
        }
        const BoxTreeNode* first = node->firstChild();
        if (first == nullptr) {
            collider.markContact();
            if (node->primitives != nullptr && node->primitiveCount != 0) {
                collider.appendResults(node->primitives, node->primitiveCount);
            }
            return;
        }
        walkBoundingTree(collider, first);
        node = first + 1;
    }
}

namespace flatwalk {

inline void triangleCorners(const MeshView& mesh, uint32_t triangle, const Vector3*& q0, const Vector3*& q1,
                            const Vector3*& q2) {
    const uint32_t* corners = mesh.triangles + 3 * static_cast<size_t>(triangle);
    q0 = mesh.vertices + corners[0];
    q1 = mesh.vertices + corners[1];
    q2 = mesh.vertices + corners[2];
}

// Every triangle in index order: all of them untested, or those the exact test touches.
template <typename Collider> void bruteForcePass(Collider& collider, const MeshView& mesh, bool untested) {
    for (uint32_t t = 0; t < mesh.triangleCount; ++t) {
        if (!untested) {
            const Vector3 *q0, *q1, *q2;
            triangleCorners(mesh, t, q0, q1, q2);
            if (!collider.touchesTriangle(*q0, *q1, *q2)) {
                continue;
            }
        }
        collider.appendResult(t);
    }
}

// The triangles of every touched leaf group, in the order the walk found the groups. A model without a
// group table names triangles directly in its leaves.
template <typename Collider>
void leafGroupPass(Collider& collider, const MeshCollisionModel& model, const GrowableArray& leaves,
                   bool untested) {
    const MeshView& mesh = *model.mesh();
    const uint32_t* groups = model.firstTable();
    const uint32_t* remap = model.secondTable();
    for (uint32_t k = 0; k < leaves.count; ++k) {
        const uint32_t primitive = leaves.data[k];
        const uint32_t word = groups != nullptr ? groups[primitive] : primitive << kLeafGroupFirstShift;
        const uint32_t first = word >> kLeafGroupFirstShift;
        const uint32_t last = first + (word & kLeafGroupCountMask);
        for (uint32_t slot = first; slot <= last; ++slot) {
            const uint32_t triangle = remap != nullptr ? remap[slot] : slot;
            if (!untested) {
                const Vector3 *q0, *q1, *q2;
                triangleCorners(mesh, triangle, q0, q1, q2);
                if (!collider.touchesLeafTriangle(*q0, *q1, *q2)) {
                    continue;
                }
            }
            collider.appendResult(triangle);
        }
    }
}

} // namespace flatwalk

// The mesh query after a setup that did not answer from the cache: the no-tree pass, or the flat walk
// into the collider's touched-leaf list followed by the leaf-group pass into the caller's list. The model
// and its mesh are bound; callerFlags are the settings remembered before the query began.
template <typename Collider>
void runMeshQueryPasses(Collider& collider, const MeshCollisionModel& model, uint32_t callerFlags,
                        GrowableArray& touchedLeaves) {
    const bool untested = (callerFlags & kQueryNoPrimitiveTests) != 0;
    if ((model.flags() & 0xFFu & kModelNoTree) != 0) {
        flatwalk::bruteForcePass(collider, *model.mesh(), untested);
        return;
    }
    GrowableArray* callerList = collider.currentResults();
    collider.prepareFlatWalk();
    touchedLeaves.clear();
    collider.setCurrentResults(&touchedLeaves);
    walkFlatTree(collider, model);
    collider.setCurrentResults(callerList);
    if (!collider.hasContact()) {
        return;
    }
    collider.clearContact();
    if (Collider::kRestoresFirstContact && (callerFlags & kQueryFirstContact) != 0) {
        collider.setFirstContact(true);
    }
    callerList->clear();
    flatwalk::leafGroupPass(collider, model, touchedLeaves, untested);
}

} // namespace vireo::physicssdk
