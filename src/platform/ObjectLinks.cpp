/*
 * Keeps two-way links consistent by index: each stored back index must name the place where the
 * other end really stands. Removal therefore fills the hole with the last link and corrects that
 * link's partner, so link order is not kept. Clearing works from the end, and notification walks
 * the same arrays backwards.
 */
#include "platform/ObjectLinks.h"

#include "world/entities/ComponentMessages.h"

namespace vireo {

namespace {

// Removes the link at index by moving the last link into the hole and pointing the moved link's other end
// at its new place.
void objectLinksRemoveAt(ObjectLinkArray& owner, int32_t index) {
    DynamicArray<ObjectLink>& links = owner.links;
    const auto last = static_cast<int32_t>(links.size()) - 1;
    if (index < 0 || index > last) {
        return;
    }
    // With links A, B, C, removing index 0 gives C, B, and C's other end now stores 0 instead of
    // 2. The last link itself needs no move.
    if (index != last) {
        const ObjectLink moved = links[static_cast<size_t>(last)];
        links[static_cast<size_t>(index)] = moved;
        if (moved.backIndex == kObjectLinkToHandle) {
            static_cast<ObjectLinkHandle*>(moved.target)->index = index;
        } else {
            auto* peer = static_cast<ObjectLinkArray*>(moved.target);
            peer->links[static_cast<size_t>(moved.backIndex)].backIndex = index;
        }
    }
    links.popBack();
}

} // namespace

ObjectLinkArray::~ObjectLinkArray() {
    clearObjectLinks(*this);
}

void ObjectLinkHandle::attach(ObjectLinkArray& newOwner) {
    // A handle stores one owner and one index, so an older link must go before both are
    // overwritten.
    detach();
    owner = &newOwner;
    index = static_cast<int32_t>(newOwner.links.size());
    newOwner.links.push_back(ObjectLink{this, kObjectLinkToHandle});
}

void ObjectLinkHandle::detach() {
    if (owner == nullptr) {
        return;
    }
    objectLinksRemoveAt(*owner, index);
    owner = nullptr;
    index = -1;
}

void linkObjects(ObjectLinkArray& a, ObjectLinkArray& b) {
    // Both places are worked out before either append, since each link stores the other's index.
    const auto indexInA = static_cast<int32_t>(a.links.size());
    // Linking an owner to itself puts both links in one array, one after the other.
    const auto indexInB = &a == &b ? indexInA + 1 : static_cast<int32_t>(b.links.size());
    a.links.push_back(ObjectLink{&b, indexInB});
    b.links.push_back(ObjectLink{&a, indexInA});
}

void clearObjectLinks(ObjectLinkArray& owner) {
    while (!owner.links.empty()) {
        const auto last = static_cast<int32_t>(owner.links.size()) - 1;
        const ObjectLink link = owner.links[static_cast<size_t>(last)];
        if (link.backIndex == kObjectLinkToHandle) {
            auto* handle = static_cast<ObjectLinkHandle*>(link.target);
            handle->owner = nullptr;
            handle->index = -1;
            owner.links.popBack();
        } else {
            auto* peer = static_cast<ObjectLinkArray*>(link.target);
            // Popping first leaves only the reciprocal link to remove. For a self-link at 0 and 1,
            // index 1 is popped, then index 0 is removed from the same array.
            owner.links.popBack();
            if (peer != &owner) {
                objectLinksRemoveAt(*peer, link.backIndex);
            } else if (link.backIndex < last) {
                objectLinksRemoveAt(owner, link.backIndex);
            }
        }
    }
    owner.links.freeStorage();
}

void notifyLinkedObjects(ObjectLinkArray& owner, const MessageIdentifier& message, MessageData* data) {
    for (size_t i = owner.links.size(); i-- > 0;) {
        // A handler may have removed links meanwhile.
        if (i >= owner.links.size()) {
            continue;
        }
        // Copied, because the handler may change the array during the send.
        const ObjectLink link = owner.links[i];
        if (link.backIndex == kObjectLinkToHandle) {
            continue;
        }
        if (Object* target = static_cast<ObjectLinkArray*>(link.target)->owner) {
            sendMessageToComponent(target, message, data);
        }
    }
}

} // namespace vireo
