// Tags, layers and draw-order groups: the process-wide name tables, the NameTableManager's stored form in
// both byte orders and through the converting reader, and damaged streams.
#include "world/entities/NameTables.h"
#include "core/containers/StringVector.h"
#include "core/log/Log.h"
#include "core/memory/MemoryManager.h"
#include "core/objects/ClassRegistry.h"
#include "core/objects/Object.h"
#include "serialize/ConvertingReader.h"
#include "serialize/PagedSources.h"
#include "serialize/StreamReader.h"
#include "serialize/StreamWriter.h"
#include "serialize/StringTransfers.h"
#include "serialize/TypeTree.h"
#include "world/entities/ManagerTable.h"
#include "world/entities/NameTableManager.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

namespace vireo {

namespace {

// One captured diagnostic. The text is copied into a std::string, so an entry stays readable after
// the hook has returned.
struct NameTablesTestReport {
    std::string text;
    DiagnosticFlags flags;
    int32_t instanceId;
};
// Global because the hook is a plain function with no context argument. It outlives a single test,
// so SetUp clears it, and some tests clear it again between steps to count from zero.
std::vector<NameTablesTestReport> g_nameTablesTestReports;

// Keeps only the message, flags and instance id. The remaining arguments are dropped because no
// test checks them.
void nameTablesTestPostReport(const String& fullText, const char*, const char*, int, DiagnosticFlags flags,
                              int32_t instanceId, int32_t) {
    g_nameTablesTestReports.push_back({fullText.c_str(), flags, instanceId});
}

bool nameTablesTestSwallowLine(int, const char*, va_list) {
    return false;
}

// The stored form built by hand: 32-bit words in either byte order, strings as a length word and the
// characters, padded to 4.
struct NameTablesTestBytes {
    explicit NameTablesTestBytes(bool swapWords) : swap(swapWords) {}

    // Swaps before copying, so the bytes land in the opposite of the host's order. On a
    // little-endian host the value 1 is appended as 01 00 00 00, or as 00 00 00 01 when swap is
    // set.
    void word(uint32_t value) {
        if (swap) {
            value = __builtin_bswap32(value);
        }
        uint8_t b[4];
        std::memcpy(b, &value, 4);
        bytes.insert(bytes.end(), b, b + 4);
    }
    void text(const std::string& s) {
        word(static_cast<uint32_t>(s.size()));
        bytes.insert(bytes.end(), s.begin(), s.end());
        // Pads on the total size rather than the string length, which is the same thing as long as
        // each item starts at a multiple of 4. "Enemy" takes 4 + 5 = 9 bytes and gets three zeros
        // to reach 12; an empty string is just its zero length word.
        while (bytes.size() % 4 != 0) {
            bytes.push_back(0);
        }
    }
    // The whole manager: tag names, the 32 layer names, then (name, key, id) per group.
    struct Group {
        std::string name;
        uint32_t key;
        uint32_t id;
    };
    // Tags and groups are preceded by a count word, but the layer names are not, because there are
    // 32 of them in every stream. A shorter layers vector is filled up with empty names, so {}
    // means no layer is named.
    void manager(const std::vector<std::string>& tags, const std::vector<std::string>& layers,
                 const std::vector<Group>& groups) {
        word(static_cast<uint32_t>(tags.size()));
        for (const std::string& tag : tags) {
            text(tag);
        }
        for (size_t layer = 0; layer < 32; ++layer) {
            text(layer < layers.size() ? layers[layer] : "");
        }
        word(static_cast<uint32_t>(groups.size()));
        for (const Group& g : groups) {
            text(g.name);
            word(g.key);
            word(g.id);
        }
    }
    // Copies the bytes into the container type that the paged input source reads from.
    DynamicArray<uint8_t> array() const {
        DynamicArray<uint8_t> out;
        for (uint8_t b : bytes) {
            out.pushBack(b);
        }
        return out;
    }

    bool swap;
    std::vector<uint8_t> bytes;
};

// The built-in layer names as the tables hold them after a reset.
std::vector<std::string> nameTablesTestBuiltinLayers() {
    // Entries 8 to 31 stay empty. The names are taken from the live tables, so these must hold the
    // built-in names before the call; on fresh tables all 32 entries would be empty.
    std::vector<std::string> layers(32);
    for (uint32_t layer = 0; layer < 8; ++layer) {
        layers[layer] = getLayerName(layer).c_str();
    }
    return layers;
}

// Turns the engine array into a std::vector, so that gtest can compare it with the hand-built
// bytes and print both on a mismatch.
std::vector<uint8_t> nameTablesTestVector(const DynamicArray<uint8_t>& array) {
    return std::vector<uint8_t>(array.begin(), array.end());
}

} // namespace

// Gives each test its own class registry, name tables and registered manager. The tables start
// without the built-in names, so a test that needs them resets the tables or reads a stream first.
class NameTablesTestFixture : public testing::Test {
protected:
    void SetUp() override {
        // The hooks go in before any engine call, so reports made during the set-up are captured
        // too. The class must be registered before an object of it can be produced.
        g_nameTablesTestReports.clear();
        setDiagnosticPostReportHook(nameTablesTestPostReport);
        setLogHook(nameTablesTestSwallowLine);
        createClassRegistry();
        registerNameTableManagerClass();
        runClassRegistrationCallbacks();
        createNameTables();
        manager = static_cast<NameTableManager*>(
            produceObject(NameTableManager::kClassId, 0, kMemLabelObject, kCreateRegistered));
        // A fatal failure in SetUp keeps the test body from running, which is why the tests use
        // manager without a null check.
        ASSERT_NE(manager, nullptr);
        // The free look-up functions and the reports reach the manager through this slot, not
        // through the fixture's pointer.
        setManagerInTable(kManagerSlotNameTables, manager);
    }
    void TearDown() override {
        // Destroying the manager has to empty its slot, which the next line checks. Tests that
        // take the manager out of the table put it back, or that check would pass without proving
        // anything.
        destroyObject(manager);
        EXPECT_EQ(getManagerFromTable(kManagerSlotNameTables), nullptr);
        destroyNameTables();
        destroyClassRegistry();
        setLogHook(nullptr);
        setDiagnosticPostReportHook(nullptr);
    }

    // Counts reports that contain the text and whose flags are exactly equal; a report carrying an
    // additional flag bit does not count.
    int countReports(const char* text, DiagnosticFlags flags) const {
        int count = 0;
        for (const NameTablesTestReport& report : g_nameTablesTestReports) {
            count += report.text.find(text) != std::string::npos && report.flags == flags ? 1 : 0;
        }
        return count;
    }

    // Writes the list and the index straight into the manager, with no default group added and no
    // check of the index. This lets a test start from states such as an empty list or an index
    // that points at a group with a non-zero key.
    void setGroups(const std::vector<NameTablesTestBytes::Group>& groups, int32_t defaultIndex) {
        manager->drawOrderGroups.clear();
        for (const NameTablesTestBytes::Group& g : groups) {
            DrawOrderGroup group;
            group.name = g.name.c_str();
            group.key = g.key;
            group.id = g.id;
            manager->drawOrderGroups.pushBack(group);
        }
        manager->defaultGroupIndex = defaultIndex;
    }
    void expectGroups(const std::vector<NameTablesTestBytes::Group>& groups, int32_t defaultIndex) const {
        // The fatal check leaves this helper when the sizes differ, so the loop below cannot index
        // past the shorter list. The calling test still goes on.
        ASSERT_EQ(manager->drawOrderGroups.size(), groups.size());
        for (size_t i = 0; i < groups.size(); ++i) {
            EXPECT_EQ(manager->drawOrderGroups[i].name, groups[i].name.c_str()) << i;
            EXPECT_EQ(manager->drawOrderGroups[i].key, groups[i].key) << i;
            EXPECT_EQ(manager->drawOrderGroups[i].id, groups[i].id) << i;
        }
        EXPECT_EQ(manager->defaultGroupIndex, defaultIndex);
    }

    // Stores the manager's present state and returns the bytes. Passing kTransferSwapBytes gives
    // the opposite byte order, 0 the native one.
    DynamicArray<uint8_t> write(uint32_t flags) {
        DynamicArray<uint8_t> bytes;
        ByteArrayPagedOutput sink(&bytes);
        StreamWriter writer(flags);
        writer.cursor.open(&sink);
        manager->transferStreamWrite(writer);
        // The output must be finished before bytes is returned, since the sink fills that array
        // through a pointer.
        EXPECT_TRUE(writer.cursor.finish());
        return bytes;
    }
    // Reads [0, length) of bytes with the reader kind; returns the end position.
    template <typename Reader> uint32_t read(const DynamicArray<uint8_t>& bytes, uint32_t length) {
        ByteArrayPagedInput source(&bytes);
        Reader reader;
        // A length below the array size makes the stream end early, which is how the
        // damaged-stream test cuts it.
        reader.cursor.open(&source, 0, length);
        // The branch is chosen at compile time because each reader type goes to its own transfer
        // method; the call for the other type is not instantiated.
        if constexpr (std::is_same_v<Reader, SwappedStreamReader>) {
            manager->transferStreamReadSwapped(reader);
        } else {
            manager->transferStreamRead(reader);
        }
        return reader.cursor.close();
    }
    template <typename Reader> uint32_t read(const DynamicArray<uint8_t>& bytes) {
        return read<Reader>(bytes, static_cast<uint32_t>(bytes.size()));
    }
    // Reads bytes laid out as the tree describes rather than as the manager would write them now.
    // The flags have to state the byte order the bytes were written in.
    void readConverting(const TypeTree& tree, const DynamicArray<uint8_t>& bytes, uint32_t flags) {
        ByteArrayPagedInput source(&bytes);
        ConvertingReader reader;
        const uint32_t size = static_cast<uint32_t>(bytes.size());
        reader.initialize(&tree, 0, size, flags).open(&source, 0, size);
        manager->transferConvertingRead(reader);
        reader.cursor.close();
        EXPECT_FALSE(reader.hasFailed());
    }

    // Produced in SetUp and destroyed in TearDown; the test bodies do not own it.
    NameTableManager* manager = nullptr;
};

TEST_F(NameTablesTestFixture, ResetRegistersTheBuiltInNamesAndTheDefaultGroup) {
    // Nothing is known before the first reset.
    EXPECT_EQ(findTagId(String("PrimaryCamera")), -1);
    EXPECT_TRUE(getLayerName(0).empty());
    EXPECT_TRUE(manager->drawOrderGroups.empty());

    // A leftover group with a non-zero key shows that the reset also replaces the manager's group
    // list, not just the tag and layer names.
    setGroups({{"Old", 4, 40}}, 0);
    resetNameTablesToDefaults();
    // Id 4 is left out on purpose: the built-in ids have a gap there, and its name is checked to
    // be empty below.
    const struct {
        int32_t id;
        const char* name;
    } tags[] = {{0, "None"},          {1, "SpawnPoint"},      {2, "Goal"},           {3, "AuthoringOnly"},
                {5, "PrimaryCamera"}, {6, "PlayerCharacter"}, {7, "InputController"}};
    for (const auto& tag : tags) {
        EXPECT_EQ(getTagName(tag.id), tag.name) << tag.id;
        EXPECT_EQ(findTagId(String(tag.name)), tag.id) << tag.name;
    }
    EXPECT_TRUE(getTagName(4).empty());
    EXPECT_TRUE(getTagName(-1).empty());
    const char* layers[8] = {"Base", "SeeThroughEffects", "NoRayHits", "", "Liquid", "Interface", "", ""};
    for (int32_t layer = 0; layer < 8; ++layer) {
        EXPECT_EQ(getLayerName(static_cast<uint32_t>(layer)), layers[layer]) << layer;
        // Layers 3, 6 and 7 have no name, so a look-up by the empty string could not tell them
        // apart and is skipped.
        if (layers[layer][0] != '\0') {
            EXPECT_EQ(findLayerIndex(String(layers[layer])), layer);
        }
    }
    EXPECT_EQ(findLayerIndex(String("Missing")), -1);
    expectGroups({{kDefaultDrawOrderGroupName, 0, 0}}, 0);
    EXPECT_TRUE(g_nameTablesTestReports.empty());

    // A reset forgets the project names.
    registerTag(String("Enemy"), 20000);
    registerLayerName(9, String("Water"));
    resetNameTablesToDefaults();
    EXPECT_EQ(findTagId(String("Enemy")), -1);
    EXPECT_TRUE(getTagName(20000).empty());
    EXPECT_EQ(findLayerIndex(String("Water")), -1);
    EXPECT_TRUE(getLayerName(9).empty());
}

TEST_F(NameTablesTestFixture, RepeatedTagNamesAndIdsKeepTheFirstRegistration) {
    resetNameTablesToDefaults();
    registerTag(String("Enemy"), 20000);
    // The two directions are kept separately. The name goes on answering with its first id, 20000,
    // while id 20001 still gets the name "Enemy".
    registerTag(String("Enemy"), 20001);
    EXPECT_EQ(findTagId(String("Enemy")), 20000);
    EXPECT_EQ(getTagName(20001), "Enemy");
    ASSERT_EQ(countReports("'Enemy'", kDiagnosticLog), 1);
    // While a manager is in the table, the report is attached to its instance id.
    EXPECT_EQ(g_nameTablesTestReports[0].instanceId, manager->getInstanceId());

    // The mirrored case: id 20000 keeps the name "Enemy", yet the new name "Pickup" is entered and
    // leads to 20000 as well.
    registerTag(String("Pickup"), 20000);
    EXPECT_EQ(getTagName(20000), "Enemy");
    EXPECT_EQ(findTagId(String("Pickup")), 20000);
    EXPECT_EQ(countReports("'Pickup'", kDiagnosticLog), 1);

    // Empty names may repeat without a report; their ids are still taken.
    registerTag(String(""), 20005);
    registerTag(String(""), 20006);
    EXPECT_EQ(findTagId(String("")), 20005);
    // Still the two reports from "Enemy" and "Pickup", so neither empty registration added one.
    EXPECT_EQ(g_nameTablesTestReports.size(), 2u);

    // Without a manager in the table the reports name no object.
    setManagerInTable(kManagerSlotNameTables, nullptr);
    registerTag(String("Enemy"), 20009);
    ASSERT_EQ(g_nameTablesTestReports.size(), 3u);
    EXPECT_EQ(g_nameTablesTestReports[2].instanceId, 0);
    setManagerInTable(kManagerSlotNameTables, manager);
}

TEST_F(NameTablesTestFixture, LayersKeepTheirFirstNameAndRefuseNumbersOutsideTheTable) {
    resetNameTablesToDefaults();
    registerLayerName(12, String("Water"));
    registerLayerName(12, String("Lava"));
    EXPECT_EQ(getLayerName(12), "Water");
    EXPECT_EQ(findLayerIndex(String("Lava")), 12); // the name is entered though the layer keeps its name
    EXPECT_EQ(countReports("'Lava'", kDiagnosticLog), 1);

    // A name used for a second layer still names that layer, but looking the name up gives the
    // first one, 12.
    registerLayerName(13, String("Water"));
    EXPECT_EQ(findLayerIndex(String("Water")), 12);
    EXPECT_EQ(getLayerName(13), "Water");
    EXPECT_EQ(countReports("'Water'", kDiagnosticLog), 1);

    g_nameTablesTestReports.clear();
    // 32 is the first number past the table, and 0xffffffff is what -1 becomes as an unsigned
    // layer number. Each look-up answers with an empty name and makes one report.
    for (uint32_t layer : {32u, 33u, 0xffffffffu}) {
        EXPECT_TRUE(getLayerName(layer).empty()) << layer;
    }
    EXPECT_EQ(countReports("outside 0-31", kDiagnosticError), 3);
    // Range errors carry no object, although the manager is in the table here.
    EXPECT_EQ(g_nameTablesTestReports[0].instanceId, 0);

    g_nameTablesTestReports.clear();
    registerLayerName(32, String("Beyond"));
    registerLayerName(-1, String("Below"));
    EXPECT_EQ(countReports("outside 0-31", kDiagnosticError), 2);
    // A refused registration must not leave its name behind, or a look-up would return a layer
    // number outside the table.
    EXPECT_EQ(findLayerIndex(String("Beyond")), -1);
    EXPECT_EQ(findLayerIndex(String("Below")), -1);
}

TEST_F(NameTablesTestFixture, WithoutTablesRegistrationsAreReportedAndLookUpsFindNothing) {
    // Takes away the tables that SetUp made. They are created again further down, so TearDown
    // finds them as usual.
    destroyNameTables();
    EXPECT_FALSE(nameTablesExist());
    registerTag(String("Enemy"), 20000);
    registerLayerName(9, String("Water"));
    EXPECT_EQ(countReports("do not exist", kDiagnosticError), 2);
    EXPECT_EQ(findTagId(String("Enemy")), -1);
    EXPECT_TRUE(getTagName(20000).empty());
    EXPECT_EQ(findLayerIndex(String("Water")), -1);
    EXPECT_TRUE(getLayerName(9).empty());

    createNameTables();
    createNameTables(); // a second call keeps the tables
    registerTag(String("Enemy"), 20000);
    // Called once more after a registration, so a call that rebuilt the tables would lose "Enemy"
    // and fail the next line.
    createNameTables();
    EXPECT_EQ(findTagId(String("Enemy")), 20000);
}

TEST_F(NameTablesTestFixture, WriteStoresProjectTagsLayersAndGroupsByteForByte) {
    resetNameTablesToDefaults();
    // Registered out of id order and on both sides of the range limits. Ids 20000 and 30000 are
    // stored, while 19999 and 30001 fall just outside and are left out.
    registerTag(String("Pickup"), 20001);
    registerTag(String("Enemy"), 20000);
    registerTag(String("Edge"), 30000);
    registerTag(String("TooHigh"), 30001);
    registerTag(String("Builtin"), 19999);
    registerLayerName(12, String("Water"));
    registerLayerName(31, String("Last"));
    const std::vector<NameTablesTestBytes::Group> groups = {
        {"Back", 7, 70}, {kDefaultDrawOrderGroupName, 0, 0}, {"Front", 9, 90}};
    setGroups(groups, 1);

    std::vector<std::string> layers = nameTablesTestBuiltinLayers();
    layers[12] = "Water";
    layers[31] = "Last";
    for (bool swapped : {false, true}) {
        NameTablesTestBytes expected(swapped);
        // The tags come out by ascending id, not in registration order, and an empty name closes
        // the list. Gaps between ids are not stored, so "Edge" directly follows "Pickup" although
        // their ids are 20001 and 30000.
        expected.manager({"Enemy", "Pickup", "Edge", ""}, layers, groups);
        const DynamicArray<uint8_t> written = write(swapped ? kTransferSwapBytes : 0);
        EXPECT_EQ(nameTablesTestVector(written), expected.bytes) << "swapped " << swapped;
    }

    // Read back in both byte orders: the project tags take ids from 20000 on in stored order.
    const DynamicArray<uint8_t> native = write(0);
    const DynamicArray<uint8_t> swapped = write(kTransferSwapBytes);
    for (bool useSwapped : {false, true}) {
        // Empties the list first, so the groups checked below must come from the stream.
        setGroups({}, 0);
        const DynamicArray<uint8_t>& bytes = useSwapped ? swapped : native;
        const uint32_t end = useSwapped ? read<SwappedStreamReader>(bytes) : read<StreamReader>(bytes);
        // The end position shows that the read consumed the whole stream and did not stop short of
        // the groups.
        EXPECT_EQ(end, bytes.size());
        EXPECT_EQ(findTagId(String("Enemy")), 20000);
        EXPECT_EQ(findTagId(String("Pickup")), 20001);
        // The id itself is not in the stream. "Edge" was 30000 when written, but it is third in
        // the list and comes back as 20000 + 2.
        EXPECT_EQ(findTagId(String("Edge")), 20002);
        EXPECT_EQ(findTagId(String("")), 20003);
        // These two were registered before the read and are not in the stream, so finding neither
        // shows that reading clears the old names first.
        EXPECT_EQ(findTagId(String("TooHigh")), -1);
        EXPECT_EQ(findTagId(String("Builtin")), -1);
        EXPECT_EQ(getTagName(5), "PrimaryCamera");
        EXPECT_EQ(getLayerName(12), "Water");
        EXPECT_EQ(getLayerName(31), "Last");
        // The default index is not stored either; it is found again from the group with key 0, at
        // position 1.
        expectGroups(groups, 1);
    }
    EXPECT_TRUE(g_nameTablesTestReports.empty());
}

TEST_F(NameTablesTestFixture, WithoutProjectTagsOneEmptyNameIsStoredAndReadsBackAsTag20000) {
    resetNameTablesToDefaults();
    const DynamicArray<uint8_t> bytes = write(0);
    NameTablesTestBytes expected(false);
    expected.manager({""}, nameTablesTestBuiltinLayers(), {{kDefaultDrawOrderGroupName, 0, 0}});
    EXPECT_EQ(nameTablesTestVector(bytes), expected.bytes);

    // Reading registers the stored empty name as tag 20000. The next write has to recognise it as
    // the closing empty name, or the list would grow with each save and load.
    read<StreamReader>(bytes);
    EXPECT_EQ(findTagId(String("")), 20000);
    EXPECT_TRUE(getTagName(20000).empty());
    // Writing again does not add a second empty name.
    EXPECT_EQ(nameTablesTestVector(write(0)), expected.bytes);
}

TEST_F(NameTablesTestFixture, StoredNamesOfBuiltInLayersAreIgnored) {
    std::vector<std::string> layers(32);
    layers[0] = "Renamed";
    layers[5] = "AlsoRenamed";
    layers[12] = "Deep";
    NameTablesTestBytes stored(false);
    stored.manager({"Enemy"}, layers, {});
    // There is no reset before this read, so the built-in names checked below are put in place by
    // the read itself.
    read<StreamReader>(stored.array());
    EXPECT_EQ(getLayerName(0), "Base");
    EXPECT_EQ(getLayerName(5), "Interface");
    EXPECT_EQ(findLayerIndex(String("AlsoRenamed")), -1);
    EXPECT_EQ(getLayerName(12), "Deep");
    EXPECT_EQ(findLayerIndex(String("Deep")), 12);
    // Unnamed project layers register the empty name: the first of them answers for it.
    EXPECT_EQ(findLayerIndex(String("")), 8);
    EXPECT_TRUE(g_nameTablesTestReports.empty());
}

TEST_F(NameTablesTestFixture, ReadGroupsAlwaysHaveADefaultGroupAndRelativeIndicesCountFromIt) {
    using Groups = std::vector<NameTablesTestBytes::Group>;
    // Each case gives the stored groups, the list expected after reading and the position of the
    // default group in it. Without a key-0 group one is put in front, which moves "A" and "B" back
    // by one.
    const struct {
        Groups stored;
        Groups expected;
        int32_t defaultIndex;
    } cases[] = {
        {{}, {{kDefaultDrawOrderGroupName, 0, 0}}, 0},
        {{{"A", 5, 50}, {"B", 6, 60}}, {{kDefaultDrawOrderGroupName, 0, 0}, {"A", 5, 50}, {"B", 6, 60}}, 0},
        {{{"A", 5, 50}, {"B", 6, 60}, {"Middle", 0, 0}, {"C", 8, 80}},
         {{"A", 5, 50}, {"B", 6, 60}, {"Middle", 0, 0}, {"C", 8, 80}},
         2},
        // Only the first key-0 group is the default one.
        {{{"First", 0, 3}, {"Second", 0, 4}}, {{"First", 0, 3}, {"Second", 0, 4}}, 0},
    };
    for (const auto& c : cases) {
        NameTablesTestBytes stored(true);
        stored.manager({""}, {}, c.stored);
        read<SwappedStreamReader>(stored.array());
        expectGroups(c.expected, c.defaultIndex);
    }

    // The last case read: a key-0 group at position 2.
    NameTablesTestBytes stored(false);
    stored.manager({""}, {}, {{"A", 5, 50}, {"B", 6, 60}, {"Middle", 0, 0}, {"C", 8, 80}});
    read<StreamReader>(stored.array());
    // The default group is at position 2, so index -2 means position 0 ("A", id 50) and index 1
    // means position 3 ("C", id 80). Index 2 gives position 4 and -3 gives position -1, both
    // outside the list, and the answer is 0.
    EXPECT_EQ(getDrawOrderGroupId(-2), 50u);
    EXPECT_EQ(getDrawOrderGroupId(1), 80u);
    EXPECT_EQ(getDrawOrderGroupId(2), 0u);
    EXPECT_EQ(getDrawOrderGroupId(-3), 0u);
    // 2 + INT32_MAX does not fit into an int32_t, so the range check must not depend on a wrapped
    // sum.
    EXPECT_EQ(getDrawOrderGroupId(INT32_MAX), 0u);
    EXPECT_EQ(getDrawOrderGroupId(INT32_MIN), 0u);
    EXPECT_EQ(getDrawOrderGroupKey(-1), 6u);
    EXPECT_EQ(getDrawOrderGroupKey(5), 0u);
    // The result is the position minus the default position: id 50 is at 0, and 0 - 2 = -2. An
    // unknown id such as 81 also gives 0, the same as the default group, so hasDrawOrderGroupId is
    // needed to tell the two apart.
    EXPECT_EQ(findDrawOrderGroupIndexById(0), 0);
    EXPECT_EQ(findDrawOrderGroupIndexById(50), -2);
    EXPECT_EQ(findDrawOrderGroupIndexById(80), 1);
    EXPECT_EQ(findDrawOrderGroupIndexById(81), 0);
    EXPECT_EQ(findDrawOrderGroupIdByKey(6), 60u);
    EXPECT_EQ(findDrawOrderGroupIdByKey(7), 0u);
    EXPECT_TRUE(hasDrawOrderGroupId(0));
    EXPECT_TRUE(hasDrawOrderGroupId(60));
    EXPECT_FALSE(hasDrawOrderGroupId(61));
    EXPECT_EQ(findDrawOrderGroupIdByName(String("B")), 60u);
    // Names are compared with case, so "b" does not find "B" and the default id 0 comes back.
    EXPECT_EQ(findDrawOrderGroupIdByName(String("b")), 0u);
    EXPECT_EQ(findDrawOrderGroupIdByName(String("")), 0u);
    EXPECT_EQ(findDrawOrderGroupIndexByName(String("A")), -2);
    EXPECT_EQ(findDrawOrderGroupIndexByName(String("Missing")), 0);
    EXPECT_EQ(getDrawOrderGroupName(-1), "B");
    EXPECT_TRUE(getDrawOrderGroupName(2).empty());
    // Id 0 answers with the fixed default name, even though the group stored with id 0 is called
    // "Middle" here.
    EXPECT_EQ(getDrawOrderGroupNameById(0), kDefaultDrawOrderGroupName);
    EXPECT_EQ(getDrawOrderGroupNameById(80), "C");
    EXPECT_EQ(getDrawOrderGroupNameById(81), kUnknownDrawOrderGroupName);

    // Without a NameTableManager in the table the look-ups answer as for an empty list.
    setManagerInTable(kManagerSlotNameTables, nullptr);
    EXPECT_EQ(getDrawOrderGroupId(0), 0u);
    EXPECT_EQ(findDrawOrderGroupIndexById(50), 0);
    EXPECT_FALSE(hasDrawOrderGroupId(50));
    // Id 0 counts as present even with no list to look in, because it stands for the default
    // group.
    EXPECT_TRUE(hasDrawOrderGroupId(0));
    EXPECT_EQ(getDrawOrderGroupNameById(50), kUnknownDrawOrderGroupName);
    setManagerInTable(kManagerSlotNameTables, manager);
}

TEST_F(NameTablesTestFixture, EnsureDefaultGroupInsertsAtTheFrontOnlyWhenNoKeyZeroGroupExists) {
    // Index 1 points at "B", whose key is 6. The call goes by the keys, inserts a default group
    // and moves the index to 0.
    setGroups({{"A", 5, 50}, {"B", 6, 60}}, 1);
    manager->ensureDefaultDrawOrderGroup();
    expectGroups({{kDefaultDrawOrderGroupName, 0, 0}, {"A", 5, 50}, {"B", 6, 60}}, 0);
    // "Mine" has key 0 and so serves as the default group whatever its name; the list and the
    // index stay as they are.
    setGroups({{"A", 5, 50}, {"Mine", 0, 0}}, 1);
    manager->ensureDefaultDrawOrderGroup();
    expectGroups({{"A", 5, 50}, {"Mine", 0, 0}}, 1);

    DrawOrderGroup fresh;
    // A new group starts with key 1, not 0, so an entry that was never filled in is not taken for
    // the default group.
    EXPECT_EQ(fresh.key, 1u);
    EXPECT_EQ(fresh.id, 1u);
    EXPECT_EQ(fresh.transientFlag, 0);
    manager->drawOrderGroups[0].transientFlag = 1;
    // Grows the list from two to three. The existing elements keep their values, including the
    // transient flag, and the added one has the constructor's defaults.
    manager->drawOrderGroups.resizeExact(3);
    EXPECT_EQ(manager->drawOrderGroups.capacity(), 3u);
    EXPECT_EQ(manager->drawOrderGroups[0].transientFlag, 1);
    EXPECT_EQ(manager->drawOrderGroups[2].key, 1u);
    EXPECT_EQ(manager->drawOrderGroups[2].id, 1u);
}

TEST_F(NameTablesTestFixture, TypeTreeDescribesTheStoredFieldsAndDrivesTheConvertingReader) {
    TypeTree tree;
    {
        TypeTreeBuilder builder(&tree, 0, manager, sizeof(NameTableManager));
        manager->transferTypeTree(builder);
    }
    EXPECT_EQ(tree.fieldName, kRootFieldName);
    EXPECT_EQ(tree.typeName, "NameTableManager");
    // One node for the tags, 32 for the layers and one for the groups: 1 + 32 + 1 = 34. The layer
    // nodes therefore start at child 1.
    ASSERT_EQ(tree.childCount, 34u);
    const TypeTreeNode* tags = tree.childAt(0);
    EXPECT_EQ(tags->fieldName, "tags");
    EXPECT_EQ(tags->metaFlags & 0x800u, 0x800u);
    for (uint32_t layer = 0; layer < 32; ++layer) {
        const TypeTreeNode* node = tree.childAt(1 + layer);
        EXPECT_EQ(node->typeName, kStringTypeName);
        // Bit 0x10 must be set on the eight built-in layers and clear on the project layers.
        EXPECT_EQ((node->metaFlags & 0x10u) != 0, layer < 8) << layer;
    }
    EXPECT_EQ(tree.childAt(1)->fieldName, "builtinLayer0");
    EXPECT_EQ(tree.childAt(9)->fieldName, "userLayer8");
    const TypeTreeNode* element = findTypeTreeNodeByPath(tree, "drawOrderGroups.array.item");
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(element->typeName, kDrawOrderGroupTypeName);
    // Name, key and id; the transient flag has no node because it is not stored.
    ASSERT_EQ(element->childCount, 3u);
    EXPECT_EQ(element->childAt(0)->fieldName, "name");
    EXPECT_EQ(element->childAt(1)->typeName, kTypeNameUInt32);
    EXPECT_EQ(element->childAt(2)->fieldName, "id");
    EXPECT_EQ(element->childAt(2)->byteSize, 4);
    EXPECT_NE(element->childAt(2)->metaFlags & kMetaAlignAfter, 0u);

    // The running layout read through the converting reader, in both byte orders.
    resetNameTablesToDefaults();
    registerTag(String("Enemy"), 20000);
    registerTag(String("Pickup"), 20001);
    registerLayerName(20, String("Glass"));
    const std::vector<NameTablesTestBytes::Group> groups = {{"Back", 7, 70}, {"Main", 0, 0}};
    setGroups(groups, 1);
    const DynamicArray<uint8_t> native = write(0);
    const DynamicArray<uint8_t> swapped = write(kTransferSwapBytes);
    for (bool useSwapped : {false, true}) {
        // Goes back to the built-in state before each pass, so the project names and groups found
        // afterwards can only come from the stream.
        resetNameTablesToDefaults();
        setGroups({}, 0);
        readConverting(tree, useSwapped ? swapped : native, useSwapped ? kTransferSwapBytes : 0);
        EXPECT_EQ(findTagId(String("Enemy")), 20000);
        EXPECT_EQ(findTagId(String("Pickup")), 20001);
        EXPECT_EQ(findTagId(String("")), 20002);
        EXPECT_EQ(getLayerName(20), "Glass");
        EXPECT_EQ(getLayerName(4), "Liquid");
        expectGroups(groups, 1);
    }
    EXPECT_TRUE(g_nameTablesTestReports.empty());
}

namespace {

// An older stored layout: the groups first and without keys, two layer fields, no tag list.
struct NameTablesTestOldLayout {
    std::vector<std::pair<std::string, uint32_t>> groups;
    String layer12;
    String layer5;

    // One function both describes the layout and writes the data, so the two have to keep the same
    // order of fields. The tree needs a single sample element, while the writer needs a count and
    // every group.
    template <typename Kind> void transfer(Kind& t) {
        if constexpr (std::is_same_v<Kind, TypeTreeBuilder>) {
            t.beginNode("drawOrderGroups", kVectorTypeName, nullptr, 0);
            t.beginArrayNode(kArrayNodeName, kArrayNodeName, nullptr, 0);
            t.beginNode(kArrayElementName, kDrawOrderGroupTypeName, nullptr, 0);
            // Placeholders: the tree records names and types, so the values do not matter.
            String name;
            uint32_t id = 0;
            transferStringField(t, name, "name");
            t.transfer(id, "id");
            t.align();
            // The nodes close from the inside out: first the element, then the array, then the
            // vector. A missing end would hang the layer fields below the groups.
            t.endNode();
            t.endNodeVariableSize();
            t.endNode();
            t.align();
        } else {
            uint32_t count = static_cast<uint32_t>(groups.size());
            t.transfer(count);
            for (auto& group : groups) {
                String name(group.first.c_str());
                transferStringField(t, name, "name");
                t.transfer(group.second, "id");
                t.align();
            }
        }
        // Shared by both branches. Layer 12 is stored before layer 5, so a reader relying on the
        // manager's own order would mix them up.
        transferStringField(t, layer12, "userLayer12");
        transferStringField(t, layer5, "builtinLayer5");
    }
};

} // namespace

TEST_F(NameTablesTestFixture, ConvertingReadOfAnOlderLayoutTakesTheFieldsItFindsByName) {
    NameTablesTestOldLayout old;
    old.groups = {{"Back", 70}, {"Front", 90}};
    old.layer12 = "Deep";
    old.layer5 = "Renamed";
    TypeTree tree;
    {
        TypeTreeBuilder builder(&tree, 0, nullptr, 0);
        // The root carries the manager's class name, so the hand-made tree stands for an earlier
        // stored form of that class.
        builder.beginNode(kRootFieldName, NameTableManager::kClassName, nullptr, 0);
        old.transfer(builder);
        builder.endNode();
    }
    DynamicArray<uint8_t> bytes;
    {
        ByteArrayPagedOutput sink(&bytes);
        StreamWriter writer;
        writer.cursor.open(&sink);
        old.transfer(writer);
        ASSERT_TRUE(writer.cursor.finish());
    }

    // Stays registered unless the converting read clears the old names, even though this stream
    // has no tag list to replace them.
    registerTag(String("Stale"), 20000);
    readConverting(tree, bytes, 0);
    // No tag list stored: no project tag, not even the empty one.
    EXPECT_EQ(findTagId(String("Stale")), -1);
    EXPECT_TRUE(getTagName(20000).empty());
    EXPECT_EQ(findTagId(String("")), -1);
    EXPECT_EQ(getLayerName(12), "Deep");
    EXPECT_EQ(getLayerName(5), "Interface");
    EXPECT_TRUE(getLayerName(13).empty());
    // The reset left the default group at position 0; resized in place, the first stored group keeps the
    // key it does not store, the new one has key 1.
    expectGroups({{"Back", 0, 70}, {"Front", 1, 90}}, 0);
    EXPECT_TRUE(g_nameTablesTestReports.empty());

    // Without a default group to reuse, groups without stored keys all have key 1 and a default group is
    // put in front of them.
    setManagerInTable(kManagerSlotNameTables, nullptr);
    setGroups({}, 0);
    readConverting(tree, bytes, 0);
    setManagerInTable(kManagerSlotNameTables, manager);
    expectGroups({{kDefaultDrawOrderGroupName, 0, 0}, {"Back", 1, 70}, {"Front", 1, 90}}, 0);
}

TEST_F(NameTablesTestFixture, DamagedStreamsAreReportedAndLeaveUsableTables) {
    resetNameTablesToDefaults();
    registerTag(String("Enemy"), 20000);
    registerLayerName(12, String("Water"));
    setGroups({{"Back", 7, 70}, {"Main", 0, 0}, {"Front", 9, 90}}, 1);
    const DynamicArray<uint8_t> bytes = write(0);

    // Every cut: the read stops reporting, the built-in names stand and a default group exists.
    for (uint32_t cut = 0; cut < bytes.size(); ++cut) {
        g_nameTablesTestReports.clear();
        read<StreamReader>(bytes, cut);
        EXPECT_FALSE(g_nameTablesTestReports.empty()) << cut;
        EXPECT_EQ(getTagName(5), "PrimaryCamera") << cut;
        ASSERT_FALSE(manager->drawOrderGroups.empty()) << cut;
        // The index must point at a group with key 0 even when the cut falls inside the group
        // list.
        EXPECT_EQ(manager->drawOrderGroups[static_cast<size_t>(manager->defaultGroupIndex)].key, 0u) << cut;
    }

    // Counts far beyond the data are read as 0 before anything is allocated.
    for (bool swapped : {false, true}) {
        NameTablesTestBytes huge(swapped);
        // The tag count is replaced by 0, but the position in the stream stays right: the 32 empty
        // layer names follow directly, and the group count is reached as usual.
        huge.word(0x7fffffffu); // tags
        for (int layer = 0; layer < 32; ++layer) {
            huge.text("");
        }
        huge.word(0x40000000u); // groups
        g_nameTablesTestReports.clear();
        if (swapped) {
            read<SwappedStreamReader>(huge.array());
        } else {
            read<StreamReader>(huge.array());
        }
        EXPECT_FALSE(g_nameTablesTestReports.empty());
        // With the count taken as 0, not even an empty tag name is registered.
        EXPECT_EQ(findTagId(String("")), -1);
        expectGroups({{kDefaultDrawOrderGroupName, 0, 0}}, 0);
    }
}

} // namespace vireo
