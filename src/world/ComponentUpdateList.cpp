#include "world/ComponentUpdateList.h"

#include "core/log/Log.h"
#include "core/memory/MemoryManager.h"
#include "world/EnableableComponent.h"

namespace vireo {

namespace {

ComponentUpdateList* g_updateComponentList = nullptr;
ComponentUpdateList* g_fixedStepComponentList = nullptr;
ComponentUpdateList* g_postUpdateComponentList = nullptr;
ComponentUpdateList* g_afterRenderComponentList = nullptr;

bool updateListIsEmpty(const UpdateListNode& head) {
    return head.next == &head;
}

// Puts node right after position (the front of the list whose head position is).
void updateListInsertAfter(UpdateListNode& node, UpdateListNode& position) {
    node.prev = &position;
    node.next = position.next;
    position.next->prev = &node;
    position.next = &node;
}

// Moves every node of from, in order, to the front of to; from becomes empty.
void updateListSpliceToFront(UpdateListNode& from, UpdateListNode& to) {
    if (updateListIsEmpty(from)) {
        return;
    }
    UpdateListNode* first = from.next;
    UpdateListNode* last = from.prev;
    last->next = to.next;
    to.next->prev = last;
    to.next = first;
    first->prev = &to;
    from.next = &from;
    from.prev = &from;
}

void updateListUnlinkAll(UpdateListNode& head) {
    while (!updateListIsEmpty(head)) {
        head.next->unlink();
    }
}

template <typename List> void updateListCreate(ComponentUpdateList*& list) {
    if (list == nullptr) {
        list = VIREO_NEW(List, kMemLabelUpdateLists);
    }
}

void updateListDestroy(ComponentUpdateList*& list) {
    if (list != nullptr) {
        VIREO_DELETE(list, kMemLabelUpdateLists);
        list = nullptr;
    }
}

} // namespace

ComponentUpdateList::~ComponentUpdateList() {
    for (auto& [key, lists] : entries) {
        (void)key;
        updateListUnlinkAll(lists.active);
        updateListUnlinkAll(lists.pending);
    }
}

UpdateListNode* ComponentUpdateList::add(UpdateListNode* node, int32_t key) {
    if (node == nullptr) {
        VIREO_REPORT_ERROR("A null node cannot join an update list");
        return nullptr;
    }
    KeyLists& lists = entries.try_emplace(key).first->second;
    node->unlink();
    updateListInsertAfter(*node, lists.pending);
    return node;
}

void ComponentUpdateList::mergePending() {
    for (auto& [key, lists] : entries) {
        (void)key;
        updateListSpliceToFront(lists.pending, lists.active);
    }
}

void ComponentUpdateList::update() {
    mergePending();
    // Keys that callbacks create meanwhile join the map without disturbing the walk; their entries are
    // pending, so nothing of them runs in this update.
    for (auto& [key, lists] : entries) {
        (void)key;
        // The entries still to be called wait in a local list; each one goes back to the front of the
        // active list just before it is called, so the active list rebuilds in its previous order. An entry
        // that leaves (or moves) before its turn has left the local list and is not called.
        UpdateListNode local;
        local.next = local.prev = &local;
        updateListSpliceToFront(lists.active, local);
        while (!updateListIsEmpty(local)) {
            // The far end holds the entry that joined earliest.
            UpdateListNode* node = local.prev;
            node->unlink();
            updateListInsertAfter(*node, lists.active);
            if (node->owner != nullptr) {
                callOwner(*node->owner);
            }
        }
        // The local head goes out of scope empty; its destructor only clears its own links.
    }
}

void UpdateComponentList::callOwner(EnableableComponent& owner) {
    owner.update();
}

void FixedStepComponentList::callOwner(EnableableComponent& owner) {
    owner.onFixedStep();
}

void PostUpdateComponentList::callOwner(EnableableComponent& owner) {
    owner.postUpdate();
}

ComponentUpdateList* getUpdateComponentList() {
    return g_updateComponentList;
}

ComponentUpdateList* getFixedStepComponentList() {
    return g_fixedStepComponentList;
}

ComponentUpdateList* getPostUpdateComponentList() {
    return g_postUpdateComponentList;
}

ComponentUpdateList* getAfterRenderComponentList() {
    return g_afterRenderComponentList;
}

void createComponentUpdateLists() {
    updateListCreate<UpdateComponentList>(g_updateComponentList);
    updateListCreate<FixedStepComponentList>(g_fixedStepComponentList);
    updateListCreate<PostUpdateComponentList>(g_postUpdateComponentList);
    updateListCreate<UpdateComponentList>(g_afterRenderComponentList);
}

void destroyComponentUpdateLists() {
    updateListDestroy(g_updateComponentList);
    updateListDestroy(g_fixedStepComponentList);
    updateListDestroy(g_postUpdateComponentList);
    updateListDestroy(g_afterRenderComponentList);
}

} // namespace vireo
