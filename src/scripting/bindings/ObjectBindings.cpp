// The operations every engine object offers scripts, whatever its class: identity comparison, deferred
// and immediate destruction, the printable description, cloning, the name and the hide flags. The static
// calls accept null and dead objects; the instance calls raise the null-reference exception for them.

#include "core/objects/Object.h"
#include "math/Quaternion.h"
#include "math/Vector.h"
#include "scripting/ManagedObjects.h"
#include "scripting/ScriptMessages.h"
#include "scripting/ScriptWrappers.h"
#include "scripting/bindings/BindingFramework.h"
#include "scripting/bindings/BindingUnits.h"
#include "world/ObjectCloning.h"
#include "world/components/ObjectDescription.h"
#include "world/components/ObjectDestruction.h"

#include <cstdint>

namespace vireo {

namespace {

// Any engine object: the cached pointer, else the id resolved and tested against the root class.
Object* objectBindingsReceiver(ManagedObject* self) {
    return resolveBindingReceiver(self, kObjectClassId);
}

uint8_t objectBindingsCompare(ManagedObject* first, ManagedObject* second) {
    return bindingBoolResult(scriptObjectsEqual(asScriptWrapper(first), asScriptWrapper(second)));
}

// Uses the wrapper's id as it stands: a dead or absent object is passed over by the destruction itself.
void objectBindingsDestroy(ManagedObject* object, float delay) {
    destroyObjectFromScript(getScriptWrapperInstanceId(asScriptWrapper(object)), delay);
}

// The flag that would allow destroying assets is accepted and never passed on: this call does the
// ordinary immediate destruction with its checks, whatever the script asked for.
void objectBindingsDestroyImmediate(ManagedObject* object, uint32_t allowAssets) {
    (void)bindingBoolArgument(allowAssets);
    destroyObjectImmediately(resolveBindingArgument(object, kObjectClassId), false);
}

ManagedString* objectBindingsDescribe(ManagedObject* object) {
    const String text = describeObject(resolveBindingArgument(object, kObjectClassId));
    return newManagedStringUtf8(text.c_str(), static_cast<uint32_t>(text.size()));
}

ManagedObject* objectBindingsClone(ManagedObject* self) {
    Object* source = objectBindingsReceiver(self);
    return bindingWrapperResult(cloneObject(source));
}

ManagedObject* objectBindingsCloneAt(ManagedObject* self, const Vector3* position,
                                     const Quaternion* rotation) {
    Object* source = objectBindingsReceiver(self);
    return bindingWrapperResult(cloneObjectAt(source, *position, *rotation));
}

ManagedString* objectBindingsGetName(ManagedObject* self) {
    return newManagedString(objectBindingsReceiver(self)->getName());
}

void objectBindingsSetName(ManagedObject* self, ManagedString* name) {
    Object* object = objectBindingsReceiver(self);
    // Converted once the receiver stands: a raise must not skip the text's release.
    String text;
    managedStringToString(text, name);
    object->setName(text.c_str());
}

int32_t objectBindingsGetHideFlags(ManagedObject* self) {
    return static_cast<int32_t>(objectBindingsReceiver(self)->getInheritedFlags());
}

void objectBindingsSetHideFlags(ManagedObject* self, int32_t value) {
    objectBindingsReceiver(self)->setInheritedFlags(static_cast<uint32_t>(value));
}

const char* const kObjectBindingsNames[] = {
    "VireoEngine.Object::CompareObjects",
    "VireoEngine.Object::Destroy",
    "VireoEngine.Object::DestroyNow",
    "VireoEngine.Object::DescribeObject",
    "VireoEngine.Object::CloneObject",
    "VireoEngine.Object::CloneObjectAtByRef",
    "VireoEngine.Object::get_Name",
    "VireoEngine.Object::set_Name",
    "VireoEngine.Object::get_PersistenceFlags",
    "VireoEngine.Object::set_PersistenceFlags",
    nullptr,
};
const void* const kObjectBindingsFunctions[] = {
    reinterpret_cast<const void*>(&objectBindingsCompare),
    reinterpret_cast<const void*>(&objectBindingsDestroy),
    reinterpret_cast<const void*>(&objectBindingsDestroyImmediate),
    reinterpret_cast<const void*>(&objectBindingsDescribe),
    reinterpret_cast<const void*>(&objectBindingsClone),
    reinterpret_cast<const void*>(&objectBindingsCloneAt),
    reinterpret_cast<const void*>(&objectBindingsGetName),
    reinterpret_cast<const void*>(&objectBindingsSetName),
    reinterpret_cast<const void*>(&objectBindingsGetHideFlags),
    reinterpret_cast<const void*>(&objectBindingsSetHideFlags),
    nullptr,
};
static_assert(sizeof(kObjectBindingsNames) == sizeof(kObjectBindingsFunctions));

} // namespace

void registerObjectBaseBindings() {
    registerBindingTable(kObjectBindingsNames, kObjectBindingsFunctions);
}

} // namespace vireo
