#pragma once
// User lists: an asset keeps the objects that derived state from it, so that a change of its data, or its
// destruction, reaches them. A list's entry is either a one-way UserLink that a user holds (back index -1)
// or another user's own UserList linked both ways (the back index is the position of the partner entry in
// that list). Removing an entry moves the last entry into its place and corrects that entry's back
// reference, so every link always knows where it stands. Main thread only: the lists have no lock.

#include "core/containers/DynamicArray.h"
#include "core/memory/MemoryLabel.h"

#include <cstdint>

namespace vireo {

class Object;
class UserList;
struct MessageIdentifier;

// A user's one-way link: attached to at most one list.
class UserLink {
public:
    explicit UserLink(Object* owner) : m_owner(owner) {}
    ~UserLink() { detach(); }
    UserLink(const UserLink&) = delete;
    UserLink& operator=(const UserLink&) = delete;

    // Leaves any previous list, then joins this one.
    void attachTo(UserList& list);
    void detach();
    Object* getOwner() const { return m_owner; }
    UserList* getList() const { return m_list; }
    int32_t getIndex() const { return m_index; }

private:
    friend class UserList;
    Object* m_owner;
    UserList* m_list = nullptr;
    int32_t m_index = -1;
};

class UserList {
public:
    struct Entry {
        void* other;       // a UserLink (backIndex -1) or a partner UserList
        int32_t backIndex; // the partner entry's index in the partner list, or -1
    };

    explicit UserList(Object* owner, MemoryLabel label = kMemLabelScriptHandlers)
        : m_owner(owner), m_entries(label) {}
    // Clears the list: no link is left pointing at a list that is gone.
    ~UserList() { clear(); }
    UserList(const UserList&) = delete;
    UserList& operator=(const UserList&) = delete;

    // Appends an entry naming b to a and one naming a to b, each with its partner's index.
    static void linkBothWays(UserList& a, UserList& b);
    // One-way links are marked detached, two-way partners lose their entry; then the storage is freed.
    void clear();
    // Moves the last entry into index and corrects its back reference.
    void removeEntryAt(size_t index);
    // Sends the message to the owner of every entry, last entry first; the count is read again after each
    // delivery, so handlers may remove entries (their own or others').
    void notifyUsers(const MessageIdentifier& message);
    void reserve(size_t count) { m_entries.reserve(count); }

    Object* getOwner() const { return m_owner; }
    size_t size() const { return m_entries.size(); }
    const Entry& entry(size_t index) const { return m_entries[index]; }

private:
    friend class UserLink;
    Object* m_owner;
    DynamicArray<Entry> m_entries;
};

} // namespace vireo
