// Sizing an array without constructing its new elements: the kept prefix, the growth rule and borrowed
// buffers, which must never be written through.
#include "core/containers/DynamicArray.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>

namespace vireo {

// One resize: the array starts with startSize elements in startCapacity slots, and grow is passed
// on to resizeUninitialized. startSize must not exceed startCapacity, or filling the array would
// already enlarge it.
struct DynamicArrayResizeCase {
    const char* name;
    size_t startSize;
    size_t startCapacity;
    size_t target;
    bool grow;
    size_t expectedCapacity;
};

class DynamicArrayResizeUninitializedFixture : public testing::TestWithParam<DynamicArrayResizeCase> {};

TEST_P(DynamicArrayResizeUninitializedFixture, KeepsThePrefixAndGrowsByTheRule) {
    const DynamicArrayResizeCase& c = GetParam();
    DynamicArray<uint32_t> a(kMemLabelDefault);
    a.reserve(c.startCapacity);
    for (size_t i = 0; i < c.startSize; ++i) {
        a.pushBack(static_cast<uint32_t>(100 + i));
    }
    // The expected capacities are worked out from this exact starting capacity, so a mismatch ends
    // the test here.
    ASSERT_EQ(a.capacity(), c.startCapacity);
    a.resizeUninitialized(c.target, c.grow);
    EXPECT_EQ(a.size(), c.target);
    EXPECT_EQ(a.capacity(), c.expectedCapacity);
    // The smaller of the two sizes survives: shrinking 10 to 4 checks four elements, and a target
    // of 0 checks none.
    const size_t kept = c.startSize < c.target ? c.startSize : c.target;
    for (size_t i = 0; i < kept; ++i) {
        EXPECT_EQ(a[i], 100 + i) << i;
    }
    // The new elements are the caller's to write.
    for (size_t i = kept; i < c.target; ++i) {
        // Writing the whole tail lets memory checking notice storage shorter than size().
        a[i] = static_cast<uint32_t>(i);
    }
    EXPECT_EQ(a.size(), c.target);
}

// Capacity changes only when the target exceeds it. From 8 slots, a target of 9 gives exactly 9
// without grow and 16 with it; a target of 40 is more than double, so it gives 40 even with grow.
INSTANTIATE_TEST_SUITE_P(Cases, DynamicArrayResizeUninitializedFixture,
                         testing::Values(DynamicArrayResizeCase{"fromEmpty", 0, 0, 480, false, 480},
                                         DynamicArrayResizeCase{"withinCapacity", 3, 16, 10, false, 16},
                                         DynamicArrayResizeCase{"exactGrowth", 4, 8, 9, false, 9},
                                         DynamicArrayResizeCase{"doubledGrowth", 4, 8, 9, true, 16},
                                         DynamicArrayResizeCase{"growBeyondDouble", 4, 8, 40, true, 40},
                                         DynamicArrayResizeCase{"shrink", 10, 10, 4, false, 10},
                                         DynamicArrayResizeCase{"toZero", 5, 5, 0, true, 5}),
                         [](const testing::TestParamInfo<DynamicArrayResizeCase>& info) {
                             // GoogleTest appends this to the test name, so each case needs a
                             // unique name of letters and digits.
                             return std::string(info.param.name);
                         });

TEST(DynamicArrayResizeUninitializedTest, ABorrowedBufferIsCopiedFirstAndNeverWrittenInto) {
    uint16_t borrowed[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    // 6 fits in the 8 borrowed slots and 12 does not; both must end in owned storage.
    for (size_t target : {size_t{6}, size_t{12}}) {
        DynamicArray<uint16_t> a(kMemLabelDefault);
        a.assignBorrowed(borrowed, 3, 8);
        a.resizeUninitialized(target);
        EXPECT_TRUE(a.ownsStorage()) << target;
        EXPECT_NE(a.data(), borrowed);
        ASSERT_EQ(a.size(), target);
        EXPECT_EQ(a[0], 1);
        EXPECT_EQ(a[2], 3);
        for (size_t i = 3; i < target; ++i) {
            // If the array still pointed at the borrowed buffer, this would alter it from index 3
            // on and fail the final memcmp.
            a[i] = 0xeeee;
        }
    }
    // Shrinking or keeping the size: the elements are about to be written, so they are copied too.
    for (size_t target : {size_t{2}, size_t{5}}) {
        DynamicArray<uint16_t> view(kMemLabelDefault);
        view.assignBorrowed(borrowed, 5, 8);
        view.resizeUninitialized(target);
        // Checked before the writes below, so the copy is known to come from the resize and not
        // from later element access.
        EXPECT_TRUE(view.ownsStorage()) << target;
        ASSERT_EQ(view.size(), target);
        EXPECT_EQ(view[1], 2);
        for (uint16_t& element : view) {
            element = 0xeeee;
        }
    }
    const uint16_t expected[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_EQ(0, std::memcmp(borrowed, expected, sizeof(borrowed)));
}

TEST(DynamicArrayResizeUninitializedTest, ALengthPastTheLimitThrowsAndKeepsTheArray) {
    DynamicArray<uint8_t> a{1, 2, 3};
    // Widening the mask to size_t before adding 1 keeps the sum from wrapping in a narrower type.
    EXPECT_THROW(a.resizeUninitialized(size_t{DynamicArray<uint8_t>::kCapacityMask} + 1), std::length_error);
    ASSERT_EQ(a.size(), 3u);
    EXPECT_EQ(a[2], 3);
}

} // namespace vireo
