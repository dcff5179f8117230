/*
 * Ties a component to an instance of a managed script class and forwards engine events and
 * messages to that instance's methods. Binding acquires the class's record, borrows its method
 * table and creates or adopts the managed object; from then on an event is an index into that
 * table. Activation joins the update, render, GUI and camera lists that the class has methods for,
 * and the callbacks from those lists run a pending start before their own event. A script call may
 * destroy the component, which is why wrapper pointers are saved before calls and tested after
 * them. Transfers handle the script reference first and the managed fields last, because the
 * fields need a bound instance. The end of the code plugs the component into the class registry,
 * message dispatch and the service table.
 */
#include "scripting/ScriptComponent.h"

#include "core/log/Log.h"
#include "core/memory/MemoryManager.h"
#include "core/objects/ClassRegistry.h"
#include "core/objects/InstanceIds.h"
#include "core/objects/PersistentObjectProvider.h"
#include "core/strings/StringUtilities.h"
#include "scripting/ManagedInvocation.h"
#include "scripting/ManagedObjects.h"
#include "scripting/ScriptAsset.h"
#include "scripting/ScriptClassHandles.h"
#include "scripting/ScriptClassRecord.h"
#include "scripting/ScriptCoroutine.h"
#include "scripting/ScriptEnabledBinding.h"
#include "scripting/ScriptFields.h"
#include "scripting/ScriptManager.h"
#include "scripting/ScriptWrappers.h"
#include "serialize/ConvertingReader.h"
#include "serialize/ObjectReferenceTransfers.h"
#include "serialize/ReferenceRemapper.h"
#include "serialize/StreamReader.h"
#include "serialize/StreamWriter.h"
#include "serialize/StringTransfers.h"
#include "serialize/TransferFlags.h"
#include "serialize/TypeTree.h"
#include "world/AnimatorMessages.h"
#include "world/DelayedCallManager.h"
#include "world/PhysicsMessages.h"
#include "world/components/ScriptComponentServices.h"
#include "world/entities/ComponentMessages.h"
#include "world/entities/Entity.h"
#include "world/entities/ManagerTable.h"

#include <type_traits>

namespace vireo {

namespace {

// The meta flags of the stored name.
constexpr uint32_t kScriptComponentNameFlags = 1;

// True while the wrapper that was called still points at the component. Only the wrapper is read: the
// component itself may have been destroyed by the call.
bool scriptComponentStillBound(const ScriptWrapper* wrapper, const ScriptComponent* component) {
    // A null wrapper gives false, so a component that never had an instance takes the same way out
    // as one that is gone. The component pointer is compared as an address only.
    return wrapper != nullptr && wrapper->cachedObject == component;
}

// Scripts of these types get their activation and release events through direct calls in
// updateActiveState, notifyShutdown and notifyUnload, which do not ask for an active owner.
bool scriptComponentIsObjectType(int32_t type) {
    return type == kScriptTypeObject || type == kScriptTypeStandalone;
}

// The line is a parameter so that a report names the place that found the problem, not this
// helper.
void scriptComponentReport(const char* text, DiagnosticFlags flags, int32_t instanceId, int line) {
    reportDiagnostic(text, nullptr, __FILE__, line, flags, instanceId, 0);
}

// Null stands for an empty reference, an id that resolves to nothing and an object of another
// class alike. The asset is looked up by id at each use, so no pointer is kept that could outlive
// it.
ScriptAsset* scriptComponentResolveAsset(const ObjectReference& reference) {
    if (reference.isNull()) {
        return nullptr;
    }
    // The any-thread look-up is needed because components are also bound on the loader's worker.
    Object* object = resolveInstanceIdFromAnyThread(reference.instanceId);
    return object != nullptr && isDerivedFrom(object->getClassIdBits(), ScriptAsset::kClassId)
               ? static_cast<ScriptAsset*>(object)
               : nullptr;
}

// Accepts null and objects of other classes, so callbacks that receive a plain object can pass it
// on unchecked and test the result once.
ScriptComponent* scriptComponentCast(Object* object) {
    return object != nullptr && isDerivedFrom(object->getClassIdBits(), ScriptComponent::kClassId)
               ? static_cast<ScriptComponent*>(object)
               : nullptr;
}

// Both hook tables are empty until installed, so each use tests its function pointer first.
ScriptCameraImageHooks g_scriptCameraImageHooks = {};
ScriptGuiOwnerHooks g_scriptGuiOwnerHooks = {};

// Whether the event method carries the attribute; false without either.
bool scriptComponentMethodHasAttribute(const ScriptMethodHandle& method, ManagedClass* attribute) {
    return !method.isEmpty() && attribute != nullptr && methodHasAttribute(method.method, attribute);
}

} // namespace

// The table is copied, so the caller's structure need not outlive the call; null goes back to the
// empty table.
void setScriptCameraImageHooks(const ScriptCameraImageHooks* hooks) {
    g_scriptCameraImageHooks = hooks != nullptr ? *hooks : ScriptCameraImageHooks{};
}

void setScriptGuiOwnerHooks(const ScriptGuiOwnerHooks* hooks) {
    g_scriptGuiOwnerHooks = hooks != nullptr ? *hooks : ScriptGuiOwnerHooks{};
}

// ---- construction ---------------------------------------------------------------------------------------

ScriptComponent::ScriptComponent(MemoryLabel label, ObjectCreationMode mode)
    : EnableableComponent(label, mode), ownName(), updateNode(this), fixedStepNode(this),
      postUpdateNode(this), renderCallbackNode(this, runScriptRenderCallback) {
    // The head has to be a valid empty list before anything can start, stop or count coroutines on
    // it, the destructor included.
    coroutines.initAsHead();
}

ScriptComponent::~ScriptComponent() {
    // The object-table lock is held by the destruction that runs this destructor.
    stopAllCoroutines();
    // Comes after the stop, so that the coroutines end while their instance and class record are
    // still bound.
    dropInstance();
    // The nodes are members of this object; a list that still held one would walk into freed
    // memory.
    updateNode.unlink();
    fixedStepNode.unlink();
    postUpdateNode.unlink();
    // This is the release hook, not the leave hook that removeFromManagers calls: the owner is
    // going away for good.
    if (g_scriptGuiOwnerHooks.release != nullptr) {
        g_scriptGuiOwnerHooks.release(*this);
    }
    // Records that outlived the stop (held by a managed coroutine object) no longer name this component.
    while (!coroutines.isEmptyList()) {
        // Each turn unlinks the record behind the head, which moves the head on and ends the loop.
        // The record is not freed, because its other holder still uses it; a null owner tells that
        // holder that the component is gone.
        ScriptCoroutine* record = ScriptCoroutine::fromLinks(coroutines.next);
        record->links.unlink();
        record->owner = nullptr;
    }
}

// ---- binding --------------------------------------------------------------------------------------------

void ScriptComponent::dropInstance() {
    // Undoes bindScript and may be called with nothing bound, or after a binding that stopped
    // halfway, since each part is tested or simply cleared.
    if (getScriptWrapper() != nullptr) {
        setScriptWrapper(nullptr);
    }
    // The table belongs to the record, so the borrowed pointer goes before the release that may
    // destroy it. With it null, eventMethod answers with the empty handle for every index.
    methods = nullptr;
    methodCount = 0;
    if (classRecord != nullptr) {
        ScriptClassRecord* record = classRecord;
        // Cleared before the release, so that nothing reached from there finds a pointer to a
        // record that may already be destroyed.
        classRecord = nullptr;
        record->release();
    }
}

void ScriptComponent::releaseScript() {
    dropInstance();
}

void ScriptComponent::missingScriptWarning() {
    if (isGameRunning()) {
        scriptComponentReport(kMissingScriptMessage, kDiagnosticWarning, getInstanceId(), __LINE__);
    }
}

// Replaces the current binding. An asset's class takes precedence over managedClass, and an
// existing object is adopted instead of a new one being made. False means that there is no
// instance, yet for an unusable class the record stays set, so scriptType can still give the
// reason while the method table stays unset.
bool ScriptComponent::bindScript(ManagedClass* managedClass, ManagedObject* existing, ScriptAsset* asset) {
    // If this component was the last user of its record, the record goes here, and binding the
    // same class again builds a new one.
    dropInstance();
    ManagedClass* bound = asset != nullptr ? asset->scriptClass() : managedClass;
    // A null class gives the shared record of the missing class, whose type code is refused below;
    // a null record means that there is no script manager. The record arrives with a reference
    // already taken for this component, which dropInstance gives back.
    ScriptClassRecord* record = acquireScriptClassRecord(bound, this);
    if (record == nullptr) {
        return false;
    }
    classRecord = record;
    const int32_t type = record->getScriptType();
    // Codes 0 to 2 pass. A class that derives from neither base has -2, for instance, and ends
    // here with the record kept and no methods.
    if (!isUsableScriptType(type)) {
        if (isGameRunning()) {
            String name;
            scriptDisplayName(name);
            const String text = describeScriptTypeProblem(type, name.c_str());
            // An error, not a warning: the component stays without its script, so the game is broken and
            // the scene's load counts it. The script's name says which one.
            VIREO_REPORT_DETAIL(text.c_str(), name.c_str(), kDiagnosticError, getInstanceId());
        }
        return false;
    }
    // Borrowed from the record: valid as long as classRecord keeps its reference and the table is
    // not resized.
    methods = record->methodTable.data();
    methodCount = record->methodTable.size();
    // An adopted object was constructed by whoever made it, so its constructor must not run again
    // here.
    if (existing != nullptr) {
        bindScriptWrapper(asScriptWrapper(existing), this);
        return true;
    }
    ManagedObject* created = newManagedObject(record->getClass());
    if (created == nullptr) {
        if (isGameRunning()) {
            String name;
            scriptDisplayName(name);
            String text;
            formatString(text, "The script instance of %s could not be created", name.c_str());
            scriptComponentReport(text.c_str(), kDiagnosticWarning, getInstanceId(), __LINE__);
        }
        return false;
    }
    // Bound before the constructor runs, so that constructor code which calls back into the engine
    // already finds its component.
    ScriptWrapper* wrapper = bindScriptWrapper(asScriptWrapper(created), this);
    ManagedObject* thrown = nullptr;
    runDefaultConstructorReturningException(created, &thrown);
    // An exception in the constructor is logged but does not undo the binding: the object stays
    // bound, as far as it got, and the result is still true.
    if (thrown != nullptr) {
        logManagedException(thrown, getScriptWrapperInstanceId(wrapper), "");
    }
    return true;
}

// Leaving the managers tests the old class's methods and joining tests the new one's, so the swap
// has to sit between the two. If the old class has only a frame method and the new one only a
// fixed-step method, the update node is unlinked and the fixed-step node added.
void ScriptComponent::rebindScript(ManagedClass* managedClass, ManagedObject* existing) {
    const bool wasActive = active;
    if (wasActive) {
        removeFromManagers();
    }
    // The stored reference decides: managedClass counts only when no asset can be resolved from
    // it.
    ScriptAsset* asset = scriptComponentResolveAsset(script);
    bindScript(asset != nullptr ? asset->scriptClass() : managedClass, existing, asset);
    if (wasActive) {
        addToManagers();
    }
}

void ScriptComponent::setScript(ObjectReference reference, ManagedObject* existing) {
    // Setting the reference that is already stored keeps the current instance and its field
    // values, and ignores the existing object passed in.
    if (reference.instanceId == script.instanceId) {
        if (classRecord == nullptr || classRecord->getClass() == nullptr) {
            missingScriptWarning();
        }
        return;
    }
    // Stored before rebinding, because rebindScript takes the asset from this member; that is also
    // why it can be given a null class.
    script = reference;
    rebindScript(nullptr, existing);
}

void ScriptComponent::setScriptByClass(ManagedClass* managedClass, ManagedObject* existing) {
    // A null result does not end the attempt. A class without a usable asset is bound directly,
    // and the type check in bindScript then decides whether it can serve.
    ScriptAsset* asset = findUsableScriptAssetForClass(managedClass);
    if (asset != nullptr) {
        setScript(ObjectReference{asset->getInstanceId()}, existing);
    } else if (managedClass != nullptr) {
        rebindScript(managedClass, existing);
    } else if (classRecord == nullptr || classRecord->getClass() == nullptr) {
        missingScriptWarning();
    }
}

// Copies the choice of script only: a new instance is made, and the other component's field values
// are not carried over.
void ScriptComponent::copyScriptFrom(ScriptComponent& other) {
    if (scriptComponentResolveAsset(other.script) != nullptr) {
        setScript(other.script, nullptr);
    } else {
        setScriptByClass(other.scriptClass(), nullptr);
    }
}

// Null means that no asset can be used. A null class and an asset that is found but unusable are
// reported; a class that simply has no asset, or a missing script manager, is not.
ScriptAsset* findUsableScriptAssetForClass(ManagedClass* managedClass) {
    if (managedClass == nullptr) {
        scriptComponentReport("A script component was given no script class", kDiagnosticError, 0, __LINE__);
        return nullptr;
    }
    ScriptManager* manager = getScriptManager();
    ScriptAsset* asset = manager != nullptr ? manager->findScriptAssetByClass(managedClass) : nullptr;
    if (asset == nullptr) {
        return nullptr;
    }
    String text;
    if (!isUsableScriptType(asset->scriptType())) {
        formatString(text, "The script class %s cannot be used as a script", managedClassName(managedClass));
        scriptComponentReport(text.c_str(), kDiagnosticError, asset->getInstanceId(), __LINE__);
        return nullptr;
    }
    // Only type codes 0 to 2 get this far, so this catches an asset that is classified as usable
    // but holds no class at present.
    if (asset->scriptClass() == nullptr) {
        formatString(text, "The script class %s was not found", managedClassName(managedClass));
        scriptComponentReport(text.c_str(), kDiagnosticError, asset->getInstanceId(), __LINE__);
        return nullptr;
    }
    return asset;
}

void initializeCreatedScriptComponent(ScriptComponent* component) {
    if (component == nullptr) {
        return;
    }
    // The reset comes before awake, so that the defaults, and outside a running game the script's
    // own reset method, are in place by then.
    component->reset();
    component->afterReset();
    component->awake(kScriptCreatedAwakeMode);
}

// Lets go of the managed instance and the class record while the native component lives on;
// objects of other classes are ignored.
void releaseScriptComponentScript(Object* component) {
    if (ScriptComponent* script = scriptComponentCast(component)) {
        script->releaseScript();
    }
}

// Unlike releaseScriptComponentScript, this stops the coroutines first, while the instance that
// they belong to is still bound.
void releaseUnreferencedScriptComponent(Object* component) {
    if (ScriptComponent* script = scriptComponentCast(component)) {
        script->stopAllCoroutines();
        script->releaseScript();
    }
}

// ---- queries --------------------------------------------------------------------------------------------

ManagedObject* ScriptComponent::instance() const {
    return asManagedObject(getScriptWrapper());
}

bool ScriptComponent::isInstanceBound() const {
    return scriptComponentStillBound(getScriptWrapper(), this);
}

// Gives a reference in every case, so callers test isEmpty instead of a pointer. Message 5, for
// example, is index 21 + 5 = 26, and a table of 26 entries, whose last index is 25, yields the
// empty handle. A reference into the table is good only while the record is held.
const ScriptMethodHandle& ScriptComponent::eventMethod(int32_t index) const {
    if (methods == nullptr || index < 0 || static_cast<size_t>(index) >= methodCount) {
        return g_emptyScriptMethodHandle;
    }
    return methods[index];
}

ManagedClass* ScriptComponent::scriptClass() const {
    return classRecord != nullptr ? classRecord->getClass() : nullptr;
}

int32_t ScriptComponent::scriptType() const {
    // Without a record the code is -1, unclassified, which counts neither as usable nor as an
    // object type.
    return classRecord != nullptr ? classRecord->getScriptType() : -1;
}

// Gives the bare class name, where scriptDisplayName gives the qualified one for problem texts. In
// both, the asset is asked before the bound class, and the text is empty without either.
void ScriptComponent::scriptName(String& out) const {
    if (ScriptAsset* asset = scriptComponentResolveAsset(script)) {
        out = asset->className();
    } else if (ManagedClass* managedClass = scriptClass()) {
        out = managedClassName(managedClass);
    } else {
        out = String();
    }
}

void ScriptComponent::scriptDisplayName(String& out) const {
    if (ScriptAsset* asset = scriptComponentResolveAsset(script)) {
        asset->qualifiedClassName(out);
    } else if (ManagedClass* managedClass = scriptClass()) {
        out = managedClassNamespace(managedClass);
        out += kScriptNamespaceSeparator;
        out += managedClassName(managedClass);
    } else {
        out = String();
    }
}

ScriptMethodHandle ScriptComponent::findMethod(const char* name) const {
    ScriptMethodHandle handle = g_emptyScriptMethodHandle;
    ManagedObject* object = instance();
    if (object != nullptr && name != nullptr) {
        // Searches the class of the live object rather than the method table, so it also finds
        // methods that are neither events nor messages. Static methods are left out by the filter.
        findMethodInClassChain(handle, managedObjectClass(object), name, kMethodFilterInstanceOnly);
    }
    return handle;
}

bool ScriptComponent::handlesMessage(int32_t messageId) const {
    // The test for negative ids is essential: id -1 would become index 20 and be answered by the
    // hierarchy-changed event.
    return instance() != nullptr && messageId >= 0 && hasEvent(kScriptEventCount + messageId);
}

// ---- running script methods -----------------------------------------------------------------------------

bool ScriptComponent::invokeEvent(const ScriptMethodHandle& method) {
    // Calls regardless of the owner's active state, unlike invokeEventIfOwnerActive. The result is
    // false when the script threw; callAwake and updateActiveState then disable the component.
    ScriptInvocationWithArguments call(method);
    call.target = instance();
    call.contextInstanceId = getScriptWrapperInstanceId(getScriptWrapper());
    call.dropSurplusArguments();
    call.invokeIfValid();
    // Only the local call is read from here on: the script may have destroyed this component.
    return call.exception == nullptr;
}

void ScriptComponent::invokeEventIfOwnerActive(int32_t index) {
    const ScriptMethodHandle& method = eventMethod(index);
    // The owner is tested at the moment of the call, because a start method that ran just before
    // may have deactivated it.
    if (method.isEmpty() || !isOwnerActive()) {
        return;
    }
    ScriptInvocation call(method);
    call.target = instance();
    call.contextInstanceId = getInstanceId();
    // Must stay the last step: the script may destroy this component, and nothing of it is read
    // after this. Callers get no result and test their saved wrapper instead.
    call.invokeNoArgs();
}

// False covers three cases that the caller cannot tell apart: no instance, no method of that name
// without parameters, and a method that threw.
bool ScriptComponent::invokeMethodByName(const char* name) {
    ManagedObject* object = instance();
    if (object == nullptr || name == nullptr) {
        return false;
    }
    ScriptMethodHandle handle = g_emptyScriptMethodHandle;
    findMethodInClassChain(handle, managedObjectClass(object), name, kMethodFilterNoParameters);
    if (handle.isEmpty()) {
        return false;
    }
    return invokeEvent(handle);
}

void ScriptComponent::callAwake() {
    // Set before the call, so that a script which changes its own activation inside the event does
    // not receive it a second time. It is also set when the class has no such method, as the later
    // events depend on it.
    awakeDone = true;
    if (!hasEvent(kScriptEventCreated)) {
        return;
    }
    ScriptWrapper* wrapper = getScriptWrapper();
    // A script whose created event threw is switched off. The binding is tested before the member
    // call, since the event may have destroyed the component.
    if (!invokeEvent(eventMethod(kScriptEventCreated)) && scriptComponentStillBound(wrapper, this)) {
        setEnabled(false);
    }
}

void ScriptComponent::runStartIfPending() {
    if (startDone) {
        return;
    }
    // Set before the methods run: update, fixed step, rendering and the delayed call all come
    // through here, and a start method that triggers one of them must not start twice.
    startDone = true;
    ScriptWrapper* wrapper = getScriptWrapper();
    // Index 11 runs before index 10, so the order of the calls is not the order of the table. Both
    // go through the coroutine starter, because either method may return an enumerator.
    if (hasEvent(kScriptEventStart)) {
        startScriptCoroutineMethod(this, eventMethod(kScriptEventStart), nullptr);
        if (!scriptComponentStillBound(wrapper, this)) {
            return;
        }
    }
    if (hasEvent(kScriptEventLateStart)) {
        startScriptCoroutineMethod(this, eventMethod(kScriptEventLateStart), nullptr);
    }
}

// Gives a component its start even if it is in none of the lists whose callbacks would run it. If
// one of those came first, startDone turns this into nothing; the instance is tested because the
// script may have been released while the call waited.
void runScriptStartDelayed(Object* component, void* userData) {
    (void)userData;
    ScriptComponent* script = scriptComponentCast(component);
    if (script != nullptr && script->instance() != nullptr) {
        script->runStartIfPending();
    }
}

void runScriptCameraImageEvent(Component* component, Object* source, Object* destination) {
    ScriptComponent* script = scriptComponentCast(component);
    ScriptWrapper* wrapper = script != nullptr ? script->getScriptWrapper() : nullptr;
    if (wrapper == nullptr) {
        return;
    }
    // A camera can render before the first update has reached this component, so the image event
    // has to see to the pending start too.
    script->runStartIfPending();
    // Start may have destroyed the component.
    if (!scriptComponentStillBound(wrapper, script) || !script->hasEvent(kScriptEventImageRendered)) {
        return;
    }
    ScriptInvocationWithArguments call(script->eventMethod(kScriptEventImageRendered));
    call.target = script->instance();
    call.contextInstanceId = script->getInstanceId();
    // The order is the method's parameter order: source first, destination second.
    call.arguments.addManagedObject(asManagedObject(getOrCreateScriptWrapper(source)));
    call.arguments.addManagedObject(asManagedObject(getOrCreateScriptWrapper(destination)));
    ManagedObject* thrown = nullptr;
    call.invoke(&thrown);
}

// ---- activation -----------------------------------------------------------------------------------------

uint32_t ScriptComponent::getEntityFlags() const {
    // Without an instance no method can answer, so the component asks its entity for nothing.
    if (instance() == nullptr) {
        return 0;
    }
    // As in handlesMessage, a negative id has to be stopped here, or it would fall among the event
    // entries.
    const auto handles = [this](const MessageIdentifier& message) {
        return message.id >= 0 && hasEvent(kScriptEventCount + message.id);
    };
    uint32_t flags = 0;
    if (handles(kAnimatorMoveMessage)) {
        flags |= kEntityFlagHandlesAnimatorMove;
    }
    if (handles(kAnimatorIkMessage)) {
        flags |= kEntityFlagHandlesAnimatorIk;
    }
    // The 3D physics reports a body's contacts only when a component of its entity asks for them.
    if (handles(kCollisionStayMessage)) {
        flags |= kEntityFlagReceivesContactStay;
    }
    // One flag covers both ends of a contact, so a script with only an exit method asks for the
    // begin reports as well.
    if (handles(kCollisionEnterMessage) || handles(kCollisionExitMessage)) {
        flags |= kEntityFlagReceivesContactStartEnd;
    }
    return flags;
}

// Sends the events that do not depend on the component becoming active, then leaves the switch to
// the base class. A component that is about to become active is skipped here, because
// addToManagers sends its created event; awakeDone keeps the two paths from both doing so.
void ScriptComponent::updateActiveState(int32_t changeFlags) {
    Entity* entity = getEntity();
    if (entity != nullptr) {
        entity->updateComponentFlags();
    }
    ScriptWrapper* wrapper = getScriptWrapper();
    if (wrapper != nullptr) {
        if ((changeFlags & kScriptHierarchyChangeFlag) != 0 && isOwnerActive()) {
            invokeEventIfOwnerActive(kScriptEventHierarchyChanged);
            if (!scriptComponentStillBound(wrapper, this)) {
                return;
            }
        }
        // Read after the event above, which may have changed the owner or the enabled state.
        const bool ownerActive = isOwnerActive();
        const bool willBeActive = enabled && ownerActive;
        const int32_t type = scriptType();
        // A disabled component on an active entity is woken here although it will not run. On an
        // inactive entity a behaviour script waits, while an object-type script is woken all the
        // same, as it does not depend on an entity.
        if (!willBeActive && !awakeDone && (ownerActive || scriptComponentIsObjectType(type))) {
            awakeDone = true;
            if (hasEvent(kScriptEventCreated)) {
                const bool ok = invokeEvent(eventMethod(kScriptEventCreated));
                if (!scriptComponentStillBound(wrapper, this)) {
                    return;
                }
                if (!ok) {
                    setEnabled(false);
                }
            }
            // Object types get the activated event straight after the created one, through the
            // direct call that does not ask for an active owner.
            if (scriptComponentIsObjectType(type) && hasEvent(kScriptEventActivated)) {
                invokeEvent(eventMethod(kScriptEventActivated));
                if (!scriptComponentStillBound(wrapper, this)) {
                    return;
                }
            }
        }
    }
    EnableableComponent::updateActiveState(changeFlags);
}

void ScriptComponent::onDeactivate(int32_t mode) {
    // Mode 1 leaves the coroutines running; with any other mode they are stopped before the
    // component is disabled.
    if (mode != 1) {
        stopAllCoroutines();
    }
    disableIfEnabled();
}

void ScriptComponent::addToManagers() {
    ScriptWrapper* wrapper = getScriptWrapper();
    if (wrapper == nullptr) {
        return;
    }
    // Queued, like the list entries below, before any script code runs: a script that disables
    // itself in its created event then finds everything in place for removeFromManagers to undo.
    if (hasEvent(kScriptEventStart) || hasEvent(kScriptEventLateStart)) {
        addDelayedCall(runScriptStartDelayed, getInstanceId(), kScriptStartDelay, nullptr, 0.0f, nullptr,
                       kScriptStartCallFlags);
    }
    registerInUpdateLists();
    if (!awakeDone) {
        callAwake();
        // Stops if the event destroyed or disabled the component; going on would send the
        // activated event to a component that has already left the managers.
        if (!scriptComponentStillBound(wrapper, this) || !enabled) {
            return;
        }
    }
    if (hasEvent(kScriptEventActivated)) {
        invokeEventIfOwnerActive(kScriptEventActivated);
        if (!scriptComponentStillBound(wrapper, this) || !enabled) {
            return;
        }
    }
    // Comes last, so that only a component which survived both events and is still enabled is
    // given to the cameras.
    registerCameraAndAudio();
}

void ScriptComponent::registerCameraAndAudio() {
    if (!hasEvent(kScriptEventImageRendered) || g_scriptCameraImageHooks.addImageCallback == nullptr) {
        return;
    }
    const ScriptMethodHandle& method = eventMethod(kScriptEventImageRendered);
    // Both marks stay false without a script manager, and also when an attribute class was not
    // found, since its entry in the table is then null.
    bool producesLowRange = false;
    bool opaqueStage = false;
    if (const ScriptManager* manager = getScriptManager()) {
        const ScriptEventClassTable& events = manager->eventClasses();
        producesLowRange =
            scriptComponentMethodHasAttribute(method, events.imageEffectLowRangeAttributeClass);
        opaqueStage = scriptComponentMethodHasAttribute(method, events.imageEffectOpaqueStageAttributeClass);
    }
    g_scriptCameraImageHooks.addImageCallback(*this, producesLowRange, opaqueStage);
}

void ScriptComponent::registerInUpdateLists() {
    ScriptAsset* asset = scriptComponentResolveAsset(script);
    // A component bound directly to a class has no asset to take an order from and runs at order
    // 0.
    const int32_t order = asset != nullptr ? static_cast<int32_t>(asset->executionOrder) : 0;
    // Only lists whose event the class has are joined, so a script without a frame method costs
    // nothing in the update pass. Where a list does not exist, the event is skipped without a
    // report.
    if (hasEvent(kScriptEventFrame)) {
        if (ComponentUpdateList* list = getUpdateComponentList()) {
            list->add(&updateNode, order);
        }
    }
    if (hasEvent(kScriptEventFixedStep)) {
        if (ComponentUpdateList* list = getFixedStepComponentList()) {
            list->add(&fixedStepNode, order);
        }
    }
    if (hasEvent(kScriptEventFrameEnd)) {
        if (ComponentUpdateList* list = getPostUpdateComponentList()) {
            list->add(&postUpdateNode, order);
        }
    }
    // This list takes no execution order, unlike the three above.
    if (hasEvent(kScriptEventQueuedRender)) {
        if (RenderCallbackList* list = getRenderCallbackList()) {
            list->add(renderCallbackNode);
        }
    }
    if (hasEvent(kScriptEventDrawGui) && g_scriptGuiOwnerHooks.join != nullptr) {
        g_scriptGuiOwnerHooks.join(*this);
    }
}

void ScriptComponent::removeFromManagers() {
    // The nodes leave before any script code runs and whatever the class handles, so this part
    // also works when the instance is already gone. Unlinking must therefore be harmless for a
    // node that never joined a list.
    updateNode.unlink();
    fixedStepNode.unlink();
    postUpdateNode.unlink();
    renderCallbackNode.unlink();
    if (g_scriptGuiOwnerHooks.leave != nullptr) {
        g_scriptGuiOwnerHooks.leave(*this);
    }
    ScriptWrapper* wrapper = getScriptWrapper();
    if (wrapper == nullptr) {
        return;
    }
    // Tests the methods of the class that was registered, which is why rebindScript calls this
    // function before it binds another one.
    if (hasEvent(kScriptEventImageRendered) && g_scriptCameraImageHooks.removeImageCallback != nullptr) {
        g_scriptCameraImageHooks.removeImageCallback(*this);
    }
    // Without a created event there has been nothing to wind down, so a script that was never
    // woken gets neither of the two leaving events.
    if (scriptComponentStillBound(wrapper, this) && awakeDone && hasEvent(kScriptEventDeactivated)) {
        invokeEvent(eventMethod(kScriptEventDeactivated));
    }
    // The binding is tested again before each step, as the event before it may have destroyed the
    // component.
    if (scriptComponentStillBound(wrapper, this) && awakeDone && hasEvent(kScriptEventReleased)) {
        invokeEvent(eventMethod(kScriptEventReleased));
    }
    // Matches by this instance's id and the callback, so the delayed starts of other components
    // stay queued. Without it a component switched off before its first frame would still be
    // started.
    if (scriptComponentStillBound(wrapper, this) &&
        (hasEvent(kScriptEventStart) || hasEvent(kScriptEventLateStart))) {
        cancelDelayedCalls(getDelayedCallManager(), getInstanceId(), runScriptStartDelayed, nullptr, nullptr);
    }
}

// ---- the frame ------------------------------------------------------------------------------------------

void ScriptComponent::update() {
    ScriptWrapper* wrapper = getScriptWrapper();
    if (wrapper == nullptr) {
        return;
    }
    // Start precedes the first frame event, whichever callback reaches the component first;
    // afterwards startDone makes this a single test.
    runStartIfPending();
    if (scriptComponentStillBound(wrapper, this)) {
        invokeEventIfOwnerActive(kScriptEventFrame);
    }
}

void ScriptComponent::postUpdate() {
    ScriptWrapper* wrapper = getScriptWrapper();
    if (wrapper == nullptr) {
        return;
    }
    runStartIfPending();
    if (scriptComponentStillBound(wrapper, this)) {
        invokeEventIfOwnerActive(kScriptEventFrameEnd);
    }
}

void ScriptComponent::renderRegistryCallback() {
    if (getScriptWrapper() == nullptr) {
        return;
    }
    runStartIfPending();
    invokeEventIfOwnerActive(kScriptEventQueuedRender);
}

// The unchecked cast rests on the constructor, which pairs this function with the node of a script
// component.
void runScriptRenderCallback(EnableableComponent& component) {
    static_cast<ScriptComponent&>(component).renderRegistryCallback();
}

void ScriptComponent::fixedUpdate() {
    ScriptWrapper* wrapper = getScriptWrapper();
    if (wrapper == nullptr) {
        return;
    }
    // A fixed step may come before the first frame update, so it cannot rely on start having run.
    runStartIfPending();
    if (scriptComponentStillBound(wrapper, this)) {
        invokeEventIfOwnerActive(kScriptEventFixedStep);
    }
}

void ScriptComponent::notifyShutdown() {
    if (shutdownNotified) {
        scriptComponentReport("A script component was told of the shutdown twice", kDiagnosticError,
                              getInstanceId(), __LINE__);
        return;
    }
    shutdownNotified = true;
    ScriptWrapper* wrapper = getScriptWrapper();
    // A script that was never woken is not told of the shutdown, though the call still counts as
    // its one notification.
    if (wrapper == nullptr || !awakeDone) {
        return;
    }
    // Object types receive deactivated, released and shutdown in that order. Behaviour scripts get
    // only the last one here; their first two come from removeFromManagers.
    if (scriptComponentIsObjectType(scriptType())) {
        if (hasEvent(kScriptEventDeactivated)) {
            invokeEvent(eventMethod(kScriptEventDeactivated));
        }
        if (scriptComponentStillBound(wrapper, this) && hasEvent(kScriptEventReleased)) {
            invokeEvent(eventMethod(kScriptEventReleased));
        }
    }
    if (scriptComponentStillBound(wrapper, this) && hasEvent(kScriptEventShutdown)) {
        invokeEvent(eventMethod(kScriptEventShutdown));
    }
}

// False tells the caller that the script destroyed or unbound the component in one of its events,
// so the pointer must not be used further. With no instance or no script asset no event is sent
// and the result is true.
bool ScriptComponent::notifyUnload() {
    ScriptWrapper* wrapper = getScriptWrapper();
    if (wrapper == nullptr || scriptComponentResolveAsset(script) == nullptr) {
        return true;
    }
    if (scriptComponentIsObjectType(scriptType())) {
        if (hasEvent(kScriptEventDeactivated)) {
            invokeEvent(eventMethod(kScriptEventDeactivated));
        }
        if (scriptComponentStillBound(wrapper, this) && hasEvent(kScriptEventReleased)) {
            invokeEvent(eventMethod(kScriptEventReleased));
        }
    }
    return scriptComponentStillBound(wrapper, this);
}

// ---- the object operations ------------------------------------------------------------------------------

void ScriptComponent::reset() {
    EnableableComponent::reset();
    // The script's own reset method belongs to editing, so a running game does not call it. A
    // class without one is fine, as the result is ignored.
    if (instance() != nullptr && !isGameRunning()) {
        invokeMethodByName(kScriptResetMethodName);
    }
}

const char* ScriptComponent::getName() const {
    Entity* entity = getEntity();
    // On an entity the component shares the entity's name; ownName serves only components without
    // one. setName follows the same split, so a name set before an entity is attached is hidden by
    // the entity's.
    return entity != nullptr ? entity->getName() : ownName.c_str();
}

void ScriptComponent::setName(const char* text) {
    if (Entity* entity = getEntity()) {
        entity->setName(text);
    } else {
        ownName = text != nullptr ? text : "";
    }
}

// ---- messages -------------------------------------------------------------------------------------------

namespace {

// Null until the physics modules install them; a contact message is then reported and not
// delivered.
Physics2DContactScriptConverter g_physics2DContactScriptConverter = nullptr;
PhysicsContactScriptConverter g_physicsContactScriptConverter = nullptr;

// Turns the message's single value into a script argument. False means that the value cannot be
// passed and the method must not be called; the reason has been reported by then.
bool scriptComponentAddMessageArgument(const MessageData& data, ScriptArgumentList& arguments,
                                       const ScriptMethodHandle& method, ScriptComponent& component) {
    switch (data.type) {
    case kMessageParameterNone:
        return true;
    case kMessageParameterInt:
        arguments.addInt(data.getInt());
        return true;
    case kMessageParameterBool:
        // The flag travels in the integer field, and every value other than 0 counts as true.
        arguments.addBool(data.getInt() != 0);
        return true;
    case kMessageParameterFloat:
        arguments.addFloat(data.getFloat());
        return true;
    case kMessageParameterAnyObject: {
        // Here the value is the managed object itself, not an engine object that would need a
        // wrapper.
        ManagedObject* object = reinterpret_cast<ManagedObject*>(data.value);
        ManagedType* parameterType = managedMethodParameterType(method.method, 0);
        ManagedClass* parameterClass = parameterType != nullptr ? managedTypeClass(parameterType) : nullptr;
        // A null object fits without a check. If the method has no parameter there is no class to
        // compare, and the argument is dropped later as surplus.
        if (object != nullptr && parameterClass != nullptr) {
            ManagedClass* objectClass = managedObjectClass(object);
            // The object's class is known only when the message is sent, so it has to be checked
            // per call. A method that takes a base class accepts an object of a derived class, but
            // not the other way round.
            if (objectClass != parameterClass && !isManagedSubclassOf(objectClass, parameterClass)) {
                String text;
                formatString(text, "The script method %s takes a %s; a %s cannot be passed to it",
                             managedMethodName(method.method), managedClassName(parameterClass),
                             managedClassName(objectClass));
                scriptComponentReport(text.c_str(), kDiagnosticError, component.getInstanceId(), __LINE__);
                return false;
            }
        }
        arguments.addManagedObject(object);
        return true;
    }
    case kMessageParameterPhysics2DContact:
    case kMessageParameterPhysicsContact: {
        // The physics modules' bindings make the script form of their contacts; without them there is
        // nothing to pass.
        const auto converter = data.type == kMessageParameterPhysics2DContact
                                   ? g_physics2DContactScriptConverter
                                   : g_physicsContactScriptConverter;
        if (converter != nullptr) {
            arguments.addManagedObject(converter(data.value));
            return true;
        }
        scriptComponentReport("A physics contact message cannot be passed to a script without its module",
                              kDiagnosticError, component.getInstanceId(), __LINE__);
        return false;
    }
    default:
        // The remaining types carry an engine object, which the script sees through its wrapper.
        arguments.addManagedObject(asManagedObject(getOrCreateScriptWrapper(data.getObject())));
        return true;
    }
}

} // namespace

void setPhysics2DContactScriptConverter(Physics2DContactScriptConverter converter) {
    g_physics2DContactScriptConverter = converter;
}

void setPhysicsContactScriptConverter(PhysicsContactScriptConverter converter) {
    g_physicsContactScriptConverter = converter;
}

// Returns 0 when the script was not called and 1 when it was, even if the method threw.
int handleScriptComponentMessage(Object* object, int messageId, MessageData* data) {
    ScriptComponent* component = scriptComponentCast(object);
    if (component == nullptr || !component->handlesMessage(messageId)) {
        return 0;
    }
    const MessageHandlerTable* table = getMessageHandlerTable();
    // A disabled component refuses only the messages that carry the script-visible flag; others
    // still reach it.
    if (table != nullptr && !component->isEnabled() &&
        (table->getMessage(messageId).flags & kMessageScriptVisible) != 0) {
        return 0;
    }
    // A copy, not a reference into the table: the script may release the record that owns the
    // table, and the handle is needed again after the call.
    const ScriptMethodHandle method = component->eventMethod(kScriptEventCount + messageId);
    ScriptWrapper* wrapper = component->getScriptWrapper();
    ScriptInvocationWithArguments call(method);
    call.target = component->instance();
    call.contextInstanceId = component->getInstanceId();
    // Stands in for missing message data, so that null is treated as a message without a
    // parameter.
    const MessageData none;
    if (!scriptComponentAddMessageArgument(data != nullptr ? *data : none, call.arguments, method,
                                           *component)) {
        return 0;
    }
    // A script method may leave out the parameter that its message carries; the call then goes
    // through without it.
    call.dropSurplusArguments();
    ManagedObject* thrown = nullptr;
    ManagedObject* result = call.invoke(&thrown);
    // A method that returned an enumerator goes on as a coroutine. That needs a component to own
    // it, hence the test that the binding survived the call.
    if (thrown == nullptr && result != nullptr && scriptComponentStillBound(wrapper, component)) {
        startScriptCoroutineFromEnumerator(component, method, result);
    }
    return 1;
}

// Answers only whether the method exists. The enabled state is not considered, so
// handleScriptComponentMessage may still return 0 after a true here.
bool scriptComponentHandlesMessage(Object* object, int messageId, MessageData* data) {
    (void)data;
    ScriptComponent* component = scriptComponentCast(object);
    return component != nullptr && component->handlesMessage(messageId);
}

// ---- stored references for the script-object serializer -------------------------------------------------

ScriptWrapper* getScriptWrapperForStoredReference(int32_t instanceId, uint32_t transferFlags) {
    // Away from the loading thread the general look-up by reference does the whole job; the steps
    // below apply only to transfers that run on it.
    if ((transferFlags & kTransferLoadingThread) == 0) {
        return getOrCreateScriptWrapperForReference(instanceId);
    }
    if (instanceId == 0) {
        return nullptr;
    }
    Object* object = findObjectByInstanceIdLocked(instanceId);
    // While loading, the referenced object may not have been created yet, and a wrapper needs a
    // real object, so it is loaded on the spot.
    if (object == nullptr) {
        if (PersistentObjectProvider* provider = getPersistentObjectProvider()) {
            object = provider->loadObjectFromAnyThread(instanceId);
        }
    }
    return getOrCreateScriptWrapper(object);
}

// ---- transfers ------------------------------------------------------------------------------------------

template <typename Kind> void ScriptComponent::transfer(Kind& kind) {
    // The order of these calls is the stored layout: the base class's fields, the script
    // reference, the name, then the managed fields. Moving one changes the data format.
    EnableableComponent::transfer(kind);
    // Read into a copy: setScript compares the new id with the member, and if the member had
    // already been overwritten it would see no change and bind nothing.
    ObjectReference stored = script;
    transferObjectReferenceField(kind, stored, kScriptComponentScriptField, kScriptComponentScriptTypeName);
    transferStringField(kind, ownName, kScriptComponentNameField, kScriptComponentNameFlags);
    kind.align();
    if constexpr (std::is_same_v<Kind, StreamReader> || std::is_same_v<Kind, SwappedStreamReader> ||
                  std::is_same_v<Kind, ConvertingReader>) {
        // Binding creates the instance and runs its constructor; the stored fields then go into it.
        setScript(stored, nullptr);
    } else if constexpr (std::is_same_v<Kind, ReferenceRemapper>) {
        // Only a reference that really changed leads to a new instance. Otherwise the present one
        // keeps its values, and only the references within its fields are remapped below.
        if (stored.instanceId != script.instanceId) {
            setScript(stored, nullptr);
        }
    }
    ManagedObject* object = instance();
    // Without a bound instance there is nothing to read from or write into, so the transfer ends
    // after the native fields.
    if (object == nullptr || !isInstanceBound() || classRecord == nullptr) {
        return;
    }
    ManagedClass* managedClass = classRecord->getClass();
    // The cell lives in the class record, so components of the same class share the handler lists
    // after the first transfer has built them.
    ManagedHandlerCacheCell* cell = &classRecord->serializationCache;
    // The branch is chosen at compile time; a transfer kind that is not listed handles the native
    // fields only.
    if constexpr (std::is_same_v<Kind, TypeTreeBuilder>) {
        transferManagedFieldsTypeTree(kind, object, managedClass, cell);
    } else if constexpr (std::is_same_v<Kind, SwappedStreamReader>) {
        transferManagedFieldsStreamReadSwapped(kind, object, managedClass, cell);
    } else if constexpr (std::is_same_v<Kind, StreamReader>) {
        transferManagedFieldsStreamRead(kind, object, managedClass, cell);
    } else if constexpr (std::is_same_v<Kind, StreamWriter>) {
        transferManagedFieldsStreamWrite(kind, object, managedClass, cell);
    } else if constexpr (std::is_same_v<Kind, ConvertingReader>) {
        transferManagedFieldsConvertingRead(kind, object, managedClass, cell);
    } else if constexpr (std::is_same_v<Kind, ReferenceRemapper>) {
        transferManagedFieldsRemapReferences(kind, object, managedClass, cell);
    }
}

VIREO_IMPLEMENT_OBJECT_TRANSFERS(ScriptComponent, ScriptComponent::kClassName);

// ---- services for the shell -----------------------------------------------------------------------------

namespace {

ManagedClass* scriptComponentServiceClass(Component* component) {
    ScriptComponent* script = scriptComponentCast(component);
    return script != nullptr ? script->scriptClass() : nullptr;
}

// An asset takes precedence over the class. Both paths make a new instance, as no existing object
// is passed.
void scriptComponentServiceSetScript(Component* component, ScriptAsset* asset, ManagedClass* managedClass) {
    ScriptComponent* script = scriptComponentCast(component);
    if (script == nullptr) {
        return;
    }
    if (asset != nullptr) {
        script->setScript(ObjectReference{asset->getInstanceId()}, nullptr);
    } else {
        script->setScriptByClass(managedClass, nullptr);
    }
}

// A plain look-up without the checks and reports of findUsableScriptAssetForClass, so an unusable
// asset is returned too; its load state tells the caller what is wrong.
ScriptAsset* scriptComponentServiceAssetForClass(ManagedClass* managedClass) {
    ScriptManager* manager = getScriptManager();
    return manager != nullptr ? manager->findScriptAssetByClass(managedClass) : nullptr;
}

ScriptAsset* scriptComponentServiceAssetByName(const char* className) {
    ScriptManager* manager = getScriptManager();
    return manager != nullptr ? manager->findScriptAssetByName(className) : nullptr;
}

// The asset must not be null; this and the next two functions use it without a test.
ManagedClass* scriptComponentServiceAssetClass(ScriptAsset* asset) {
    return asset->scriptClass();
}

const char* scriptComponentServiceAssetClassName(ScriptAsset* asset) {
    return asset->className().c_str();
}

int32_t scriptComponentServiceAssetLoadState(ScriptAsset* asset) {
    // Folds the type codes into the shell's states: 0 gives usable, -7 class not found, -4
    // abstract. The default takes in a class that is not yet classified (-1).
    switch (asset->scriptType()) {
    case kScriptTypeBehaviour:
    case kScriptTypeObject:
    case kScriptTypeStandalone:
        return kScriptUsable;
    case kScriptTypeMissing:
        return kScriptClassNotFound;
    case kScriptTypeNotDerived:
        return kScriptNotBehaviour;
    case kScriptTypeAbstract:
        return kScriptClassAbstract;
    case kScriptTypeGenericOrInterface:
        return kScriptClassGeneric;
    default:
        return kScriptOtherProblem;
    }
}

bool scriptComponentServiceIsSubclassOf(ManagedClass* managedClass, ManagedClass* base) {
    return isManagedSubclassOf(managedClass, base);
}

} // namespace

void installScriptComponentServices() {
    // Cleared first, so that an entry which is not filled below is null and not a stray pointer.
    ScriptComponentServices services = {};
    services.componentClass = scriptComponentServiceClass;
    services.setScript = scriptComponentServiceSetScript;
    services.findScriptAssetForClass = scriptComponentServiceAssetForClass;
    services.findScriptAssetByName = scriptComponentServiceAssetByName;
    services.scriptAssetClass = scriptComponentServiceAssetClass;
    services.scriptAssetClassName = scriptComponentServiceAssetClassName;
    services.scriptAssetLoadState = scriptComponentServiceAssetLoadState;
    services.isSubclassOf = scriptComponentServiceIsSubclassOf;
    services.className = managedClassName;
    services.classNamespace = managedClassNamespace;
    services.cachedClassForClassId = getCachedScriptClass;
    setScriptComponentServices(&services);
}

// ---- registration ---------------------------------------------------------------------------------------

Object* produceScriptComponent(MemoryLabel label, ObjectCreationMode mode) {
    // The label is passed twice: once for the allocation and once as the constructor's own
    // argument.
    return VIREO_NEW(ScriptComponent, label, label, mode);
}

void registerScriptComponentClass() {
    // The base class has to be in the registry before a class that names it as its parent. The
    // test lets the two registrations run in either order without registering the base twice.
    if (findClassRecord(EnableableComponent::kClassId) == nullptr) {
        registerEnableableComponentClass();
    }
    addClassRecord(ScriptComponent::kClassId, EnableableComponent::kClassId, ScriptComponent::kClassName,
                   static_cast<int32_t>(sizeof(ScriptComponent)), produceScriptComponent, false);
}

void initializeScriptComponentClass() {
    // The two functions belong together: one delivers a message, the other only says whether the
    // script has a method for it.
    registerMessageFallback(ScriptComponent::kClassId, handleScriptComponentMessage,
                            scriptComponentHandlesMessage);
    setScriptComponentReleaseFunction(releaseScriptComponentScript);
    installScriptComponentServices();
    registerScriptEnabledBinding();
}

namespace {

void releaseScriptComponentClass() {
    // Undoes the process-wide pointers that the initialisation set, so that nothing calls into the
    // script component through them once the class has been released.
    setScriptComponentReleaseFunction(nullptr);
    setScriptComponentServices(nullptr);
    releaseScriptEnabledBinding();
}

} // namespace

void registerScriptComponentCallbacks() {
    // Only hands the functions over; registration, initialisation and release run when the class
    // registry calls them.
    registerClassCallbacks(ScriptComponent::kClassId, registerScriptComponentClass,
                           initializeScriptComponentClass, nullptr, releaseScriptComponentClass);
}

} // namespace vireo
