/*
 * Implements entities, their component lists, message delivery to components, and activation
 * through the transform hierarchy. An entity stores slots of class id and lazy reference, so
 * look-ups and message tests can work on the class id and resolve the object only on a match.
 * Whether an entity is active is derived from its own flag and its parents, then cached;
 * runActivation refreshes the caches down the tree, collects newly active components and wakes
 * them at the end. Active entities are linked into one of two shared lists, chosen by tag, which
 * exist between createEntityLists and destroyEntityClassState.
 */
#include "world/entities/Entity.h"

#include "core/log/Log.h"
#include "core/memory/MemoryManager.h"
#include "core/objects/ClassRegistry.h"
#include "core/objects/InstanceIds.h"
#include "core/strings/StringUtilities.h"
#include "serialize/PendingObjectList.h"
#include "world/Transform.h"
#include "world/components/ClassIdLists.h"
#include "world/entities/ComponentMessages.h"

#include <cstddef>

namespace vireo {

// The parameter type matches the one attachComponent puts into its MessageData, a Component
// object. The id stays -1 until the message system assigns it.
MessageIdentifier kComponentAddedMessage("componentAdded", kMessageDefaultFlags, Component::kClassId);
MessageIdentifier kLayerOrTagChangedMessage("layerOrTagChanged");

namespace {

EntityLists* g_entityLists = nullptr;
EntityHook g_entityChangedHook = nullptr;
EntityHook g_entityDestroyedHook = nullptr;

// The pending list of an activation lives only for the call.
constexpr MemoryLabel kMemLabelActivationPending = kMemLabelDefault;

void entityReport(const char* message, const char* detail, int32_t instanceId) {
    VIREO_REPORT_DETAIL(message, detail, kDiagnosticError, instanceId);
}

// The entity of a transform, or null.
Entity* entityOfTransform(Transform* transform) {
    return transform != nullptr ? transform->getEntity() : nullptr;
}

} // namespace

// ---- ComponentSlotVector --------------------------------------------------------------------------------

void ComponentSlotVector::pushBack(const ComponentSlot& slot) {
    // Grows by half, but at least to one more than the current size, because half of a small
    // capacity rounds down to nothing: capacity 1 gives 1 + 0 = 1, so 2 is reserved, while
    // capacity 4 gives 6.
    if (slots.size() == slots.capacity()) {
        const size_t grown = slots.capacity() + slots.capacity() / 2;
        slots.reserve(grown > slots.size() + 1 ? grown : slots.size() + 1);
    }
    slots.pushBack(slot);
}

void ComponentSlotVector::swapSlots(size_t a, size_t b) {
    const ComponentSlot temporary = slots[a];
    slots[a] = slots[b];
    slots[b] = temporary;
}

// Reserves exactly the requested count, without the slack that pushBack leaves, for lists whose
// length is known beforehand. Added slots have class id 0 and an empty reference until they are
// filled.
void ComponentSlotVector::resizeExact(size_t count) {
    if (count > slots.capacity()) {
        slots.reserve(count);
    }
    slots.resize(count, ComponentSlot{0, LazyObjectReference()});
}

// ---- Component ------------------------------------------------------------------------------------------

Object* createComponentObject(MemoryLabel label, ObjectCreationMode mode) {
    return VIREO_NEW(Component, label, label, mode);
}

void registerComponentClass() {
    if (findClassRecord(ContentObject::kClassId) == nullptr) {
        registerContentObjectClass();
    }
    addClassRecord(Component::kClassId, ContentObject::kClassId, Component::kClassName,
                   static_cast<int32_t>(sizeof(Component)), createComponentObject, false);
}

Entity* Component::getEntity() const {
    return resolveStored<Entity>(owner, this, "owner");
}

void Component::setOwner(Entity* entity) {
    owner.setObject(entity);
}

bool Component::isOwnerActive() const {
    Entity* entity = getEntity();
    return entity != nullptr && entity->isActiveInHierarchy();
}

const char* Component::getName() const {
    Entity* entity = getEntity();
    // A component without an entity has no name to borrow, so its class name is returned instead.
    if (entity == nullptr) {
        return getClassName(getClassId()).c_str();
    }
    return entity->getName();
}

// Renames the whole entity, as a component has no name of its own; without an owner the call does
// nothing.
void Component::setName(const char* text) {
    if (Entity* entity = getEntity()) {
        entity->setName(text);
    }
}

int Component::sendMessage(const MessageIdentifier& message, MessageData* data) {
    // The message goes to the owner's whole component list, not just to this component. The result
    // is the entity's round count, or 0 without an owner.
    Entity* entity = getEntity();
    return entity != nullptr ? entity->sendMessage(message, data) : 0;
}

void Component::validateOwnerLink() {
    Entity* entity = getEntity();
    if (entity == nullptr) {
        return;
    }
    // The owner link and the entity's slot list must agree. When only the link exists, the
    // component goes through the full attachComponent path, so it is also woken and announced
    // again.
    if (entity->indexOfComponent(this) >= 0) {
        return;
    }
    entityReport("Component is not listed by its entity; attaching it again",
                 getClassName(getClassId()).c_str(), entity->getInstanceId());
    entity->attachComponent(this);
}

// ---- Entity: life -----------------------------------------------------------------------------------------

Object* createEntityObject(MemoryLabel label, ObjectCreationMode mode) {
    return VIREO_NEW(Entity, label, label, mode);
}

void registerEntityClass() {
    if (findClassRecord(ContentObject::kClassId) == nullptr) {
        registerContentObjectClass();
    }
    addClassRecord(Entity::kClassId, ContentObject::kClassId, Entity::kClassName,
                   static_cast<int32_t>(sizeof(Entity)), createEntityObject, false);
}

Entity::Entity(MemoryLabel label, ObjectCreationMode mode) : ContentObject(label, mode) {
    name.assignEmpty();
    // The list node carries a pointer back to its entity, so that a walk over the entity lists can
    // get from node to entity.
    listNode.owner = this;
}

Entity::~Entity() {
    // The node is part of the entity, so it must leave its list before the memory goes, or its
    // neighbours would point into a destroyed object.
    listNode.unlink();
    name.release();
}

void Entity::reset() {
    ContentObject::reset();
    layer = 0;
    tag = 0;
}

void Entity::setName(const char* text) {
    name.assign(text, getMemoryLabel());
    // The hook runs on every call, even when the new text equals the old one.
    if (g_entityChangedHook != nullptr) {
        g_entityChangedHook(this);
    }
}

// Keeps the components' inherited flags equal to the entity's own; attachComponent copies the same
// value to components that join later.
void Entity::setInheritedFlags(uint32_t value) {
    storeInheritedFlags(value);
    for (size_t i = 0; i < components.size(); ++i) {
        if (Component* component = getComponentAt(i)) {
            component->setInheritedFlags(value);
        }
    }
}

// ---- Entity: component look-ups
// -----------------------------------------------------------------------------

Component* Entity::getComponentAt(size_t index) {
    if (index >= components.size()) {
        return nullptr;
    }
    return resolveStored<Component>(components[index].component, this, "component");
}

Component* Entity::getTransform() {
    for (size_t i = 0; i < components.size(); ++i) {
        if (isTransformClassId(components[i].classId)) {
            // The slot's class id is stored data: the object must really be a transform.
            Component* component = getComponentAt(i);
            // Callers cast the result to Transform without a further test, so they depend on this
            // check of the object's real class.
            if (component != nullptr && isDerivedFrom(component->getClassId(), kTransformClassId)) {
                return component;
            }
        }
    }
    return nullptr;
}

// Matches the exact class only, and the first matching slot decides: later slots are not tried
// even if that slot's object resolves to null.
Component* Entity::findComponentByClassId(int32_t classId) {
    for (size_t i = 0; i < components.size(); ++i) {
        if (components[i].classId == classId) {
            return getComponentAt(i);
        }
    }
    return nullptr;
}

Component* Entity::findComponentDerivedFrom(int32_t classId) {
    for (size_t i = 0; i < components.size(); ++i) {
        if (isDerivedFrom(components[i].classId, classId)) {
            return getComponentAt(i);
        }
    }
    return nullptr;
}

Component* Entity::findComponentDerivedFromAny(int32_t classId) {
    const DynamicArray<int32_t>& list = getClassIdListForClass(classId);
    if (list.empty() || components.empty()) {
        return nullptr;
    }
    // Slots form the outer loop, so the component order decides which one is returned, not the
    // order of the class list. With list A, B and components of class B then A, the B component is
    // found.
    for (size_t i = 0; i < components.size(); ++i) {
        for (int32_t candidate : list) {
            if (isDerivedFrom(components[i].classId, candidate)) {
                return getComponentAt(i);
            }
        }
    }
    return nullptr;
}

int Entity::countComponentsDerivedFrom(int32_t classId) const {
    int count = 0;
    for (size_t i = 0; i < components.size(); ++i) {
        if (isDerivedFrom(components[i].classId, classId)) {
            ++count;
        }
    }
    return count;
}

int Entity::indexOfComponent(const Component* component) const {
    for (size_t i = 0; i < components.size(); ++i) {
        const LazyObjectReference& reference = components[i].component;
        // A resolved reference holds the object's address and is compared directly. An unresolved
        // one holds an instance id, so ids are compared and the search does not have to load the
        // object.
        if (reference.isResolved()
                ? reinterpret_cast<const Component*>(reference.getWord()) == component
                : component != nullptr && reference.getInstanceId() == component->getInstanceId()) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// ---- Entity: adding and removing
// ----------------------------------------------------------------------------

void Entity::appendComponentSlot(Component* component) {
    // Only adds the slot and sets the owner. Waking, flag updates and the added message are left
    // to the caller; attachComponent does them itself.
    ComponentSlot slot;
    slot.classId = component->getClassIdBits();
    slot.component.setObject(component);
    components.pushBack(slot);
    component->setOwner(this);
}

void Entity::attachComponent(Component* component) {
    if (component == nullptr) {
        return;
    }
    ComponentSlot slot;
    slot.classId = component->getClassIdBits();
    slot.component.setObject(component);
    // The order matters from here on: the slot, inherited flags and owner are set before awake, so
    // the component can reach its entity from there, and the new component is already listed when
    // the added message goes out.
    components.pushBack(slot);
    component->setInheritedFlags(getInheritedFlags());
    component->setOwner(this);
    component->awake(isActiveInHierarchy() ? kAwakeActivated : kAwakeDefault);
    MessageData data = MessageData::fromObject(Component::kClassId, component);
    sendMessage(kComponentAddedMessage, &data);
    updateComponentFlags();
}

void Entity::removeComponentAt(int index) {
    if (index < 0 || static_cast<size_t>(index) >= components.size()) {
        entityReport("Component index outside the entity's list", nullptr, getInstanceId());
        return;
    }
    // The component must be resolved before the erase, because afterwards the index names the
    // following slot or none. The object itself is only detached, not destroyed.
    Component* component = getComponentAt(static_cast<size_t>(index));
    components.eraseAt(static_cast<size_t>(index));
    if (component != nullptr) {
        component->setOwner(nullptr);
    }
    updateComponentFlags();
}

// ---- Entity: messages
// ---------------------------------------------------------------------------------------

int Entity::sendMessage(const MessageIdentifier& message, MessageData* data) {
    if (components.empty()) {
        return 0;
    }
    const MessageHandlerTable* table = getMessageHandlerTable();
    const int messageId = message.id;
    const uint32_t classes = table != nullptr ? static_cast<uint32_t>(table->classCount) : 0u;
    // The unsigned cast turns the unassigned id -1 into 4294967295, so a message without an id
    // also fails this range test.
    if (table == nullptr || static_cast<uint32_t>(messageId) >= static_cast<uint32_t>(table->messageCount)) {
        // No class takes the message; every component is still one round.
        return static_cast<int>(components.size());
    }
    // The message's row of the class-by-message matrix; the bits are read afresh for every component, as
    // a handler may switch a class's bit.
    const uint32_t rowStart = static_cast<uint32_t>(messageId) * classes;
    // Counts the components visited, not those that took the message: with three components of
    // which one has a handler the result is 3. The list size is read again each round, so
    // components appended by a handler are visited too.
    int rounds = 0;
    for (size_t i = 0; i < components.size(); ++i, ++rounds) {
        const uint32_t classIndex = static_cast<uint32_t>(components[i].classId);
        if (classIndex < classes && table->bits.test(rowStart + classIndex)) {
            Component* component = getComponentAt(i);
            if (component != nullptr) {
                table->rows[classIndex].invoke(component, messageId, data);
            }
        }
    }
    return rounds;
}

bool Entity::hasMessageReceiver(const MessageIdentifier& message) {
    const MessageHandlerTable* table = getMessageHandlerTable();
    if (table == nullptr) {
        return false;
    }
    for (size_t i = 0; i < components.size(); ++i) {
        const int32_t classId = components[i].classId;
        // The matrix bit is a cheap first test by class; canHandle then looks at this component,
        // since a fallback query may still refuse the message.
        if (table->classTakesMessage(classId, message.id)) {
            Component* component = getComponentAt(i);
            if (table->rows[static_cast<size_t>(classId)].canHandle(component, message)) {
                return true;
            }
        }
    }
    return false;
}

// ---- Entity: layer, tag, flags
// ------------------------------------------------------------------------------

void Entity::setLayer(uint32_t value) {
    // An out-of-range layer is reported and the old one kept, without a message. As the value is
    // unsigned, a negative number converted by the caller becomes large and is refused here as
    // well.
    if (value >= 32) {
        entityReport("Layer must be in the range 0 to 31", nullptr, 0);
        return;
    }
    layer = value;
    MessageData data;
    sendMessage(kLayerOrTagChangedMessage, &data);
}

void Entity::setTag(uint16_t value) {
    tag = value;
    // The tag selects the list, so the entity is moved before the handlers run and they find it
    // under its new tag.
    updateListMembership();
    MessageData data;
    sendMessage(kLayerOrTagChangedMessage, &data);
}

void Entity::collectComponentFlags() {
    componentFlags = 0;
    for (size_t i = 0; i < components.size(); ++i) {
        if (Component* component = getComponentAt(i)) {
            // The mask is the union of what the components ask for: flags 1 and 4 give 5.
            componentFlags |= component->getEntityFlags();
        }
    }
}

void Entity::updateComponentFlags() {
    const uint32_t old = componentFlags;
    // Cleared before the destruction test, so an entity being destroyed ends with no flags and its
    // components hear nothing. Otherwise they are told only when the new mask differs from the old
    // one.
    componentFlags = 0;
    if (beingDestroyed != 0) {
        return;
    }
    collectComponentFlags();
    if (componentFlags != old) {
        for (size_t i = 0; i < components.size(); ++i) {
            if (Component* component = getComponentAt(i)) {
                component->onEntityFlagsChanged(componentFlags);
            }
        }
    }
}

void Entity::notifyComponentsOfDestruction() {
    // Set before the callbacks, so that a flag update triggered by one of them stops early in
    // updateComponentFlags.
    beingDestroyed = 1;
    for (size_t i = 0; i < components.size(); ++i) {
        if (Component* component = getComponentAt(i)) {
            component->onEntityDestroying();
        }
    }
}

void Entity::afterLoad() {
    updateComponentFlags();
    updateListMembership();
    if (g_entityChangedHook != nullptr) {
        g_entityChangedHook(this);
    }
}

// ---- Entity: activation
// --------------------------------------------------------------------------------------

bool Entity::isActiveInHierarchy() {
    // Only 0 and 1 are settled answers; another value means the state must be worked out again.
    if (activeInHierarchyCache == 0 || activeInHierarchyCache == 1) {
        return activeInHierarchyCache != 0;
    }
    // A first answer from the entity alone, in which a persistent entity counts as inactive. A
    // parent transform can only lower it: an entity with its flag set below an inactive parent
    // goes from 1 to 0.
    activeInHierarchyCache = (active != 0 && !isPersistent()) ? 1 : 0;
    if (Transform* transform = static_cast<Transform*>(getTransform())) {
        if (Transform* parentTransform = transform->getParent()) {
            Entity* parentEntity = entityOfTransform(parentTransform);
            if (activeInHierarchyCache == 1 && parentEntity != nullptr &&
                parentEntity->isActiveInHierarchy()) {
                activeInHierarchyCache = 1;
                return true;
            }
            activeInHierarchyCache = 0;
        }
    }
    return activeInHierarchyCache != 0;
}

void Entity::activateRecursive(int32_t mode, PendingObjectList* pending) {
    // Callbacks run during the walk and could start another activation of this entity; the nested
    // call is reported and dropped. The mark is cleared at the end of the function.
    if (activating != 0) {
        entityReport("Entity activation entered again while it is being activated", getName(),
                     getInstanceId());
        return;
    }
    activating = 1;
    const uint8_t old = activeInHierarchyCache;
    bool nowActive;
    bool changed;
    // An unknown old state counts as a change, so the first pass informs the components even when
    // the entity turns out inactive.
    if (old == kActiveCacheUnknown) {
        nowActive = isActiveInHierarchy();
        changed = true;
    } else {
        // The cache must be dropped, or isActiveInHierarchy would just return the old answer. It
        // is renewed before the children are visited, because they read it to work out their own
        // state.
        activeInHierarchyCache = kActiveCacheUnknown;
        nowActive = isActiveInHierarchy();
        changed = (old != 0) != nowActive;
    }

    // Children are handled before this entity's own components, so their components come earlier
    // in the pending list.
    if (Transform* transform = static_cast<Transform*>(getTransform())) {
        for (size_t i = 0; i < transform->getChildCount(); ++i) {
            if (Entity* child = entityOfTransform(transform->getChild(i))) {
                child->activateRecursive(mode, pending);
            }
        }
    }

    if (changed) {
        for (size_t i = 0; i < components.size(); ++i) {
            Component* component = getComponentAt(i);
            if (component == nullptr) {
                continue;
            }
            if (nowActive) {
                component->setOwner(this);
                // Waking is put off until the walk is over; deactivation, by contrast, is reported
                // at once.
                if (pending != nullptr) {
                    pending->add(component);
                }
            } else {
                component->onDeactivate(mode);
            }
        }
        if (nowActive) {
            updateListMembership();
        } else {
            listNode.unlink();
        }
    }
    activating = 0;
}

void Entity::runActivation(int32_t mode) {
    PendingObjectList pending(kMemLabelActivationPending);
    activateRecursive(mode, &pending);
    // Runs after the whole subtree has been walked, so a woken component sees settled active
    // states there.
    pending.awakeAll(kAwakeActivated);
}

void Entity::activate() {
    // Besides the early return, this call settles the cache, so activateRecursive has a known old
    // state to compare with. Below an inactive parent the flag is set, but the state goes from 0
    // to 0 and the entity's components hear nothing.
    if (isActiveInHierarchy()) {
        return;
    }
    active = 1;
    runActivation(0);
}

void Entity::deactivate(int32_t mode) {
    if (isActiveInHierarchy()) {
        active = 0;
        // The mode is passed on to each component's onDeactivate.
        runActivation(mode);
    } else if (active != 0) {
        // The entity was already inactive through its parent; clearing the flag keeps it inactive
        // when the parent is activated later, and no callback is needed.
        active = 0;
    }
}

void Entity::setActive(bool value) {
    if (value) {
        activate();
        return;
    }
    if (!isActiveInHierarchy()) {
        if (active != 0) {
            active = 0;
        }
        return;
    }
    active = 0;
    runActivation(0);
}

namespace {
// Writes only the flags, for the entity and everything below it, and leaves the cached states
// alone so that the activation run can still detect the changes.
void entitySetActiveBelow(Entity* entity, bool value) {
    if (Transform* transform = static_cast<Transform*>(entity->getTransform())) {
        for (size_t i = 0; i < transform->getChildCount(); ++i) {
            if (Entity* child = entityOfTransform(transform->getChild(i))) {
                entitySetActiveBelow(child, value);
            }
        }
    }
    entity->active = value ? 1 : 0;
}
} // namespace

void Entity::setActiveRecursively(bool value) {
    entitySetActiveBelow(this, value);
    // One run after the flags are written, so components are told once about the final state
    // rather than at every level.
    runActivation(0);
}

void Entity::refreshActivation() {
    // A state that was never worked out is left unknown, so that the first real activation still
    // counts as a change.
    if (activeInHierarchyCache == kActiveCacheUnknown) {
        return;
    }
    runActivation(0);
}

void Entity::updateListMembership() {
    // Leaving the old list first lets the same call serve for a changed tag, a changed state and a
    // repeated call. An inactive entity, or one without lists to join, stays unlinked.
    listNode.unlink();
    if (g_entityLists == nullptr || !isActiveInHierarchy()) {
        return;
    }
    ListNode& head = tag != 0 ? g_entityLists->tagged : g_entityLists->untagged;
    // Inserting right after the head puts the latest entity first.
    listNode.insertAfter(head);
}

// ---- entity lists and hooks
// ---------------------------------------------------------------------------------

EntityLists* getEntityLists() {
    return g_entityLists;
}

void createEntityLists() {
    if (g_entityLists != nullptr) {
        return;
    }
    g_entityLists = VIREO_NEW(EntityLists, kMemLabelObject);
    g_entityLists->tagged.initAsHead();
    g_entityLists->untagged.initAsHead();
}

void destroyEntityClassState() {
    // The message table goes even when the entity lists were never created, so it is destroyed
    // before the early return.
    destroyMessageHandlerTable();
    if (g_entityLists == nullptr) {
        return;
    }
    for (ListNode* head : {&g_entityLists->tagged, &g_entityLists->untagged}) {
        // The nodes belong to entities that may outlive the lists. Unlinking them one by one keeps
        // their later unlink calls from touching the freed heads.
        while (!head->isEmptyList()) {
            head->next->unlink();
        }
        head->next = nullptr;
        head->previous = nullptr;
    }
    VIREO_DELETE(g_entityLists, kMemLabelObject);
    g_entityLists = nullptr;
}

void setEntityChangedHook(EntityHook hook) {
    g_entityChangedHook = hook;
}

void setEntityDestroyedHook(EntityHook hook) {
    g_entityDestroyedHook = hook;
}

EntityHook getEntityDestroyedHook() {
    return g_entityDestroyedHook;
}

} // namespace vireo
