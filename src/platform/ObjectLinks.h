#pragma once
// Two-way links between objects that notify each other. Every owner keeps an ObjectLinkArray; a link
// to another owner has a reciprocal link in that owner's array, whose index it keeps as its back index,
// so either side can remove both in constant time. A link to an ObjectLinkHandle has back index -1; the
// handle keeps its owner and the link's index.

#include "core/containers/DynamicArray.h"

#include <cstdint>

namespace vireo {

class Object;
struct MessageIdentifier;
struct MessageData;
struct ObjectLinkArray;
class ObjectLinkHandle;

// Back index of a link to a handle.
inline constexpr int32_t kObjectLinkToHandle = -1;

struct ObjectLink {
    void* target; // an ObjectLinkArray (a peer) or an ObjectLinkHandle (back index -1)
    int32_t backIndex;
};

struct ObjectLinkArray {
    explicit ObjectLinkArray(Object* owningObject = nullptr) : owner(owningObject) {}
    ~ObjectLinkArray();
    ObjectLinkArray(const ObjectLinkArray&) = delete;
    ObjectLinkArray& operator=(const ObjectLinkArray&) = delete;

    Object* owner; // the object messages are sent to
    DynamicArray<ObjectLink> links;
};

class ObjectLinkHandle {
public:
    ObjectLinkHandle() = default;
    ~ObjectLinkHandle() { detach(); }
    ObjectLinkHandle(const ObjectLinkHandle&) = delete;
    ObjectLinkHandle& operator=(const ObjectLinkHandle&) = delete;

    // Detaches first when attached; then appends (this, -1) to the owner's links.
    void attach(ObjectLinkArray& owner);
    // Removes its link (the owner's last link moves into the hole); nothing when not attached.
    void detach();

    ObjectLinkArray* owner = nullptr;
    int32_t index = -1;
};

// Appends a link to b in a's array and the reciprocal one in b's.
void linkObjects(ObjectLinkArray& a, ObjectLinkArray& b);
// Handles are detached and peers lose their reciprocal links; then the array is emptied and freed.
void clearObjectLinks(ObjectLinkArray& owner);
// From the last link to the first, the message goes to each peer's object (when its class takes it).
// Handles stand for no object and get nothing.
void notifyLinkedObjects(ObjectLinkArray& owner, const MessageIdentifier& message, MessageData* data);

} // namespace vireo
