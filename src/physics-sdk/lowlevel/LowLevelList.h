#pragma once
// The intrusive circular list of the low-level records: a body's lists of constraints and of pairs, with
// one node in each joint or pair. A head or a node that belongs to no list links to itself.

namespace vireo::physicssdk {

struct LowLevelListNode {
    LowLevelListNode* next = this;
    LowLevelListNode* previous = this;
    void* owner = nullptr; // the record the node belongs to; null for a head

    LowLevelListNode() = default;
    explicit LowLevelListNode(void* ownerRecord) : owner(ownerRecord) {}
    LowLevelListNode(const LowLevelListNode&) = delete;
    LowLevelListNode& operator=(const LowLevelListNode&) = delete;

    bool empty() const { return next == this; }
    void makeEmpty() {
        next = this;
        previous = this;
    }
    // Links a node (self-linked) before this head, at the list's tail.
    void appendNode(LowLevelListNode& node) {
        node.previous = previous;
        node.next = this;
        previous->next = &node;
        previous = &node;
    }
    // Leaves the list it is in and links to itself; harmless on a self-linked node.
    void unlink() {
        previous->next = next;
        next->previous = previous;
        makeEmpty();
    }
    template <typename Action> void forEachOwner(Action&& action) const {
        for (LowLevelListNode* node = next; node != this;) {
            LowLevelListNode* following = node->next; // the action may unlink the node
            action(node->owner);
            node = following;
        }
    }
};

} // namespace vireo::physicssdk
