#include "scripting/ScriptMessages.h"

#include "core/containers/DynamicArray.h"
#include "core/log/Log.h"
#include "core/objects/ClassRegistry.h"
#include "core/objects/InstanceIds.h"
#include "core/objects/ObjectReference.h"
#include "scripting/ManagedExceptions.h"
#include "scripting/ManagedInvocation.h"
#include "scripting/ScriptWrappers.h"
#include "world/DelayedCallManager.h"
#include "world/EnableableComponent.h"
#include "world/Transform.h"
#include "world/components/ScriptComponentServices.h"
#include "world/entities/Entity.h"
#include "world/entities/ManagerTable.h"

#include <cstring>

namespace vireo {

namespace {

constexpr int32_t kScriptMessagesEnableableClassId = 8;

ManagedObject* scriptMessagesInstance(Object* component) {
    if (component == nullptr || component->getClassIdBits() != kScriptComponentClassId) {
        return nullptr;
    }
    return asManagedObject(component->getScriptWrapper());
}

// The instance method of that name in the instance's class or its bases.
ScriptMethodHandle scriptMessagesFindMethod(ManagedObject* instance, const char* name, uint32_t extraFlags) {
    ScriptMethodHandle handle = g_emptyScriptMethodHandle;
    findMethodInClassChain(handle, managedObjectClass(instance), name,
                           kMethodFilterInstanceOnly | extraFlags);
    return handle;
}

// The argument goes to a method that takes one parameter; a method without parameters gets none.
void scriptMessagesCall(Object* component, ManagedObject* instance, const ScriptMethodHandle& method,
                        ManagedObject* argument) {
    ScriptInvocationWithArguments call(method);
    call.target = instance;
    call.contextInstanceId = component->getInstanceId();
    if (managedMethodParameterCount(method.method) == 1) {
        call.arguments.addManagedObject(argument);
    }
    call.invokeNoArgs();
}

Entity* scriptMessagesResolveEntity(int32_t instanceId) {
    if (instanceId == 0) {
        return nullptr;
    }
    Object* object = findObjectByInstanceId(instanceId);
    if (object == nullptr) {
        object = loadPersistentObject(instanceId);
    }
    return object != nullptr && isDerivedFrom(object->getClassIdBits(), Entity::kClassId)
               ? static_cast<Entity*>(object)
               : nullptr;
}

Transform* scriptMessagesTransform(Entity* entity) {
    Component* transform = entity->getTransform();
    return transform != nullptr && isDerivedFrom(transform->getClassIdBits(), Transform::kClassId)
               ? static_cast<Transform*>(transform)
               : nullptr;
}

int32_t scriptMessagesComponentId(Component* component) {
    return component != nullptr ? component->getInstanceId() : 0;
}

// The method name of a delayed call as the runtime's text; null for a null name.
char* scriptMessagesNameText(ManagedStringRef methodName) {
    return methodName.string != nullptr ? getManagedRuntimeApi().stringToUtf8(methodName.string) : nullptr;
}

bool scriptMessagesNameMatches(void* userData, void* predicateData) {
    return runtimeTextEquals(static_cast<const char*>(userData), static_cast<const char*>(predicateData));
}

void scriptMessagesDisable(Object* object) {
    if (object != nullptr && isDerivedFrom(object->getClassIdBits(), kScriptMessagesEnableableClassId)) {
        static_cast<EnableableComponent*>(object)->setEnabled(false);
    }
}

} // namespace

// ---- messages -------------------------------------------------------------------------------------------

bool sendMessage(Entity* entity, const char* name, ManagedObject* argument) {
    if (entity == nullptr || name == nullptr || !entity->isActiveInHierarchy()) {
        return false;
    }
    const int32_t entityId = entity->getInstanceId();
    bool received = false;
    // The count is read on every step: a script may add or remove components.
    for (size_t i = 0; i < entity->getComponentCount(); ++i) {
        Component* component = entity->getComponentAt(i);
        ManagedObject* instance = scriptMessagesInstance(component);
        if (instance == nullptr) {
            continue;
        }
        const ScriptMethodHandle method = scriptMessagesFindMethod(instance, name, 0);
        if (method.isEmpty()) {
            continue;
        }
        scriptMessagesCall(component, instance, method, argument);
        received = true;
        if (findObjectByInstanceId(entityId) == nullptr) {
            // The script destroyed the entity: its component list is gone.
            return true;
        }
    }
    return received;
}

bool broadcastMessage(Entity* entity, const char* name, ManagedObject* argument) {
    if (entity == nullptr) {
        return false;
    }
    const int32_t entityId = entity->getInstanceId();
    bool received = sendMessage(entity, name, argument);
    entity = scriptMessagesResolveEntity(entityId);
    Transform* transform = entity != nullptr ? scriptMessagesTransform(entity) : nullptr;
    if (transform == nullptr) {
        return received;
    }
    // The children's ids are taken first: the scripts may change the hierarchy.
    DynamicArray<int32_t> childIds(kMemLabelTemp);
    for (size_t i = 0; i < transform->getChildCount(); ++i) {
        Transform* child = transform->getChild(i);
        Entity* owner = child != nullptr ? child->getEntity() : nullptr;
        childIds.pushBack(owner != nullptr ? owner->getInstanceId() : 0);
    }
    for (int32_t childId : childIds) {
        if (Entity* child = scriptMessagesResolveEntity(childId); child != nullptr) {
            received |= broadcastMessage(child, name, argument);
        }
    }
    return received;
}

bool sendMessageUpwards(Entity* entity, const char* name, ManagedObject* argument) {
    if (entity == nullptr) {
        return false;
    }
    const int32_t entityId = entity->getInstanceId();
    bool received = sendMessage(entity, name, argument);
    entity = scriptMessagesResolveEntity(entityId);
    Transform* transform = entity != nullptr ? scriptMessagesTransform(entity) : nullptr;
    while (transform != nullptr) {
        Transform* parent = transform->getParent();
        if (parent == nullptr) {
            break;
        }
        const int32_t parentId = parent->getInstanceId();
        Entity* owner = parent->getEntity();
        if (owner != nullptr) {
            received |= sendMessage(owner, name, argument);
        }
        // The parent may have been destroyed by its scripts.
        Object* again = findObjectByInstanceId(parentId);
        transform = again != nullptr ? static_cast<Transform*>(again) : nullptr;
    }
    return received;
}

bool sendMessageByString(Entity* entity, const String& name, ManagedObject* argument) {
    return sendMessage(entity, name.c_str(), argument);
}

bool broadcastMessageByString(Entity* entity, const String& name, ManagedObject* argument) {
    return broadcastMessage(entity, name.c_str(), argument);
}

bool sendMessageUpwardsByString(Entity* entity, const String& name, ManagedObject* argument) {
    return sendMessageUpwards(entity, name.c_str(), argument);
}

// ---- delayed calls --------------------------------------------------------------------------------------

void invokeScriptMethodLater(Component* component, ManagedStringRef methodName, float delay,
                             float repeatRate) {
    char* text = scriptMessagesNameText(methodName);
    // Written so that a rate that is not a number is refused too.
    if (!(repeatRate > kMinimumScriptRepeatRate || repeatRate == 0.0f)) {
        releaseRuntimeText(text);
        raiseEngineException("The repeat rate of a delayed method call must be 0 or greater than %g",
                             static_cast<double>(kMinimumScriptRepeatRate));
    }
    if (text == nullptr) {
        return;
    }
    addDelayedCall(invokeScriptMethodCallback, scriptMessagesComponentId(component), delay, text, repeatRate,
                   releaseRuntimeText, kScriptDelayedCallFlags);
}

void invokeScriptMethodCallback(Object* component, void* nameText) {
    ManagedObject* instance = scriptMessagesInstance(component);
    if (instance == nullptr || nameText == nullptr) {
        return;
    }
    const ScriptMethodHandle method =
        scriptMessagesFindMethod(instance, static_cast<const char*>(nameText), kMethodFilterNoParameters);
    if (!method.isEmpty()) {
        scriptMessagesCall(component, instance, method, nullptr);
    }
}

void releaseRuntimeText(void* text) {
    if (text != nullptr) {
        getManagedRuntimeApi().freeText(text);
    }
}

void cancelScriptMethodCalls(Component* component, ManagedStringRef methodName) {
    char* text = scriptMessagesNameText(methodName);
    if (text == nullptr) {
        return;
    }
    cancelDelayedCalls(getDelayedCallManager(), scriptMessagesComponentId(component),
                       invokeScriptMethodCallback, scriptMessagesNameMatches, text);
    releaseRuntimeText(text);
}

void cancelAllScriptMethodCalls(Component* component) {
    cancelDelayedCalls(getDelayedCallManager(), scriptMessagesComponentId(component),
                       invokeScriptMethodCallback, nullptr, nullptr);
}

bool isInvokingScriptMethod(Component* component, ManagedStringRef methodName) {
    char* text = scriptMessagesNameText(methodName);
    if (text == nullptr) {
        return false;
    }
    const bool pending = hasDelayedCall(getDelayedCallManager(), scriptMessagesComponentId(component),
                                        invokeScriptMethodCallback, scriptMessagesNameMatches, text);
    releaseRuntimeText(text);
    return pending;
}

bool isInvokingAnyScriptMethod(Component* component) {
    return hasDelayedCall(getDelayedCallManager(), scriptMessagesComponentId(component),
                          invokeScriptMethodCallback, nullptr, nullptr);
}

bool runtimeTextEquals(const char* a, const char* b) {
    if (a == nullptr || b == nullptr) {
        return a == b;
    }
    return std::strcmp(a, b) == 0;
}

// ---- destruction ----------------------------------------------------------------------------------------

void destroyObjectFromScript(int32_t instanceId, float delay) {
    if (!isGameRunning()) {
        VIREO_REPORT("Objects can be destroyed from scripts only while the game is running", kDiagnosticError,
                     instanceId);
        return;
    }
    Object* object = ObjectReference::resolve(instanceId);
    if (object == nullptr) {
        return;
    }
    if (!(delay > 0.0f)) {
        scriptMessagesDisable(object);
        if (isDerivedFrom(object->getClassIdBits(), Entity::kClassId)) {
            Entity* entity = static_cast<Entity*>(object);
            disableEnableableComponents(entity);
            if (Transform* transform = scriptMessagesTransform(entity); transform != nullptr) {
                for (size_t i = 0; i < transform->getChildCount(); ++i) {
                    Transform* child = transform->getChild(i);
                    if (Entity* owner = child != nullptr ? child->getEntity() : nullptr; owner != nullptr) {
                        disableEnableableComponents(owner);
                    }
                }
            }
        }
    }
    scheduleDestroyObject(object, delay);
}

void disableEnableableComponents(Entity* entity) {
    if (entity == nullptr) {
        return;
    }
    for (size_t i = 0; i < entity->getComponentCount(); ++i) {
        scriptMessagesDisable(entity->getComponentAt(i));
    }
}

Object* resolveEnableableComponent(int32_t instanceId) {
    return ObjectReference::resolveChecked(instanceId, kScriptMessagesEnableableClassId);
}

Object* resolveEntity(int32_t instanceId) {
    return ObjectReference::resolveChecked(instanceId, Entity::kClassId);
}

} // namespace vireo
