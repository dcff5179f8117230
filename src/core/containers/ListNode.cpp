// Intrusive list operations.
#include "core/containers/ListNode.h"

namespace vireo {

// Relinks nodes of circular doubly linked lists and drops nodes from singly linked ones. Inserting
// and moving call unlink first, so a node leaves its old list before it joins another. The head
// closes the ring at both ends, so neither end needs a case of its own.
bool ListNode::unlink() noexcept {
    if (next == nullptr) {
        return false;
    }
    next->previous = previous;
    previous->next = next;
    next = nullptr;
    previous = nullptr;
    return true;
}

void ListNode::insertAfter(ListNode& position) noexcept {
    if (&position == this) {
        return;
    }
    unlink();
    // Read only after unlink, which changes position.next when this node already stood right
    // behind position.
    next = position.next;
    previous = &position;
    position.next->previous = this;
    position.next = this;
}

ListNode* ListNode::insertBefore(ListNode& node) noexcept {
    if (&node == this) {
        return &node;
    }
    node.unlink();
    node.next = this;
    node.previous = previous;
    previous->next = &node;
    previous = &node;
    return &node;
}

void ListNode::moveToBack(ListNode& list) noexcept {
    if (list.previous == this || &list == this) {
        return;
    }
    unlink();
    next = &list;
    previous = list.previous;
    list.previous->next = this;
    list.previous = this;
}

void ListNode::unlinkSingly() noexcept {
    if (linkToMe != nullptr) {
        *linkToMe = next;
    }
    if (next != nullptr) {
        next->linkToMe = linkToMe;
    }
    next = nullptr;
    linkToMe = nullptr;
}

} // namespace vireo
