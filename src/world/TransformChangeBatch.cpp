#include "world/TransformChangeBatch.h"

#include "core/objects/InstanceIds.h"
#include "world/Transform.h"

#include <algorithm>

namespace vireo {

namespace {

// A transform's entry of the pre-order list while the walk sends below its parent: the flags it hands its
// children, with this bit set. Zero while the walk only looks for pending flags there.
constexpr uint32_t kChangeBatchSending = 0x80000000u;

// The hierarchy below t in pre-order, each entry with its parent's index: false, with the list left
// unfinished, at a child link not resolved to a plain transform or a level deeper than the main-thread
// walks allow (they count the root as level 0).
bool changeBatchListBelow(Transform& t, int32_t parent, int32_t level, TransformChangeBatch& batch) {
    if (level >= kTransformMaxHierarchyDepth) {
        return false;
    }
    const int32_t index = static_cast<int32_t>(batch.walk.size());
    batch.walk.pushBack(TransformWalkEntry{&t, parent, 0});
    for (size_t i = 0; i < t.getChildCount(); ++i) {
        bool resolved = false;
        Transform* child = t.getResolvedChild(i, resolved);
        if (!resolved || !changeBatchListBelow(*child, index, level + 1, batch)) {
            return false;
        }
    }
    return true;
}

// Transform::sendTransformChanged on one transform without the messages: the same flags and the same
// clearing. A transform whose message is owed keeps its own flags for the delivery. Returns the flags for
// its children.
uint32_t changeBatchSend(Transform& t, uint32_t changeFlags, bool walkStart, TransformChangeBatch& batch) {
    const uint8_t own = t.pendingChanges;
    uint32_t flags = changeFlags | own;
    const uint32_t childFlags = flags | kTransformChangedInherited | kTransformChangedPosition;
    if (own != 0) {
        flags &= ~kTransformChangedInherited;
    }
    if (t.ownerListensForChanges != 0 || (flags & kTransformChangedParent) != 0) {
        batch.notices.pushBack(TransformChangeNotice{&t, t.getInstanceId(), changeFlags, walkStart});
    } else if (own != 0) {
        batch.taken.pushBack(TransformTakenChange{&t, own});
        t.pendingChanges = 0;
    }
    t.cacheValid = 0;
    t.changedSinceReset = 1;
    noteTransformWrittenWithoutNotice();
    return childFlags;
}

// Transform::flushPendingChanges over the pre-order list, without the messages: below a transform with
// pending flags every descendant is sent to (sendTransformChanged descends by itself), elsewhere the walk
// only looks further down. The pre-order keeps the recursion's order.
void changeBatchFlushList(TransformChangeBatch& batch) {
    TransformWalkEntry* entries = batch.walk.data();
    for (size_t i = 0; i < batch.walk.size(); ++i) {
        TransformWalkEntry& entry = entries[i];
        Transform& t = *entry.transform;
        const uint32_t above = entry.parent >= 0 ? entries[entry.parent].childFlags : 0;
        if ((above & kChangeBatchSending) != 0) {
            entry.childFlags =
                changeBatchSend(t, above & ~kChangeBatchSending, false, batch) | kChangeBatchSending;
        } else if (t.pendingChanges != 0) {
            entry.childFlags = changeBatchSend(t, t.pendingChanges, true, batch) | kChangeBatchSending;
        } else {
            entry.childFlags = 0;
        }
    }
}

bool changeBatchStandsAsWalked(const TransformChangeStamps& stamps) {
    return getTransformHierarchyGeneration() == stamps.hierarchyGeneration &&
           instanceIdMapRemovalCount() == stamps.removalCount;
}

bool changeBatchAlive(Transform* transform, int32_t instanceId) {
    return findObjectByInstanceId(instanceId) == transform;
}

// After a listener changed some hierarchy or destroyed some object: the notice is owed only while its
// transform lives and still hangs below the batch's root, as the main-thread walk would find it.
bool changeBatchStillOwed(const TransformChangeNotice& notice, const TransformChangeStamps& stamps) {
    if (!changeBatchAlive(notice.transform, notice.instanceId) ||
        !changeBatchAlive(stamps.root, stamps.rootInstanceId)) {
        return false;
    }
    int32_t level = 0;
    for (Transform* t = notice.transform; t != nullptr && level <= kTransformMaxHierarchyDepth;
         t = t->getParent(), ++level) {
        if (t == stamps.root) {
            return true;
        }
    }
    return false;
}

// One owed message, with the transform's own flags merged and cleared as sendTransformChanged does.
void changeBatchDeliver(const TransformChangeNotice& notice) {
    Transform& t = *notice.transform;
    const uint8_t own = t.pendingChanges;
    if (notice.walkStart && own == 0) {
        return;
    }
    uint32_t flags = notice.changeFlags | own;
    if (own != 0) {
        flags &= ~kTransformChangedInherited;
    }
    t.pendingChanges = 0;
    t.sendOwnChangeMessages(flags);
}

// The taken flags back onto the transforms of the hierarchy below t that the walk took them from.
void changeBatchGiveBackBelow(Transform& t, TransformChangeBatch& batch, int32_t level) {
    if (level >= kTransformMaxHierarchyDepth) {
        return;
    }
    const TransformTakenChange key{&t, 0};
    const TransformTakenChange* begin = batch.taken.data();
    const TransformTakenChange* end = begin + batch.taken.size();
    const TransformTakenChange* found = std::lower_bound(begin, end, key);
    if (found != end && found->transform == &t) {
        t.pendingChanges |= found->pendingChanges;
    }
    for (size_t i = 0; i < t.getChildCount(); ++i) {
        if (Transform* child = t.getChild(i)) {
            changeBatchGiveBackBelow(*child, batch, level + 1);
        }
    }
}

void changeBatchEmpty(TransformChangeBatch& batch) {
    batch.notices.clear();
    batch.taken.clear();
    batch.collected = false;
}

} // namespace

void stampTransformChangeBatch(TransformChangeBatch& batch) {
    batch.stamps.hierarchyGeneration = getTransformHierarchyGeneration();
    batch.stamps.removalCount = instanceIdMapRemovalCount();
}

bool collectTransformChanges(Transform& root, TransformChangeBatch& batch) {
    changeBatchEmpty(batch);
    const bool listed =
        batch.listedRoot == &root && batch.listedGeneration == batch.stamps.hierarchyGeneration;
    if (!listed) {
        batch.walk.clear();
        batch.listedRoot = nullptr;
        if (!changeBatchListBelow(root, -1, 0, batch)) {
            batch.walk.clear();
            return false;
        }
        batch.listedRoot = &root;
        batch.listedGeneration = batch.stamps.hierarchyGeneration;
    }
    batch.stamps.root = &root;
    batch.stamps.rootInstanceId = root.getInstanceId();
    changeBatchFlushList(batch);
    batch.collected = true;
    return true;
}

void deliverTransformChangeBatch(TransformChangeBatch& batch) {
    if (!batch.collected) {
        return;
    }
    // The listeners may run this animator's frame again (a manual update) and so collect into the same
    // batch: its notices are taken out first and the storage handed back afterwards.
    DynamicArray<TransformChangeNotice> notices;
    notices.swap(batch.notices);
    const TransformChangeStamps stamps = batch.stamps;
    changeBatchEmpty(batch);
    bool exact = changeBatchStandsAsWalked(stamps);
    for (const TransformChangeNotice& notice : notices) {
        if (!exact && !changeBatchStillOwed(notice, stamps)) {
            continue;
        }
        changeBatchDeliver(notice);
        exact = exact && changeBatchStandsAsWalked(stamps);
    }
    // The storage goes back unless a listener's update collected into the batch meanwhile.
    notices.clear();
    if (batch.notices.empty() && batch.notices.capacity() < notices.capacity()) {
        notices.swap(batch.notices);
    }
}

bool emptyQuietTransformChangeBatch(TransformChangeBatch& batch) {
    if (!batch.notices.empty()) {
        return false;
    }
    changeBatchEmpty(batch);
    return true;
}

void giveBackTransformChangeBatch(TransformChangeBatch& batch) {
    if (!batch.collected) {
        return;
    }
    if (changeBatchStandsAsWalked(batch.stamps)) {
        for (const TransformTakenChange& change : batch.taken) {
            change.transform->pendingChanges |= change.pendingChanges;
        }
    } else if (changeBatchAlive(batch.stamps.root, batch.stamps.rootInstanceId)) {
        // Objects went away since the walk: only the transforms still found below the root are known to
        // live. One that moved out was told of its new parent with every local change flag already.
        std::sort(batch.taken.begin(), batch.taken.end());
        changeBatchGiveBackBelow(*batch.stamps.root, batch, 0);
    }
    changeBatchEmpty(batch);
}

} // namespace vireo
