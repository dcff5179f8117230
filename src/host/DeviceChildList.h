#pragma once
// The list of a device's live children (the Direct3D 9 and 11 layers' surfaces, buffers, views, shaders,
// state objects and queries), threaded through the children themselves: a child is linked when it is
// made on a device and unlinked when its last reference goes (or when the device goes first and makes it
// an orphan). The device walks the list to check a pointer handed in from outside, to find a state object
// of an equal description, and to count what its caller still holds. Newest child first.
//
// The checked build asserts what the devices assume of it: a child is on one list at most and is linked
// once, it leaves only the list it is on, its neighbours point back at it, every child on the list is
// still referenced, and a list goes empty. Header only: both layers use it.

#include "core/log/Assert.h"

#include <cstdint>

namespace vireo::host {

// A child's place on its device's list (kept by the child; only the list reads and writes it).
template <typename Child> struct DeviceChildLink {
    Child* next = nullptr;
    Child* previous = nullptr;
    // The list the child is on; null when on none.
    const void* list = nullptr;
};

// Child has a DeviceChildLink<Child> member, named by kLink, and referenceCount().
template <typename Child, DeviceChildLink<Child> Child::*kLink> class DeviceChildList {
public:
    class Iterator {
    public:
        explicit Iterator(Child* child) : m_child(child) {}
        Child* operator*() const { return m_child; }
        Iterator& operator++() {
            m_child = (m_child->*kLink).next;
            return *this;
        }
        bool operator!=(const Iterator& other) const { return m_child != other.m_child; }

    private:
        Child* m_child;
    };

    DeviceChildList() = default;
    DeviceChildList(const DeviceChildList&) = delete;
    DeviceChildList& operator=(const DeviceChildList&) = delete;
    ~DeviceChildList() { VIREO_ASSERT(m_first == nullptr, "a device goes with no child left on its list"); }

    // Puts the child first; it must be on no list.
    void link(Child* child) {
        DeviceChildLink<Child>& place = child->*kLink;
        VIREO_ASSERT(place.list == nullptr && place.next == nullptr && place.previous == nullptr,
                     "a child is linked once, to one device");
        place.previous = nullptr;
        place.next = m_first;
        if (m_first != nullptr) {
            (m_first->*kLink).previous = child;
        }
        m_first = child;
        place.list = this;
        ++m_count;
    }

    // Takes the child off; it must be on this list.
    void unlink(Child* child) {
        DeviceChildLink<Child>& place = child->*kLink;
        VIREO_ASSERT(place.list == this, "a child leaves only the list of the device it was made on");
        VIREO_ASSERT(place.previous != nullptr || m_first == child, "a child without a predecessor is first");
        VIREO_ASSERT(place.previous == nullptr || (place.previous->*kLink).next == child,
                     "a child's predecessor points on to it");
        VIREO_ASSERT(place.next == nullptr || (place.next->*kLink).previous == child,
                     "a child's successor points back at it");
        VIREO_ASSERT(m_count > 0, "a list with a child on it counts it");
        if (place.previous != nullptr) {
            (place.previous->*kLink).next = place.next;
        } else if (m_first == child) {
            m_first = place.next;
        }
        if (place.next != nullptr) {
            (place.next->*kLink).previous = place.previous;
        }
        place = DeviceChildLink<Child>{};
        --m_count;
    }

    // The live child at the address, or null (nothing is read through the address).
    Child* find(const void* object) const {
        if (object == nullptr) {
            return nullptr;
        }
        for (Child* child : *this) {
            if (static_cast<const void*>(child) == object) {
                return child;
            }
        }
        return nullptr;
    }

    // The same for the list of owner, a device whose children answer device() with it.
    template <typename Owner> Child* findOwnedBy(const void* object, const Owner* owner) const {
        Child* child = find(object);
        VIREO_ASSERT(child == nullptr || child->device() == owner,
                     "a child on a device's list is the device's");
        return child;
    }

    bool contains(const Child* child) const { return (child->*kLink).list == this; }
    Child* first() const { return m_first; }
    bool empty() const { return m_first == nullptr; }
    uint32_t size() const { return m_count; }

    // Walks the whole list: each child is marked as on it, its neighbours point back at it, it is still
    // referenced, and the walk meets as many children as were linked. For the checked build's asserts.
    bool isConsistent() const {
        uint32_t walked = 0;
        const Child* previous = nullptr;
        for (const Child* child = m_first; child != nullptr; child = (child->*kLink).next) {
            const DeviceChildLink<Child>& place = child->*kLink;
            if (place.list != this || place.previous != previous || child->referenceCount() == 0 ||
                ++walked > m_count) {
                return false;
            }
            previous = child;
        }
        return walked == m_count;
    }

    Iterator begin() const { return Iterator(m_first); }
    Iterator end() const { return Iterator(nullptr); }

private:
    Child* m_first = nullptr;
    uint32_t m_count = 0;
};

} // namespace vireo::host
