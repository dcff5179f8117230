#pragma once
// One owned reference on a reference-counted interface object (the Direct3D 9 and 11 layers' objects, the
// assembler's buffers): whatever has AddRef and Release. The holder releases its reference when it goes,
// so a reference taken from a create call cannot be lost on an early return, and no Release call is
// paired with its AddRef by hand.
//
// - ComHolder<T>::adopt(object), attach(object) and put() take over a reference the caller already owns
//   (a create call's out-parameter): no AddRef.
// - ComHolder<T>::share(object) and copies add a reference of their own; a move hands the reference over.
// - reset() releases now; detach() hands the reference to the caller, who releases it.
// - The holder passes as the plain pointer to calls that borrow the object; assigning a plain pointer is
//   not offered, since it would not say whether the reference is taken over or shared.
// Header only: the host layers and both Direct3D back ends use it.

#include <cstddef>
#include <type_traits>
#include <utility>

namespace vireo::host {

template <typename T> class ComHolder {
public:
    ComHolder() = default;
    ComHolder(std::nullptr_t) {}
    ComHolder(const ComHolder& other) : m_object(other.m_object) { addReference(); }
    ComHolder(ComHolder&& other) noexcept : m_object(other.m_object) { other.m_object = nullptr; }
    // From a holder of a derived interface: the same object, one reference more (copy) or handed over.
    template <typename U, typename = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    ComHolder(const ComHolder<U>& other) : m_object(other.get()) {
        addReference();
    }
    template <typename U, typename = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    ComHolder(ComHolder<U>&& other) noexcept : m_object(other.detach()) {}
    ~ComHolder() { reset(); }

    ComHolder& operator=(const ComHolder& other) {
        ComHolder(other).swap(*this);
        return *this;
    }
    ComHolder& operator=(ComHolder&& other) noexcept {
        ComHolder(std::move(other)).swap(*this);
        return *this;
    }
    ComHolder& operator=(std::nullptr_t) {
        reset();
        return *this;
    }

    // Holds the reference the caller owns (null holds nothing).
    static ComHolder adopt(T* object) {
        ComHolder holder;
        holder.m_object = object;
        return holder;
    }
    // Holds a reference of its own on the object (null holds nothing).
    static ComHolder share(T* object) {
        ComHolder holder;
        holder.m_object = object;
        holder.addReference();
        return holder;
    }

    // Releases what it holds and takes over the reference the caller owns on object.
    void attach(T* object) {
        T* previous = m_object;
        m_object = object;
        if (previous != nullptr) {
            previous->Release();
        }
    }
    // Releases what it holds and holds nothing.
    void reset() { attach(nullptr); }
    // Hands its reference to the caller and holds nothing.
    T* detach() {
        T* object = m_object;
        m_object = nullptr;
        return object;
    }
    // Releases what it holds and gives the address for an out-parameter that receives a new reference.
    T** put() {
        reset();
        return &m_object;
    }
    // The same for an out-parameter typed void** (an interface look-up).
    void** putVoid() { return reinterpret_cast<void**>(put()); }

    T* get() const { return m_object; }
    T* operator->() const { return m_object; }
    T& operator*() const { return *m_object; }
    // The object for a call that takes it without keeping a reference (the interfaces' own arguments);
    // comparisons with pointers and null go through it too.
    operator T*() const { return m_object; }

    void swap(ComHolder& other) noexcept { std::swap(m_object, other.m_object); }

private:
    void addReference() {
        if (m_object != nullptr) {
            m_object->AddRef();
        }
    }

    T* m_object = nullptr;
};

} // namespace vireo::host
