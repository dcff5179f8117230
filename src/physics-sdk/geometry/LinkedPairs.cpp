/*
 * Keeps a pair's low-level constraint in step with the parts of a linked shape. Linking a part
 * takes a reference on it, which may prepare it at once, and then runs updateLinks, the one place
 * that decides between attaching, detaching and waiting. Detaches decided there outside a
 * finishing call are queued with the scene and carried out when finishLinks runs the same decision
 * again. The part's ready byte is shared by all pairs of the shape, while the linked and attached
 * bits belong to one pair.
 */
#include "physics-sdk/geometry/LinkedPairs.h"

#include "physics-sdk/foundation/PhysicsMemory.h"
#include "physics-sdk/geometry/ActorCore.h"
#include "physics-sdk/geometry/LowLevelPairLink.h"
#include "physics-sdk/geometry/SceneCore.h"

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
}

void LinkedShape::preparePart(uint32_t index) {
    parts[index].queued = 0;
    parts[index].ready = 1;
}

// The old array is freed only once the new one exists, so a failed allocation leaves the shape as
// it was. Counters, owners and objects are not carried over. For n == 0 one element is still
// allocated, so that null means failure alone.
bool LinkedShape::resizeParts(uint32_t n) {
    auto* next = static_cast<LinkedPart*>(
        physicsAllocate(sizeof(LinkedPart) * (n == 0 ? 1 : n), kPhysicsTagLinkedParts));
    if (next == nullptr) {
        return false;
    }
    for (uint32_t i = 0; i < n; ++i) {
        new (next + i) LinkedPart();
    }
    physicsFreeIfSet(parts);
    parts = next;
    count = n;
    return true;
}

// A hold is a single bit, so repeating it changes nothing, while plain references add up: two
// users and a hold give 0x40000002. On a running shape the first reference to an unready part
// prepares it immediately.
void linkedShapeAddRef(LinkedShape& shape, uint32_t index, bool hold) {
    LinkedPart& part = shape.part(index);
    if (hold) {
        part.counter |= kLinkedPartHold;
    } else {
        part.counter += 1;
    }
    if (shape.state == kLinkedShapeRunning && part.counter != 0 && part.ready == 0) {
        shape.preparePart(index);
        // preparePart is virtual and may leave the part unready; a hold is then withdrawn, but a
        // plain reference stays counted.
        if (hold && part.ready == 0) {
            part.counter &= ~kLinkedPartHold;
        }
    }
}

void linkedShapeRelease(LinkedShape& shape, uint32_t index, bool hold) {
    LinkedPart& part = shape.part(index);
    if (hold) {
        // The mask test keeps a surplus release from borrowing out of the hold bit: 0x40000000
        // minus 1 would become 0x3FFFFFFF, a lost hold and a huge user count.
        part.counter &= ~kLinkedPartHold;
    } else if ((part.counter & kLinkedPartCountMask) != 0) {
        part.counter -= 1;
    }
    if (shape.state == kLinkedShapeRunning && part.counter == 0 && shape.queued == 0) {
        part.queued = 1;
        if (shape.updateList != nullptr) {
            shape.updateList->pushBack(&shape);
        }
        shape.queued = 1;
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

// Must succeed before any part is linked, since linkPart and unlinkPart index the flags unchecked.
// The final comparison reports an array that could not grow to the part count.
bool LinkedPair::sizePartFlags() {
    partFlags.clear();
    for (uint32_t i = 0; i < linked->partCount(); ++i) {
        partFlags.pushBack(0);
    }
    return partFlags.count == linked->partCount();
}

// The linked bit and the reference come before updateLinks, which reads the bit and can attach the
// part at once if the reference made it ready. The part must not be linked already: a second call
// would count the user and list the pair twice.
void LinkedPair::linkPart(uint32_t index) {
    partFlags.data[index] |= kPartLinked;
    linkedShapeAddRef(*linked, index, false);
    if (ActorElement* owner = linked->part(index).owner) {
        owner->pairs.pushBack(asElement());
    }
    updateLinks(false);
    ++linkedCount;
}

void LinkedPair::unlinkPart(uint32_t index) {
    // Cleared before updateLinks, which recognises a part to detach by its attached bit standing
    // without the linked one.
    partFlags.data[index] &= ~kPartLinked;
    if (ActorElement* owner = linked->part(index).owner) {
        owner->pairs.removeSwapLast(asElement(), nullptr);
    }
    linkedShapeRelease(*linked, index, false);
    updateLinks(false);
    --linkedCount;
}

bool LinkedPair::attachPart(uint32_t index) {
    if (contactConstraint == 0 || linked->part(index).ready == 0) {
        return false;
    }
    if (getLowLevelPairCalls().attach(contactConstraint, &linked->part(index).object) == 0) {
        return false;
    }
    // Set only on success, so a refused part stays linked but unattached and a later updateLinks
    // can try it again.
    partFlags.data[index] |= kPartAttached;
    return true;
}

bool LinkedPair::detachPart(uint32_t index) {
    if (contactConstraint == 0) {
        return false;
    }
    getLowLevelPairCalls().detach(contactConstraint, &linked->part(index).object);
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

// Parts the pair does not link are ignored, so a pair that links nothing counts as ready.
bool LinkedPair::allLinkedPartsReady() {
    for (uint32_t i = 0; i < partFlags.count; ++i) {
        if ((partFlags.data[i] & kPartLinked) != 0 && linked->part(i).ready == 0) {
            return false;
        }
    }
    return true;
}

void LinkedPair::releaseLinks() {
    // Comes first because detachPart needs both the constraint, released at the end, and the
    // flags, cleared below.
    detachAllParts();
    if ((linkFlags & kLinkQueued) != 0 && scene != nullptr) {
        // Takes back the pending request so that the scene does not keep a queue entry for a pair
        // that may be in its destructor.
        scene->unqueuePairFinish(this);
        linkFlags &= ~kLinkQueued;
    }
    for (uint32_t i = 0; i < partFlags.count; ++i) {
        if ((partFlags.data[i] & kPartLinked) != 0) {
            if (ActorElement* owner = linked->part(i).owner) {
                owner->pairs.removeSwapLast(asElement(), nullptr);
            }
        }
    }
    partFlags.clear();
    releaseContactConstraint();
}

void LinkedPair::queueForFinishing() {
    // The queued bit limits the pair to one entry in the scene's queue however many parts ask for
    // a detach.
    if ((linkFlags & kLinkQueued) == 0 && scene != nullptr) {
        scene->queuePairFinish(this);
        linkFlags |= kLinkQueued;
    }
}

void LinkedPair::attachOrDeferParts(bool finishing, bool detachUnready) {
    for (uint32_t i = 0; i < partFlags.count; ++i) {
        const uint32_t word = partFlags.data[i];
        const bool isLinked = (word & kPartLinked) != 0;
        const bool isAttached = (word & kPartAttached) != 0;
        const bool ready = linked->part(i).ready != 0;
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

// With an inactive shape each part is handled by itself. With an active one it is all or nothing:
// a single unready linked part makes the finishing call detach every part and request activity,
// and once all are ready again they are attached together and the request is dropped.
void LinkedPair::updateLinks(bool finishing) {
    if (finishing) {
        linkFlags &= ~kLinkQueued;
    }
    if (!linked->isActive()) {
        attachOrDeferParts(finishing, true);
        return;
    }
    if (allLinkedPartsReady()) {
        if ((linkFlags & kLinkAllAttached) == 0) {
            // Records that the attach round was made, not that each attach succeeded; refused
            // parts are retried by the attachOrDeferParts call at the end on later updates.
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
    // Reached only when all linked parts are ready and the round was made earlier, so what remains
    // is to attach newly linked parts and drop unlinked ones.
    attachOrDeferParts(finishing, false);
}

} // namespace vireo::physicssdk
