// The SDK's one growable array and its one construct/destroy pair. The array: every block is asked under
// the array's tag, an append into a full array takes 2n + 2 elements, a failed growth leaves the array as
// it was, and a block past the array's byte limit is refused before any request. The pair: an object
// made under a tag is one request of its size under that tag, constructed from the arguments; a failed
// allocation constructs nothing; ending an object runs its destructor and gives its block back, to the
// heap it came from; null is ended without a call.
#include "physics-sdk/foundation/SdkArray.h"
#include "physics-sdk/foundation/SdkObjectMemory.h"

#include "physics-sdk/foundation/PhysicsServices.h"
#include "support/PhysicsSdkTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace vireo::physicssdk {

namespace {

constexpr int32_t kOwnershipTestTag = 4321;

// Counts its constructions and destructions.
struct CountedObject {
    explicit CountedObject(int value) : value(value) { ++constructed; }
    ~CountedObject() { ++destroyed; }
    int value;
    static inline int constructed = 0;
    static inline int destroyed = 0;
};

// A heap over the C library that counts what it hands out and takes back.
struct CountingHeap {
    int* allocations;
    int* frees;
    void* allocate(size_t size) const {
        ++*allocations;
        return std::malloc(size);
    }
    void free(void* block) const {
        ++*frees;
        std::free(block);
    }
};

} // namespace

class SdkOwnershipTest : public testing::Test {
protected:
    void SetUp() override {
        int32_t error = 0;
        m_services = createPhysicsServices(kPhysicsServicesVersion, &m_stream, &m_allocator, &error);
        ASSERT_NE(m_services, nullptr);
        m_allocator.clearRequests();
        CountedObject::constructed = 0;
        CountedObject::destroyed = 0;
    }
    void TearDown() override {
        m_services->release();
        EXPECT_EQ(m_allocator.liveBlocks(), 0u);
    }
    CountingPhysicsAllocator m_allocator;
    RecordingPhysicsOutputStream m_stream;
    PhysicsServices* m_services = nullptr;
};

TEST_F(SdkOwnershipTest, AnArrayGrowsToTwiceItsCapacityPlusTwoUnderItsTag) {
    SdkArray<uint32_t, kOwnershipTestTag> array;
    uint32_t expectedCapacity = 0;
    for (uint32_t i = 0; i < 40; ++i) {
        if (array.size() == expectedCapacity) {
            expectedCapacity = 2 * expectedCapacity + 2;
        }
        ASSERT_TRUE(array.pushBack(i));
        EXPECT_EQ(array.capacity(), expectedCapacity);
    }
    for (uint32_t i = 0; i < 40; ++i) {
        EXPECT_EQ(array[i], i);
    }
    const auto requests = m_allocator.requests();
    ASSERT_FALSE(requests.empty());
    for (const auto& request : requests) {
        EXPECT_EQ(request.tag, kOwnershipTestTag);
    }
    EXPECT_EQ(requests.back().size, sizeof(uint32_t) * expectedCapacity);
}

TEST_F(SdkOwnershipTest, AFailedGrowthLeavesTheArrayAsItWas) {
    SdkArray<uint32_t, kOwnershipTestTag> array;
    ASSERT_TRUE(array.pushBack(7));
    ASSERT_TRUE(array.pushBack(8));
    m_allocator.failAfter(0);
    EXPECT_FALSE(array.pushBack(9));
    EXPECT_FALSE(array.insert(0, 5, 1));
    m_allocator.failAfter(-1);
    ASSERT_EQ(array.size(), 2u);
    EXPECT_EQ(array.capacity(), 2u);
    EXPECT_EQ(array[0], 7u);
    EXPECT_EQ(array[1], 8u);
}

TEST_F(SdkOwnershipTest, ABlockPastTheByteLimitIsRefusedBeforeAnyRequest) {
    SdkArray<uint64_t, kOwnershipTestTag, 64> array;
    EXPECT_TRUE(array.reserve(8));
    m_allocator.clearRequests();
    EXPECT_FALSE(array.reserve(9));
    EXPECT_TRUE(m_allocator.requests().empty());
    EXPECT_EQ(array.capacity(), 8u);
}

TEST_F(SdkOwnershipTest, AnObjectIsOneRequestUnderItsTagAndEndsWithItsDestructor) {
    const size_t liveBefore = m_allocator.liveBlocks();
    CountedObject* object = sdkNew<CountedObject>(kOwnershipTestTag, 42);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->value, 42);
    EXPECT_EQ(CountedObject::constructed, 1);
    ASSERT_EQ(m_allocator.requests().size(), 1u);
    EXPECT_EQ(m_allocator.requests()[0].size, sizeof(CountedObject));
    EXPECT_EQ(m_allocator.requests()[0].tag, kOwnershipTestTag);
    EXPECT_EQ(m_allocator.tagOf(object), kOwnershipTestTag);
    sdkDelete(object);
    EXPECT_EQ(CountedObject::destroyed, 1);
    EXPECT_EQ(m_allocator.liveBlocks(), liveBefore);
}

TEST_F(SdkOwnershipTest, AFailedAllocationConstructsNothingAndNullEndsWithoutACall) {
    m_allocator.failAfter(0);
    EXPECT_EQ(sdkNew<CountedObject>(kOwnershipTestTag, 1), nullptr);
    m_allocator.failAfter(-1);
    EXPECT_EQ(CountedObject::constructed, 0);
    sdkDelete(static_cast<CountedObject*>(nullptr));
    EXPECT_EQ(CountedObject::destroyed, 0);
}

TEST_F(SdkOwnershipTest, AnObjectOfAHeapGoesBackToThatHeap) {
    int allocations = 0;
    int frees = 0;
    const CountingHeap heap{&allocations, &frees};
    CountedObject* object = sdkNewFrom<CountedObject>(heap, 5);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(allocations, 1);
    sdkDeleteFrom(heap, object);
    EXPECT_EQ(frees, 1);
    EXPECT_EQ(CountedObject::destroyed, 1);
    sdkDeleteFrom(heap, static_cast<CountedObject*>(nullptr));
    EXPECT_EQ(frees, 1);
    EXPECT_TRUE(m_allocator.requests().empty());
}

} // namespace vireo::physicssdk
