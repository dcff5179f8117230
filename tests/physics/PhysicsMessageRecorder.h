#pragma once
// A component that records every 3D physics message its entity receives (triggers, collisions, joint
// breaks) with what the message carried, copied at delivery (the contact reports do not outlive their
// dispatch). It asks for every collision message through its entity flags, so that the bodies and static
// colliders of its entity have their contacts reported. PhysicsTestWorld registers it.

#include "core/objects/ClassRegistry.h"
#include "physics/Collider.h"
#include "physics/PhysicsReports.h"
#include "world/PhysicsMessages.h"
#include "world/entities/Component.h"
#include "world/entities/ComponentMessages.h"

#include <functional>
#include <vector>

namespace vireo {

struct PhysicsRecordedMessage {
    int messageId = -1;
    Entity* receiver = nullptr;
    // Trigger messages: the collider the message carried.
    Collider* collider = nullptr;
    // Collision messages: the side the report was read with, the other party's body and first collider,
    // the report's events, and its points' colliders (this side's first) and points.
    uint8_t side = 0;
    RigidBody* otherBody = nullptr;
    Collider* otherCollider = nullptr;
    uint32_t events = 0;
    std::vector<ContactSample> points;
    Vector3 relativeVelocity{0.0f, 0.0f, 0.0f};
    // Joint break messages: the force.
    float force = 0.0f;
};

class PhysicsMessageRecorder : public Component {
public:
    static constexpr int32_t kClassId = 218;
    PhysicsMessageRecorder(MemoryLabel label, ObjectCreationMode mode) : Component(label, mode) {}
    int32_t getClassId() const override { return kClassId; }
    uint32_t getEntityFlags() const override {
        return kEntityFlagReceivesContactStay | kEntityFlagReceivesContactStartEnd;
    }

    static std::vector<PhysicsRecordedMessage>& log() {
        static std::vector<PhysicsRecordedMessage> messages;
        return messages;
    }
    // Runs inside every delivery (after recording), when set.
    static std::function<void(PhysicsMessageRecorder&, const PhysicsRecordedMessage&)>& onMessage() {
        static std::function<void(PhysicsMessageRecorder&, const PhysicsRecordedMessage&)> hook;
        return hook;
    }
    static int handle(Object* component, int messageId, MessageData* data) {
        auto* recorder = static_cast<PhysicsMessageRecorder*>(component);
        PhysicsRecordedMessage message;
        message.messageId = messageId;
        message.receiver = recorder->getEntity();
        if (data != nullptr && data->type == kMessageParameterPhysicsContact) {
            const auto* report = reinterpret_cast<const ContactReport*>(data->value);
            const int other = 1 - report->side;
            message.side = report->side;
            message.otherBody = report->bodies[other];
            message.otherCollider = report->firstColliders[other];
            message.events = report->events;
            message.points.assign(report->points.begin(), report->points.end());
            message.relativeVelocity = report->relativeVelocity;
        } else if (data != nullptr && data->type == kMessageParameterPhysicsCollider) {
            message.collider = static_cast<Collider*>(data->getObject());
        } else if (data != nullptr && data->type == kMessageParameterFloat) {
            message.force = data->getFloat();
        }
        log().push_back(message);
        if (onMessage()) {
            onMessage()(*recorder, message);
        }
        return 1;
    }
};

inline void registerPhysicsMessageRecorderClass() {
    addClassRecord(
        PhysicsMessageRecorder::kClassId, Component::kClassId, "PhysicsMessageRecorder",
        static_cast<int32_t>(sizeof(PhysicsMessageRecorder)),
        [](MemoryLabel label, ObjectCreationMode mode) -> Object* {
            return VIREO_NEW(PhysicsMessageRecorder, label, label, mode);
        },
        false);
}

inline void registerPhysicsMessageRecorderHandlers() {
    for (const MessageIdentifier* message :
         {&kTriggerEnterMessage, &kTriggerExitMessage, &kTriggerStayMessage, &kCollisionEnterMessage,
          &kCollisionExitMessage, &kCollisionStayMessage, &kJointBreakMessage}) {
        registerMessageHandler(PhysicsMessageRecorder::kClassId, *message, PhysicsMessageRecorder::handle,
                               kMessageParameterNone);
    }
}

} // namespace vireo
