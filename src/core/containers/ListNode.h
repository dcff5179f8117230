#pragma once
// Intrusive list links. In a doubly linked list a head is a node whose links point to itself when the
// list is empty. In a singly linked list a node keeps next and the address of the link that points to it.

namespace vireo {

class ListNode {
public:
    ListNode() noexcept : next(nullptr), previous(nullptr) {}
    ListNode(const ListNode&) = delete;
    ListNode& operator=(const ListNode&) = delete;

    // Makes this node the head of an empty doubly linked list.
    void initAsHead() noexcept {
        next = this;
        previous = this;
    }
    bool isLinked() const noexcept { return next != nullptr; }
    // True for a head whose list holds no node.
    bool isEmptyList() const noexcept { return next == this; }

    // Unlinks a linked node and clears both links; returns whether it was linked.
    bool unlink() noexcept;
    // Moves this node to just after position (nothing when they are the same node).
    void insertAfter(ListNode& position) noexcept;
    // Puts node just before this node (unlinking it from where it was first) and returns it; nothing when
    // node is this node. On a list head this appends node at the end.
    ListNode* insertBefore(ListNode& node) noexcept;
    // Moves this node to just before the list head, the last place (nothing when it is already last).
    void moveToBack(ListNode& list) noexcept;
    // Unlinks a node of a singly linked list (next, link-to-me) and clears both fields.
    void unlinkSingly() noexcept;

    ListNode* next;
    union {
        ListNode* previous; // doubly linked lists
        ListNode**
            linkToMe; // singly linked lists: the previous node's next field, or the list's first-node pointer
    };
};

} // namespace vireo
