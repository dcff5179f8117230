/*
 * Checks the interned-name ids, the hash used to look names up, and the sorted tables of built-in
 * names behind both. Constructing a NameId brings up the map and the tables on demand, while the
 * table tests create the tables directly and call the find functions on them. An id is either an
 * untagged counter value or a tag that selects a table plus the name's value in that table. The
 * map and tables are process-wide state, so both fixtures tear them down after each test. The id
 * counter outlives that teardown, which is why runtime ids are compared with each other and not
 * with fixed numbers.
 */
#include "core/names/NameId.h"
#include "core/names/BuiltinNameTables.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <set>
#include <string>

using vireo::NameId;

// Every test starts and ends without a name map, so ids and entries are its own.
class NameIdTest : public testing::Test {
protected:
    void SetUp() override { vireo::shutdownNameIds(); }
    void TearDown() override { vireo::shutdownNameIds(); }
};

// Starts with the tables but interns no name, so the find functions can be called straight away.
class BuiltinNameTablesTest : public testing::Test {
protected:
    void SetUp() override { vireo::BuiltinNameTables::create(); }
    void TearDown() override { vireo::shutdownNameIds(); }
};

// The expected values are full 32-bit CRCs and the mask drops the top four bits: 0xCBF43926
// becomes 0x0BF43926.
TEST(NameHash28, IsTheStandardCrc32MaskedTo28Bits) {
    struct Row {
        const char* text;
        uint32_t crc32;
    };
    const Row rows[] = {
        {"123456789", 0xCBF43926u},
        {"", 0x00000000u},
        {"a", 0xE8B7BE43u},
        {"The quick brown fox jumps over the lazy dog", 0x414FA339u},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(vireo::nameHash28(row.text), row.crc32 & 0x0FFFFFFFu) << row.text;
    }
    // Bytes above 0x7F are negative where char is signed. Only the 28-bit range is checked here,
    // not the hash value.
    const char highBytes[] = {'\xff', '\x80', 0};
    EXPECT_EQ(vireo::nameHash28(highBytes) & ~0x0FFFFFFFu, 0u);
}

TEST_F(NameIdTest, SameTextGivesSameIdAndOneEntry) {
    NameId a("_MainColor");
    // Counted after the first construction, so only an entry added by the second one could change
    // it.
    const size_t entries = vireo::internedNameCount();
    std::string copy = "_MainColor"; // a different buffer with the same text
    NameId b(copy.c_str());
    EXPECT_EQ(a.id, b.id);
    EXPECT_EQ(vireo::internedNameCount(), entries);
    EXPECT_STREQ(a.getText(), "_MainColor");
}

TEST_F(NameIdTest, RuntimeNamesTakeConsecutiveUntaggedIds) {
    NameId first("_Glossiness");
    NameId second("_Cutoff");
    NameId third("_Glossiness");
    EXPECT_FALSE(first.isBuiltin());
    EXPECT_EQ(static_cast<uint32_t>(first.id) & vireo::kNameIdTagMask, 0u);
    EXPECT_GE(first.id, 0);
    EXPECT_EQ(second.id, first.id + 1);
    EXPECT_EQ(third.id, first.id);
    EXPECT_STREQ(second.getText(), "_Cutoff");

    // Built-in names do not take counter values.
    NameId builtin("vr_FogColor");
    NameId fourth("_BumpScale");
    // With first at n, second is n+1, third reuses n and the built-in takes a tagged id, so fourth
    // must be n+2.
    EXPECT_EQ(fourth.id, second.id + 1);
    EXPECT_TRUE(builtin.isBuiltin());
}

TEST_F(NameIdTest, BuiltinTextsGetTaggedIdsEvenWhenInternedFirst) {
    struct Row {
        const char* text;
        uint32_t tag;
    };
    const Row rows[] = {
        {"vr_AmbientColor", vireo::kNameIdTagPropertyTable},
        {"vr_StageColor", vireo::kNameIdTagPropertyTable}, // an extra pair of table 2
        {"vr_MatrixMVP", vireo::kNameIdTagTableThree},
        {"vr_World", vireo::kNameIdTagTableThree}, // an extra pair of table 3
        {"vr_WhiteTexture", vireo::kNameIdTagTableFour},
    };
    for (const Row& row : rows) {
        // The id has to be constructed before the find calls below: the fixture starts without
        // tables, and the first NameId creates them.
        NameId id(row.text);
        EXPECT_EQ(static_cast<uint32_t>(id.id) & vireo::kNameIdTagMask, row.tag) << row.text;
        int32_t value = -1;
        switch (row.tag) {
        case vireo::kNameIdTagPropertyTable:
            ASSERT_TRUE(vireo::findBuiltinPropertyName(row.text, &value));
            break;
        case vireo::kNameIdTagTableThree:
            ASSERT_TRUE(vireo::findBuiltinTableThreeName(row.text, &value));
            break;
        default:
            ASSERT_TRUE(vireo::findBuiltinTableFourName(row.text, &value));
            break;
        }
        EXPECT_EQ(static_cast<uint32_t>(id.id) & vireo::kNameIdIndexMask, static_cast<uint32_t>(value));
        EXPECT_EQ(NameId(row.text).id, id.id) << "the second look-up hits the map";
    }
    // The text of a tagged id is the list's name at its value (an extra name reads back as its list name).
    EXPECT_STREQ(NameId("vr_AmbientColor").getText(), "vr_AmbientColor");
    EXPECT_STREQ(NameId("vr_WhiteTexture").getText(), "vr_WhiteTexture");
    EXPECT_STREQ(NameId("vr_StageColor").getText(), "vr_StageColor0");
    // Tag and value are combined by OR, so value 32 gives 0x40000020 and value 116 gives
    // 0x40000074.
    EXPECT_EQ(static_cast<uint32_t>(NameId("vr_AmbientColor").id), 0x40000000u | 32u);
    EXPECT_EQ(static_cast<uint32_t>(NameId("vr_FogColor").id), 0x40000000u | 116u);
}

TEST_F(NameIdTest, GetTextOfNoNameUnissuedAndOutOfRangeIdsIsEmpty) {
    NameId none;
    EXPECT_EQ(none.id, -1);
    EXPECT_STREQ(none.getText(), "");
    NameId issued("_Issued");
    NameId unissued;
    // Stays untagged but lies far beyond the last counter value handed out, so no entry exists for
    // it.
    unissued.id = issued.id + 1000;
    EXPECT_STREQ(unissued.getText(), "");
    NameId badIndex;
    // Carries the property table's tag with an index past the end of its list, so the text look-up
    // has to check the range.
    badIndex.id = static_cast<int32_t>(0x40000000u | 5000u);
    EXPECT_STREQ(badIndex.getText(), "");
    EXPECT_EQ(NameId(nullptr).id, -1);
}

TEST_F(NameIdTest, FindByNameHashFindsInternedNamesOnly) {
    NameId a("_DetailAlbedo");
    NameId b("vr_LightColor3");
    NameId found;
    found.findByNameHash(vireo::nameHash28("_DetailAlbedo"));
    EXPECT_EQ(found.id, a.id);
    found.findByNameHash(vireo::nameHash28("vr_LightColor3"));
    EXPECT_EQ(found.id, b.id);
    // The same object is reused on purpose: a miss must reset the id to -1 and not leave the one
    // from the previous hit.
    found.findByNameHash(vireo::nameHash28("_NeverInterned"));
    EXPECT_EQ(found.id, -1);
}

TEST_F(NameIdTest, AfterShutdownANewMapStartsAndTheCounterGoesOn) {
    NameId before("_BeforeShutdown");
    vireo::shutdownNameIds();
    EXPECT_EQ(vireo::internedNameCount(), 0u);
    EXPECT_EQ(vireo::BuiltinNameTables::get(), nullptr);
    NameId after("_AfterShutdown");
    // Because the counter is not reset, an id kept from before the shutdown cannot equal that of a
    // runtime name interned later.
    EXPECT_GT(after.id, before.id);
    EXPECT_NE(vireo::BuiltinNameTables::get(), nullptr);
    EXPECT_TRUE(NameId("vr_MatrixMV").isBuiltin());
}

TEST_F(BuiltinNameTablesTest, TablesHaveTheirSizesAndAreSortedByteWise) {
    const vireo::BuiltinNameTables* record = vireo::BuiltinNameTables::get();
    ASSERT_NE(record, nullptr);
    // Indexed by table number: matrix, vector, property, three, four. The sums are list names plus
    // extra pairs, so table 2 holds 134 entries.
    const size_t sizes[] = {15, 1, 118 + 16, 15 + 5, 14};
    for (int t = 0; t < vireo::BuiltinNameTables::kTableCount; ++t) {
        const vireo::BuiltinNameTable& table = record->tables[t];
        ASSERT_EQ(table.size(), sizes[t]) << t;
        for (size_t i = 1; i < table.size(); ++i) {
            // Equal neighbours pass this check; duplicates in tables 2 to 4 are caught by the set
            // below.
            EXPECT_LE(std::strcmp(table[i - 1].name, table[i].name), 0) << t << ": " << table[i].name;
        }
    }
    // Names are unique across the tables that the interned-name code asks.
    std::set<std::string> names;
    // A text present in two of these tables would make its tag depend on which table is asked
    // first.
    for (int t = 2; t <= 4; ++t) {
        for (const vireo::BuiltinNamePair& pair : record->tables[t]) {
            EXPECT_TRUE(names.insert(pair.name).second) << pair.name;
        }
    }
}

TEST_F(BuiltinNameTablesTest, ListNamesReadBackByValue) {
    struct Row {
        bool (*find)(const char*, int32_t*);
        const char* (*at)(int32_t);
        int32_t count;
    };
    const Row rows[] = {
        {vireo::findBuiltinMatrixName, vireo::builtinMatrixNameAt, vireo::kBuiltinMatrixNameCount},
        {vireo::findBuiltinPropertyName, vireo::builtinPropertyNameAt, vireo::kBuiltinPropertyNameCount},
        {vireo::findBuiltinTableThreeName, vireo::builtinTableThreeNameAt,
         vireo::kBuiltinTableThreeNameCount},
        {vireo::findBuiltinTableFourName, vireo::builtinTableFourNameAt, vireo::kBuiltinTableFourNameCount},
    };
    // Goes from value to name and back to value. Extra pairs are not visited, since the value side
    // returns list names only.
    for (const Row& row : rows) {
        for (int32_t v = 0; v < row.count; ++v) {
            const char* name = row.at(v);
            int32_t value = -1;
            ASSERT_TRUE(row.find(name, &value)) << name;
            EXPECT_EQ(value, v) << name;
        }
        // The count is the first value past the end, and -1 is also the id of no name; both read
        // back as empty text.
        EXPECT_STREQ(row.at(row.count), "");
        EXPECT_STREQ(row.at(-1), "");
    }
    int32_t value = -1;
    EXPECT_TRUE(vireo::findBuiltinVectorName("vr_AuxiliaryVector", &value));
    EXPECT_EQ(value, 0);
    // Values that other subsystems rely on.
    EXPECT_STREQ(vireo::builtinPropertyNameAt(32), "vr_AmbientColor");
    EXPECT_STREQ(vireo::builtinPropertyNameAt(101), "vr_ConstantColor");
    EXPECT_STREQ(vireo::builtinPropertyNameAt(110), "vr_MaterialEmission");
    EXPECT_STREQ(vireo::builtinPropertyNameAt(115), "vr_AlphaReference");
    EXPECT_STREQ(vireo::builtinPropertyNameAt(117), "vr_FogParams");
    EXPECT_STREQ(vireo::builtinMatrixNameAt(0), "vr_MatrixMVP");
}

TEST_F(BuiltinNameTablesTest, LookupIsExactAndHonoursANullOutPointer) {
    int32_t value = 1234;
    EXPECT_FALSE(vireo::findBuiltinPropertyName("VR_AMBIENTCOLOR", &value)) << "letter case matters";
    // One character short and one too many: a comparison that stopped at the shorter length would
    // accept either.
    EXPECT_FALSE(vireo::findBuiltinPropertyName("vr_AmbientColo", &value));
    EXPECT_FALSE(vireo::findBuiltinPropertyName("vr_AmbientColorX", &value));
    EXPECT_EQ(value, 1234) << "a miss leaves the value untouched";
    // A null out pointer turns the call into a plain membership test.
    EXPECT_TRUE(vireo::findBuiltinPropertyName("vr_AmbientColor", nullptr));
    EXPECT_FALSE(vireo::findBuiltinMatrixName("vr_AmbientColor", nullptr));

    // Without the tables nothing is built in.
    vireo::BuiltinNameTables::destroy();
    EXPECT_FALSE(vireo::findBuiltinPropertyName("vr_AmbientColor", &value));
}

// Uses a local table, so neither fixture is needed. The pairs are added in sorted order, and a
// search that settled for any match could answer 3.
TEST(BuiltinNameTableLookup, FirstOfTwoEqualNamesAnswers) {
    vireo::BuiltinNameTable table;
    table.pushBack({"vr_A", 1});
    table.pushBack({"vr_B", 2});
    table.pushBack({"vr_B", 3});
    int32_t value = 0;
    ASSERT_TRUE(vireo::BuiltinNameTables::lookup(table, "vr_B", &value));
    EXPECT_EQ(value, 2);
}

TEST_F(BuiltinNameTablesTest, ParameterSlotsTakeBuiltinMatricesAndTheVector) {
    vireo::BuiltinParameterSlots slots;
    // The row count is stored in 16 bits: 0x10004 is 65540, of which the low half, 4, is kept.
    EXPECT_TRUE(slots.setMatrix("vr_TextureMatrix2", 40, 0x10004, 4, -1));
    const vireo::BuiltinParameterSlot& matrix = slots.slots[8];
    EXPECT_EQ(matrix.location, 40);
    EXPECT_EQ(matrix.rowCount, 4) << "the low half of the given int";
    EXPECT_EQ(matrix.columnCount, 4);
    EXPECT_EQ(matrix.arrayIndex, -1);

    EXPECT_TRUE(slots.setVector("vr_AuxiliaryVector", 7, 3, 2));
    // The vector has value 0 in its own table but lands in slot 15, apart from slot 0.
    EXPECT_EQ(slots.slots[15].location, 7);
    EXPECT_EQ(slots.slots[15].rowCount, 3);
    EXPECT_EQ(slots.slots[15].columnCount, 0) << "only the first 16-bit value is written";
    EXPECT_EQ(slots.slots[15].arrayIndex, 2);

    EXPECT_FALSE(slots.setMatrix("_MyMatrix", 1, 4, 4, 0));
    // A matrix name is refused by setVector even though it is built in, because each setter
    // accepts names of its own kind only.
    EXPECT_FALSE(slots.setVector("vr_MatrixMVP", 1, 4, 0));
    // vr_MatrixMVP has matrix value 0, and a location of -1 shows that the slot is still unfilled.
    EXPECT_EQ(slots.slots[0].location, -1) << "nothing written for a name that is not built in";
}
