// The stored form of the input manager's settings: the axis records byte for byte in both byte orders,
// buttons as key names, truncated and oversized data, the type trees, and the converting reader over the
// current layout and over an older one that predates the extra axes.
#include "InputTestWorld.h"

#include "serialize/ConvertingReader.h"
#include "serialize/PagedSources.h"
#include "serialize/StreamReader.h"
#include "serialize/StreamWriter.h"
#include "serialize/StringTransfers.h"
#include "serialize/TypeConverters.h"
#include "serialize/TypeTree.h"

#include <gtest/gtest.h>

#include <cstring>
#include <type_traits>

namespace vireo {

namespace {

// Stored bytes made by hand, in the stream's order or the opposite one.
class InputSettingsTestBytes {
public:
    explicit InputSettingsTestBytes(bool swapped) : swap(swapped) {}

    void u32(uint32_t v) {
        // A swapped stream stores each 4-byte word in reverse, floats included since f32 passes
        // its bits through here; single bytes and characters are the same in both orders.
        if (swap) {
            v = __builtin_bswap32(v);
        }
        append(&v, 4);
    }
    void f32(float v) {
        uint32_t word;
        std::memcpy(&word, &v, 4);
        u32(word);
    }
    void byte(uint8_t v) { append(&v, 1); }
    void pad() {
        // Alignment counts from the start of the whole stream, not of the field, so the bytes
        // already written decide: after the two booleans of a record the offset is 2 past a
        // multiple of 4 and two zeros follow.
        while (bytes.size() % 4 != 0) {
            byte(0);
        }
    }
    // A string field: its length, the characters, alignment.
    void text(const char* s) {
        // The stored length counts the characters alone, with neither the terminator nor the
        // padding: "Forward" is the length 7, seven bytes and one zero, 12 bytes in all.
        const uint32_t length = static_cast<uint32_t>(std::strlen(s));
        u32(length);
        append(s, length);
        pad();
    }
    void append(const void* data, size_t count) {
        const uint8_t* p = static_cast<const uint8_t*>(data);
        for (size_t i = 0; i < count; ++i) {
            bytes.pushBack(p[i]);
        }
    }

    bool swap;
    DynamicArray<uint8_t> bytes;
};

// The two axes of the tests, as records and as stored bytes.
void inputSettingsTestAxes(InputAxisList& axes) {
    InputAxis keys("Go");
    keys.descriptiveName = "Forward";
    keys.negativeButton = 's';
    keys.positiveButton = 'w';
    keys.altPositiveButton = kKeyUpArrow;
    keys.gravity = 2.5f;
    keys.deadZone = 0.125f;
    keys.sensitivity = 4.0f;
    keys.snap = true;
    keys.axis = 3;
    keys.joystickNumber = 5;
    keys.value = 0.75f; // not stored
    axes.pushBack(keys);

    InputAxis stick("Stick");
    stick.descriptiveName = "Up";
    stick.descriptiveNegativeName = "Down";
    stick.positiveButton = joystickButtonKeyCode(2, 3);
    stick.altNegativeButton = 37; // a code without a name is stored as an empty name
    stick.altPositiveButton = kMouseButtonKeyBase;
    stick.gravity = 0.0f;
    stick.deadZone = 0.19f;
    stick.sensitivity = 1.0f;
    stick.invert = true;
    stick.kind = kInputAxisJoystick;
    stick.axis = 19;
    stick.joystickNumber = 11;
    axes.pushBack(stick);
}

// Laid out by hand and not by the writer, so an error made alike by writer and reader cannot hide.
// The order is the contract: three names, four button names with each negative before its
// positive, three floats, two booleans padded to 4 bytes, three integers. With these strings the
// result is 4 + 84 + 96 = 184 bytes.
DynamicArray<uint8_t> inputSettingsTestStoredAxes(bool swapped) {
    InputSettingsTestBytes out(swapped);
    out.u32(2);
    out.text("Go");
    out.text("Forward");
    out.text("");
    out.text("s");
    out.text("w");
    out.text("");
    out.text("UpArrow");
    out.f32(2.5f);
    out.f32(0.125f);
    out.f32(4.0f);
    out.byte(1);
    out.byte(0);
    out.pad();
    out.u32(0);
    out.u32(3);
    out.u32(5);

    out.text("Stick");
    out.text("Up");
    out.text("Down");
    out.text("");
    out.text("Pad2Button3");
    out.text("");
    out.text("MouseButton0");
    out.f32(0.0f);
    out.f32(0.19f);
    out.f32(1.0f);
    out.byte(0);
    out.byte(1);
    out.pad();
    out.u32(2);
    out.u32(19);
    out.u32(11);
    return out.bytes;
}

// Leaves out value and rawValue, which are not stored. The index is printed so that a failure
// names its axis.
void inputSettingsTestExpectStoredFieldsEqual(const InputAxis& a, const InputAxis& b, size_t index) {
    EXPECT_EQ(a.name, b.name) << index;
    EXPECT_EQ(a.descriptiveName, b.descriptiveName) << index;
    EXPECT_EQ(a.descriptiveNegativeName, b.descriptiveNegativeName) << index;
    EXPECT_EQ(a.positiveButton, b.positiveButton) << index;
    EXPECT_EQ(a.negativeButton, b.negativeButton) << index;
    EXPECT_EQ(a.altPositiveButton, b.altPositiveButton) << index;
    EXPECT_EQ(a.altNegativeButton, b.altNegativeButton) << index;
    EXPECT_EQ(a.gravity, b.gravity) << index;
    EXPECT_EQ(a.deadZone, b.deadZone) << index;
    EXPECT_EQ(a.sensitivity, b.sensitivity) << index;
    EXPECT_EQ(a.snap, b.snap) << index;
    EXPECT_EQ(a.invert, b.invert) << index;
    EXPECT_EQ(a.kind, b.kind) << index;
    EXPECT_EQ(a.axis, b.axis) << index;
    EXPECT_EQ(a.joystickNumber, b.joystickNumber) << index;
}

// The test axes as they read back: the nameless button is 0, values start at 0.
void inputSettingsTestExpectReadBack(const InputManager& manager) {
    InputAxisList expected;
    inputSettingsTestAxes(expected);
    // Code 37 has no name, goes out as an empty string and so comes back as no key: this loss is
    // part of the format.
    expected[1].altNegativeButton = kKeyNone;
    ASSERT_EQ(manager.axes.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        inputSettingsTestExpectStoredFieldsEqual(manager.axes[i], expected[i], i);
        EXPECT_EQ(manager.axes[i].value, 0.0f);
    }
}

DynamicArray<uint8_t> inputSettingsTestWrite(InputManager& manager) {
    DynamicArray<uint8_t> bytes;
    ByteArrayPagedOutput sink(&bytes);
    StreamWriter writer;
    writer.cursor.open(&sink);
    manager.transferStreamWrite(writer);
    EXPECT_TRUE(writer.cursor.finish());
    return bytes;
}

template <typename Reader>
uint32_t inputSettingsTestRead(InputManager& manager, const DynamicArray<uint8_t>& bytes) {
    ByteArrayPagedInput source(&bytes);
    Reader reader;
    reader.cursor.open(&source, 0, static_cast<uint32_t>(bytes.size()));
    // The swapped reader has its own entry point in the manager, and if constexpr keeps the call
    // that does not fit Reader from being instantiated.
    if constexpr (std::is_same_v<Reader, SwappedStreamReader>) {
        manager.transferStreamReadSwapped(reader);
    } else {
        manager.transferStreamRead(reader);
    }
    // Callers compare the result of close with the size of the data, to show that the read used
    // all the bytes and stopped at the end.
    return reader.cursor.close();
}

void inputSettingsTestConvertingRead(InputManager& manager, const TypeTree& tree,
                                     const DynamicArray<uint8_t>& bytes, uint32_t flags) {
    ByteArrayPagedInput source(&bytes);
    ConvertingReader reader;
    const uint32_t size = static_cast<uint32_t>(bytes.size());
    // The tree describes how the bytes were laid out when stored. The reader matches its fields to
    // the manager's by that description, so the two layouts may differ.
    reader.initialize(&tree, 0, size, flags).open(&source, 0, size);
    manager.transferConvertingRead(reader);
    reader.cursor.close();
}

// An older axis record: no display names, no dead zone, no inversion and no joystick fields, the
// gravity as a double.
struct InputSettingsTestOldAxis {
    String name;
    String positiveButton;
    double gravity = 0;
    bool snap = false;
    int32_t kind = 0;

    // One transfer serves the tree builder and the writer, so the description and the bytes of the
    // old record cannot drift apart. The parameter carries an underscore because the record has a
    // member called kind.
    template <typename Kind> void transfer(Kind& kind_) {
        transferStringField(kind_, name, "name");
        transferStringField(kind_, positiveButton, "positiveButton");
        kind_.transfer(gravity, "gravity");
        kind_.transfer(snap, "snap");
        kind_.align();
        kind_.transfer(kind, "kind");
    }
};

// The stored tree and bytes of a manager of the given version holding two old records (or, without
// records, no axis list at all).
void inputSettingsTestOldData(int32_t version, bool withAxes, TypeTree& tree, DynamicArray<uint8_t>& bytes) {
    InputSettingsTestOldAxis records[2];
    records[0].name = "Old";
    records[0].positiveButton = "Space";
    records[0].gravity = 1.5;
    records[0].snap = true;
    records[1].name = "Older";
    records[1].positiveButton = "NoSuchKey";
    records[1].kind = kInputAxisMouse;

    // The tree is built by hand, with no manager object behind it: root, axes vector, array,
    // element. Each node that is begun has to be ended in reverse order, or later nodes would hang
    // under the wrong parent.
    TypeTreeBuilder builder(&tree, 0, nullptr, 0);
    builder.beginNode(kRootFieldName, InputManager::kClassName, nullptr, 0);
    builder.setVersion(version);
    if (withAxes) {
        builder.beginNode("axes", kVectorTypeName, nullptr, 0x800);
        builder.beginArrayNode(kArrayNodeName, kArrayNodeName, nullptr, 0);
        builder.beginNode(kArrayElementName, kInputAxisTypeName, nullptr, 0);
        records[0].transfer(builder);
        builder.endNode();
        builder.endNodeVariableSize();
        builder.endNode();
        builder.align();
    }
    builder.endNode();

    ByteArrayPagedOutput sink(&bytes);
    StreamWriter writer;
    writer.cursor.open(&sink);
    if (withAxes) {
        uint32_t count = 2;
        writer.transferElementCount(count, 0);
        records[0].transfer(writer);
        records[1].transfer(writer);
    }
    ASSERT_TRUE(writer.cursor.finish());
}

} // namespace

class InputSettingsTestStream : public InputTestWorld {};

TEST_F(InputSettingsTestStream, WrittenSettingsAreTheCountAndTheRecordsInFieldOrder) {
    input->axes.clear();
    inputSettingsTestAxes(input->axes);
    const DynamicArray<uint8_t> bytes = inputSettingsTestWrite(*input);
    const DynamicArray<uint8_t> expected = inputSettingsTestStoredAxes(false);
    ASSERT_EQ(bytes.size(), expected.size());
    EXPECT_EQ(std::memcmp(bytes.data(), expected.data(), bytes.size()), 0);
}

TEST_F(InputSettingsTestStream, StoredSettingsReadBackInBothByteOrders) {
    const DynamicArray<uint8_t> plain = inputSettingsTestStoredAxes(false);
    EXPECT_EQ(inputSettingsTestRead<StreamReader>(*input, plain), plain.size());
    inputSettingsTestExpectReadBack(*input);

    // A second manager starts from its own defaults, so the swapped read cannot pass on what the
    // first read left in input.
    InputManager* other = static_cast<InputManager*>(createInputManager(kMemLabelObject, kCreateRegistered));
    const DynamicArray<uint8_t> swapped = inputSettingsTestStoredAxes(true);
    EXPECT_EQ(inputSettingsTestRead<SwappedStreamReader>(*other, swapped), swapped.size());
    inputSettingsTestExpectReadBack(*other);
    deleteObjectWithoutUnregister(other);
    EXPECT_EQ(g_inputTestErrorReports, 0);
}

TEST_F(InputSettingsTestStream, ButtonNamesReadThroughTheKeyNameTable) {
    struct Case {
        const char* stored;
        KeyCode code;
    };
    // Pad11Button19 is 330 + 11 * 20 + 19 = 569, the last code, and MouseButton6 is 329, right
    // below AnyPadButton0 at 330. Case counts, so "space" reads as no key, just as an unknown or
    // empty name does.
    const Case cases[] = {{"Space", kKeySpace},   {"Pad11Button19", 569},  {"a", 'a'},
                          {"", kKeyNone},         {"NoSuchKey", kKeyNone}, {"space", kKeyNone},
                          {"AnyPadButton0", 330}, {"MouseButton6", 329}};
    for (const Case& c : cases) {
        InputSettingsTestBytes out(false);
        out.u32(1);
        out.text("Axis");
        out.text("");
        out.text("");
        // The same name goes into all four button fields, so one case tests each of them.
        for (int button = 0; button < 4; ++button) {
            out.text(c.stored);
        }
        out.f32(0.0f);
        out.f32(0.0f);
        out.f32(0.0f);
        out.byte(0);
        out.byte(0);
        out.pad();
        out.u32(0);
        out.u32(0);
        out.u32(0);
        inputSettingsTestRead<StreamReader>(*input, out.bytes);
        ASSERT_EQ(input->axes.size(), 1u);
        const InputAxis& axis = input->axes[0];
        EXPECT_EQ(axis.negativeButton, c.code) << c.stored;
        EXPECT_EQ(axis.positiveButton, c.code) << c.stored;
        EXPECT_EQ(axis.altNegativeButton, c.code) << c.stored;
        EXPECT_EQ(axis.altPositiveButton, c.code) << c.stored;
    }
}

TEST_F(InputSettingsTestStream, TruncatedAndOversizedDataIsReportedWithoutOverrunning) {
    const DynamicArray<uint8_t> whole = inputSettingsTestStoredAxes(false);
    // Each prefix from 0 to 183 bytes is read by a new manager, so the cut falls at each possible
    // place in the records. A short read has to be counted as an error and may leave no more than
    // the two stored records behind.
    for (size_t length = 0; length < whole.size(); ++length) {
        DynamicArray<uint8_t> cut;
        for (size_t i = 0; i < length; ++i) {
            cut.pushBack(whole[i]);
        }
        g_inputTestErrorReports = 0;
        InputManager* reader =
            static_cast<InputManager*>(createInputManager(kMemLabelObject, kCreateRegistered));
        inputSettingsTestRead<StreamReader>(*reader, cut);
        EXPECT_GT(g_inputTestErrorReports, 0) << length;
        EXPECT_LE(reader->axes.size(), 2u) << length;
        deleteObjectWithoutUnregister(reader);
    }
    // A count no stream can hold is refused before anything is allocated.
    for (uint32_t count : {0x7FFFFFFFu, 0xFFFFFFFFu, 1000u}) {
        InputSettingsTestBytes out(false);
        out.u32(count);
        // Skips the stored count of 2 and puts the false one before the same 180 bytes of records.
        // Even the count of 1000 is more than there are bytes left, and the list ends up empty,
        // without the two records that are really there.
        out.append(whole.data() + 4, whole.size() - 4);
        g_inputTestErrorReports = 0;
        inputSettingsTestRead<StreamReader>(*input, out.bytes);
        EXPECT_GT(g_inputTestErrorReports, 0) << count;
        EXPECT_TRUE(input->axes.empty()) << count;
    }
    // One record more than stored: the two records read, the missing one is reported.
    InputSettingsTestBytes out(false);
    // Three records are not impossible by size: the smallest one, with all strings empty, takes 7
    // * 4 + 28 = 56 bytes, and 3 * 56 = 168 is below 180. So the count is accepted and the
    // shortage comes out during the read.
    out.u32(3);
    out.append(whole.data() + 4, whole.size() - 4);
    g_inputTestErrorReports = 0;
    inputSettingsTestRead<StreamReader>(*input, out.bytes);
    EXPECT_GT(g_inputTestErrorReports, 0);
    ASSERT_EQ(input->axes.size(), 3u);
    EXPECT_EQ(input->axes[1].name, String("Stick"));
    EXPECT_TRUE(input->axes[2].name.empty());
}

class InputSettingsTestTrees : public InputTestWorld {};

TEST_F(InputSettingsTestTrees, ManagerTreeHoldsTheAxisArrayUnderTheVersionedRoot) {
    TypeTree tree;
    TypeTreeBuilder builder(&tree, 0, input, sizeof(InputManager));
    input->transferTypeTree(builder);
    EXPECT_EQ(tree.fieldName, String(kRootFieldName));
    EXPECT_EQ(tree.typeName, String("InputManager"));
    EXPECT_EQ(tree.version, 2);
    ASSERT_EQ(tree.childCount, 1u);
    const TypeTreeNode* axes = tree.childAt(0);
    EXPECT_EQ(axes->fieldName, String("axes"));
    EXPECT_EQ(axes->typeName, String(kVectorTypeName));
    EXPECT_EQ(axes->metaFlags & 0x800u, 0x800u);
    EXPECT_NE(axes->metaFlags & kMetaAlignAfter, 0u);
    // A vector has one child, the array, which in turn has two: the count as a 32-bit integer and
    // one element description.
    ASSERT_EQ(axes->childCount, 1u);
    const TypeTreeNode* array = axes->childAt(0);
    EXPECT_EQ(array->typeName, String(kArrayNodeName));
    ASSERT_EQ(array->childCount, 2u);
    EXPECT_EQ(array->childAt(0)->typeName, String(kTypeNameSInt32));
    const TypeTreeNode* element = array->childAt(1);
    EXPECT_EQ(element->fieldName, String(kArrayElementName));
    EXPECT_EQ(element->typeName, String(kInputAxisTypeName));
    EXPECT_EQ(element->version, 3);
    EXPECT_EQ(element->childCount, 15u);
}

TEST_F(InputSettingsTestTrees, AxisRecordTreeListsTheFifteenFieldsWithTheirFlags) {
    struct Field {
        const char* name;
        const char* type;
        int32_t size;
        uint32_t flags;
    };
    // The order is the stored order, and -1 stands for a size that depends on the data. Buttons
    // are key codes in memory but strings here, because they are stored by name.
    const Field fields[] = {
        {"name", kStringTypeName, -1, 0},
        {"descriptiveName", kStringTypeName, -1, 0},
        {"descriptiveNegativeName", kStringTypeName, -1, 0},
        {"negativeButton", kStringTypeName, -1, 0x800},
        {"positiveButton", kStringTypeName, -1, 0x800},
        {"altNegativeButton", kStringTypeName, -1, 0x800},
        {"altPositiveButton", kStringTypeName, -1, 0x800},
        {"gravity", kTypeNameFloat, 4, 0},
        {"deadZone", kTypeNameFloat, 4, 0},
        {"sensitivity", kTypeNameFloat, 4, 0x800},
        {"snap", kTypeNameBool, 1, 0},
        {"invert", kTypeNameBool, 1, kMetaAlignAfter},
        {"kind", kTypeNameSInt32, 4, 0x800},
        {"axis", kTypeNameSInt32, 4, 0},
        {"joystickNumber", kTypeNameSInt32, 4, 0},
    };
    InputAxis axis;
    TypeTree tree;
    TypeTreeBuilder builder(&tree, 0, &axis, sizeof(axis));
    // The element node is opened by hand, since the axis is described here outside any list. Its
    // version is not set here, so the version checked below comes from the axis's own transfer.
    builder.beginNode(kArrayElementName, kInputAxisTypeName, &axis, 0);
    axis.transfer(builder);
    builder.endNode();
    EXPECT_EQ(tree.version, kInputAxisVersion);
    ASSERT_EQ(tree.childCount, std::size(fields));
    for (uint32_t i = 0; i < tree.childCount; ++i) {
        const TypeTreeNode* node = tree.childAt(i);
        const Field& field = fields[i];
        EXPECT_EQ(node->fieldName, String(field.name)) << i;
        EXPECT_EQ(node->typeName, String(field.type)) << i;
        EXPECT_EQ(node->byteSize, field.size) << field.name;
        // Alignment bits are masked out and checked apart in the last line of the loop. Index 11
        // is invert: it closes the pair of booleans and carries the alignment, while snap at index
        // 10 must not.
        const uint32_t layout = kMetaAlignAfter | kMetaContainsAligned;
        const bool isString = field.size == -1;
        EXPECT_EQ(node->metaFlags & ~layout, field.flags & ~layout) << field.name;
        // Strings and the two booleans are followed by alignment.
        EXPECT_EQ((node->metaFlags & kMetaAlignAfter) != 0, isString || i == 11) << field.name;
    }
}

class InputSettingsTestConversion : public InputTestWorld {
protected:
    void SetUp() override {
        InputTestWorld::SetUp();
        // Conversions between number types need this table, for instance the old record's double
        // gravity read into a float. It is not part of the manager, so TearDown destroys it,
        // before the base class takes down the rest.
        registerPrimitiveConverters();
    }
    void TearDown() override {
        destroyTypeConverterTable();
        InputTestWorld::TearDown();
    }
};

TEST_F(InputSettingsTestConversion, CurrentLayoutReadsBackInBothByteOrders) {
    // Stored and current layout are the same in this test, so it shows that the converting reader
    // gives what the plain readers give. The byte order is not taken from the tree;
    // kTransferSwapBytes tells the reader about it.
    TypeTree tree;
    TypeTreeBuilder builder(&tree, 0, input, sizeof(InputManager));
    input->transferTypeTree(builder);

    inputSettingsTestConvertingRead(*input, tree, inputSettingsTestStoredAxes(false), 0);
    inputSettingsTestExpectReadBack(*input);

    InputManager* other = static_cast<InputManager*>(createInputManager(kMemLabelObject, kCreateRegistered));
    inputSettingsTestConvertingRead(*other, tree, inputSettingsTestStoredAxes(true), kTransferSwapBytes);
    inputSettingsTestExpectReadBack(*other);
    deleteObjectWithoutUnregister(other);
    EXPECT_EQ(g_inputTestErrorReports, 0);
}

TEST_F(InputSettingsTestConversion, OlderRecordsKeepMissingFieldsAndVersionOneGainsTheExtraAxes) {
    // The bytes are the same in both passes; the version in the tree alone differs. input is used
    // again, so the 2 axes expected in the second pass also show that reading replaces the list,
    // which held 5 by then.
    for (int32_t version : {1, 2}) {
        TypeTree tree;
        DynamicArray<uint8_t> bytes;
        inputSettingsTestOldData(version, true, tree, bytes);
        inputSettingsTestConvertingRead(*input, tree, bytes, 0);
        ASSERT_EQ(input->axes.size(), version == 1 ? 5u : 2u) << version;

        const InputAxis& first = input->axes[0];
        EXPECT_EQ(first.name, String("Old"));
        EXPECT_EQ(first.positiveButton, kKeySpace);
        EXPECT_EQ(first.gravity, 1.5f);
        EXPECT_TRUE(first.snap);
        EXPECT_EQ(first.kind, kInputAxisKeys);
        // Fields the old record lacks keep the defaults of a new axis.
        EXPECT_EQ(first.sensitivity, kDefaultAxisSensitivity);
        EXPECT_EQ(first.deadZone, kDefaultAxisDeadZone);
        EXPECT_TRUE(first.descriptiveName.empty());
        EXPECT_FALSE(first.invert);
        EXPECT_EQ(first.joystickNumber, 0);
        const InputAxis& second = input->axes[1];
        EXPECT_EQ(second.name, String("Older"));
        EXPECT_EQ(second.positiveButton, kKeyNone);
        EXPECT_EQ(second.kind, kInputAxisMouse);

        if (version == 1) {
            InputAxisList extras;
            addDefaultExtraAxes(extras);
            // The extra axes come after the stored ones, so extra i sits at index 2 + i: 2, 3 and
            // 4 in a list of 5.
            for (size_t i = 0; i < extras.size(); ++i) {
                inputSettingsTestExpectStoredFieldsEqual(input->axes[2 + i], extras[i], i);
            }
        }
    }
    // Old data without an axis list leaves the list (the defaults) alone: nothing is added twice.
    input->reset();
    TypeTree tree;
    DynamicArray<uint8_t> bytes;
    inputSettingsTestOldData(1, false, tree, bytes);
    inputSettingsTestConvertingRead(*input, tree, bytes, 0);
    EXPECT_EQ(input->axes.size(), 18u);
}

} // namespace vireo
