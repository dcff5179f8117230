// libFuzzer entry point for whole package files: the input is a package in memory (in blocks of the
// memory page size). It is opened by the package reader and every object entry is read into an object of
// a record class of many field kinds, whatever class the entry names; then the same bytes are mounted in
// the resource database and every loadable object is loaded by id (main thread and worker path), woken,
// its reference followed, and destroyed again. Only the record class is registered: the entity and
// transform classes take their stored links on trust, which is theirs to check. Damaged input must be refused
// or read with reports, never read out of bounds, allocated for blindly, or left half-registered.
#include "core/containers/DynamicArray.h"
#include "core/log/Log.h"
#include "core/memory/MemoryManager.h"
#include "core/objects/ClassRegistry.h"
#include "core/objects/InstanceIdMap.h"
#include "core/objects/InstanceIds.h"
#include "core/objects/Object.h"
#include "core/threads/ThreadId.h"
#include "resources/PackageReader.h"
#include "resources/ResourceDatabase.h"
#include "serialize/ObjectReferenceTransfers.h"
#include "serialize/ObjectTransfer.h"
#include "serialize/StringTransfers.h"

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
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

bool packageReaderFuzzSwallowLine(int, const char*, va_list) {
    return false;
}

void packageReaderFuzzDestroyLiveObjects() {
    std::vector<Object*> live;
    {
        ObjectTableLock lock;
        if (InstanceIdMap* map = getInstanceIdMap()) {
            for (const auto& entry : *map) {
                if (entry.second != nullptr) {
                    live.push_back(entry.second);
                }
            }
        }
    }
    for (Object* object : live) {
        deleteObject(object);
    }
}

} // namespace
} // namespace vireo

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    using namespace vireo;
    setMainThreadId(currentThreadId());
    initializeThreadAllocators();
    setLogHook(packageReaderFuzzSwallowLine);
    createClassRegistry();
    createObjectEventCallbackPool();
    addClassRecord(kPackageReaderFuzzRecordId, kObjectClassId, kPackageReaderFuzzRecordName,
                   sizeof(PackageReaderFuzzRecord), &PackageReaderFuzzRecord::create, false);
    runClassRegistrationCallbacks();
    // One node kept for the whole run keeps the type-tree heap's pool alive between inputs.
    static TypeTree* const kKeptNode = new TypeTree();
    (void)kKeptNode;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vireo;
    if (size > (1u << 20)) {
        return 0;
    }
    // An exactly sized copy, so that reads past the end are caught.
    std::vector<uint8_t> bytes(data, data + size);
    std::vector<const uint8_t*> blocks;
    for (size_t at = 0; at < size; at += kPackageMemoryPageSize) {
        blocks.push_back(bytes.data() + at);
    }
    const uint8_t* const* blockList = blocks.empty() ? nullptr : blocks.data();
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
    if (database->openPackageFromMemory("fuzz/input", blockList, 0, total)) {
        DynamicArray<StoredObjectEntry> stored;
        database->listStoredObjects("fuzz/input", stored);
        for (size_t i = 0; i < stored.size() && i < 256; ++i) {
            Object* object = ObjectReference::resolve(stored[i].instanceId);
            if (object != nullptr && object->getClassIdBits() == kPackageReaderFuzzRecordId) {
                static_cast<PackageReaderFuzzRecord*>(object)->other.get();
            }
        }
        DynamicArray<int32_t> localIds;
        DynamicArray<int32_t> outIds;
        database->loadPackageObjects("fuzz/input", localIds, outIds, -1, true, nullptr);
        database->integrateAllPending();
    }
    packageReaderFuzzDestroyLiveObjects();
    destroyResourceDatabase();
    return 0;
}
