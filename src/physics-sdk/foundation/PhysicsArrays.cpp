/*
 * Implements two growable arrays, one of pointers and one of 32-bit words, and the loop that sends
 * an event to an observer's own observers. The pointer array is described by three pointers, and
 * its growth goes through one move step that replaces the storage only once the new block exists.
 * The word array uses its growth factor both to size new storage and to mark storage borrowed from
 * a caller, which it neither frees nor grows. Failed growth leaves the contents of either array as
 * they were.
 */
#include "physics-sdk/foundation/PhysicsArrays.h"

#include "physics-sdk/foundation/PhysicsErrors.h"
#include "physics-sdk/foundation/PhysicsMemory.h"
#include "physics-sdk/foundation/SdkMath.h"

#include <cstring>

namespace vireo::physicssdk {

// ---- PointerArray ----

bool PointerArray::moveTo(uint32_t newCapacity) {
    // The size is taken before the pointers change, and newCapacity must be at least that size for
    // the copy to fit.
    const uint32_t n = size();
    auto** storage =
        static_cast<void**>(physicsAllocate(sizeof(void*) * newCapacity, kPhysicsTagPointerArray));
    if (storage == nullptr) {
        return false;
    }
    if (n != 0) {
        std::memcpy(storage, m_begin, sizeof(void*) * n);
    }
    physicsFreeIfSet(m_begin);
    m_begin = storage;
    m_end = storage + n;
    m_capacityEnd = storage + newCapacity;
    return true;
}

bool PointerArray::pushBack(void* const& element) {
    if (m_end == m_capacityEnd) {
        void* const value = element; // element may live in the storage that moves
        // The extra 2 gets an empty array started: capacities run 0, 2, 6, 14 when growing by
        // pushes alone.
        const uint32_t grown = 2 * size() + 2;
        if (grown > capacity() && !moveTo(grown)) {
            return false;
        }
        *m_end++ = value;
        return true;
    }
    *m_end++ = element;
    return true;
}

void PointerArray::eraseRange(uint32_t first, uint32_t last) {
    const uint32_t count = size();
    // Clamping last and then testing first covers an empty range, a reversed one and one that
    // starts past the end.
    last = last < count ? last : count;
    if (first >= last) {
        return;
    }
    // The tail can overlap its destination, hence memmove. Erasing 1 to 3 from five elements moves
    // elements 3 and 4 down to 1 and 2.
    std::memmove(m_begin + first, m_begin + last, sizeof(void*) * (count - last));
    m_end -= last - first;
}

bool PointerArray::insertCopies(uint32_t position, uint32_t n, void* value) {
    const uint32_t count = size();
    if (n == 0) {
        return true;
    }
    // A position past the end appends.
    position = position < count ? position : count;
    if (n > (UINT32_MAX / 2) - count) {
        return false; // twice (size + n) would not fit the count
    }
    // The value was passed by copy, so moving the storage cannot invalidate it, unlike the
    // reference in pushBack.
    if (capacity() - count < n && !moveTo(2 * (count + n))) {
        return false;
    }
    std::memmove(m_begin + position + n, m_begin + position, sizeof(void*) * (count - position));
    for (uint32_t i = 0; i < n; ++i) {
        m_begin[position + i] = value;
    }
    m_end += n;
    return true;
}

void PointerArray::release() {
    physicsFreeIfSet(m_begin);
    m_begin = m_end = m_capacityEnd = nullptr;
}

bool PointerArray::reserveExact(uint32_t n) {
    return capacity() >= n || moveTo(n);
}

bool PointerArray::resizeFilled(uint32_t n, void* value) {
    const uint32_t count = size();
    if (n > count) {
        // The doubled capacity is only temporary, because the trim below cuts it back to the size.
        // Going from 2 elements in a capacity of 4 to 5 elements allocates 10, fills 3 and ends
        // with a capacity of 5.
        if (capacity() < n && !moveTo(2 * n)) {
            return false;
        }
        while (m_end != m_begin + n) {
            *m_end++ = value;
        }
    } else {
        m_end = m_begin + n;
    }
    if (m_begin == m_end) {
        release();
    } else if (capacity() > size()) {
        void* shrunk = physicsReallocate(m_begin, sizeof(void*) * size());
        // A failed trim is harmless: the old, larger block stays in use and the resize still
        // succeeds.
        if (shrunk != nullptr) {
            // The size follows from the begin and end pointers, so it must be read before m_begin
            // is replaced.
            const uint32_t kept = size();
            m_begin = static_cast<void**>(shrunk);
            m_end = m_capacityEnd = m_begin + kept;
        }
    }
    return true;
}

// Removes the first match only and fills its slot with the last element, so order is not kept. The
// owner hears of an empty list only when this removal emptied it; an absent element raises no
// event.
void PointerArray::removeSwapLast(void* element, PhysicsObserver* owner) {
    for (void** slot = m_begin; slot != m_end; ++slot) {
        if (*slot != element) {
            continue;
        }
        if (slot != m_end - 1) {
            *slot = *(m_end - 1);
        }
        --m_end;
        if (m_end == m_begin && owner != nullptr) {
            owner->handleEvent(kObserverEventListEmpty, owner);
        }
        return;
    }
}

// ---- GrowableArray ----

void GrowableArray::init() {
    // Overwrites the fields without freeing anything, so it suits an array that holds no storage
    // of its own yet.
    capacity = count = 0;
    data = nullptr;
    growthFactor = kGrowableArrayDefaultFactor;
}

void GrowableArray::dropOwnedStorage() {
    if (ownsStorage() && data != nullptr) {
        freeScratch(data);
    }
    data = nullptr;
}

void GrowableArray::reset() {
    // The growth factor is left alone, so an array that wrapped caller storage stays marked as not
    // owning.
    dropOwnedStorage();
    count = capacity = 0;
}

GrowableArray& GrowableArray::destroy() {
    reset();
    return *this;
}

bool GrowableArray::reserveMore(uint32_t extra) {
    if (!(growthFactor > 0.0f)) {
        reportPhysicsError(kPhysicsErrorInvalidOperation, __FILE__, __LINE__, nullptr,
                           "an array over caller storage cannot grow");
        return false;
    }
    // The factor sets the usual step, and the needed total overrides it when larger. With capacity
    // and count 8, a factor of 2 and 20 extra words, 16 becomes 28.
    uint32_t grown = capacity == 0 ? 2u : static_cast<uint32_t>(static_cast<float>(capacity) * growthFactor);
    if (grown < count + extra) {
        grown = count + extra;
    }
    auto* storage = static_cast<uint32_t*>(allocateScratch(sizeof(uint32_t) * grown, kScratchFlagsArray));
    if (storage == nullptr) {
        return false;
    }
    if (count != 0) {
        std::memcpy(storage, data, sizeof(uint32_t) * count);
    }
    // The old storage may go only now, after its words have been copied.
    dropOwnedStorage();
    data = storage;
    capacity = grown;
    return true;
}

bool GrowableArray::allocateExact(uint32_t n) {
    // Existing contents are discarded, not carried over, even when the call then returns false for
    // a zero n or a failed allocation.
    dropOwnedStorage();
    count = capacity = 0;
    if (n == 0) {
        return false;
    }
    data = static_cast<uint32_t*>(allocateScratch(sizeof(uint32_t) * n, kScratchFlagsArray));
    if (data == nullptr) {
        return false;
    }
    capacity = n;
    return true;
}

void GrowableArray::removeSwapAt(uint32_t index) {
    // The index must be below count. Removing index 0 from 7, 8, 9 leaves 9, 8; removing the last
    // element copies it onto itself.
    --count;
    data[index] = data[count];
}

bool GrowableArray::findAndRemoveSwap(uint32_t value) {
    for (uint32_t i = 0; i < count; ++i) {
        if (data[i] == value) {
            removeSwapAt(i);
            return true;
        }
    }
    return false;
}

int32_t GrowableArray::findAndRemoveOrdered(uint32_t value) {
    for (uint32_t i = 0; i < count; ++i) {
        if (data[i] == value) {
            --count;
            // Closes the gap while keeping the order, at the cost of moving the whole tail; count
            // is already reduced, so count - i is the tail's length.
            std::memmove(data + i, data + i + 1, sizeof(uint32_t) * (count - i));
            return static_cast<int32_t>(i);
        }
    }
    return -1;
}

bool GrowableArray::copyConstruct(const GrowableArray& other) {
    init();
    // An empty source has to return here, since allocateExact reports false for zero and the copy
    // would look failed.
    if (other.count == 0) {
        return true;
    }
    if (!allocateExact(other.count)) {
        return false;
    }
    std::memcpy(data, other.data, sizeof(uint32_t) * other.count);
    // The allocation was exact, so capacity equals the source's count. The source's growth factor
    // is not taken over: a copy of a wrapped array owns its storage.
    count = capacity;
    return true;
}

void GrowableArray::wrap(uint32_t newCapacity, uint32_t* storage) {
    // Has to run while growthFactor still describes the old storage, because the last assignment
    // marks the array as borrowing.
    dropOwnedStorage();
    count = 0;
    capacity = newCapacity;
    data = storage;
    growthFactor = kGrowableArrayNotOwned;
}

GrowableArray& GrowableArray::pushBack(uint32_t value) {
    // When growth fails the value is dropped, and the returned reference does not show it; an
    // unchanged count does.
    if (count == capacity && !reserveMore(1)) {
        return *this;
    }
    data[count++] = value;
    return *this;
}

GrowableArray& GrowableArray::pushVector3(const Vector3& v) {
    uint32_t words[3];
    // The components are stored as raw bit patterns, not converted to integers.
    std::memcpy(words, &v, sizeof(words));
    return pushBack(words[0]).pushBack(words[1]).pushBack(words[2]);
}

GrowableArray& GrowableArray::append(const uint32_t* words, uint32_t n) {
    if (words == nullptr || n == 0) {
        return *this;
    }
    // The source must not lie in this array's own storage, as growing frees that before the copy
    // below.
    if (capacity < count + n && !reserveMore(n)) {
        return *this;
    }
    std::memcpy(data + count, words, sizeof(uint32_t) * n);
    count += n;
    return *this;
}

GrowableArray& GrowableArray::appendArray(const uint32_t* source, uint32_t n) {
    // Unlike append, a null source is not tested for, so it is allowed only with a zero n.
    if (n == 0) {
        return *this;
    }
    if (count + n > capacity && !reserveMore(n)) {
        return *this;
    }
    std::memcpy(data + count, source, sizeof(uint32_t) * n);
    count += n;
    return *this;
}

// ---- PhysicsObserver ----

void PhysicsObserver::notifyObservers(int32_t code) {
    // The count is read once, so an observer added by a handler during the loop is not called in
    // this pass.
    const uint32_t n = m_observers.size();
    for (uint32_t i = 0; i < n; ++i) {
        static_cast<PhysicsObserver*>(m_observers.at(i))->handleEvent(code, this);
    }
}

} // namespace vireo::physicssdk
