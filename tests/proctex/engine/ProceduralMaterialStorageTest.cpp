// The procedural material's storage: every stored field of the material and of its input records reads
// back and writes the same bytes again; the input-changed flag is never stored and is
// cleared by a write; a read clears the input's changed flag and sets its send flag; older data with one
// size field and the loading behaviour in bit 0x1 of the flags; an empty stored name tag becomes the
// material's name; every truncation of a stored material reads without harm; target quality and pass
// index; run-time copies.
#include "proctex/engine/ProceduralMaterial.h"

#include "core/objects/ClassRegistry.h"
#include "serialize/ObjectTransfer.h"
#include "serialize/StringTransfers.h"
#include "support/EntityTestWorld.h"
#include "support/ObjectStreams.h"
#include "support/ReportCapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace vireo {

namespace {

// Tests that fill a material with known values, write it to a byte stream, read the stream into a
// second material, and compare both the fields and the bytes of a second write. One pair of
// helpers supplies the filled material and another the comparisons, so a new stored field needs a
// value in the fill and a check in the comparison. Two tests read through a type tree instead of
// the plain stream, and others damage the bytes before reading. The last tests leave storage aside
// and check the pass index, run-time copies and the defaults of a new material.
void storageRegisterClasses() {
    registerProceduralMaterialClass();
}

} // namespace

// The world must be started before any material is made, because starting it is what runs the
// class registration. The tests never destroy their materials themselves; they only stop the world
// in TearDown.
class ProceduralMaterialStorageTest : public testing::Test {
protected:
    void SetUp() override { startEntityTestWorld(storageRegisterClasses, nullptr); }
    void TearDown() override { stopEntityTestWorld(nullptr); }

    static ProceduralMaterial* make() {
        return ProceduralMaterial::createRuntime(kAwakeFieldsCopied, kMemLabelRuntimeAssets);
    }
};

namespace {

// Copies into a standard vector so that two streams can be compared with one EXPECT_EQ, by length
// and then byte by byte.
std::vector<uint8_t> storageBytesOf(const DynamicArray<uint8_t>& bytes) {
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

// Every number here has an exact float form (0.25, -3, 1e6, 9.5), so the comparisons can ask for
// equality without a tolerance. The label is long and one enum label is empty, to cover both ends
// of string storage. The value -1 and the output 0xFFFFFFF0 would show a lost sign or a narrowed
// integer.
ProceduralInputDesc storageInput(const char* name, int32_t valueType, uint32_t flags) {
    ProceduralInputDesc input;
    input.name = name;
    input.label = "A label that is longer than the in-place text";
    input.group = "Group";
    input.kind = kProceduralInputKindEnumeration;
    input.value[0] = 0.25f;
    input.value[1] = -3.0f;
    input.value[2] = 1.0e6f;
    input.value[3] = 7.0f;
    input.texture.instanceId = 0;
    input.valueType = valueType;
    input.runtimeInputIndex = 3;
    input.uid = 0xDEADBEEFu;
    input.optionTexts = {String("first"), String("second option")};
    input.minimum = -2.0f;
    input.maximum = 9.5f;
    input.step = 0.5f;
    input.flags = flags;
    input.affectedOutputs = {40u, 7u, 0xFFFFFFF0u};
    ProceduralEnumEntry a;
    a.value = -1;
    a.label = "minus one";
    ProceduralEnumEntry b;
    b.value = 12;
    b.label = "";
    input.enumEntries.pushBack(a);
    input.enumEntries.pushBack(b);
    return input;
}

// The values differ from those of a new material wherever the last test lists a default: 8 and 10
// against 9 and 9, rate -5 against 42, and another loading behaviour. A field that the read
// skipped therefore cannot pass by accident. The two exponents also differ from each other, so
// swapped sides would show.
void storageFill(ProceduralMaterial& material) {
    material.setName("Bricks");
    material.widthExponent = 8;
    material.heightExponent = 10;
    material.storedOption = 0;
    material.outputReferences.resize(2);
    material.flags = kProceduralMaterialKeepReadable | kProceduralMaterialAnimated;
    material.loadingBehaviour = kProceduralLoadOnRequestCached;
    // Both inputs already carry the send flag because a read sets it. Without it the flags read
    // back would differ from the source's and expectSameInput would fail.
    material.inputs.pushBack(storageInput("$outputsize", 9, kProceduralInputFlagSendToRuntime));
    material.inputs.pushBack(storageInput("Colour", 3, kProceduralInputFlagSendToRuntime | 0x2u));
    material.nameTag = "tag of bricks";
    material.animationRate = -5;
    for (int32_t i = 0; i < ProceduralMaterial::kContentHashBytes; ++i) {
        // The cast wraps past 0xFF: index 5 gives 0xFF and index 6 gives 0x102, stored as 0x02.
        // The bytes are thus distinct and cover both high and low values.
        material.contentHash[i] = static_cast<uint8_t>(0xF0 + i * 3);
    }
}

// The function must return void because the ASSERT macros return from it. A failed ASSERT leaves
// only this helper, and the calling test goes on.
void expectSameInput(const ProceduralInputDesc& a, const ProceduralInputDesc& b) {
    EXPECT_EQ(a.name.view(), b.name.view());
    EXPECT_EQ(a.label.view(), b.label.view());
    EXPECT_EQ(a.group.view(), b.group.view());
    EXPECT_EQ(a.kind, b.kind);
    // Compares the bits of all four components at once, which is stricter than float equality: 0.0
    // and -0.0 would count as different.
    EXPECT_EQ(std::memcmp(a.value, b.value, sizeof(a.value)), 0);
    EXPECT_EQ(a.valueType, b.valueType);
    EXPECT_EQ(a.runtimeInputIndex, b.runtimeInputIndex);
    EXPECT_EQ(a.uid, b.uid);
    // The sizes are asserted, not just expected, because the loop indexes both lists by the length
    // of the first.
    ASSERT_EQ(a.optionTexts.size(), b.optionTexts.size());
    for (size_t i = 0; i < a.optionTexts.size(); ++i) {
        EXPECT_EQ(a.optionTexts[i].view(), b.optionTexts[i].view());
    }
    EXPECT_EQ(a.minimum, b.minimum);
    EXPECT_EQ(a.maximum, b.maximum);
    EXPECT_EQ(a.step, b.step);
    EXPECT_EQ(a.flags, b.flags);
    EXPECT_EQ(a.affectedOutputs, b.affectedOutputs);
    ASSERT_EQ(a.enumEntries.size(), b.enumEntries.size());
    for (size_t i = 0; i < a.enumEntries.size(); ++i) {
        EXPECT_EQ(a.enumEntries[i].value, b.enumEntries[i].value);
        EXPECT_EQ(a.enumEntries[i].label.view(), b.enumEntries[i].label.view());
    }
}

} // namespace

TEST_F(ProceduralMaterialStorageTest, EveryStoredFieldReadsBackAndWritesTheSameBytes) {
    {
        ProceduralMaterial* source = make();
        storageFill(*source);
        // Null references keep the stream free of instance ids that belong to this run's objects.
        source->outputReferences[0].instanceId = 0;
        source->outputReferences[1].instanceId = 0;
        const uint32_t flags = 0;
        DynamicArray<uint8_t> bytes = writeObjectStream(*source, flags);

        ProceduralMaterial* copy = make();
        ASSERT_TRUE(readObjectStream(*copy, bytes));
        EXPECT_EQ(std::string(copy->getName()), "Bricks");
        EXPECT_EQ(copy->widthExponent, 8);
        EXPECT_EQ(copy->heightExponent, 10);
        EXPECT_EQ(copy->storedOption, 0);
        EXPECT_EQ(copy->outputReferences.size(), 2u);
        EXPECT_EQ(copy->flags, source->flags);
        EXPECT_EQ(copy->loadingBehaviour, kProceduralLoadOnRequestCached);
        EXPECT_EQ(copy->nameTag.view(), "tag of bricks");
        EXPECT_EQ(copy->animationRate, -5);
        EXPECT_EQ(std::memcmp(copy->contentHash, source->contentHash, sizeof(source->contentHash)), 0);
        ASSERT_EQ(copy->inputs.size(), 2u);
        for (size_t i = 0; i < 2; ++i) {
            expectSameInput(copy->inputs[i], source->inputs[i]);
        }
        // The second write catches what the field checks above do not name: a stored field that
        // was not restored, or a change in order or padding, alters the bytes.
        EXPECT_EQ(storageBytesOf(writeObjectStream(*copy, flags)), storageBytesOf(bytes));
    }
}

// The type tree describes the stream: a converting read of the written bytes against the material's own
// tree gives a material that writes the same bytes.
TEST_F(ProceduralMaterialStorageTest, AConvertingReadAgainstItsOwnTypeTreeGivesTheSameMaterial) {
    ProceduralMaterial* source = make();
    storageFill(*source);
    TypeTree tree;
    // The builder is given a live object and its size, unlike the older-data test below, which
    // describes its tree by hand with no object behind it.
    TypeTreeBuilder builder(&tree, 0, source, sizeof(ProceduralMaterial));
    source->transferTypeTree(builder);
    const DynamicArray<uint8_t> bytes = writeObjectStream(*source, 0);
    ProceduralMaterial* copy = make();
    readObjectConverting(*copy, tree, bytes);
    ASSERT_EQ(copy->inputs.size(), 2u);
    expectSameInput(copy->inputs[1], source->inputs[1]);
    EXPECT_EQ(copy->widthExponent, 8);
    EXPECT_EQ(copy->heightExponent, 10);
    // Zero must come from the stream here: the older-data test shows that a read which finds no
    // such field sets it to 1.
    EXPECT_EQ(copy->storedOption, 0);
    EXPECT_EQ(copy->loadingBehaviour, kProceduralLoadOnRequestCached);
    EXPECT_EQ(storageBytesOf(writeObjectStream(*copy, 0)), storageBytesOf(bytes));
}

TEST_F(ProceduralMaterialStorageTest, TheInputChangedFlagIsNeverStoredAndAWriteClearsIt) {
    ProceduralMaterial* material = make();
    storageFill(*material);
    // This write has to come before the flag is set, as it is the reference. Nothing but the flag
    // changes between the two writes, so equal bytes mean the flag was masked out.
    const DynamicArray<uint8_t> unchanged = writeObjectStream(*material, 0);
    material->flags |= kProceduralMaterialInputChanged;
    const DynamicArray<uint8_t> changed = writeObjectStream(*material, 0);
    EXPECT_EQ(storageBytesOf(changed), storageBytesOf(unchanged));
    // Writing changes the object it writes: the flag is gone from memory as well, not only from
    // the stream.
    EXPECT_EQ(material->flags & kProceduralMaterialInputChanged, 0u);
}

TEST_F(ProceduralMaterialStorageTest, ALoadedInputIsSentAtTheFirstGenerationAndIsNotMarkedChanged) {
    ProceduralMaterial* source = make();
    storageFill(*source);
    // The bit 0x10 stands in for the flags a read must leave alone. The first input goes from
    // marked plus 0x10 to send plus 0x10, and the second from 0 to send alone.
    source->inputs[0].flags = kProceduralInputFlagMarkedByScript | 0x10u;
    source->inputs[1].flags = 0;
    DynamicArray<uint8_t> bytes = writeObjectStream(*source, 0);
    ProceduralMaterial* copy = make();
    ASSERT_TRUE(readObjectStream(*copy, bytes));
    ASSERT_EQ(copy->inputs.size(), 2u);
    EXPECT_EQ(copy->inputs[0].flags, kProceduralInputFlagSendToRuntime | 0x10u);
    EXPECT_EQ(copy->inputs[1].flags, kProceduralInputFlagSendToRuntime);
}

TEST_F(ProceduralMaterialStorageTest, AnEmptyStoredNameTagBecomesTheMaterialsName) {
    ProceduralMaterial* source = make();
    storageFill(*source);
    // The tag is emptied after the fill, which set it to "tag of bricks", so the "Bricks" read
    // back can only come from the material's name.
    source->nameTag = "";
    DynamicArray<uint8_t> bytes = writeObjectStream(*source, 0);
    ProceduralMaterial* copy = make();
    ASSERT_TRUE(readObjectStream(*copy, bytes));
    EXPECT_EQ(copy->nameTag.view(), "Bricks");
}

// Data of version 2: the name, one size field and flags holding the loading behaviour in bit 0x1; no
// stored option, no loading-behaviour field and no name tag.
TEST_F(ProceduralMaterialStorageTest,
       OlderDataWithOneSizeFieldTakesItForBothSidesAndItsLoadingBitFromTheFlags) {
    TypeTree tree;
    // No object is needed, since the tree only records names, types and the version. The local
    // variables below merely give each transfer its type, and their values are not used as data.
    TypeTreeBuilder builder(&tree, 0, nullptr, 0);
    builder.beginNode(kRootFieldName, ProceduralMaterial::kClassName, nullptr, 0);
    builder.setVersion(ProceduralMaterial::kLastVersionWithOneSize);
    String name;
    transferStringField(builder, name, "name");
    int32_t word = 0;
    uint32_t flagWord = 0;
    builder.transfer(word, "size");
    builder.transfer(flagWord, "flags");
    builder.endNode();

    const char storedName[] = "Old";
    const uint32_t storedFlags = kProceduralMaterialStoredLoadingBit | kProceduralMaterialGenerateAfterLink |
                                 kProceduralMaterialInputChanged;
    // The words are the name's length 3, room for its characters, the size 11 and the flags, 16
    // bytes in all. Copying three characters to offset 4 leaves byte 7 zero as padding, so the
    // size stays aligned at offset 8.
    const uint32_t words[] = {3u, 0u, 11u, storedFlags};
    DynamicArray<uint8_t> bytes;
    bytes.resize(sizeof(words));
    std::memcpy(bytes.data(), words, sizeof(words));
    std::memcpy(bytes.data() + 4, storedName, 3);

    ProceduralMaterial* material = make();
    // Both fields start at values other than the expected ones, so the 1 and the
    // link-while-loading behaviour checked below must have been set by the read.
    material->storedOption = 0;
    material->loadingBehaviour = kProceduralLoadNever;
    readObjectConverting(*material, tree, bytes);
    EXPECT_EQ(std::string(material->getName()), "Old");
    EXPECT_EQ(material->widthExponent, 11);
    EXPECT_EQ(material->heightExponent, 11);
    EXPECT_EQ(material->storedOption, 1);
    EXPECT_EQ(material->loadingBehaviour, kProceduralLoadLinkWhileLoading);
    // Of the three stored bits only this one survives: the loading bit has moved to
    // loadingBehaviour, and the input-changed bit is dropped.
    EXPECT_EQ(material->flags, kProceduralMaterialGenerateAfterLink);
    EXPECT_EQ(material->nameTag.view(), "Old");
}

TEST_F(ProceduralMaterialStorageTest, EveryTruncationOfAStoredMaterialReadsWithoutHarm) {
    ProceduralMaterial* source = make();
    storageFill(*source);
    const DynamicArray<uint8_t> whole = writeObjectStream(*source, 0);
    // One material takes all the reads, so each shorter or longer prefix is read over whatever the
    // previous one left behind.
    ProceduralMaterial* copy = make();
    for (size_t length = 0; length < whole.size(); ++length) {
        DynamicArray<uint8_t> part;
        part.resize(length);
        // At length 0 the array's data pointer may be null, and memcpy must not be given a null
        // pointer even for zero bytes.
        if (length != 0) {
            std::memcpy(part.data(), whole.data(), length);
        }
        ReportCapture reports;
        // The result is ignored on purpose, as a prefix may be accepted or refused; only the list
        // sizes afterwards matter.
        readObjectStream(*copy, part);
        // A list is never longer than what was stored.
        EXPECT_LE(copy->inputs.size(), source->inputs.size());
        for (const ProceduralInputDesc& input : copy->inputs) {
            EXPECT_LE(input.enumEntries.size(), 2u);
            EXPECT_LE(input.optionTexts.size(), 2u);
        }
    }
}

TEST_F(ProceduralMaterialStorageTest, AnInputCountBeyondTheStoredBytesReadsNoInputs) {
    ProceduralMaterial* source = make();
    storageFill(*source);
    // With no inputs the count word is directly followed by the name tag, so its place can be
    // counted back from the end: 32 bytes, given the one-character tag padded to 4. A new field
    // stored after the inputs would change this sum.
    source->inputs.clear();
    source->nameTag = "t";
    DynamicArray<uint8_t> bytes = writeObjectStream(*source, 0);
    // The input count is the word before the name tag's length, its single character, padding, the
    // animation rate and the hash.
    const size_t countAt = bytes.size() - 16 - 4 - 4 - 4 - 4;
    uint32_t count = 0;
    std::memcpy(&count, bytes.data() + countAt, 4);
    // Checks that the offset lands on a zero word before it is overwritten, so that a changed
    // layout is more likely to fail here than to corrupt another field.
    ASSERT_EQ(count, 0u);
    // This claims 268,435,456 inputs while only 28 bytes follow the count. The read must refuse
    // the list and report it rather than allocate for it.
    count = 0x10000000u;
    std::memcpy(bytes.data() + countAt, &count, 4);
    ProceduralMaterial* copy = make();
    ReportCapture reports;
    readObjectStream(*copy, bytes);
    EXPECT_TRUE(copy->inputs.empty());
    EXPECT_GE(reports.count(), 1u);
}

TEST_F(ProceduralMaterialStorageTest, TheTargetQualitySetsThePassThatReachesIt) {
    struct Case {
        int32_t quality;
        int32_t pass;
    };
    // Qualities 0 to 2 give the pass one higher, 3 stays at pass 3, and values outside 0 to 3 give
    // pass 0. The quality itself is kept as set, so 99 reads back as 99.
    for (const Case& c :
         {Case{-1, 0}, Case{0, 1}, Case{1, 2}, Case{2, 3}, Case{3, 3}, Case{4, 0}, Case{99, 0}}) {
        SCOPED_TRACE(c.quality);
        ProceduralMaterial* material = make();
        material->setTargetQuality(c.quality);
        EXPECT_EQ(material->getTargetQuality(), c.quality);
        EXPECT_EQ(material->getPassIndex(), c.pass);
    }
}

TEST_F(ProceduralMaterialStorageTest, ACopySharesLinkedDataClonesItsOutputsLaterAndOwnsItsInputs) {
    ProceduralMaterial* source = make();
    storageFill(*source);
    source->packageReference.instanceId = 0;
    // Sets one flag the copy must drop and one it must keep: the expected flags lose the
    // baked-inputs bit, still hold the broken bit, and gain the two bits that mark a copy.
    source->flags |= kProceduralMaterialBakedRelinkInputs | kProceduralMaterialBroken;
    ProceduralMaterial* copy = ProceduralMaterial::createCopy(*source);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy->getInstanceId(), source->getInstanceId());
    EXPECT_EQ(copy->nameTag.view(), source->nameTag.view());
    EXPECT_EQ(copy->widthExponent, 8);
    EXPECT_EQ(copy->heightExponent, 10);
    EXPECT_EQ(copy->outputReferences.size(), source->outputReferences.size());
    EXPECT_EQ(copy->animationRate, source->animationRate);
    EXPECT_EQ(copy->loadingBehaviour, source->loadingBehaviour);
    const uint32_t expectedFlags = (source->flags & ~kProceduralMaterialBakedRelinkInputs) |
                                   kProceduralMaterialNeedsOwnOutputs | kProceduralMaterialSharedLinkedData;
    EXPECT_EQ(copy->flags, expectedFlags);
    ASSERT_EQ(copy->inputs.size(), source->inputs.size());
    expectSameInput(copy->inputs[1], source->inputs[1]);
    // Changes the copy and then looks at the source. Output 1 is not among the source's 40, 7 and
    // 0xFFFFFFF0, so finding it there would mean that the two share one set.
    copy->inputs[1].value[0] = 42.0f;
    copy->inputs[1].affectedOutputs.insert(1u);
    EXPECT_EQ(source->inputs[1].value[0], 0.25f);
    EXPECT_EQ(source->inputs[1].affectedOutputs.count(1u), 0u);
}

TEST_F(ProceduralMaterialStorageTest, TheClassIsAMaterialNamedInEighteenCharacters) {
    const ClassRecord* record = findClassRecord(ProceduralMaterial::kClassId);
    ASSERT_NE(record, nullptr);
    EXPECT_TRUE(isDerivedFrom(ProceduralMaterial::kClassId, Material::kClassId));
    EXPECT_EQ(std::strlen(ProceduralMaterial::kClassName), 18u);
    ProceduralMaterial* material = make();
    // The values from here on are the defaults of a material that was neither filled nor read.
    // Changing one of them also means checking that storageFill still uses a different value.
    EXPECT_EQ(material->getClassId(), ProceduralMaterial::kClassId);
    EXPECT_EQ(material->widthExponent, 9);
    EXPECT_EQ(material->heightExponent, 9);
    EXPECT_EQ(material->targetQuality, 4);
    EXPECT_EQ(material->animationRate, 42);
    EXPECT_EQ(material->loadingBehaviour, kProceduralLoadLinkWhileLoading);
}

} // namespace vireo
