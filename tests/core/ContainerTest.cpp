/*
 * Exercises the basic containers at their edges: DynamicArray's growth, borrowed buffers and
 * alignment, BitVector's word contents after a resize, and ListNode's links. An array that borrows
 * a buffer moves to storage of its own as soon as it has to grow or append, and the tests check
 * that the borrowed memory stays unchanged. The bit tests read the raw words, because stale bits
 * past the size would otherwise stay hidden. The list tests relink nodes embedded in items and
 * then walk the ring to compare the order.
 */
#include "core/containers/BitVector.h"
#include "core/containers/DynamicArray.h"
#include "core/containers/ListNode.h"
#include "core/containers/String.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

using vireo::BitVector;
using vireo::DynamicArray;
using vireo::ListNode;

TEST(DynamicArray, PushBackDoublesTheCapacityFromOne) {
    DynamicArray<int> a(vireo::kMemLabelDefault);
    std::vector<size_t> capacities;
    for (int i = 0; i < 9; ++i) {
        a.pushBack(i);
        capacities.push_back(a.capacity());
    }
    // Growth happens only when the array is full: the third push takes 2 to 4, the fifth 4 to 8
    // and the ninth 8 to 16.
    EXPECT_EQ(capacities, (std::vector<size_t>{1, 2, 4, 4, 8, 8, 8, 8, 16}));
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(a[i], i);
    }
    a.pushBack(a[3]); // an element of the array itself, across a reallocation
    EXPECT_EQ(a.back(), 3);
}

TEST(DynamicArray, ReserveOnABorrowedBufferCopiesExactlySizeElementsAndOwnsTheCopy) {
    int32_t borrowed[8] = {10, 11, 12, 13, 14, 15, 16, 17};
    DynamicArray<int32_t> a;
    // Borrows the buffer with 3 elements in use out of a capacity of 8.
    a.assignBorrowed(borrowed, 3, 8);
    EXPECT_FALSE(a.ownsStorage());
    EXPECT_EQ(a.capacity(), 8u);
    a.reserve(4); // within the capacity: nothing
    EXPECT_EQ(a.data(), borrowed);
    a.reserve(20);
    EXPECT_TRUE(a.ownsStorage());
    EXPECT_NE(a.data(), borrowed);
    EXPECT_EQ(a.capacity(), 20u);
    ASSERT_EQ(a.size(), 3u);
    EXPECT_EQ(a[0], 10);
    EXPECT_EQ(a[2], 12);
    // The array now has its own copy, so this write must not show in the borrowed buffer.
    a[0] = 99;
    EXPECT_EQ(borrowed[0], 10);
}

TEST(DynamicArray, PushBackOnABorrowedBufferNeverWritesIntoIt) {
    // Spare capacity in the borrowed buffer: the array copies into its own storage first.
    int32_t spare[4] = {1, 2, 0, 0};
    DynamicArray<int32_t> a;
    a.assignBorrowed(spare, 2, 4);
    a.pushBack(3);
    EXPECT_TRUE(a.ownsStorage());
    EXPECT_EQ(spare[2], 0);
    EXPECT_EQ((std::vector<int32_t>(a.begin(), a.end())), (std::vector<int32_t>{1, 2, 3}));

    // A full borrowed buffer: growth copies exactly the size elements (nothing past the buffer's end).
    int32_t full[2] = {7, 8};
    DynamicArray<int32_t> b;
    b.assignBorrowed(full, 2, 2);
    b.pushBack(9);
    // Doubling applies to the borrowed capacity too: 2 becomes 4.
    EXPECT_EQ(b.capacity(), 4u);
    EXPECT_EQ((std::vector<int32_t>(b.begin(), b.end())), (std::vector<int32_t>{7, 8, 9}));

    // Freeing leaves the borrowed buffer alone.
    int32_t kept[2] = {5, 6};
    DynamicArray<int32_t> c;
    c.assignBorrowed(kept, 2, 2);
    c.freeStorage();
    EXPECT_EQ(c.size(), 0u);
    EXPECT_EQ(c.capacity(), 0u);
    EXPECT_EQ(kept[1], 6);
}

TEST(DynamicArray, EraseInsertResizeAndCopyOfNonTrivialElements) {
    DynamicArray<vireo::String> a;
    for (const char* t : {"zero", "one", "two", "a text long enough for the heap", "four"}) {
        a.pushBack(vireo::String(t));
    }
    // Removes "one"; the insert at 0 then shifts the rest up, and an insert at the size appends.
    a.erase(1);
    a.insert(0, vireo::String("first"));
    a.insert(a.size(), vireo::String("last"));
    std::vector<std::string> seen;
    for (const vireo::String& s : a) {
        seen.emplace_back(s.c_str());
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"first", "zero", "two", "a text long enough for the heap",
                                              "four", "last"}));
    DynamicArray<vireo::String> copy(a);
    // Shrinks to "first" and "zero", then fills places 2 and 3. The source keeps its 6 elements,
    // since a copy shares no storage with it.
    copy.resize(2);
    copy.resize(4, vireo::String("fill"));
    EXPECT_EQ(copy[1], "zero");
    EXPECT_EQ(copy[3], "fill");
    EXPECT_EQ(a.size(), 6u);
    a.popBack();
    a.clear();
    EXPECT_TRUE(a.empty());
}

TEST(DynamicArray, AlignmentIsAtLeastFourAndTheElementsOwn) {
    struct alignas(32) Wide {
        float v[8];
    };
    // A char needs an alignment of only 1 and is raised to the minimum of 4, while the wider type
    // keeps its own 32.
    EXPECT_EQ(DynamicArray<char>::kAlignment, 4u);
    EXPECT_EQ(DynamicArray<Wide>::kAlignment, 32u);
    DynamicArray<Wide> a;
    a.resize(3);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(a.data()) % 32, 0u);
}

TEST(DynamicArray, ARaisedAlignmentHoldsForEveryLaterAllocationAndTravelsWithTheStorage) {
    DynamicArray<uint8_t> a;
    a.setAlignment(2);
    EXPECT_EQ(a.alignment(), 4u); // never below the element's own
    a.resize(5);
    for (uint8_t i = 0; i < 5; ++i) {
        a[i] = static_cast<uint8_t>(i + 1);
    }
    // Raised while the array already holds elements; the reserves below must both honour it and
    // carry the five values along.
    a.setAlignment(64);
    EXPECT_EQ(a.alignment(), 64u);
    for (size_t size : {6u, 100u, 1000u, 5000u}) {
        a.reserve(size);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(a.data()) % 64, 0u) << size;
    }
    for (uint8_t i = 0; i < 5; ++i) {
        EXPECT_EQ(a[i], i + 1);
    }
    DynamicArray<uint8_t> copy(a);
    EXPECT_EQ(copy.alignment(), 64u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(copy.data()) % 64, 0u);
    DynamicArray<uint8_t> moved(std::move(copy));
    EXPECT_EQ(moved.alignment(), 64u);
    // Pins the object at three pointers in size, so storing the alignment must not make it larger.
    EXPECT_EQ(sizeof(DynamicArray<uint8_t>), 3 * sizeof(void*)) << "the alignment fits the padding";
}

TEST(DynamicArray, ConstructArrayElementsRunsTheConstructorOnEachElement) {
    int32_t values[5] = {};
    vireo::constructArrayElements(values, 5, sizeof(int32_t), [](void* p) { *static_cast<int32_t*>(p) = 7; });
    for (int32_t v : values) {
        EXPECT_EQ(v, 7);
    }
}

TEST(DynamicArray, CopyConstructArrayCopiesEachElementFirstToLastAtItsOwnOffset) {
    struct Triple {
        float x, y, z;
    };
    const Triple source[4] = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {10, 11, 12}};
    Triple destination[4] = {};
    // The callback captures nothing, so all it records has to be static. Static data survives a
    // repeated run of the test, hence the clear.
    static std::vector<std::pair<ptrdiff_t, ptrdiff_t>> calls;
    calls.clear();
    static const void* sourceBase;
    static void* destinationBase;
    sourceBase = source;
    destinationBase = destination;
    // Copies 3 of the 4 elements, so that the last one shows a write past the count. Offsets are
    // recorded instead of addresses, which makes both order and stride visible.
    vireo::copyConstructArray(destination, source, sizeof(Triple), 3, [](void* to, const void* from) {
        calls.emplace_back(static_cast<char*>(to) - static_cast<char*>(destinationBase),
                           static_cast<const char*>(from) - static_cast<const char*>(sourceBase));
        std::memcpy(to, from, sizeof(Triple));
    });
    ASSERT_EQ(calls.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(calls[i].first, static_cast<ptrdiff_t>(i * sizeof(Triple)));
        EXPECT_EQ(calls[i].second, static_cast<ptrdiff_t>(i * sizeof(Triple)));
        EXPECT_EQ(destination[i].x, source[i].x);
        EXPECT_EQ(destination[i].z, source[i].z);
    }
    EXPECT_EQ(destination[3].x, 0.0f) << "the element past the count is left alone";
}

TEST(BitVector, GrowingFrom5To40WithTrueSetsOnlyTheNewBits) {
    BitVector bits;
    bits.resize(5, false);
    bits.set(1);
    bits.set(3);
    bits.resize(40, true);
    ASSERT_EQ(bits.getWordCount(), 2u);
    // Bits 5 to 31 give 0xFFFFFFE0, and the old bits 1 and 3 add 0xA. Bits 0, 2 and 4 stay clear
    // because growing fills only the new places.
    EXPECT_EQ(bits.getWords()[0], 0xFFFFFFE0u | 0xAu);
    EXPECT_EQ(bits.getWords()[1], 0xFFu); // bits 40-63 stay 0
    for (uint32_t i = 5; i < 40; ++i) {
        EXPECT_TRUE(bits.test(i)) << i;
    }
    EXPECT_FALSE(bits.test(0));
    EXPECT_TRUE(bits.test(1));
}

TEST(BitVector, ShrinkingClearsTheTailAndGrowingWithFalseKeepsItClear) {
    BitVector bits;
    bits.resize(64, true);
    bits.resize(33);
    ASSERT_EQ(bits.getWordCount(), 2u);
    EXPECT_EQ(bits.getWords()[0], 0xFFFFFFFFu);
    // 33 bits leave only bit 32 in the second word. The bits dropped above it must be cleared now,
    // or the later growth to 70 would bring them back as set.
    EXPECT_EQ(bits.getWords()[1], 1u);
    bits.resize(70, false);
    EXPECT_EQ(bits.getWords()[1], 1u);
    EXPECT_EQ(bits.getWords()[2], 0u);
    BitVector copy(bits);
    bits.resize(0);
    EXPECT_EQ(bits.getWordCount(), 0u);
    // At size 0 there are no words and the pointer is null; the copy made before is unaffected.
    EXPECT_EQ(bits.getWords(), nullptr);
    EXPECT_TRUE(copy.test(32));
    EXPECT_FALSE(copy.test(33));
}

namespace {

struct ListNodeTestItem {
    ListNode node;
    int value;
};

// Follows next until it is back at the head and finds each node's item by address, so the caller
// must pass an array of four items. At each step it also checks that the following node points
// back.
std::vector<int> listNodeTestValues(const ListNode& head, const ListNodeTestItem* items) {
    std::vector<int> out;
    for (const ListNode* n = head.next; n != &head; n = n->next) {
        for (int i = 0; i < 4; ++i) {
            if (&items[i].node == n) {
                out.push_back(items[i].value);
            }
        }
        EXPECT_EQ(n->next->previous, n);
    }
    return out;
}

} // namespace

TEST(ListNode, UnlinkInsertAfterAndMoveToBackKeepTheRingConsistent) {
    ListNode head;
    head.initAsHead();
    EXPECT_TRUE(head.isEmptyList());
    ListNodeTestItem items[4] = {{{}, 0}, {{}, 1}, {{}, 2}, {{}, 3}};
    for (auto& item : items) {
        // Links a node that is in no list yet just as it moves one that is.
        item.node.moveToBack(head);
    }
    EXPECT_EQ(listNodeTestValues(head, items), (std::vector<int>{0, 1, 2, 3}));
    items[3].node.moveToBack(head); // already last
    items[0].node.moveToBack(head);
    EXPECT_EQ(listNodeTestValues(head, items), (std::vector<int>{1, 2, 3, 0}));
    // The node the call is made on is the one that moves: 0 leaves the end and lands behind 1.
    items[0].node.insertAfter(items[1].node);
    items[2].node.insertAfter(items[2].node); // same node: nothing
    EXPECT_EQ(listNodeTestValues(head, items), (std::vector<int>{1, 0, 2, 3}));
    EXPECT_TRUE(items[2].node.unlink());
    // The first unlink set both links to null, which is how the second knows there is nothing to
    // do and returns false. The loop below can therefore unlink item 2 again.
    EXPECT_FALSE(items[2].node.unlink());
    EXPECT_EQ(items[2].node.next, nullptr);
    EXPECT_EQ(items[2].node.previous, nullptr);
    EXPECT_EQ(listNodeTestValues(head, items), (std::vector<int>{1, 0, 3}));
    for (auto& item : items) {
        item.node.unlink();
    }
    EXPECT_TRUE(head.isEmptyList());
}

TEST(ListNode, InsertBeforeTheHeadAppendsAndMovesALinkedNode) {
    ListNode head;
    head.initAsHead();
    ListNodeTestItem items[4] = {{{}, 0}, {{}, 1}, {{}, 2}, {{}, 3}};
    for (auto& item : items) {
        // In a ring the place before the head is the end of the list, so this appends. The call
        // returns the node it inserted.
        EXPECT_EQ(head.insertBefore(item.node), &item.node);
    }
    EXPECT_EQ(listNodeTestValues(head, items), (std::vector<int>{0, 1, 2, 3}));
    // Here the argument moves and the node called on stays, the reverse of insertAfter: 3 goes in
    // front of 1.
    items[1].node.insertBefore(items[3].node); // linked elsewhere: moved, not duplicated
    items[2].node.insertBefore(items[2].node); // itself: nothing
    EXPECT_EQ(listNodeTestValues(head, items), (std::vector<int>{0, 3, 1, 2}));
    for (auto& item : items) {
        item.node.unlink();
    }
    EXPECT_TRUE(head.isEmptyList());
}

// In the singly linked form, linkToMe holds the address of whichever pointer leads to the node,
// either the list's first pointer or the next field of the node before. Removal can then repair
// that pointer without a walk and without a special case for the first node.
TEST(ListNode, UnlinkSinglyRepairsTheLinkThatPointedAtTheNode) {
    ListNode a;
    ListNode b;
    ListNode c;
    ListNode* first = &a;
    a.next = &b;
    a.linkToMe = &first;
    b.next = &c;
    b.linkToMe = &a.next;
    c.next = nullptr;
    c.linkToMe = &b.next;

    // Makes a.next point at c and hands b's linkToMe on to c; without that second step, removing c
    // later would write into b.
    b.unlinkSingly();
    EXPECT_EQ(a.next, &c);
    EXPECT_EQ(c.linkToMe, &a.next);
    EXPECT_EQ(b.next, nullptr);
    EXPECT_EQ(b.linkToMe, nullptr);
    a.unlinkSingly();
    EXPECT_EQ(first, &c);
    EXPECT_EQ(c.linkToMe, &first);
    // The last node has no follower to update, so only the first pointer changes, to null.
    c.unlinkSingly();
    EXPECT_EQ(first, nullptr);
}
