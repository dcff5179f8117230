/*
 * Turns the world bounds of a scene's actors into a sparse hash grid of cubic cells and tells a
 * listener which cells came into use or fell out of use. An update marks the cells under each
 * eligible actor's box, then sweeps the buckets and compares those marks with what the previous
 * sweep left. Marking has to finish before the sweep, since a cell left unmarked is reported as
 * removed and its node freed. When the bucket table could not be had, marking and sweeping do
 * nothing.
 */
#include "physics-sdk/objects/CompartmentPagingGrid.h"

#include "physics-sdk/foundation/PhysicsErrors.h"
#include "physics-sdk/foundation/PhysicsMemory.h"
#include "physics-sdk/foundation/SdkObjectMemory.h"
#include "physics-sdk/objects/GeometryMirror.h"
#include "physics-sdk/scenecore/ActorCore.h"
#include "physics-sdk/scenecore/SceneCore.h"

#include <cmath>
#include <cstring>
#include <new>

namespace vireo::physicssdk {

// Empty means no positive extent on any of the three axes: a single point is empty, but a flat box
// such as 4 x 4 x 0 is not and still marks cells. A NaN extent compares false and so counts as no
// extent.
bool isPagingBoxEmpty(const MinMaxBox& box) {
    return !(box.maximum.x > box.minimum.x) && !(box.maximum.y > box.minimum.y) &&
           !(box.maximum.z > box.minimum.z);
}

// The remainder keeps the shift defined, and the power-of-two count is what lets bucketOf use a
// mask. With too many bits or a failed allocation, buckets stays null, which the other methods
// test for.
PagingGrid::PagingGrid(SceneCore* scene, PagingListener* gridListener, float edge, uint32_t bucketBits)
    : inverseCellSize(1.0f / edge), cellSize(edge), bucketCount(1u << (bucketBits % 32u)),
      lowLevelScene(scene), listener(gridListener) {
    void* memory = (bucketBits % 32u) <= kPagingMaxBucketBits
                       ? physicsAllocate(sizeof(PagingGridNode*) * bucketCount, kPhysicsTagPagingBuckets)
                       : nullptr;
    if (memory != nullptr) {
        std::memset(memory, 0, sizeof(PagingGridNode*) * bucketCount);
        buckets = static_cast<PagingGridNode**>(memory);
    }
}

// Nodes are freed without any cellRemoved call, so the listener is not told about cells still
// present at this point.
PagingGrid::~PagingGrid() {
    if (buckets == nullptr) {
        return;
    }
    for (uint32_t i = 0; i < bucketCount; ++i) {
        for (PagingGridNode* node = buckets[i]; node != nullptr;) {
            PagingGridNode* next = node->next;
            physicsFree(node);
            node = next;
        }
    }
    physicsFree(buckets);
}

int32_t PagingGrid::cellOf(float coordinate) const {
    // fmax and fmin drop a NaN, so it lands on the lower limit rather than reaching the conversion.
    const float product =
        std::fmin(std::fmax(coordinate * inverseCellSize, -kPagingCellIndexLimit), kPagingCellIndexLimit);
    int32_t cell = static_cast<int32_t>(product);
    // The conversion truncates toward zero, which would put both sides of the origin in cell 0.
    // With a cell size of 10, coordinate 5 gives 0.5 and cell 0, while -5 gives -0.5, truncates to
    // 0 and becomes cell -1.
    if (product < 0.0f) {
        --cell;
    }
    return cell;
}

// Built from the integer indices alone, so the added and the removed report of a cell carry
// identical boxes while cellSize stays the same.
MinMaxBox PagingGrid::cellBox(int32_t x, int32_t y, int32_t z) const {
    MinMaxBox box;
    box.minimum.set(static_cast<float>(x) * cellSize, static_cast<float>(y) * cellSize,
                    static_cast<float>(z) * cellSize);
    box.maximum.set(box.minimum.x + cellSize, box.minimum.y + cellSize, box.minimum.z + cellSize);
    return box;
}

uint32_t PagingGrid::bucketOf(int32_t x, int32_t y, int32_t z) const {
    const uint32_t words[3] = {static_cast<uint32_t>(x), static_cast<uint32_t>(y), static_cast<uint32_t>(z)};
    return hashWords(words, 3) & (bucketCount - 1);
}

// Returns true when the cell is held, whether found or new. A new node starts touched but not
// present, which is how reportChanges recognises it as an addition.
bool PagingGrid::markCell(int32_t x, int32_t y, int32_t z) {
    if (buckets == nullptr) {
        return false;
    }
    PagingGridNode*& head = buckets[bucketOf(x, y, z)];
    for (PagingGridNode* node = head; node != nullptr; node = node->next) {
        if (node->x == x && node->y == y && node->z == z) {
            node->touched = 1;
            return true;
        }
    }
    if (nodeCount >= kPagingMaxNodes) {
        reportOverflow("the grid holds its most cells");
        return false;
    }
    PagingGridNode* node = sdkNew<PagingGridNode>(kPhysicsTagPagingNode, PagingGridNode{x, y, z, head, 1, 0});
    if (node == nullptr) {
        return false;
    }
    head = node;
    ++nodeCount;
    return true;
}

bool PagingGrid::markBox(const MinMaxBox& bounds) {
    if (isPagingBoxEmpty(bounds)) {
        return true;
    }
    const float corners[6] = {bounds.minimum.x, bounds.minimum.y, bounds.minimum.z,
                              bounds.maximum.x, bounds.maximum.y, bounds.maximum.z};
    for (const float coordinate : corners) {
        if (!std::isfinite(coordinate)) {
            reportOverflow("an actor's bounds are not finite");
            return false;
        }
    }
    const int32_t low[3] = {cellOf(bounds.minimum.x), cellOf(bounds.minimum.y), cellOf(bounds.minimum.z)};
    const int32_t high[3] = {cellOf(bounds.maximum.x), cellOf(bounds.maximum.y), cellOf(bounds.maximum.z)};
    uint64_t cells = 1;
    for (int axis = 0; axis < 3; ++axis) {
        if (high[axis] < low[axis]) {
            return true;
        }
        // Widened to 64 bits before subtracting, and checked after each axis so the product cannot
        // grow unchecked. With a cell size of 10, a box spanning x 5 to 25, y 1 to 5 and z -5 to 5
        // covers 3 * 1 * 2 = 6 cells.
        cells *= static_cast<uint64_t>(static_cast<int64_t>(high[axis]) - low[axis] + 1);
        if (cells > kPagingMaxNodes) {
            reportOverflow("an actor covers more cells than the grid may hold");
            return false;
        }
    }
    bool complete = true;
    for (int32_t x = low[0]; x <= high[0]; ++x) {
        for (int32_t y = low[1]; y <= high[1]; ++y) {
            for (int32_t z = low[2]; z <= high[2]; ++z) {
                // markCell stands first so that it still runs after an earlier cell has failed;
                // the other way round, the first failure would skip the remaining cells.
                complete = markCell(x, y, z) && complete;
            }
        }
    }
    return complete;
}

void PagingGrid::reportChanges() {
    if (buckets == nullptr) {
        return;
    }
    for (uint32_t i = 0; i < bucketCount; ++i) {
        // Holding the address of the incoming link, not the node, lets the head and later nodes be
        // unlinked the same way.
        PagingGridNode** link = &buckets[i];
        while (PagingGridNode* node = *link) {
            if (node->touched != 0) {
                if (node->present == 0 && listener != nullptr) {
                    listener->cellAdded(this, cellBox(node->x, node->y, node->z), 0);
                }
                node->present = 1;
                // Cleared for the next update, in which an actor must mark the cell again to keep
                // it.
                node->touched = 0;
                link = &node->next;
            } else if (node->present != 0) {
                if (listener != nullptr) {
                    // The listener is called while the node is still linked and the chain is being
                    // walked.
                    listener->cellRemoved(this, cellBox(node->x, node->y, node->z));
                }
                *link = node->next;
                physicsFree(node);
                --nodeCount;
            } else {
                link = &node->next;
            }
        }
    }
}

void PagingGrid::update() {
    if (buckets == nullptr) {
        return;
    }
    m_overflowThisUpdate = false;
    if (lowLevelScene != nullptr) {
        PointerArray& actors = lowLevelScene->liveActors;
        for (uint32_t i = 0; i < actors.size(); ++i) {
            auto* actor = static_cast<ActorCore*>(actors.at(i));
            if (actor == nullptr || actor->getShapeCount() == 0 || actor->excludedFromPaging) {
                continue;
            }
            MinMaxBox bounds;
            actor->getWorldBounds(bounds);
            // A failure here does not stop the other actors. Bounds that are rejected outright
            // mark nothing, so cells that only this actor held are reported as removed below.
            markBox(bounds);
        }
    }
    reportChanges();
    // The warning is armed again only after an update without overflow. If updates 1 to 3
    // overflow, 4 fits and 5 overflows, warnings come in 1 and 5, each naming just the first cause
    // met.
    if (!m_overflowThisUpdate) {
        m_overflowReported = false;
    }
}

void PagingGrid::reportOverflow(const char* what) {
    m_overflowThisUpdate = true;
    if (m_overflowReported) {
        return;
    }
    m_overflowReported = true;
    reportPhysicsError(kPhysicsErrorWarning, __FILE__, __LINE__, nullptr,
                       "PagingGrid::update: %s (%u cells); the rest is not paged", what, kPagingMaxNodes);
}

} // namespace vireo::physicssdk
