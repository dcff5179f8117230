// The stored form of ProceduralPackageAsset in every transfer kind: the named-asset base, then the package
// bytes as a length-prefixed byte block aligned to 4 (the count is checked against the bytes present
// before the array is sized).
#include "proctex/engine/ProceduralPackageAsset.h"

#include "core/log/Log.h"
#include "core/memory/MemoryManager.h"
#include "core/objects/ClassRegistry.h"
#include "proctex/engine/ProceduralTextureService.h"

#include <cstring>
#include <type_traits>

namespace vireo {

namespace {

constexpr char kPackageBytesField[] = "packageBytes";

// Runs for both directions with one body. When writing, count starts as the array's size; when
// reading, transferDataBlockSize replaces it with the stored count, and the array is resized to
// that before the bytes arrive. A ReferenceRemapper has no work here, because raw bytes hold no
// object references.
template <typename Kind> void packageTransferBytes(Kind& kind, DynamicArray<uint8_t>& bytes) {
    if constexpr (std::is_same_v<Kind, ReferenceRemapper>) {
        (void)kind;
        (void)bytes;
    } else {
        uint32_t count = static_cast<uint32_t>(bytes.size());
        kind.transferDataBlockSize(count, kPackageBytesField);
        if constexpr (Kind::kIsReading) {
            bytes.clear();
            bytes.resize(count);
        }
        // An empty package passes null with a count of 0, so data() is not called on an empty
        // array.
        kind.transferDataBlockBytes(count, count != 0 ? bytes.data() : nullptr);
    }
}

} // namespace

ProceduralPackageAsset::ProceduralPackageAsset(MemoryLabel label, ObjectCreationMode mode)
    : NamedAsset(label, mode), packageBytes(kMemLabelProceduralTexture) {}

// The service must forget the package before the copies are freed: a package instance with
// dataIsShared set points straight into sharedLinkedData and does not own that memory.
ProceduralPackageAsset::~ProceduralPackageAsset() {
    if (ProceduralTextureService* service = getProceduralTextureService()) {
        service->forgetPackage(this);
    }
    for (auto& entry : sharedLinkedData) {
        VIREO_FREE(kMemLabelProceduralTexture, entry.second.data);
    }
    sharedLinkedData.clear();
    linkedNameTags.clear();
}

bool ProceduralPackageAsset::hasLinkedData(const String& nameTag) const {
    return sharedLinkedData.count(nameTag) != 0;
}

// Null means only that the tag is absent, since addLinkedData stores a real block even for 0
// bytes. A size of 0 from findLinkedDataSize is less telling: it stands for an absent tag or an
// empty entry.
const void* ProceduralPackageAsset::findLinkedData(const String& nameTag) const {
    const auto found = sharedLinkedData.find(nameTag);
    return found != sharedLinkedData.end() ? found->second.data : nullptr;
}

uint32_t ProceduralPackageAsset::findLinkedDataSize(const String& nameTag) const {
    const auto found = sharedLinkedData.find(nameTag);
    return found != sharedLinkedData.end() ? found->second.size : 0;
}

// An existing entry is refused, not replaced, because instances may still point at its block and
// overwriting the pointer would also leak it.
bool ProceduralPackageAsset::addLinkedData(const String& nameTag, const void* data, uint32_t size) {
    if (hasLinkedData(nameTag)) {
        VIREO_REPORT("The procedural package keeps linked data under this name tag already",
                     kDiagnosticWarning, getInstanceId());
        return false;
    }
    // A size of 0 still allocates 1 byte, so null can be read as a failed allocation.
    void* copy = allocateLabeled(size != 0 ? size : 1, 32, kMemLabelProceduralTexture, kAllocMayFail,
                                 __FILE__, __LINE__);
    if (copy == nullptr) {
        VIREO_REPORT("Could not keep a copy of the linked procedural package data", kDiagnosticWarning,
                     getInstanceId());
        return false;
    }
    if (size != 0) {
        std::memcpy(copy, data, size);
    }
    // The entry is made only after the copy has succeeded, so hasLinkedData never reports a tag
    // without data.
    sharedLinkedData[nameTag] = SharedLinkedData{copy, size};
    return true;
}

template <typename Kind> void ProceduralPackageAsset::transfer(Kind& kind) {
    NamedAsset::transfer(kind);
    packageTransferBytes(kind, packageBytes);
}

VIREO_IMPLEMENT_OBJECT_TRANSFERS(ProceduralPackageAsset, ProceduralPackageAsset::kClassName);

Object* createProceduralPackageAssetObject(MemoryLabel label, ObjectCreationMode mode) {
    return VIREO_NEW(ProceduralPackageAsset, label, label, mode);
}

void registerProceduralPackageAssetClass() {
    // Repeated calls are harmless: a class that has its record is left as it is.
    if (findClassRecord(ProceduralPackageAsset::kClassId) != nullptr) {
        return;
    }
    if (findClassRecord(NamedAsset::kClassId) == nullptr) {
        registerNamedAssetClass();
    }
    addClassRecord(ProceduralPackageAsset::kClassId, NamedAsset::kClassId, ProceduralPackageAsset::kClassName,
                   static_cast<int32_t>(sizeof(ProceduralPackageAsset)), createProceduralPackageAssetObject,
                   false);
}

} // namespace vireo
