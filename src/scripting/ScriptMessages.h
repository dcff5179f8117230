#pragma once
// Scripts addressing each other by method name: messages sent to every script of an entity (and of its
// children or parents), delayed calls of one script's method, and the destruction of engine objects from
// scripts. A script component's script instance is its wrapper; its methods are found by name among the
// instance methods of the instance's class and its bases.

#include "scripting/ManagedObjects.h"

#include <cstdint>

namespace vireo {

class Component;
class Entity;
class Object;

// The delayed-call flag word of a delayed script call.
inline constexpr uint32_t kScriptDelayedCallFlags = 3;
// The smallest repeat rate accepted besides 0 (no repetition).
inline constexpr float kMinimumScriptRepeatRate = 0.00001f;

// Each returns true when at least one script method received the message.
bool sendMessage(Entity* entity, const char* name, ManagedObject* argument);
bool broadcastMessage(Entity* entity, const char* name, ManagedObject* argument);
bool sendMessageUpwards(Entity* entity, const char* name, ManagedObject* argument);
bool sendMessageByString(Entity* entity, const String& name, ManagedObject* argument);
bool broadcastMessageByString(Entity* entity, const String& name, ManagedObject* argument);
bool sendMessageUpwardsByString(Entity* entity, const String& name, ManagedObject* argument);

// Runs the component's parameterless method of that name after delay, then every repeatRate seconds when
// it is not 0. A repeat rate that is neither 0 nor above kMinimumScriptRepeatRate raises the engine
// exception (called from scripts only).
void invokeScriptMethodLater(Component* component, ManagedStringRef methodName, float delay,
                             float repeatRate);
// The delayed call: the component's parameterless method named by nameText, when it still has its script.
void invokeScriptMethodCallback(Object* component, void* nameText);
void releaseRuntimeText(void* text);
void cancelScriptMethodCalls(Component* component, ManagedStringRef methodName);
void cancelAllScriptMethodCalls(Component* component);
bool isInvokingScriptMethod(Component* component, ManagedStringRef methodName);
bool isInvokingAnyScriptMethod(Component* component);
// Byte-wise equality of two NUL-terminated texts.
bool runtimeTextEquals(const char* a, const char* b);

// Destroys the object after delay through the delayed-call manager (also with delay 0); with no delay an
// enableable component, or every enableable component of an entity and of its direct children, is
// disabled at once. Refused with a report while the game is not running.
void destroyObjectFromScript(int32_t instanceId, float delay);
// Disables every enableable component of the entity.
void disableEnableableComponents(Entity* entity);
// The object of the id when it derives from the enableable component class / the entity class.
Object* resolveEnableableComponent(int32_t instanceId);
Object* resolveEntity(int32_t instanceId);

} // namespace vireo
