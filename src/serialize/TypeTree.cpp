/*
 * Builds, copies, compares, searches and stores the trees that describe how a class's fields are
 * laid out in a stream. A parent owns its children through a linked list, and linkChild and
 * clearChildren keep that list and childCount in step. To generate a tree, the object's transfer
 * drives the builder, whose paired begin and end calls move the current node down and up while
 * byte sizes and alignment marks pass from child to parent. The stored form is a depth-first walk
 * in which a node's own values and child count precede its children, so reader and writer must
 * agree on the words of each format version.
 */
#include "serialize/TypeTree.h"

#include "core/containers/DynamicArray.h"
#include "core/log/Assert.h"
#include "core/log/Log.h"
#include "core/memory/MemoryManager.h"
#include "core/objects/ClassRegistry.h"
#include "core/objects/Object.h"
#include "core/strings/StringUtilities.h"
#include "serialize/ByteSwap.h"
#include "serialize/StreamWriter.h"

#include <cstring>
#include <new>

namespace vireo {

// ---------------------------------------------------------------------------------------------------------
// Nodes

void* TypeTreeNode::operator new(size_t size) {
    void* block =
        allocateLabeled(size, alignof(TypeTreeNode), kMemLabelTypeTree, kAllocNoFlags, __FILE__, __LINE__);
    // A throwing operator new must not return null, because the new expression would then run the
    // constructor on it.
    if (block == nullptr) {
        throw std::bad_alloc();
    }
    return block;
}

void TypeTreeNode::operator delete(void* block) {
    // The label must be the one operator new allocated with.
    freeLabeled(block, kMemLabelTypeTree);
}

TypeTreeNode::TypeTreeNode() = default;

// Deletion recurses through the subtree but does not unlink this node from its parent's list, so a
// child that is still linked is freed through its parent's clearChildren.
TypeTreeNode::~TypeTreeNode() {
    clearChildren();
}

// The sibling links, child list and childCount are left at their empty defaults. linkChild counts
// the children again as they are copied, so taking over childCount here would double it.
TypeTreeNode::TypeTreeNode(const TypeTreeNode& other)
    : parent(other.parent), typeName(other.typeName), fieldName(other.fieldName), byteSize(other.byteSize),
      index(other.index), isArray(other.isArray), version(other.version), metaFlags(other.metaFlags),
      byteOffset(other.byteOffset), address(other.address) {
    copyChildrenFrom(other);
}

void TypeTreeNode::assign(const TypeTreeNode& other) {
    // Without this test a self-assignment would free the children before copying them.
    if (&other == this) {
        return;
    }
    clearChildren();
    typeName = other.typeName;
    fieldName = other.fieldName;
    byteSize = other.byteSize;
    index = other.index;
    isArray = other.isArray;
    version = other.version;
    metaFlags = other.metaFlags;
    copyChildrenFrom(other);
}

void TypeTreeNode::copyChildrenFrom(const TypeTreeNode& other) {
    for (const TypeTreeNode* child = other.childHead; child != nullptr; child = child->next) {
        TypeTreeNode* copy = appendChild(*child);
        // The copy constructor took over the source child's parent, which is the node being copied
        // from. The deeper levels are corrected the same way, by the nested calls that the copy
        // constructor makes.
        copy->parent = this;
    }
}

// Takes ownership of a child that is in no other list, since both of its sibling links are
// overwritten.
void TypeTreeNode::linkChild(TypeTreeNode* child) {
    child->previous = childTail;
    child->next = nullptr;
    if (childTail != nullptr) {
        childTail->next = child;
    } else {
        childHead = child;
    }
    childTail = child;
    ++childCount;
}

TypeTreeNode* TypeTreeNode::appendChild(const TypeTreeNode& node) {
    if (childCount >= 0x7ffffffeu) {
        throwDynamicArrayLengthError();
    }
    TypeTreeNode* child = new TypeTreeNode(node);
    linkChild(child);
    return child;
}

TypeTreeNode* TypeTreeNode::appendFreshChild() {
    if (childCount >= 0x7ffffffeu) {
        throwDynamicArrayLengthError();
    }
    TypeTreeNode* child = new TypeTreeNode();
    child->parent = this;
    linkChild(child);
    return child;
}

void TypeTreeNode::clearChildren() {
    TypeTreeNode* child = childHead;
    while (child != nullptr) {
        // The link has to be read before the delete, which frees the node holding it.
        TypeTreeNode* following = child->next;
        delete child;
        child = following;
    }
    childHead = nullptr;
    childTail = nullptr;
    childCount = 0;
}

// An index of childCount or more runs off the list and gives null. Each call starts at the head,
// so a loop over all children is cheaper through nextSibling.
TypeTreeNode* TypeTreeNode::childAt(uint32_t i) const {
    TypeTreeNode* child = childHead;
    while (child != nullptr && i > 0) {
        child = child->next;
        --i;
    }
    return child;
}

// ---------------------------------------------------------------------------------------------------------
// Comparison and look-up

bool typeTreesEqual(const TypeTreeNode& a, const TypeTreeNode& b) {
    // The exclusive-or leaves the bits that differ and the mask keeps one of them: flags 0x4000
    // against 0 are unequal, while 0x8000 against 0 still match. The names are compared last,
    // after the cheaper numbers.
    if (a.byteSize != b.byteSize || a.version != b.version || a.childCount != b.childCount ||
        ((a.metaFlags ^ b.metaFlags) & kMetaAlignAfter) != 0 || !(a.fieldName == b.fieldName) ||
        !(a.typeName == b.typeName)) {
        return false;
    }
    const TypeTreeNode* childA = a.firstChild();
    const TypeTreeNode* childB = b.firstChild();
    while (childA != nullptr && childB != nullptr) {
        if (!typeTreesEqual(*childA, *childB)) {
            return false;
        }
        childA = childA->nextSibling();
        childB = childB->nextSibling();
    }
    return childA == nullptr && childB == nullptr;
}

const TypeTreeNode* findTypeTreeNodeByPath(const TypeTreeNode& node, const char* path) {
    if (path == nullptr) {
        return nullptr;
    }
    const TypeTreeNode* current = &node;
    const char* component = path;
    // Each round resolves one component among the children of the node found before. For "a.b" the
    // first round finds child a with length 1, the second finds b below it, and with no dot left b
    // is returned. An empty component, as in "" or "a.", matches only a child whose field name is
    // empty.
    for (;;) {
        const char* dot = std::strchr(component, '.');
        const size_t length = dot != nullptr ? static_cast<size_t>(dot - component) : std::strlen(component);
        const TypeTreeNode* found = nullptr;
        for (const TypeTreeNode* child = current->firstChild(); child != nullptr;
             child = child->nextSibling()) {
            // Comparing the lengths first keeps a name from matching its own prefix and keeps
            // memcmp inside both texts. Among children of the same name the first one wins, and
            // the search does not come back to try the others.
            if (child->fieldName.size() == length &&
                std::memcmp(child->fieldName.data(), component, length) == 0) {
                found = child;
                break;
            }
        }
        if (found == nullptr) {
            return nullptr;
        }
        current = found;
        if (dot == nullptr) {
            return current;
        }
        component = dot + 1;
    }
}

TypeTreeNode* findTypeTreeNodeByPath(TypeTreeNode& node, const char* path) {
    // Casting const away is allowed here because the caller passed a mutable node, and the result
    // lies in that node's subtree.
    return const_cast<TypeTreeNode*>(findTypeTreeNodeByPath(static_cast<const TypeTreeNode&>(node), path));
}

// ---------------------------------------------------------------------------------------------------------
// Builder

TypeTreeBuilder::TypeTreeBuilder(TypeTreeNode* rootNode, uint32_t transferFlags, const void* base,
                                 uint32_t size)
    : flags(transferFlags), root(rootNode), baseAddress(static_cast<const uint8_t*>(base)), objectSize(size) {
}

void TypeTreeBuilder::beginNode(const char* fieldName, const char* typeName, const void* fieldAddress,
                                uint32_t nodeFlags) {
    TypeTreeNode* node;
    if (current != nullptr) {
        node = current->appendFreshChild();
        // Flags are inherited when the node is opened, so a child of an index-exempt node is
        // exempt too. kMetaContainsAligned is masked out because it describes the parent's own
        // earlier fields, not this one.
        node->metaFlags = (nodeFlags | current->metaFlags) & ~kMetaContainsAligned;
    } else {
        node = root;
        node->parent = nullptr;
        node->metaFlags = nodeFlags;
    }
    node->fieldName = fieldName != nullptr ? fieldName : "";
    node->typeName = typeName != nullptr ? typeName : "";
    // A fresh node has size -1, which means variable. The sum that endNode builds has to start
    // from 0, or every enclosing node would turn variable as well.
    node->byteSize = 0;

    // An exempt node uses up no number. With the skip flag set, a root holding a plain, an exempt
    // and another plain leaf gets index 0 for itself and 1, -1 and 2 for the leaves.
    if ((node->metaFlags & kMetaIndexExempt) != 0 && (flags & kTypeTreeSkipExemptIndices) != 0) {
        node->index = -1;
    } else {
        node->index = nextIndex++;
    }
    current = node;

    if (baseAddress != nullptr && fieldAddress != nullptr) {
        // Compare as integers: the field may lie anywhere, inside the object or not.
        const intptr_t offset =
            reinterpret_cast<intptr_t>(fieldAddress) - reinterpret_cast<intptr_t>(baseAddress);
        // A field outside the object, such as an element in separate memory, keeps the -1 offset
        // of a fresh node. An object size of 0 leaves all offsets unset.
        if (offset >= 0 && offset < static_cast<intptr_t>(objectSize)) {
            node->byteOffset = static_cast<int32_t>(offset);
        }
    }
    node->address = static_cast<uint8_t*>(const_cast<void*>(fieldAddress));
}

void TypeTreeBuilder::endNode() {
    TypeTreeNode* node = current;
    // Transfer functions open and close their nodes in pairs; only a faulty one closes more than it opened.
    VIREO_ASSERT(node != nullptr, "a type tree node is closed after it was opened");
    if (node == nullptr) {
        return;
    }
    TypeTreeNode* parentNode = node->parent;
    // The parent becomes current again even when it is null, which is how closing the root ends
    // the build.
    current = parentNode;
    if (parentNode == nullptr) {
        return;
    }
    // Variable size is sticky: children of 4, -1 and 8 bytes take the parent from 0 to 4, then to
    // -1, where it stays. Padding after an aligned field is not part of the sum.
    if (node->byteSize == -1 || parentNode->byteSize == -1) {
        parentNode->byteSize = -1;
    } else {
        parentNode->byteSize += node->byteSize;
    }
    if ((node->metaFlags & kMetaContainsAligned) != 0) {
        parentNode->metaFlags |= kMetaContainsAligned;
    }
}

void TypeTreeBuilder::endNodeVariableSize() {
    if (current != nullptr) {
        // The size is set before the node closes, so that endNode passes the -1 on to the parent.
        current->byteSize = -1;
    }
    endNode();
}

void TypeTreeBuilder::beginArrayNode(const char* fieldName, const char* typeName, const void* fieldAddress,
                                     uint32_t nodeFlags) {
    // The array node gets no address and so no offset; the field's address goes to the count child
    // instead.
    beginNode(fieldName, typeName, nullptr, nodeFlags);
    // The flag must be set before the count child is opened, because that moves current away from
    // the array node.
    current->isArray = 1;
    beginNode(kFieldNameArraySize, kTypeNameSInt32, fieldAddress, 0);
    current->byteSize = 4;
    endNode();
}

void TypeTreeBuilder::setVersion(int32_t version) {
    if (current != nullptr) {
        current->version = version;
    }
}

// Call this after the field has been closed and while its owner is still open, since it marks the
// most recently added child of the current node.
void TypeTreeBuilder::align() {
    if (current == nullptr || current->lastChild() == nullptr) {
        return;
    }
    current->lastChild()->metaFlags |= kMetaAlignAfter;
    current->metaFlags |= kMetaContainsAligned;
}

void TypeTreeBuilder::addLeaf(const char* fieldName, const char* typeName, const void* fieldAddress,
                              int32_t size, uint32_t nodeFlags) {
    beginNode(fieldName, typeName, fieldAddress, nodeFlags);
    // beginNode has just reset the size to 0, so it can only be set between the two calls.
    current->byteSize = size;
    endNode();
}

void TypeTreeBuilder::transferDataBlockSize(uint32_t& count, const char* fieldName, uint32_t nodeFlags) {
    beginArrayNode(fieldName, kTypeNameDataBlock, &count, nodeFlags);
    addLeaf(kFieldNameArrayData, kTypeNameUInt8, nullptr, 1, 0);
    endNodeVariableSize();
    // The array node is closed by now, so the alignment mark lands on the whole block and not on
    // its element.
    align();
}

void TypeTreeBuilder::transferDataBlockBytes(uint32_t, void*) {}

void TypeTreeBuilder::setCurrentByteSize(int32_t size) {
    if (current != nullptr) {
        // This replaces the sum gathered so far, and children closed later still add to it:
        // setting 16 and then closing a 4-byte child gives 20.
        current->byteSize = size;
    }
}

void TypeTreeBuilder::addCurrentMetaFlags(uint32_t extraFlags) {
    if (current != nullptr) {
        // Children opened after this call inherit the added flags, while those already in the tree
        // keep what they had.
        current->metaFlags |= extraFlags;
    }
}

// ---------------------------------------------------------------------------------------------------------
// Trees of objects

void generateTypeTree(Object& object, TypeTreeNode& root, uint32_t flags) {
    const TypeTreeNode fresh;
    // Assigning a fresh node drops the old children, which the builder would otherwise append to.
    root.assign(fresh);
    const ClassRecord* record = findClassRecord(object.getClassId());
    const uint32_t objectSize =
        record != nullptr && record->instanceSize > 0 ? static_cast<uint32_t>(record->instanceSize) : 0;
    TypeTreeBuilder builder(&root, flags, &object, objectSize);
    object.transferTypeTree(builder);
}

// ---------------------------------------------------------------------------------------------------------
// Stored form

namespace {

struct StoredTypeTreeReader {
    const uint8_t* cursor;
    const uint8_t* end;
    int32_t formatVersion;
    bool swap;

    void reportTruncated(const char* what) const {
        VIREO_REPORT_DETAIL("Stored type tree runs past the end of its block", what, kDiagnosticError, 0);
    }

    bool readString(TypeTreeString& out, const char* what) {
        const size_t available = static_cast<size_t>(end - cursor);
        // The search stops at the end of the block, so an unterminated name fails instead of
        // reading beyond it.
        const void* terminator = std::memchr(cursor, 0, available);
        if (terminator == nullptr) {
            reportTruncated(what);
            return false;
        }
        const size_t length = static_cast<size_t>(static_cast<const uint8_t*>(terminator) - cursor);
        out.assign(reinterpret_cast<const char*>(cursor), length);
        cursor += length + 1;
        return true;
    }

    bool readWord(uint32_t& out, const char* what) {
        if (end - cursor < 4) {
            reportTruncated(what);
            return false;
        }
        // The names before it have any length, so a word may start at an unaligned address and is
        // copied rather than read through a pointer.
        std::memcpy(&out, cursor, 4);
        cursor += 4;
        if (swap) {
            out = byteSwap32(out);
        }
        return true;
    }
    bool readInt(int32_t& out, const char* what) {
        uint32_t word;
        if (!readWord(word, what)) {
            return false;
        }
        out = static_cast<int32_t>(word);
        return true;
    }

    // Reads a node's own values, then recurses for its children. In format 3, type "int" and field
    // "a" take 4 + 2 bytes with their terminators and four words follow, so a leaf is 22 bytes
    // long.
    bool readNode(TypeTreeNode& node, int32_t depth) {
        if (!readString(node.typeName, "type name") || !readString(node.fieldName, "field name")) {
            return false;
        }
        const TypeTreeString& type = node.typeName;
        // Older spellings are replaced while reading, so later comparisons by type name see the
        // current ones. The first letter rules out most other names cheaply.
        if (!type.empty() && (type[0] == 'S' || type[0] == 'U')) {
            if (type == kLegacyTypeNameSInt32) {
                node.typeName = kTypeNameSInt32;
            } else if (type == kLegacyTypeNameUInt32) {
                node.typeName = kTypeNameUInt32;
            }
        }
        if (!readInt(node.byteSize, "byte size")) {
            return false;
        }
        // Format 2 has an extra word before the index, which is read and dropped. Format 3 stores
        // neither index nor meta flags, so the node keeps its fresh values of -1 and 0.
        if (formatVersion == 2) {
            uint32_t ignored;
            if (!readWord(ignored, "index") || !readInt(node.index, "index")) {
                return false;
            }
        } else if (formatVersion != 3) {
            if (!readInt(node.index, "index")) {
                return false;
            }
        }
        if (!readInt(node.isArray, "array flag") || !readInt(node.version, "version")) {
            return false;
        }
        if (formatVersion != 3 && !readWord(node.metaFlags, "meta flags")) {
            return false;
        }
        uint32_t childCount;
        if (!readWord(childCount, "child count")) {
            return false;
        }
        // The root has depth 1, so depth 50 and 5000 children still pass while 51 or 5001 fail.
        // The test comes before the recursion and so bounds its stack use.
        if (depth > kStoredTypeTreeMaxDepth || childCount > kStoredTypeTreeMaxChildren) {
            String detail;
            formatString(detail, "depth %d, %u children at \"%s\"", depth, childCount,
                         node.fieldName.c_str());
            VIREO_REPORT_DETAIL("Stored type tree is too deep or has too many children", detail.c_str(),
                                kDiagnosticError, 0);
            return false;
        }
        // Children are added one by one as they are read, so a count larger than the data allocates
        // nothing beyond what the block holds.
        for (uint32_t i = 0; i < childCount; ++i) {
            TypeTreeNode* child = node.appendFreshChild();
            if (!readNode(*child, depth + 1)) {
                return false;
            }
        }
        return true;
    }
};

} // namespace

bool readStoredTypeTree(TypeTreeNode& root, const uint8_t*& readPointer, const uint8_t* end,
                        int32_t formatVersion, bool swap) {
    if (readPointer == nullptr || end == nullptr || end < readPointer) {
        VIREO_REPORT_ERROR("Stored type tree: no data to read");
        return false;
    }
    StoredTypeTreeReader reader{readPointer, end, formatVersion, swap};
    const bool ok = reader.readNode(root, 1);
    // The pointer also moves on failure, to the value that could not be read or just past the last
    // one that was.
    readPointer = reader.cursor;
    return ok;
}

namespace {

void writeStoredWord(StreamWriter& writer, uint32_t value) {
    if ((writer.flags & kTransferSwapBytes) != 0) {
        value = byteSwap32(value);
    }
    writer.writeValue(value);
}

void writeStoredString(StreamWriter& writer, const TypeTreeString& text) {
    // The stored text ends at its first 0 byte.
    const size_t length = std::strlen(text.c_str());
    // The terminator is written too, because the reader finds the end of the name by it.
    writer.writeRawBytes(text.c_str(), static_cast<uint32_t>(length + 1));
}

void writeStoredNode(const TypeTreeNode& node, StreamWriter& writer, int32_t formatVersion) {
    writeStoredString(writer, node.typeName);
    writeStoredString(writer, node.fieldName);
    writeStoredWord(writer, static_cast<uint32_t>(node.byteSize));
    if (formatVersion == 2) {
        // Fills the word that the reader skips in this format; without it all later values would
        // be read one word early.
        writeStoredWord(writer, 0);
    }
    if (formatVersion != 3) {
        writeStoredWord(writer, static_cast<uint32_t>(node.index));
    }
    writeStoredWord(writer, static_cast<uint32_t>(node.isArray));
    writeStoredWord(writer, static_cast<uint32_t>(node.version));
    if (formatVersion != 3) {
        writeStoredWord(writer, node.metaFlags);
    }
    writeStoredWord(writer, node.childCount);
    for (const TypeTreeNode* child = node.firstChild(); child != nullptr; child = child->nextSibling()) {
        writeStoredNode(*child, writer, formatVersion);
    }
}

} // namespace

void writeStoredTypeTree(const TypeTreeNode& root, StreamWriter& writer, int32_t formatVersion) {
    writeStoredNode(root, writer, formatVersion);
}

} // namespace vireo
