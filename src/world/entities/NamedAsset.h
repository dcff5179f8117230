#pragma once
// NamedAsset: the base of every asset that carries a name (textures, meshes, materials, shaders, fonts,
// text assets, clips...). The name leads the stored data of every named asset.

#include "core/strings/SharedText.h"
#include "serialize/ObjectTransfer.h"
#include "world/entities/ContentObject.h"

namespace vireo {

class NamedAsset : public ContentObject {
public:
    static constexpr int32_t kClassId = 130;
    static constexpr char kClassName[] = "NamedAsset";

    NamedAsset(MemoryLabel label, ObjectCreationMode mode);
    ~NamedAsset() override;
    int32_t getClassId() const override { return kClassId; }
    const char* getName() const override { return name.c_str(); }
    // Assigns the text under the object's label unless it equals the current name byte for byte.
    void setName(const char* text) override;
    const SharedText& getSharedName() const { return name; }

    VIREO_DECLARE_OBJECT_TRANSFERS();

    SharedText name;
};

void registerNamedAssetClass();

// The name field of named assets and entities.
inline constexpr char kNameFieldName[] = "name";

// The converting read of a name stored as a String field: read (or converted) into a temporary, then
// assigned to target under label; a missing field assigns the empty text.
void transferNameAsSharedTextConvertingRead(SharedText& target, const char* fieldName,
                                            MemoryLabel objectLabel, ConvertingReader& reader);
// The text as a String, then alignment to 4.
void transferSharedTextStreamWrite(const SharedText& source, StreamWriter& writer);
// The whole name field in every kind: a String field (type-tree node flags 1 for assets, 0 for entities),
// aligned to 4 in the stream kinds, assigned under label when read.
void transferSharedTextField(TypeTreeBuilder& builder, SharedText& text, const char* fieldName,
                             MemoryLabel label, uint32_t nodeFlags);
void transferSharedTextField(StreamReader& reader, SharedText& text, const char* fieldName, MemoryLabel label,
                             uint32_t nodeFlags);
void transferSharedTextField(SwappedStreamReader& reader, SharedText& text, const char* fieldName,
                             MemoryLabel label, uint32_t nodeFlags);
void transferSharedTextField(StreamWriter& writer, SharedText& text, const char* fieldName, MemoryLabel label,
                             uint32_t nodeFlags);
void transferSharedTextField(ConvertingReader& reader, SharedText& text, const char* fieldName,
                             MemoryLabel label, uint32_t nodeFlags);
inline void transferSharedTextField(ReferenceRemapper&, SharedText&, const char*, MemoryLabel, uint32_t) {}

} // namespace vireo
