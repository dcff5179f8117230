/*
 * Stored objects are put together by hand as a type tree with matching bytes, and a converting
 * reader is opened on them to see what converters write into targets of another type. The fixture
 * gives each test a new converter table holding the primitive pairs. A test then opens the root,
 * begins a field, runs the converter found for it, and ends the field before asking for the next.
 * The cases cover the table itself, value conversions in both byte orders, refused pairs, a
 * structure read through a sub-reader, and data that ends too early.
 */
#include "serialize/TypeConverters.h"

#include "StreamTestSupport.h"
#include "core/containers/DynamicArray.h"
#include "serialize/PagedSources.h"
#include "serialize/PrimitiveTypeNames.h"
#include "serialize/TypeTree.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <string>

namespace vireo {

// A stored object of class "Converted": a 32-bit "lead" field, then "value" of the stored type.
class TypeConverterTestObject {
public:
    // Leaves and bytes must be added in the same order, because the bytes carry no names of their
    // own. The lead takes offsets 0 to 3 and the value starts at 4 without padding, so a two-byte
    // value gives a root of 6 bytes.
    TypeConverterTestObject(const char* storedType, int32_t width, uint64_t bits, bool swap) {
        root.fieldName = kRootFieldName;
        root.typeName = "Converted";
        addLeaf("lead", kTypeNameUInt32, 4);
        addLeaf("value", storedType, width);
        root.byteSize = 4 + width;
        appendBytes(0x11223344u, 4, swap);
        appendBytes(bits, width, swap);
    }

    void addLeaf(const char* name, const char* type, int32_t width) {
        TypeTreeNode* node = root.appendFreshChild();
        node->fieldName = name;
        node->typeName = type;
        node->byteSize = width;
    }
    // The low width bytes of bits in the host's order, or reversed.
    void appendBytes(uint64_t bits, int32_t width, bool swap) {
        uint8_t b[8];
        std::memcpy(b, &bits, 8);
        // With width 2 and bits 0x1234, a little-endian host appends 34 12, or 12 34 when swapped.
        // The width may be at most 8, the size of b.
        for (int32_t i = 0; i < width; ++i) {
            bytes.pushBack(swap ? b[width - 1 - i] : b[i]);
        }
    }

    // Readers and inputs are given the addresses of the tree and the bytes, so the object has to
    // be declared before them and outlive them.
    TypeTreeNode root;
    DynamicArray<uint8_t> bytes;
};

class TypeConverterTestFixture : public testing::Test {
protected:
    void SetUp() override {
        streamTestResetReports();
        // A fresh table: other tests of this process may have left entries in theirs.
        destroyTypeConverterTable();
        createTypeConverterTable();
        // Registration comes after the table is created, and the expected entry counts in the
        // tests rely on nothing else being added here.
        registerPrimitiveConverters();
    }
    void TearDown() override { destroyTypeConverterTable(); }

    // Opens the reader over [0, size) of the object (all of it for -1) and begins the root.
    void open(ConvertingReader& reader, ByteArrayPagedInput& input, const TypeConverterTestObject& object,
              bool swap, int64_t size = -1) {
        // A size below the array's length makes the reader treat the object as cut off there,
        // though the remaining bytes still exist.
        const uint32_t length =
            size < 0 ? static_cast<uint32_t>(object.bytes.size()) : static_cast<uint32_t>(size);
        reader.initialize(&object.root, 0, length, swap ? kTransferSwapBytes : 0).open(&input, 0, length);
        // The root stays open on return, so callers end it themselves, after their last field and
        // before closing the cursor.
        ASSERT_EQ(reader.beginField(kRootFieldName, "Converted", nullptr, true), kFieldVariableSize);
    }
};

// ---- the table ------------------------------------------------------------------------------------------

TEST_F(TypeConverterTestFixture, PrimitiveTableHoldsExactlyTheAllowedPairs) {
    // Eight integer sources times nine non-floating targets give 72; float to double, double to
    // float and signed 32-bit to float make 75. The ninth target is the signed 64-bit type, which
    // is no source. The total also catches entries whose names lie outside the primitive list,
    // which the loops below cannot see.
    EXPECT_EQ(countTypeConverters(), 75u);
    const char* integerSources[] = {kTypeNameUInt64, kTypeNameSInt32, kTypeNameUInt32, kTypeNameUInt16,
                                    kTypeNameSInt16, kTypeNameUInt8,  kTypeNameSInt8,  kTypeNameBool};
    auto isIntegerSource = [&](const char* name) {
        for (const char* s : integerSources) {
            if (std::strcmp(s, name) == 0) {
                return true;
            }
        }
        return false;
    };
    auto isFloatingName = [](const char* name) {
        return std::strcmp(name, kTypeNameFloat) == 0 || std::strcmp(name, kTypeNameDouble) == 0;
    };
    for (const PrimitiveTypeInfo& from : kPrimitiveTypes) {
        for (const PrimitiveTypeInfo& to : kPrimitiveTypes) {
            const std::string pair = std::string(from.name) + " -> " + to.name;
            bool allowed = isIntegerSource(from.name) && !isFloatingName(to.name);
            allowed = allowed || (std::strcmp(from.name, kTypeNameFloat) == 0 &&
                                  std::strcmp(to.name, kTypeNameDouble) == 0);
            allowed = allowed || (std::strcmp(from.name, kTypeNameDouble) == 0 &&
                                  std::strcmp(to.name, kTypeNameFloat) == 0);
            allowed = allowed || (std::strcmp(from.name, kTypeNameSInt32) == 0 &&
                                  std::strcmp(to.name, kTypeNameFloat) == 0);
            // Compares presence with the rule in both directions, so an extra pair fails just as a
            // missing one does.
            EXPECT_EQ(findTypeConverter(from.name, to.name) != nullptr, allowed) << pair;
        }
    }
    // Keys are compared by their text.
    const std::string stored(kTypeNameSInt16);
    EXPECT_NE(findTypeConverter(stored.c_str(), kTypeNameSInt32), nullptr);
}

// This function and the next do the same; the test tells them apart by address alone.
bool typeConverterTestFirst(void*, ConvertingReader&) {
    return true;
}
bool typeConverterTestSecond(void*, ConvertingReader&) {
    return true;
}

TEST_F(TypeConverterTestFixture, RegisteringAgainReplacesAndClearingEmpties) {
    registerTypeConverter("OldThing", "NewThing", &typeConverterTestFirst);
    registerTypeConverter("OldThing", "NewThing", &typeConverterTestSecond);
    EXPECT_EQ(findTypeConverter("OldThing", "NewThing"), &typeConverterTestSecond);
    // The order of the two names is part of the key: an entry for one direction says nothing about
    // the other.
    EXPECT_EQ(findTypeConverter("NewThing", "OldThing"), nullptr);
    // 75 primitive entries plus one: the second registration replaced the first instead of adding
    // an entry.
    EXPECT_EQ(countTypeConverters(), 76u);
    clearTypeConverterTable();
    EXPECT_EQ(countTypeConverters(), 0u);
    EXPECT_EQ(findTypeConverter(kTypeNameSInt16, kTypeNameSInt32), nullptr);
    // Lookup has to answer null even without a table. TearDown destroys the table again after
    // this, so destroying must also work when there is none.
    destroyTypeConverterTable();
    EXPECT_EQ(findTypeConverter("OldThing", "NewThing"), nullptr);
}

// ---- conversions ----------------------------------------------------------------------------------------

struct TypeConverterTestCase {
    const char* storedType;
    int32_t storedWidth;
    uint64_t storedBits;
    const char* wantedType;
    int32_t wantedWidth;
    uint64_t expectedBits;
};

// Copies the representation instead of converting the number, so infinities and exact rounding can
// be compared; the upper 32 bits of the result are zero.
uint64_t typeConverterTestFloatBits(float f) {
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    return bits;
}
uint64_t typeConverterTestDoubleBits(double d) {
    uint64_t bits;
    std::memcpy(&bits, &d, 8);
    return bits;
}

class TypeConverterTestConversion : public TypeConverterTestFixture,
                                    public testing::WithParamInterface<TypeConverterTestCase> {};

TEST_P(TypeConverterTestConversion, ConvertsTheStoredValueInBothByteOrders) {
    const TypeConverterTestCase& c = GetParam();
    for (bool swap : {false, true}) {
        SCOPED_TRACE(swap ? "swapped" : "native");
        TypeConverterTestObject object(c.storedType, c.storedWidth, c.storedBits, swap);
        ByteArrayPagedInput input(&object.bytes);
        ConvertingReader reader;
        open(reader, input, object, swap);
        // The reader hands out the converter of a differing pair; the entries from a name to itself are in
        // the table too, though the reader never asks for them.
        TypeConverterFn converter = findTypeConverter(c.storedType, c.wantedType);
        ASSERT_NE(converter, nullptr);
        if (std::strcmp(c.storedType, c.wantedType) != 0) {
            // A differing type makes beginField return kFieldOtherType and hand over the
            // converter, which must be the very one in the table.
            TypeConverterFn handed = nullptr;
            ASSERT_EQ(reader.beginField("value", c.wantedType, &handed), kFieldOtherType);
            EXPECT_EQ(handed, converter);
        } else {
            ASSERT_EQ(reader.beginField("value", c.wantedType), kFieldFixedSize);
        }
        // The converter writes exactly the target width.
        uint64_t destination = 0xa5a5a5a5a5a5a5a5ull;
        EXPECT_TRUE(converter(&destination, reader));
        reader.endField();
        // Width 2 gives 0xffff. Width 8 is treated apart, because shifting a 64-bit number by 64
        // is undefined.
        const uint64_t mask = c.wantedWidth == 8 ? ~0ull : (1ull << (8 * c.wantedWidth)) - 1;
        EXPECT_EQ(destination & mask, c.expectedBits);
        EXPECT_EQ(destination & ~mask, 0xa5a5a5a5a5a5a5a5ull & ~mask);
        // The parent reader goes on reading after the converter.
        uint32_t lead = 0;
        // The lead is stored before the value but read after it, so the reader has to go back to
        // its place and not just continue.
        reader.transferUInt32(&lead, "lead");
        EXPECT_EQ(lead, 0x11223344u);
        reader.endField();
        reader.cursor.close();
        EXPECT_EQ(streamTestReports(), 0);
    }
}

// The last rows pin down rounding. -1e300 is out of float range and becomes minus infinity, while
// a double just above FLT_MAX, by far less than half a step, rounds back to FLT_MAX. 16777217 is
// 2^24 + 1, halfway between two floats, and goes to the even one, 16777216. 0xfffffff9 is -7 as a
// signed number.
INSTANTIATE_TEST_SUITE_P(
    PrimitivePairs, TypeConverterTestConversion,
    testing::Values(
        // Widening keeps the sign of signed sources and zero-extends unsigned ones.
        TypeConverterTestCase{kTypeNameSInt16, 2, 0xfffe, kTypeNameSInt32, 4, 0xfffffffe},
        TypeConverterTestCase{kTypeNameSInt16, 2, 0xfffe, kTypeNameUInt32, 4, 4294967294u},
        TypeConverterTestCase{kTypeNameSInt16, 2, 0xfffe, kTypeNameSInt64, 8, 0xfffffffffffffffeull},
        TypeConverterTestCase{kTypeNameUInt16, 2, 65535, kTypeNameSInt32, 4, 65535},
        TypeConverterTestCase{kTypeNameUInt16, 2, 0x8001, kTypeNameUInt64, 8, 0x8001},
        TypeConverterTestCase{kTypeNameSInt8, 1, 0xff, kTypeNameUInt16, 2, 0xffff},
        TypeConverterTestCase{kTypeNameUInt8, 1, 0xc8, kTypeNameSInt32, 4, 200},
        TypeConverterTestCase{kTypeNameSInt32, 4, 0xfffffffb, kTypeNameUInt64, 8, 0xfffffffffffffffbull},
        TypeConverterTestCase{kTypeNameUInt32, 4, 0xfffffffb, kTypeNameSInt64, 8, 0xfffffffbull},
        TypeConverterTestCase{kTypeNameBool, 1, 1, kTypeNameUInt64, 8, 1},
        // Narrowing keeps the low bits.
        TypeConverterTestCase{kTypeNameUInt32, 4, 256, kTypeNameUInt8, 1, 0},
        TypeConverterTestCase{kTypeNameUInt32, 4, 0x12345678, kTypeNameSInt16, 2, 0x5678},
        TypeConverterTestCase{kTypeNameUInt64, 8, 0x100000000ull, kTypeNameSInt32, 4, 0},
        TypeConverterTestCase{kTypeNameUInt64, 8, 0x1122334455667788ull, kTypeNameUInt16, 2, 0x7788},
        TypeConverterTestCase{kTypeNameUInt8, 1, 0xc8, kTypeNameSInt8, 1, 0xc8},
        TypeConverterTestCase{kTypeNameUInt16, 2, 0x1234, kTypeNameUInt16, 2, 0x1234},
        // To the boolean: 1 for any non-zero value; a boolean's byte is copied.
        TypeConverterTestCase{kTypeNameUInt32, 4, 256, kTypeNameBool, 1, 1},
        TypeConverterTestCase{kTypeNameUInt64, 8, 0x100000000ull, kTypeNameBool, 1, 1},
        TypeConverterTestCase{kTypeNameSInt16, 2, 0, kTypeNameBool, 1, 0},
        TypeConverterTestCase{kTypeNameBool, 1, 2, kTypeNameBool, 1, 2},
        TypeConverterTestCase{kTypeNameBool, 1, 2, kTypeNameUInt8, 1, 2},
        // Floating point.
        TypeConverterTestCase{kTypeNameFloat, 4, typeConverterTestFloatBits(1.1f), kTypeNameDouble, 8,
                              typeConverterTestDoubleBits(static_cast<double>(1.1f))},
        TypeConverterTestCase{kTypeNameDouble, 8, typeConverterTestDoubleBits(0.1), kTypeNameFloat, 4,
                              typeConverterTestFloatBits(0.1f)},
        TypeConverterTestCase{kTypeNameDouble, 8, typeConverterTestDoubleBits(-1e300), kTypeNameFloat, 4,
                              typeConverterTestFloatBits(-INFINITY)},
        TypeConverterTestCase{kTypeNameDouble, 8, typeConverterTestDoubleBits(3.4028235e38 * (1 + 1e-9)),
                              kTypeNameFloat, 4, typeConverterTestFloatBits(FLT_MAX)},
        TypeConverterTestCase{kTypeNameSInt32, 4, 16777217, kTypeNameFloat, 4,
                              typeConverterTestFloatBits(16777216.0f)},
        TypeConverterTestCase{kTypeNameSInt32, 4, 0xfffffff9, kTypeNameFloat, 4,
                              typeConverterTestFloatBits(-7.0f)}));

// Fields whose stored type has no converter keep their value.
TEST_F(TypeConverterTestFixture, RefusedPairsLeaveTheField) {
    struct Refused {
        const char* storedType;
        int32_t width;
    };
    for (const Refused& r :
         {Refused{kTypeNameSInt64, 8}, Refused{kTypeNameFloat, 4}, Refused{kTypeNameDouble, 8}}) {
        SCOPED_TRACE(r.storedType);
        // The pattern is 42.0 as a double, and its low four bytes, used for the float, are zero.
        // No reading of it gives 31, so an unwanted write would show.
        TypeConverterTestObject object(r.storedType, r.width, 0x4045000000000000ull, false);
        ByteArrayPagedInput input(&object.bytes);
        ConvertingReader reader;
        open(reader, input, object, false);
        int32_t value = 31;
        reader.transfer(value, "value");
        EXPECT_EQ(value, 31);
        // True although the value kept its 31, so wasFieldRead cannot be used to tell whether the
        // target was changed.
        EXPECT_TRUE(reader.wasFieldRead());
        reader.endField();
        reader.cursor.close();
    }
    EXPECT_EQ(streamTestReports(), 0);
}

// A class's own converter in the same table: a stored pair of integers read into a pair of floats through
// a sub-reader that takes the stored field as its whole object.
bool typeConverterTestPointToFloats(void* destination, ConvertingReader& reader) {
    // The sub-reader starts at the field the parent has open, so that field's own name is asked
    // for as the root.
    ConvertingReader sub;
    sub.initSubReader(reader);
    float* out = static_cast<float*>(destination);
    if (sub.beginField(reader.getCurrentNode()->fieldName.c_str(), "IntPoint", nullptr, true) !=
        kFieldMissing) {
        int32_t x = 0;
        int32_t y = 0;
        // y is read before x although it is stored after it, which works because members are found
        // by name.
        sub.transferInt32(&y, "y");
        sub.transferInt32(&x, "x");
        out[0] = static_cast<float>(x);
        out[1] = static_cast<float>(y);
        sub.endField();
    }
    // Closed outside the condition, so the cursor is also closed when the root was not found; out
    // is then left untouched.
    sub.cursor.close();
    return true;
}

TEST_F(TypeConverterTestFixture, ClassConverterReadsAStructureThroughASubReader) {
    registerTypeConverter("IntPoint", "FloatPoint", &typeConverterTestPointToFloats);
    for (bool swap : {false, true}) {
        // The one-byte value puts the point at offset 5, with x at 5 and y at 9, so the members
        // are also read from unaligned positions.
        TypeConverterTestObject object(kTypeNameUInt8, 1, 9, swap);
        TypeTreeNode* point = object.root.appendFreshChild();
        point->fieldName = "point";
        point->typeName = "IntPoint";
        point->byteSize = 8;
        for (const char* name : {"x", "y"}) {
            TypeTreeNode* member = point->appendFreshChild();
            member->fieldName = name;
            member->typeName = kTypeNameSInt32;
            member->byteSize = 4;
        }
        // x is appended before y to match the order of the member nodes above.
        object.appendBytes(static_cast<uint32_t>(-12), 4, swap);
        object.appendBytes(40, 4, swap);
        ByteArrayPagedInput input(&object.bytes);
        ConvertingReader reader;
        open(reader, input, object, swap);
        TypeConverterFn converter = nullptr;
        ASSERT_EQ(reader.beginField("point", "FloatPoint", &converter), kFieldOtherType);
        ASSERT_EQ(converter, &typeConverterTestPointToFloats);
        float point2[2] = {0, 0};
        converter(point2, reader);
        // Ends the point on the parent reader; the sub-reader has ended only its own view of it.
        reader.endField();
        EXPECT_EQ(point2[0], -12.0f);
        EXPECT_EQ(point2[1], 40.0f);
        reader.endField();
        reader.cursor.close();
    }
    EXPECT_EQ(streamTestReports(), 0);
}

TEST_F(TypeConverterTestFixture, StoredValueCutOffConvertsToZeroWithOneReport) {
    // The value occupies offsets 4 to 7, so these sizes leave it zero, one and three of its four
    // bytes.
    for (int64_t size : {4, 5, 7}) {
        SCOPED_TRACE(size);
        streamTestResetReports();
        // All bits are set, so any bytes kept from a partial read would make the result non-zero.
        TypeConverterTestObject object(kTypeNameUInt32, 4, 0xffffffffu, false);
        ByteArrayPagedInput input(&object.bytes);
        ConvertingReader reader;
        open(reader, input, object, false, size);
        // The wider target forces a conversion from 32 to 64 bits. Unlike a refused pair, which
        // keeps the old value, cut-off data must replace the 99 with zero.
        uint64_t value = 99;
        reader.transfer(value, "value");
        EXPECT_EQ(value, 0u);
        EXPECT_TRUE(reader.hasFailed()); // the sub-reader's failure is the object's
        // The lead's four bytes lie inside even the shortest size, so its zero comes from the
        // earlier failure and not from missing data.
        uint32_t lead = 0;
        reader.transferUInt32(&lead, "lead");
        EXPECT_EQ(lead, 0u); // zeros from the failure on, without a second report
        reader.endField();
        reader.cursor.close();
        EXPECT_EQ(streamTestReports(), 1);
    }
}

} // namespace vireo
