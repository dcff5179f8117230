#pragma once
// Entity: an object of a scene, holding a list of components. The entity keeps its component list, its
// activation state and its membership in the process-wide lists of active entities consistent: adding,
// finding and removing components, delivering messages to them, propagating activation through the
// transform hierarchy, and repairing the list after loading.

#include "core/containers/DynamicArray.h"
#include "core/containers/ListNode.h"
#include "core/strings/SharedText.h"
#include "serialize/ObjectTransfer.h"
#include "world/entities/Component.h"

namespace vireo {

class PendingObjectList;
struct MessageIdentifier;
struct MessageData;

// The class ids of the two transform classes (the scene transform and the UI anchored rectangle).
inline constexpr int32_t kTransformClassId = 4;
inline constexpr int32_t kUiAnchoredRectClassId = 224;
inline bool isTransformClassId(int32_t classId) {
    return classId == kTransformClassId || classId == kUiAnchoredRectClassId;
}

// The inherited flags given to a component found in a foreign entity's list at load.
inline constexpr uint32_t kForeignComponentInheritedFlags = 13;

// Memory label of the component-slot vectors.
inline constexpr MemoryLabel kMemLabelComponentSlots = 40;

// One entry of an entity's component list.
struct ComponentSlot {
    int32_t classId;               // copy of the component's class id, taken when the slot is made
    LazyObjectReference component; // pointer, or instance id with bit 0 set, or 0
};

// The entity's component list. Grows by half its size (at least to the needed size).
class ComponentSlotVector {
public:
    ComponentSlotVector() : slots(kMemLabelComponentSlots) {}
    size_t size() const { return slots.size(); }
    bool empty() const { return slots.empty(); }
    ComponentSlot& operator[](size_t i) { return slots[i]; }
    const ComponentSlot& operator[](size_t i) const { return slots[i]; }
    void pushBack(const ComponentSlot& slot);
    void eraseAt(size_t index) { slots.erase(index); }
    void swapSlots(size_t a, size_t b);
    // Exactly count slots (new ones zero), allocating once.
    void resizeExact(size_t count);
    void clear() { slots.clear(); }
    ComponentSlot* begin() { return slots.begin(); }
    ComponentSlot* end() { return slots.end(); }

private:
    DynamicArray<ComponentSlot> slots;
};

// The link of an entity in one of the entity lists, with the entity it belongs to.
struct EntityListNode : ListNode {
    Entity* owner = nullptr;
};

// The activity cache of an entity.
inline constexpr uint8_t kActiveCacheUnknown = 255;

class Entity : public ContentObject {
public:
    static constexpr int32_t kClassId = 1;
    static constexpr char kClassName[] = "Entity";

    Entity(MemoryLabel label, ObjectCreationMode mode);
    // Unlinks the node, releases the name and frees the slot vector.
    ~Entity() override;
    int32_t getClassId() const override { return kClassId; }

    // Layer 0 and tag 0; nothing else changes.
    void reset() override;
    const char* getName() const override { return name.c_str(); }
    void setName(const char* text) override;
    // Stores the low 4 bits in the flag word, then passes value to every component.
    void setInheritedFlags(uint32_t value) override;

    // Component look-ups (linear scans; each slot resolved at most once).
    Component* getTransform();
    Component* getTransformSlow(int) { return getTransform(); }
    Component* findComponentByClassId(int32_t classId);
    Component* findComponentDerivedFrom(int32_t classId);
    Component* findComponentDerivedFromAny(int32_t classId);
    int countComponentsDerivedFrom(int32_t classId) const;
    int indexOfComponent(const Component* component) const;
    // The component of slot index, resolved; null outside the list.
    Component* getComponentAt(size_t index);
    size_t getComponentCount() const { return components.size(); }
    ComponentSlotVector& getComponentSlots() { return components; }

    // Adds a component: slot, inherited flags, owner, awake, the component-added message, flags.
    void attachComponent(Component* component);
    // Appends the slot and sets the owner, with no notification of any kind.
    void appendComponentSlot(Component* component);
    // Removes one slot (the component is not destroyed) and clears its owner.
    void removeComponentAt(int index);

    // Delivers a message to every component whose class takes it; returns the rounds made.
    int sendMessage(const MessageIdentifier& message, MessageData* data);
    bool hasMessageReceiver(const MessageIdentifier& message);

    // A layer of 32 or more is refused with a report.
    void setLayer(uint32_t value);
    void setTag(uint16_t value);
    uint32_t getLayer() const { return layer; }
    uint16_t getTag() const { return tag; }

    bool isActive() const { return active != 0; }
    bool isActiveInHierarchy();
    void activate();
    void deactivate(int32_t mode);
    void setActive(bool value);
    void setActiveRecursively(bool value);
    void refreshActivation();
    void activateRecursive(int32_t mode, PendingObjectList* pending);
    bool isActivating() const { return activating != 0; }
    bool isBeingDestroyed() const { return beingDestroyed != 0; }

    void collectComponentFlags();
    void updateComponentFlags();
    uint32_t getComponentFlags() const { return componentFlags; }
    void updateListMembership();
    bool isInEntityList() const { return listNode.isLinked(); }
    void notifyComponentsOfDestruction();

    // Load repair.
    void validateComponents();
    // Each slot takes the class id of its object, live or as its package stores it, without loading it.
    void correctStoredComponentClassIds();
    void ensureSingleTransformFirst(bool preferNew, bool force);
    void afterLoad();

    // The entity of a list node of the entity lists.
    static Entity* fromListNode(ListNode* node) { return static_cast<EntityListNode*>(node)->owner; }

    static const char* getReferenceTypeName();

    VIREO_DECLARE_OBJECT_TRANSFERS();

    ComponentSlotVector components;
    uint32_t layer = 0;
    uint16_t tag = 0;
    uint8_t active = 0;
    uint8_t activeInHierarchyCache = kActiveCacheUnknown;
    uint8_t beingDestroyed = 0;
    uint8_t activating = 0;
    uint32_t componentFlags = 0;
    SharedText name;
    EntityListNode listNode;

private:
    // Runs activateRecursive with a pending list of its own and awakes what became active.
    void runActivation(int32_t mode);
};

Object* createEntityObject(MemoryLabel label, ObjectCreationMode mode);
void registerEntityClass();

// The process-wide lists of entities active in the hierarchy: tagged (tag != 0) and untagged. An entity
// joins at the front; look-ups walk from the back, so they meet the entity that joined first.
struct EntityLists {
    ListNode tagged;
    ListNode untagged;
};
// Null before createEntityLists ran.
EntityLists* getEntityLists();
// The init callback of class 1: creates the entity lists.
void createEntityLists();
// The clean-up callback of class 1: detaches every node of both lists, frees them and destroys the message
// handler table.
void destroyEntityClassState();

// Hooks (null unless installed): after Entity::setName and Entity::afterLoad; when an entity hierarchy is
// being destroyed.
using EntityHook = void (*)(Entity* entity);
void setEntityChangedHook(EntityHook hook);
void setEntityDestroyedHook(EntityHook hook);
EntityHook getEntityDestroyedHook();

// The messages an entity sends: a component was added (argument: the component), layer or tag changed.
extern MessageIdentifier kComponentAddedMessage;
extern MessageIdentifier kLayerOrTagChangedMessage;

// True when |a - b| is strictly below max(absolute epsilon, relative epsilon * max(|a|, |b|)).
bool approximatelyEqualRelative(float a, float b);
inline constexpr float kApproximateAbsoluteEpsilon = 1e-6f;
inline constexpr float kApproximateRelativeEpsilon = 1e-5f;

// Moves hierarchy links (and with copyLocal the local values) from one transform to another.
void moveTransformState(Component* source, Component* target, bool copyLocal);

} // namespace vireo
