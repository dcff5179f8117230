#pragma once
// The intrusive ring node that links every audio-engine object into rings and sorted lists. A ring has
// one sentinel node owned by its holder; an empty ring is a sentinel that is alone. Sorted rings keep
// the sentinel's key at 0xFFFFFFFF so that every real key sorts before it.

#include <cstdint>

namespace vireo {

constexpr uint32_t kAudioListKeyUnlinked = 0xFFFFFFFF;

struct AudioEngineListNode {
    AudioEngineListNode* next = this;
    AudioEngineListNode* prev = this;
    void* owner = nullptr;
    uint32_t key = kAudioListKeyUnlinked;

    AudioEngineListNode() = default;
    AudioEngineListNode(const AudioEngineListNode&) = delete;
    AudioEngineListNode& operator=(const AudioEngineListNode&) = delete;

    bool isAlone() const { return next == this && prev == this; }

    // Links the node directly after head (at the front of head's ring).
    void insertAfter(AudioEngineListNode* head) {
        next = head->next;
        prev = head;
        head->next->prev = this;
        head->next = this;
    }
    // Links the node directly before node (at the tail when node is the sentinel).
    void insertBefore(AudioEngineListNode* node) { insertAfter(node->prev); }

    void unlink() {
        prev->next = next;
        next->prev = prev;
        next = this;
        prev = this;
        owner = nullptr;
    }
    void unlinkAndResetKey() {
        unlink();
        key = kAudioListKeyUnlinked;
    }

    // Inserts by ascending key after every node of an equal key; a key that passes the sentinel is not
    // linked.
    void insertSorted(AudioEngineListNode* first, AudioEngineListNode* sentinel, uint32_t sortKey) {
        AudioEngineListNode* cur = first;
        while (!(sortKey < cur->key)) {
            AudioEngineListNode* passed = cur;
            cur = cur->next;
            if (passed == sentinel)
                return;
        }
        key = sortKey;
        insertBefore(cur);
    }

    template <typename T> T* ownerAs() const { return static_cast<T*>(owner); }
};

// Counts the nodes of a ring (not the sentinel).
inline int32_t audioListCount(const AudioEngineListNode& sentinel) {
    int32_t count = 0;
    for (const AudioEngineListNode* n = sentinel.next; n != &sentinel; n = n->next)
        ++count;
    return count;
}

} // namespace vireo
