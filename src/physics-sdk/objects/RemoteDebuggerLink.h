#pragma once
// What the object layer tells the remote debugger: objects announced, withdrawn and put under each other,
// and typed parameter reports, each with the API object's address as its identity and a one-bit group
// word. Every operation does nothing while no debugger is connected, when the group word has no bit in
// common with the link's group mask, or when there is no output stream. The object layer reaches the link
// through objectDebuggerLink(); by default that is the services' debugger connection.
//
// The tool's side comes back as its picked object and drag target (what it sent last), and connection and
// group-mask changes reach the listeners (the SDK root's). The tool names objects by their link ids, the
// low 32 bits of an identity (debuggerLinkId): a picked id is compared with the ids of known objects and
// never turned back into an address.

#include "physics-sdk/foundation/SdkMath.h"
#include "physics-sdk/foundation/debugger/RemoteDebuggerConnection.h"

#include <atomic>
#include <cstdint>

namespace vireo::physicssdk {

class RemoteDebuggerConnection;
class RemoteDebuggerLink;

namespace debuggerlink_detail {
// The link installed by installObjectDebuggerLink (null for none) and the link over the services'
// connection. Declared here so that objectDebuggerLink inlines at every report of the object layer.
extern std::atomic<RemoteDebuggerLink*> g_installedLink;
extern RemoteDebuggerLink& g_connectionLink;
} // namespace debuggerlink_detail

// The 32-bit id by which the tool knows an identity.
uint32_t debuggerLinkId(const void* identity);

// What the link tells about the debugger's connection, in this order of the interface.
class DebuggerConnectionListener {
public:
    virtual void onConnected() = 0;
    virtual void onDisconnected() = 0;
    // Before and after the link's group mask changes.
    virtual void onModeChanging(uint32_t oldMask, uint32_t newMask) = 0;
    virtual void onModeChanged(uint32_t oldMask, uint32_t newMask) = 0;

protected:
    ~DebuggerConnectionListener() = default;
};

// The most listeners a link keeps; a further one is refused with code 4.
inline constexpr uint32_t kDebuggerLinkListenerLimit = 4;

// One named bit of a flags parameter.
struct DebuggerFlagName {
    uint32_t value;
    const char* name;
};

class RemoteDebuggerLink {
public:
    virtual ~RemoteDebuggerLink() = default;
    // The connection check and the per-value reports return at once, with no call, from the connection's
    // link while no connection has streams (the common case, met by every checked setter); otherwise they
    // go to the link's own operation below.
    bool isConnected() const { return !isIdleConnectionLink() && isConnectedNow(); }
    virtual void createObject(const void* identity, uint32_t typeCode, const char* className,
                              uint32_t group) = 0;
    virtual void removeObject(const void* identity, uint32_t group) = 0;
    virtual void attachObject(const void* parent, const void* child, uint32_t group) = 0;
    virtual void detachObject(const void* parent, const void* child, uint32_t group) = 0;
    void sendFloat(const float* value, const void* identity, bool initial, const char* name, uint32_t group) {
        if (!isIdleConnectionLink()) {
            reportFloat(value, identity, initial, name, group);
        }
    }
    void sendInteger(const int32_t* value, const void* identity, bool initial, const char* name,
                     uint32_t group) {
        if (!isIdleConnectionLink()) {
            reportInteger(value, identity, initial, name, group);
        }
    }
    void sendBool(const bool* value, const void* identity, bool initial, const char* name, uint32_t group) {
        if (!isIdleConnectionLink()) {
            reportBool(value, identity, initial, name, group);
        }
    }
    void sendVector(const Vector3* value, const void* identity, bool initial, const char* name,
                    uint32_t group) {
        if (!isIdleConnectionLink()) {
            reportVector(value, identity, initial, name, group);
        }
    }
    void sendMatrix(const Matrix3x3* value, const void* identity, bool initial, const char* name,
                    uint32_t group) {
        if (!isIdleConnectionLink()) {
            reportMatrix(value, identity, initial, name, group);
        }
    }
    void sendPose(const Matrix3x4* value, const void* identity, bool initial, const char* name,
                  uint32_t group) {
        if (!isIdleConnectionLink()) {
            reportPose(value, identity, initial, name, group);
        }
    }
    void sendString(const char* text, const void* identity, bool initial, const char* name, uint32_t group) {
        if (!isIdleConnectionLink()) {
            reportString(text, identity, initial, name, group);
        }
    }
    // The buffer's first 32-bit word is its total size in bytes.
    void sendBuffer(const void* buffer, const void* identity, bool initial, const char* name,
                    uint32_t group) {
        if (!isIdleConnectionLink()) {
            reportBuffer(buffer, identity, initial, name, group);
        }
    }
    void sendFourFloats(const float* values, const void* identity, bool initial, const char* name,
                        uint32_t group) {
        if (!isIdleConnectionLink()) {
            reportFourFloats(values, identity, initial, name, group);
        }
    }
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
    // Tells the listeners before and after the mask changes.
    virtual void setGroupMask(uint32_t mask) = 0;
    // The end of a frame: everything sent so far goes out to the tool.
    virtual void commitFrame() = 0;
    // The frame mark while connected: kind 9, then the 32-bit values 4 (its size) and 1.
    virtual void sendFrameMark() = 0;
    // The tool's picked object as a link id, 0 for none, and its drag target: what the tool sent last
    // (both outside input: the target may be any float, NaN included). The pick reads the tool's pending
    // commands first.
    virtual uint32_t getPickedObject() = 0;
    virtual void getDragTarget(Vector3& out) const = 0;
    // A listener added twice is kept once; removing one that is not listed does nothing.
    virtual void addListener(DebuggerConnectionListener* listener) = 0;
    virtual void removeListener(DebuggerConnectionListener* listener) = 0;

protected:
    virtual bool isConnectedNow() const = 0;
    virtual void reportFloat(const float* value, const void* identity, bool initial, const char* name,
                             uint32_t group) = 0;
    virtual void reportInteger(const int32_t* value, const void* identity, bool initial, const char* name,
                               uint32_t group) = 0;
    virtual void reportBool(const bool* value, const void* identity, bool initial, const char* name,
                            uint32_t group) = 0;
    virtual void reportVector(const Vector3* value, const void* identity, bool initial, const char* name,
                              uint32_t group) = 0;
    virtual void reportMatrix(const Matrix3x3* value, const void* identity, bool initial, const char* name,
                              uint32_t group) = 0;
    virtual void reportPose(const Matrix3x4* value, const void* identity, bool initial, const char* name,
                            uint32_t group) = 0;
    virtual void reportString(const char* text, const void* identity, bool initial, const char* name,
                              uint32_t group) = 0;
    virtual void reportBuffer(const void* buffer, const void* identity, bool initial, const char* name,
                              uint32_t group) = 0;
    virtual void reportFourFloats(const float* values, const void* identity, bool initial, const char* name,
                                  uint32_t group) = 0;

private:
    bool isIdleConnectionLink() const {
        return this == &debuggerlink_detail::g_connectionLink && !anyDebuggerConnectionHasStreams();
    }
};

// The link the object layer reports to: the one installed by installObjectDebuggerLink, else a link over
// the services' debugger connection (never connected while there are no services). Never null.
inline RemoteDebuggerLink* objectDebuggerLink() {
    RemoteDebuggerLink* link = debuggerlink_detail::g_installedLink.load(std::memory_order_acquire);
    return link != nullptr ? link : &debuggerlink_detail::g_connectionLink;
}
// Replaces the link (null puts the connection's back); used by tools that record the reports.
void installObjectDebuggerLink(RemoteDebuggerLink* link);

} // namespace vireo::physicssdk
