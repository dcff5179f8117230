#pragma once
// The converting reader: the transfer kind that reads an object whose stored type tree differs from the
// running class's layout. It walks the stored tree alongside the class's transfer: each field the transfer
// asks for by name and type name is looked for among the stored node's remaining children (then under the
// field's old names), the stored data of the fields passed over is skipped, and the answer says whether the
// field was found with the same type, found with another type (a registered type converter then reads it,
// TypeConverters.h), or is missing (the destination keeps its value).
//
// The pattern of every leaf transfer:
//   TypeConverterFn converter;
//   int32_t r = reader.beginField(name, typeName, &converter, false);
//   r == 0: nothing stored, leave the value;  r >= 1: reader.readUInt32Field(&value) (or the matching
//   leaf);  r == -1: if (converter) converter(&value, reader);  then reader.endField() whenever r != 0.
// A structure field is begun the same way and its own converting transfer reads its children before
// endField. Arrays: beginArray gives the stored count (checked against the bytes present), then the element
// field (kArrayElementName) is begun once: when it answers 2 every element is read at its fixed stride
// (setCurrentDataPosition) before endField; otherwise that first begin is element 0 (every begin of an
// element takes the next element index of the innermost open array), and each further element is begun,
// read and closed in turn; then endArray.
//
// Stored data is outside input: positions that leave the object's range, counts the bytes cannot hold and
// malformed stored trees are reported once per reader, after which every leaf reads zeros.

#include "core/containers/DynamicArray.h"
#include "core/containers/TreeMap.h"
#include "serialize/PagedStream.h"
#include "serialize/PrimitiveTypeNames.h"
#include "serialize/TransferFlags.h"

#include <cstdint>
#include <cstring>
#include <string_view>
#include <type_traits>
#include <utility>

namespace vireo {

class ConvertingReader;
class TypeTreeNode;

// Reads the stored field the reader stands on (its current frame) and writes it to destination in the
// wanted type. The primitive converters always answer true.
using TypeConverterFn = bool (*)(void* destination, ConvertingReader& reader);

// The set of old names of one field. Members are compared byte-wise.
using OldFieldNameSet = TreeSet<std::string_view>;

// Old field names by (class name, current field name). Class and current names are kept as the caller's
// pointers (string literals in practice); old names are copied when copyNames is set.
class OldFieldNameTable {
public:
    explicit OldFieldNameTable(bool copyNames);
    ~OldFieldNameTable();
    OldFieldNameTable(const OldFieldNameTable&) = delete;
    OldFieldNameTable& operator=(const OldFieldNameTable&) = delete;

    void add(const char* className, const char* oldName, const char* currentName);
    // The set for the key, or null.
    const OldFieldNameSet* find(const char* className, const char* currentName) const;
    bool copiesNames() const { return copyNames; }

private:
    using Key = std::pair<std::string_view, std::string_view>;
    TreeMap<Key, OldFieldNameSet> entries;
    // The copies of old names when copyNames is set, freed with the table.
    DynamicArray<char*> copies;
    bool copyNames;
};

// The process-wide old-name table (it does not copy names). registerRenamedField creates it when
// createOldFieldNameTable has not run yet.
void createOldFieldNameTable();
void destroyOldFieldNameTable();
OldFieldNameTable* getOldFieldNameTable();
// Adds oldName to the process-wide set of (className, currentName).
void registerRenamedField(const char* className, const char* oldName, const char* currentName);
// The set of (className, currentName) in table; null for a null table or an absent key.
const OldFieldNameSet* lookupRenamedFields(const OldFieldNameTable* table, const char* className,
                                           const char* currentName);

// One open field.
struct ReadFrame {
    const TypeTreeNode* node = nullptr;
    // The type name the reading code asked for (the caller's pointer, kept while the field is open): the
    // class whose old names apply to the node's children.
    const char* typeName = nullptr;
    // Absolute position of the field's data.
    uint32_t dataPos = 0;
    // The version the reading code declared (1 until set).
    int32_t declaredVersion = 1;
    // Absolute position of the data of nextChild, and the child where the next search starts.
    uint32_t childPos = 0;
    const TypeTreeNode* nextChild = nullptr;
};

// One open array.
struct ArrayFrame {
    int32_t nextIndex = 0;
    uint32_t cachedPos = static_cast<uint32_t>(-1);
    int32_t cachedIndex = 2147483647;
};

// Results of beginField.
inline constexpr int32_t kFieldMissing = 0;
inline constexpr int32_t kFieldVariableSize = 1;
inline constexpr int32_t kFieldFixedSize = 2;
inline constexpr int32_t kFieldOtherType = -1;

class ConvertingReader {
public:
    static constexpr bool kIsReading = true;
    static constexpr bool kIsWriting = false;
    static constexpr bool kSwapsBytes = false;

    // Flags 0, a default cursor, empty stacks.
    ConvertingReader();
    // Releases the stacks; the cursor must have been closed by whoever opened it.
    ~ConvertingReader();
    ConvertingReader(const ConvertingReader&) = delete;
    ConvertingReader& operator=(const ConvertingReader&) = delete;

    // Sets the stored tree (not owned), the object's byte range and the transfer flags; clears fieldWasRead,
    // oldFieldNames and the failure state. Returns the cursor, which the caller then opens over
    // [objectStart, objectStart + objectSize) of the source.
    StreamReadCursor& initialize(const TypeTreeNode* storedRoot, uint32_t objectStart, uint32_t objectSize,
                                 uint32_t flags);
    // Prepares this reader to read the parent's current field as its whole object and opens the cursor over
    // that range of the parent's source. A parent whose data has failed passes its failure on (zeros, no
    // further report).
    void initSubReader(const ConvertingReader& parent);
    // Frees the storage of both stacks.
    void releaseStacks();

    // Field access. Returns kFieldMissing (nothing pushed), kFieldVariableSize, kFieldFixedSize or
    // kFieldOtherType (converterOut, when given, receives the converter registered for (stored type,
    // typeName), or null). Every non-zero result pushes a frame that endField pops. With ignoreType the type
    // names are not compared. At the root only the field name is compared (a mismatch is reported) and the
    // answer is 1.
    int32_t beginField(const char* fieldName, const char* typeName, TypeConverterFn* converterOut = nullptr,
                       bool ignoreType = false);
    void endField();
    // The opening step of a complex field's converting read: true when the field is stored with the same
    // type (the caller reads its members and calls endField); a field of another type is handed to its
    // converter with target and closed here; an absent field gives false and leaves target unchanged.
    bool beginFieldOrConvert(void* target, const char* fieldName, const char* typeName);
    // Replaces the current frame's type name (for code that learns the field's real class late).
    void setCurrentTypeName(const char* typeName);
    // Advances position past one stored field; the array counts it meets are read through cursor.
    uint32_t skipFieldData(const TypeTreeNode& node, StreamReadCursor& cursor, uint32_t position, bool swap);

    // Arrays. beginArray answers false when the array is absent (count unchanged); when found, it pushes an
    // array frame and count holds the stored element count: 0 after a report when the count is negative or
    // the bytes present cannot hold that many elements; unchanged when the count child is absent or of
    // another type without a converter. A mismatched type name of the array node is accepted.
    bool beginArray(const char* fieldName, const char* typeName, int32_t* countOut);
    void endArray();
    // The count of the data-block array of that name (0 when it or its count child is absent, or after a
    // report when the bytes present cannot hold it); the cursor then stands right after the stored count.
    void readArraySize(uint32_t* countOut, const char* fieldName);
    // Reads count bytes at the cursor when count and buffer are both non-zero.
    void readRawBytes(uint32_t count, void* buffer);

    // Versions; the stored version is the current frame node's version.
    void setVersion(int32_t version);
    bool isCurrentVersion() const;
    bool isVersion(int32_t version) const;
    bool isVersionAtMost(int32_t version) const;

    // Leaves: read the value at the current frame's data position (the in-page fast path, else through the
    // cursor's readBytes), swapped as a whole when kTransferSwapBytes is set.
    void readUInt8Field(uint8_t* target) { readFieldBytes<1>(target); }
    void readUInt16Field(uint16_t* target) { readFieldBytes<2>(target); }
    void readUInt32Field(uint32_t* target) { readFieldBytes<4>(target); }
    void readUInt64Field(uint64_t* target) { readFieldBytes<8>(target); }
    void readFloatField(float* target) { readFieldBytes<4>(target); }
    void readDoubleField(double* target) { readFieldBytes<8>(target); }
    // Reads any 1-, 2-, 4- or 8-byte value at the current frame's data position.
    template <size_t N> void readFieldBytes(void* target);

    // Leaf transfers by name: beginField, read or convert, endField; an absent field leaves the target.
    void transferUInt8(uint8_t* target, const char* fieldName, const char* typeName = kTypeNameUInt8);
    void transferInt16(int16_t* target, const char* fieldName);
    void transferUInt32(uint32_t* target, const char* fieldName);
    void transferInt32(int32_t* target, const char* fieldName);
    void transferFloat(float* target, const char* fieldName);

    // The interface shared with the other kinds (StreamReader.h): a primitive by name and its C++ type
    // (enumerations by their underlying type). A stored boolean byte other than 0 reads as true.
    template <typename T> void transfer(T& value, const char* fieldName, uint32_t metaFlags = 0);
    // Alignment is part of the stored tree (kMetaAlignAfter): nothing to do while reading by name.
    void align() {}
    // The shared raw data block: readArraySize, then readRawBytes.
    void transferDataBlockSize(uint32_t& count, const char* fieldName, uint32_t metaFlags = 0) {
        (void)metaFlags;
        readArraySize(&count, fieldName);
    }
    void transferDataBlockBytes(uint32_t count, void* buffer) { readRawBytes(count, buffer); }

    uint32_t getFlags() const { return flags; }
    bool hasFlag(uint32_t flag) const { return (flags & flag) != 0; }
    bool swapsBytes() const { return (flags & kTransferSwapBytes) != 0; }
    // Whether the last field begun was found (set by endField, cleared by beginField).
    bool wasFieldRead() const { return fieldWasRead != 0; }
    // Whether the stored data has failed (a range violation of the cursor or a malformed tree or count).
    bool hasFailed() const { return dataFailed != 0 || cursor.hasFailed(); }

    // The current frame's stored node, data position and stored byte size (-1 for variable size). A transfer
    // that got kFieldFixedSize for an array element reads element k by setting the data position to the
    // first element's position plus k times the byte size (beginArray has checked that the count fits).
    const TypeTreeNode* getCurrentNode() const { return currentFrame ? currentFrame->node : nullptr; }
    uint32_t getCurrentDataPosition() const { return currentFrame ? currentFrame->dataPos : objectStart; }
    int32_t getCurrentByteSize() const;
    // Positions past 0xFFFFFFFF are clamped (and then fail to read).
    void setCurrentDataPosition(uint64_t position);
    // Number of open fields.
    size_t getDepth() const { return frames.size(); }

    // Fields.
    uint32_t flags = 0;
    StreamReadCursor cursor;
    uint32_t objectStart = 0;
    uint32_t objectSize = 0;
    const TypeTreeNode* storedRoot = nullptr;
    ReadFrame* currentFrame = nullptr;
    ArrayFrame* currentArray = nullptr;
    DynamicArray<ReadFrame> frames;
    DynamicArray<ArrayFrame> arrays;
    uint8_t fieldWasRead = 0;
    // Consulted before the process-wide table; readers start without one.
    const OldFieldNameTable* oldFieldNames = nullptr;
    // Set by the first malformed tree or count; the report has been made.
    uint8_t dataFailed = 0;

private:
    // Places the cursor at the current frame's data position (directly inside the mapped page, else through
    // seek); false when the stored data has failed and the read must deliver zeros.
    bool positionAtCurrentField();
    // Reports once (unless the data has failed already) and makes every later leaf read zeros.
    void failStoredData(const char* message, const char* name, int line);
    uint32_t skipElements(const TypeTreeNode& element, StreamReadCursor& cursor, uint32_t position,
                          uint64_t count, bool swap);
    uint32_t readStoredCount(StreamReadCursor& cursor, uint32_t position, bool swap);
    // Checks count elements of element from position on against the bytes left in the object; reports and
    // gives 0 when they cannot be there.
    uint32_t checkedCount(int64_t count, const TypeTreeNode* element, uint32_t position, const char* name);
    void pushFrame(const TypeTreeNode* node, const char* typeName, uint32_t position);
};

template <size_t N> inline void ConvertingReader::readFieldBytes(void* target) {
    static_assert(N == 1 || N == 2 || N == 4 || N == 8, "stream values are 1, 2, 4 or 8 bytes");
    if (!positionAtCurrentField()) {
        std::memset(target, 0, N);
        return;
    }
    cursor.readInline<N>(target);
    if constexpr (N == 2) {
        if ((flags & kTransferSwapBytes) != 0) {
            uint16_t v;
            std::memcpy(&v, target, 2);
            v = __builtin_bswap16(v);
            std::memcpy(target, &v, 2);
        }
    } else if constexpr (N == 4) {
        if ((flags & kTransferSwapBytes) != 0) {
            uint32_t v;
            std::memcpy(&v, target, 4);
            v = __builtin_bswap32(v);
            std::memcpy(target, &v, 4);
        }
    } else if constexpr (N == 8) {
        if ((flags & kTransferSwapBytes) != 0) {
            uint64_t v;
            std::memcpy(&v, target, 8);
            v = __builtin_bswap64(v);
            std::memcpy(target, &v, 8);
        }
    }
}

template <typename T>
inline void ConvertingReader::transfer(T& value, const char* fieldName, uint32_t metaFlags) {
    (void)metaFlags;
    if constexpr (std::is_enum_v<T>) {
        using Underlying = std::underlying_type_t<T>;
        Underlying raw = static_cast<Underlying>(value);
        transfer(raw, fieldName, 0);
        value = static_cast<T>(raw);
    } else {
        static_assert(std::is_arithmetic_v<T>, "primitives only");
        TypeConverterFn converter = nullptr;
        const int32_t found = beginField(fieldName, primitiveTypeNameOf<T>(), &converter, false);
        if (found == kFieldMissing) {
            return;
        }
        if (found > 0) {
            if constexpr (std::is_same_v<T, bool>) {
                uint8_t byte = 0;
                readFieldBytes<1>(&byte);
                value = byte != 0;
            } else {
                readFieldBytes<sizeof(T)>(&value);
            }
        } else if (converter != nullptr) {
            if constexpr (std::is_same_v<T, bool>) {
                // Converters write the stored byte; only 0 and 1 are valid booleans.
                uint8_t byte = value ? 1 : 0;
                converter(&byte, *this);
                value = byte != 0;
            } else {
                converter(&value, *this);
            }
        }
        endField();
    }
}

} // namespace vireo
