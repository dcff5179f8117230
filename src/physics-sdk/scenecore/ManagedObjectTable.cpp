/*
 * Runs the scene's managed objects from one compact list, with a second array mapping each id to
 * its list position. Create and release keep list, map and free ids in agreement, while the step
 * and the notifications simply walk the list in order. List positions change when an object is
 * released, but ids stay fixed for an object's life.
 */
#include "physics-sdk/scenecore/ManagedObjectTable.h"

#include "physics-sdk/foundation/AlignedMemory.h"
#include "physics-sdk/foundation/PhysicsErrors.h"

#include <algorithm>

namespace vireo::physicssdk {

ManagedObjectTable::~ManagedObjectTable() {
    for (uint32_t i = 0; i < m_objects.size(); ++i) {
        destroyObject(objectAt(i));
    }
    m_objects.release();
    m_indexOfId.destroy();
    m_freeIds.destroy();
}

void ManagedObjectTable::destroyObject(ManagedObject* object) {
    // Objects are built in place in aligned memory of the descriptor's size, so the virtual
    // destructor is called by hand and the memory goes back through the matching aligned free.
    object->~ManagedObject();
    freeAligned(object);
}

uint32_t ManagedObjectTable::positionOf(uint32_t id) const {
    return id < m_indexOfId.count ? m_indexOfId.data[id] : kManagedObjectNoPosition;
}

uint32_t ManagedObjectTable::takeId() {
    if (m_freeIds.count > 0) {
        return m_freeIds.data[--m_freeIds.count];
    }
    const uint32_t id = m_indexOfId.count;
    m_indexOfId.pushBack(kManagedObjectNoPosition);
    // Growth is judged by the count: if the append did not raise it, there is no map entry for the
    // id and none is handed out.
    return m_indexOfId.count == id + 1 ? id : kManagedObjectNoPosition;
}

ManagedObject* ManagedObjectTable::create(const ManagedObjectDescriptor& descriptor) {
    if ((descriptor.flags & kManagedObjectDescriptorRefused) != 0 || descriptor.construct == nullptr ||
        descriptor.objectSize < sizeof(ManagedObject)) {
        return nullptr;
    }
    const uint32_t id = takeId();
    if (id == kManagedObjectNoPosition) {
        return nullptr;
    }
    void* memory = allocateAligned(descriptor.objectSize, kManagedObjectAlignment);
    const uint32_t position = m_objects.size();
    ManagedObject* object = memory != nullptr ? descriptor.construct(memory, this, id, descriptor) : nullptr;
    // Up to here the id's map entry still reads no position, so undoing a failure only means
    // giving back the memory and the id.
    if (object == nullptr || !m_objects.pushBack(object)) {
        if (object != nullptr) {
            destroyObject(object);
        } else if (memory != nullptr) {
            freeAligned(memory);
        }
        m_freeIds.pushBack(id);
        return nullptr;
    }
    m_indexOfId.data[id] = position;
    // The object is already in the list and the map, so it can be found by id during initialise.
    // The undo below pops the last entry, which relies on initialise not adding or releasing other
    // objects.
    if (object->initialise(descriptor)) {
        return object;
    }
    m_freeIds.pushBack(id);
    m_indexOfId.data[id] = kManagedObjectNoPosition;
    m_objects.popBack();
    destroyObject(object);
    reportPhysicsError(kPhysicsErrorInvalidParameter, __FILE__, __LINE__, nullptr,
                       "the simulation object could not be initialised from its descriptor");
    return nullptr;
}

void ManagedObjectTable::release(ManagedObject* object) {
    const uint32_t position = positionOf(object->id);
    // Comparing the pointer as well as the id catches an object of another table that happens to
    // carry the same id.
    if (position == kManagedObjectNoPosition || objectAt(position) != object) {
        reportInvalidOperation("the simulation object is not in this scene", __FILE__, __LINE__);
        return;
    }
    if ((object->flagWord & kManagedObjectFlagPendingHook) != 0) {
        object->runPendingHook();
    }
    m_freeIds.pushBack(object->id);
    // From here the id no longer resolves, even inside onRelease, although the object stays in the
    // list until the end.
    m_indexOfId.data[object->id] = kManagedObjectNoPosition;
    object->onRelease(0);
    destroyObject(object);
    const uint32_t last = m_objects.size() - 1;
    // With five objects and position 1 released, the object at position 4 moves to 1 and its id is
    // remapped to 1. Releasing the last one needs only the pop.
    if (position != last) {
        ManagedObject* moved = objectAt(last);
        m_objects.begin()[position] = moved;
        m_indexOfId.data[moved->id] = position;
    }
    m_objects.popBack();
}

void ManagedObjectTable::onShapeRemoved(ShapeCore* shape) {
    for (uint32_t i = 0; i < m_objects.size(); ++i) {
        ManagedObject* object = objectAt(i);
        object->onShapeRemoved(shape);
        object->onShapeRemovedLate(shape);
        if ((object->flagWord & kManagedObjectFlagKeepsShapeLinks) != 0) {
            object->onLinkedShapeRemoved(shape);
        }
    }
}

void ManagedObjectTable::afterBroadPhase() {
    for (uint32_t i = 0; i < m_objects.size(); ++i) {
        objectAt(i)->afterBroadPhase();
    }
}

bool ManagedObjectTable::visualise(void* renderer) {
    bool result = false;
    for (uint32_t i = 0; i < m_objects.size(); ++i) {
        result = objectAt(i)->visualise(renderer);
    }
    return result;
}

void ManagedObjectTable::fetchResults() {
    for (uint32_t i = 0; i < m_objects.size(); ++i) {
        objectAt(i)->fetchResults();
    }
}

void ManagedObjectTable::step(float dt) {
    const uint32_t n = m_objects.size();
    auto eligible = [](const ManagedObject* object) { return !object->isDisabled() && !object->isIdle(); };
    // Each phase covers all objects before the next begins. Idle objects still get prepare and
    // finish; only disabled ones miss those two.
    for (uint32_t i = 0; i < n; ++i) {
        if (!objectAt(i)->isDisabled()) {
            objectAt(i)->prepare();
        }
    }
    uint32_t mostIterations = 0;
    for (uint32_t i = 0; i < n; ++i) {
        ManagedObject* object = objectAt(i);
        // Eligibility is asked anew in each phase, so an object whose idle state changes in
        // between joins or drops out from there on.
        if (eligible(object)) {
            object->integrate(dt);
        }
        mostIterations = std::max(mostIterations, object->getIterationCount());
    }
    for (uint32_t i = 0; i < n; ++i) {
        if (eligible(objectAt(i))) {
            objectAt(i)->setupConstraints();
        }
    }
    for (uint32_t i = 0; i < n; ++i) {
        ManagedObject* object = objectAt(i);
        if (!eligible(object)) {
            continue;
        }
        // Counts of 4 and 8 give 4 and 8 solves. The limit matters only when a count has risen
        // since the integrate pass, and one object finishes its iterations before the next starts.
        const uint32_t iterations = std::min(object->getIterationCount(), mostIterations);
        for (uint32_t k = 0; k < iterations; ++k) {
            object->solve(dt);
        }
    }
    for (uint32_t i = 0; i < n; ++i) {
        if (!objectAt(i)->isDisabled()) {
            objectAt(i)->finish(dt);
        }
    }
}

} // namespace vireo::physicssdk
