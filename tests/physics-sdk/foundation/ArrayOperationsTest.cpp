// The small array and record operations: clearing keeps the storage (and an empty array as it is);
// appending grows by the array's own rule only when the words do not fit and appends nothing for 0 words;
// the triple count; an array pair starts empty and frees both arrays; the edge index of a triangle-edge
// word with its flag bits set; a query callback starts with three zero words and lives in the engine's
// new/delete memory.
#include "physics-sdk/foundation/cooking/ArrayOperations.h"

#include "physics-sdk/foundation/cooking/TriangleEdgeList.h"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

namespace vireo::physicssdk {

TEST(ArrayOperationsTest, ClearKeepsTheStorageAndLeavesAnEmptyArrayAsItIs) {
    GrowableArray empty;
    empty.clear();
    EXPECT_EQ(empty.count, 0u);
    EXPECT_EQ(empty.capacity, 0u);
    EXPECT_EQ(empty.data, nullptr);
    GrowableArray full;
    full.pushBack(1).pushBack(2).pushBack(3);
    uint32_t* storage = full.data;
    const uint32_t capacity = full.capacity;
    full.clear();
    EXPECT_EQ(full.count, 0u);
    EXPECT_EQ(full.data, storage);
    EXPECT_EQ(full.capacity, capacity);
}

TEST(ArrayOperationsTest, AppendArrayGrowsOnlyWhenTheWordsDoNotFit) {
    std::vector<uint32_t> source(40);
    std::iota(source.begin(), source.end(), 100u);
    struct AppendCase {
        uint32_t before;
        uint32_t appended;
    };
    for (const AppendCase& c : {AppendCase{0, 1}, AppendCase{0, 5}, AppendCase{2, 1}, AppendCase{3, 1},
                                AppendCase{4, 20}, AppendCase{7, 0}}) {
        GrowableArray array;
        for (uint32_t i = 0; i < c.before; ++i) {
            array.pushBack(i);
        }
        const uint32_t oldCapacity = array.capacity;
        // The growth rule: capacity 2 from empty, else capacity x 2, at least count + n.
        uint32_t expectedCapacity = oldCapacity;
        if (c.before + c.appended > oldCapacity) {
            expectedCapacity = std::max(oldCapacity == 0 ? 2u : oldCapacity * 2, c.before + c.appended);
        }
        GrowableArray& returned = array.appendArray(source.data(), c.appended);
        EXPECT_EQ(&returned, &array);
        ASSERT_EQ(array.count, c.before + c.appended);
        EXPECT_EQ(array.capacity, expectedCapacity) << c.before << "+" << c.appended;
        for (uint32_t i = 0; i < array.count; ++i) {
            EXPECT_EQ(array.data[i], i < c.before ? i : source[i - c.before]);
        }
        EXPECT_EQ(array.tripleCount(), array.count / 3);
    }
}

TEST(ArrayOperationsTest, AnArrayPairStartsEmptyAndFreesBoth) {
    auto* pair = new ArrayPair();
    EXPECT_EQ(pair->first.count, 0u);
    EXPECT_EQ(pair->second.data, nullptr);
    pair->first.pushBack(1);
    pair->second.appendArray(std::vector<uint32_t>(9, 4).data(), 9);
    EXPECT_EQ(pair->second.tripleCount(), 3u);
    delete pair; // the leak check sees both arrays' storage go
}

TEST(ArrayOperationsTest, TheEdgeIndexOfAWordDropsItsFlagBits) {
    const uint32_t words[3] = {5u | kActiveEdgeBit, 7u | kActiveVertexBit,
                               0x0FFFFFFFu | kActiveEdgeBit | kActiveVertexBit};
    EXPECT_EQ(triangleEdgeIndex0(words), 5u);
    EXPECT_EQ(triangleEdgeIndex1(words), 7u);
    EXPECT_EQ(triangleEdgeIndex2(words), 0x0FFFFFFFu);
}

TEST(ArrayOperationsTest, AQueryCallbackStartsWithThreeZeroWords) {
    struct CountingCallback : QueryCallbackBase {
        explicit CountingCallback(int* destroyed) : m_destroyed(destroyed) {}
        ~CountingCallback() override { ++*m_destroyed; }
        int* m_destroyed;
    };
    int destroyed = 0;
    QueryCallbackBase* callback = new CountingCallback(&destroyed);
    EXPECT_EQ(callback->words[0], 0u);
    EXPECT_EQ(callback->words[1], 0u);
    EXPECT_EQ(callback->words[2], 0u);
    delete callback;
    EXPECT_EQ(destroyed, 1);
}

} // namespace vireo::physicssdk
