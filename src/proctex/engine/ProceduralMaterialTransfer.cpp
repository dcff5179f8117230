// The stored forms of ProceduralMaterial and its input records. After the material's own fields: the size
// exponents, the stored option, the output references, the flags and loading behaviour, the package, the
// inputs, the name tag, the animation rate and the 16 bytes of the content hash. Counts come from outside:
// each list is checked against the bytes present before it is sized.
#include "proctex/engine/ProceduralMaterial.h"

#include "serialize/ObjectReferenceTransfers.h"
#include "serialize/ObjectTransfer.h"
#include "serialize/RecordArrayTransfer.h"
#include "serialize/StringTransfers.h"

#include <type_traits>

namespace vireo {

namespace {

constexpr char kPackageReferenceTypeName[] = "ObjectReference<ProceduralPackageAsset>";
constexpr char kOutputReferenceTypeName[] = "ObjectReference<ProceduralTextureAsset>";
constexpr char kInputTextureTypeName[] = "ObjectReference<Texture2D>";
constexpr char kInputTypeName[] = "ProceduralInputDesc";
constexpr char kEnumEntryTypeName[] = "ProceduralEnumEntry";
constexpr char kOutputKeyTypeName[] = "OutputKey";

// The least stored bytes of one input: three empty strings, the kind, four value words, the texture
// reference, value type, index and uid, an empty option list, the range, the flags and two empty lists.
constexpr uint32_t kMinStoredInputBytes = 80;
// An enumeration entry: its value and an empty label.
constexpr uint32_t kMinStoredEnumEntryBytes = 8;
constexpr uint32_t kStoredOutputKeyBytes = 4;

constexpr const char* kValueComponentNames[4] = {"x", "y", "z", "w"};
constexpr const char* kContentHashNames[ProceduralMaterial::kContentHashBytes] = {
    "hash0", "hash1", "hash2",  "hash3",  "hash4",  "hash5",  "hash6",  "hash7",
    "hash8", "hash9", "hash10", "hash11", "hash12", "hash13", "hash14", "hash15"};

// One output key of an input's affected outputs, as a stored record.
struct ProceduralOutputKeyField {
    uint32_t key = 0;

    template <typename Kind> void transfer(Kind& stream) { stream.transfer(key, "key"); }
};

template <typename Kind>
void proceduralTransferAffectedOutputs(Kind& stream, TreeSet<uint32_t, kMemLabelProceduralTexture>& keys) {
    DynamicArray<ProceduralOutputKeyField> stored;
    if constexpr (!Kind::kIsReading) {
        // The set iterates in ascending order, which is the stored order.
        for (uint32_t key : keys) {
            stored.pushBack(ProceduralOutputKeyField{key});
        }
    }
    transferRecordArrayField(stream, stored, "affectedOutputs", kOutputKeyTypeName, kStoredOutputKeyBytes);
    if constexpr (Kind::kIsReading) {
        keys.clear();
        for (const ProceduralOutputKeyField& field : stored) {
            keys.insert(field.key);
        }
    }
}

} // namespace

template <typename Kind> void ProceduralEnumEntry::transfer(Kind& stream) {
    stream.transfer(value, "value");
    transferStringField(stream, label, "label");
}

template <typename Kind> void ProceduralInputDesc::transfer(Kind& stream) {
    transferStringField(stream, name, "name");
    transferStringField(stream, label, "label");
    transferStringField(stream, group, "group");
    stream.transfer(kind, "kind");
    for (int32_t i = 0; i < 4; ++i) {
        stream.transfer(value[i], kValueComponentNames[i]);
    }
    transferObjectReferenceField(stream, texture, "texture", kInputTextureTypeName);
    stream.transfer(valueType, "valueType");
    stream.transfer(runtimeInputIndex, "runtimeInputIndex");
    stream.transfer(uid, "uid");
    transferStringVectorField(stream, optionTexts, "optionTexts");
    stream.transfer(minimum, "minimum");
    stream.transfer(maximum, "maximum");
    stream.transfer(step, "step");
    stream.transfer(flags, "flags");
    proceduralTransferAffectedOutputs(stream, affectedOutputs);
    transferRecordArrayField(stream, enumEntries, "enumEntries", kEnumEntryTypeName,
                             kMinStoredEnumEntryBytes);
    if constexpr (Kind::kIsReading) {
        // A loaded input is sent to the runtime at the first generation.
        flags = (flags & ~kProceduralInputFlagMarkedByScript) | kProceduralInputFlagSendToRuntime;
    }
}

template <typename Kind> void ProceduralMaterial::transferSizeExponents(Kind& kind) {
    if constexpr (std::is_same_v<Kind, ConvertingReader>) {
        if (kind.isVersionAtMost(kLastVersionWithOneSize)) {
            int32_t size = widthExponent;
            kind.transfer(size, "size");
            widthExponent = size;
            heightExponent = size;
            return;
        }
    }
    kind.transfer(widthExponent, "width");
    kind.transfer(heightExponent, "height");
}

template <typename Kind> void ProceduralMaterial::transferFlags(Kind& kind) {
    if constexpr (std::is_same_v<Kind, StreamWriter>) {
        // An input change belongs to this run only.
        uint32_t stored = flags & ~kProceduralMaterialInputChanged;
        kind.transfer(stored, "flags");
        flags &= ~kProceduralMaterialInputChanged;
    } else {
        kind.transfer(flags, "flags");
        if constexpr (Kind::kIsReading) {
            // Data written before the loading behaviour had a field of its own kept it in bit 0x1; the field
            // that follows overrides it when present.
            loadingBehaviour = static_cast<int32_t>(flags & kProceduralMaterialStoredLoadingBit);
            flags &= ~(kProceduralMaterialStoredLoadingBit | kProceduralMaterialInputChanged);
        }
    }
    kind.transfer(loadingBehaviour, "loadingBehaviour");
}

template <typename Kind> void ProceduralMaterial::transfer(Kind& kind) {
    Material::transfer(kind);
    kind.setVersion(kTransferVersion);
    transferSizeExponents(kind);
    if constexpr (std::is_same_v<Kind, ConvertingReader>) {
        // Older data without the option reads it as set.
        storedOption = 1;
    }
    kind.transfer(storedOption, "storedOption");
    kind.align();
    transferObjectReferenceList(kind, outputReferences, "outputs", kOutputReferenceTypeName);
    transferFlags(kind);
    transferObjectReferenceField(kind, packageReference, "package", kPackageReferenceTypeName);
    transferRecordArrayField(kind, inputs, "inputs", kInputTypeName, kMinStoredInputBytes);
    transferStringField(kind, nameTag, "nameTag");
    if constexpr (Kind::kIsReading) {
        if (nameTag.empty()) {
            nameTag = getName();
        }
    }
    kind.transfer(animationRate, "animationRate");
    for (int32_t i = 0; i < kContentHashBytes; ++i) {
        kind.transfer(contentHash[i], kContentHashNames[i]);
    }
}

VIREO_IMPLEMENT_OBJECT_TRANSFERS(ProceduralMaterial, ProceduralMaterial::kClassName);

} // namespace vireo
