/*
 * Keeps a pair's use of a paged shape in step with which of its parts are mapped. Linking a part
 * raises its use count, which in automatic paging prepares it, and updateLinks then decides
 * whether its instance may join the pair's contact constraint. With an active shape this is all or
 * nothing: one unmapped linked part makes the finishing pass detach every part and request
 * activity, until all linked parts are mapped again. Detaches wait for that pass, unmaps for the
 * shape's own deferred pass.
 */
#include "physics-sdk/scenecore/LinkedPairs.h"

#include "physics-sdk/foundation/PhysicsMemory.h"
#include "physics-sdk/scenecore/ActorCore.h"
#include "physics-sdk/scenecore/LowLevelPairLink.h"
#include "physics-sdk/scenecore/MeshPageElement.h"
#include "physics-sdk/scenecore/SceneCore.h"

#include <cstdint>
#include <new>

namespace vireo::physicssdk {

namespace {

constexpr int32_t kPhysicsTagLinkedParts = 116;

} // namespace

// ---- linked shapes ----

LinkedShape::~LinkedShape() {
    releaseParts();
}

void LinkedShape::releaseParts() {
    physicsFreeIfSet(parts);
    parts = nullptr;
    count = 0;
    capacity = 0;
}

// A pending mark left set would let the next deferred pass unmap a part that was prepared without
// a use count.
void LinkedShape::preparePart(uint32_t index) {
    parts[index].unmapPending = 0;
    parts[index].mapped = 1;
}

void LinkedShape::processDeferredUnmaps() {
    for (uint32_t i = 0; i < count; ++i) {
        MeshPage& page = parts[i];
        if (page.unmapPending != 0) {
            page.unmapPending = 0;
            // The user's request bit alone also makes the count nonzero and keeps the part mapped.
            if (page.useCount == 0) {
                page.mapped = 0;
            }
        }
    }
    // From here a later release can list the shape again; the list itself is not touched.
    unmapScheduled = 0;
}

bool LinkedShape::resizeParts(uint32_t n) {
    if (n == 0) {
        releaseParts();
        return true;
    }
    if (n > capacity) {
        // Five parts on an empty shape allocate ten, so a later resize to eight reuses the
        // storage. Above 0x7FFFFFFF doubling would wrap 32 bits, so the exact number is taken.
        const uint32_t grown = n > 0x7FFFFFFFu ? n : 2 * n;
        const uint64_t bytes = static_cast<uint64_t>(grown) * sizeof(MeshPage);
        if (bytes > SIZE_MAX) {
            return false;
        }
        auto* next =
            static_cast<MeshPage*>(physicsAllocate(static_cast<size_t>(bytes), kPhysicsTagLinkedParts));
        if (next == nullptr) {
            return false;
        }
        // The old storage goes only once the new one exists, which leaves the parts intact on
        // failure. Nothing is copied over, since every part is constructed anew below.
        physicsFreeIfSet(parts);
        parts = next;
        capacity = grown;
    }
    for (uint32_t i = 0; i < n; ++i) {
        new (parts + i) MeshPage();
    }
    count = n;
    return true;
}

void linkedShapeAddRef(LinkedShape& shape, uint32_t index, bool hold) {
    MeshPage& part = shape.part(index);
    if (hold) {
        part.useCount |= kMeshPageUserRequest;
    } else {
        part.useCount += 1;
    }
    if (shape.pagingMode == kMeshPagingAutomatic && part.useCount != 0 && part.mapped == 0) {
        shape.preparePart(index);
        // preparePart is virtual and may leave the part unmapped. Only a user's request is
        // withdrawn then; a pair's use stays counted.
        if (hold && part.mapped == 0) {
            part.useCount &= ~kMeshPageUserRequest;
        }
    }
}

void linkedShapeRelease(LinkedShape& shape, uint32_t index, bool hold) {
    MeshPage& part = shape.part(index);
    if (hold) {
        part.useCount &= ~kMeshPageUserRequest;
    } else if ((part.useCount & kMeshPageUseMask) != 0) {
        part.useCount -= 1;
    }
    // The request bit counts as use: 0x40000001 drops to 0x40000000 when the last pair leaves, and
    // the part stays mapped.
    if (shape.pagingMode != kMeshPagingAutomatic || part.useCount != 0) {
        return;
    }
    // Every part that falls out of use waits for the pass, however many the shape already has waiting;
    // the shape itself is listed once.
    part.unmapPending = 1;
    if (shape.unmapScheduled == 0) {
        if (shape.deferredUnmaps != nullptr) {
            shape.deferredUnmaps->pushBack(&shape);
        }
        shape.unmapScheduled = 1;
    }
}

// ---- linked pairs ----

LinkedPair::LinkedPair(ShapeCore* shape0, ShapeCore* shape1, ActorPair* pairOfActors, PairManager* owner,
                       LinkedShape* linkedShape)
    : linked(linkedShape) {
    initKindOneLevel(shape0, shape1, pairOfActors, owner, kPairKindLinked);
}

LinkedPair::~LinkedPair() {
    releaseLinks();
}

// The final comparison reports an array that ended up shorter than the shape's part count.
bool LinkedPair::sizePartFlags() {
    partFlags.clear();
    for (uint32_t i = 0; i < linked->partCount(); ++i) {
        partFlags.pushBack(0);
    }
    return partFlags.count == linked->partCount();
}

// Needs sizePartFlags first, as the word is indexed unchecked. The linked bit and the use count,
// which may map the part, must both be in place before updateLinks reads them.
void LinkedPair::linkPart(uint32_t index) {
    partFlags.data[index] |= kPartLinked;
    linkedShapeAddRef(*linked, index, false);
    if (MeshPageElement* owner = linked->part(index).pageObject) {
        owner->pairs.pushBack(asElement());
    }
    updateLinks(false);
    ++linkedCount;
}

// Clears only the linked bit, so an attached part's word goes from 3 to 2. updateLinks recognises
// that state and queues the pair, and the finishing pass does the detach.
void LinkedPair::unlinkPart(uint32_t index) {
    partFlags.data[index] &= ~kPartLinked;
    if (MeshPageElement* owner = linked->part(index).pageObject) {
        owner->pairs.removeSwapLast(asElement(), nullptr);
    }
    linkedShapeRelease(*linked, index, false);
    updateLinks(false);
    --linkedCount;
}

bool LinkedPair::attachPart(uint32_t index) {
    if (contactConstraint == 0 || linked->part(index).mapped == 0) {
        return false;
    }
    // The attached bit is set only when the low-level call accepts the part, so a refused part
    // still looks unattached and a later updateLinks can try it again.
    if (getLowLevelPairCalls().attach(contactConstraint, &linked->part(index).instance) == 0) {
        return false;
    }
    partFlags.data[index] |= kPartAttached;
    return true;
}

bool LinkedPair::detachPart(uint32_t index) {
    if (contactConstraint == 0) {
        return false;
    }
    getLowLevelPairCalls().detach(contactConstraint, &linked->part(index).instance);
    partFlags.data[index] &= ~kPartAttached;
    return true;
}

void LinkedPair::detachAllParts() {
    for (uint32_t i = 0; i < partFlags.count; ++i) {
        if ((partFlags.data[i] & kPartAttached) != 0) {
            detachPart(i);
        }
    }
}

bool LinkedPair::allLinkedPartsReady() {
    for (uint32_t i = 0; i < partFlags.count; ++i) {
        if ((partFlags.data[i] & kPartLinked) != 0 && linked->part(i).mapped == 0) {
            return false;
        }
    }
    return true;
}

// Parts are detached first because detachPart needs the constraint that the last line releases.
// Leaving the scene's queue and the page objects' pair lists keeps them from holding a pointer to
// a destroyed pair.
void LinkedPair::releaseLinks() {
    detachAllParts();
    if ((linkFlags & kLinkQueued) != 0 && scene != nullptr) {
        scene->unqueuePairFinish(this);
        linkFlags &= ~kLinkQueued;
    }
    for (uint32_t i = 0; i < partFlags.count; ++i) {
        if ((partFlags.data[i] & kPartLinked) != 0) {
            if (MeshPageElement* owner = linked->part(i).pageObject) {
                owner->pairs.removeSwapLast(asElement(), nullptr);
            }
        }
    }
    partFlags.clear();
    releaseContactConstraint();
}

void LinkedPair::queueForFinishing() {
    // The flag keeps the pair from being queued twice, however many parts ask for it.
    if ((linkFlags & kLinkQueued) == 0 && scene != nullptr) {
        scene->queuePairFinish(this);
        linkFlags |= kLinkQueued;
    }
}

// Attaching happens at once in either mode; a detach happens only when finishing and otherwise
// queues the pair. With detachUnready, a part that is linked but no longer mapped is detached too.
void LinkedPair::attachOrDeferParts(bool finishing, bool detachUnready) {
    for (uint32_t i = 0; i < partFlags.count; ++i) {
        const uint32_t word = partFlags.data[i];
        const bool isLinked = (word & kPartLinked) != 0;
        const bool isAttached = (word & kPartAttached) != 0;
        const bool ready = linked->part(i).mapped != 0;
        if (isLinked && !isAttached && ready) {
            attachPart(i);
        } else if (isAttached && (!isLinked || (detachUnready && !ready))) {
            if (finishing) {
                detachPart(i);
            } else {
                queueForFinishing();
            }
        }
    }
}

void LinkedPair::updateLinks(bool finishing) {
    // The flag is cleared before the work, so that a later change can queue the pair again.
    if (finishing) {
        linkFlags &= ~kLinkQueued;
    }
    // An inactive shape drops the all-or-nothing rule: each part is attached or detached on its
    // own, and the activity request is left alone.
    if (!linked->isActive()) {
        attachOrDeferParts(finishing, true);
        return;
    }
    if (allLinkedPartsReady()) {
        if ((linkFlags & kLinkAllAttached) == 0) {
            linkFlags |= kLinkAllAttached;
            setActivityRequest(false);
            for (uint32_t i = 0; i < partFlags.count; ++i) {
                if ((partFlags.data[i] & (kPartLinked | kPartAttached)) == kPartLinked) {
                    attachPart(i);
                }
            }
            return;
        }
    } else {
        if ((linkFlags & kLinkAllAttached) != 0) {
            // Outside the pass the all-attached flag stays set, so the finishing call comes back
            // into this branch and does the detaching.
            if (!finishing) {
                queueForFinishing();
                return;
            }
            linkFlags &= ~kLinkAllAttached;
            detachAllParts();
            setActivityRequest(true);
        }
        return;
    }
    // Reached with every linked part mapped and the flag already set: newly linked parts are
    // attached, and parts no longer linked are detached or deferred.
    attachOrDeferParts(finishing, false);
}

} // namespace vireo::physicssdk
