#pragma once
// ScriptComponent: the component through which a managed script class takes part in the engine. It refers
// to its script asset, holds the shared class record of the script class, owns the managed instance (its
// script wrapper) and turns the engine's events into calls of the instance's methods: awake, enable and
// disable, start, the update, post-update and fixed-step passes, messages sent to its entity and the
// shutdown notification. It also runs the instance's coroutines and serializes the instance's fields with
// its own.
//
// Script code may destroy the component from inside any of those calls, so after every call the component
// checks, through the wrapper it called, that the wrapper still points at it before it goes on.

#include "core/containers/ListNode.h"
#include "core/containers/String.h"
#include "core/objects/ObjectReference.h"
#include "scripting/ManagedRuntimeApi.h"
#include "scripting/ScriptMethods.h"
#include "world/ComponentUpdateList.h"
#include "world/EnableableComponent.h"
#include "world/RenderCallbackList.h"

#include <cstdint>

namespace vireo {

class ControlIdList;
class ScriptAsset;
class ScriptClassRecord;
struct GuiOwnerNode;
class ScriptWrapper;
struct ScriptCoroutine;

// Script types that live without an entity and get awake at their first activation change.
inline constexpr int32_t kScriptTypeStandalone = 2;
// The activation-change flag that reaches the hierarchy-changed event.
inline constexpr int32_t kScriptHierarchyChangeFlag = 0x10;
// The awake mode of a component created for an existing managed object.
inline constexpr int32_t kScriptCreatedAwakeMode = 4;
// The delayed start call: all three pre-render phases, after the smallest delay.
inline constexpr uint32_t kScriptStartCallFlags = 7;
inline constexpr float kScriptStartDelay = 0.0f;
// The method run by reset while the game is not running.
inline constexpr char kScriptResetMethodName[] = "OnReset";

class ScriptComponent : public EnableableComponent {
public:
    static constexpr int32_t kClassId = 114;
    static constexpr char kClassName[] = "ScriptComponent";

    ScriptComponent(MemoryLabel label, ObjectCreationMode mode);
    // Stops the coroutines, drops the managed instance and the record and leaves every list.
    ~ScriptComponent() override;
    int32_t getClassId() const override { return kClassId; }

    // ---- binding ----
    void setScript(ObjectReference reference, ManagedObject* existing);
    void setScriptByClass(ManagedClass* managedClass, ManagedObject* existing);
    void copyScriptFrom(ScriptComponent& other);
    // Drops the managed instance and the record (before the assemblies are reloaded); takes no lock.
    void releaseScript();
    // Binds the class (or the asset's class) and creates the managed instance unless one is given; false
    // when nothing was bound.
    bool bindScript(ManagedClass* managedClass, ManagedObject* existing, ScriptAsset* asset);
    void rebindScript(ManagedClass* managedClass, ManagedObject* existing);

    // ---- queries ----
    ManagedClass* scriptClass() const;
    int32_t scriptType() const;
    void scriptName(String& out) const;
    void scriptDisplayName(String& out) const;
    ScriptMethodHandle findMethod(const char* name) const;
    bool handlesMessage(int32_t messageId) const;
    ManagedObject* instance() const;
    // The instance exists and its wrapper still points at this component.
    bool isInstanceBound() const;
    const ScriptMethodHandle& eventMethod(int32_t index) const;
    bool hasEvent(int32_t index) const { return !eventMethod(index).isEmpty(); }
    ScriptClassRecord* getClassRecord() const { return classRecord; }

    // ---- running script methods ----
    // Runs the method on the instance with validation; true when no exception was thrown.
    bool invokeEvent(const ScriptMethodHandle& method);
    // Runs the event's method when it exists and the owner is active in the hierarchy.
    void invokeEventIfOwnerActive(int32_t index);
    bool invokeMethodByName(const char* name);
    void callAwake();
    void runStartIfPending();

    // ---- activation and the frame ----
    // The entity flags of the messages whose senders look at them first: the animator's move and IK
    // messages, for a bound instance whose class has their methods.
    uint32_t getEntityFlags() const override;
    void awake(int32_t mode) override { updateActiveState(mode); }
    void updateActiveState(int32_t changeFlags);
    void onDeactivate(int32_t mode) override;
    // Joining and leaving the lists, with the enable and disable events.
    void addToManagers();
    void removeFromManagers();
    void registerInUpdateLists();
    // The image-rendered event joins the camera of the owner entity, with the flags of its method's two
    // image-effect attributes. (The audio module offers no script filters yet: there is no filter bypass
    // to clear here.)
    void registerCameraAndAudio();
    void update() override;
    void postUpdate() override;
    void onFixedStep() override { fixedUpdate(); }
    void fixedUpdate();
    // The per-camera call of the world's render callback list: start when pending, then the queued-render
    // event (nothing without a managed instance).
    void renderRegistryCallback();
    void notifyShutdown();
    bool notifyUnload();

    // ---- coroutines (ScriptCoroutine.cpp) ----
    // Each returns the record or null; the ForScript forms also hand out the managed coroutine object.
    ScriptCoroutine* startCoroutineByName(const char* methodName, ManagedObject* argument);
    ManagedObject* startCoroutineByNameForScript(const char* methodName, ManagedObject* argument);
    ManagedObject* startCoroutineFromObject(ManagedObject* enumerator);
    void stopCoroutineByName(const char* methodName);
    void stopCoroutineByEnumerator(ManagedObject* enumerator);
    void stopCoroutine(ScriptCoroutine* record);
    void stopAllCoroutines();
    size_t getCoroutineCount() const;

    // ---- the layout flag (1 on construction; read by the immediate-mode GUI) ----
    bool getLayoutFlag() const { return layoutFlag != 0; }
    void setLayoutFlag(bool value) { layoutFlag = value ? 1 : 0; }

    // ---- the object operations ----
    void reset() override;
    const char* getName() const override;
    void setName(const char* text) override;

    VIREO_DECLARE_OBJECT_TRANSFERS();

    ObjectReference script;
    String ownName;
    ScriptClassRecord* classRecord = nullptr;
    // The record's method table, cached while bound.
    const ScriptMethodHandle* methods = nullptr;
    size_t methodCount = 0;
    // The component's coroutine records, newest first.
    ListNode coroutines;
    UpdateListNode updateNode;
    UpdateListNode fixedStepNode;
    UpdateListNode postUpdateNode;
    RenderCallbackNode renderCallbackNode;
    bool awakeDone = false;
    bool startDone = false;
    bool shutdownNotified = false;
    uint8_t layoutFlag = 1;
    // The immediate-mode GUI's records of this component (made and freed by the GUI, which lies above the
    // bridge): its place in the GUI's owner list while it is an owner, and its control id list.
    GuiOwnerNode* guiOwner = nullptr;
    ControlIdList* controlIdList = nullptr;

private:
    void onEnable() override { addToManagers(); }
    void onDisable() override { removeFromManagers(); }
    void dropInstance();
    void missingScriptWarning();
};

// A component created for an existing managed object: reset, the post-reset operation, awake in mode 4.
void initializeCreatedScriptComponent(ScriptComponent* component);
// The usable asset of a class, or null (reported).
ScriptAsset* findUsableScriptAssetForClass(ManagedClass* managedClass);
// The delayed start call.
void runScriptStartDelayed(Object* component, void* userData);
// The render callback list's call of a script component (renderRegistryCallback).
void runScriptRenderCallback(EnableableComponent& component);
// The camera's image callback of a script component: start when pending, then the image-rendered event
// with the wrappers of the source and the destination (null: the back buffer), exceptions reported against
// the component.
void runScriptCameraImageEvent(Component* component, Object* source, Object* destination);

// The camera is above the bridge, so the bindings install these (null uninstalls): addImageCallback
// registers the component's camera image callback with the camera of the component's entity, with the two
// image-effect flags (false, nothing registered, when the entity has no camera); removeImageCallback takes
// it back (nothing without a camera). Until they are installed no script component reaches a camera.
struct ScriptCameraImageHooks {
    bool (*addImageCallback)(ScriptComponent& component, bool producesLowRange, bool opaqueStage);
    void (*removeImageCallback)(ScriptComponent& component);
};
void setScriptCameraImageHooks(const ScriptCameraImageHooks* hooks);

// The script form of the 2D physics' contact data (message parameters of kind
// kMessageParameterPhysics2DContact): installed by the script bindings, which sit above the 2D physics.
// Until one is installed such messages do not reach scripts (reported).
using Physics2DContactScriptConverter = ManagedObject* (*)(uintptr_t contactData);
void setPhysics2DContactScriptConverter(Physics2DContactScriptConverter converter);
// The same for the 3D physics' contact reports (kMessageParameterPhysicsContact), read with their side.
using PhysicsContactScriptConverter = ManagedObject* (*)(uintptr_t contactData);
void setPhysicsContactScriptConverter(PhysicsContactScriptConverter converter);
// The immediate-mode GUI is above the bridge too, so it installs these (null uninstalls): join makes a
// component whose class defines the GUI method an owner (once it joins the update lists), leave takes it
// out of the owner list, and release frees the component's GUI records (destruction).
struct ScriptGuiOwnerHooks {
    void (*join)(ScriptComponent& component);
    void (*leave)(ScriptComponent& component);
    void (*release)(ScriptComponent& component);
};
void setScriptGuiOwnerHooks(const ScriptGuiOwnerHooks* hooks);

// The fallback message handler of class 114 and its query.
int handleScriptComponentMessage(Object* component, int messageId, MessageData* data);
bool scriptComponentHandlesMessage(Object* component, int messageId, MessageData* data);
// Installs the shell's script component services (world/components/ScriptComponentServices.h).
void installScriptComponentServices();
// The script manager's release before a reload.
void releaseScriptComponentScript(Object* component);
// The script side's release of a run-time script component that nothing refers to, before the
// unused-object collection deletes it with the rest: its coroutines stop and its managed instance lets go
// of it while the component still lives. Anything but a script component is left alone.
void releaseUnreferencedScriptComponent(Object* component);
// The wrapper of a stored reference for the script-object serializer (see the source for loading threads).
ScriptWrapper* getScriptWrapperForStoredReference(int32_t instanceId, uint32_t transferFlags);

// The stored field names and the texts of the reports.
inline constexpr char kScriptComponentScriptField[] = "script";
inline constexpr char kScriptComponentNameField[] = "ownName";
inline constexpr char kScriptComponentScriptTypeName[] = "ObjectReference<ScriptAsset>";
inline constexpr char kMissingScriptMessage[] = "The script of this component is missing or cannot be loaded";

Object* produceScriptComponent(MemoryLabel label, ObjectCreationMode mode);
// Registers class 114 (class 8 first when it is missing).
void registerScriptComponentClass();
// The class's init callback: the message fallback, and the component's services for the shell.
void initializeScriptComponentClass();
// The class callbacks of class 114: registration, init and clean-up.
void registerScriptComponentCallbacks();

} // namespace vireo
