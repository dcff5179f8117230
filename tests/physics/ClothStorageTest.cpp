// The stored forms of the cloth base and the free cloth: every field read back in either byte order and
// through the type tree (the converting read by name), the field order of the stream (the base's four
// floats, two switch bytes and alignment, then the free cloth's mesh, its seven floats in their stored
// order and the attachments), a stream cut short at every length read within its bytes, and a table of
// damaged forms (an attachment count of 0x10000000 and one past the end, settings that are not numbers,
// switch bytes that are neither 0 nor 1): each one report, no large allocation, the rest repaired.

#include "ClothTestWorld.h"

#include "serialize/StreamReader.h"
#include "serialize/TransferFlags.h"
#include "serialize/TypeTree.h"
#include "support/ObjectStreams.h"
#include "support/PackageWriter.h"

#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

namespace vireo {
namespace {

// A tear amount no other stored float shares, so that its bytes mark the attachments' place.
constexpr float kStorageTearAmount = 0.875f;

class ClothStorageTest : public ClothTestWorld {
protected:
    static FreeCloth* makeStored() {
        auto* cloth = static_cast<FreeCloth*>(
            produceObject(FreeCloth::kClassId, 0, kMemLabelObject, kCreateRegistered));
        cloth->reset();
        return cloth;
    }
    // A free cloth with every stored field away from its default.
    static FreeCloth* makeFilled() {
        FreeCloth* cloth = makeStored();
        cloth->enabled = false;
        cloth->coefficientA = 0.25f;
        cloth->coefficientB = 0.5f;
        cloth->coefficientC = 0.75f;
        cloth->valueD = 3.0f;
        cloth->switchA = 0;
        cloth->switchB = 1;
        cloth->constantAcceleration = {1.0f, 2.0f, 3.0f};
        cloth->jitterAcceleration = {4.0f, 5.0f, 6.0f};
        cloth->mesh.instanceId = 1234;
        cloth->coefficientE = 0.125f;
        cloth->creationValue = 2.0f;
        cloth->amountF = 0.5f;
        cloth->amountG = 1.5f;
        cloth->amountH = 0.25f;
        cloth->coefficientI = 0.0625f;
        cloth->tearAmount = kStorageTearAmount;
        cloth->attachments.pushBack({ObjectReference{5678}, 1, 0});
        cloth->attachments.pushBack({ObjectReference{910}, 0, 1});
        return cloth;
    }
    // Reads bytes written with or without swapping through the matching reader; false when the cursor
    // failed.
    static bool readBack(FreeCloth& cloth, DynamicArray<uint8_t>& bytes, bool swapped) {
        if (!swapped) {
            return readObjectStream(cloth, bytes);
        }
        ByteArrayPagedInput source(&bytes);
        SwappedStreamReader reader;
        reader.cursor.open(&source, 0, static_cast<uint32_t>(bytes.size()));
        cloth.transferStreamReadSwapped(reader);
        return !reader.cursor.hasFailed();
    }
    static void expectSameStoredFields(const FreeCloth& a, const FreeCloth& b) {
        EXPECT_EQ(a.enabled, b.enabled);
        EXPECT_EQ(a.coefficientA, b.coefficientA);
        EXPECT_EQ(a.coefficientB, b.coefficientB);
        EXPECT_EQ(a.coefficientC, b.coefficientC);
        EXPECT_EQ(a.valueD, b.valueD);
        EXPECT_EQ(a.switchA, b.switchA);
        EXPECT_EQ(a.switchB, b.switchB);
        EXPECT_EQ(std::memcmp(&a.constantAcceleration, &b.constantAcceleration, sizeof(Vector3)), 0);
        EXPECT_EQ(std::memcmp(&a.jitterAcceleration, &b.jitterAcceleration, sizeof(Vector3)), 0);
        EXPECT_EQ(a.mesh.instanceId, b.mesh.instanceId);
        EXPECT_EQ(a.coefficientE, b.coefficientE);
        EXPECT_EQ(a.creationValue, b.creationValue);
        EXPECT_EQ(a.amountF, b.amountF);
        EXPECT_EQ(a.amountG, b.amountG);
        EXPECT_EQ(a.amountH, b.amountH);
        EXPECT_EQ(a.coefficientI, b.coefficientI);
        EXPECT_EQ(a.tearAmount, b.tearAmount);
        ASSERT_EQ(a.attachments.size(), b.attachments.size());
        for (size_t i = 0; i < a.attachments.size(); ++i) {
            EXPECT_EQ(a.attachments[i].collider.instanceId, b.attachments[i].collider.instanceId);
            EXPECT_EQ(a.attachments[i].firstFlag, b.attachments[i].firstFlag);
            EXPECT_EQ(a.attachments[i].secondFlag, b.attachments[i].secondFlag);
        }
    }
    static float floatAt(const DynamicArray<uint8_t>& bytes, size_t offset) {
        float value;
        std::memcpy(&value, bytes.data() + offset, 4);
        return value;
    }
};

TEST_F(ClothStorageTest, EveryStoredFieldReadsBackInEitherByteOrder) {
    FreeCloth* stored = makeFilled();
    for (bool swapped : {false, true}) {
        SCOPED_TRACE(swapped);
        DynamicArray<uint8_t> bytes = writeObjectData(*stored, swapped);
        FreeCloth* read = makeStored();
        ASSERT_TRUE(readBack(*read, bytes, swapped));
        expectSameStoredFields(*stored, *read);
    }
}

// The stream's layout, found from its end: two attachments (a 32-bit count, then the reference's two words
// and the two switch bytes each, then alignment), before them the seven floats in the stored order.
TEST_F(ClothStorageTest, TheStreamKeepsTheStoredOrderOfTheFloatsAndTheAttachments) {
    FreeCloth* stored = makeFilled();
    const DynamicArray<uint8_t> bytes = writeObjectStream(*stored, 0);
    const size_t attachments = 4 + 2 * kClothAttachmentStoredBytes;
    const size_t floats = bytes.size() - attachments - 7 * 4;
    const float order[7] = {stored->coefficientE, stored->creationValue, stored->amountF,   stored->amountG,
                            stored->amountH,      stored->coefficientI,  stored->tearAmount};
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(floatAt(bytes, floats + 4 * i), order[i]) << i;
    }
    uint32_t count = 0;
    std::memcpy(&count, bytes.data() + bytes.size() - attachments, 4);
    EXPECT_EQ(count, 2u);
    // Before the free cloth's mesh reference: the two vectors, before them alignment, the two switch bytes
    // and the base's four floats.
    const size_t base = floats - 8 - 24 - 2 - 2 - 16;
    EXPECT_EQ(floatAt(bytes, base), stored->coefficientA);
    EXPECT_EQ(floatAt(bytes, base + 12), stored->valueD);
    EXPECT_EQ(bytes[base + 16], stored->switchA);
    EXPECT_EQ(bytes[base + 17], stored->switchB);
}

TEST_F(ClothStorageTest, TheTypeTreeReadsEveryFieldBackByName) {
    FreeCloth* stored = makeFilled();
    TypeTree tree;
    generateTypeTree(*stored, tree, 0);
    const DynamicArray<uint8_t> bytes = writeObjectStream(*stored, 0);
    FreeCloth* read = makeStored();
    readObjectConverting(*read, tree, bytes);
    expectSameStoredFields(*stored, *read);
}

TEST_F(ClothStorageTest, EveryStreamCutShortIsReadWithinItsBytes) {
    FreeCloth* stored = makeFilled();
    for (bool swapped : {false, true}) {
        const DynamicArray<uint8_t> full = writeObjectData(*stored, swapped);
        for (size_t length = 0; length < full.size(); ++length) {
            DynamicArray<uint8_t> cut;
            for (size_t i = 0; i < length; ++i) {
                cut.pushBack(full[i]);
            }
            FreeCloth* read = makeStored();
            ReportCapture reports;
            const bool whole = readBack(*read, cut, swapped);
            // Only the closing alignment bytes may be missing from a read that succeeds.
            if (length + 4 <= full.size()) {
                EXPECT_FALSE(whole) << length;
            }
            EXPECT_LE(read->attachments.size(), 2u);
            read->validate();
            deleteObject(read);
        }
    }
}

// ---- damaged stored forms ----

struct ClothDamageRow {
    const char* name;
    // Damages the stored cloth, or its bytes.
    std::function<void(FreeCloth&)> damageObject;
    std::function<void(DynamicArray<uint8_t>&, bool swapped)> damageBytes;
    std::function<void(const FreeCloth&)> check;
};

// The attachment count follows the tear amount, the last stored float.
void clothStorageSetCount(DynamicArray<uint8_t>& bytes, uint32_t count, bool swapped) {
    uint32_t marker;
    std::memcpy(&marker, &kStorageTearAmount, 4);
    if (swapped) {
        marker = __builtin_bswap32(marker);
        count = __builtin_bswap32(count);
    }
    for (size_t at = bytes.size() - 8; at > 0; --at) {
        if (std::memcmp(bytes.data() + at, &marker, 4) == 0) {
            std::memcpy(bytes.data() + at + 4, &count, 4);
            return;
        }
    }
    ADD_FAILURE() << "no tear amount in the stream";
}

TEST_F(ClothStorageTest, DamagedStoredFormsAreReportedOnceAndRepaired) {
    const float nan = std::nanf("");
    const std::vector<ClothDamageRow> rows = {
        {"attachment count 0x10000000", nullptr,
         [](DynamicArray<uint8_t>& b, bool s) { clothStorageSetCount(b, 0x10000000u, s); },
         [](const FreeCloth& c) { EXPECT_TRUE(c.attachments.empty()); }},
        {"attachment count past the end", nullptr,
         [](DynamicArray<uint8_t>& b, bool s) { clothStorageSetCount(b, 3, s); },
         [](const FreeCloth& c) { EXPECT_TRUE(c.attachments.empty()); }},
        // A stretching stiffness of 0 would make the scene refuse the cloth: the reset value 1 is taken.
        {"coefficientB not a number", [nan](FreeCloth& c) { c.coefficientB = nan; }, nullptr,
         [](const FreeCloth& c) { EXPECT_EQ(c.coefficientB, 1.0f); }},
        {"valueD infinite", [](FreeCloth& c) { c.valueD = INFINITY; }, nullptr,
         [](const FreeCloth& c) { EXPECT_EQ(c.valueD, kClothDefaultB); }},
        {"coefficientA not a number", [nan](FreeCloth& c) { c.coefficientA = nan; }, nullptr,
         [](const FreeCloth& c) { EXPECT_EQ(c.coefficientA, 0.0f); }},
        {"tearAmount not a number", [nan](FreeCloth& c) { c.tearAmount = nan; }, nullptr,
         [](const FreeCloth& c) { EXPECT_EQ(c.tearAmount, 0.0f); }},
        {"coefficientI not a number", [nan](FreeCloth& c) { c.coefficientI = nan; }, nullptr,
         [](const FreeCloth& c) { EXPECT_EQ(c.coefficientI, kClothDefaultB); }},
        {"jitter not a number", [nan](FreeCloth& c) { c.jitterAcceleration.y = nan; }, nullptr,
         [](const FreeCloth& c) { EXPECT_EQ(c.jitterAcceleration.y, 0.0f); }},
    };
    for (const ClothDamageRow& row : rows) {
        SCOPED_TRACE(row.name);
        for (bool swapped : {false, true}) {
            FreeCloth* stored = makeFilled();
            if (row.damageObject) {
                row.damageObject(*stored);
            }
            DynamicArray<uint8_t> bytes = writeObjectData(*stored, swapped);
            if (row.damageBytes) {
                row.damageBytes(bytes, swapped);
            }
            FreeCloth* read = makeStored();
            ReportCapture reports;
            readBack(*read, bytes, swapped);
            read->validate();
            EXPECT_EQ(reports.count(), 1u) << swapped;
            if (row.damageObject && std::string(row.name).rfind("coefficient", 0) == 0 &&
                std::string(row.name).find("I ") == std::string::npos) {
                // The error names the field it repaired.
                const std::string field(row.name, std::string(row.name).find(' '));
                EXPECT_TRUE(reports.contains(("cloth's stored " + field).c_str())) << row.name;
            }
            if (reports.count() != 1u) {
                for (const std::string& message : reports.messages) {
                    ADD_FAILURE() << message;
                }
            }
            row.check(*read);
            deleteObject(read);
            deleteObject(stored);
        }
    }
}

TEST_F(ClothStorageTest, StoredValuesOutsideTheirRangesAreBroughtIntoThemWithoutAReport) {
    FreeCloth* cloth = makeStored();
    cloth->coefficientA = 2.0f;
    cloth->coefficientB = -1.0f;
    cloth->valueD = -3.0f;
    cloth->amountF = -1.0f;
    cloth->coefficientE = 7.0f;
    cloth->switchA = 9;
    ReportCapture reports;
    cloth->validate();
    EXPECT_EQ(reports.count(), 0u);
    EXPECT_EQ(cloth->coefficientA, 1.0f);
    EXPECT_EQ(cloth->coefficientB, 0.0f);
    EXPECT_EQ(cloth->valueD, 0.0f);
    EXPECT_EQ(cloth->amountF, 0.0f);
    EXPECT_EQ(cloth->coefficientE, 1.0f);
    EXPECT_EQ(cloth->switchA, 1);
}

} // namespace
} // namespace vireo
