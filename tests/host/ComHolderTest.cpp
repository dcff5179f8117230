// The holder of one reference on a reference-counted object: adopting takes no reference, sharing and
// copying take one, moving hands it over, reset, attach, put and destruction give it back, detach hands it
// to the caller; a holder of a base interface takes a derived one. A counting object of the test's own
// keeps the count and says when it is destroyed.

#include "host/ComHolder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>

namespace vireo {

using host::ComHolder;

namespace {

struct CountedBase {
    explicit CountedBase(int* destroyed) : destroyedCount(destroyed) {}
    virtual ~CountedBase() { ++*destroyedCount; }
    uint32_t AddRef() { return ++references; }
    uint32_t Release() {
        const uint32_t left = --references;
        if (left == 0) {
            delete this;
        }
        return left;
    }
    uint32_t references = 1;
    int* destroyedCount;
};

struct CountedDerived : CountedBase {
    using CountedBase::CountedBase;
};

// What a create call with an out-parameter does: one new reference for the caller.
void countedCreate(int* destroyed, CountedBase** out) {
    *out = new CountedBase(destroyed);
}

} // namespace

TEST(ComHolderTest, AnAdoptedReferenceIsReleasedWhenTheHolderGoes) {
    int destroyed = 0;
    {
        ComHolder<CountedBase> holder = ComHolder<CountedBase>::adopt(new CountedBase(&destroyed));
        EXPECT_EQ(holder->references, 1u);
    }
    EXPECT_EQ(destroyed, 1);
}

TEST(ComHolderTest, SharingAndCopyingTakeAReferenceEachAndMovingTakesNone) {
    int destroyed = 0;
    CountedBase* object = new CountedBase(&destroyed);
    {
        ComHolder<CountedBase> shared = ComHolder<CountedBase>::share(object);
        EXPECT_EQ(object->references, 2u);
        ComHolder<CountedBase> copy = shared;
        EXPECT_EQ(object->references, 3u);
        ComHolder<CountedBase> moved = std::move(copy);
        EXPECT_EQ(object->references, 3u);
        EXPECT_EQ(copy.get(), nullptr);
        EXPECT_EQ(moved.get(), object);
        shared = moved;
        EXPECT_EQ(object->references, 3u);
    }
    EXPECT_EQ(object->references, 1u);
    EXPECT_EQ(destroyed, 0);
    object->Release();
    EXPECT_EQ(destroyed, 1);
}

TEST(ComHolderTest, ResetAttachAndPutReleaseWhatWasHeld) {
    int destroyed = 0;
    ComHolder<CountedBase> holder = ComHolder<CountedBase>::adopt(new CountedBase(&destroyed));
    holder.attach(new CountedBase(&destroyed));
    EXPECT_EQ(destroyed, 1);
    countedCreate(&destroyed, holder.put());
    EXPECT_EQ(destroyed, 2);
    ASSERT_TRUE(holder);
    EXPECT_EQ(holder->references, 1u);
    holder.reset();
    EXPECT_EQ(destroyed, 3);
    EXPECT_FALSE(holder);
    holder.reset();
    EXPECT_EQ(destroyed, 3);
}

TEST(ComHolderTest, DetachHandsTheReferenceToTheCaller) {
    int destroyed = 0;
    CountedBase* object = nullptr;
    {
        ComHolder<CountedBase> holder = ComHolder<CountedBase>::adopt(new CountedBase(&destroyed));
        object = holder.detach();
        EXPECT_EQ(holder.get(), nullptr);
    }
    EXPECT_EQ(destroyed, 0);
    EXPECT_EQ(object->Release(), 0u);
    EXPECT_EQ(destroyed, 1);
}

TEST(ComHolderTest, AHolderOfTheBaseTakesADerivedObject) {
    int destroyed = 0;
    ComHolder<CountedDerived> derived = ComHolder<CountedDerived>::adopt(new CountedDerived(&destroyed));
    ComHolder<CountedBase> copied = derived;
    EXPECT_EQ(copied->references, 2u);
    ComHolder<CountedBase> moved = std::move(derived);
    EXPECT_EQ(moved->references, 2u);
    EXPECT_EQ(derived.get(), nullptr);
    copied = nullptr;
    EXPECT_EQ(moved->references, 1u);
    moved.reset();
    EXPECT_EQ(destroyed, 1);
}

} // namespace vireo
