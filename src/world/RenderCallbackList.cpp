/*
 * Keeps an intrusive list of components to call and a global pointer to the installed list. A run
 * drains the list through a temporary head and refills it as it goes, which lets callbacks add or
 * remove entries without upsetting the walk.
 */
#include "world/RenderCallbackList.h"

namespace vireo {

namespace {

RenderCallbackList* g_renderCallbackList = nullptr;

// Moves every node of from onto the empty head to (from is empty afterwards).
void renderCallbacksTakeAll(ListNode& from, ListNode& to) {
    // Splicing an empty list would leave to pointing at from, so the loop in run would never see
    // it as empty.
    if (from.isEmptyList()) {
        return;
    }
    to.next = from.next;
    to.previous = from.previous;
    to.next->previous = &to;
    to.previous->next = &to;
    from.initAsHead();
}

} // namespace

RenderCallbackList::~RenderCallbackList() {
    while (!head.isEmptyList()) {
        head.next->unlink();
    }
}

void RenderCallbackList::add(RenderCallbackNode& node) {
    node.moveToBack(head);
}

void RenderCallbackList::run() {
    ListNode walking;
    walking.initAsHead();
    renderCallbacksTakeAll(head, walking);
    while (!walking.isEmptyList()) {
        auto* node = static_cast<RenderCallbackNode*>(walking.next);
        // Relinked before the call, and not touched after it, so the callback may unlink or
        // destroy its own node.
        node->moveToBack(head);
        if (node->owner != nullptr && node->callback != nullptr) {
            node->callback(*node->owner);
        }
    }
    walking.unlink();
}

size_t RenderCallbackList::size() const {
    size_t count = 0;
    for (const ListNode* node = head.next; node != &head; node = node->next) {
        ++count;
    }
    return count;
}

RenderCallbackList* getRenderCallbackList() {
    return g_renderCallbackList;
}

void setRenderCallbackList(RenderCallbackList* list) {
    g_renderCallbackList = list;
}

} // namespace vireo
