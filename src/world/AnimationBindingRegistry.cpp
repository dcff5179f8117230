/*
 * Turns animation curve keys into bound values, then reads and writes numbers or object references
 * through them. Binding goes one of three ways: through a handler registered for a custom kind,
 * through the entity's active state, or through a table of field offsets sorted by path hash.
 * Native field tables are built from a type tree on first use, script field tables from what the
 * script route collects, and the registry caches both. A bound value carries its kind, and the
 * read and write functions switch on that kind without consulting the registry again. Script
 * bindings need a route to have been set, and the registry must exist before anything is
 * registered or bound.
 */
#include "world/AnimationBindingRegistry.h"

#include "animation/binding/NameHash.h"
#include "core/log/Log.h"
#include "core/memory/MemoryManager.h"
#include "core/objects/ClassRegistry.h"
#include "core/objects/Object.h"
#include "core/startup/StartupCallbacks.h"
#include "serialize/PrimitiveTypeNames.h"
#include "serialize/TypeTree.h"
#include "world/entities/Component.h"
#include "world/entities/Entity.h"

#include <algorithm>
#include <cstring>

namespace vireo {

namespace {

// The label of the registry, its arrays and its tables.
constexpr MemoryLabel kMemLabelBindingRegistry = kMemLabelScriptHandlers;
// Runs after the class registry (10) and before any class registration registers a custom kind.
constexpr int32_t kBindingRegistryStartupOrderKey = 13;

AnimationBindingRegistry* g_bindingRegistry = nullptr;
const ScriptBindingRoute* g_scriptBindingRoute = nullptr;

// Numbers from the lower to the upper threshold, both ends included, count as false, so a curve
// passing close to zero does not flicker. NaN fails both comparisons and is false too.
bool bindingFloatIsTrue(float number) {
    return number > kBindingBoolUpperThreshold || number < kBindingBoolLowerThreshold;
}

// Lengths are compared first, so memcmp never reads past either string and a prefix does not
// match: "floats" (6) against "float" (5) already fails on length.
bool bindingNameIs(const TypeTreeString& name, const char* text) {
    const size_t length = std::strlen(text);
    return name.size() == length && std::memcmp(name.c_str(), text, length) == 0;
}

// The value kind a stored field gives: float, boolean (or an unsigned byte marked as one), else 0.
int32_t bindingFieldKind(const TypeTreeNode& node) {
    // The flag is tested before the type, so a field marked this way gets no entry even when it is
    // a float.
    if ((node.metaFlags & kMetaNotAnimatable) != 0) {
        return 0;
    }
    if (bindingNameIs(node.typeName, kTypeNameFloat)) {
        return kBoundValueFloat;
    }
    if (bindingNameIs(node.typeName, kTypeNameBool) ||
        (bindingNameIs(node.typeName, kTypeNameUInt8) && (node.metaFlags & kMetaAnimatableAsBool) != 0)) {
        return kBoundValueBool;
    }
    return 0;
}

// Every node below the root, parents before children; a node's path register extends its parent's with
// '.' and its name (top-level fields start from the empty path).
void bindingCollectNodes(const TypeTreeNode& parent, uint32_t parentRegister,
                         DynamicArray<FieldTableEntry>& out) {
    // A field "a" with a child "b" gives the child the path "a.b". The raw register is handed
    // down, not the finished hash, because only the register can be extended by further names.
    for (const TypeTreeNode* node = parent.firstChild(); node != nullptr; node = node->nextSibling()) {
        const uint32_t reg = appendFieldPathCrc(parentRegister, node->fieldName.c_str());
        const int32_t kind = bindingFieldKind(*node);
        if (kind != 0 && node->byteOffset >= 0) {
            out.pushBack(FieldTableEntry{pathRegisterHash(reg), node->byteOffset, kind, -1});
        }
        // The recursion does not depend on whether the node itself got an entry: a struct has no
        // kind of its own, yet its float members must be reached.
        bindingCollectNodes(*node, reg, out);
    }
}

// Sorts the entries and copies header and entries into one block.
FieldTable* bindingMakeTable(void* owner, int32_t key, DynamicArray<FieldTableEntry>& entries) {
    // findFieldTableEntry does a binary search, so this order is what makes lookups work. The
    // caller's array is reordered in place.
    std::sort(entries.begin(), entries.end(),
              [](const FieldTableEntry& a, const FieldTableEntry& b) { return a.pathHash < b.pathHash; });
    // The extra slot is room for the header: three entries take four slots. A table without
    // entries is still a valid block with a count of 0, so a class with nothing to animate is
    // cached as well and not examined again.
    const size_t bytes = (entries.size() + 1) * sizeof(FieldTableEntry);
    static_assert(sizeof(FieldTable) <= sizeof(FieldTableEntry), "the table header fits one entry's room");
    void* block =
        allocateLabeled(bytes, alignof(FieldTable), kMemLabelBindingRegistry, 0, __FILE__, __LINE__);
    FieldTable* table = static_cast<FieldTable*>(block);
    table->owner = owner;
    table->key = key;
    table->count = static_cast<int32_t>(entries.size());
    if (!entries.empty()) {
        std::memcpy(table->entries(), entries.data(), entries.size() * sizeof(FieldTableEntry));
    }
    return table;
}

void bindingFreeTable(FieldTable* table) {
    if (table != nullptr) {
        freeLabeled(table, kMemLabelBindingRegistry);
    }
}

// The table lookup: address, kind and target on a match that suits the key; -1 (kind 0) otherwise.
int32_t bindingLookup(const FieldTable& table, uint8_t* base, Object* target, const PropertyBindingKey& key,
                      BoundValue& value) {
    const FieldTableEntry* entry = findFieldTableEntry(table, key.attribute);
    // A missing path clears only the kind, which is enough for readBoundFloat to give 0 and
    // writeBoundFloat to do nothing.
    if (entry == nullptr) {
        value.kind = 0;
        return kAnimationValueNotBound;
    }
    // The table holds offsets, not addresses, so one table serves many objects: the address is
    // this object's base plus the entry's offset.
    value.address = base + entry->offset;
    value.kind = entry->kind;
    value.target = target;
    value.referencedClassId = entry->referencedClassId;
    // The curve's type must suit the field's: a number curve binds to floats and booleans, a
    // reference curve to reference fields, for which the class id of the referenced object is
    // returned instead of a value type.
    if (key.isObjectReferenceCurve == 0) {
        if (entry->kind == kBoundValueBool) {
            return kAnimationValueBool;
        }
        if (entry->kind == kBoundValueFloat) {
            return kAnimationValueFloat;
        }
    } else if (entry->kind == kBoundValueReference) {
        return entry->referencedClassId;
    }
    // The field exists but does not suit the curve. The value was already filled in above, so it
    // is reset whole to keep a later write from reaching the field.
    value = BoundValue{};
    return kAnimationValueNotBound;
}

void bindingRegistryCreateAtStartup() {
    createAnimationBindingRegistry();
}

} // namespace

VIREO_REGISTER_STARTUP_CALLBACK(bindingRegistryCreateAtStartup, destroyAnimationBindingRegistry,
                                kBindingRegistryStartupOrderKey);

// ---- the handler's default operations ----

float AnimationBindingHandler::getFloat(const BoundValue& value) {
    // For a handler using the default bind, the address is no pointer but the attribute index
    // stored as one; the casts turn it back. A handler that stores a real pointer in its own bind
    // must override getFloat and setFloat too, as narrowing to 32 bits would lose part of it.
    return getValue(AnimationBoundAttribute{value.target,
                                            static_cast<int32_t>(reinterpret_cast<intptr_t>(value.address))});
}

void AnimationBindingHandler::setFloat(const BoundValue& value, float number) {
    setValue(AnimationBoundAttribute{value.target,
                                     static_cast<int32_t>(reinterpret_cast<intptr_t>(value.address))},
             number);
}

void AnimationBindingHandler::setReference(const BoundValue&, int32_t) {}

int32_t AnimationBindingHandler::getReference(const BoundValue&) {
    return 0;
}

// Asks the handler for an index and packs it into the address: index 3 is stored as address 3 and
// comes back as 3 in getFloat and setFloat. When the attribute is not bound, the value is left
// untouched.
int32_t AnimationBindingHandler::bind(Object& target, const PropertyBindingKey& key, BoundValue& value) {
    int32_t index = -1;
    const int32_t type = bindAttribute(target, key.attribute, index);
    if (type == kAnimationValueNotBound) {
        return kAnimationValueNotBound;
    }
    value.address = reinterpret_cast<void*>(static_cast<intptr_t>(index));
    return type;
}

// ---- the registry ----

void setScriptBindingRoute(const ScriptBindingRoute* route) {
    // Only the pointer is kept, so the route must outlive its use here. With null, script fields
    // no longer bind, and references read as 0 and are not written.
    g_scriptBindingRoute = route;
}

const ScriptBindingRoute* getScriptBindingRoute() {
    return g_scriptBindingRoute;
}

// The hash of the active attribute is computed once here, so the checksum table must be
// initialised before construction. Both pointer tables get their full size now, which lets later
// code index them after a range check alone.
AnimationBindingRegistry::AnimationBindingRegistry()
    : registrations(kMemLabelBindingRegistry), handlers(kMemLabelBindingRegistry),
      nativeTables(kMemLabelBindingRegistry), scriptTables(kMemLabelBindingRegistry) {
    activeAttributeHash = crc32OfString(kEntityActiveAttributeName);
    nativeTables.resize(kBindingNativeTableCount, nullptr);
    handlers.resize(kCustomBindingKindCount, nullptr);
}

// Slots of classes that were never bound are null, which bindingFreeTable accepts. Handlers are
// not deleted; the registry only points to them.
AnimationBindingRegistry::~AnimationBindingRegistry() {
    for (FieldTable* table : nativeTables) {
        bindingFreeTable(table);
    }
    clearScriptTables();
}

// Adds, replaces or, with a null handler, removes the registration of a class and kind. Handlers
// are stored by kind alone, so classes sharing a kind share the handler registered last.
void AnimationBindingRegistry::registerCustomBinding(int32_t classId, int32_t bindingKind,
                                                     AnimationBindingHandler* handler) {
    if (bindingKind < 0 || bindingKind >= kCustomBindingKindCount) {
        VIREO_REPORT("A custom animation binding kind must lie below 25", kDiagnosticError, 0);
        return;
    }
    // Removing the old pair before adding keeps each pair unique, which is why the search can stop
    // at the first match.
    for (size_t i = 0; i < registrations.size(); ++i) {
        if (registrations[i].classId == classId && registrations[i].kind == bindingKind) {
            registrations.erase(i);
            break;
        }
    }
    if (handler == nullptr) {
        bool kindStillRegistered = false;
        // The handler slot is emptied only when no class uses the kind any more: with classes 4
        // and 7 both registered for kind 9, removing 4 leaves the handler in place for 7.
        for (const Registration& registration : registrations) {
            kindStillRegistered = kindStillRegistered || registration.kind == bindingKind;
        }
        if (!kindStillRegistered) {
            handlers[static_cast<size_t>(bindingKind)] = nullptr;
        }
        return;
    }
    registrations.pushBack(Registration{classId, bindingKind});
    handlers[static_cast<size_t>(bindingKind)] = handler;
}

// Unlike handlerAt, this needs the exact class to be registered for the kind; a base class's
// registration does not count.
AnimationBindingHandler* AnimationBindingRegistry::findCustomBinding(int32_t classId,
                                                                     int32_t bindingKind) const {
    for (const Registration& registration : registrations) {
        if (registration.classId == classId && registration.kind == bindingKind) {
            return handlerAt(bindingKind);
        }
    }
    return nullptr;
}

AnimationBindingHandler* AnimationBindingRegistry::handlerAt(int32_t bindingKind) const {
    // Stored keys carry an 8-bit kind: one past the table binds nothing.
    if (bindingKind < 0 || bindingKind >= kCustomBindingKindCount) {
        return nullptr;
    }
    return handlers[static_cast<size_t>(bindingKind)];
}

int32_t AnimationBindingRegistry::bindFloat(const PropertyBindingKey& key, Component& transform,
                                            BoundValue& value) {
    Entity* entity = transform.getEntity();
    if (entity == nullptr) {
        return kAnimationValueNotBound;
    }
    // The custom kind is tested before the class, so a key with a handler never falls through to
    // the active state or the field tables, whatever its class.
    if (key.customKind != 0) {
        return bindThroughHandler(key, *entity, value);
    }
    if (key.classId == kBindingClassEntity) {
        // The animated root's own entity cannot be switched off by its animation.
        if (key.attribute != activeAttributeHash || key.path == 0) {
            return kAnimationValueNotBound;
        }
        // There is no address to write to: reads and writes of this kind go through the entity's
        // isActive and setActive.
        value.address = nullptr;
        value.kind = kBoundValueEntityActive;
        value.target = entity;
        return kAnimationValueBool;
    }
    // Reported as a float without touching the value, so no target is bound here and the caller's
    // value stays as it was.
    if (key.classId == kBindingClassAnimator) {
        return kAnimationValueFloat;
    }
    if (key.classId == kBindingClassScriptComponent) {
        return bindScriptField(key, *entity, value);
    }
    return bindNativeField(key, *entity, value);
}

// References bind only through a custom handler or a script field. Native tables hold no reference
// entries, so other classes are refused without a lookup.
int32_t AnimationBindingRegistry::bindReference(const PropertyBindingKey& key, Component& transform,
                                                BoundValue& value) {
    Entity* entity = transform.getEntity();
    if (entity == nullptr) {
        return kAnimationValueNotBound;
    }
    if (key.customKind != 0) {
        return bindThroughHandler(key, *entity, value);
    }
    if (key.classId == kBindingClassScriptComponent) {
        return bindScriptField(key, *entity, value);
    }
    return kAnimationValueNotBound;
}

int32_t AnimationBindingRegistry::bindThroughHandler(const PropertyBindingKey& key, Entity& entity,
                                                     BoundValue& value) {
    Object* target = nullptr;
    if (key.classId == kBindingClassScriptComponent) {
        void* instance = nullptr;
        void* managedClass = nullptr;
        target = g_scriptBindingRoute != nullptr
                     ? g_scriptBindingRoute->findScript(entity, key.script, instance, managedClass)
                     : nullptr;
    } else {
        target = entity.findComponentDerivedFrom(key.classId);
    }
    AnimationBindingHandler* handler = handlerAt(key.customKind);
    if (target == nullptr || handler == nullptr) {
        return kAnimationValueNotBound;
    }
    // The handler fills a local value that is copied out only on success, so a refused binding
    // leaves the caller's value unchanged. Kind, handler and target are set beforehand, so bind
    // only has to add the address.
    BoundValue bound;
    bound.kind = key.customKind;
    bound.handler = handler;
    bound.target = target;
    const int32_t type = handler->bind(*target, key, bound);
    if (type != kAnimationValueNotBound) {
        value = bound;
    }
    return type;
}

int32_t AnimationBindingRegistry::bindScriptField(const PropertyBindingKey& key, Entity& entity,
                                                  BoundValue& value) {
    if (g_scriptBindingRoute == nullptr) {
        return kAnimationValueNotBound;
    }
    void* instance = nullptr;
    void* managedClass = nullptr;
    Component* script = g_scriptBindingRoute->findScript(entity, key.script, instance, managedClass);
    if (script == nullptr || instance == nullptr) {
        return kAnimationValueNotBound;
    }
    FieldTable* table = nullptr;
    // Tables are matched by class pointer alone, and the first instance bound supplies the fields
    // for all later instances of its class. A table stays in use until clearScriptTables drops it.
    for (FieldTable* candidate : scriptTables) {
        if (candidate->owner == managedClass) {
            table = candidate;
            break;
        }
    }
    if (table == nullptr) {
        DynamicArray<FieldTableEntry> entries(kMemLabelBindingRegistry);
        g_scriptBindingRoute->collectFields(instance, managedClass, entries);
        table = bindingMakeTable(managedClass, kBindingClassScriptComponent, entries);
        scriptTables.pushBack(table);
    }
    return bindingLookup(*table, static_cast<uint8_t*>(instance), script, key, value);
}

int32_t AnimationBindingRegistry::bindNativeField(const PropertyBindingKey& key, Entity& entity,
                                                  BoundValue& value) {
    Component* component = entity.findComponentDerivedFrom(key.classId);
    if (component == nullptr || key.classId >= kBindingNativeTableCount) {
        return kAnimationValueNotBound;
    }
    // A reference to the slot, so that the table built below lands in the cache and the type tree
    // is generated once per class id.
    FieldTable*& table = nativeTables[key.classId];
    if (table == nullptr) {
        table = buildNativeFieldTable(*component, key.classId);
    }
    return bindingLookup(*table, reinterpret_cast<uint8_t*>(component), component, key, value);
}

// Frees the tables so that the next binding collects the fields afresh. Values already bound hold
// copies of offset results and kinds, not pointers into a table.
void AnimationBindingRegistry::clearScriptTables() {
    for (FieldTable* table : scriptTables) {
        bindingFreeTable(table);
    }
    scriptTables.clear();
}

// Null for a class id out of range and also for a class not bound yet; this never builds a table.
const FieldTable* AnimationBindingRegistry::nativeTable(int32_t classId) const {
    return classId >= 0 && classId < kBindingNativeTableCount ? nativeTables[static_cast<size_t>(classId)]
                                                              : nullptr;
}

AnimationBindingRegistry* getAnimationBindingRegistry() {
    return g_bindingRegistry;
}

// The checksum table comes first because the registry's constructor hashes a name. Repeated calls
// keep the existing registry with its registrations.
void createAnimationBindingRegistry() {
    initCrc32Table();
    if (g_bindingRegistry == nullptr) {
        g_bindingRegistry = VIREO_NEW(AnimationBindingRegistry, kMemLabelBindingRegistry);
    }
}

void destroyAnimationBindingRegistry() {
    VIREO_DELETE(g_bindingRegistry, kMemLabelBindingRegistry);
    // Cleared so that getAnimationBindingRegistry returns null and a later create makes a new
    // registry.
    g_bindingRegistry = nullptr;
}

void clearScriptFieldTables() {
    if (g_bindingRegistry != nullptr) {
        g_bindingRegistry->clearScriptTables();
    }
}

// ---- field tables ----

FieldTable* buildNativeFieldTable(Object& object, int32_t key) {
    TypeTree tree;
    generateTypeTree(object, tree, 0);
    DynamicArray<FieldTableEntry> entries(kMemLabelBindingRegistry);
    bindingCollectNodes(tree, kPathRegisterEmpty, entries);
    return bindingMakeTable(nullptr, key, entries);
}

const FieldTableEntry* findFieldTableEntry(const FieldTable& table, uint32_t pathHash) {
    const FieldTableEntry* first = table.entries();
    const FieldTableEntry* last = first + table.count;
    const FieldTableEntry* found =
        std::lower_bound(first, last, pathHash,
                         [](const FieldTableEntry& entry, uint32_t hash) { return entry.pathHash < hash; });
    // The search gives the first entry not below the hash, which need not be equal. With hashes
    // 10, 20 and 40, 20 is found, 30 stops at 40 and fails the comparison, and 50 gives the end,
    // which must be ruled out before it is read.
    return found != last && found->pathHash == pathHash ? found : nullptr;
}

// ---- reads and writes ----

float readBoundFloat(const BoundValue& value) {
    switch (value.kind) {
    case 0:
        return 0.0f;
    case kBoundValueFloat:
        return *static_cast<const float*>(value.address);
    case kBoundValueBool:
        return *static_cast<const uint8_t*>(value.address) != 0 ? 1.0f : 0.0f;
    case kBoundValueEntityActive:
        return static_cast<Entity*>(value.target)->isActive() ? 1.0f : 0.0f;
    case kBoundValueReference:
        return 0.0f;
    // The remaining kinds are custom ones, answered by the handler stored at binding time.
    default:
        return value.handler != nullptr ? value.handler->getFloat(value) : 0.0f;
    }
}

// The result tells whether a stored field changed. The active state and handlers always give
// false, as their own setters do the work, even though the write took place.
bool writeBoundFloat(const BoundValue& value, float number) {
    switch (value.kind) {
    case 0:
    case kBoundValueReference:
        return false;
    case kBoundValueFloat: {
        float& stored = *static_cast<float*>(value.address);
        // Compared before storing, as the old value is gone afterwards. A NaN differs from
        // everything, itself included, so writing one always reports a change.
        const bool changed = stored != number;
        stored = number;
        return changed;
    }
    case kBoundValueBool: {
        uint8_t& stored = *static_cast<uint8_t*>(value.address);
        // Stored as exactly 0 or 1. A byte holding another nonzero value reads as true, but
        // writing true to it still changes it to 1 and reports that.
        const uint8_t truth = bindingFloatIsTrue(number) ? 1 : 0;
        const bool changed = stored != truth;
        stored = truth;
        return changed;
    }
    case kBoundValueEntityActive:
        static_cast<Entity*>(value.target)->setActive(bindingFloatIsTrue(number));
        return false;
    default:
        if (value.handler != nullptr) {
            value.handler->setFloat(value, number);
        }
        return false;
    }
}

int32_t readBoundReference(const BoundValue& value) {
    if (value.kind == kBoundValueReference) {
        return g_scriptBindingRoute != nullptr ? g_scriptBindingRoute->readReference(value) : 0;
    }
    return value.handler != nullptr ? value.handler->getReference(value) : 0;
}

// True only when the script route reports it for a reference field; a handler's write gives false,
// as in writeBoundFloat.
bool writeBoundReference(const BoundValue& value, int32_t instanceId) {
    if (value.kind == kBoundValueReference) {
        return g_scriptBindingRoute != nullptr && g_scriptBindingRoute->writeReference(value, instanceId);
    }
    if (value.handler != nullptr) {
        value.handler->setReference(value, instanceId);
    }
    return false;
}

// Float and boolean writes go straight to memory without calling the object, so this call is its
// chance to react to them. A null target is ignored.
void notifyAnimatedTarget(Object* target) {
    if (target != nullptr) {
        target->awake(kAwakeFromAnimation);
    }
}

} // namespace vireo
