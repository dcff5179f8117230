/*
 * Hands out equally sized elements from blocks and takes them back through one linked list of free
 * elements, so both cost constant time. A block is added when the list runs empty, and blocks are
 * not freed one by one. No mark tells whether an element is in use: at release the free list is
 * copied, sorted and searched for each element, and whatever is missing from it is destroyed. The
 * layout must be set by init before the first acquire.
 */
#include "physics-sdk/scenecore/BodyPool.h"

#include "physics-sdk/foundation/PhysicsMemory.h"

#include <algorithm>

namespace vireo::physicssdk {

namespace {

// The link overwrites the start of the element, so this may be used only on elements without a
// live record.
void*& bodyPoolNext(void* element) {
    return *static_cast<void**>(element);
}

// The array must be in ascending order.
bool bodyPoolContains(void* const* sorted, uint32_t count, const void* element) {
    return std::binary_search(sorted, sorted + count, element,
                              [](const void* a, const void* b) { return a < b; });
}

} // namespace

// Both bounds are inclusive; a range of one element or none is left as it is.
void sortPointersAscending(void** values, int32_t first, int32_t last) {
    while (first < last) {
        const void* pivot = values[first + (last - first) / 4];
        int32_t i = first;
        int32_t j = last;
        while (i <= j) {
            // The pivot is a value of the range, so both scans stop inside it. They also stop on
            // equal values, which are swapped, so that i and j still advance and the loop ends.
            while (values[i] < pivot) {
                ++i;
            }
            while (values[j] > pivot) {
                --j;
            }
            if (i <= j) {
                std::swap(values[i], values[j]);
                ++i;
                --j;
            }
        }
        // Recurse into the smaller side so the depth stays logarithmic.
        if (j - first < last - i) {
            sortPointersAscending(values, first, j);
            first = i;
        } else {
            sortPointersAscending(values, i, last);
            last = j;
        }
    }
}

void BodyPool::init(uint32_t elementsPerBlock, size_t elementBytes, DestroyElement destroy) {
    m_elementsPerBlock = elementsPerBlock;
    // A free element must have room for the link: 4-byte elements take 8 bytes where pointers have
    // 8.
    m_elementBytes = std::max(elementBytes, sizeof(void*));
    m_blockBytes = m_elementBytes * elementsPerBlock;
    m_destroy = destroy;
}

bool BodyPool::grow() {
    // No layout has been set, or its blocks would be empty.
    if (m_blockBytes == 0) {
        return false;
    }
    char* block = static_cast<char*>(allocateScratch(m_blockBytes, 0));
    if (block == nullptr) {
        return false;
    }
    // A block that is not recorded could not be found by releaseAll, so it is given back at once.
    if (!m_blocks.pushBack(block)) {
        freeScratch(block);
        return false;
    }
    for (uint32_t i = m_elementsPerBlock; i-- > 0;) {
        void* element = block + i * m_elementBytes;
        bodyPoolNext(element) = m_freeHead;
        m_freeHead = element;
    }
    return true;
}

void* BodyPool::acquire() {
    if (m_freeHead == nullptr && !grow()) {
        return nullptr;
    }
    void* element = m_freeHead;
    m_freeHead = bodyPoolNext(element);
    return element;
}

void BodyPool::giveBack(void* element) {
    bodyPoolNext(element) = m_freeHead;
    m_freeHead = element;
}

uint32_t BodyPool::countFree() const {
    uint32_t n = 0;
    for (void* e = m_freeHead; e != nullptr; e = bodyPoolNext(e)) {
        ++n;
    }
    return n;
}

void BodyPool::destroyElementsInUse(void** sortedFree, uint32_t freeCount) {
    for (uint32_t b = 0; b < m_blocks.size(); ++b) {
        char* block = static_cast<char*>(m_blocks.at(b));
        for (uint32_t i = 0; i < m_elementsPerBlock; ++i) {
            void* element = block + i * m_elementBytes;
            if (!bodyPoolContains(sortedFree, freeCount, element) && m_destroy != nullptr) {
                m_destroy(element);
            }
        }
    }
}

void BodyPool::releaseAll() {
    const uint32_t freeCount = countFree();
    const uint32_t total = m_blocks.size() * m_elementsPerBlock;
    // When all elements are free, the copy and the sort are not needed.
    if (freeCount != total) {
        void** sorted = nullptr;
        if (freeCount > 0) {
            sorted = static_cast<void**>(allocateScratch(freeCount * sizeof(void*), 0));
        }
        // With no free element the array stays null, which is fine: the copy loop has nothing to
        // write and the search covers an empty range.
        if (freeCount == 0 || sorted != nullptr) {
            uint32_t n = 0;
            for (void* e = m_freeHead; e != nullptr; e = bodyPoolNext(e)) {
                sorted[n++] = e;
            }
            if (n > 1) {
                sortPointersAscending(sorted, 0, static_cast<int32_t>(n) - 1);
            }
            destroyElementsInUse(sorted, n);
            freeScratch(sorted);
        }
    }
    for (uint32_t b = 0; b < m_blocks.size(); ++b) {
        freeScratch(m_blocks.at(b));
    }
    // The layout from init stays, so a later acquire can grow the pool again.
    m_blocks.release();
    m_freeHead = nullptr;
}

} // namespace vireo::physicssdk
