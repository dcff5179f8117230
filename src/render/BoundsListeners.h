#pragma once
// Bounds listeners: objects whose bounds follow another object's data (a renderer following its mesh) keep
// a node on that object's listener list and are told when those bounds change or the data goes away.

#include "core/containers/ListNode.h"

namespace vireo {

class BoundsListener {
public:
    virtual ~BoundsListener() = default;
    // The bounds of the data this listener follows changed.
    virtual void onBoundsChanged() = 0;
    // The data this listener follows is being unloaded or destroyed; the listener's node is unlinked after.
    virtual void onBoundsSourceGone() = 0;
};

// A listener's node on a listener list (a head from ListNode::initAsHead).
struct BoundsListenerNode : ListNode {
    BoundsListener* listener = nullptr;
};

inline constexpr int kBoundsListenersSourceGone = 0;
inline constexpr int kBoundsListenersBoundsChanged = 1;

// kBoundsListenersBoundsChanged calls each listed listener's onBoundsChanged, kBoundsListenersSourceGone
// its onBoundsSourceGone; other flags do nothing. A listener may unlink its own node while it is called.
inline void notifyBoundsListeners(ListNode& list, int flag) {
    if (flag != kBoundsListenersBoundsChanged && flag != kBoundsListenersSourceGone) {
        return;
    }
    ListNode* node = list.next;
    while (node != &list) {
        ListNode* next = node->next;
        BoundsListener* listener = static_cast<BoundsListenerNode*>(node)->listener;
        if (listener != nullptr) {
            if (flag == kBoundsListenersBoundsChanged) {
                listener->onBoundsChanged();
            } else {
                listener->onBoundsSourceGone();
            }
        }
        node = next;
    }
}

} // namespace vireo
