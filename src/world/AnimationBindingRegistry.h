#pragma once
// The animation binding registry: the one process-wide service that binds an animated non-transform
// property (a PropertyBindingKey: path hash, attribute hash, script, class id, custom kind) on the object
// found at the key's path, giving a BoundValue through which the animation reads and writes the value
// every frame. Built in: the entity's active state, float and boolean fields of native components (found
// through their serialized field trees, one sorted field table per class, built on first use) and fields
// of script components (one table per managed class, through the script route that the animation module
// installs, since the world cannot see script components). Everything else goes to custom handlers that
// other classes register by class id and kind (0-24) at their class registration: a skinned renderer's
// blend-shape weights, a renderer's material properties, a sprite, a script component's enabled flag.
//
// Bind failures are silent: -1, and the bound value's kind stays 0; the animation then leaves the
// property alone. The registry exists from the process start-up (createAnimationBindingRegistry) until
// exit; main thread only.

#include "animation/binding/PropertyBindingKey.h"
#include "core/containers/DynamicArray.h"
#include "core/containers/String.h"

#include <cstdint>

namespace vireo {

class Component;
class Entity;
class Object;
class AnimationBindingHandler;

// Value type ids the bind operations return.
inline constexpr int32_t kAnimationValueBool = 100001;
inline constexpr int32_t kAnimationValueFloat = 100002;
inline constexpr int32_t kAnimationValueNotBound = -1;

// Value kinds of a bound value; any other non-zero kind is a custom handler's.
inline constexpr int32_t kBoundValueFloat = 5;
inline constexpr int32_t kBoundValueBool = 6;
inline constexpr int32_t kBoundValueEntityActive = 7;
inline constexpr int32_t kBoundValueReference = 9;

// The number of custom kinds; a stored key's 8-bit kind at or above it binds nothing.
inline constexpr int32_t kCustomBindingKindCount = 25;
// Native field tables: one slot per class id of the class registry.
inline constexpr int32_t kBindingNativeTableCount = 236;

// Field meta flags that binding reads: a field marked never bound, and an unsigned byte bound as a boolean.
inline constexpr uint32_t kMetaNotAnimatable = 0x800000;
inline constexpr uint32_t kMetaAnimatableAsBool = 0x100;
// A float written to a boolean is true above the upper threshold or below the lower one.
inline constexpr float kBindingBoolUpperThreshold = 0.001f;
inline constexpr float kBindingBoolLowerThreshold = -0.001f;
// The attribute text of an entity's active state (class 1): the entity's stored field name.
inline constexpr char kEntityActiveAttributeName[] = "active";

// One bound property: where its value lives and how it is read.
struct BoundValue {
    void* address = nullptr; // the float, the boolean byte or the managed reference slot (or the handler's)
    int32_t kind = 0;
    AnimationBindingHandler* handler = nullptr;
    Object* target = nullptr;       // the component, the script component, or for kind 7 the entity
    int32_t referencedClassId = -1; // kind 9: the class a written object must derive from
};

// One bound attribute of the older handler interface: the object and the handler's index of it.
struct AnimationBoundAttribute {
    Object* target = nullptr;
    int32_t index = -1;
};

// A custom binding handler. The key-based operations (bind, getFloat, setFloat, getReference,
// setReference) are what the registry calls; by default they go through the attribute operations below,
// keeping the handler's attribute index in the bound value's address.
class AnimationBindingHandler {
public:
    virtual ~AnimationBindingHandler() = default;

    virtual float getFloat(const BoundValue& value);
    virtual void setFloat(const BoundValue& value, float number);
    virtual void setReference(const BoundValue& value, int32_t instanceId);
    virtual int32_t getReference(const BoundValue& value);
    // The value type id of the key bound on target (value filled), or -1 (value left as it was).
    virtual int32_t bind(Object& target, const PropertyBindingKey& key, BoundValue& value);

    // The attribute (a hash of the handler's choosing) of a curve's attribute name; false when the name is
    // not one of the handler's.
    virtual bool parseAttributeName(const char* name, bool isReference, uint32_t& attribute) = 0;
    // Binds the attribute on the object: its value kind, with the handler's index in outIndex; -1 when the
    // object has no such attribute.
    virtual int32_t bindAttribute(Object& object, uint32_t attribute, int32_t& outIndex) = 0;
    virtual float getValue(const AnimationBoundAttribute& binding) = 0;
    virtual void setValue(const AnimationBoundAttribute& binding, float value) = 0;
    // The attribute name of an index of the object, and of an index path; empty when there is none.
    virtual String getAttributeName(Object& object, int32_t index) = 0;
    virtual String getAttributeNameFromIndexPath(Object& object, const char* path) = 0;
};
using CustomBindingHandler = AnimationBindingHandler;

// One field of a field table (16 bytes).
struct FieldTableEntry {
    uint32_t pathHash;
    int32_t offset;
    int32_t kind;              // kBoundValueFloat, kBoundValueBool or kBoundValueReference
    int32_t referencedClassId; // -1 unless kind 9
};
static_assert(sizeof(FieldTableEntry) == 16, "a field table entry is 16 bytes");

// A class's fields, sorted by path hash (as unsigned); header and entries in one block.
struct FieldTable {
    void* owner; // the managed class of a script table, null for native classes
    int32_t key; // the class id it was built for (114 for script tables)
    int32_t count;
    FieldTableEntry* entries() { return reinterpret_cast<FieldTableEntry*>(this + 1); }
    const FieldTableEntry* entries() const { return reinterpret_cast<const FieldTableEntry*>(this + 1); }
};

// The script side of binding, installed by the animation module. The world builds and searches the tables;
// the route finds the script and its managed fields and moves managed references.
struct ScriptBindingRoute {
    // The entity's script component running the script asset (an instance id that must name a script
    // asset), with its managed instance and class; null when there is none or it has no instance.
    Component* (*findScript)(Entity& entity, int32_t scriptAsset, void*& instance, void*& managedClass);
    // Appends the bindable fields of an instance of the managed class (unsorted).
    void (*collectFields)(void* instance, void* managedClass, DynamicArray<FieldTableEntry>& out);
    // The instance id of the wrapper in a kind-9 slot (0 for none).
    int32_t (*readReference)(const BoundValue& value);
    // Stores the wrapper of the object the id resolves to (class-checked against the slot's class); true
    // when the stored wrapper changed.
    bool (*writeReference)(const BoundValue& value, int32_t instanceId);
};
// Kept by address; null uninstalls.
void setScriptBindingRoute(const ScriptBindingRoute* route);
const ScriptBindingRoute* getScriptBindingRoute();

class AnimationBindingRegistry {
public:
    AnimationBindingRegistry();
    ~AnimationBindingRegistry();
    AnimationBindingRegistry(const AnimationBindingRegistry&) = delete;
    AnimationBindingRegistry& operator=(const AnimationBindingRegistry&) = delete;

    // Records (class id, kind) and stores the handler at index kind (a later registration replaces it);
    // null removes the class's registration. A kind outside 0-24 is reported and refused.
    void registerCustomBinding(int32_t classId, int32_t bindingKind, AnimationBindingHandler* handler);
    // The handler of the class and kind, or null.
    AnimationBindingHandler* findCustomBinding(int32_t classId, int32_t bindingKind) const;
    // The handler at a kind, or null (also for a kind outside 0-24).
    AnimationBindingHandler* handlerAt(int32_t bindingKind) const;

    // The value type id of the key bound under the transform (the object its path names), or -1. The
    // caller zeroed value's kind and target.
    int32_t bindFloat(const PropertyBindingKey& key, Component& transform, BoundValue& value);
    int32_t bindReference(const PropertyBindingKey& key, Component& transform, BoundValue& value);

    // Frees the script tables (the native ones stay).
    void clearScriptTables();
    size_t scriptTableCount() const { return scriptTables.size(); }
    const FieldTable* nativeTable(int32_t classId) const;
    uint32_t getActiveAttributeHash() const { return activeAttributeHash; }

private:
    struct Registration {
        int32_t classId;
        int32_t kind;
    };
    int32_t bindThroughHandler(const PropertyBindingKey& key, Entity& entity, BoundValue& value);
    int32_t bindScriptField(const PropertyBindingKey& key, Entity& entity, BoundValue& value);
    int32_t bindNativeField(const PropertyBindingKey& key, Entity& entity, BoundValue& value);

    DynamicArray<Registration> registrations;
    DynamicArray<AnimationBindingHandler*> handlers;
    DynamicArray<FieldTable*> nativeTables;
    DynamicArray<FieldTable*> scriptTables;
    uint32_t activeAttributeHash = 0;
};

// The process's registry: null before createAnimationBindingRegistry and after its destruction.
AnimationBindingRegistry* getAnimationBindingRegistry();
// The start-up and clean-up callbacks (run from the process start-up table; tests call them).
void createAnimationBindingRegistry();
void destroyAnimationBindingRegistry();
// Empties the script field tables when the registry exists (the animation hook list calls it).
void clearScriptFieldTables();

// Reads and writes of bound values. A float write reports whether the stored value changed; the entity's
// active state and custom kinds never report a change.
float readBoundFloat(const BoundValue& value);
bool writeBoundFloat(const BoundValue& value, float number);
int32_t readBoundReference(const BoundValue& value);
bool writeBoundReference(const BoundValue& value, int32_t instanceId);
// Tells the animated target that animation wrote it (its after-load with mode 16).
void notifyAnimatedTarget(Object* target);
inline constexpr int32_t kAwakeFromAnimation = 16;

// The sorted field table of an object's stored fields: kinds 5 and 6 with their byte offsets.
FieldTable* buildNativeFieldTable(Object& object, int32_t key);
// The entry for the hash in a table, or null.
const FieldTableEntry* findFieldTableEntry(const FieldTable& table, uint32_t pathHash);

} // namespace vireo
