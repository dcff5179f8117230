#pragma once
// ProceduralPackageAsset (class 184): the bytes of one procedural texture package as stored with the
// game's data, which the package linker links for the procedural materials that use it. The asset also
// keeps copies of linked package data for copied materials, keyed by the material's name tag, and the
// marks one link batch sets on it (the bytes were added to the link; the name tags linked so far).
//
// Its class callbacks make the procedural texture service once the graphics device exists and destroy it
// at the end; destroying an asset makes the service forget every material of it first.

#include "core/containers/DynamicArray.h"
#include "core/containers/String.h"
#include "core/containers/TreeMap.h"
#include "serialize/ObjectTransfer.h"
#include "world/entities/NamedAsset.h"

namespace vireo {

class ProceduralPackageAsset : public NamedAsset {
public:
    static constexpr int32_t kClassId = 184;
    // The stored form's node name (16 characters).
    static constexpr char kClassName[] = "ProcTexPackAsset";

    ProceduralPackageAsset(MemoryLabel label, ObjectCreationMode mode);
    ~ProceduralPackageAsset() override;
    int32_t getClassId() const override { return kClassId; }
    static int32_t classId() { return kClassId; }

    bool hasLinkedData(const String& nameTag) const;
    // The shared linked data under nameTag (only called when present; null otherwise).
    const void* findLinkedData(const String& nameTag) const;
    uint32_t findLinkedDataSize(const String& nameTag) const;
    // Keeps a copy of size bytes of data under nameTag (32-byte aligned, procedural-texture label). False
    // with a warning when the name tag has data already or the copy cannot be allocated.
    bool addLinkedData(const String& nameTag, const void* data, uint32_t size);

    VIREO_DECLARE_OBJECT_TRANSFERS();

    // The package as stored.
    DynamicArray<uint8_t> packageBytes;
    // Marks of the link in progress.
    bool addedToLink = false;
    TreeSet<String, kMemLabelProceduralTexture> linkedNameTags;

private:
    struct SharedLinkedData {
        void* data = nullptr;
        uint32_t size = 0;
    };
    TreeMap<String, SharedLinkedData, kMemLabelProceduralTexture> sharedLinkedData;
};

Object* createProceduralPackageAssetObject(MemoryLabel label, ObjectCreationMode mode);
// Class 184, derived from NamedAsset (registered first when missing).
void registerProceduralPackageAssetClass();

} // namespace vireo
