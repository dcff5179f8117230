/*
 * Maintains the two-way bookkeeping between an asset's list and its users, so that either side can
 * leave first. Entries refer to each other by position, so an operation that moves an entry must
 * also correct the index held by its partner.
 */
#include "world/entities/UserList.h"

#include "world/entities/ComponentMessages.h"

namespace vireo {

void UserLink::attachTo(UserList& list) {
    detach();
    m_list = &list;
    m_index = static_cast<int32_t>(list.m_entries.size());
    list.m_entries.pushBack(UserList::Entry{this, -1});
}

void UserLink::detach() {
    if (m_list != nullptr) {
        // The fields are saved and reset first, because removeEntryAt does not touch the link that
        // leaves.
        UserList* list = m_list;
        const size_t index = static_cast<size_t>(m_index);
        m_list = nullptr;
        m_index = -1;
        list->removeEntryAt(index);
    }
}

void UserList::linkBothWays(UserList& a, UserList& b) {
    // Both sizes are read before either append: with 2 entries in a and none in b, a's new entry
    // stores 0 and b's stores 2.
    const int32_t inA = static_cast<int32_t>(a.m_entries.size());
    const int32_t inB = static_cast<int32_t>(b.m_entries.size());
    a.m_entries.pushBack(Entry{&b, inB});
    b.m_entries.pushBack(Entry{&a, inA});
}

void UserList::removeEntryAt(size_t index) {
    if (index >= m_entries.size()) {
        return;
    }
    const size_t last = m_entries.size() - 1;
    if (index != last) {
        m_entries[index] = m_entries[last];
        const Entry& moved = m_entries[index];
        if (moved.backIndex < 0) {
            static_cast<UserLink*>(moved.other)->m_index = static_cast<int32_t>(index);
        } else {
            UserList* partner = static_cast<UserList*>(moved.other);
            partner->m_entries[static_cast<size_t>(moved.backIndex)].backIndex = static_cast<int32_t>(index);
        }
    }
    m_entries.popBack();
}

void UserList::clear() {
    // Each step takes the last entry, so the partner's removal never moves one of ours.
    while (!m_entries.empty()) {
        const Entry entry = m_entries.back();
        m_entries.popBack();
        if (entry.backIndex < 0) {
            UserLink* link = static_cast<UserLink*>(entry.other);
            link->m_list = nullptr;
            link->m_index = -1;
        } else {
            static_cast<UserList*>(entry.other)->removeEntryAt(static_cast<size_t>(entry.backIndex));
        }
    }
    m_entries.shrinkToFit();
}

void UserList::notifyUsers(const MessageIdentifier& message) {
    size_t i = m_entries.size();
    while (i > 0) {
        --i;
        if (i >= m_entries.size()) {
            // Entries left during an earlier delivery.
            i = m_entries.size();
            // Going round again repeats the bounds test. If 5 entries shrink to 2 during the first
            // delivery, i goes from 3 to 2, and the next delivery is to entry 1.
            continue;
        }
        const Entry& entry = m_entries[i];
        Object* owner = entry.backIndex < 0 ? static_cast<UserLink*>(entry.other)->getOwner()
                                            : static_cast<UserList*>(entry.other)->getOwner();
        sendMessageToComponent(owner, message, nullptr);
    }
}

} // namespace vireo
