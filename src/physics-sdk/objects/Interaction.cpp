/*
 * Keeps an interaction and everything that lists it in step: both elements, their actors, the
 * manager's refilter list and the actors' pair record. Registering stores the interaction's slot
 * in each element's list, so detaching needs no search there. Changed settings gather in dirtyBits
 * and queue the interaction once until the manager takes it up. Contact points of a step collect
 * in stepPoints, and updateReport copies them into the actors' report under the host's step stamp.
 * The reporting bits must be set before registration, because they decide whether registering also
 * activates the pair.
 */
#include "physics-sdk/objects/Interaction.h"

#include "physics-sdk/objects/InteractionManager.h"

#include <cstring>

namespace vireo::physicssdk::api {

namespace {

// Doubles as the limit of an element's list: slots run up to 0xFFFE, so interactionListWith
// accepts at most 65535 interactions for one element.
constexpr uint16_t kInteractionNoSlot = 0xFFFF;

// Lists the interaction with the element; the slot it got, or no slot when the list cannot grow.
uint16_t interactionListWith(InteractionElement* element, ElementInteraction* interaction) {
    // The size before the push is the index the new entry gets: with 3 interactions listed, the
    // new one takes slot 3.
    const uint32_t index = element->interactions.size();
    if (index >= kInteractionNoSlot || !element->interactions.pushBack(interaction)) {
        return kInteractionNoSlot;
    }
    return static_cast<uint16_t>(index);
}

// The element's last interaction moves into the slot; its own slot for the element follows.
void interactionUnlistFrom(InteractionElement* element, uint16_t slot) {
    PointerArray& list = element->interactions;
    // No slot means the listing failed or was already undone, so there is nothing to take out.
    if (slot == kInteractionNoSlot || slot >= list.size()) {
        return;
    }
    const uint32_t last = list.size() - 1;
    // In a list of 4, freeing slot 1 moves entry 3 there and tells it slot 1. Without that update,
    // the moved interaction would later try to leave through index 3, which the shortened list no
    // longer has.
    if (slot != last) {
        auto* moved = static_cast<ElementInteraction*>(list.at(last));
        list.begin()[slot] = moved;
        moved->link.setSlot(element, slot);
    }
    list.popBack();
}

} // namespace

// ---- interaction ----

Interaction::Interaction(InteractionManager* owner, bool pairInteraction)
    : manager(owner), interactionFlags(pairInteraction ? kInteractionFlagPair : 0) {}

Interaction::~Interaction() = default;

// The queued flag keeps one interaction from entering the refilter list twice, however often it is
// marked. Without a manager the bits still gather, but nothing is queued.
void Interaction::markDirty(uint16_t bits) {
    dirtyBits = static_cast<uint16_t>(dirtyBits | bits);
    if ((interactionFlags & kInteractionFlagQueued) == 0 && manager != nullptr) {
        manager->queueRefilter(this);
        setFlags(kInteractionFlagQueued);
    }
}

// The flag and the list change together. The manager calls this before it destroys an interaction,
// since the refilter list would otherwise keep a pointer to released memory.
void Interaction::unqueue() {
    if ((interactionFlags & kInteractionFlagQueued) != 0) {
        if (manager != nullptr) {
            manager->unqueueRefilter(this);
        }
        clearFlags(kInteractionFlagQueued);
    }
}

uint32_t Interaction::clearDirty() {
    unqueue();
    dirtyBits = 0;
    return 0;
}

void Interaction::refreshActorFlag() {
    // Copied first, because clearDirty sets the word to 0 before the test below reads it.
    const uint16_t dirty = dirtyBits;
    clearDirty();
    // The three bits make 0x13, and all must be present: a new interaction's 0xFFFF passes, while
    // 0x03 leaves the listener flag as it was.
    if (!hasAllBits(dirty, kInteractionFlagPair | kInteractionFlagListenerActor | kInteractionFlagQueued)) {
        return;
    }
    // The base class knows no elements; an interaction that is not between elements has no actors
    // to ask.
    auto* element = dynamic_cast<ElementInteraction*>(this);
    if (element == nullptr) {
        return;
    }
    const auto listens = [](const InteractionElement* e) {
        return e != nullptr && e->actor != nullptr && (e->actor->actorFlags & kActorFlagListener) != 0;
    };
    if (listens(element->elementA()) || listens(element->elementB())) {
        setFlags(kInteractionFlagListenerActor);
    } else {
        clearFlags(kInteractionFlagListenerActor);
    }
}

// ---- the link ----

ElementPairLink::ElementPairLink(ElementInteraction* owner, InteractionElement* a, InteractionElement* b,
                                 uint32_t linkKind)
    : interaction(owner), kind(linkKind), elementA(a), elementB(b) {}

// Any element other than A is taken for B without a check, so callers must pass one of the link's
// two elements.
void ElementPairLink::setSlot(const InteractionElement* element, uint16_t index) {
    if (element == elementA) {
        slotInA = index;
    } else {
        slotInB = index;
    }
}

uint16_t ElementPairLink::getSlot(const InteractionElement* element) const {
    return element == elementA ? slotInA : slotInB;
}

void ElementPairLink::registerWithElements() {
    // Both elements must be non-null. When an element's list cannot take the entry, that side's
    // slot stays at no slot, and registration goes on with the actors.
    slotInA = interactionListWith(elementA, interaction);
    slotInB = interactionListWith(elementB, interaction);
    InteractionActor* actorA = elementA->actor;
    InteractionActor* actorB = elementB->actor;
    if (actorA != nullptr) {
        actorA->interactions.pushBack(interaction);
    }
    // Two elements of one actor list the interaction there once; unregisterFromElements makes the
    // same test, so that it is also removed once.
    if (actorB != nullptr && actorB != actorA) {
        actorB->interactions.pushBack(interaction);
    }
    registered = 1;
    // Activation comes after the listing, and isActive is read at this moment: a collision pair
    // without reporting bits is registered but not activated.
    if (interaction->isActive()) {
        interaction->activate();
    }
}

void ElementPairLink::unregisterFromElements() {
    InteractionActor* actorA = elementA->actor;
    InteractionActor* actorB = elementB->actor;
    if (actorB != nullptr && actorB != actorA) {
        actorB->interactions.removeSwapLast(interaction, nullptr);
    }
    if (actorA != nullptr) {
        actorA->interactions.removeSwapLast(interaction, nullptr);
    }
    // The registered mark ties deactivation to an earlier registration, so a second call, or a
    // call on a link that was not registered, deactivates nothing.
    if (registered != 0 && interaction->isActive()) {
        interaction->deactivate();
    }
    registered = 0;
}

// Resetting each slot after use makes a repeated detach harmless to the elements' lists. It must
// run before the interaction is destroyed, as it calls the interaction's virtual isActive and
// deactivate.
void ElementPairLink::detach() {
    interactionUnlistFrom(elementA, slotInA);
    slotInA = kInteractionNoSlot;
    interactionUnlistFrom(elementB, slotInB);
    slotInB = kInteractionNoSlot;
    unregisterFromElements();
}

// ---- element interactions ----

ElementInteraction::ElementInteraction(InteractionManager* owner, InteractionElement* a,
                                       InteractionElement* b, uint32_t kind)
    : Interaction(owner, true), link(this, a, b, kind) {}

ElementInteraction::~ElementInteraction() = default;

bool ElementInteraction::joinsActors(const InteractionActor* a, const InteractionActor* b) const {
    const InteractionActor* first = link.elementA->actor;
    const InteractionActor* second = link.elementB->actor;
    return (first == a && second == b) || (first == b && second == a);
}

// ---- collision interactions ----

CollisionInteraction::CollisionInteraction(InteractionManager* owner, InteractionElement* a,
                                           InteractionElement* b, ActorPairRecord* record, uint32_t kind)
    : ShapeInteraction(owner, a, b, kind), pairRecord(record) {}

CollisionInteraction::~CollisionInteraction() = default;

void CollisionInteraction::activate() {
    if (manager != nullptr) {
        manager->activate(this);
    }
}

void CollisionInteraction::deactivate() {
    if (manager != nullptr) {
        manager->deactivate(this);
    }
}

void CollisionInteraction::setTouching(bool touching) {
    // Leaving early when nothing changes makes the record's touchingNow move by one per real
    // change; repeated calls with the same value would otherwise count one pair several times.
    if (touching == isTouching()) {
        return;
    }
    if (touching) {
        setPairFlags(kPairFlagTouching);
        touchedOnce = 1;
        if (pairRecord != nullptr) {
            ++pairRecord->touchingNow;
        }
    } else {
        clearPairFlags(kPairFlagTouching);
        // The count is unsigned, so stepping down from 0 would wrap to a huge number of touching
        // pairs.
        if (pairRecord != nullptr && pairRecord->touchingNow != 0) {
            --pairRecord->touchingNow;
        }
    }
}

bool CollisionInteraction::hasFreshReportData() const {
    // One of the three bits is enough. A pair with only kPairFlagReportContacts has no points to
    // deliver and answers false.
    if (!isTouching() ||
        !hasPairFlag(kPairFlagReportForces | kPairFlagReportPoints | kPairFlagReportPointForces)) {
        return false;
    }
    return manager != nullptr && reportStamp != manager->getHost()->stepStamp();
}

void CollisionInteraction::updateReport() {
    if (pairRecord == nullptr || manager == nullptr) {
        return;
    }
    ActorPairReport* report = pairRecord->getReport();
    if (report == nullptr) {
        return;
    }
    const uint32_t stamp = manager->getHost()->stepStamp();
    // A changed stamp means the stream still holds an earlier step's entries, which are dropped
    // before this step's are added. Further pairs of the same actors then append to the same
    // stream.
    if (report->setStamp(stamp)) {
        report->resetStream();
    }
    // Stamped even when there are no points to add, so hasFreshReportData turns false for the rest
    // of the step. This method does not test the stamp itself: a second call in one step would
    // append the points again, so callers ask hasFreshReportData first.
    reportStamp = stamp;
    auto* contact = dynamic_cast<ContactInteraction*>(this);
    if (contact == nullptr || contact->stepPointCount() == 0) {
        return;
    }
    report->beginEntry(elementA()->id, elementB()->id, kStreamEntryInternal);
    const uint32_t* words = contact->stepPoints.data;
    for (uint32_t p = 0; p < contact->stepPointCount(); ++p) {
        // Points lie 7 words apart: point 2 starts at word 14, with its normal at 17 and its
        // separation at 20. addContactPoint writes the same layout, so the two must change
        // together.
        const uint32_t* point = words + p * kContactPointWords;
        Vector3 position;
        Vector3 normal;
        float separation;
        std::memcpy(&position, point, sizeof(float) * 3);
        std::memcpy(&normal, point + 3, sizeof(float) * 3);
        std::memcpy(&separation, point + 6, sizeof(float));
        // A patch is opened for each point, so every point carries its own normal.
        report->beginPatch(normal);
        report->addPoint(position, separation);
    }
    report->needsFinalize = 1;
}

void CollisionInteraction::releaseContactBuffer() {
    if (contactBuffer == nullptr) {
        return;
    }
    activate();
    // The buffer is emptied, not deleted, because a contact interaction's buffer is its own member
    // array. The cleared pointer makes a second call do nothing.
    contactBuffer->reset();
    contactBuffer = nullptr;
}

ContactInteraction::ContactInteraction(InteractionManager* owner, InteractionElement* a,
                                       InteractionElement* b, ActorPairRecord* record)
    : CollisionInteraction(owner, a, b, record, kInteractionContact) {
    // Points into this same object, so the interaction must stay at its address for as long as it
    // lives.
    contactBuffer = &points;
}

ContactInteraction::~ContactInteraction() = default;

void ContactInteraction::setReportFlags(uint8_t bits, bool on) {
    reportFlags = static_cast<uint8_t>(on ? (reportFlags | bits) : (reportFlags & ~bits));
}

void ContactInteraction::endTouch() {
    // The touching bit is saved before setTouching clears it; in the other order the
    // touched-before bit would always come out 0.
    setReportFlags(kContactReportTouchedBefore, isTouching());
    setTouching(false);
    stepPoints.clear();
}

void ContactInteraction::onPairLost(NarrowPhaseContext&) {
    endTouch();
}

void ContactInteraction::addContactPoint(const float (&position)[3], const float (&normal)[3],
                                         float separation) {
    uint32_t words[kContactPointWords];
    std::memcpy(words, position, sizeof(float) * 3);
    std::memcpy(words + 3, normal, sizeof(float) * 3);
    std::memcpy(words + 6, &separation, sizeof(float));
    stepPoints.append(words, kContactPointWords);
}

NoContactInteraction::NoContactInteraction(InteractionManager* owner, InteractionElement* a,
                                           InteractionElement* b, ActorPairRecord* record)
    : CollisionInteraction(owner, a, b, record, kInteractionNoContact) {}

// The first element's stamp alone decides. With both stored stamps still at -1 and a geometry
// stamp of 5, a touching pair answers true and a pair that is not touching answers false.
bool NoContactInteraction::needsRefresh() const {
    const auto stamp = static_cast<int32_t>(elementA()->geometryStamp);
    return isTouching() ? stamp != stampIfFlagged : stamp == stampIfNotFlagged;
}

} // namespace vireo::physicssdk::api
