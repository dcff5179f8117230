#pragma once
// What the object layer tells the remote debugger: objects announced, withdrawn and put under each other,
// and typed parameter reports, each with the API object's address as its identity and a one-bit group
// word. Every operation does nothing while no debugger is connected, when the group word has no bit in
// common with the link's group mask, or when there is no output stream. The object layer reaches the link
// through objectDebuggerLink(); by default that is the services' debugger connection.

#include "physics-sdk/foundation/SdkMath.h"

#include <cstdint>

namespace vireo::physicssdk {

class RemoteDebuggerConnection;

// One named bit of a flags parameter.
struct DebuggerFlagName {
    uint32_t value;
    const char* name;
};

class RemoteDebuggerLink {
public:
    virtual ~RemoteDebuggerLink() = default;
    virtual bool isConnected() const = 0;
    virtual void createObject(const void* identity, uint32_t typeCode, const char* className,
                              uint32_t group) = 0;
    virtual void removeObject(const void* identity, uint32_t group) = 0;
    virtual void attachObject(const void* parent, const void* child, uint32_t group) = 0;
    virtual void detachObject(const void* parent, const void* child, uint32_t group) = 0;
    virtual void sendFloat(const float* value, const void* identity, bool initial, const char* name,
                           uint32_t group) = 0;
    virtual void sendInteger(const int32_t* value, const void* identity, bool initial, const char* name,
                             uint32_t group) = 0;
    virtual void sendBool(const bool* value, const void* identity, bool initial, const char* name,
                          uint32_t group) = 0;
    virtual void sendVector(const Vector3* value, const void* identity, bool initial, const char* name,
                            uint32_t group) = 0;
    virtual void sendMatrix(const Matrix3x3* value, const void* identity, bool initial, const char* name,
                            uint32_t group) = 0;
    virtual void sendPose(const Matrix3x4* value, const void* identity, bool initial, const char* name,
                          uint32_t group) = 0;
    virtual void sendString(const char* text, const void* identity, bool initial, const char* name,
                            uint32_t group) = 0;
    // The buffer's first 32-bit word is its total size in bytes.
    virtual void sendBuffer(const void* buffer, const void* identity, bool initial, const char* name,
                            uint32_t group) = 0;
    virtual void sendFourFloats(const float* values, const void* identity, bool initial, const char* name,
                                uint32_t group) = 0;
    virtual void declareFlagNames(const char* name, const void* identity, const DebuggerFlagName* pairs,
                                  uint32_t count, uint32_t group) = 0;
    // A reference to another object (null for none), sent as that object's link id in an integer.
    virtual void sendObjectRef(const void* object, const void* identity, bool initial, const char* name,
                               uint32_t group);
    // One combined per-step record of an actor: the identity of its first shape's bounds child, its pose,
    // linear and angular velocity, centre of mass, and that shape's bounds centre and half extents.
    virtual void sendActorFrame(const void* actor, const void* boundsIdentity, const Matrix3x4& pose,
                                const Vector3& linearVelocity, const Vector3& angularVelocity,
                                const Vector3& centreOfMass, const Vector3& boundsCentre,
                                const Vector3& boundsExtents, uint32_t group) = 0;
    virtual uint32_t getGroupMask() const = 0;
    virtual void setGroupMask(uint32_t mask) = 0;
};

// The link the object layer reports to: the one installed by installObjectDebuggerLink, else a link over
// the services' debugger connection (never connected while there are no services). Never null.
RemoteDebuggerLink* objectDebuggerLink();
// Replaces the link (null puts the connection's back); used by tools that record the reports.
void installObjectDebuggerLink(RemoteDebuggerLink* link);

} // namespace vireo::physicssdk
