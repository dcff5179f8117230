/*
 * Turns the object layer's reports into records on the services' debugger connection. A report
 * goes from the header's inline send wrapper to an override here, where sendable yields the
 * connection or null and identities shrink to 32-bit ids. The connection is not cached: current
 * asks the services for it anew each time. In the other direction the connection calls the single
 * link object, which relays connection and mask changes to its small listener table. An installed
 * replacement link, held in a global at the end, takes precedence over this one.
 */
#include "physics-sdk/objects/RemoteDebuggerLink.h"

#include "physics-sdk/foundation/PhysicsErrors.h"
#include "physics-sdk/foundation/PhysicsServices.h"
#include "physics-sdk/foundation/debugger/RemoteDebuggerConnection.h"

#include <atomic>

namespace vireo::physicssdk {
namespace {

// The object layer's link over the services' debugger connection; nothing is sent while there are no
// services, no connection or the group word has no bit in the mask. It listens to the connection for its
// own listeners.
class ConnectionDebuggerLink final : public RemoteDebuggerLink, public RemoteDebuggerListener {
public:
    bool isConnectedNow() const override {
        // The cheap stream test comes first and spares the services lookup. It names no particular
        // connection, so passing it is not enough and the services' own connection is still asked.
        if (!anyDebuggerConnectionHasStreams()) {
            return false;
        }
        const RemoteDebuggerConnection* connection = current();
        return connection != nullptr && connection->isConnected();
    }
    void createObject(const void* identity, uint32_t typeCode, const char* className,
                      uint32_t group) override {
        if (RemoteDebuggerConnection* connection = sendable(group)) {
            // The type code is narrowed to 8 bits, so codes have to stay within 0 to 255: 77
            // arrives as 77, but 333 would arrive as 77 too.
            connection->sendCreateObject(debuggerLinkId(identity), static_cast<uint8_t>(typeCode), className,
                                         group);
        }
    }
    void removeObject(const void* identity, uint32_t group) override {
        if (RemoteDebuggerConnection* connection = sendable(group)) {
            // Uses the same pair kind as detachObject; the 0 in place of a child id marks the
            // removal of the object itself.
            connection->sendPair(kDebuggerPairSecond, debuggerLinkId(identity), 0, group);
        }
    }
    void attachObject(const void* parent, const void* child, uint32_t group) override {
        if (RemoteDebuggerConnection* connection = sendable(group)) {
            connection->sendPair(kDebuggerPairFirst, debuggerLinkId(parent), debuggerLinkId(child), group);
        }
    }
    void detachObject(const void* parent, const void* child, uint32_t group) override {
        if (RemoteDebuggerConnection* connection = sendable(group)) {
            connection->sendPair(kDebuggerPairSecond, debuggerLinkId(parent), debuggerLinkId(child), group);
        }
    }
    void reportFloat(const float* value, const void* identity, bool initial, const char* name,
                     uint32_t group) override {
        // The header's wrapper only filters out the idle case. The connected state and the group
        // mask are tested here, and the other report overrides follow the same pattern.
        if (RemoteDebuggerConnection* connection = sendable(group)) {
            connection->sendPropertyFloat(debuggerLinkId(identity), value, initial, name, group);
        }
    }
    void reportInteger(const int32_t* value, const void* identity, bool initial, const char* name,
                       uint32_t group) override {
        if (RemoteDebuggerConnection* connection = sendable(group)) {
            connection->sendPropertyInt(debuggerLinkId(identity), value, initial, name, group);
        }
    }
    void reportBool(const bool* value, const void* identity, bool initial, const char* name,
                    uint32_t group) override {
        if (RemoteDebuggerConnection* connection = sendable(group)) {
            connection->sendPropertyBool(debuggerLinkId(identity), value, initial, name, group);
        }
    }
    void reportVector(const Vector3* value, const void* identity, bool initial, const char* name,
                      uint32_t group) override {
        if (RemoteDebuggerConnection* connection = sendable(group)) {
            connection->sendPropertyVector3(debuggerLinkId(identity), value, initial, name, group);
        }
    }
    void reportMatrix(const Matrix3x3* value, const void* identity, bool initial, const char* name,
                      uint32_t group) override {
        if (RemoteDebuggerConnection* connection = sendable(group)) {
            connection->sendPropertyMatrix3x3(debuggerLinkId(identity), value, initial, name, group);
        }
    }
    void sendActorFrame(const void* actor, const void* boundsIdentity, const Matrix3x4& pose,
                        const Vector3& linearVelocity, const Vector3& angularVelocity,
                        const Vector3& centreOfMass, const Vector3& boundsCentre,
                        const Vector3& boundsExtents, uint32_t group) override {
        if (RemoteDebuggerConnection* connection = sendable(group)) {
            // The five vectors travel as one unnamed array, so their order is their only meaning:
            // velocities first, then the centre of mass, then the bounds centre and half extents.
            const Vector3 points[5] = {linearVelocity, angularVelocity, centreOfMass, boundsCentre,
                                       boundsExtents};
            connection->sendObjectState(debuggerLinkId(actor), debuggerLinkId(boundsIdentity), pose, points,
                                        group);
        }
    }
    void reportPose(const Matrix3x4* value, const void* identity, bool initial, const char* name,
                    uint32_t group) override {
        if (RemoteDebuggerConnection* connection = sendable(group)) {
            connection->sendPropertyMatrix3x4(debuggerLinkId(identity), value, initial, name, group);
        }
    }
    void reportString(const char* text, const void* identity, bool initial, const char* name,
                      uint32_t group) override {
        if (RemoteDebuggerConnection* connection = sendable(group)) {
            // A null text is replaced here, so the connection is never handed a null string.
            connection->sendPropertyText(debuggerLinkId(identity), text != nullptr ? text : "", initial, name,
                                         group);
        }
    }
    void reportBuffer(const void* buffer, const void* identity, bool initial, const char* name,
                      uint32_t group) override {
        if (RemoteDebuggerConnection* connection = sendable(group)) {
            connection->sendPropertyBlock(debuggerLinkId(identity), buffer, initial, name, group);
        }
    }
    void reportFourFloats(const float* values, const void* identity, bool initial, const char* name,
                          uint32_t group) override {
        if (RemoteDebuggerConnection* connection = sendable(group)) {
            // The caller has to supply at least four readable floats; they are copied in order
            // into a quaternion merely to use its record type, with no normalising.
            const Quaternion four{values[0], values[1], values[2], values[3]};
            connection->sendPropertyQuaternion(debuggerLinkId(identity), &four, initial, name, group);
        }
    }
    void declareFlagNames(const char*, const void*, const DebuggerFlagName*, uint32_t, uint32_t) override {
        // The connection has no record for flag names; the flags themselves are sent as integers.
    }
    uint32_t getGroupMask() const override {
        const RemoteDebuggerConnection* connection = current();
        // Without a connection every group reads as enabled. That lets nothing through, since
        // sendable refuses a missing connection before it looks at the mask.
        return connection != nullptr ? connection->getEventMask() : 0xFFFFFFFFu;
    }
    void setGroupMask(uint32_t mask) override {
        // The mask lives in the connection, not in this link: with no connection the call is
        // dropped and nothing is remembered for later.
        if (RemoteDebuggerConnection* connection = current()) {
            connection->setEventMask(mask);
        }
    }
    void commitFrame() override {
        if (RemoteDebuggerConnection* connection = current();
            connection != nullptr && connection->isConnected()) {
            connection->flushOutput();
        }
    }
    void sendFrameMark() override {
        if (RemoteDebuggerConnection* connection = current()) {
            connection->sendStart(kDebuggerEveryGroup);
        }
    }
    uint32_t getPickedObject() override {
        RemoteDebuggerConnection* connection = current();
        if (connection == nullptr || !connection->isConnected()) {
            return 0;
        }
        // A command cut short closes the link: its pick then counts no more.
        if (!connection->processInput() || !connection->isConnected()) {
            return 0;
        }
        // Read only after the pending input has been processed, so the value reflects the tool's
        // latest commands.
        return connection->getLastRequestValue();
    }
    void getDragTarget(Vector3& out) const override {
        const RemoteDebuggerConnection* connection = current();
        // Processes no input itself, unlike getPickedObject; a caller that wants both should ask
        // for the pick first. Without a connection the target is the origin.
        out = connection != nullptr ? connection->getLastPosition() : Vector3{0.0f, 0.0f, 0.0f};
    }
    void addListener(DebuggerConnectionListener* listener) override {
        // The duplicate search runs before the limit check, so adding a listed listener again to a
        // full table returns quietly, while a new fifth one is reported as an error and not
        // stored.
        for (uint32_t i = 0; i < m_listenerCount; ++i) {
            if (m_listeners[i] == listener) {
                return;
            }
        }
        if (m_listenerCount == kDebuggerLinkListenerLimit) {
            reportPhysicsError(kPhysicsErrorInternal, __FILE__, __LINE__, nullptr,
                               "RemoteDebuggerLink::addListener: the link keeps at most %u listeners",
                               kDebuggerLinkListenerLimit);
            return;
        }
        m_listeners[m_listenerCount++] = listener;
        // Listed once with the connection of the moment, whatever was listed before.
        if (RemoteDebuggerConnection* connection = current()) {
            // One entry with the connection serves the whole table, because the callbacks below
            // pass each event on to every listed listener. Adding without removing first could
            // list this link twice.
            connection->removeListener(this);
            connection->addListener(this);
        }
    }
    void removeListener(DebuggerConnectionListener* listener) override {
        for (uint32_t i = 0; i < m_listenerCount; ++i) {
            if (m_listeners[i] == listener) {
                // The last entry fills the gap, so the order can change: removing A from A, B, C
                // leaves C, B. When the removed entry is itself the last, it is copied onto itself
                // and then cleared by the next line.
                m_listeners[i] = m_listeners[--m_listenerCount];
                m_listeners[m_listenerCount] = nullptr;
                break;
            }
        }
        // The link stays listed with the connection until its last listener is gone. This also
        // runs when the listener was not found, which is harmless with an empty table.
        if (RemoteDebuggerConnection* connection = current(); connection != nullptr && m_listenerCount == 0) {
            connection->removeListener(this);
        }
    }

    // ---- the connection's listener ----
    void connected() override {
        // Listeners are told in table order, which need not be the order in which they were added
        // once one has been removed.
        for (uint32_t i = 0; i < m_listenerCount; ++i) {
            m_listeners[i]->onConnected();
        }
    }
    void disconnected() override {
        for (uint32_t i = 0; i < m_listenerCount; ++i) {
            m_listeners[i]->onDisconnected();
        }
    }
    void maskAboutToChange(uint32_t oldMask, uint32_t newMask) override {
        // Runs while the old mask is still in force; maskChanged follows with the same pair of
        // values once the new one applies.
        for (uint32_t i = 0; i < m_listenerCount; ++i) {
            m_listeners[i]->onModeChanging(oldMask, newMask);
        }
    }
    void maskChanged(uint32_t oldMask, uint32_t newMask) override {
        for (uint32_t i = 0; i < m_listenerCount; ++i) {
            m_listeners[i]->onModeChanged(oldMask, newMask);
        }
    }

private:
    // The frame mark goes out under any mask with a bit set.
    static constexpr uint32_t kDebuggerEveryGroup = 0xFFFFFFFFu;

    static RemoteDebuggerConnection* current() {
        // Null either when there are no services or when they have no debugger connection, so
        // every caller has to test the result.
        PhysicsServices* services = findPhysicsServices();
        return services != nullptr ? services->getDebuggerLink() : nullptr;
    }
    // Null, at once while no connection has streams (no debugger attached: the common case, asked before
    // every report of every checked setter).
    static RemoteDebuggerConnection* sendable(uint32_t group) {
        if (!anyDebuggerConnectionHasStreams()) {
            return nullptr;
        }
        RemoteDebuggerConnection* connection = current();
        // One shared bit is enough. With mask 6, group 2 gives 2 and is sent, while group 1 gives
        // 0 and is not; a group word of 0 is never sent. The null test has to stay first, since
        // the other two use the connection.
        if (connection == nullptr || !connection->isConnected() ||
            (connection->getEventMask() & group) == 0) {
            return nullptr;
        }
        return connection;
    }

    // The first m_listenerCount entries are in use, without gaps, and the rest are null. The table
    // does not own the listeners, so each has to be removed before it is destroyed.
    DebuggerConnectionListener* m_listeners[kDebuggerLinkListenerLimit] = {};
    uint32_t m_listenerCount = 0;
};

ConnectionDebuggerLink g_connectionDebuggerLink;

} // namespace

// Null means that no replacement is installed, and objectDebuggerLink then falls back to the
// reference below.
std::atomic<RemoteDebuggerLink*> debuggerlink_detail::g_installedLink{nullptr};
// The header's idle check compares a link's address with this one, so the shortcut applies to this
// object alone and an installed link receives every report.
RemoteDebuggerLink& debuggerlink_detail::g_connectionLink = g_connectionDebuggerLink;

uint32_t debuggerLinkId(const void* identity) {
    // Keeps the low 32 bits: the address 0x00007F12345678A0 becomes 0x345678A0.
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(identity));
}

void RemoteDebuggerLink::sendObjectRef(const void* object, const void* identity, bool initial,
                                       const char* name, uint32_t group) {
    // The cast to signed keeps the bit pattern, so an id of 0x80000010 travels as -2147483632 and
    // the reader has to take it as unsigned again. The id is a local whose address is passed on,
    // so a link has to read it before returning.
    const int32_t id = object != nullptr ? static_cast<int32_t>(debuggerLinkId(object)) : 0;
    sendInteger(&id, identity, initial, name, group);
}

void installObjectDebuggerLink(RemoteDebuggerLink* link) {
    // The release store pairs with the acquire load in objectDebuggerLink: a thread that sees the
    // new pointer also sees the link fully built. Only the pointer is kept, so the caller still
    // owns the link and has to keep it alive while reports may reach it.
    debuggerlink_detail::g_installedLink.store(link, std::memory_order_release);
}

} // namespace vireo::physicssdk
