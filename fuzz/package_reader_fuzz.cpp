// libFuzzer entry point for whole package files: the input is a package in memory (in blocks of the
// memory page size). It is opened by the package reader and every object entry is read into an object of
// a record class of many field kinds, whatever class the entry names; then the same bytes are mounted in
// the resource database and every loadable object is loaded by id (main thread and worker path), woken,
// its reference followed, and destroyed again. Only the record class is registered: the entity and
// transform classes take their stored links on trust, which is theirs to check. Damaged input must be refused
// or read with reports, never read out of bounds, allocated for blindly, or left half-registered. The seeds
// are packages of records written by the package writer in the format versions the reader opens and both
// byte orders, without stored layouts, with the record's own and with one that differs by a field name (so
// that the converting read runs), their references pointing at each other and at an external file.
#include "FuzzSupport.h"

#include "core/containers/DynamicArray.h"
#include "core/memory/MemoryManager.h"
#include "core/objects/ClassRegistry.h"
#include "core/objects/InstanceIdMap.h"
#include "core/objects/InstanceIds.h"
#include "core/objects/Object.h"
#include "core/objects/PersistentObjectProvider.h"
#include "resources/PackageReader.h"
#include "resources/ResourceDatabase.h"
#include "serialize/ObjectReferenceTransfers.h"
#include "serialize/ObjectTransfer.h"
#include "serialize/StringTransfers.h"
#include "serialize/TransferFlags.h"
#include "serialize/TypeTree.h"
#include "support/PackageWriter.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <type_traits>
#include <vector>

namespace vireo {
namespace {

constexpr int32_t kPackageReaderFuzzRecordId = 230;
constexpr char kPackageReaderFuzzRecordName[] = "PackageReaderFuzzRecord";

template <typename Kind>
void packageReaderFuzzWords(Kind& kind, DynamicArray<uint32_t>& words, const char* name) {
    if constexpr (std::is_same_v<Kind, TypeTreeBuilder>) {
        kind.beginNode(name, kVectorTypeName, &words, 0);
        kind.beginArrayNode(kArrayNodeName, kArrayNodeName, nullptr, 0);
        kind.addLeaf(kArrayElementName, kTypeNameUInt32, nullptr, 4, 0);
        kind.endNodeVariableSize();
        kind.endNode();
    } else if constexpr (std::is_same_v<Kind, ConvertingReader>) {
        if (kind.beginField(name, kVectorTypeName, nullptr, false) > 0) {
            transferArrayConvertingRead(
                kind, kTypeNameUInt32, false, [&](uint32_t n) { words.resize(n); },
                [&](uint32_t k) { kind.template readFieldBytes<4>(&words[k]); },
                [&](uint32_t k, TypeConverterFn converter) { converter(&words[k], kind); });
            kind.endField();
        }
    } else if constexpr (std::is_same_v<Kind, ReferenceRemapper>) {
        (void)words;
    } else {
        uint32_t count = static_cast<uint32_t>(words.size());
        kind.transferElementCount(count, 4);
        if constexpr (Kind::kIsReading) {
            words.resize(count);
        }
        for (uint32_t& word : words) {
            kind.transfer(word, kArrayElementName);
        }
    }
}

class PackageReaderFuzzRecord : public Object {
public:
    PackageReaderFuzzRecord(MemoryLabel label, ObjectCreationMode mode) : Object(label, mode) {}
    int32_t getClassId() const override { return kPackageReaderFuzzRecordId; }
    VIREO_DECLARE_OBJECT_TRANSFERS();
    static Object* create(MemoryLabel label, ObjectCreationMode mode) {
        return VIREO_NEW(PackageReaderFuzzRecord, label, label, mode);
    }

    int32_t count = 0;
    float weight = 0;
    double precise = 0;
    uint16_t small = 0;
    bool flag = false;
    String label;
    DynamicArray<uint32_t> words;
    StringVector names;
    LazyObjectReference other;
    int64_t big = 0;
};

template <typename Kind> void PackageReaderFuzzRecord::transfer(Kind& kind) {
    kind.transfer(count, "count");
    kind.transfer(weight, "weight");
    kind.transfer(precise, "precise");
    kind.transfer(small, "small");
    kind.transfer(flag, "flag");
    kind.align();
    transferStringField(kind, label, "label");
    packageReaderFuzzWords(kind, words, "words");
    transferStringVectorField(kind, names, "names");
    transferObjectReferenceField(kind, other, "other", "Link<Object>");
    kind.transfer(big, "big");
}

VIREO_IMPLEMENT_OBJECT_TRANSFERS(PackageReaderFuzzRecord, kPackageReaderFuzzRecordName);

// ---- seeds ----

constexpr uint32_t kPackageReaderFuzzVersions[] = {0u, 2u, 3u, 6u, 7u, 8u, 9u};
constexpr int32_t kPackageReaderFuzzRecords = 3;
constexpr int32_t kPackageReaderFuzzFirstInstanceId = 1000;
constexpr int32_t kPackageReaderFuzzExternalLocalId = 5;

// How the seed packages store their records' layout.
enum class PackageReaderFuzzLayout { kNone, kOwn, kRenamedField };

// Stands in for the resource database while the seed records are written: record i's reference is
// written as the pair of the next record in the same package, the last one's as an object of the external
// file.
class PackageReaderFuzzReferences : public PersistentObjectProvider {
public:
    Object* loadObject(int32_t) override { return nullptr; }
    Object* loadObjectFromAnyThread(int32_t) override { return nullptr; }
    bool isKnownInstance(int32_t) override { return false; }
    FileReference getFileReference(int32_t instanceId) override {
        const int32_t next = instanceId - kPackageReaderFuzzFirstInstanceId;
        if (next >= 0 && next < kPackageReaderFuzzRecords) {
            return FileReference{0, packageReaderFuzzLocalId(next)};
        }
        return FileReference{1, kPackageReaderFuzzExternalLocalId};
    }
    int32_t instanceIdFromFileReference(int32_t, int32_t) override { return 0; }
    void forgetInstance(int32_t, bool) override {}

    static int32_t packageReaderFuzzLocalId(int32_t record) { return record * 3 + 1; }
};

void packageReaderFuzzFillRecord(PackageReaderFuzzRecord& record, int32_t i) {
    record.count = i * 17 - 4;
    record.weight = 0.25f * static_cast<float>(i);
    record.precise = -1.5 * i;
    record.small = static_cast<uint16_t>(i * 300);
    record.flag = (i & 1) != 0;
    record.label = i == 0 ? "" : "record label";
    for (int32_t w = 0; w < i * 3; ++w) {
        record.words.pushBack(static_cast<uint32_t>(w) * 0x10203u);
    }
    for (int32_t n = 0; n < i; ++n) {
        record.names.pushBack(String(n == 0 ? "first" : "another name"));
    }
    record.other.setInstanceId(kPackageReaderFuzzFirstInstanceId + i + 1);
    record.big = -(static_cast<int64_t>(i) << 40);
}

DynamicArray<uint8_t> packageReaderFuzzWritePackage(uint32_t version, bool bigEndian,
                                                    PackageReaderFuzzLayout layout) {
    PackageWriter writer(version, bigEndian);
    PackageReaderFuzzReferences references;
    PersistentObjectProvider* previous = getPersistentObjectProvider();
    setPersistentObjectProvider(&references);
    for (int32_t i = 0; i < kPackageReaderFuzzRecords; ++i) {
        PackageReaderFuzzRecord record(kMemLabelObject, kCreateForLoad);
        packageReaderFuzzFillRecord(record, i);
        if (i == 0 && layout != PackageReaderFuzzLayout::kNone) {
            writer.addClassType(record);
        }
        writer.addLiveObject(PackageReaderFuzzReferences::packageReaderFuzzLocalId(i), record,
                             kTransferRemapReferences);
    }
    setPersistentObjectProvider(previous);
    if (layout == PackageReaderFuzzLayout::kRenamedField) {
        // The stored layout of an older record: the data stays as written, the field is found by name.
        TypeTree* tree = writer.metadata.types[0].tree.get();
        if (TypeTreeNode* field = findTypeTreeNodeByPath(*tree, "precise")) {
            field->fieldName = "obsolete";
        }
    }
    writer.addExternal("library/shared.pkg", 3);
    return writer.write();
}

// Whether the reader can read the records back as written: packages before version 7 need stored layouts
// (they keep no version text to vouch for the data), and version 3 stores layouts without their alignment
// marks, which the record's aligned flag needs.
bool packageReaderFuzzLayoutReadable(uint32_t version, PackageReaderFuzzLayout layout) {
    if (layout == PackageReaderFuzzLayout::kNone) {
        return version >= 7;
    }
    return version != 3;
}

void packageReaderFuzzWriteSeeds(FuzzSeeds& seeds) {
    const char* const layoutNames[] = {"plain", "own-layout", "older-layout"};
    char name[64];
    for (uint32_t version : kPackageReaderFuzzVersions) {
        for (bool bigEndian : {false, true}) {
            for (PackageReaderFuzzLayout layout :
                 {PackageReaderFuzzLayout::kNone, PackageReaderFuzzLayout::kOwn,
                  PackageReaderFuzzLayout::kRenamedField}) {
                if (!packageReaderFuzzLayoutReadable(version, layout)) {
                    continue;
                }
                std::snprintf(name, sizeof(name), "package-v%u-%s-%s", version, bigEndian ? "big" : "little",
                              layoutNames[static_cast<int>(layout)]);
                seeds.add(name, packageReaderFuzzWritePackage(version, bigEndian, layout));
            }
        }
    }
}

} // namespace
} // namespace vireo

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    using namespace vireo;
    fuzzSetUpProcess();
    createClassRegistry();
    createObjectEventCallbackPool();
    addClassRecord(kPackageReaderFuzzRecordId, kObjectClassId, kPackageReaderFuzzRecordName,
                   sizeof(PackageReaderFuzzRecord), &PackageReaderFuzzRecord::create, false);
    runClassRegistrationCallbacks();
    fuzzWriteSeedsWhenAsked(packageReaderFuzzWriteSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vireo;
    if (size > (1u << 20)) {
        return 0;
    }
    const FuzzPackagePages input(data, size, kPackageMemoryPageSize);
    const uint8_t* const* blockList = input.pageList();
    const uint32_t total = static_cast<uint32_t>(size);

    // The reader alone: every entry read as the record, for the main thread and for a worker.
    {
        PackageFile package;
        if (package.openMemory(blockList, total, 0, 0, String("fuzz package"))) {
            int32_t instanceId = 2;
            for (size_t i = 0; i < package.objects.size() && i < 256; ++i) {
                const int32_t localId = package.objects[i].localId;
                for (ObjectCreationMode mode : {kCreateForLoad, kCreateRegistered}) {
                    Object* object =
                        VIREO_NEW(PackageReaderFuzzRecord, kMemLabelObject, kMemLabelObject, mode);
                    object->setInstanceId(instanceId);
                    const TypeTree* storedTree = nullptr;
                    bool convertedRead = false;
                    package.readObject(localId, instanceId, mode, true, storedTree, convertedRead, object);
                    deleteObjectWithoutUnregister(object);
                    instanceId += 2;
                }
            }
            package.markObjectDestroyed(12345);
        }
    }

    // Through the resource database: every loadable object loaded by id and woken.
    ResourceDatabase* database = createResourceDatabase();
    DynamicArray<StoredObjectEntry> stored;
    DynamicArray<int32_t> batchIds;
    if (database->openPackageFromMemory("fuzz/input", blockList, 0, total)) {
        database->listStoredObjects("fuzz/input", stored);
        for (size_t i = 0; i < stored.size() && i < 256; ++i) {
            Object* object = ObjectReference::resolve(stored[i].instanceId);
            if (object != nullptr && object->getClassIdBits() == kPackageReaderFuzzRecordId) {
                static_cast<PackageReaderFuzzRecord*>(object)->other.get();
            }
        }
        DynamicArray<int32_t> localIds;
        database->loadPackageObjects("fuzz/input", localIds, batchIds, -1, true, nullptr);
        database->integrateAllPending();
    }
    fuzzDestroyLiveObjects(stored, batchIds);
    destroyResourceDatabase();
    return 0;
}
