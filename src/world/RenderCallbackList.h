#pragma once
// The components that take a call while each camera draws its attachments: script components whose class
// has a queued-render method. The list belongs to the queued-renderable registry of the render layer, which
// installs it here for its lifetime, so that components below the render layer can join it.
//
// Joining and leaving are pointer operations on a node embedded in the component. A run calls every entry
// once; an entry that leaves before its turn (during another's call) is not called, and one that joins
// during the run waits for the next.

#include "core/containers/ListNode.h"

#include <cstddef>

namespace vireo {

class EnableableComponent;

// A component's link in the list. Destroying a linked node unlinks it, so a component that is destroyed
// while it is listed leaves the list.
struct RenderCallbackNode : ListNode {
    using Callback = void (*)(EnableableComponent& owner);

    RenderCallbackNode(EnableableComponent* component, Callback call) : owner(component), callback(call) {}
    ~RenderCallbackNode() { unlink(); }
    RenderCallbackNode(const RenderCallbackNode&) = delete;
    RenderCallbackNode& operator=(const RenderCallbackNode&) = delete;

    EnableableComponent* owner;
    Callback callback;
};

class RenderCallbackList {
public:
    RenderCallbackList() { head.initAsHead(); }
    // Unlinks every entry (the components are not touched).
    ~RenderCallbackList();
    RenderCallbackList(const RenderCallbackList&) = delete;
    RenderCallbackList& operator=(const RenderCallbackList&) = delete;

    // Appends the node, taking it out of any list it is in first.
    void add(RenderCallbackNode& node);
    // The whole list moves to a local head; the entries are taken off it one at a time, each put back at
    // the end of this list and called. Entries added meanwhile are already on this list and wait for the
    // next run; the local head is detached at the end.
    void run();
    size_t size() const;

private:
    ListNode head;
};

// The installed list, or null (no render layer, or before its registry exists).
RenderCallbackList* getRenderCallbackList();
void setRenderCallbackList(RenderCallbackList* list);

} // namespace vireo
