/*
 * Exercises type trees, the node trees that describe a class's fields, by building, searching,
 * copying and comparing them and by passing them through their stored byte form. A record object
 * describes itself to a TypeTreeBuilder, and the resulting tree feeds the tests of layout, lookup,
 * comparison and storage; smaller trees and byte blocks are made by hand where a single rule is
 * under test. The fixture sets up the class registry before a test body creates objects, and takes
 * it down afterwards. Logged errors are counted in a global, so a test can check that bad input is
 * reported and good input is not.
 */
#include "serialize/TypeTree.h"
#include "core/containers/DynamicArray.h"
#include "core/containers/String.h"
#include "core/log/Log.h"
#include "core/objects/ClassRegistry.h"
#include "core/objects/Object.h"
#include "serialize/PagedSources.h"
#include "serialize/PrimitiveTypeNames.h"
#include "serialize/StreamWriter.h"
#include "serialize/TransferFlags.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace vireo {

// A class with a field of every primitive kind, a string, an array, a nested record, an array of nested
// records and a raw data block. Its class id is one no engine class uses.
constexpr int32_t kTypeTreeTestRecordClassId = 233;
// The names are arrays, not pointers, so that sizeof gives the stored length with its terminator:
// 18 characters + 1 = 19 bytes here. The tests that work out offsets into stored bytes rely on
// this.
constexpr char kTypeTreeTestRecordName[] = "TypeTreeTestRecord";
constexpr char kTypeTreeTestPointName[] = "TypeTreeTestPoint";

// Two floats, so a node built from it sums to 4 + 4 = 8 bytes.
struct TypeTreeTestPoint {
    float x = 0;
    float y = 0;
};

// The type tree of a string field: the string node holding its character array, aligned after.
void typeTreeTestAddString(TypeTreeBuilder& builder, String& text, const char* fieldName, uint32_t flags) {
    // The string node and its array node are given the same address, that of the String, since the
    // object has one member for both.
    builder.beginNode(fieldName, kStringTypeName, &text, flags);
    builder.beginArrayNode(kArrayNodeName, kArrayNodeName, &text, 1);
    // The element leaf stands for any character of the string, so it has no address of its own.
    // The size leaf before it is added by beginArrayNode, which gives the array node two children.
    builder.addLeaf(kArrayElementName, kCharTypeName, nullptr, 1, 0);
    builder.endNodeVariableSize();
    // Called once the array node is closed and while the string node is still open, so the align
    // mark lands on the array node. Moved after endNode, it would mark the string node itself.
    builder.align();
    builder.endNode();
}

// A null point describes an array element, which has no fixed place in the object.
void typeTreeTestAddPoint(TypeTreeBuilder& builder, TypeTreeTestPoint* point, const char* fieldName) {
    builder.beginNode(fieldName, kTypeTreeTestPointName, point, 0);
    builder.addCurrentMetaFlags(kTypeNodeIsValueType);
    // transfer takes the field by reference, so a null point still needs a float to pass. The
    // local supplies the type and size; its value is of no interest.
    float scratch = 0;
    builder.transfer(point != nullptr ? point->x : scratch, "x");
    builder.transfer(point != nullptr ? point->y : scratch, "y");
    builder.endNode();
}

// The tests below depend on the order and number of these fields. Adding, moving or removing one
// means changing the expected child count of 16, the table of leaves, and the positions 5 and 15
// used for the removed-field check.
class TypeTreeTestRecord : public Object {
public:
    TypeTreeTestRecord() : Object(kMemLabelTemp, kCreateRegistered) {}
    int32_t getClassId() const override { return kTypeTreeTestRecordClassId; }

    // The object-level entry: the class's fields inside the root node, typed with the class name.
    void transferTypeTree(TypeTreeBuilder& builder) override {
        // The root is opened at the object's own address, which gives it byte offset 0 in the
        // finished tree.
        builder.beginNode(kRootFieldName, kTypeTreeTestRecordName, this, 0);
        transferFields(builder);
        builder.endNode();
    }

    void transferFields(TypeTreeBuilder& builder) {
        // Sets the version of the node that is open at this point, the root. The fields
        // transferred afterwards keep version 1.
        builder.setVersion(3);
        builder.transfer(flag, "flag");
        builder.transfer(tiny, "tiny");
        builder.transfer(byte, "byte");
        // Three one-byte fields come before this, and the mark goes on the last of them, byte. The
        // root in turn is flagged as containing an aligned field.
        builder.align();
        builder.transfer(shortValue, "shortValue");
        builder.transfer(ushortValue, "ushortValue");
        builder.transfer(count, "count");
        builder.transfer(mask, "mask");
        builder.transfer(big, "big");
        builder.transfer(bigMask, "bigMask");
        builder.transfer(ratio, "ratio");
        builder.transfer(precise, "precise");
        typeTreeTestAddString(builder, name, "name", 0);
        // The address given here ends up on the size leaf that beginArrayNode adds, not on the
        // array node: in the finished tree numbers has offset -1 and its first child has the
        // offset of the member.
        builder.beginArrayNode("numbers", kTypeNameArray, &numbers, 0);
        builder.addLeaf(kFieldNameArrayData, kTypeNameSInt32, nullptr, 4, 0);
        // Closes the node with byte size -1, as the number of elements is not part of the layout.
        // The -1 carries up to the enclosing nodes, so the root has no fixed size either.
        builder.endNodeVariableSize();
        typeTreeTestAddPoint(builder, &origin, "origin");
        builder.beginArrayNode("path", kTypeNameArray, &path, 0);
        typeTreeTestAddPoint(builder, nullptr, kFieldNameArrayData);
        builder.endNodeVariableSize();
        // This call and the next describe one root child between them: an array node of bytes with
        // a size leaf first and the byte leaf last, aligned after.
        builder.transferDataBlockSize(blockSize, "block", 0);
        builder.transferDataBlockBytes(blockSize, nullptr);
    }

    bool flag = false;
    int8_t tiny = 0;
    uint8_t byte = 0;
    int16_t shortValue = 0;
    uint16_t ushortValue = 0;
    int32_t count = 0;
    uint32_t mask = 0;
    int64_t big = 0;
    uint64_t bigMask = 0;
    float ratio = 0;
    double precise = 0;
    String name;
    DynamicArray<int32_t> numbers;
    TypeTreeTestPoint origin;
    DynamicArray<TypeTreeTestPoint> path;
    uint32_t blockSize = 0;
};

// The listener receives no context argument, so its count has to live outside the fixture. Tests
// that run several cases in one body set it back to 0 themselves.
int g_typeTreeTestErrors = 0;

bool typeTreeTestListener(int level, const char*, va_list) {
    if (level == kDiagnosticLevelError) {
        ++g_typeTreeTestErrors;
    }
    return true;
}

class TypeTreeTest : public testing::Test {
protected:
    void SetUp() override {
        // SetUp runs before each test of the process, but the listener stays registered from one
        // test to the next. The static flag keeps it from being added again, and the count is
        // reset on every run instead.
        static bool listenerAdded = false;
        if (!listenerAdded) {
            addLogListener(typeTreeTestListener);
            listenerAdded = true;
        }
        g_typeTreeTestErrors = 0;
        createClassRegistry();
        createObjectEventCallbackPool();
        registerObjectClass();
        // The record names Object's class id as its base, so Object is registered first. The
        // registration callbacks run last, once both classes are in the registry.
        addClassRecord(kTypeTreeTestRecordClassId, kObjectClassId, kTypeTreeTestRecordName,
                       sizeof(TypeTreeTestRecord), nullptr, false);
        runClassRegistrationCallbacks();
    }
    void TearDown() override {
        // Takes things down in the reverse of the order in which SetUp made them.
        destroyObjectEventCallbackPool();
        destroyClassRegistry();
    }

    // The stored form of a tree, written through a stream writer into a byte array.
    static DynamicArray<uint8_t> writeStored(const TypeTreeNode& tree, int32_t formatVersion, bool swap) {
        DynamicArray<uint8_t> bytes;
        ByteArrayPagedOutput sink(&bytes);
        StreamWriter writer(swap ? kTransferSwapBytes : 0);
        writer.cursor.open(&sink);
        writeStoredTypeTree(tree, writer, formatVersion);
        // An EXPECT and not an ASSERT, because the fatal gtest macros return without a value and
        // so can't be used in a function that returns one.
        EXPECT_TRUE(writer.cursor.finish());
        return bytes;
    }

    // Reads bytes from a heap block of exactly their size, so that any read beyond them is caught.
    static bool readStored(const std::vector<uint8_t>& bytes, TypeTreeNode& out, int32_t formatVersion,
                           bool swap, size_t* consumed = nullptr) {
        std::vector<uint8_t> exact(bytes);
        const uint8_t* begin = exact.data();
        // The reader moves p forward as it goes, so p - begin is the number of bytes it took. The
        // bounds checks below hold for failed reads too: p must stay within the block whatever the
        // input.
        const uint8_t* p = begin;
        const bool ok = readStoredTypeTree(out, p, begin + exact.size(), formatVersion, swap);
        EXPECT_GE(p, begin);
        EXPECT_LE(p, begin + exact.size());
        if (consumed != nullptr) {
            *consumed = static_cast<size_t>(p - begin);
        }
        return ok;
    }

    // Stored bytes are turned into a standard vector so that tests can edit and cut them and pass
    // them to readStored.
    static std::vector<uint8_t> toVector(const DynamicArray<uint8_t>& bytes) {
        return std::vector<uint8_t>(bytes.begin(), bytes.end());
    }
};

// Nodes in creation order.
void typeTreeTestPreorder(const TypeTreeNode& node, std::vector<const TypeTreeNode*>& out) {
    out.push_back(&node);
    for (const TypeTreeNode* child = node.firstChild(); child != nullptr; child = child->nextSibling()) {
        typeTreeTestPreorder(*child, out);
    }
}

// Every stored field of two trees equal (what typeTreesEqual leaves out included).
void typeTreeTestExpectSameStoredFields(const TypeTreeNode& a, const TypeTreeNode& b) {
    EXPECT_EQ(a.typeName.view(), b.typeName.view());
    EXPECT_EQ(a.fieldName.view(), b.fieldName.view());
    EXPECT_EQ(a.byteSize, b.byteSize);
    EXPECT_EQ(a.index, b.index);
    EXPECT_EQ(a.isArray, b.isArray);
    EXPECT_EQ(a.version, b.version);
    EXPECT_EQ(a.metaFlags, b.metaFlags);
    // Fatal because the loop below steps through both child lists but tests just one of them for
    // its end. With unequal counts childB could become null while childA still has nodes left.
    ASSERT_EQ(a.childCount, b.childCount);
    const TypeTreeNode* childB = b.firstChild();
    for (const TypeTreeNode* childA = a.firstChild(); childA != nullptr; childA = childA->nextSibling()) {
        EXPECT_EQ(childB->parent, &b);
        typeTreeTestExpectSameStoredFields(*childA, *childB);
        childB = childB->nextSibling();
    }
}

TEST_F(TypeTreeTest, TreeOfEveryFieldKindHasNamesSizesOffsetsAndIndicesInTransferOrder) {
    TypeTreeTestRecord record;
    TypeTree tree;
    generateTypeTree(record, tree, 0);
    // Byte offsets in the tree count from the start of the object, so expected offsets are worked
    // out as a member's address minus this one.
    const auto* base = reinterpret_cast<const uint8_t*>(&record);

    EXPECT_EQ(tree.fieldName.view(), kRootFieldName);
    EXPECT_EQ(tree.typeName.view(), kTypeTreeTestRecordName);
    EXPECT_EQ(tree.version, 3);
    EXPECT_EQ(tree.byteSize, -1); // it holds a string and arrays
    EXPECT_EQ(tree.parent, nullptr);
    EXPECT_EQ(tree.byteOffset, 0);
    EXPECT_NE(tree.metaFlags & kMetaContainsAligned, 0u);
    // Eleven scalars, the string, the two arrays, the nested point and the data block: 11 + 1 + 2
    // + 1 + 1 = 16. Fatal, since the walk below relies on these children.
    ASSERT_EQ(tree.childCount, 16u);

    struct Leaf {
        const char* field;
        const char* type;
        int32_t size;
        const void* address;
    };
    const Leaf leaves[] = {
        {"flag", kTypeNameBool, 1, &record.flag},
        {"tiny", kTypeNameSInt8, 1, &record.tiny},
        {"byte", kTypeNameUInt8, 1, &record.byte},
        {"shortValue", kTypeNameSInt16, 2, &record.shortValue},
        {"ushortValue", kTypeNameUInt16, 2, &record.ushortValue},
        {"count", kTypeNameSInt32, 4, &record.count},
        {"mask", kTypeNameUInt32, 4, &record.mask},
        {"big", kTypeNameSInt64, 8, &record.big},
        {"bigMask", kTypeNameUInt64, 8, &record.bigMask},
        {"ratio", kTypeNameFloat, 4, &record.ratio},
        {"precise", kTypeNameDouble, 8, &record.precise},
    };
    const TypeTreeNode* child = tree.firstChild();
    // Walks the table and the first eleven children side by side, so a field out of order fails by
    // name. The table holds real member addresses, which leaves padding in the record to the
    // compiler.
    for (const Leaf& leaf : leaves) {
        SCOPED_TRACE(leaf.field);
        ASSERT_NE(child, nullptr);
        EXPECT_EQ(child->fieldName.view(), leaf.field);
        EXPECT_EQ(child->typeName.view(), leaf.type);
        EXPECT_EQ(child->byteSize, leaf.size);
        EXPECT_EQ(child->byteOffset, static_cast<const uint8_t*>(leaf.address) - base);
        EXPECT_EQ(child->parent, &tree);
        EXPECT_EQ(child->childCount, 0u);
        EXPECT_EQ(child->isArray, 0);
        EXPECT_EQ(child->version, 1);
        // align() after the third field marks it.
        EXPECT_EQ((child->metaFlags & kMetaAlignAfter) != 0, std::strcmp(leaf.field, "byte") == 0);
        child = child->nextSibling();
    }

    const TypeTreeNode* name = findTypeTreeNodeByPath(tree, "name");
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->typeName.view(), kStringTypeName);
    EXPECT_EQ(name->byteSize, -1);
    EXPECT_EQ(name->byteOffset, reinterpret_cast<const uint8_t*>(&record.name) - base);
    EXPECT_NE(name->metaFlags & kMetaContainsAligned, 0u);
    ASSERT_EQ(name->childCount, 1u);
    const TypeTreeNode* chars = name->firstChild();
    EXPECT_EQ(chars->isArray, 1);
    EXPECT_EQ(chars->byteSize, -1);
    EXPECT_NE(chars->metaFlags & kMetaAlignAfter, 0u);
    // The size leaf comes first and the element leaf last, and the checks below rely on that
    // order.
    ASSERT_EQ(chars->childCount, 2u);
    EXPECT_EQ(chars->firstChild()->fieldName.view(), kFieldNameArraySize);
    EXPECT_EQ(chars->firstChild()->typeName.view(), kTypeNameSInt32);
    EXPECT_EQ(chars->firstChild()->byteSize, 4);
    EXPECT_EQ(chars->lastChild()->typeName.view(), kCharTypeName);
    EXPECT_EQ(chars->lastChild()->byteSize, 1);
    // The array node's own flag 1 is inherited by its children.
    EXPECT_EQ(chars->lastChild()->metaFlags & 1u, 1u);

    const TypeTreeNode* numbers = findTypeTreeNodeByPath(tree, "numbers");
    ASSERT_NE(numbers, nullptr);
    EXPECT_EQ(numbers->isArray, 1);
    EXPECT_EQ(numbers->typeName.view(), kTypeNameArray);
    EXPECT_EQ(numbers->byteSize, -1);
    EXPECT_EQ(numbers->byteOffset, -1); // opened without an address
    EXPECT_EQ(numbers->firstChild()->byteOffset, reinterpret_cast<const uint8_t*>(&record.numbers) - base);
    EXPECT_EQ(findTypeTreeNodeByPath(tree, "numbers.item")->typeName.view(), kTypeNameSInt32);

    const TypeTreeNode* origin = findTypeTreeNodeByPath(tree, "origin");
    ASSERT_NE(origin, nullptr);
    EXPECT_EQ(origin->typeName.view(), kTypeTreeTestPointName);
    EXPECT_EQ(origin->byteSize, 8);
    EXPECT_NE(origin->metaFlags & kTypeNodeIsValueType, 0u);
    // The offset of a nested field is measured from the start of the whole record, not from
    // origin, so it can be used without adding up the offsets of its parents.
    EXPECT_EQ(findTypeTreeNodeByPath(tree, "origin.y")->byteOffset,
              reinterpret_cast<const uint8_t*>(&record.origin.y) - base);

    const TypeTreeNode* pathItem = findTypeTreeNodeByPath(tree, "path.item");
    ASSERT_NE(pathItem, nullptr);
    // An array's item node describes one element and keeps its fixed size of 8, although the array
    // around it is of variable size.
    EXPECT_EQ(pathItem->byteSize, 8);
    EXPECT_EQ(pathItem->childCount, 2u);

    const TypeTreeNode* block = findTypeTreeNodeByPath(tree, "block");
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block->typeName.view(), kTypeNameDataBlock);
    EXPECT_EQ(block->isArray, 1);
    EXPECT_EQ(block->byteSize, -1);
    EXPECT_NE(block->metaFlags & kMetaAlignAfter, 0u);
    EXPECT_EQ(block->lastChild()->fieldName.view(), kFieldNameArrayData);
    EXPECT_EQ(block->lastChild()->typeName.view(), kTypeNameUInt8);

    // Every node numbered in creation order.
    std::vector<const TypeTreeNode*> nodes;
    typeTreeTestPreorder(tree, nodes);
    for (size_t i = 0; i < nodes.size(); ++i) {
        // Indices run from 0 at the root without gaps, and the size and item nodes inside arrays
        // are counted too.
        EXPECT_EQ(nodes[i]->index, static_cast<int32_t>(i));
    }
    EXPECT_EQ(g_typeTreeTestErrors, 0);
}

TEST_F(TypeTreeTest, AlignedFieldsSumSizesAndMarkTheLastFieldAndItsParent) {
    TypeTree root;
    int32_t words[2];
    uint8_t tail;
    TypeTreeBuilder builder(&root, 0, nullptr, 0);
    builder.beginNode("root", "Pair", nullptr, 0);
    builder.transfer(words[0], "a");
    builder.transfer(words[1], "b");
    builder.align();
    builder.transfer(tail, "c");
    builder.endNode();
    // 4 + 4 + 1 = 9: byte sizes are plain sums of the fields, and align() adds no padding to them.
    EXPECT_EQ(root.byteSize, 9);
    EXPECT_NE(root.childAt(1)->metaFlags & kMetaAlignAfter, 0u);
    EXPECT_EQ(root.childAt(2)->metaFlags & kMetaAlignAfter, 0u);
    EXPECT_NE(root.metaFlags & kMetaContainsAligned, 0u);
    // Closing the root leaves the builder with no open node.
    EXPECT_EQ(builder.getCurrent(), nullptr);

    // kMetaContainsAligned climbs to the parent but is not inherited by later siblings.
    TypeTree outer;
    TypeTreeBuilder nested(&outer, 0, nullptr, 0);
    nested.beginNode("root", "Outer", nullptr, 0);
    nested.beginNode("inner", "Pair", nullptr, 0);
    nested.transfer(tail, "c");
    nested.align();
    nested.transfer(tail, "d");
    nested.endNode();
    nested.transfer(words[0], "after");
    nested.endNode();
    EXPECT_NE(outer.metaFlags & kMetaContainsAligned, 0u);
    EXPECT_EQ(outer.childAt(1)->metaFlags & kMetaContainsAligned, 0u);
    // inner holds two one-byte fields and after adds four bytes: 2 + 4 = 6. The align() between c
    // and d adds nothing here either.
    EXPECT_EQ(outer.byteSize, 6);

    // align() on a node without children does nothing.
    TypeTree empty;
    TypeTreeBuilder lone(&empty, 0, nullptr, 0);
    lone.beginNode("root", "Empty", nullptr, 0);
    lone.align();
    lone.endNode();
    EXPECT_EQ(empty.metaFlags, 0u);
    // A node that was opened and closed without fields has size 0, unlike a node no builder has
    // touched, whose size is -1.
    EXPECT_EQ(empty.byteSize, 0);
}

TEST_F(TypeTreeTest, IndexExemptNodesAreUnnumberedOnlyWithBuilderFlag) {
    // Without the flag the nodes get 0, 1, 2, 3. With it the exempt field gets -1 and uses up no
    // number, so the field after it gets 2 instead of 3.
    for (uint32_t flags : {0u, kTypeTreeSkipExemptIndices}) {
        SCOPED_TRACE(flags);
        TypeTree root;
        int32_t value = 0;
        TypeTreeBuilder builder(&root, flags, nullptr, 0);
        builder.beginNode("root", "R", nullptr, 0);
        builder.transfer(value, "a");
        builder.transfer(value, "exempt", kMetaIndexExempt);
        builder.transfer(value, "b");
        builder.endNode();
        if (flags != 0) {
            EXPECT_EQ(root.childAt(1)->index, -1);
            EXPECT_EQ(root.childAt(2)->index, 2);
        } else {
            EXPECT_EQ(root.childAt(1)->index, 2);
            EXPECT_EQ(root.childAt(2)->index, 3);
        }
        EXPECT_EQ(root.childAt(0)->index, 1);
    }
}

TEST_F(TypeTreeTest, FieldOffsetsAreKeptOnlyInsideTheObject) {
    struct Body {
        int32_t inside[4];
    } body{};
    static int32_t outside = 0;
    TypeTree root;
    // With a size of 8, inside[1] at offset 4 is kept, while inside[2] starts at offset 8, the
    // first byte past the object, and gets -1.
    TypeTreeBuilder builder(&root, 0, &body, 8); // the object is the first 8 bytes
    builder.beginNode("root", "Body", &body, 0);
    builder.transfer(body.inside[1], "inside");
    builder.transfer(body.inside[2], "pastTheSize");
    builder.transfer(outside, "elsewhere");
    builder.addLeaf("noAddress", kTypeNameSInt32, nullptr, 4, 0);
    builder.endNode();
    EXPECT_EQ(root.byteOffset, 0);
    EXPECT_EQ(root.childAt(0)->byteOffset, 4);
    EXPECT_EQ(root.childAt(1)->byteOffset, -1);
    EXPECT_EQ(root.childAt(2)->byteOffset, -1);
    EXPECT_EQ(root.childAt(3)->byteOffset, -1);
    // The address is kept even for a field outside the object; it is the offset alone that is
    // dropped.
    EXPECT_EQ(root.childAt(2)->address, reinterpret_cast<uint8_t*>(&outside));

    // Without a base address nothing is recorded.
    TypeTree noBase;
    TypeTreeBuilder unbased(&noBase, 0, nullptr, 100);
    unbased.beginNode("root", "Body", &body, 0);
    unbased.endNode();
    EXPECT_EQ(noBase.byteOffset, -1);
}

TEST_F(TypeTreeTest, GenerateOverAClassWithoutFieldsLeavesAFreshTree) {
    // Object's own type-tree transfer describes nothing: the stale tree is reset and stays fresh.
    Object plain(kMemLabelTemp, kCreateRegistered);
    TypeTree tree;
    // Gives the tree a name and a child beforehand, so that the checks can tell a reset tree from
    // one that was left alone.
    tree.fieldName = "stale";
    tree.appendFreshChild();
    generateTypeTree(plain, tree, 0);
    EXPECT_EQ(g_typeTreeTestErrors, 0);
    EXPECT_EQ(tree.childCount, 0u);
    EXPECT_TRUE(tree.fieldName.empty());
    // No root node was opened, so the size is the -1 of a fresh node and not the 0 of an empty
    // one.
    EXPECT_EQ(tree.byteSize, -1);
}

TEST_F(TypeTreeTest, CopyIsDeepAndAssignKeepsPlaceFields) {
    TypeTreeTestRecord record;
    TypeTree tree;
    generateTypeTree(record, tree, 0);
    TypeTreeNode* origin = findTypeTreeNodeByPath(tree, "origin");

    // The copy takes over the parent pointer, offset and address of its source, although tree
    // doesn't list it among its children. Its own children are new nodes that point back to the
    // copy.
    TypeTreeNode copy(*origin);
    EXPECT_EQ(copy.parent, &tree);
    EXPECT_EQ(copy.byteOffset, origin->byteOffset);
    EXPECT_EQ(copy.address, origin->address);
    ASSERT_EQ(copy.childCount, 2u);
    EXPECT_EQ(copy.firstChild()->parent, &copy);
    EXPECT_NE(copy.firstChild(), origin->firstChild());
    EXPECT_TRUE(typeTreesEqual(copy, *origin));

    // assign replaces the contents, meaning names, sizes, flags, index and children, but leaves
    // parent, offset and address as they were. The old child must be gone, or the comparison at
    // the end would fail.
    TypeTreeNode target;
    target.byteOffset = 77;
    target.appendFreshChild()->fieldName = "old";
    target.assign(*origin);
    EXPECT_EQ(target.parent, nullptr);
    EXPECT_EQ(target.byteOffset, 77);
    EXPECT_EQ(target.address, nullptr);
    EXPECT_EQ(target.index, origin->index);
    EXPECT_EQ(target.metaFlags, origin->metaFlags);
    EXPECT_EQ(target.lastChild()->parent, &target);
    EXPECT_TRUE(typeTreesEqual(target, *origin));
}

TEST_F(TypeTreeTest, PathLookUpFollowsComponentsAndMissesCleanly) {
    TypeTreeTestRecord record;
    TypeTree tree;
    generateTypeTree(record, tree, 0);
    EXPECT_EQ(findTypeTreeNodeByPath(tree, "name.array.item")->typeName.view(), kCharTypeName);
    EXPECT_EQ(findTypeTreeNodeByPath(tree, "origin.x")->fieldName.view(), "x");
    EXPECT_EQ(findTypeTreeNodeByPath(tree, "origin.z"), nullptr);
    EXPECT_EQ(findTypeTreeNodeByPath(tree, "orig"), nullptr);       // a prefix is not a name
    EXPECT_EQ(findTypeTreeNodeByPath(tree, "origin.x.w"), nullptr); // below a leaf
    EXPECT_EQ(findTypeTreeNodeByPath(tree, "root"), nullptr);       // the start node's own name
}

// Comparison: what it must see, and what it must ignore.
struct TypeTreeTestMutation {
    const char* name;
    std::function<void(TypeTreeNode&)> mutate;
    bool equal;
};

// A copy of node without its child at position skip.
void typeTreeTestCopyWithout(const TypeTreeNode& node, uint32_t skip, TypeTreeNode& out) {
    out.typeName = node.typeName;
    out.fieldName = node.fieldName;
    out.byteSize = node.byteSize;
    out.version = node.version;
    out.metaFlags = node.metaFlags;
    uint32_t i = 0;
    for (const TypeTreeNode* child = node.firstChild(); child != nullptr; child = child->nextSibling(), ++i) {
        if (i != skip) {
            // A copied node carries the parent pointer of its source, so the parent is set to the
            // new owner by hand.
            out.appendChild(*child)->parent = &out;
        }
    }
}

TEST_F(TypeTreeTest, ComparisonSeesLayoutChangesAndIgnoresPlaceAndNumbering) {
    TypeTreeTestRecord record;
    TypeTree original;
    generateTypeTree(record, original, 0);

    // Names, types, sizes, versions, the number of fields and the align-after bit count as layout,
    // at any depth. The entries that expect true cover what must not matter: index, offset,
    // address, the array flag and the remaining flag bits.
    const TypeTreeTestMutation mutations[] = {
        {"renamed field", [](TypeTreeNode& t) { findTypeTreeNodeByPath(t, "count")->fieldName = "total"; },
         false},
        {"added field",
         [](TypeTreeNode& t) {
             TypeTreeNode extra;
             extra.fieldName = "extra";
             extra.typeName = kTypeNameSInt32;
             extra.byteSize = 4;
             t.appendChild(extra)->parent = &t;
         },
         false},
        {"widened field",
         [](TypeTreeNode& t) {
             TypeTreeNode* field = findTypeTreeNodeByPath(t, "shortValue");
             field->typeName = kTypeNameSInt32;
             field->byteSize = 4;
         },
         false},
        {"retyped nested field",
         [](TypeTreeNode& t) { findTypeTreeNodeByPath(t, "origin.y")->typeName = kTypeNameDouble; }, false},
        {"child version", [](TypeTreeNode& t) { findTypeTreeNodeByPath(t, "path.item")->version = 2; },
         false},
        {"align bit",
         [](TypeTreeNode& t) { findTypeTreeNodeByPath(t, "tiny")->metaFlags |= kMetaAlignAfter; }, false},
        {"index", [](TypeTreeNode& t) { findTypeTreeNodeByPath(t, "mask")->index = 999; }, true},
        {"byte offset", [](TypeTreeNode& t) { findTypeTreeNodeByPath(t, "mask")->byteOffset = 3; }, true},
        {"array flag", [](TypeTreeNode& t) { findTypeTreeNodeByPath(t, "origin")->isArray = 1; }, true},
        {"other flags",
         [](TypeTreeNode& t) { findTypeTreeNodeByPath(t, "ratio")->metaFlags |= kTypeNodeIsValueType | 0x1; },
         true},
        {"address", [](TypeTreeNode& t) { findTypeTreeNodeByPath(t, "big")->address = nullptr; }, true},
    };
    for (const TypeTreeTestMutation& mutation : mutations) {
        SCOPED_TRACE(mutation.name);
        // Each edit works on a new deep copy, so edits don't add up and original stays as
        // generated.
        TypeTreeNode changed(original);
        mutation.mutate(changed);
        EXPECT_EQ(typeTreesEqual(original, changed), mutation.equal);
        // Compared both ways round, so that an extra field is noticed whichever tree holds it.
        EXPECT_EQ(typeTreesEqual(changed, original), mutation.equal);
    }

    // A removed field (first, middle and last).
    for (uint32_t skip : {0u, 5u, 15u}) {
        SCOPED_TRACE(skip);
        TypeTreeNode removed;
        typeTreeTestCopyWithout(original, skip, removed);
        EXPECT_FALSE(typeTreesEqual(original, removed));
        EXPECT_FALSE(typeTreesEqual(removed, original));
    }
    EXPECT_TRUE(typeTreesEqual(original, TypeTreeNode(original)));
}

// Stored form round trips, for each format version and byte order.
struct TypeTreeTestFormat {
    int32_t version;
    bool swap;
};

class TypeTreeStoredFormTest : public TypeTreeTest, public testing::WithParamInterface<TypeTreeTestFormat> {};

TEST_P(TypeTreeStoredFormTest, WrittenTreeReadsBackEqual) {
    const TypeTreeTestFormat format = GetParam();
    TypeTreeTestRecord record;
    TypeTree tree;
    generateTypeTree(record, tree, 0);
    const DynamicArray<uint8_t> bytes = writeStored(tree, format.version, format.swap);

    TypeTree back;
    size_t consumed = 0;
    ASSERT_TRUE(readStored(toVector(bytes), back, format.version, format.swap, &consumed));
    // The reader must stop exactly at the end of the tree. Taking fewer bytes would leave whatever
    // follows in a stream out of step.
    EXPECT_EQ(consumed, bytes.size());
    EXPECT_EQ(g_typeTreeTestErrors, 0);
    if (format.version != 3) {
        EXPECT_TRUE(typeTreesEqual(tree, back));
        typeTreeTestExpectSameStoredFields(tree, back);
    } else {
        // Version 3 stores neither indices nor flags.
        std::vector<const TypeTreeNode*> original;
        std::vector<const TypeTreeNode*> read;
        typeTreeTestPreorder(tree, original);
        typeTreeTestPreorder(back, read);
        // Fatal, because the loop uses one index for both lists.
        ASSERT_EQ(original.size(), read.size());
        for (size_t i = 0; i < read.size(); ++i) {
            EXPECT_EQ(read[i]->index, -1);
            EXPECT_EQ(read[i]->metaFlags, 0u);
            EXPECT_EQ(read[i]->fieldName.view(), original[i]->fieldName.view());
            EXPECT_EQ(read[i]->byteSize, original[i]->byteSize);
            EXPECT_EQ(read[i]->isArray, original[i]->isArray);
        }
    }

    // The root's byte size (-1) is not byte-order sensitive; its version (3) is: the first word after the
    // two names.
    const size_t versionAt = sizeof(kTypeTreeTestRecordName) + sizeof(kRootFieldName) + 4 +
                             (format.version == 2   ? 8
                              : format.version == 3 ? 0
                                                    : 4) +
                             4;
    uint32_t storedVersion;
    // Copied out with memcpy because the names before it can leave the word at an unaligned
    // address.
    std::memcpy(&storedVersion, bytes.data() + versionAt, 4);
    EXPECT_EQ(storedVersion, format.swap ? 0x03000000u : 3u);
}

// Formats 1 and 9 share one layout, while 2 has an extra word and 3 leaves words out. The lambda
// builds names such as Version2Swapped; gtest needs them to be unique and free of punctuation.
INSTANTIATE_TEST_SUITE_P(FormatsAndByteOrders, TypeTreeStoredFormTest,
                         testing::Values(TypeTreeTestFormat{1, false}, TypeTreeTestFormat{1, true},
                                         TypeTreeTestFormat{2, false}, TypeTreeTestFormat{2, true},
                                         TypeTreeTestFormat{3, false}, TypeTreeTestFormat{3, true},
                                         TypeTreeTestFormat{9, false}, TypeTreeTestFormat{9, true}),
                         [](const testing::TestParamInfo<TypeTreeTestFormat>& info) {
                             return "Version" + std::to_string(info.param.version) +
                                    (info.param.swap ? "Swapped" : "Native");
                         });

// Hand-made stored bytes.
struct TypeTreeTestBytes {
    std::vector<uint8_t> bytes;

    TypeTreeTestBytes& text(const char* s) {
        // The + 1 takes the terminator along, which is what ends a stored string.
        bytes.insert(bytes.end(), s, s + std::strlen(s) + 1);
        return *this;
    }
    TypeTreeTestBytes& word(uint32_t v) {
        // Words go out in the byte order of the host, so these blocks are read with swap off.
        const auto* p = reinterpret_cast<const uint8_t*>(&v);
        bytes.insert(bytes.end(), p, p + 4);
        return *this;
    }
    // A version-1 node header: names, byteSize, index, isArray, version, metaFlags, childCount.
    TypeTreeTestBytes& node(const char* type, const char* field, uint32_t childCount) {
        // The byte size is 4 and the version 1 whatever the node holds. The children are not added
        // here: the caller must append exactly childCount nodes straight after.
        return text(type).text(field).word(4).word(0).word(0).word(1).word(0).word(childCount);
    }
};

TEST_F(TypeTreeTest, OlderFormatsAndLegacyNamesReadAsTheCurrentOnes) {
    // Format 2: a word read over before the index.
    TypeTreeTestBytes v2;
    // After the names come byte size 8, the extra word, index 0, array flag 0, version 2, the
    // flags and a child count of 2. The extra word has a striking value, so it would show up if it
    // were taken for the index.
    v2.text("Rec")
        .text("root")
        .word(8)
        .word(0xdeadbeef)
        .word(0)
        .word(0)
        .word(2)
        .word(kMetaAlignAfter)
        .word(2);
    v2.text(kLegacyTypeNameSInt32).text("a").word(4).word(0xdeadbeef).word(1).word(0).word(1).word(0).word(0);
    v2.text(kLegacyTypeNameUInt32).text("b").word(4).word(0xdeadbeef).word(2).word(0).word(1).word(0).word(0);
    TypeTree tree;
    size_t consumed = 0;
    ASSERT_TRUE(readStored(v2.bytes, tree, 2, false, &consumed));
    EXPECT_EQ(consumed, v2.bytes.size());
    EXPECT_EQ(tree.typeName.view(), "Rec");
    EXPECT_EQ(tree.byteSize, 8);
    EXPECT_EQ(tree.index, 0);
    EXPECT_EQ(tree.version, 2);
    EXPECT_EQ(tree.metaFlags, kMetaAlignAfter);
    EXPECT_EQ(tree.childAt(0)->typeName.view(), kTypeNameSInt32);
    EXPECT_EQ(tree.childAt(0)->parent, &tree);
    EXPECT_EQ(tree.childAt(1)->typeName.view(), kTypeNameUInt32);
    EXPECT_EQ(tree.childAt(1)->index, 2);

    // Format 3: no index and no flags.
    TypeTreeTestBytes v3;
    // Four words follow the names: byte size 4, array flag 0, version 5 and one child.
    v3.text("Rec").text("root").word(4).word(0).word(5).word(1);
    v3.text("Sfloat").text("s").word(4).word(0).word(1).word(0);
    TypeTree three;
    ASSERT_TRUE(readStored(v3.bytes, three, 3, false, &consumed));
    EXPECT_EQ(consumed, v3.bytes.size());
    EXPECT_EQ(three.index, -1);
    EXPECT_EQ(three.metaFlags, 0u);
    EXPECT_EQ(three.version, 5);
    EXPECT_EQ(three.childAt(0)->typeName.view(), "Sfloat"); // only the two legacy names change
    EXPECT_EQ(g_typeTreeTestErrors, 0);
}

// A chain of depth nodes, each the only child of the one before.
std::vector<uint8_t> typeTreeTestChain(int depth) {
    TypeTreeTestBytes chain;
    for (int i = 0; i < depth; ++i) {
        // All nodes but the last announce one child. For a depth of 3 the counts are 1, 1, 0.
        chain.node("T", "f", i + 1 < depth ? 1 : 0);
    }
    return chain.bytes;
}

// All the children it announces are really there, so a refusal comes from the limit and not from
// data running out.
std::vector<uint8_t> typeTreeTestWide(uint32_t children) {
    TypeTreeTestBytes wide;
    wide.node("T", "root", children);
    for (uint32_t i = 0; i < children; ++i) {
        wide.node("int", "c", 0);
    }
    return wide.bytes;
}

TEST_F(TypeTreeTest, DepthAndChildLimitsAcceptTheLimitAndRefuseOneMore) {
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        bool ok;
    };
    const Case cases[] = {
        {"depth 50", typeTreeTestChain(50), true},
        {"depth 51", typeTreeTestChain(51), false},
        {"5000 children", typeTreeTestWide(5000), true},
        {"5001 children", typeTreeTestWide(5001), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_typeTreeTestErrors = 0;
        TypeTree tree;
        EXPECT_EQ(readStored(c.bytes, tree, 1, false), c.ok);
        // A refused tree logs exactly one error, even where the node that breaks the limit lies 50
        // levels below the root.
        EXPECT_EQ(g_typeTreeTestErrors, c.ok ? 0 : 1);
    }
}

TEST_F(TypeTreeTest, CorruptedStoredTreesReportAndFailWithoutReadingPastTheEnd) {
    TypeTreeTestRecord record;
    TypeTree tree;
    generateTypeTree(record, tree, 0);
    const std::vector<uint8_t> good = toVector(writeStored(tree, 1, false));
    // Five words stand between the root's names and its child count in format 1: byte size, index,
    // array flag, version and flags.
    const size_t rootCountAt = sizeof(kTypeTreeTestRecordName) + sizeof(kRootFieldName) + 5 * 4;

    struct Case {
        std::string name;
        std::vector<uint8_t> bytes;
        bool swap;
    };
    std::vector<Case> cases;
    // Overwrites one word in a new copy of the good bytes, so each case has a single fault.
    auto patched = [&](const char* name, size_t at, uint32_t value) {
        std::vector<uint8_t> bytes = good;
        std::memcpy(bytes.data() + at, &value, 4);
        cases.push_back({name, bytes, false});
    };
    // The root has 16 children, so with a count of 17 the reader finds the data at its end when
    // the last one is due. The next case uses 5000, which passes the child limit, so there too the
    // missing bytes must stop it.
    patched("child count past the data", rootCountAt, 17);
    patched("child count at the limit but absent", rootCountAt, 5000);
    patched("huge child count", rootCountAt, 0xffffffffu);
    // Swapped, the root's child count of 16 (0x00000010) reads as 0x10000000, far above the limit.
    cases.push_back({"read in the wrong byte order", good, true});
    cases.push_back({"empty block", {}, false});
    cases.push_back({"type name without terminator", {'a', 'b', 'c'}, false});
    cases.push_back({"field name without terminator", {'a', 0, 'b'}, false});
    // A 0 byte missing in the middle: the field name swallows the integers that follow.
    {
        std::vector<uint8_t> bytes = good;
        // The byte replaced is the terminator of the field name. The name then takes in the four
        // 0xff bytes of the size -1 and ends at the first zero byte of the index, so the words
        // after it are read out of step.
        bytes[sizeof(kTypeTreeTestRecordName) + sizeof(kRootFieldName) - 1] = 'x';
        cases.push_back({"string runs into the integers", bytes, false});
    }
    // Cuts the good bytes at every length from 0 to one short of the whole, so the data ends once
    // inside or just before each string and word. All of these must fail, since the full length is
    // exactly what the tree needs.
    for (size_t length = 0; length < good.size(); length += 1) {
        cases.push_back({"truncated to " + std::to_string(length),
                         std::vector<uint8_t>(good.begin(), good.begin() + static_cast<ptrdiff_t>(length)),
                         false});
    }

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_typeTreeTestErrors = 0;
        TypeTree back;
        EXPECT_FALSE(readStored(c.bytes, back, 1, c.swap));
        // At least one error, not exactly one: these cases fix that a failure is reported, not how
        // many messages it takes.
        EXPECT_GE(g_typeTreeTestErrors, 1);
    }
}

} // namespace vireo
