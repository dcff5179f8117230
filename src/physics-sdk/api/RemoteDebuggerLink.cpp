#include "physics-sdk/api/RemoteDebuggerLink.h"

#include "physics-sdk/foundation/PhysicsErrors.h"
#include "physics-sdk/foundation/PhysicsServices.h"
#include "physics-sdk/foundation/debugger/RemoteDebuggerConnection.h"

#include <atomic>

namespace vireo::physicssdk {
namespace {

// The connection's object ids are 32-bit words: an identity's low word names it there.
uint32_t debugLinkObjectId(const void* identity) {
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(identity));
}

// The object layer's link over the services' debugger connection; nothing is sent while there are no
// services, no connection or the group word has no bit in the mask.
class ConnectionDebuggerLink final : public RemoteDebuggerLink {
public:
    bool isConnected() const override {
        const RemoteDebuggerConnection* connection = current();
        return connection != nullptr && connection->isConnected();
    }
    void createObject(const void* identity, uint32_t typeCode, const char* className,
                      uint32_t group) override {
        if (RemoteDebuggerConnection* connection = sendable(group)) {
            connection->sendCreateObject(debugLinkObjectId(identity), static_cast<uint8_t>(typeCode),
                                         className, group);
        }
    }
    void removeObject(const void* identity, uint32_t group) override {
        if (RemoteDebuggerConnection* connection = sendable(group)) {
            connection->sendPair(kDebuggerPairSecond, debugLinkObjectId(identity), 0, group);
        }
    }
    void attachObject(const void* parent, const void* child, uint32_t group) override {
        if (RemoteDebuggerConnection* connection = sendable(group)) {
            connection->sendPair(kDebuggerPairFirst, debugLinkObjectId(parent), debugLinkObjectId(child),
                                 group);
        }
    }
    void detachObject(const void* parent, const void* child, uint32_t group) override {
        if (RemoteDebuggerConnection* connection = sendable(group)) {
            connection->sendPair(kDebuggerPairSecond, debugLinkObjectId(parent), debugLinkObjectId(child),
                                 group);
        }
    }
    void sendFloat(const float* value, const void* identity, bool initial, const char* name,
                   uint32_t group) override {
        if (RemoteDebuggerConnection* connection = sendable(group)) {
            connection->sendPropertyFloat(debugLinkObjectId(identity), value, initial, name, group);
        }
    }
    void sendInteger(const int32_t* value, const void* identity, bool initial, const char* name,
                     uint32_t group) override {
        if (RemoteDebuggerConnection* connection = sendable(group)) {
            connection->sendPropertyInt(debugLinkObjectId(identity), value, initial, name, group);
        }
    }
    void sendBool(const bool* value, const void* identity, bool initial, const char* name,
                  uint32_t group) override {
        if (RemoteDebuggerConnection* connection = sendable(group)) {
            connection->sendPropertyBool(debugLinkObjectId(identity), value, initial, name, group);
        }
    }
    void sendVector(const Vector3* value, const void* identity, bool initial, const char* name,
                    uint32_t group) override {
        if (RemoteDebuggerConnection* connection = sendable(group)) {
            connection->sendPropertyVector3(debugLinkObjectId(identity), value, initial, name, group);
        }
    }
    void sendMatrix(const Matrix3x3* value, const void* identity, bool initial, const char* name,
                    uint32_t group) override {
        if (RemoteDebuggerConnection* connection = sendable(group)) {
            connection->sendPropertyMatrix3x3(debugLinkObjectId(identity), value, initial, name, group);
        }
    }
    void sendActorFrame(const void* actor, const void* boundsIdentity, const Matrix3x4& pose,
                        const Vector3& linearVelocity, const Vector3& angularVelocity,
                        const Vector3& centreOfMass, const Vector3& boundsCentre,
                        const Vector3& boundsExtents, uint32_t group) override {
        if (RemoteDebuggerConnection* connection = sendable(group)) {
            const Vector3 points[5] = {linearVelocity, angularVelocity, centreOfMass, boundsCentre,
                                       boundsExtents};
            connection->sendObjectState(debugLinkObjectId(actor), debugLinkObjectId(boundsIdentity), pose,
                                        points, group);
        }
    }
    void sendPose(const Matrix3x4* value, const void* identity, bool initial, const char* name,
                  uint32_t group) override {
        if (RemoteDebuggerConnection* connection = sendable(group)) {
            connection->sendPropertyMatrix3x4(debugLinkObjectId(identity), value, initial, name, group);
        }
    }
    void sendString(const char* text, const void* identity, bool initial, const char* name,
                    uint32_t group) override {
        if (RemoteDebuggerConnection* connection = sendable(group)) {
            connection->sendPropertyText(debugLinkObjectId(identity), text != nullptr ? text : "", initial,
                                         name, group);
        }
    }
    void sendBuffer(const void* buffer, const void* identity, bool initial, const char* name,
                    uint32_t group) override {
        if (RemoteDebuggerConnection* connection = sendable(group)) {
            connection->sendPropertyBlock(debugLinkObjectId(identity), buffer, initial, name, group);
        }
    }
    void sendFourFloats(const float* values, const void* identity, bool initial, const char* name,
                        uint32_t group) override {
        if (RemoteDebuggerConnection* connection = sendable(group)) {
            const Quaternion four{values[0], values[1], values[2], values[3]};
            connection->sendPropertyQuaternion(debugLinkObjectId(identity), &four, initial, name, group);
        }
    }
    void declareFlagNames(const char*, const void*, const DebuggerFlagName*, uint32_t, uint32_t) override {
        // The connection has no record for flag names; the flags themselves are sent as integers.
    }
    uint32_t getGroupMask() const override {
        const RemoteDebuggerConnection* connection = current();
        return connection != nullptr ? connection->getEventMask() : 0xFFFFFFFFu;
    }
    void setGroupMask(uint32_t mask) override {
        if (RemoteDebuggerConnection* connection = current()) {
            connection->setEventMask(mask);
        }
    }

private:
    static RemoteDebuggerConnection* current() {
        PhysicsServices* services = findPhysicsServices();
        return services != nullptr ? services->getDebuggerLink() : nullptr;
    }
    static RemoteDebuggerConnection* sendable(uint32_t group) {
        RemoteDebuggerConnection* connection = current();
        if (connection == nullptr || !connection->isConnected() ||
            (connection->getEventMask() & group) == 0) {
            return nullptr;
        }
        return connection;
    }
};

ConnectionDebuggerLink g_connectionDebuggerLink;
std::atomic<RemoteDebuggerLink*> g_installedDebuggerLink{nullptr};

} // namespace

void RemoteDebuggerLink::sendObjectRef(const void* object, const void* identity, bool initial,
                                       const char* name, uint32_t group) {
    const int32_t id = object != nullptr ? static_cast<int32_t>(debugLinkObjectId(object)) : 0;
    sendInteger(&id, identity, initial, name, group);
}

RemoteDebuggerLink* objectDebuggerLink() {
    RemoteDebuggerLink* link = g_installedDebuggerLink.load(std::memory_order_acquire);
    return link != nullptr ? link : &g_connectionDebuggerLink;
}

void installObjectDebuggerLink(RemoteDebuggerLink* link) {
    g_installedDebuggerLink.store(link, std::memory_order_release);
}

} // namespace vireo::physicssdk
