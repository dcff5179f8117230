/*
 * Opens a package from a file or from memory blocks, turns its metadata into lookup tables, and
 * then creates and fills stored objects one at a time. Both open calls end in readHeader, which
 * loads the metadata block and passes it to the parse that fills the type trees, the object table
 * and the externals. readObject finds the entry, creates the object if none was given, compares
 * the stored and running type trees, and reads the bytes directly or through the converting
 * reader. The object table must stay sorted by local id, because lookups and insertions search it
 * in halves. Even const lookups update remembered positions, so calls from several threads must be
 * serialized.
 */
#include "resources/PackageReader.h"

#include "core/log/Log.h"
#include "core/memory/MemoryManager.h"
#include "core/objects/ClassRegistry.h"
#include "core/objects/Object.h"
#include "core/strings/StringUtilities.h"
#include "serialize/ConvertingReader.h"
#include "serialize/PagedSources.h"
#include "serialize/StreamReader.h"
#include "serialize/TransferFlags.h"

#include <algorithm>
#include <exception>
#include <new>
#include <utility>

namespace vireo {

namespace {

// The externals' blocks and the metadata buffer live under these labels.
constexpr MemoryLabel kPackageReaderExternalsLabel = kMemLabelDefault;

// A memory block list that names itself after the package it holds, for reports.
class PackageReaderNamedBlockList : public BlockListPagedInput {
public:
    // The page size is fixed here, so the blocks handed in must be cut to kPackageMemoryPageSize.
    PackageReaderNamedBlockList(const uint8_t* const* blockList, uint32_t total, const String& sourceName)
        : BlockListPagedInput(blockList, total, kPackageMemoryPageSize), name(sourceName) {}
    void describe(String& out) const override { out = name; }

private:
    String name;
};

// nextLargeObjectStart steps this many entries from its last answer before it searches.
constexpr int kPackageReaderLargeObjectSteps = 4;

// Closes a read's cursor when the read ends by an exception instead of its own close, so that the page it
// holds goes back to the package's source (readObject reports the failure).
class PackageReaderCursorGuard {
public:
    explicit PackageReaderCursorGuard(StreamReadCursor& guarded) : cursor(guarded) {}
    ~PackageReaderCursorGuard() {
        if (!closed) {
            cursor.close();
        }
    }
    // Not copyable: a second guard on the same cursor would close it twice.
    PackageReaderCursorGuard(const PackageReaderCursorGuard&) = delete;
    PackageReaderCursorGuard& operator=(const PackageReaderCursorGuard&) = delete;
    // The read closed the cursor itself.
    void markClosed() { closed = true; }

private:
    // Held by reference, so the guard must be declared after the reader that owns the cursor; it
    // is then destroyed first, while the cursor still exists.
    StreamReadCursor& cursor;
    bool closed = false;
};

// The order std::lower_bound searches by. It is valid only while the table ascends by localId.
bool packageReaderEntryBefore(const PackageObjectEntry& entry, int32_t localId) {
    return entry.localId < localId;
}

} // namespace

// ---- PackageTypeEntry -----------------------------------------------------------------------------------

void PackageTypeEntry::setStored(TypeTree* tree) {
    // Takes ownership of tree. The comparison has to follow the reset, and both setters repeat it,
    // so identical is right whichever tree arrives first; with either tree missing it is false.
    stored.reset(tree);
    identical = stored != nullptr && current != nullptr && typeTreesEqual(*stored, *current);
}

void PackageTypeEntry::setCurrent(TypeTree* tree) {
    current.reset(tree);
    identical = stored != nullptr && current != nullptr && typeTreesEqual(*stored, *current);
}

// ---- PackageExternalList --------------------------------------------------------------------------------

PackageExternalList::~PackageExternalList() {
    clear();
}

// The running count gives both the block and the slot: with 2500 records, the next one goes to
// block 2, slot 452 (2500 - 2 * 1024). References returned earlier stay valid, because growth adds
// a block and moves no record.
PackageExternal& PackageExternalList::append() {
    const size_t block = count / kRecordsPerBlock;
    // True when the existing blocks are all full, which includes the first append to an empty
    // list. The storage is raw; records are constructed in it one by one.
    if (block == blocks.size()) {
        void* storage = allocateLabeled(sizeof(PackageExternal) * kRecordsPerBlock, alignof(PackageExternal),
                                        kPackageReaderExternalsLabel, kAllocNoFlags, __FILE__, __LINE__);
        if (storage == nullptr) {
            throw std::bad_alloc();
        }
        blocks.pushBack(static_cast<PackageExternal*>(storage));
    }
    PackageExternal* record = new (blocks[block] + count % kRecordsPerBlock) PackageExternal();
    // Counted after the construction, so clear never destroys a slot whose constructor did not
    // finish.
    ++count;
    return *record;
}

// Records were built by placement new in raw storage, so their destructors are run by hand. That
// must come before the blocks are freed, and count must still hold the old value for the loop. The
// list can be appended to again afterwards.
void PackageExternalList::clear() {
    for (size_t i = 0; i < count; ++i) {
        (*this)[i].~PackageExternal();
    }
    for (PackageExternal* block : blocks) {
        freeLabeled(block, kPackageReaderExternalsLabel);
    }
    blocks.freeStorage();
    count = 0;
}

// ---- PackageFile: opening -------------------------------------------------------------------------------

PackageFile::PackageFile() = default;

PackageFile::~PackageFile() {
    // The kept page belongs to the source, so it is given back before the source is deleted.
    StreamReadCursor::releaseKeptPage(keptPage);
    VIREO_DELETE(source, kMemLabelPageCache);
    source = nullptr;
    for (ResourceSideData*& side : sideData) {
        VIREO_DELETE(side, kMemLabelPageCache);
        side = nullptr;
    }
}

// The side-data records are taken over before the header is read, so they are freed by the
// destructor even when the open returns false.
bool PackageFile::openFile(const String& path, ResourceSideData* const side[3], uint32_t pageSize,
                           uint32_t cachedPages, uint32_t openFlags, uint32_t packageStart) {
    source = VIREO_NEW(FilePagedInput, kMemLabelPageCache, path, pageSize, cachedPages);
    for (int i = 0; i < 3; ++i) {
        sideData[i] = side != nullptr ? side[i] : nullptr;
    }
    start = packageStart;
    transferFlags = openFlags | kPackageTransferOpened;
    // A preset only: readHeader replaces it with the byte order found in an accepted header.
    bigEndian = (openFlags & kTransferSwapBytes) != 0;
    return readHeader();
}

bool PackageFile::openMemory(const uint8_t* const* blocks, uint32_t totalSize, uint32_t packageStart,
                             uint32_t openFlags, const String& name) {
    source = VIREO_NEW(PackageReaderNamedBlockList, kMemLabelPageCache, blocks, totalSize, name);
    // Side data stays null on this path; a package in memory is opened without any.
    memoryBacked = true;
    start = packageStart;
    transferFlags = openFlags | kPackageTransferOpened;
    bigEndian = (openFlags & kTransferSwapBytes) != 0;
    return readHeader();
}

// Gives an empty text when there is no source, so reports can call it at any time.
String PackageFile::describeSource() const {
    String name;
    if (source != nullptr) {
        source->describe(name);
    }
    return name;
}

// Runs in three stages: check the layout, load the whole metadata block into a temporary buffer,
// parse it in the header's byte order. A false result with headerStatus still kAccepted means that
// a later stage failed, not the header rules.
bool PackageFile::readHeader() {
    if (source == nullptr) {
        return false;
    }
    PackageLayout layout;
    headerStatus = readPackageLayout(*source, start, layout);
    if (headerStatus != PackageHeaderStatus::kAccepted) {
        return false;
    }
    formatVersion = layout.formatVersion;
    bigEndian = layout.bigEndian;
    // The block was checked against the source's size by the acceptance rules; check once more in 64 bits
    // before anything is allocated for it.
    const uint64_t blockStart = static_cast<uint64_t>(start) + layout.metadataOffset;
    // The sum is formed in 64 bits because a 32-bit one could wrap: a start of 4294967000 plus an
    // offset of 1000 would come out as 704 and pass the test.
    if (blockStart + layout.metadataLength > source->totalSize()) {
        return false;
    }
    uint8_t* buffer = nullptr;
    if (layout.metadataLength > 0) {
        buffer = static_cast<uint8_t*>(
            allocateLabeled(layout.metadataLength, 16, kMemLabelTemp, kAllocMayFail, __FILE__, __LINE__));
        // kAllocMayFail makes a failed allocation come back as null, so an oversized block ends
        // this open with a report.
        if (buffer == nullptr) {
            String message;
            formatString(message, "Package '%s': no memory for its %u-byte metadata block",
                         describeSource().c_str(), layout.metadataLength);
            VIREO_REPORT_ERROR(message.c_str());
            return false;
        }
        source->readDirect(buffer, static_cast<uint32_t>(blockStart), layout.metadataLength);
    }
    // The parse reports every failure itself, naming the source.
    const bool parsed = layout.bigEndian ? parseMetadataSwapped(buffer, layout.metadataLength, layout)
                                         : parseMetadata(buffer, layout.metadataLength, layout);
    // Freed whether or not the parse succeeded, so nothing the parse keeps may point into this
    // buffer.
    freeLabeled(buffer, kMemLabelTemp);
    return parsed;
}

bool PackageFile::parseMetadata(const uint8_t* data, uint32_t length, const PackageLayout& layout) {
    return parseMetadataInOrder(data, length, layout, false);
}

bool PackageFile::parseMetadataSwapped(const uint8_t* data, uint32_t length, const PackageLayout& layout) {
    return parseMetadataInOrder(data, length, layout, true);
}

bool PackageFile::parseMetadataInOrder(const uint8_t* data, uint32_t length, const PackageLayout& layout,
                                       bool swapped) {
    // The layout is copied so that the byte order follows the function that was called, whatever
    // the layout itself says.
    PackageLayout ordered = layout;
    ordered.bigEndian = swapped;
    PackageMetadata metadata;
    const String sourceName = describeSource();
    // The parse fills a local PackageMetadata, and the tables are replaced only after it succeeds.
    // A failed parse therefore leaves types, objects and externals as they were.
    if (!parsePackageMetadata(data, length, ordered, transferFlags, sourceName.c_str(), metadata)) {
        return false;
    }
    formatVersion = layout.formatVersion;
    versionText = metadata.versionText;
    targetPlatform = metadata.targetPlatform;
    // Added to the open flags, not assigned, so both sets reach the later reads.
    transferFlags |= metadata.transferFlags;
    types.clear();
    for (PackageTypeRecord& record : metadata.types) {
        // A type id stored twice keeps its last tree.
        types[record.typeId].setStored(record.tree.release());
    }
    // The swap takes over the table without copying it; the previous one is dropped together with
    // metadata.
    objects.swap(metadata.objects);
    for (PackageObjectEntry& entry : objects) {
        // A stored mark of 2 would otherwise look like kPackageEntryDestroyedAtRunTime, and
        // describeUnloadableEntry would stay silent about it. Folding all nonzero stored marks to
        // 1 keeps the two causes apart.
        if (entry.destroyed != 0) {
            entry.destroyed = kPackageEntryDestroyedInStore;
        }
    }
    // The large-object positions were taken from the old table, so the next read has to collect
    // them again.
    largeObjectStartsKnown = false;
    externals.clear();
    for (PackageExternal& external : metadata.externals) {
        externals.append() = std::move(external);
    }
    return true;
}

// ---- PackageFile: the object table ----------------------------------------------------------------------

const PackageObjectEntry* PackageFile::findObject(int32_t localId) const {
    // Whole-package loads ask for the entries in table order: the one after the last found comes first.
    const size_t next = lastFoundEntry + 1;
    // The initial lastFoundEntry of -1 wraps to 0 here, so the first lookup tries the first entry.
    // A remembered index that went stale through an insertion does no harm, since the bounds and
    // the id are both checked.
    if (next < objects.size() && objects[next].localId == localId) {
        lastFoundEntry = next;
        return &objects[next];
    }
    const PackageObjectEntry* found =
        std::lower_bound(objects.begin(), objects.end(), localId, packageReaderEntryBefore);
    // lower_bound gives the first entry whose id is not below localId, so the id must still be
    // compared: in a table of 1, 4, 9, asking for 6 lands on 9.
    if (found == objects.end() || found->localId != localId) {
        return nullptr;
    }
    lastFoundEntry = static_cast<size_t>(found - objects.begin());
    return found;
}

bool PackageFile::hasObject(int32_t localId) const {
    const PackageObjectEntry* entry = findObject(localId);
    return entry != nullptr && entry->destroyed == 0;
}

// A destroyed entry still answers with its class id; call hasObject to learn whether it can be
// read.
int16_t PackageFile::classIdOf(int32_t localId) const {
    const PackageObjectEntry* entry = findObject(localId);
    return entry != nullptr ? entry->classId : 0;
}

String PackageFile::describeUnloadableEntry(const PackageObjectEntry& entry) const {
    String why;
    // Tested before the general mark check, because this cause must give an empty text: the
    // program destroyed the object itself and nothing is to be reported.
    if (entry.destroyed == kPackageEntryDestroyedAtRunTime) {
        return why;
    }
    if (entry.destroyed != 0) {
        why = "is marked destroyed in its package's table";
        return why;
    }
    const ClassRecord* record = findClassRecord(entry.classId);
    if (record == nullptr) {
        formatString(why, "has the class id %d, which is no class this program knows",
                     static_cast<int>(entry.classId));
    } else if (record->factory == nullptr) {
        formatString(why, "has the class '%s', which cannot be made (it is abstract)",
                     getClassName(entry.classId).c_str());
    }
    return why;
}

String PackageFile::describeUnloadableEntry(int32_t localId) const {
    const PackageObjectEntry* entry = findObject(localId);
    if (entry == nullptr) {
        return String("is not in its package's table");
    }
    return describeUnloadableEntry(*entry);
}

void PackageFile::listLoadableObjects(DynamicArray<int32_t>& out) const {
    // Room for every entry at once (the table is in memory already, so its count is a real one).
    out.reserve(out.size() + objects.size());
    for (const PackageObjectEntry& entry : objects) {
        if (entry.destroyed == 0) {
            // The same conditions as in describeUnloadableEntry, so an entry that falls through to
            // the report below is known to be unloadable. Keep the two in step when either
            // changes.
            const ClassRecord* record = findClassRecord(entry.classId);
            if (record != nullptr && record->factory != nullptr) {
                out.pushBack(entry.localId);
                continue;
            }
        }
        // A whole-package load passes over the entry: say so, or the object is simply missing.
        const String why = describeUnloadableEntry(entry);
        if (!why.empty()) {
            String message;
            formatString(message, "The object stored as local id %d in '%s' %s; it is not loaded",
                         entry.localId, describeSource().c_str(), why.c_str());
            VIREO_REPORT_ERROR(message.c_str());
        }
    }
}

// Relies on the table being sorted. Destroyed entries count too, including those added by
// markObjectDestroyed.
int32_t PackageFile::highestLocalId() const {
    return objects.empty() ? 0 : objects.back().localId;
}

// Inserting can move the table, so pointers obtained from findObject must not be used after this
// call.
bool PackageFile::markObjectDestroyed(int32_t localId) {
    hasDestroyedMarks = true;
    PackageObjectEntry* found =
        std::lower_bound(objects.begin(), objects.end(), localId, packageReaderEntryBefore);
    if (found != objects.end() && found->localId == localId) {
        found->destroyed = kPackageEntryDestroyedAtRunTime;
        return true;
    }
    PackageObjectEntry entry;
    entry.localId = localId;
    entry.destroyed = kPackageEntryDestroyedAtRunTime;
    // The insertion point is the one the search found, which keeps the order: marking 6 in a table
    // of 1, 4, 9 gives 1, 4, 6, 9.
    objects.insert(static_cast<size_t>(found - objects.begin()), entry);
    return false;
}

void PackageFile::addExternal(const PackageExternal& record) {
    externals.append() = record;
}

// ---- PackageFile: reading objects -----------------------------------------------------------------------

uint32_t PackageFile::nextLargeObjectStart(uint32_t position) {
    if (!largeObjectStartsKnown) {
        const auto isLarge = [](const PackageObjectEntry& entry) {
            return entry.destroyed == 0 && entry.start >= 0 &&
                   static_cast<uint32_t>(entry.size) >= kFileDirectReadBytes;
        };
        // Counted first and sized once: growing the list step by step would reallocate it over and over in
        // the middle of the load's own allocations.
        size_t largeCount = 0;
        for (const PackageObjectEntry& entry : objects) {
            largeCount += isLarge(entry) ? 1 : 0;
        }
        largeObjectStarts.clear();
        largeObjectStarts.reserve(largeCount);
        for (const PackageObjectEntry& entry : objects) {
            if (isLarge(entry)) {
                // Entry positions count from the package's start; adding start turns them into
                // source positions, the unit that callers pass in.
                largeObjectStarts.pushBack(start + static_cast<uint32_t>(entry.start));
            }
        }
        // The table is ordered by local id, which need not be the order of the data, so the
        // positions are sorted separately.
        std::sort(largeObjectStarts.begin(), largeObjectStarts.end());
        largeObjectStartsKnown = true;
        nextLargeObject = 0;
    }
    // Objects are mostly read in the order they are stored: the answer is the last one or a step further.
    size_t next = nextLargeObject;
    const size_t count = largeObjectStarts.size();
    // The remembered index is usable only if the start just before it is not past position. After
    // a jump backwards that fails, and the search begins again at 0.
    if (next > count || (next > 0 && largeObjectStarts[next - 1] > position)) {
        next = 0;
    }
    // A start equal to position is stepped over too, since it belongs to the object about to be
    // read. With starts 100, 500, 900 and position 500, the loop stops at index 2 and the answer
    // is 900.
    for (int step = 0; next < count && largeObjectStarts[next] <= position; ++step, ++next) {
        // Four steps have not been enough, so the jump is a long one and the rest of the list is
        // searched by halves.
        if (step == kPackageReaderLargeObjectSteps) {
            next = static_cast<size_t>(
                std::upper_bound(largeObjectStarts.begin() + next, largeObjectStarts.end(), position) -
                largeObjectStarts.begin());
            break;
        }
    }
    nextLargeObject = next;
    return next < count ? largeObjectStarts[next] : kPagedInputNoReadAheadLimit;
}

void PackageFile::reportSizeMismatch(const Object& object, const PackageObjectEntry& entry,
                                     uint64_t consumed) const {
    String message;
    // Script components get their own wording, because their stored layout follows the script's
    // serialized fields and not a built-in class.
    if (entry.classId == kPackageScriptComponentClassId) {
        formatString(
            message,
            "A script component stored in '%s' (local id %d) read %llu bytes of its %d stored bytes; "
            "its script's serialized fields no longer match the data",
            describeSource().c_str(), entry.localId, static_cast<unsigned long long>(consumed), entry.size);
    } else {
        formatString(
            message,
            "The stored object of class '%s' (local id %d in '%s') read %llu bytes, but %d bytes were "
            "stored",
            getClassName(entry.classId).c_str(), entry.localId, describeSource().c_str(),
            static_cast<unsigned long long>(consumed), entry.size);
    }
    VIREO_REPORT(message.c_str(), kDiagnosticError, object.getInstanceId());
}

void PackageFile::readConverting(Object& object, const PackageObjectEntry& entry, const TypeTree* stored,
                                 uint32_t flags) {
    const uint32_t first = start + static_cast<uint32_t>(entry.start);
    const uint32_t size = static_cast<uint32_t>(entry.size);
    ConvertingReader reader;
    reader.initialize(stored, first, size, flags).open(source, first, size);
    PackageReaderCursorGuard guard(reader.cursor);
    // Starts from defaults, so a field that the stored data does not supply does not keep an older
    // value.
    object.reset();
    object.transferConvertingRead(reader);
    const uint32_t end = reader.cursor.close();
    // Marked right after the close, so the guard does not close the cursor a second time.
    guard.markClosed();
    // The converting reader may stop before the end of the stored data (fields it no longer reads).
    if (end > first && end - first > size) {
        // Only reading too much is reported here. With 200 bytes stored from position 4096, ending
        // at 4290 is accepted and ending at 4300 (204 bytes) is reported.
        reportSizeMismatch(object, entry, end - first);
    }
}

void PackageFile::beginSequentialReads() {
    ++sequentialReads;
}

// Only the outermost end releases the page: after two begins, the first end leaves the count at 1
// and the page mapped. An end without a begin is ignored.
void PackageFile::endSequentialReads() {
    if (sequentialReads > 0 && --sequentialReads == 0) {
        StreamReadCursor::releaseKeptPage(keptPage);
    }
}

// keepPage must have the same value here and in closeDirectCursor for one cursor, since the kept
// page is taken at the open and handed back at the close.
void PackageFile::openDirectCursor(StreamReadCursor& cursor, uint32_t first, uint32_t size, bool keepPage) {
    if (keepPage) {
        cursor.openOnKeptPage(keptPage, source, first, size);
    } else {
        cursor.open(source, first, size);
    }
}

uint32_t PackageFile::closeDirectCursor(StreamReadCursor& cursor, bool keepPage) {
    return keepPage ? cursor.closeKeepingPage(keptPage) : cursor.close();
}

void PackageFile::readDirect(Object& object, const PackageObjectEntry& entry, uint32_t flags) {
    const uint32_t first = start + static_cast<uint32_t>(entry.start);
    const uint32_t size = static_cast<uint32_t>(entry.size);
    // Decided once and used for both the open and the close. There is a single kept page, so a
    // read that starts while another one holds it opens its cursor the ordinary way.
    const bool keepPage = sequentialReads > 0 && !keptPageInUse;
    if (keepPage) {
        keptPageInUse = true;
    }
    uint32_t end = first;
    if (!bigEndian) {
        StreamReader reader(flags);
        reader.cursor.setSideData(sideData[0], sideData[1], sideData[2]);
        openDirectCursor(reader.cursor, first, size, keepPage);
        PackageReaderCursorGuard guard(reader.cursor);
        object.transferStreamRead(reader);
        end = closeDirectCursor(reader.cursor, keepPage);
        guard.markClosed();
    } else {
        SwappedStreamReader reader(flags);
        openDirectCursor(reader.cursor, first, size, keepPage);
        PackageReaderCursorGuard guard(reader.cursor);
        object.transferStreamReadSwapped(reader);
        end = closeDirectCursor(reader.cursor, keepPage);
        guard.markClosed();
    }
    if (keepPage) {
        keptPageInUse = false;
    }
    // An end before first counts as 0 bytes; the unsigned subtraction would otherwise give a huge
    // number.
    const uint64_t consumed = end >= first ? static_cast<uint64_t>(end - first) : 0;
    // Stricter than readConverting: the stored layout is taken to be the class's own, so reading
    // 196 of 200 bytes is a mismatch just as reading 204 is.
    if (consumed != size) {
        reportSizeMismatch(object, entry, consumed);
    }
}

bool PackageFile::readObjectFields(Object& object, const PackageObjectEntry& entry, PackageTypeEntry* type,
                                   uint32_t flags, bool& convertedRead) {
    // Such a mesh is read directly even when its stored tree differs from the running one.
    const bool keepStoredMesh =
        (transferFlags & kPackageTransferMeshAsStored) != 0 && entry.classId == kPackageMeshClassId;
    // The one place an object's stored bytes are read: a count that the checks let through and that no
    // allocation can serve (a length or allocation error) fails this object alone.
    try {
        // Without type trees (type is null) there is nothing to convert from, so the read is
        // direct. A type whose running tree was not built has identical false and takes the
        // converting path.
        if (type != nullptr && !type->identical && !keepStoredMesh) {
            readConverting(object, entry, type->stored.get(), flags);
        } else {
            readDirect(object, entry, flags);
            // Overrides what readObject set beforehand, so convertedRead stays true only after the
            // converting reader has run.
            convertedRead = false;
        }
    } catch (const std::exception& error) {
        keptPageInUse = false;
        String message;
        formatString(message,
                     "The stored object of class '%s' (local id %d in '%s') could not be read (%s); it is "
                     "left out",
                     getClassName(entry.classId).c_str(), entry.localId, describeSource().c_str(),
                     error.what());
        VIREO_REPORT(message.c_str(), kDiagnosticError, object.getInstanceId());
        return false;
    }
    return true;
}

void PackageFile::dropFailedRead(Object*& object, bool createdHere) {
    if (createdHere) {
        deleteObject(object);
        object = nullptr;
    } else {
        // An object that was there before the read (a reload) stays, with its defaults instead of half a
        // read.
        object->reset();
    }
}

void PackageFile::readObject(int32_t localId, int32_t instanceId, ObjectCreationMode creationMode,
                             bool persistent, const TypeTree*& storedTree, bool& convertedRead,
                             Object*& object) {
    const PackageObjectEntry* found = findObject(localId);
    // Returns before any output is written, so the caller's object, storedTree and convertedRead
    // keep their values.
    if (found == nullptr || found->destroyed != 0 || source == nullptr) {
        return;
    }
    // A copy: creating the object may run code that marks entries and so moves the table.
    const PackageObjectEntry entry = *found;
    // Noted before the creation, because afterwards object is no longer null and dropFailedRead
    // could not tell a new object from a given one.
    const bool createdHere = object == nullptr;
    if (createdHere) {
        object = produceObject(entry.classId, instanceId, kMemLabelPackageObject, creationMode);
        if (object == nullptr) {
            String message;
            formatString(message, "Could not create an object of class %d (local id %d) stored in '%s'",
                         static_cast<int>(entry.classId), entry.localId, describeSource().c_str());
            VIREO_REPORT(message.c_str(), kDiagnosticError, instanceId);
            return;
        }
    }

    PackageTypeEntry* type = nullptr;
    if (!types.empty()) {
        type = &types[entry.typeId];
        // When the layout depends on the single object, one tree per type id could not describe
        // them all, so none is built from such an object.
        convertedRead = !object->hasInstanceSpecificLayout();
        // Built from a live object, which is why the object is created first. The tree is kept in
        // the type entry, so later objects of the same type id reuse it.
        if (convertedRead && type->current == nullptr) {
            TypeTree* current = new TypeTree();
            generateTypeTree(*object, *current, transferFlags | kPackageTransferBuildingCurrentTree);
            type->setCurrent(current);
        }
    }

    uint32_t flags = transferFlags | kTransferRemapReferences;
    // The byte order may have come from the header and not from the open flags, so the swap flag
    // is added here for the reader.
    if (bigEndian) {
        flags |= kTransferSwapBytes;
    }
    if (creationMode == kCreateForLoad) {
        flags |= kPackageTransferReadOnWorker;
    }
    object->setPersistent(persistent);

    // Set before the read, because reading ahead happens during it. The position is in the source:
    // a package starting at 4096 with an entry at 512 gives 4608.
    source->limitReadAhead(nextLargeObjectStart(start + static_cast<uint32_t>(entry.start)));
    if (!readObjectFields(*object, entry, type, flags, convertedRead)) {
        dropFailedRead(object, createdHere);
        return;
    }
    // Written only after a successful read; a failed one leaves the caller's storedTree alone.
    storedTree = type != nullptr ? type->stored.get() : nullptr;

    if ((transferFlags & kPackageOpenBuiltin) != 0) {
        // The constant is given in flag-word positions, so it is shifted down to the form the
        // inherited flags are stored in. The bits are added to those the object already has.
        object->storeInheritedFlags(object->getInheritedFlags() |
                                    (kPackageBuiltinObjectFlags >> kObjectInheritedFlagsShift));
    }
}

} // namespace vireo
