// Script access to clip override controllers. Object arguments are taken as the wrappers' instance ids
// without resolving them (0 for null), as the controller stores references; results are resolved and
// wrapped, null when the reference does not resolve.

#include "scripting/bindings/ControllerOverrideBindings.h"
#include "animation/clips/AnimationClipAsset.h"
#include "animation/motion/ControllerOverrideAsset.h"
#include "core/memory/MemoryManager.h"
#include "core/objects/InstanceIds.h"
#include "core/objects/ObjectReference.h"
#include "scripting/ScriptClassHandles.h"
#include "scripting/bindings/BindingFramework.h"

#include <vector>

namespace vireo {

namespace {

ControllerOverrideAsset* overrideBindingSelf(ManagedObject* self) {
    return resolveBindingReceiver<ControllerOverrideAsset>(self);
}

// Only the id is copied, so an argument whose native object is gone still yields a reference;
// whether it resolves is found out when it is read back. A null object becomes id 0, which is how
// scripts clear a controller or a clip.
ObjectReference overrideBindingReference(ManagedObject* object) {
    ObjectReference reference;
    reference.instanceId = object != nullptr ? getScriptWrapperInstanceId(asScriptWrapper(object)) : 0;
    return reference;
}

ManagedObject* overrideBindingWrapper(ObjectReference reference) {
    return bindingWrapperResult(ObjectReference::resolve(reference.instanceId));
}

// The managed array gets as many pointer-sized elements as there are clips, and position i stands
// for clips[i], so the order the asset reported is kept.
ManagedArray* overrideBindingClipArray(const DynamicArray<ObjectReference>& clips) {
    const uint32_t count = static_cast<uint32_t>(clips.size());
    ManagedArray* array = newManagedArray(getCachedScriptClass(AnimationClipAsset::kClassId),
                                          static_cast<int32_t>(sizeof(void*)), count);
    // Creating the array can fail; the null is then passed on to the script and nothing is filled.
    if (array != nullptr) {
        // The fill call takes a plain run of ids, so they are first copied out of the references.
        // Three clips with ids 12, 0 and 40 give ids {12, 0, 40}, written from element 0 on.
        std::vector<int32_t> ids(count);
        for (uint32_t i = 0; i < count; ++i) {
            ids[i] = clips[i].instanceId;
        }
        fillWrapperArrayFromIds(array, ids.data(), count, 0);
    }
    return array;
}

// A new override controller for a script's new managed object: registered, reset, bound to the object,
// then awake as a run-time creation.
void overrideBindingCreateForScript(ManagedObject* self) {
    auto* asset =
        VIREO_NEW(ControllerOverrideAsset, kMemLabelAnimation, kMemLabelAnimation, kCreateRegistered);
    // Registration comes before the binding and awake, so both work on an instance that is already
    // known to the object system.
    registerObjectInstance(asset);
    asset->reset();
    bindScriptWrapper(asScriptWrapper(self), asset);
    asset->awake(kAwakeFieldsCopied);
}

ManagedObject* overrideBindingGetController(ManagedObject* self) {
    return overrideBindingWrapper(overrideBindingSelf(self)->getController());
}
void overrideBindingSetController(ManagedObject* self, ManagedObject* controller) {
    overrideBindingSelf(self)->setController(overrideBindingReference(controller));
}

// Returned by value, so the calling thunk owns the text. Callers use it as a temporary, which
// lives until the end of the full expression; the c_str() pointer is therefore valid during the
// asset's call but must not be kept after it.
String overrideBindingName(ManagedString* name) {
    String text;
    managedStringToString(text, name);
    return text;
}

ManagedObject* overrideBindingGetClipByName(ManagedObject* self, ManagedString* name, uint32_t effective) {
    // Resolved in a statement of its own, ahead of the name: a raise for a bad receiver does not
    // return, and a String alive at that point would never be destroyed.
    ControllerOverrideAsset* asset = overrideBindingSelf(self);
    return overrideBindingWrapper(
        asset->getOverrideByName(overrideBindingName(name).c_str(), bindingBoolArgument(effective)));
}
void overrideBindingSetClipByName(ManagedObject* self, ManagedString* name, ManagedObject* clip) {
    ControllerOverrideAsset* asset = overrideBindingSelf(self);
    asset->setOverrideByName(overrideBindingName(name).c_str(), overrideBindingReference(clip));
}
ManagedObject* overrideBindingGetClip(ManagedObject* self, ManagedObject* clip, uint32_t effective) {
    ControllerOverrideAsset* asset = overrideBindingSelf(self);
    return overrideBindingWrapper(
        asset->getOverrideForClip(overrideBindingReference(clip), bindingBoolArgument(effective)));
}
void overrideBindingSetClip(ManagedObject* self, ManagedObject* original, ManagedObject* replacement) {
    // Both clips travel as ids: the original picks the entry and the replacement is what it maps
    // to, with id 0 for a null replacement.
    overrideBindingSelf(self)->setOverrideForClip(overrideBindingReference(original),
                                                  overrideBindingReference(replacement));
}
ManagedArray* overrideBindingOriginalClips(ManagedObject* self) {
    // The receiver is settled before the array exists, for the same reason as with the names: a
    // raise would skip the array's destructor.
    ControllerOverrideAsset* asset = overrideBindingSelf(self);
    DynamicArray<ObjectReference> clips;
    asset->getSourceClips(clips);
    return overrideBindingClipArray(clips);
}
ManagedArray* overrideBindingOverrideClips(ManagedObject* self) {
    ControllerOverrideAsset* asset = overrideBindingSelf(self);
    DynamicArray<ObjectReference> clips;
    asset->getMappedClips(clips);
    return overrideBindingClipArray(clips);
}

// Deducing the type lets thunks of different signatures share one table. The cast erases the
// signature, so the compiler cannot check a thunk against the managed declaration it is registered
// for.
template <typename Function> const void* overrideBindingFunction(Function function) {
    return reinterpret_cast<const void*>(function);
}

// Each row holds the managed name next to its thunk, so rows can be added or moved without keeping
// a second list in step.
const BindingEntry kControllerOverrideRows[] = {
    {"VireoEngine.ClipOverrideController::CreateForScript",
     overrideBindingFunction(&overrideBindingCreateForScript)},
    {"VireoEngine.ClipOverrideController::get_Controller",
     overrideBindingFunction(&overrideBindingGetController)},
    {"VireoEngine.ClipOverrideController::set_Controller",
     overrideBindingFunction(&overrideBindingSetController)},
    {"VireoEngine.ClipOverrideController::GetClipByName",
     overrideBindingFunction(&overrideBindingGetClipByName)},
    {"VireoEngine.ClipOverrideController::SetClipByName",
     overrideBindingFunction(&overrideBindingSetClipByName)},
    {"VireoEngine.ClipOverrideController::GetClip", overrideBindingFunction(&overrideBindingGetClip)},
    {"VireoEngine.ClipOverrideController::SetClip", overrideBindingFunction(&overrideBindingSetClip)},
    {"VireoEngine.ClipOverrideController::get_OriginalClips",
     overrideBindingFunction(&overrideBindingOriginalClips)},
    {"VireoEngine.ClipOverrideController::get_OverrideClips",
     overrideBindingFunction(&overrideBindingOverrideClips)},
};

} // namespace

void registerControllerOverrideBindings() {
    // The table is a template argument, which is why it has to be an object with static storage
    // rather than a local array.
    registerBindingRows<kControllerOverrideRows>();
}

} // namespace vireo
