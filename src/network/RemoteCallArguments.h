#pragma once
// The arguments of script remote calls: checking script values against the remote method's parameters and
// encoding them on the sending side; finding the method on the receiving side, decoding the values from
// the call's bits and invoking it through the managed runtime.
//
// Kinds of parameters (by the runtime's element type code): bool, int, float, string, the engine's player,
// replica id, Vector3 and Quaternion values, single-dimension arrays of those or of bytes, and a last
// parameter of the call-information type that is never sent but filled by the receiver. Values travel as
// the state stream writes them without a previous state; an array as its int32 count, then its elements'
// raw bytes, except string arrays, whose elements travel as strings one after another.
#include "network/ReplicaId.h"

#include <cstdint>

namespace vireo {

class BitStream;
class Component;
class Entity;
struct ManagedClass;
struct ManagedObject;
struct ScriptMethodHandle;

// Script-side names of the network value types and of the remote-call attribute (engine namespace); the
// call-information type is named by the script bridge (scripting/ScriptClassRecord.h).
inline constexpr char kNetPlayerClassName[] = "NetPlayer";
inline constexpr char kNetViewIdClassName[] = "NetViewId";
inline constexpr char kRemoteCallAttributeClassName[] = "RemoteCallAttribute";

// What the receiver knows of a call: the sender's player id (-1 when the sender is not a player), the
// replica the call addressed, and the call's time in seconds.
struct RemoteCallContext {
    int32_t senderPlayerId = -1;
    ReplicaId replicaId;
    double timestamp = 0.0;
};

// The call information as scripts receive it.
struct RemoteCallInfoValue {
    double timestamp;
    int32_t sender;
    ReplicaId replicaId;
};
static_assert(sizeof(RemoteCallInfoValue) == 24, "the script side's call-information layout");

// 1 with the method and its script's class when the script component's class has a method of that name
// marked as a remote call; 0 when it has no such method; -1 with a report when the component is not a
// script component, has no script instance, or the method is not marked.
int32_t findRemoteMethod(Component* component, const char* name, ScriptMethodHandle* method,
                         ManagedClass** scriptClass);

// Checks the arguments against the method on every script component of the entity that has it, and writes
// them for the first. False, with a report and nothing written, when no script component has the method,
// an argument does not match, or a value cannot travel.
bool encodeCallArguments(Entity& entity, const char* name, BitStream& stream, ManagedObject* const* arguments,
                         int32_t argumentCount);

// Decodes the arguments from the stream's read position for the first script component of the entity
// that has the method and invokes it there; a component whose decoding or invocation fails passes the call
// to the next one that has the method. False, with a report, when none took it; malformed (when given) is
// then set when the call itself was at fault (no script has it, it is not a remote call, or its arguments
// fit no script's method) rather than a method that ran and threw.
bool invokeRemoteMethod(Entity& entity, const char* name, BitStream& stream, const RemoteCallContext& context,
                        bool* malformed = nullptr);

} // namespace vireo
