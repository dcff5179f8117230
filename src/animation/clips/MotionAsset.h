#pragma once
// MotionAsset: the abstract base of playable animation assets (the clip is its one concrete descendant).
// It keeps the objects that derived state from the motion, so that a change of its data or its destruction
// reaches them: the motion sends kMotionChangedMessage to each user, last user first, and a user may leave
// the list while it handles the message. The base stores nothing of its own.

#include "core/containers/DynamicArray.h"
#include "world/entities/ComponentMessages.h"
#include "world/entities/NamedAsset.h"

#include <cstdint>

namespace vireo {

extern const MessageIdentifier kMotionChangedMessage;

class MotionAsset : public NamedAsset {
public:
    static constexpr int32_t kClassId = 207;
    static constexpr char kClassName[] = "Motion";

    MotionAsset(MemoryLabel label, ObjectCreationMode mode);
    // Forgets every user (no message is sent here: a descendant that wants its users told does so first).
    ~MotionAsset() override;
    int32_t getClassId() const override { return kClassId; }

    // A user is told of changes until it leaves; adding a present user does nothing.
    void addUser(Object* user);
    void removeUser(Object* user);
    size_t getUserCount() const { return users.size(); }
    // Sends kMotionChangedMessage to every user, last first; the count is read again after each delivery.
    void notifyUsers();

private:
    DynamicArray<Object*> users;
};

void registerMotionAssetClass();

} // namespace vireo
