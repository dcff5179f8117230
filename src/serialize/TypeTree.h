#pragma once
// Type trees: the stored layout of a class as one node per field, nested as the fields are nested, in the
// order the class's transfer visits them. The TypeTreeBuilder transfer kind builds the tree of a running
// class by running its transfer; packages store the trees of their classes (readStoredTypeTree,
// writeStoredTypeTree); the converting reader walks a stored tree when it differs from the running one.

#include "core/containers/String.h"
#include "core/memory/MemoryLabel.h"

#include "serialize/PrimitiveTypeNames.h"

#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace vireo {

class Object;
class StreamWriter;

// Node layout flags (metaFlags).
inline constexpr uint32_t kMetaIndexExempt = 0x1000;       // not numbered when the builder has 0x20
inline constexpr uint32_t kMetaAlignAfter = 0x4000;        // the stream is aligned to 4 after this field
inline constexpr uint32_t kMetaContainsAligned = 0x8000;   // contains a field marked kMetaAlignAfter
inline constexpr uint32_t kTypeNodeIsValueType = 0x200000; // the node of a small value-type record

// The builder's transfer flag that leaves kMetaIndexExempt nodes unnumbered.
inline constexpr uint32_t kTypeTreeSkipExemptIndices = 0x20;

// Limits of a stored tree.
inline constexpr int32_t kStoredTypeTreeMaxDepth = 50;
inline constexpr uint32_t kStoredTypeTreeMaxChildren = 5000;

// The names of a node. Node names live with the string label until the core provides strings under the
// type-tree label; the node objects themselves use kMemLabelTypeTree.
using TypeTreeString = String;

class TypeTreeNode {
public:
    // A fresh node: no children, empty names, byteSize -1, index -1, isArray 0, version 1, metaFlags 0,
    // byteOffset -1, no parent and no address.
    TypeTreeNode();
    // Frees the children recursively.
    ~TypeTreeNode();
    // Copies everything, the children deeply (re-pointed to the copy), parent, byteOffset and address
    // included.
    TypeTreeNode(const TypeTreeNode& other);
    TypeTreeNode& operator=(const TypeTreeNode&) = delete;

    // Deep copy of other's children (their parent becomes this node), names, byteSize, index, isArray,
    // version and metaFlags; this node keeps its parent, byteOffset and address. other may not be this
    // node or one of its descendants.
    void assign(const TypeTreeNode& other);

    // Appends a copy of node after the last child and returns it; the caller sets its parent. More than
    // 2147483646 children is a length error.
    TypeTreeNode* appendChild(const TypeTreeNode& node);
    // Appends a fresh child whose parent is this node.
    TypeTreeNode* appendFreshChild();
    // Frees every child.
    void clearChildren();

    TypeTreeNode* firstChild() const { return childHead; }
    TypeTreeNode* lastChild() const { return childTail; }
    TypeTreeNode* nextSibling() const { return next; }
    TypeTreeNode* previousSibling() const { return previous; }
    // The child at position i (walks the list), or null.
    TypeTreeNode* childAt(uint32_t i) const;

    // Nodes live in labelled memory.
    static void* operator new(size_t size);
    static void operator delete(void* block);

    uint32_t childCount = 0;
    TypeTreeNode* parent = nullptr;
    TypeTreeString typeName;
    TypeTreeString fieldName;
    int32_t byteSize = -1;
    int32_t index = -1;
    int32_t isArray = 0;
    int32_t version = 1;
    uint32_t metaFlags = 0;
    int32_t byteOffset = -1;
    uint8_t* address = nullptr;

private:
    void copyChildrenFrom(const TypeTreeNode& other);
    void linkChild(TypeTreeNode* child);

    // The children, a doubly linked list in field order, owned.
    TypeTreeNode* childHead = nullptr;
    TypeTreeNode* childTail = nullptr;
    TypeTreeNode* previous = nullptr;
    TypeTreeNode* next = nullptr;
};

// A tree is its root node.
using TypeTree = TypeTreeNode;

// True when byteSize, fieldName, typeName, version, the kMetaAlignAfter bit and childCount are equal and
// the children are equal pairwise in order. index, isArray, the other flags, byteOffset and address are not
// compared.
bool typeTreesEqual(const TypeTreeNode& a, const TypeTreeNode& b);

// Follows a '.'-separated path of field names from node's children down (node's own name is not part of
// it); null when a component is missing.
const TypeTreeNode* findTypeTreeNodeByPath(const TypeTreeNode& node, const char* path);
TypeTreeNode* findTypeTreeNodeByPath(TypeTreeNode& node, const char* path);

// The type-tree transfer kind.
class TypeTreeBuilder {
public:
    // root is filled by the first node; baseAddress and objectSize delimit the object whose field offsets
    // are recorded (baseAddress may be null).
    TypeTreeBuilder(TypeTreeNode* root, uint32_t flags, const void* baseAddress, uint32_t objectSize);

    // Opens a node under the current one (or fills the root) with byte size 0, the parent's flags less
    // kMetaContainsAligned plus flags, the next index and the field's offset inside the object.
    void beginNode(const char* fieldName, const char* typeName, const void* fieldAddress, uint32_t flags);
    // Closes the current node: its byte size is added to the parent's (-1 when either is -1), and
    // kMetaContainsAligned passes up.
    void endNode();
    void endNodeVariableSize();
    // Opens an array node and adds its 4-byte count child; the caller adds the element node and closes
    // the array node.
    void beginArrayNode(const char* fieldName, const char* typeName, const void* fieldAddress,
                        uint32_t flags);
    void setVersion(int32_t version);
    // Marks the last child of the current node kMetaAlignAfter and the current node kMetaContainsAligned;
    // nothing when it has no child.
    void align();

    // A leaf: beginNode, the byte size, endNode.
    void addLeaf(const char* fieldName, const char* typeName, const void* fieldAddress, int32_t size,
                 uint32_t flags);
    // The data block of the shared raw-block transfer: an array node (fieldName, kTypeNameDataBlock) with
    // its count child and a one-byte element, variable size, then align. The bytes call adds nothing.
    void transferDataBlockSize(uint32_t& count, const char* fieldName, uint32_t flags = 0);
    void transferDataBlockBytes(uint32_t count, void* buffer);

    // The kind interface shared with the stream kinds (StreamReader.h): a primitive is a leaf named by its
    // C++ type (enumerations by their underlying type), of its natural width.
    static constexpr bool kIsReading = false;
    static constexpr bool kIsWriting = false;
    static constexpr bool kSwapsBytes = false;
    template <typename T> void transfer(T& value, const char* fieldName, uint32_t metaFlags = 0) {
        if constexpr (std::is_enum_v<T>) {
            using Underlying = std::underlying_type_t<T>;
            addLeaf(fieldName, primitiveTypeNameOf<Underlying>(), &value, sizeof(Underlying), metaFlags);
        } else {
            addLeaf(fieldName, primitiveTypeNameOf<T>(), &value, static_cast<int32_t>(sizeof(T)), metaFlags);
        }
    }

    uint32_t getFlags() const { return flags; }
    bool hasFlag(uint32_t flag) const { return (flags & flag) != 0; }
    TypeTreeNode* getRoot() const { return root; }
    // The node being filled; null before the first node and after the root closed.
    TypeTreeNode* getCurrent() const { return current; }
    void setCurrentByteSize(int32_t size);
    void addCurrentMetaFlags(uint32_t metaFlags);

private:
    uint32_t flags;
    TypeTreeNode* root;
    TypeTreeNode* current = nullptr;
    const uint8_t* baseAddress;
    uint32_t objectSize;
    int32_t nextIndex = 0;
};

// Resets root to a fresh node and fills it by running the object's type-tree transfer
// (Object::transferTypeTree) with a builder over the object and its class's instance size. A class that
// describes no fields leaves the tree fresh.
void generateTypeTree(Object& object, TypeTreeNode& root, uint32_t flags);

// Reads one stored tree from [readPointer, end) into root (a fresh node). On success readPointer is past
// the tree. A tree deeper than 50 nodes, a node with more than 5000 children, or data that runs past end
// is reported and fails; the children read so far stay attached.
bool readStoredTypeTree(TypeTreeNode& root, const uint8_t*& readPointer, const uint8_t* end,
                        int32_t formatVersion, bool swap);
// Writes the stored form of the tree at the writer's position: the exact inverse of readStoredTypeTree for
// the same format version. With kTransferSwapBytes in the writer's flags the integers are written in the
// opposite byte order.
void writeStoredTypeTree(const TypeTreeNode& root, StreamWriter& writer, int32_t formatVersion);

} // namespace vireo
