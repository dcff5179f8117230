#pragma once
// PackageFile: one opened package. It reads and checks the header and the metadata once (PackageFormat.h),
// keeps the stored type trees, the object table and the references to other packages, and creates and
// reads single stored objects on request: directly with the stream reader of the package's byte order, or
// through the converting reader when the running class's layout differs from the stored type tree.
//
// A PackageFile assigns no instance ids and takes no locks: the resource database owns every PackageFile,
// serializes access to it and tells it the instance id of each object it reads.

#include "core/containers/DynamicArray.h"
#include "core/containers/String.h"
#include "core/containers/TreeMap.h"
#include "core/objects/ClassRegistry.h"
#include "resources/PackageFormat.h"
#include "serialize/PagedStream.h"
#include "serialize/TransferFlags.h"
#include "serialize/TypeTree.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace vireo {

class Object;
class PagedInput;
struct ResourceSideData;

// Transfer flags the reader sets on the objects it reads (besides the package's open flags).
inline constexpr uint32_t kPackageTransferBuildingCurrentTree = 0x2000; // while building a class's tree
inline constexpr uint32_t kPackageTransferReadOnWorker = 0x800000;      // creation mode kCreateForLoad
// Objects of built-in packages get these flag-word bits (all four inherited flags).
inline constexpr uint32_t kPackageBuiltinObjectFlags = 0x78000;
// Memory-backed packages are read in pages of this size; their blocks must be this long (the last may be
// shorter).
inline constexpr uint32_t kPackageMemoryPageSize = 102400;
// Objects read from packages are allocated under this label.
inline constexpr MemoryLabel kMemLabelPackageObject = kMemLabelObject;
// The class whose objects keep their stored layout when the version text asks for it
// (kPackageTransferMeshAsStored).
inline constexpr int32_t kPackageMeshClassId = 43;
inline constexpr int32_t kPackageScriptComponentClassId = 114;
// The destroyed mark of a table entry: set in the stored table (the package itself says never to load the
// object, which only damage does) or by markObjectDestroyed (the program destroyed the loaded object). Any
// stored nonzero mark reads as the first.
inline constexpr int16_t kPackageEntryDestroyedInStore = 1;
inline constexpr int16_t kPackageEntryDestroyedAtRunTime = 2;

// The stored type tree of one type id and, built on first need, the tree of the running class.
struct PackageTypeEntry {
    std::unique_ptr<TypeTree> stored;
    std::unique_ptr<TypeTree> current;
    // Both trees present and equal (typeTreesEqual).
    bool identical = false;

    // Each replaces (and frees) the previous tree and recomputes identical.
    void setStored(TypeTree* tree);
    void setCurrent(TypeTree* tree);
};

// The references to other packages, in blocks of 1024 records that never move once allocated (a record
// stays where it is while more are appended); the block table grows by doubling.
class PackageExternalList {
public:
    static constexpr size_t kRecordsPerBlock = 1024;

    PackageExternalList() = default;
    ~PackageExternalList();
    PackageExternalList(const PackageExternalList&) = delete;
    PackageExternalList& operator=(const PackageExternalList&) = delete;

    size_t size() const { return count; }
    bool empty() const { return count == 0; }
    PackageExternal& operator[](size_t i) { return blocks[i / kRecordsPerBlock][i % kRecordsPerBlock]; }
    const PackageExternal& operator[](size_t i) const {
        return blocks[i / kRecordsPerBlock][i % kRecordsPerBlock];
    }
    // A new empty record at the end.
    PackageExternal& append();
    void clear();

private:
    DynamicArray<PackageExternal*> blocks;
    size_t count = 0;
};

class PackageFile {
public:
    // An empty package: no source, start 0, targetPlatform -2.
    PackageFile();
    // Deletes the source, the side-data records, the externals, the object table and the type entries.
    ~PackageFile();
    PackageFile(const PackageFile&) = delete;
    PackageFile& operator=(const PackageFile&) = delete;

    // Opens path through the page cache (pages of pageSize bytes, cachedPages of them kept), takes over the
    // three side-data records (any may be null), sets the transfer flags to openFlags plus
    // kPackageTransferOpened, presets the byte order from kTransferSwapBytes and reads the header. False
    // when the package cannot be read; the owner then deletes this object.
    bool openFile(const String& path, ResourceSideData* const side[3], uint32_t pageSize,
                  uint32_t cachedPages, uint32_t openFlags, uint32_t packageStart);
    // The same over memory blocks of kPackageMemoryPageSize bytes (not owned: they must outlive the
    // package); name is the text reports give for the source.
    bool openMemory(const uint8_t* const* blocks, uint32_t totalSize, uint32_t packageStart,
                    uint32_t openFlags, const String& name);

    // Applies the acceptance rules to the header (refusals are not reported) and parses the metadata
    // (failures are reported, naming the source).
    bool readHeader();
    // The parse of a metadata block in little-endian and in big-endian order.
    bool parseMetadata(const uint8_t* data, uint32_t length, const PackageLayout& layout);
    bool parseMetadataSwapped(const uint8_t* data, uint32_t length, const PackageLayout& layout);

    // Reads the stored object localId. Without an object (null) one is created from the entry's class with
    // instanceId and creationMode and handed back through object. An absent or destroyed entry leaves
    // everything untouched. storedTree receives the stored tree of the object's type (null without one) and
    // convertedRead whether the class's tree was compared with it. A read that consumes another number of
    // bytes than stored is reported; the object keeps what was read.
    void readObject(int32_t localId, int32_t instanceId, ObjectCreationMode creationMode, bool persistent,
                    const TypeTree*& storedTree, bool& convertedRead, Object*& object);

    // Sets the entry's destroyed mark (true); an unknown localId gets a destroyed entry of its own at its
    // sorted place (false). Either way the object is never read again.
    bool markObjectDestroyed(int32_t localId);
    // Appends an external reference (its file id is the new count).
    void addExternal(const PackageExternal& record);

    // The entry of localId (binary search over the table), or null.
    const PackageObjectEntry* findObject(int32_t localId) const;
    // An entry exists and is not destroyed.
    bool hasObject(int32_t localId) const;
    // The stored class id of an entry (0 when there is none).
    int16_t classIdOf(int32_t localId) const;
    // Appends, in table order, the local ids of entries that are not destroyed and whose class is
    // registered with a factory. Every other entry is reported (one error each, naming the entry and why it
    // is not loaded), except those destroyed at run time.
    void listLoadableObjects(DynamicArray<int32_t>& out) const;
    // Why the entry of localId cannot be loaded, as the end of a sentence about it ("is marked destroyed in
    // its package's table", ...); empty when it can be, or when the program destroyed it (not damage).
    String describeUnloadableEntry(int32_t localId) const;
    // The same for an entry of the table (as findObject answers it).
    String describeUnloadableEntry(const PackageObjectEntry& entry) const;
    // The local id of the last entry; 0 for an empty table.
    int32_t highestLocalId() const;
    // Between the two (they nest), an object read straight from the stream leaves the page it ended on
    // mapped for the next one, which mostly starts there; the outermost end releases it.
    void beginSequentialReads();
    void endSequentialReads();

    // Fields.
    uint32_t start = 0;
    TreeMap<int32_t, PackageTypeEntry> types;
    DynamicArray<PackageObjectEntry> objects;
    bool bigEndian = false;
    bool hasDestroyedMarks = false;
    bool memoryBacked = false;
    bool openedExplicitly = false;
    uint32_t transferFlags = 0;
    int32_t targetPlatform = kTargetPlatformRunning;
    PackageExternalList externals;
    // Owned.
    PagedInput* source = nullptr;
    ResourceSideData* sideData[3] = {nullptr, nullptr, nullptr};
    // The acceptance rules' answer to the header of the last open, for the opener's report.
    PackageHeaderStatus headerStatus = PackageHeaderStatus::kAccepted;
    // What the metadata said, kept for reports and tests.
    uint32_t formatVersion = 0;
    String versionText;

private:
    // The table index findObject found last (any value: it is checked before use).
    mutable size_t lastFoundEntry = static_cast<size_t>(-1);
    // The source positions where objects of at least kFileDirectReadBytes start, ascending, made on the
    // first read after the table was parsed. Such an object is mostly one bulk block, which the source
    // reads straight into its destination: reading ahead stops before it.
    DynamicArray<uint32_t> largeObjectStarts;
    bool largeObjectStartsKnown = false;
    // The index of the start nextLargeObjectStart answered last (any value: it is checked before use).
    size_t nextLargeObject = 0;

    // The page the last direct read ended on, while sequential reads last.
    KeptReadPage keptPage;
    int sequentialReads = 0;
    // A direct read has taken keptPage over: reads nested in it map their pages themselves.
    bool keptPageInUse = false;

    // The first start of a large object after position, or kPagedInputNoReadAheadLimit.
    uint32_t nextLargeObjectStart(uint32_t position);

    bool parseMetadataInOrder(const uint8_t* data, uint32_t length, const PackageLayout& layout,
                              bool swapped);
    void readConverting(Object& object, const PackageObjectEntry& entry, const TypeTree* stored,
                        uint32_t flags);
    void readDirect(Object& object, const PackageObjectEntry& entry, uint32_t flags);
    // The object's stored fields, directly or through the stored type tree; false, after a report, when the
    // read raised an exception (the object is then half read).
    bool readObjectFields(Object& object, const PackageObjectEntry& entry, PackageTypeEntry* type,
                          uint32_t flags, bool& convertedRead);
    // After a failed read: an object made for the read is deleted (object becomes null), one that was
    // given is reset to its defaults.
    void dropFailedRead(Object*& object, bool createdHere);
    // A direct read's cursor over [first, first + size), on the kept page when keepPage; the close keeps
    // the page it ends on the same way.
    void openDirectCursor(StreamReadCursor& cursor, uint32_t first, uint32_t size, bool keepPage);
    uint32_t closeDirectCursor(StreamReadCursor& cursor, bool keepPage);
    void reportSizeMismatch(const Object& object, const PackageObjectEntry& entry, uint64_t consumed) const;
    String describeSource() const;
};

} // namespace vireo
