#pragma once
// The call of an animation event's script method: when a clip's playhead passes an event, the method of the
// event's name runs on every script component of the animated entity, in component order, with at most one
// argument taken from the event (its float, int, string or object parameter, the event itself, or the int
// for an enumeration). The method cannot destroy objects immediately while it runs; one that returns an
// enumerator runs on as a coroutine of its script component. The event's managed wrapper (when the method
// takes the event) lives only for the call.

#include <cstdint>

namespace vireo {

class AnimationState;
class Component;
class ScriptArgumentList;
class ScriptComponent;
struct AnimationEvent;
struct ManagedObject;
struct ScriptMethodHandle;

// The managed class scripts receive an event as; its first field holds the event's address.
inline constexpr char kAnimationEventScriptClassName[] = "AnimationEvent";

// False, and nothing called, when the component's entity is missing or inactive in the hierarchy;
// otherwise invokes the event on each of its script components and returns true.
bool fireAnimationEvent(AnimationEvent& event, AnimationState* state, Component& component);
// False when the script has no instance or no method of the event's name (silent). A method whose
// parameters take no event value is reported and gives true, as does a call that ran.
bool invokeAnimationEventMethod(AnimationEvent& event, ScriptComponent& script, AnimationState* state);
// Adds the argument the method's one parameter asks for (none for no parameter); false for more than one
// parameter or a type that takes no event value. A managed event made for the call is returned in
// eventWrapper (null otherwise).
bool addAnimationEventArgument(ScriptArgumentList& arguments, AnimationEvent& event,
                               const ScriptMethodHandle& method, ManagedObject*& eventWrapper);

} // namespace vireo
