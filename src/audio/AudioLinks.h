#pragma once
// The intrusive list links by which the audio manager keeps its live listeners, sources and reverb zones.
// A link belongs to its component; linking first unlinks it from the list it is in, and linking into the
// list it is in already does nothing. A link that is linked always knows its list, so the manager's walks
// can take the next link before the current one moves.

#include "core/containers/ListNode.h"

namespace vireo {

struct AudioListLink : ListNode {
    explicit AudioListLink(void* linkOwner = nullptr) : owner(linkOwner) {}

    // Moves the link to the front of the list (nothing when it is in that list already).
    void linkInto(ListNode& head) {
        if (list == &head) {
            return;
        }
        unlinkFromList();
        insertAfter(head);
        list = &head;
    }
    void unlinkFromList() {
        if (isLinked()) {
            unlink();
        }
        list = nullptr;
    }
    bool isIn(const ListNode& head) const { return list == &head; }

    void* owner;
    ListNode* list = nullptr;
};

// Calls visit(owner) for every link of the list in order, taking the next link before the visit (the
// visit may move the link to another list or out of any).
template <typename Owner, typename Visit> void forEachAudioLink(ListNode& head, Visit&& visit) {
    ListNode* node = head.next;
    while (node != nullptr && node != &head) {
        ListNode* next = node->next;
        visit(static_cast<Owner*>(static_cast<AudioListLink*>(node)->owner));
        node = next;
    }
}

// Unlinks every link of the list and clears its fields.
inline void detachAllAudioLinks(ListNode& head) {
    while (head.next != nullptr && head.next != &head) {
        static_cast<AudioListLink*>(head.next)->unlinkFromList();
    }
}

} // namespace vireo
