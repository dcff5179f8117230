// The skin-attached cloth's stored form: the two world-motion factors and the coefficient records after
// the cloth base's settings, read back in both byte orders; and a table of damaged stored forms, each in
// both byte orders: a coefficient count of 0x10000000 and one past the end (one clear error, the vector
// left without storage), a coefficient that is not a number (one error, that record back to the defaults,
// the sound one kept) and an infinite world-motion factor (one error, the default).
#include "physics/SkinAttachedCloth.h"

#include "physics/PhysicsTestWorld.h"
#include "support/ObjectStreams.h"
#include "support/PackageWriter.h"
#include "support/ReportCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

namespace vireo {
namespace {

void skinClothStorageClasses() {
    registerClothComponentCallbacks();
    registerSkinAttachedClothClass();
}

// The cursor covers exactly the array's bytes, so a stored count can be checked against what is
// really left. The swapped flag must match the one the bytes were written with. Validation is not
// part of this helper: each caller runs validate() itself afterwards.
void skinClothRead(Object& object, DynamicArray<uint8_t>& bytes, bool swapped) {
    ByteArrayPagedInput source(&bytes);
    if (swapped) {
        SwappedStreamReader reader;
        reader.cursor.open(&source, 0, static_cast<uint32_t>(bytes.size()));
        object.transferStreamReadSwapped(reader);
    } else {
        StreamReader reader(0);
        reader.cursor.open(&source, 0, static_cast<uint32_t>(bytes.size()));
        object.transferStreamRead(reader);
    }
}

uint32_t skinClothSwapWord(uint32_t word) {
    return __builtin_bswap32(word);
}

class SkinAttachedClothStorageTest : public PhysicsTestWorld {
protected:
    void SetUp() override {
        // The hook is in place before the base SetUp runs and is cleared only after the base
        // TearDown, so the base class sees it throughout.
        extraClasses = skinClothStorageClasses;
        PhysicsTestWorld::SetUp();
    }
    void TearDown() override {
        PhysicsTestWorld::TearDown();
        extraClasses = nullptr;
    }

    // Writes a stored cloth with count coefficient records and returns the bytes and where the count is.
    static DynamicArray<uint8_t> storedCloth(uint32_t records, bool swapped, size_t& countAt) {
        auto* cloth = static_cast<SkinAttachedCloth*>(
            produceObject(SkinAttachedCloth::kClassId, 0, kMemLabelObject, kCreateRegistered));
        cloth->reset();
        cloth->vertexCoefficients.resize(records);
        for (uint32_t i = 0; i < records; ++i) {
            // Each record gets its own first value (0.5, 1.5, ...), so a test can tell which one
            // it reads back. All the values are exact in binary, which allows comparison without a
            // tolerance.
            cloth->vertexCoefficients[i] = {0.5f + static_cast<float>(i), 0.25f, 0.125f, -1.0f};
        }
        DynamicArray<uint8_t> bytes = writeObjectData(*cloth, swapped);
        // Found from the end, because the records are the last thing stored and their four-byte
        // count lies directly before them. With no records the count is the last four bytes.
        // Anything stored after the records would make this offset wrong.
        countAt = bytes.size() - records * kSkinVertexCoefficientsStoredBytes - 4;
        return bytes;
    }
};

TEST_F(SkinAttachedClothStorageTest, TheStoredFormReadsBackInBothByteOrders) {
    for (bool swapped : {false, true}) {
        SCOPED_TRACE(swapped ? "swapped" : "plain");
        auto* original = static_cast<SkinAttachedCloth*>(
            produceObject(SkinAttachedCloth::kClassId, 0, kMemLabelObject, kCreateRegistered));
        original->reset();
        original->setWorldMotionVelocityFactor(0.75f);
        original->setWorldMotionAccelerationFactor(-2.5f);
        original->setCoefficientC(0.25f);
        original->vertexCoefficients.resize(3);
        for (uint32_t i = 0; i < 3; ++i) {
            original->vertexCoefficients[i] = {static_cast<float>(i), 0.5f, -0.25f, 8.0f};
        }
        DynamicArray<uint8_t> bytes = writeObjectData(*original, swapped);
        auto* read = static_cast<SkinAttachedCloth*>(
            produceObject(SkinAttachedCloth::kClassId, 0, kMemLabelObject, kCreateRegistered));
        read->reset();
        // The fresh object still holds the default here, so the 0.75 found later can only have
        // come from the bytes.
        EXPECT_EQ(read->getWorldMotionVelocityFactor(), kClothDefaultA);
        // Opened after the object is made and reset, so it counts only what the read and
        // validate() report.
        ReportCapture reports;
        skinClothRead(*read, bytes, swapped);
        read->validate();
        EXPECT_EQ(reports.count(), 0u);
        EXPECT_EQ(read->getWorldMotionVelocityFactor(), 0.75f);
        EXPECT_EQ(read->getWorldMotionAccelerationFactor(), -2.5f);
        EXPECT_EQ(read->getCoefficientC(), 0.25f);
        ASSERT_EQ(read->vertexCoefficients.size(), 3u);
        // The last record is checked because a wrong record size or order would show there: record
        // 2 was written with first = 2.
        EXPECT_EQ(read->vertexCoefficients[2].first, 2.0f);
        EXPECT_EQ(read->vertexCoefficients[2].third, -0.25f);
        EXPECT_EQ(read->vertexCoefficients[2].fourth, 8.0f);
    }
}

TEST_F(SkinAttachedClothStorageTest, DamagedStoredFormsGiveOneClearErrorEachAndAllocateNothingHuge) {
    struct Row {
        const char* name;
        uint32_t records;
        // Changes the plain-order bytes; countAt is where the coefficient count lies.
        void (*damage)(DynamicArray<uint8_t>& bytes, size_t countAt, bool swapped);
        // Text that the single report must contain.
        const char* report;
        // True when the count itself is damaged: the vector must then hold no storage, and the
        // per-record checks are skipped.
        bool emptied;
    };
    // Static, so the table's lambdas can use it without a capture; only lambdas without captures
    // convert to the plain function pointer in Row.
    static const auto put = [](DynamicArray<uint8_t>& bytes, size_t at, uint32_t word, bool swapped) {
        // The word goes in with the byte order of the stored form, so the reader sees the same
        // damaged value in both orders.
        const uint32_t stored = swapped ? skinClothSwapWord(word) : word;
        std::memcpy(bytes.data() + at, &stored, 4);
    };
    // The first count asks for 0x10000000 records of four floats, 2^32 bytes, a product that wraps
    // to 0 in 32 bits. The second asks for 3 records where only 2 are stored, one record too many.
    const Row rows[] = {
        {"a count of 0x10000000", 0,
         [](DynamicArray<uint8_t>& bytes, size_t at, bool swapped) { put(bytes, at, 0x10000000u, swapped); },
         "claims", true},
        {"a count past the end", 2,
         [](DynamicArray<uint8_t>& bytes, size_t at, bool swapped) { put(bytes, at, 3u, swapped); }, "claims",
         true},
        {"a coefficient that is not a number", 2,
         [](DynamicArray<uint8_t>& bytes, size_t at, bool swapped) {
             // Past the four-byte count and the whole of record 0, then two floats into record 1:
             // its third value becomes a quiet NaN.
             put(bytes, at + 4 + kSkinVertexCoefficientsStoredBytes + 8, 0x7FC00000u, swapped);
         },
         "coefficients are not finite", false},
        {"an infinite velocity factor", 1,
         [](DynamicArray<uint8_t>& bytes, size_t at, bool swapped) {
             // The two world-motion factors lie directly before the count, velocity at -8 and
             // acceleration at -4, so this makes the velocity factor infinite.
             put(bytes, at - 8, 0x7F800000u, swapped);
         },
         "world-motion factor", false},
    };
    for (const Row& row : rows) {
        for (bool swapped : {false, true}) {
            SCOPED_TRACE(std::string(row.name) + (swapped ? ", swapped" : ", plain"));
            size_t countAt = 0;
            // Written anew for each row and byte order, because the damage is done in place.
            DynamicArray<uint8_t> bytes = storedCloth(row.records, swapped, countAt);
            row.damage(bytes, countAt, swapped);
            auto* read = static_cast<SkinAttachedCloth*>(
                produceObject(SkinAttachedCloth::kClassId, 0, kMemLabelObject, kCreateRegistered));
            read->reset();
            ReportCapture reports;
            skinClothRead(*read, bytes, swapped);
            read->validate();
            // Covers the read and validate() together: one damaged value must not be reported by
            // both.
            EXPECT_EQ(reports.count(), 1u);
            EXPECT_TRUE(reports.contains(row.report));
            if (row.emptied) {
                // Capacity, not size: an empty vector could still hold a huge buffer reserved for
                // the false count.
                EXPECT_EQ(read->vertexCoefficients.capacity(), 0u);
                continue;
            }
            for (const SkinVertexCoefficients& record : read->vertexCoefficients) {
                EXPECT_TRUE(record.isFinite());
            }
            EXPECT_TRUE(std::isfinite(read->getWorldMotionVelocityFactor()));
        }
    }
    // The damaged record takes the defaults; the sound one keeps its values.
    size_t countAt = 0;
    DynamicArray<uint8_t> bytes = storedCloth(2, false, countAt);
    put(bytes, countAt + 4 + kSkinVertexCoefficientsStoredBytes + 8, 0x7FC00000u, false);
    auto* read = static_cast<SkinAttachedCloth*>(
        produceObject(SkinAttachedCloth::kClassId, 0, kMemLabelObject, kCreateRegistered));
    read->reset();
    ReportCapture reports;
    skinClothRead(*read, bytes, false);
    read->validate();
    // The damaged record is replaced, not dropped, so the count stays 2 and later records would
    // keep their vertices.
    ASSERT_EQ(read->vertexCoefficients.size(), 2u);
    EXPECT_EQ(read->vertexCoefficients[0].first, 0.5f);
    // Only the third value was damaged, yet first, stored as 1.5, is back at its default too: the
    // record is reset as a whole.
    EXPECT_EQ(read->vertexCoefficients[1].first, kSkinCoefficientDefault);
    EXPECT_EQ(read->vertexCoefficients[1].third, kClothDefaultA);
}

} // namespace
} // namespace vireo
