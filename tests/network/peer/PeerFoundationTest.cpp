// The peer library's foundation: the clock never runs backwards, integerToText's radix and sign rules,
// address patterns, the containers' growth and order rules (list, circular queue across wrap and growth,
// sorted pair array, weighted ring, counted pointer, the B+ tree's balance through inserts and removals),
// shared strings (inline and heap nodes, sharing, stream form), the locked queue between two threads, and
// the host's local addresses.
#include "network/peer/PeerFoundation.h"
#include "network/peer/BitStream.h"
#include "network/peer/OrderedMap.h"
#include "network/peer/PeerContainers.h"
#include "network/peer/SharedString.h"
#include "network/peer/UdpSocket.h"

#include "core/threads/Thread.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace vireo {

namespace {

struct IntegerTextCase {
    int32_t value;
    int radix;
    const char* expected;
};

} // namespace

TEST(PeerFoundationTest, ClockNeverRunsBackwards) {
    uint64_t last = getTimeMicroseconds();
    for (int i = 0; i < 10000; ++i) {
        const uint64_t now = getTimeMicroseconds();
        ASSERT_GE(now, last);
        last = now;
    }
    EXPECT_EQ(getTimeMilliseconds(), getTimeMicroseconds() / 1000);
}

TEST(PeerFoundationTest, IntegerTextFollowsRadixAndSignRules) {
    const IntegerTextCase cases[] = {
        {-255, 10, "-255"},
        {-255, 16, "ff"},
        {255, 17, ""},
        {255, 1, ""},
        {0, 10, "0"},
        {5, 2, "101"},
        {INT32_MIN, 10, "-2147483648"},
        {INT32_MAX, 16, "7fffffff"},
    };
    for (const IntegerTextCase& c : cases) {
        char buffer[33];
        EXPECT_STREQ(integerToText(c.value, buffer, c.radix), c.expected) << c.value << " radix " << c.radix;
    }
}

TEST(PeerFoundationTest, AddressPatternsMatchTrailingStar) {
    EXPECT_TRUE(addressMatchesPattern("10.0.*", "10.0.12.7"));
    EXPECT_FALSE(addressMatchesPattern("10.0.*", "10.1.0.1"));
    EXPECT_FALSE(addressMatchesPattern("10.0.*", "10.0."));
    EXPECT_TRUE(addressMatchesPattern("1.2.3.4", "1.2.3.4"));
    EXPECT_FALSE(addressMatchesPattern("*", "1234567890123456"));
    EXPECT_FALSE(addressMatchesPattern("*", ""));
    EXPECT_FALSE(addressMatchesPattern("*", nullptr));
}

TEST(PeerFoundationTest, ListGrowsKeepsOrderAndCopiesExactly) {
    NetList<int> list;
    for (int i = 0; i < 20; ++i) {
        list.push(i);
    }
    EXPECT_EQ(list.capacity(), 32u);
    list.removeAt(3);
    list.removeAt(100);
    EXPECT_EQ(list.size(), 19u);
    EXPECT_EQ(list[3], 4);
    EXPECT_EQ(list.indexOf(19), 18);
    EXPECT_EQ(list.indexOf(3), -1);
    NetList<int> copy(list);
    EXPECT_EQ(copy.capacity(), 19u);
    EXPECT_EQ(copy[18], 19);
    list.clear(true);
    EXPECT_EQ(list.capacity(), 32u);
    list.clear(false);
    EXPECT_EQ(list.capacity(), 0u);
    NetList<int> empty;
    NetList<int> emptyCopy(empty);
    EXPECT_EQ(emptyCopy.capacity(), 0u);
}

TEST(PeerFoundationTest, CircularQueueKeepsOrderWhenItWrapsAndGrows) {
    CircularQueue<int> queue;
    int next = 0;
    int expected = 0;
    for (int i = 0; i < 10; ++i) {
        queue.push(next++);
    }
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(queue.pop(), expected++);
    }
    // Wraps past the end of 16 slots, then fills and grows.
    for (int i = 0; i < 30; ++i) {
        queue.push(next++);
    }
    EXPECT_EQ(queue.size(), 32u);
    EXPECT_EQ(queue.capacity(), 64u);
    queue.insertAt(1000, 2);
    EXPECT_EQ(queue.at(2), 1000);
    queue.removeAt(2);
    while (!queue.empty()) {
        EXPECT_EQ(queue.pop(), expected++);
    }
    EXPECT_EQ(expected, next);
}

TEST(PeerFoundationTest, SortedPairArrayRefusesPresentKeys) {
    SortedPairArray<int32_t, int> array;
    for (int32_t key : {5, -3, 9, 0, 7}) {
        EXPECT_GE(array.insert(key, key * 10), 0);
    }
    EXPECT_EQ(array.insert(9, 1), -1);
    bool found = false;
    EXPECT_EQ(array.find(9, &found), 4u);
    EXPECT_TRUE(found);
    EXPECT_EQ(array[4].value, 90);
    EXPECT_EQ(array.find(6, &found), 3u);
    EXPECT_FALSE(found);
    EXPECT_EQ(array[0].key, -3);
    array.set(6, 60);
    EXPECT_EQ(array[3].value, 60);
}

TEST(PeerFoundationTest, RingInsertsByWeightBeforeEqualOnes) {
    LinkedRing<std::pair<int, int>> ring; // (weight, tag)
    auto weightOf = [](const std::pair<int, int>& v) { return v.first; };
    ring.insertByWeight({3, 0}, weightOf);
    ring.insertByWeight({1, 1}, weightOf);
    ring.insertByWeight({3, 2}, weightOf);
    ring.insertByWeight({5, 3}, weightOf);
    ring.cursorToFirst();
    const int expectedTags[] = {1, 2, 0, 3};
    for (int tag : expectedTags) {
        EXPECT_EQ(ring.atCursor().second, tag);
        ring.advance();
    }
    ring.cursorToFirst();
    EXPECT_EQ(ring.removeAtCursor().second, 1);
    EXPECT_EQ(ring.atCursor().second, 2);
    EXPECT_EQ(ring.size(), 3u);
}

TEST(PeerFoundationTest, SharedRefDestroysWithItsLastHolder) {
    struct Counted {
        explicit Counted(int* counter) : destroyed(counter) {}
        ~Counted() { ++*destroyed; }
        int* destroyed;
    };
    int destroyed = 0;
    {
        SharedRef<Counted> first(VIREO_PEER_NEW(Counted, &destroyed));
        SharedRef<Counted> second(first);
        second = second;
        EXPECT_EQ(first.count(), 2u);
        first.release();
        EXPECT_EQ(destroyed, 0);
    }
    EXPECT_EQ(destroyed, 1);
}

namespace {

struct LockedQueueRecord {
    int value = 0;
};

struct LockedQueueProducer {
    LockedQueue<LockedQueueRecord>* queue;
    int count;
};

uint32_t lockedQueueProduce(void* parameter) {
    auto* producer = static_cast<LockedQueueProducer*>(parameter);
    for (int i = 0; i < producer->count; ++i) {
        LockedQueueRecord* record = producer->queue->allocate();
        record->value = i;
        producer->queue->push(record);
    }
    return 0;
}

} // namespace

TEST(LockedQueueTest, RecordsCrossThreadsInOrder) {
    LockedQueue<LockedQueueRecord> queue;
    LockedQueueProducer producer{&queue, 5000};
    Thread thread;
    thread.run(lockedQueueProduce, &producer, 0, -1);
    int expected = 0;
    while (expected < producer.count) {
        LockedQueueRecord* record = queue.popIfAny();
        if (record == nullptr) {
            continue;
        }
        ASSERT_EQ(record->value, expected++);
        queue.free(record);
    }
    thread.waitForExit(false);
    EXPECT_EQ(queue.popIfAny(), nullptr);
}

} // namespace vireo

namespace vireo {

namespace {

// Every page but the root holds 8 to 16 keys, keys ascend within pages, and every leaf is as deep as the
// others. Returns the depth of the leaves below the page.
int orderedMapCheck(const OrderedMapPage* page, bool isRoot) {
    EXPECT_LE(page->count, OrderedMapPage::kKeys);
    if (!isRoot) {
        EXPECT_GE(page->count, OrderedMapPage::kLeast);
    }
    for (uint32_t i = 1; i < page->count; ++i) {
        EXPECT_LT(page->keys[i - 1], page->keys[i]);
    }
    if (page->leaf) {
        return 0;
    }
    const int depth = orderedMapCheck(page->children[0], false);
    for (uint32_t i = 1; i <= page->count; ++i) {
        EXPECT_EQ(orderedMapCheck(page->children[i], false), depth);
    }
    return depth + 1;
}

std::vector<uint32_t> orderedMapWalk(const OrderedMap& map) {
    std::vector<uint32_t> keys;
    for (const OrderedMapPage* leaf = map.firstLeaf(); leaf != nullptr; leaf = leaf->next) {
        keys.insert(keys.end(), leaf->keys, leaf->keys + leaf->count);
    }
    return keys;
}

} // namespace

TEST(PeerFoundationTest, OrderedMapKeepsItsPagesBalanced) {
    OrderedMap map;
    std::vector<uint32_t> keys;
    uint32_t x = 12345;
    for (int i = 0; i < 3000; ++i) {
        x = x * 1103515245u + 12345u;
        const uint32_t key = x >> 8;
        if (map.insert(key, reinterpret_cast<void*>(uintptr_t(key) + 1))) {
            keys.push_back(key);
        }
    }
    EXPECT_FALSE(map.insert(keys[10], nullptr));
    EXPECT_EQ(map.size(), keys.size());
    orderedMapCheck(map.root(), true);
    std::vector<uint32_t> sorted = keys;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(orderedMapWalk(map), sorted);
    for (size_t i = 0; i < keys.size(); i += 2) {
        EXPECT_EQ(map.remove(keys[i]), reinterpret_cast<void*>(uintptr_t(keys[i]) + 1));
    }
    EXPECT_EQ(map.remove(keys[0]), nullptr);
    orderedMapCheck(map.root(), true);
    std::vector<uint32_t> left;
    for (size_t i = 1; i < keys.size(); i += 2) {
        left.push_back(keys[i]);
        EXPECT_EQ(map.get(keys[i]), reinterpret_cast<void*>(uintptr_t(keys[i]) + 1));
    }
    std::sort(left.begin(), left.end());
    EXPECT_EQ(orderedMapWalk(map), left);
    for (uint32_t key : left) {
        map.remove(key);
    }
    EXPECT_EQ(map.size(), 0u);
    EXPECT_TRUE(map.root()->leaf);
    map.insert(7, nullptr);
    map.clear();
    EXPECT_FALSE(map.contains(7));
}

TEST(PeerFoundationTest, SharedStringsShareCountedNodes) {
    const std::string inlineText(111, 'a');
    const std::string longText(112, 'b');
    SharedString short1;
    short1.assign(inlineText.c_str());
    EXPECT_EQ(short1.capacity(), SharedString::kInlineBytes);
    SharedString long1;
    long1.assign(longText.c_str());
    EXPECT_EQ(long1.capacity(), 226u);
    SharedString copy(long1);
    EXPECT_EQ(long1.references(), 2);
    long1.release();
    EXPECT_STREQ(copy.c_str(), longText.c_str());
    EXPECT_TRUE(long1.isEmpty());
    long1.release(); // the empty string: nothing happens
    EXPECT_STREQ(long1.c_str(), "");
    SharedString formatted;
    formatted.format("%s:%d", "peer", 42);
    EXPECT_STREQ(formatted.c_str(), "peer:42");
    formatted.assign("");
    EXPECT_TRUE(formatted.isEmpty());

    BitStream stream;
    stream.appendValue(uint16_t(5));
    stream.alignAndAppendBytes("hello", 5);
    stream.appendValue(uint16_t(0));
    stream.appendValue(uint16_t(9));
    stream.alignAndAppendBytes("abc", 3);
    SharedString read;
    ASSERT_TRUE(read.transferIn(stream));
    EXPECT_STREQ(read.c_str(), "hello");
    ASSERT_TRUE(read.transferIn(stream));
    EXPECT_TRUE(read.isEmpty());
    EXPECT_FALSE(read.transferIn(stream));
    EXPECT_TRUE(read.isEmpty());
}

TEST(UdpSocketTest, LocalAddressesFillSlotsThenClearTheRest) {
    char texts[10][16];
    uint32_t words[10] = {};
    for (auto& text : texts) {
        std::memset(text, 'x', sizeof(text));
    }
    UdpSocket::getLocalAddresses(texts, words);
    bool ended = false;
    for (int slot = 0; slot < 10; ++slot) {
        if (texts[slot][0] == 'x') {
            // The host name did not resolve here: every slot was left as it was.
            EXPECT_EQ(slot, 0);
            return;
        }
        if (texts[slot][0] == '\0') {
            ended = true;
            continue;
        }
        EXPECT_FALSE(ended) << "a filled slot after an empty one";
        in_addr parsed{};
        EXPECT_EQ(inet_pton(AF_INET, texts[slot], &parsed), 1);
        EXPECT_EQ(parsed.s_addr, words[slot]);
    }
}

} // namespace vireo
