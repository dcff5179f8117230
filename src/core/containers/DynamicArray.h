#pragma once
// The engine's growable array over labelled memory. An array can also view a buffer it does not own
// (bit 31 of the capacity word); it copies such a buffer into storage of its own before it changes it.

#include "core/memory/MemoryManager.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <new>
#include <type_traits>
#include <utility>

namespace vireo {

[[noreturn]] void throwDynamicArrayLengthError();

// Runs constructor on each of count elements of size bytes, from first to last.
void constructArrayElements(void* first, size_t count, size_t size, void (*constructor)(void*));
// Runs copy(destination element, source element) on each of count elements of size bytes, first to last.
// Shared with the physics SDK's contact records, which lie below the libraries that first used it.
void copyConstructArray(void* destination, const void* source, size_t size, size_t count,
                        void (*copy)(void*, const void*));

template <typename T> class DynamicArray {
public:
    using value_type = T;
    using size_type = size_t;
    using iterator = T*;
    using const_iterator = const T*;

    static constexpr uint32_t kBorrowedBit = 0x80000000u;
    static constexpr uint32_t kCapacityMask = 0x7fffffffu;
    static constexpr size_t kAlignment = alignof(T) > 4 ? alignof(T) : 4;

    explicit DynamicArray(MemoryLabel label = kMemLabelDefault) noexcept : m_label(label) {}
    DynamicArray(std::initializer_list<T> values, MemoryLabel label = kMemLabelDefault) : m_label(label) {
        reserve(values.size());
        for (const T& v : values) {
            new (m_data + m_size) T(v);
            ++m_size;
        }
    }
    DynamicArray(const DynamicArray& other) : m_label(other.m_label), m_alignment(other.m_alignment) {
        copyFrom(other);
    }
    DynamicArray(DynamicArray&& other) noexcept
        : m_data(other.m_data), m_label(other.m_label), m_size(other.m_size), m_capacity(other.m_capacity),
          m_alignment(other.m_alignment) {
        other.m_data = nullptr;
        other.m_size = 0;
        other.m_capacity = 0;
    }
    ~DynamicArray() { freeStorage(); }

    DynamicArray& operator=(const DynamicArray& other) {
        if (this != &other) {
            clear();
            copyFrom(other);
        }
        return *this;
    }
    DynamicArray& operator=(DynamicArray&& other) noexcept {
        if (this != &other) {
            freeStorage();
            m_data = other.m_data;
            m_label = other.m_label;
            m_size = other.m_size;
            m_capacity = other.m_capacity;
            m_alignment = other.m_alignment;
            other.m_data = nullptr;
            other.m_size = 0;
            other.m_capacity = 0;
        }
        return *this;
    }

    T* data() noexcept { return m_data; }
    const T* data() const noexcept { return m_data; }
    size_t size() const noexcept { return m_size; }
    bool empty() const noexcept { return m_size == 0; }
    size_t capacity() const noexcept { return m_capacity & kCapacityMask; }
    bool ownsStorage() const noexcept { return (m_capacity & kBorrowedBit) == 0; }
    MemoryLabel label() const noexcept { return m_label; }
    // The label of future storage; only before the array holds storage of its own.
    void setLabel(MemoryLabel label) noexcept { m_label = label; }
    // The alignment of the storage the array allocates from now on (a power of two; never below the
    // element's own); storage it holds that is not so aligned moves at its next reallocation.
    void setAlignment(size_t alignment) noexcept {
        m_alignment = static_cast<uint32_t>(alignment > kAlignment ? alignment : kAlignment);
    }
    size_t alignment() const noexcept { return m_alignment; }

    T& operator[](size_t i) noexcept { return m_data[i]; }
    const T& operator[](size_t i) const noexcept { return m_data[i]; }
    T& front() noexcept { return m_data[0]; }
    const T& front() const noexcept { return m_data[0]; }
    T& back() noexcept { return m_data[m_size - 1]; }
    const T& back() const noexcept { return m_data[m_size - 1]; }
    iterator begin() noexcept { return m_data; }
    iterator end() noexcept { return m_data + m_size; }
    const_iterator begin() const noexcept { return m_data; }
    const_iterator end() const noexcept { return m_data + m_size; }

    // Makes room for n elements. Owned storage is reallocated to exactly n; borrowed storage is copied
    // (its size elements) into a new block of n that the array owns from then on.
    void reserve(size_t n) {
        if (n <= capacity()) {
            return;
        }
        if (n > kCapacityMask) {
            throwDynamicArrayLengthError();
        }
        reallocateStorage(n);
    }

    void pushBack(const T& value) {
        if (m_size == capacity() || !ownsStorage()) {
            // Copy first: value may be an element of this array.
            T copy(value);
            growForOneMore();
            new (m_data + m_size) T(std::move(copy));
        } else {
            new (m_data + m_size) T(value);
        }
        ++m_size;
    }
    void pushBack(T&& value) {
        if (m_size == capacity() || !ownsStorage()) {
            T moved(std::move(value));
            growForOneMore();
            new (m_data + m_size) T(std::move(moved));
        } else {
            new (m_data + m_size) T(std::move(value));
        }
        ++m_size;
    }
    template <typename... Args> T& emplaceBack(Args&&... args) {
        T value(std::forward<Args>(args)...);
        pushBack(std::move(value));
        return back();
    }
    void push_back(const T& value) { pushBack(value); }
    void push_back(T&& value) { pushBack(std::move(value)); }

    void popBack() noexcept {
        if (m_size > 0) {
            --m_size;
            destroyElement(m_size);
        }
    }

    // Ends with n elements; new ones are value-initialised (or copies of value).
    void resize(size_t n) { resizeWith(n, nullptr); }
    void resize(size_t n, const T& value) {
        T copy(value);
        resizeWith(n, &copy);
    }

    // Ends with n elements without constructing the new ones: for plain elements that the caller writes
    // in full before anything reads them (a bulk read sizes its array this way instead of zero-filling
    // it first). The first min(size, n) elements keep their values. Growing past the capacity makes room
    // for exactly n, or for max(n, twice the capacity) when grow is set. Since the caller writes the
    // elements next, a borrowed buffer is copied into storage of the array's own even when n is not
    // larger than the size (except for n = 0).
    void resizeUninitialized(size_t n, bool grow = false) {
        static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>,
                      "only plain elements may be left unconstructed");
        if (n > kCapacityMask) {
            throwDynamicArrayLengthError();
        }
        if (n > capacity()) {
            const size_t doubled = capacity() * 2;
            reserve(grow && doubled > n && doubled <= kCapacityMask ? doubled : n);
        }
        if (n != 0) {
            makeOwned(n);
        }
        m_size = static_cast<uint32_t>(n);
    }

    // Destroys the elements; the storage stays.
    void clear() noexcept {
        while (m_size > 0) {
            popBack();
        }
    }

    // Removes the element at index; later ones move down. Returns the index (now of the next element).
    size_t erase(size_t index) { return erase(index, index + 1); }
    // Removes [first, last).
    size_t erase(size_t first, size_t last) {
        if (first >= last || first >= m_size) {
            return first;
        }
        if (last > m_size) {
            last = m_size;
        }
        makeOwned(capacity());
        size_t removed = last - first;
        for (size_t i = first; i + removed < m_size; ++i) {
            m_data[i] = std::move(m_data[i + removed]);
        }
        for (size_t i = m_size - removed; i < m_size; ++i) {
            destroyElement(i);
        }
        m_size -= static_cast<uint32_t>(removed);
        return first;
    }
    iterator erase(iterator position) { return m_data + erase(static_cast<size_t>(position - m_data)); }

    // Inserts value before index (index up to size).
    void insert(size_t index, const T& value) {
        if (index > m_size) {
            index = m_size;
        }
        T copy(value);
        pushBack(std::move(copy));
        for (size_t i = m_size - 1; i > index; --i) {
            std::swap(m_data[i], m_data[i - 1]);
        }
    }

    // Views a buffer owned elsewhere (size elements in a buffer of capacity); any owned storage is freed.
    // The elements stay the buffer owner's: the array copies them before it changes anything.
    void assignBorrowed(T* buffer, size_t size, size_t capacity) {
        static_assert(std::is_trivially_copyable_v<T>, "borrowed buffers hold plain elements");
        if (size > capacity || capacity > kCapacityMask) {
            throwDynamicArrayLengthError();
        }
        freeStorage();
        m_data = buffer;
        m_size = static_cast<uint32_t>(size);
        m_capacity = static_cast<uint32_t>(capacity) | kBorrowedBit;
    }

    // Frees owned storage with the label (borrowed storage is left alone); size and capacity become 0.
    void freeStorage() noexcept {
        if (ownsStorage()) {
            clear();
            if (m_data != nullptr) {
                freeLabeled(m_data, m_label);
            }
        }
        m_data = nullptr;
        m_size = 0;
        m_capacity = 0;
    }

    // Owned storage of exactly size() elements (none for an empty array), resized in place where the
    // allocator can; borrowed storage is left alone.
    void shrinkToFit() {
        if (!ownsStorage() || capacity() == m_size) {
            return;
        }
        if (m_size == 0) {
            freeStorage();
            return;
        }
        reallocateStorage(m_size);
    }

    void swap(DynamicArray& other) noexcept {
        std::swap(m_data, other.m_data);
        std::swap(m_label, other.m_label);
        std::swap(m_size, other.m_size);
        std::swap(m_capacity, other.m_capacity);
        std::swap(m_alignment, other.m_alignment);
    }

private:
    void destroyElement(size_t i) noexcept {
        if constexpr (!std::is_trivially_destructible_v<T>) {
            if (ownsStorage()) {
                m_data[i].~T();
            }
        }
    }

    void copyFrom(const DynamicArray& other) {
        reserve(other.m_size);
        makeOwned(capacity());
        for (const T& v : other) {
            new (m_data + m_size) T(v);
            ++m_size;
        }
    }

    // pushBack's growth: twice the capacity (at least one); a borrowed buffer is copied into owned
    // storage before anything is written.
    void growForOneMore() {
        size_t cap = capacity();
        if (m_size == cap) {
            size_t doubled = cap * 2 > 0 ? cap * 2 : 1;
            if (doubled > kCapacityMask) {
                if (cap == kCapacityMask) {
                    throwDynamicArrayLengthError();
                }
                doubled = kCapacityMask;
            }
            reallocateStorage(doubled);
        } else {
            makeOwned(cap);
        }
    }

    void makeOwned(size_t n) {
        if (!ownsStorage()) {
            reallocateStorage(n > m_size ? n : m_size);
        }
    }

    void resizeWith(size_t n, const T* value) {
        if (n > kCapacityMask) {
            throwDynamicArrayLengthError();
        }
        if (n <= m_size) {
            if constexpr (std::is_trivially_destructible_v<T>) {
                m_size = static_cast<uint32_t>(n);
            } else {
                while (m_size > n) {
                    popBack();
                }
            }
            return;
        }
        // Growth is geometric, so that growing an array step by step stays linear overall.
        if (n > capacity()) {
            size_t doubled = capacity() * 2;
            reserve(doubled > n && doubled <= kCapacityMask ? doubled : n);
        }
        makeOwned(n);
        if constexpr (std::is_trivially_default_constructible_v<T> && std::is_trivially_copyable_v<T> &&
                      sizeof(T) == 1) {
            std::memset(static_cast<void*>(m_data + m_size),
                        value != nullptr ? *reinterpret_cast<const unsigned char*>(value) : 0, n - m_size);
            m_size = static_cast<uint32_t>(n);
        } else if constexpr (std::is_arithmetic_v<T> || std::is_enum_v<T> || std::is_pointer_v<T>) {
            // Value-initialised numbers, enumerations and pointers are all-zero bytes: one fill, as loaded
            // arrays are sized before they are read.
            if (value == nullptr) {
                std::memset(static_cast<void*>(m_data + m_size), 0, (n - m_size) * sizeof(T));
            } else {
                const T fill = *value;
                for (T* element = m_data + m_size; element != m_data + n; ++element) {
                    *element = fill;
                }
            }
            m_size = static_cast<uint32_t>(n);
        } else {
            while (m_size < n) {
                if (value != nullptr) {
                    new (m_data + m_size) T(*value);
                } else {
                    new (m_data + m_size) T();
                }
                ++m_size;
            }
        }
    }

    bool isAligned(const T* p) const noexcept {
        return (reinterpret_cast<uintptr_t>(p) & (static_cast<uintptr_t>(m_alignment) - 1)) == 0;
    }

    void* allocateStorage(size_t n) {
        void* p = allocateLabeled(n * sizeof(T), m_alignment, m_label, kAllocNoFlags, __FILE__, __LINE__);
        if (p == nullptr) {
            throw std::bad_alloc();
        }
        return p;
    }

    // Storage of exactly n elements (n >= size) that the array owns.
    void reallocateStorage(size_t n) {
        if (!ownsStorage() || m_data == nullptr) {
            T* fresh = static_cast<T*>(allocateStorage(n));
            if (m_size > 0) {
                // Only plain elements can be borrowed, so a byte copy is exact.
                std::memcpy(static_cast<void*>(fresh), static_cast<const void*>(m_data), m_size * sizeof(T));
            }
            m_data = fresh;
        } else if (std::is_trivially_copyable_v<T> && isAligned(m_data)) {
            // Storage that is not aligned as asked (the alignment was raised) moves to a new block below.
            void* p = reallocateLabeled(m_data, n * sizeof(T), m_alignment, m_label, kAllocNoFlags, __FILE__,
                                        __LINE__);
            if (p == nullptr) {
                throw std::bad_alloc();
            }
            m_data = static_cast<T*>(p);
        } else {
            T* fresh = static_cast<T*>(allocateStorage(n));
            for (uint32_t i = 0; i < m_size; ++i) {
                new (fresh + i) T(std::move(m_data[i]));
                m_data[i].~T();
            }
            freeLabeled(m_data, m_label);
            m_data = fresh;
        }
        m_capacity = static_cast<uint32_t>(n);
    }

    T* m_data = nullptr;
    MemoryLabel m_label;
    uint32_t m_size = 0;
    // Bits 0-30 the capacity in elements; bit 31 set while m_data is a borrowed buffer.
    uint32_t m_capacity = 0;
    // Of allocated storage (in the padding after the capacity: the array's size is unchanged).
    uint32_t m_alignment = static_cast<uint32_t>(kAlignment);
};

} // namespace vireo
