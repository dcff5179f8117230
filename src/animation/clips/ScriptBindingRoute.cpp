/*
 * Connects animation bindings to fields of managed script objects through a table of four
 * functions. A lookup first finds the component and its live instance, and the field listing turns
 * the managed class into entries of path hash, offset and value kind. Reference values are then
 * read and written through the bound address, translating between managed wrappers and instance
 * ids. The table takes effect between the install and uninstall calls.
 */
#include "animation/clips/ScriptBindingRoute.h"

#include "animation/binding/NameHash.h"
#include "core/objects/ObjectReference.h"
#include "scripting/ManagedObjects.h"
#include "scripting/ManagedRuntimeApi.h"
#include "scripting/ScriptAsset.h"
#include "scripting/ScriptClassHandles.h"
#include "scripting/ScriptComponent.h"
#include "scripting/ScriptFields.h"
#include "scripting/ScriptWrappers.h"
#include "world/AnimationBindingRegistry.h"
#include "world/entities/Entity.h"

namespace vireo {

namespace {

// The first component running the script decides the result. If it has no live instance the search
// ends with null and does not try a later one; managedClass may be set even then, so callers
// should test the returned component.
Component* bindingRouteFindScript(Entity& entity, int32_t scriptAsset, void*& instance, void*& managedClass) {
    instance = nullptr;
    managedClass = nullptr;
    // The key's script must name a script asset; anything else counts as none.
    Object* asset = ObjectReference::resolveChecked(scriptAsset, ScriptAsset::kClassId);
    if (asset == nullptr) {
        return nullptr;
    }
    for (size_t i = 0; i < entity.getComponentCount(); ++i) {
        Component* component = entity.getComponentAt(i);
        if (component == nullptr || component->getClassId() != ScriptComponent::kClassId) {
            continue;
        }
        auto* script = static_cast<ScriptComponent*>(component);
        if (script->script.instanceId != asset->getInstanceId()) {
            continue;
        }
        instance = script->instance();
        managedClass = script->scriptClass();
        return instance != nullptr ? script : nullptr;
    }
    return nullptr;
}

// The byte category alone does not identify a boolean, so the field's class is compared with the
// runtime's boolean class. Without a handle holder nothing counts as boolean.
bool bindingRouteIsBoolean(const ManagedFieldInfo& info) {
    const ScriptClassHandleHolder* holder = getScriptClassHandleHolder();
    return holder != nullptr && info.fieldClass == holder->commonClasses().booleanClass;
}

// The field entries of [first, last): floats and booleans at base + their offset, value records walked
// inline, engine-object fields at the top level only. Offsets count from the instance's start.
void bindingRouteCollect(const ManagedFieldHandler* first, const ManagedFieldHandler* last, int32_t base,
                         uint32_t parentRegister, bool topLevel, int32_t instanceSize,
                         DynamicArray<FieldTableEntry>& out) {
    for (const ManagedFieldHandler* entry = first; entry < last; ++entry) {
        const ManagedFieldInfo& info = entry->info;
        const uint32_t reg = appendFieldPathCrc(parentRegister, info.fieldName);
        const int32_t offset = base + static_cast<int32_t>(info.offset);
        // nestedCount covers the whole subtree of entries that follows this one; the clamp keeps a
        // count that is too large inside the range.
        const ManagedFieldHandler* nestedEnd = entry + 1 + info.nestedCount;
        if (nestedEnd > last) {
            nestedEnd = last;
        }
        // For a record at offset 24 and a header of h bytes, the inner base is 24 - h. An inner
        // field listed at h + 4 then lands at 28 in the instance.
        if (info.category == ScriptFieldCategory::kNested && info.fieldClass != nullptr &&
            isManagedValueType(info.fieldClass)) {
            // A value record lies inside its holder: its fields' offsets count from its data, after the
            // header of a boxed object.
            bindingRouteCollect(entry + 1, nestedEnd, offset - static_cast<int32_t>(kManagedObjectHeaderSize),
                                reg, false, instanceSize, out);
        } else if (info.isList == 0 && info.typeCode != kManagedTypeArray && offset >= 0 &&
                   offset < instanceSize) {
            if (info.category == ScriptFieldCategory::kFloat) {
                // Float and boolean entries carry -1 in the last place, as they refer to no engine
                // class.
                out.pushBack(FieldTableEntry{pathRegisterHash(reg), offset, kBoundValueFloat, -1});
            } else if (info.category == ScriptFieldCategory::kByte && bindingRouteIsBoolean(info)) {
                out.pushBack(FieldTableEntry{pathRegisterHash(reg), offset, kBoundValueBool, -1});
            } else if (topLevel && info.category == ScriptFieldCategory::kReference) {
                const int32_t classId = classifyManagedClass(info.fieldClass);
                if (classId != -1 && classId != 0 && classId != ScriptComponent::kClassId) {
                    out.pushBack(
                        FieldTableEntry{pathRegisterHash(reg), offset, kBoundValueReference, classId});
                }
            }
        }
        // Together with the loop's increment this skips the subtree. An entry at 4 with 3 nested
        // entries sets 7 and continues at 8. Nested entries that are not value records are passed
        // over in the same way, without being listed.
        entry = nestedEnd - 1;
    }
}

void bindingRouteCollectFields(void*, void* managedClass, DynamicArray<FieldTableEntry>& out) {
    auto* klass = static_cast<ManagedClass*>(managedClass);
    if (klass == nullptr) {
        return;
    }
    ManagedFieldHandlerList list;
    buildManagedFieldHandlers(klass, kManagedKindTypeTree, list);
    const ManagedFieldHandler* first = list.handlers.data();
    bindingRouteCollect(first, first + list.handlers.size(), 0, kPathRegisterEmpty, true,
                        managedInstanceSize(klass), out);
}

// Yields 0 when the value has no address; otherwise the slot's managed pointer is turned into the
// instance id of its engine object.
int32_t bindingRouteReadReference(const BoundValue& value) {
    if (value.address == nullptr) {
        return 0;
    }
    ManagedObject* stored = *static_cast<ManagedObject**>(value.address);
    return getScriptWrapperInstanceId(asScriptWrapper(stored));
}

bool bindingRouteWriteReference(const BoundValue& value, int32_t instanceId) {
    if (value.address == nullptr) {
        return false;
    }
    // The id has to resolve to an object of the bound class. If it does not, the wrapper is null
    // and the field is cleared, so an unsuitable id never leaves the old reference in place.
    Object* object = ObjectReference::resolveChecked(
        instanceId, value.referencedClassId >= 0 ? value.referencedClassId : 0);
    ManagedObject* wrapper = object != nullptr ? asManagedObject(getOrCreateScriptWrapper(object)) : nullptr;
    ManagedObject** slot = static_cast<ManagedObject**>(value.address);
    // The comparison has to read the slot before the store replaces it. The store goes through the
    // runtime's write barrier so that the garbage collector learns of the new reference.
    const bool changed = *slot != wrapper;
    getManagedRuntimeApi().writeBarrierStore(slot, wrapper);
    return changed;
}

// The functions are matched to the structure's members by position, so their order matters. Static
// storage keeps the installed address valid.
const ScriptBindingRoute g_animationScriptBindingRoute = {
    bindingRouteFindScript,
    bindingRouteCollectFields,
    bindingRouteReadReference,
    bindingRouteWriteReference,
};

} // namespace

const ScriptBindingRoute& getAnimationScriptBindingRoute() {
    return g_animationScriptBindingRoute;
}

void installAnimationScriptBindingRoute() {
    setScriptBindingRoute(&g_animationScriptBindingRoute);
}

void uninstallAnimationScriptBindingRoute() {
    setScriptBindingRoute(nullptr);
}

} // namespace vireo
