#pragma once
// MotionAsset: the abstract base of playable animation assets (the clip is its one concrete descendant).
// It keeps the objects that derived state from the motion in a user list, so that a change of its data or
// its destruction reaches them: users link a list of their own both ways (controllers) or attach a one-way
// link; the motion sends kMotionChangedMessage to each user, last user first, and a user may leave the list
// while it handles the message. Destruction detaches every user. The base stores nothing of its own.

#include "world/entities/ComponentMessages.h"
#include "world/entities/NamedAsset.h"
#include "world/entities/UserList.h"

#include <cstdint>

namespace vireo {

extern const MessageIdentifier kMotionChangedMessage;

class MotionAsset : public NamedAsset {
public:
    static constexpr int32_t kClassId = 207;
    static constexpr char kClassName[] = "Motion";

    MotionAsset(MemoryLabel label, ObjectCreationMode mode);
    // Detaches every user (no message is sent here: a descendant that wants its users told does so first).
    ~MotionAsset() override;
    int32_t getClassId() const override { return kClassId; }

    // Links another user list and the motion's both ways.
    virtual void linkUserList(UserList& other) { UserList::linkBothWays(users, other); }
    // Sends kMotionChangedMessage to every user, last first; the count is read again after each delivery.
    void notifyUsers() { users.notifyUsers(kMotionChangedMessage); }

    UserList users;
};

void registerMotionAssetClass();

} // namespace vireo
