#pragma once
// Component: the base of every behaviour, renderer, collider or transform. Each component is attached to
// exactly one entity; its owner reference leads the stored data of every component class.

#include "core/containers/String.h"
#include "core/objects/ObjectReference.h"
#include "core/objects/StoredReference.h"
#include "serialize/ObjectTransfer.h"
#include "world/entities/ContentObject.h"

namespace vireo {

class Entity;
struct MessageIdentifier;
struct MessageData;

// Deactivation modes passed to Component::onDeactivate.
inline constexpr int32_t kDeactivateLeftHierarchy = 0;
inline constexpr int32_t kDeactivateComponentDestroyed = 2;
inline constexpr int32_t kDeactivateEntityDestroyed = 3;

// The meta flags of the two link fields (type-tree node flags, remapper meta flags).
inline constexpr uint32_t kEntityLinkMetaFlags = 0x10041;

class Component : public ContentObject {
public:
    static constexpr int32_t kClassId = 2;
    static constexpr char kClassName[] = "Component";

    Component(MemoryLabel label, ObjectCreationMode mode) : ContentObject(label, mode) {}
    // Only the base destructor: the owner's slot is not touched.
    ~Component() override = default;
    int32_t getClassId() const override { return kClassId; }

    // The owner's name, or the class name when there is no owner.
    const char* getName() const override;
    // Names the owner; nothing without one.
    void setName(const char* text) override;

    // The component hooks. The base versions do nothing (getEntityFlags answers 0).
    virtual uint32_t getEntityFlags() const { return 0; }
    virtual void onEntityFlagsChanged(uint32_t combinedFlags) { (void)combinedFlags; }
    virtual void onEntityDestroying() {}
    virtual void onDeactivate(int32_t mode) { (void)mode; }

    // The owner, resolving the lazy reference in place.
    Entity* getEntity() const;
    void resolveEntityReference() const { (void)getEntity(); }
    // The owner exists and is active in the hierarchy.
    bool isOwnerActive() const;
    // Entity::sendMessage on the owner; 0 without one.
    int sendMessage(const MessageIdentifier& message, MessageData* data);
    // Load repair: makes sure the owner lists this component (attaching it again when it does not).
    void validateOwnerLink();

    void setOwner(Entity* entity);
    LazyObjectReference& getOwnerReference() const { return owner; }

    // The reference type name of Component, for reference fields of other classes.
    static const char* getReferenceTypeName();

    VIREO_DECLARE_OBJECT_TRANSFERS();

private:
    // Resolved in place by const readers.
    mutable LazyObjectReference owner;
};

Object* createComponentObject(MemoryLabel label, ObjectCreationMode mode);
void registerComponentClass();

// The cached reference type name of a class: a fixed prefix, the class name and a fixed suffix.
const char* makeReferenceTypeName(const char* className, String& cache);

} // namespace vireo
