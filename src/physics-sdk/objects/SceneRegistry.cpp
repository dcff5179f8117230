/*
 * Keeps the scene's lists of actors and materials in step with the scene core, the compartments,
 * the debugger and the report state. Creation builds the object first, then lists it, and undoes
 * the earlier steps if a later one fails; only after that are the counters raised and the change
 * recorded. Materials are reachable by list position and through a table keyed by material index,
 * and both must name the same entry. Low-level actors have a similar table keyed by an id stored
 * in the actor itself. Public create and release calls take the write lock, while the helpers
 * beneath them do not.
 */
#include "physics-sdk/foundation/PhysicsErrors.h"
#include "physics-sdk/foundation/PhysicsMemory.h"
#include "physics-sdk/foundation/SdkObjectMemory.h"
#include "physics-sdk/objects/ActorObject.h"
#include "physics-sdk/objects/SceneForceFields.h"
#include "physics-sdk/objects/SceneMaterialCore.h"
#include "physics-sdk/objects/SceneObjectCore.h"
#include "physics-sdk/objects/SdkScene.h"
#include "physics-sdk/public/ActorDescriptors.h"
#include "physics-sdk/scenecore/ActorCore.h"
#include "physics-sdk/scenecore/MaterialCore.h"
#include "physics-sdk/scenecore/SceneCore.h"

#include <new>

namespace vireo::physicssdk {

namespace {

// A material the scene made: its core over the scene core's material and the object in front of it,
// allocated together.
struct RegistryMaterialEntry {
    // The object is built from the address of core, so core has to be constructed first. Members
    // are initialised in declaration order, which makes the order of the two fields below part of
    // the contract.
    RegistryMaterialEntry(MaterialCore* material, uint16_t index, MaterialScene* scene)
        : core(material), object(&core, index, scene) {}

    SceneMaterialCore core;
    // Callers receive the address of this member, so an entry must stay where it was allocated
    // until it is destroyed. The lists therefore hold pointers to entries, not entries.
    MaterialObjectImpl object;
};

// The lists store untyped pointers, so this cast holds only for pointers that came from
// m_materials or m_materialEntryByIndex.
RegistryMaterialEntry* registryMaterialEntryOf(void* listed) {
    return static_cast<RegistryMaterialEntry*>(listed);
}

} // namespace

// Only the latest change is kept; each call overwrites the one before.
void SdkScene::notifyChange(const SceneChangeRecord& record) {
    m_lastChange = record;
}

// ---- actors ----

PhysicsActor* SdkScene::createActor(const ActorDescriptor& descriptor) {
    ScopedProfileZone zone(m_profileZones, kSceneZoneActorCreation);
    PhysicsWriteGuard guard(m_writeLock, "PhysicsScene::createActor", __FILE__, __LINE__);
    if (!guard.isLocked()) {
        return nullptr;
    }
    if (m_objectCore == nullptr) {
        reportPhysicsError(kPhysicsErrorInternal, __FILE__, __LINE__, nullptr,
                           "PhysicsScene::createActor: the scene has no object core to build actors on");
        return nullptr;
    }
    // Without a compartment the actor is built on the scene's own object core. A routed
    // compartment replaces the core, but the actor is still listed in this scene's m_actors, where
    // report delivery looks up actors of all scene cores.
    api::SceneCoreInterface* core = m_objectCore;
    if (descriptor.compartment != nullptr) {
        SceneCompartment* compartment = m_extension.compartments().routeActor(descriptor.compartment);
        if (compartment == nullptr) {
            return nullptr;
        }
        core = compartment->getObjectCore();
    }
    // The descriptor check and the initialisation report their own code 1.
    api::ActorObject* object = api::createActorObject(core, m_writeLock, m_userData, descriptor);
    if (object == nullptr) {
        return nullptr;
    }
    PhysicsActor* actor = object;
    const uint32_t count = m_actors.size();
    m_actors.pushBack(actor);
    // Report delivery may reuse the last step's grouping of touching pairs, which was resolved
    // through m_actors. A new actor could own pairs that were skipped then, so the next delivery
    // has to group again.
    m_reports.groupsKept = false;
    // Success of the append is read from the size: with 7 actors before, anything but 8 after
    // means the actor was not listed, and it is released here because nothing else would own it.
    if (m_actors.size() != count + 1) {
        api::releaseActorObject(object);
        return nullptr;
    }
    m_statistics.add(m_statistics.actorCount, m_statistics.actorMax);
    if (descriptor.isDynamic()) {
        m_statistics.add(m_statistics.dynamicActorCount, m_statistics.dynamicActorMax);
    }
    notifyChange({kSceneChangeActorCreated, actor});
    return actor;
}

void SdkScene::releaseActor(PhysicsActor* actor) {
    PhysicsWriteGuard guard(m_writeLock, "PhysicsScene::releaseActor", __FILE__, __LINE__);
    if (!guard.isLocked()) {
        return;
    }
    notifyChange({kSceneChangeActorReleased, actor});
    forgetDebuggerActor(actor);
    bool listed = false;
    // The search compares pointers without reading through them, so an unknown pointer is refused
    // before isDynamic is called on it.
    for (uint32_t i = 0; i < m_actors.size() && !listed; ++i) {
        listed = m_actors.at(i) == actor;
    }
    if (!listed) {
        reportPhysicsError(kPhysicsErrorInvalidOperation, __FILE__, __LINE__, nullptr,
                           "PhysicsScene::releaseActor: the actor is not in this scene");
        return;
    }
    m_actors.removeSwapLast(actor, nullptr);
    // Drops the actor from the previous step's touching pairs while it still exists. Otherwise the
    // next contact delivery would find the pair ended and ask a destroyed actor for its low-level
    // core. As a result, no ended event is sent for a released actor.
    forgetReportedActor(actor);
    if (m_forceFields != nullptr) {
        m_forceFields->forgetActor(actor);
    }
    // The kind must be read before releaseActorObject below, and the dynamic counter has to mirror
    // the one raised in createActor.
    if (actor->isDynamic()) {
        m_statistics.remove(m_statistics.dynamicActorCount);
    }
    m_statistics.remove(m_statistics.actorCount);
    m_extension.releaseActorFromCompartments(actor);
    // The downcast is valid because createActor lists nothing but objects made by
    // createActorObject.
    api::releaseActorObject(static_cast<api::ActorObject*>(actor));
}

// ---- materials ----

void SdkScene::createDefaultMaterialObject() {
    // Wraps the material the scene core already holds at index 0, so the scene core must exist by
    // now. Nothing is forwarded to compartments or recorded as a change. If the entry cannot be
    // made, looking up index 0 yields null.
    MaterialCore* material = m_lowLevelScene->getMaterial(0);
    auto* entry = material != nullptr
                      ? sdkNew<RegistryMaterialEntry>(kPhysicsTagMaterialObject, material, 0, this)
                      : nullptr;
    if (entry == nullptr) {
        return;
    }
    if (!m_materials.pushBack(entry)) {
        // The default material is not released with its entry (the scene core keeps it).
        destroyMaterialEntry(entry);
    } else if (!indexMaterialEntry(0, entry)) {
        m_materials.popBack();
        destroyMaterialEntry(entry);
    }
}

PhysicsMaterialObject* SdkScene::createMaterial(const MaterialDescriptor& descriptor) {
    PhysicsWriteGuard guard(m_writeLock, "PhysicsScene::createMaterial", __FILE__, __LINE__);
    if (!guard.isLocked()) {
        return nullptr;
    }
    if (!descriptor.isValid()) {
        reportPhysicsError(kPhysicsErrorInvalidParameter, __FILE__, __LINE__, nullptr,
                           "PhysicsScene::createMaterial: the material descriptor is invalid");
        return nullptr;
    }
    if (m_lowLevelScene == nullptr) {
        return nullptr;
    }
    MaterialCoreDescriptor local;
    materialCoreDescriptorOf(descriptor, local);
    uint16_t index = 0;
    MaterialCore* material = m_lowLevelScene->createMaterial(local, index);
    if (material == nullptr) {
        return nullptr;
    }
    auto* entry = sdkNew<RegistryMaterialEntry>(kPhysicsTagMaterialObject, material, index, this);
    if (entry == nullptr) {
        // No entry exists yet, so the core material is given back directly. From here on
        // destroyMaterialEntry frees both.
        m_lowLevelScene->releaseMaterial(material);
        return nullptr;
    }
    const uint32_t count = m_materials.size();
    m_materials.pushBack(entry);
    if (m_materials.size() != count + 1) {
        destroyMaterialEntry(entry);
        return nullptr;
    }
    if (!indexMaterialEntry(index, entry)) {
        // The entry was just appended, so popping the last element removes exactly this one.
        m_materials.popBack();
        destroyMaterialEntry(entry);
        return nullptr;
    }
    ++m_materialCount;
    // Compartments are told only after the last step that can fail, so a material refused here
    // never reaches them.
    m_extension.compartments().forwardCreateMaterial(local);
    publishMaterialToDebugger(&entry->object);
    notifyChange({kSceneChangeMaterialCreated, &entry->object});
    return &entry->object;
}

// Grows the table with null slots up to the index. With size 3 and index 5, 5 + 1 - 3 = 3 nulls
// are added at the end, giving size 6 and a valid slot 5. Returns false, with nothing stored, if
// the growth fails.
bool SdkScene::indexMaterialEntry(uint16_t index, void* listed) {
    if (index >= m_materialEntryByIndex.size() &&
        !m_materialEntryByIndex.insert(m_materialEntryByIndex.size(),
                                       index + 1u - m_materialEntryByIndex.size(), nullptr)) {
        return false;
    }
    m_materialEntryByIndex[index] = listed;
    return true;
}

// Expects the entry to be out of m_materials already, since it frees the memory the list would
// point to.
void SdkScene::destroyMaterialEntry(void* listed) {
    RegistryMaterialEntry* entry = registryMaterialEntryOf(listed);
    // The core material and the index are copied out first because both are read through the
    // entry, which is deleted below.
    MaterialCore* material = entry->core.getMaterial();
    const uint16_t index = entry->object.getMaterialIndex();
    // The slot is cleared only if it holds this entry. After a failed append the entry was never
    // indexed, and whatever the slot holds must be left alone.
    if (index < m_materialEntryByIndex.size() && m_materialEntryByIndex[index] == listed) {
        m_materialEntryByIndex[index] = nullptr;
    }
    sdkDelete(entry);
    if (m_lowLevelScene != nullptr) {
        m_lowLevelScene->releaseMaterial(material);
    }
}

MaterialObjectImpl* SdkScene::materialObjectAt(uint32_t index) const {
    return &registryMaterialEntryOf(m_materials.at(index))->object;
}

void SdkScene::releaseMaterial(PhysicsMaterialObject* material) {
    PhysicsWriteGuard guard(m_writeLock, "PhysicsScene::releaseMaterial", __FILE__, __LINE__);
    if (!guard.isLocked()) {
        return;
    }
    notifyChange({kSceneChangeMaterialReleased, material});
    // The material is found among the scene's before anything of it is read: a material of another
    // scene, or one released already, is refused.
    for (uint32_t i = 0; i < m_materials.size(); ++i) {
        void* listed = m_materials.at(i);
        if (&registryMaterialEntryOf(listed)->object != material) {
            continue;
        }
        // The material at index 0 stays for the life of the scene; a request to release it ends
        // here without an error report.
        if (material->getMaterialIndex() == 0) {
            return;
        }
        // The index is needed for the compartments after destroyMaterialEntry has freed the
        // material object, so it is saved now.
        const uint16_t index = material->getMaterialIndex();
        m_materials.removeSwapLast(listed, nullptr);
        destroyMaterialEntry(listed);
        --m_materialCount;
        m_extension.compartments().forwardReleaseMaterial(index);
        publishMaterialToDebugger(nullptr);
        return;
    }
    reportPhysicsError(kPhysicsErrorInvalidOperation, __FILE__, __LINE__, nullptr,
                       "PhysicsScene::releaseMaterial: the material is not one this scene made");
}

// Finds the entry in front of a core material through its index. The slot's own core pointer must
// match as well, so a different material under the same index gives null, not the wrong entry.
void* SdkScene::materialEntryOf(const MaterialCore* material) const {
    if (material == nullptr || material->materialIndex >= m_materialEntryByIndex.size()) {
        return nullptr;
    }
    void* listed = m_materialEntryByIndex[material->materialIndex];
    return listed != nullptr && registryMaterialEntryOf(listed)->core.getMaterial() == material ? listed
                                                                                                : nullptr;
}

PhysicsMaterialObject* SdkScene::getMaterialFromIndex(uint16_t index) const {
    MaterialCore* material = m_lowLevelScene != nullptr ? m_lowLevelScene->getMaterial(index) : nullptr;
    void* listed = materialEntryOf(material);
    return listed != nullptr ? registryMaterialEntryOf(listed)->core.getOwner() : nullptr;
}

uint32_t SdkScene::getMaterialArray(PhysicsMaterialObject** out, uint32_t capacity, uint32_t& cursor) const {
    if (out == nullptr || m_lowLevelScene == nullptr) {
        return 0;
    }
    // The scene core's materials in chunks, each written as the material object in front of it.
    constexpr uint32_t kChunk = 32;
    MaterialCore* cores[kChunk];
    uint32_t written = 0;
    while (written < capacity) {
        // Each request is limited to the chunk or the space left: a capacity of 70 asks for 32, 32
        // and then 6. Fewer found than asked means the materials have run out. The cursor carries
        // the position between requests and back to the caller.
        const uint32_t room = capacity - written < kChunk ? capacity - written : kChunk;
        const uint32_t found = m_lowLevelScene->getMaterials(cores, room, cursor);
        for (uint32_t i = 0; i < found; ++i) {
            void* listed = materialEntryOf(cores[i]);
            // A core material without an entry is written as null and still counted, so callers
            // must expect null elements.
            out[written++] = listed != nullptr ? registryMaterialEntryOf(listed)->core.getOwner() : nullptr;
        }
        if (found < room) {
            break;
        }
    }
    return written;
}

uint16_t SdkScene::getHighestMaterialIndex() const {
    // Zero is returned without a scene core too, so it does not prove that a material exists.
    return m_lowLevelScene != nullptr ? static_cast<uint16_t>(m_lowLevelScene->getHighestMaterialIndex()) : 0;
}

SweepCache* SdkScene::createSweepCache() {
    PhysicsWriteGuard guard(m_writeLock, "PhysicsScene::createSweepCache", __FILE__, __LINE__);
    if (!guard.isLocked() || m_sceneObjectCore == nullptr) {
        return nullptr;
    }
    return m_sceneObjectCore->createSweepCache();
}

void SdkScene::releaseSweepCache(SweepCache* cache) {
    PhysicsWriteGuard guard(m_writeLock, "PhysicsScene::releaseSweepCache", __FILE__, __LINE__);
    if (!guard.isLocked()) {
        return;
    }
    if (cache == nullptr || m_sceneObjectCore == nullptr || !m_sceneObjectCore->releaseSweepCache(cache)) {
        reportPhysicsError(kPhysicsErrorInvalidParameter, __FILE__, __LINE__, nullptr,
                           "PhysicsScene::releaseSweepCache: the cache is not one this scene made");
    }
}

void SdkScene::releaseMaterials() {
    while (m_materials.size() != 0) {
        void* listed = m_materials.at(m_materials.size() - 1);
        // Popped before it is destroyed, so the list never holds a freed entry. Working from the
        // end leaves the remaining elements in place.
        m_materials.popBack();
        destroyMaterialEntry(listed);
        --m_materialCount;
    }
    m_materials.release();
}

void SdkScene::storeMaterialValues(uint16_t index, const MaterialDescriptor& values) {
    if (m_lowLevelScene == nullptr) {
        return;
    }
    MaterialCore* material = m_lowLevelScene->getMaterial(index);
    if (material != nullptr) {
        SceneMaterialCore(material).loadDescriptor(values);
        // The compartments get the values as the scene core now stores them, read back after the
        // load, not the caller's descriptor.
        if (const MaterialCoreDescriptor* stored = m_lowLevelScene->getMaterialParameters(index)) {
            m_extension.compartments().forwardLoadMaterial(index, *stored);
        }
    }
}

// ---- the low-level actors' ids ----

bool SdkScene::bindLowLevelActor(ActorCore* core, PhysicsActor* actor) {
    // Ids index m_actorsById directly, so the table must reach id + 1 entries. If it cannot grow,
    // the id goes back to the allocator and the core is left untouched.
    const uint32_t id = m_actorIds.allocate();
    if (id >= m_actorsById.size() && !m_actorsById.resizeFitted(id + 1, BoundActor{nullptr, nullptr})) {
        m_actorIds.free(id);
        return false;
    }
    m_actorsById[id] = BoundActor{core, actor};
    core->creationValue = id;
    return true;
}

void SdkScene::unbindLowLevelActor(ActorCore* core) {
    const uint32_t id = core->creationValue;
    // The slot must still name this core before it is cleared. A second call for the same core
    // finds null there and does not free the id twice.
    if (id < m_actorsById.size() && m_actorsById[id].core == core) {
        m_actorsById[id] = BoundActor{nullptr, nullptr};
        m_actorIds.free(id);
    }
}

// ---- shapes ----

uint32_t SdkScene::shapeCount() const {
    return m_lowLevelScene != nullptr ? m_lowLevelScene->getShapeCount() : 0;
}

// The character controllers' gathering query: the scene's box overlap of shapes by their bounds, written
// into the caller's array (the callback and cache words are the controllers' and carry nothing here).
uint32_t SdkScene::overlapBoxShapes(const MinMaxBox& box, uint32_t shapeFilter, uint32_t capacity,
                                    PhysicsShape** out, void*, uint32_t activeGroups,
                                    const uint32_t* groupsMask, void*) {
    if (out == nullptr || capacity == 0) {
        return 0;
    }
    return overlapMinMaxBoxShapes(box, shapeFilter, capacity, reinterpret_cast<void**>(out), nullptr,
                                  activeGroups, reinterpret_cast<const GroupMask*>(groupsMask), false);
}

uint32_t SdkScene::pairFlags(const PhysicsShape* a, const PhysicsShape* b) const {
    return getShapePairFlags(const_cast<PhysicsShape*>(a), const_cast<PhysicsShape*>(b));
}

} // namespace vireo::physicssdk
