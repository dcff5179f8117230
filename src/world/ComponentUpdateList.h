#pragma once
// The per-frame update lists through which the frame reaches components: the update list, the fixed-step
// list, the post-update list and the after-render list (of the update kind, run after the cameras have
// rendered). Each list maps an execution order (lower first) to the components that joined under it, in
// joining order within one order. Components join and leave from their own code, also while a list is
// being updated: an entry that leaves before its turn is not called, one that joins waits for the next
// update, and no entry is called twice in one update.
//
// Joining and leaving are pointer operations on a node embedded in the component; only the first use of
// an execution order allocates (its two list heads).

#include "core/containers/TreeMap.h"
#include "core/memory/MemoryLabel.h"

#include <cstdint>

namespace vireo {

class EnableableComponent;

// The link of a component in one update list (a component that can join several lists embeds one node per
// list). A node whose next is null is in no list. Destroying a linked node unlinks it, so a component that
// is destroyed while it is listed leaves its list.
struct UpdateListNode {
    UpdateListNode() = default;
    explicit UpdateListNode(EnableableComponent* component) : owner(component) {}
    ~UpdateListNode() { unlink(); }
    UpdateListNode(const UpdateListNode&) = delete;
    UpdateListNode& operator=(const UpdateListNode&) = delete;

    bool isLinked() const { return next != nullptr; }
    // When linked: joins the neighbours and clears both links. Leaving a list is always this.
    void unlink() {
        if (next == nullptr) {
            return;
        }
        next->prev = prev;
        prev->next = next;
        next = nullptr;
        prev = nullptr;
    }

    UpdateListNode* next = nullptr;
    UpdateListNode* prev = nullptr;
    // The component whose operation the list calls.
    EnableableComponent* owner = nullptr;
};

// The list heads and their map nodes come from the global heap.
inline constexpr MemoryLabel kMemLabelUpdateLists = kMemLabelNewDelete;

class ComponentUpdateList {
public:
    ComponentUpdateList() = default;
    // Unlinks every entry (the components are not touched) and frees the list heads.
    virtual ~ComponentUpdateList();
    ComponentUpdateList(const ComponentUpdateList&) = delete;
    ComponentUpdateList& operator=(const ComponentUpdateList&) = delete;

    // Finds or creates the key's entry; a linked node is unlinked first; then the node goes to the front of
    // the key's pending list, to be called from the next update on. Returns the node (null is refused with
    // a report).
    UpdateListNode* add(UpdateListNode* node, int32_t key);
    // Moves each key's pending entries to the front of its active entries, then calls every active entry
    // once, keys in ascending order, entries of a key in their joining order.
    void update();
    // For each key, moves the whole pending list to the front of the active list.
    void mergePending();

    // The number of keys used so far (each keeps its heads until the list is destroyed).
    size_t getKeyCount() const { return entries.size(); }

protected:
    // The operation of the owner that this list calls.
    virtual void callOwner(EnableableComponent& owner) = 0;

private:
    // The two circular lists of one key, each with its own head node.
    struct KeyLists {
        KeyLists() {
            active.next = active.prev = &active;
            pending.next = pending.prev = &pending;
        }
        UpdateListNode active;
        UpdateListNode pending;
    };

    TreeMap<int32_t, KeyLists, kMemLabelUpdateLists> entries;
};

// Calls EnableableComponent::update (the update list and the after-render list).
class UpdateComponentList final : public ComponentUpdateList {
protected:
    void callOwner(EnableableComponent& owner) override;
};

// Calls EnableableComponent::onFixedStep.
class FixedStepComponentList final : public ComponentUpdateList {
protected:
    void callOwner(EnableableComponent& owner) override;
};

// Calls EnableableComponent::postUpdate.
class PostUpdateComponentList final : public ComponentUpdateList {
protected:
    void callOwner(EnableableComponent& owner) override;
};

// The four process-wide lists; null before createComponentUpdateLists and after destroyComponentUpdateLists.
ComponentUpdateList* getUpdateComponentList();
ComponentUpdateList* getFixedStepComponentList();
ComponentUpdateList* getPostUpdateComponentList();
ComponentUpdateList* getAfterRenderComponentList();

// Creates the update, fixed-step, post-update and after-render lists, in that order (a list that exists
// already is kept). The start-up callback of class 8.
void createComponentUpdateLists();
// Destroys them in the same order; their entries become unlinked. The shutdown callback of class 8.
void destroyComponentUpdateLists();

} // namespace vireo
