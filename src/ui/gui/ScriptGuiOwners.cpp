// Script components as GUI owners, and the GUI's calls into the engine script's GUI runtime.

#include "ui/gui/ScriptGuiOwners.h"

#include "core/memory/MemoryManager.h"
#include "scripting/ManagedInvocation.h"
#include "scripting/ManagedObjects.h"
#include "scripting/ScriptClassHandles.h"
#include "scripting/ScriptClassRecord.h"
#include "scripting/ScriptComponent.h"
#include "scripting/ScriptMethods.h"
#include "ui/fonts/FontAsset.h"
#include "ui/gui/ImmediateGuiState.h"
#include "world/components/ScriptComponentServices.h"

namespace vireo {

namespace {

// Connects script components to the GUI dispatcher and routes the GUI's calls to the script
// runtime. Joining gives a component a list node whose callbacks lead back to it; for each event
// the dispatcher then reaches runScriptComponentGui, which wraps the component's GUI method in
// clip and owner brackets and in the runtime's begin and end calls. Exceptions are held back from
// logging until the runtime has said whether they are its exit exception, which is a normal way to
// leave. installScriptGuiOwners must run before any of this takes effect.
ScriptInvocationWithArguments scriptGuiRuntimeCall(const char* method) {
    return ScriptInvocationWithArguments(kEngineScriptAssemblyName, kEngineScriptNamespace,
                                         kGuiRuntimeClassName, method);
}

// Runs a prepared call quietly; the exception it threw, or null.
ManagedObject* scriptGuiRun(ScriptInvocationWithArguments& call) {
    // A missing method gives null, the same answer as a call that ran without throwing.
    if (call.method.isEmpty()) {
        return nullptr;
    }
    call.logExceptions = false;
    ManagedObject* exception = nullptr;
    call.invoke(&exception);
    return exception;
}

// A missing test method, or one that throws itself, gives false, so the exception is then treated
// as a real error and logged.
bool scriptGuiIsExitException(ManagedObject* exception) {
    ScriptInvocationWithArguments call = scriptGuiRuntimeCall(kGuiExitTestMethodName);
    call.arguments.addManagedObject(exception);
    if (call.method.isEmpty()) {
        return false;
    }
    call.logExceptions = false;
    ManagedObject* thrown = nullptr;
    return call.invokeReturningBool(&thrown) && thrown == nullptr;
}

void scriptGuiResetForEvent() {
    ScriptInvocationWithArguments call = scriptGuiRuntimeCall(kGuiResetMethodName);
    scriptGuiRun(call);
}

bool scriptGuiRunWindow(uint32_t function, int32_t id, uint32_t skin, uint8_t option, float width,
                        float height, uint32_t style) {
    ScriptInvocationWithArguments call = scriptGuiRuntimeCall(kGuiWindowMethodName);
    // A zero handle is passed as a null object. The arguments are positional and must keep the
    // order the script method expects.
    call.arguments.addManagedObject(function != 0 ? gcHandleTarget(function) : nullptr);
    call.arguments.addInt(id);
    call.arguments.addManagedObject(skin != 0 ? gcHandleTarget(skin) : nullptr);
    call.arguments.addInt(option);
    call.arguments.addFloat(width);
    call.arguments.addFloat(height);
    call.arguments.addManagedObject(style != 0 ? gcHandleTarget(style) : nullptr);
    ManagedObject* exception = scriptGuiRun(call);
    // The exit exception counts as a normal end, so the window still answers true.
    if (exception != nullptr && !scriptGuiIsExitException(exception)) {
        logManagedException(exception, 0, nullptr);
        return false;
    }
    return true;
}

// The untyped owner is the component pointer that scriptGuiJoin stored, which is what makes the
// casts in these callbacks valid.
bool scriptGuiRunOwner(void* owner, int32_t layoutFlag, int32_t mode) {
    return runScriptComponentGui(*static_cast<ScriptComponent*>(owner), layoutFlag, mode);
}

ControlIdList* scriptGuiOwnerIdList(void* owner) {
    return getScriptComponentControlIdList(*static_cast<ScriptComponent*>(owner));
}

bool scriptGuiTakesLayoutPass(void* owner) {
    return static_cast<ScriptComponent*>(owner)->getLayoutFlag();
}

// The list runs through the node itself, so it must be unlinked before it is deleted. The id list
// stays, and a component that joins again gets the same one. Does nothing if the component never
// joined.
void scriptGuiLeave(ScriptComponent& component) {
    if (component.guiOwner != nullptr) {
        component.guiOwner->link.unlink();
        VIREO_DELETE(component.guiOwner, kMemLabelFont);
        component.guiOwner = nullptr;
    }
}

void scriptGuiJoin(ScriptComponent& component) {
    GuiEventDispatcher* dispatcher = getGuiEventDispatcher();
    if (dispatcher == nullptr) {
        return;
    }
    if (component.guiOwner == nullptr) {
        component.guiOwner = VIREO_NEW(GuiOwnerNode, kMemLabelFont);
        component.guiOwner->owner = &component;
        component.guiOwner->run = scriptGuiRunOwner;
        component.guiOwner->idList = scriptGuiOwnerIdList;
        component.guiOwner->takesLayoutPass = scriptGuiTakesLayoutPass;
    }
    // addOwner would move a linked node to the end, so joining twice must not reach it; the owner
    // keeps its place among equal depths.
    if (!component.guiOwner->link.isLinked()) {
        dispatcher->addOwner(*component.guiOwner);
    }
}

// Unlike leaving, this also frees the id list.
void scriptGuiRelease(ScriptComponent& component) {
    scriptGuiLeave(component);
    if (component.controlIdList != nullptr) {
        VIREO_DELETE(component.controlIdList, kMemLabelFont);
        component.controlIdList = nullptr;
    }
}

void scriptGuiReleaseHandle(uint32_t handle) {
    freeGcHandle(handle);
}

} // namespace

// Created on first use, so this does not return null, and the component keeps ownership until
// scriptGuiRelease.
ControlIdList* getScriptComponentControlIdList(ScriptComponent& component) {
    if (component.controlIdList == nullptr) {
        component.controlIdList = VIREO_NEW(ControlIdList, kMemLabelFont);
    }
    return component.controlIdList;
}

bool runScriptComponentGui(ScriptComponent& component, int32_t layoutFlag, int32_t mode) {
    ImmediateGuiState* state = getImmediateGuiState();
    if (state == nullptr || !component.isInstanceBound() || !component.hasEvent(kScriptEventDrawGui)) {
        return false;
    }
    // Everything needed from the component is fetched before script code runs.
    const int32_t instanceId = component.getInstanceId();
    ManagedObject* instance = component.instance();
    const ScriptMethodHandle method = component.eventMethod(kScriptEventDrawGui);
    // The brackets nest: the clips open first and close last, with the owner's state inside them.
    state->clips.beginEvent(*state->currentEvent);
    state->beginOwner(getScriptComponentControlIdList(component));
    ScriptInvocationWithArguments begin = scriptGuiRuntimeCall(kGuiBeginMethodName);
    begin.arguments.addInt(mode);
    begin.arguments.addInt(instanceId);
    begin.arguments.addInt(layoutFlag);
    scriptGuiRun(begin);
    ScriptInvocation call(method);
    call.target = instance;
    call.contextInstanceId = instanceId;
    // The exception is kept quiet here because leaving through the exit exception must not show up
    // as an error.
    call.logExceptions = false;
    ManagedObject* exception = nullptr;
    call.run(&exception);
    // Only locals from here on: the script may have destroyed the component.
    InputEvent& event = *state->currentEvent;
    if (exception != nullptr) {
        const bool exit = scriptGuiIsExitException(exception);
        // The regions the method left are dropped; the event gets its absolute pointer back so that the
        // owners after this one do not see it in this owner's local coordinates.
        state->clips.resize(0);
        event.position = state->clips.absolutePointer;
        // Worked out again from absolute positions: a pointer now at (100, 50) and last at (90,
        // 50) gives a delta of (10, 0).
        event.delta = Vector2{state->clips.absolutePointer.x - state->clips.lastAbsolutePointer.x,
                              state->clips.absolutePointer.y - state->clips.lastAbsolutePointer.y};
        // Still needed after a throw, to balance the nesting count and free the pending name and
        // tooltips. The runtime's end method is not called on this path.
        state->endOwner();
        if (!exit) {
            logManagedException(exception, instanceId, nullptr);
        }
        return false;
    }
    ScriptInvocationWithArguments end = scriptGuiRuntimeCall(kGuiEndMethodName);
    end.arguments.addInt(layoutFlag);
    scriptGuiRun(end);
    state->endOwner();
    state->clips.endEvent(event);
    // Reads the shared record rather than a result of the script, so a use marked by anything
    // before this point, the runtime's end call included, is reported.
    return state->currentEvent->kind == kGuiEventUsed;
}

void installScriptGuiOwners() {
    // Static because the hooks are handed over by address and have to outlive this call.
    static const ScriptGuiOwnerHooks ownerHooks{scriptGuiJoin, scriptGuiLeave, scriptGuiRelease};
    setScriptGuiOwnerHooks(&ownerHooks);
    // Starts from the installed set so that hooks set by other parts, such as the cursor lock
    // test, are kept.
    GuiRuntimeHooks hooks = getGuiRuntimeHooks();
    hooks.resetForEvent = scriptGuiResetForEvent;
    hooks.runWindow = scriptGuiRunWindow;
    hooks.releaseHandle = scriptGuiReleaseHandle;
    setGuiRuntimeHooks(hooks);
}

} // namespace vireo
