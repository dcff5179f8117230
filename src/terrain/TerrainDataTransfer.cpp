// The stored layout of TerrainDataAsset in every transfer kind: the three member nodes and their record
// vectors. Counts are checked against the bytes present before anything is sized (the readers' element
// counts use the least stored size of a record); a reader in resident mode checks the resident block and
// leaves the vector as it was.
#include "terrain/TerrainDataAsset.h"

#include "serialize/ObjectReferenceTransfers.h"
#include "serialize/StringTransfers.h"
#include "serialize/ValueTypeTransfers.h"

#include <type_traits>

namespace vireo {

namespace {

// These names go into the type tree and are also handed to the converting read, so both sides
// share one spelling for each reference type.
constexpr char kTerrainTexture2DReference[] = "ObjectReference<Texture2D>";
constexpr char kTerrainEntityReference[] = "ObjectReference<Entity>";
constexpr char kTerrainPhysicsMaterialReference[] = "ObjectReference<PhysicsMaterial>";
constexpr uint32_t kTerrainMemberNodeFlags = 1;

// The least stream bytes of one record, which bound a stored count, and the record sizes of the resident
// form.
constexpr uint32_t kStoredTextureLayerBytes = 32;
// A stored reference takes 8 bytes, so a texture layer with two references and two Vector2 values
// comes to 8 + 8 + 8 + 8 = 32.
constexpr uint32_t kStoredReferenceBytes = 8;
// The smallest patch has both byte vectors empty: 24 bytes of bounds and two 4-byte counts make
// 32.
constexpr uint32_t kStoredDetailPatchBytes = 32;
constexpr uint32_t kStoredDetailPrototypeBytes = 92;
// Position 12, two scales 8, two packed colours 8 and the prototype index 4 make 32. The resident
// record is 36 because it also holds cameraDistanceSq, which is not stored.
constexpr uint32_t kStoredInstanceBytes = 32;
constexpr uint32_t kStoredInstancePrototypeBytes = 12;
constexpr uint32_t kResidentTextureLayerBytes = 24;
constexpr uint32_t kResidentDetailPatchBytes = 60;
constexpr uint32_t kResidentDetailPrototypeBytes = 156;
constexpr uint32_t kResidentInstanceBytes = 36;
constexpr uint32_t kResidentInstancePrototypeBytes = 8;
constexpr uint32_t kResidentReferenceBytes = 4;

// A vector of records in every kind. fields(kind, record) visits one record's members; version is the
// record's declared version (0: the default), and afterConverting(record) runs on each record a converting
// read filled.
template <typename Kind, typename T, typename Fields, typename AfterConverting>
void terrainTransferRecords(Kind& kind, DynamicArray<T>& array, const char* fieldName,
                            const char* elementType, uint32_t storedBytes, uint32_t residentBytes,
                            int32_t version, Fields&& fields, AfterConverting&& afterConverting) {
    // The kind is chosen at compile time, so each instantiation keeps one branch. The type tree
    // describes the record's shape, the converting read looks fields up by name, the remapper
    // visits the elements present, and the stream kinds at the end read or write a count followed
    // by the records.
    if constexpr (std::is_same_v<Kind, TypeTreeBuilder>) {
        kind.beginNode(fieldName, kVectorTypeName, &array, 0);
        kind.beginArrayNode(kArrayNodeName, kArrayNodeName, nullptr, 0);
        // One default record is enough to describe the shape; the elements of the real array are
        // not visited.
        T element = T();
        kind.beginNode(kArrayElementName, elementType, nullptr, 0);
        if (version != 0) {
            kind.setVersion(version);
        }
        fields(kind, element);
        kind.endNode();
        kind.endNodeVariableSize();
        kind.endNode();
    } else if constexpr (std::is_same_v<Kind, ConvertingReader>) {
        // When the field is not found the array keeps what it held, and endField is skipped
        // because no field was opened.
        if (kind.beginField(fieldName, kVectorTypeName, nullptr, false) > 0) {
            transferArrayConvertingRead(
                kind, elementType, true,
                [&](uint32_t n) {
                    // Cleared before the resize so that no old element survives it. Otherwise a
                    // member absent from the stored record would keep the value of whatever record
                    // stood there before.
                    array.clear();
                    array.resize(n);
                },
                [&](uint32_t k) {
                    if (version != 0) {
                        kind.setVersion(version);
                    }
                    fields(kind, array[k]);
                    // Runs after the fields are filled, since a fix-up may derive one member from
                    // another that was just read.
                    afterConverting(kind, array[k]);
                },
                [](uint32_t, TypeConverterFn) {});
            kind.endField();
        }
    } else if constexpr (std::is_same_v<Kind, ReferenceRemapper>) {
        for (T& element : array) {
            fields(kind, element);
        }
    } else {
        if constexpr (Kind::kIsReading) {
            // A resident block is checked with the in-memory record size, not the stored one, and
            // the return comes before an element count is taken from the stream.
            if (kind.residentReference) {
                uint32_t residentCount = 0;
                readResidentArray(kind, residentBytes, Kind::kSwapsBytes, residentCount);
                return;
            }
        }
        // A writer passes its own size through count, while a reader has it replaced by the stored
        // one. storedBytes bounds the latter: with 120 bytes left, at most ten instance prototypes
        // of 12 bytes can follow.
        uint32_t count = static_cast<uint32_t>(array.size());
        kind.transferElementCount(count, storedBytes);
        if constexpr (Kind::kIsReading) {
            array.clear();
            array.resize(count);
        }
        // Reading and writing share this loop, so the order in which fields visits the members is
        // the stored order. Moving a line in one of the field functions below changes the layout
        // for both.
        for (T& element : array) {
            fields(kind, element);
        }
    }
}

// A vector of primitives (samples, floats, bytes) in every kind; bytes and samples align after their data.
template <typename Kind, typename T>
void terrainTransferNumbers(Kind& kind, DynamicArray<T>& array, const char* fieldName, uint32_t residentBytes,
                            bool alignAfter) {
    if constexpr (std::is_same_v<Kind, TypeTreeBuilder>) {
        kind.beginNode(fieldName, kVectorTypeName, &array, 0);
        kind.beginArrayNode(kArrayNodeName, kArrayNodeName, nullptr, 0);
        T element = 0;
        kind.transfer(element, kArrayElementName);
        kind.endNodeVariableSize();
        if (alignAfter) {
            kind.align();
        }
        kind.endNode();
    } else if constexpr (std::is_same_v<Kind, ConvertingReader>) {
        // On false there is no open field to read from or to close, hence the return before
        // endField.
        if (!kind.beginFieldOrConvert(&array, fieldName, kVectorTypeName)) {
            return;
        }
        // Every T other than float and int16_t is named as a byte here. A vector of another
        // element type needs its own case first, or its name and its sizeof would disagree.
        const char* elementType = std::is_same_v<T, float>     ? kTypeNameFloat
                                  : std::is_same_v<T, int16_t> ? kTypeNameSInt16
                                                               : kTypeNameUInt8;
        transferArrayConvertingRead(
            kind, elementType, false,
            [&](uint32_t n) {
                array.clear();
                // New elements start at zero, so one that the read does not fill holds no leftover
                // value.
                array.resize(n, T{});
            },
            [&](uint32_t k) { kind.template readFieldBytes<sizeof(T)>(&array[k]); },
            [](uint32_t, TypeConverterFn) {});
        kind.endField();
    } else if constexpr (std::is_same_v<Kind, ReferenceRemapper>) {
        (void)array;
        (void)alignAfter;
    } else {
        if constexpr (Kind::kIsReading) {
            if (kind.residentReference) {
                uint32_t residentCount = 0;
                readResidentArray(kind, residentBytes, Kind::kSwapsBytes, residentCount);
                // The alignment is part of the layout, so it is applied in resident mode too,
                // although the vector itself is not touched.
                if (alignAfter) {
                    kind.align();
                }
                return;
            }
        }
        kind.transferArray(array, fieldName);
        if (alignAfter) {
            kind.align();
        }
    }
}

// Goes through the record path rather than the number path because references must reach the
// remapper, which the number path skips entirely.
template <typename Kind>
void terrainReferenceVector(Kind& kind, DynamicArray<ObjectReference>& array, const char* fieldName) {
    terrainTransferRecords(
        kind, array, fieldName, kTerrainTexture2DReference, kStoredReferenceBytes, kResidentReferenceBytes, 0,
        [](auto& k, ObjectReference& reference) {
            transferObjectReferenceField(k, reference, kArrayElementName, kTerrainTexture2DReference);
        },
        [](auto&, ObjectReference&) {});
}

// The record of a node's body in every kind: the type tree and the converting read open a node typed
// typeName; the stream kinds and the remapper visit the members directly.
template <typename Kind, typename Body>
void terrainMemberNode(Kind& kind, const char* fieldName, const char* typeName, void* address, Body&& body) {
    if constexpr (std::is_same_v<Kind, TypeTreeBuilder>) {
        kind.beginNode(fieldName, typeName, address, kTerrainMemberNodeFlags);
        body();
        kind.endNode();
    } else if constexpr (std::is_same_v<Kind, ConvertingReader>) {
        // When this is false the body does not run, and none of the node's members is visited one
        // by one.
        if (kind.beginFieldOrConvert(address, fieldName, typeName)) {
            body();
            kind.endField();
        }
    } else {
        body();
    }
}

// Both references come before the plain values. A member added here also changes the stored and
// resident record sizes above, which have to follow.
template <typename Kind> void terrainTextureLayerFields(Kind& kind, TerrainTextureLayer& layer) {
    transferObjectReferenceField(kind, layer.texture, "texture", kTerrainTexture2DReference);
    transferObjectReferenceField(kind, layer.secondTexture, "secondTexture", kTerrainTexture2DReference);
    transferValueField(kind, layer.tileSize, "tileSize");
    transferValueField(kind, layer.tileOffset, "tileOffset");
}

template <typename Kind> void terrainTextureNode(Kind& kind, TerrainTextureLayers& textures) {
    // The remapper opens no nodes, so the flag value that the type tree gives the member node is
    // pushed by hand around the references. Each push needs its pop at the end of the node, or the
    // flags would leak into the next one.
    if constexpr (std::is_same_v<Kind, ReferenceRemapper>) {
        kind.pushMetaFlags(1);
    }
    terrainTransferRecords(
        kind, textures.layers, "layers", "TerrainTextureLayer", kStoredTextureLayerBytes,
        kResidentTextureLayerBytes, 0,
        [](auto& k, TerrainTextureLayer& layer) { terrainTextureLayerFields(k, layer); },
        [](auto&, TerrainTextureLayer&) {});
    terrainReferenceVector(kind, textures.weightTextures, "weightTextures");
    // The two resolutions hold no reference, so the remapper has nothing to do with them.
    if constexpr (std::is_same_v<Kind, ReferenceRemapper>) {
        kind.popMetaFlags();
    } else {
        kind.transfer(textures.weightTextureResolution, "weightTextureResolution");
        kind.transfer(textures.baseTextureResolution, "baseTextureResolution");
    }
}

// Both byte vectors align after their data, as their lengths can be odd. The dirty flag is not
// stored; validation sets it on every patch after a read.
template <typename Kind> void terrainDetailPatchFields(Kind& kind, TerrainDetailPatch& patch) {
    transferValueField(kind, patch.bounds, "bounds");
    terrainTransferNumbers(kind, patch.layerIds, "layerIds", 1, true);
    terrainTransferNumbers(kind, patch.counts, "counts", 1, true);
}

template <typename Kind> void terrainDetailPrototypeFields(Kind& kind, TerrainDetailPrototype& prototype) {
    transferObjectReferenceField(kind, prototype.object, "object", kTerrainEntityReference);
    transferObjectReferenceField(kind, prototype.texture, "texture", kTerrainTexture2DReference);
    // The remapper needs just the two references above. The run-time geometry is left out in every
    // kind, since the prototype refresh makes it again.
    if constexpr (!std::is_same_v<Kind, ReferenceRemapper>) {
        kind.transfer(prototype.widthMin, "widthMin");
        kind.transfer(prototype.widthMax, "widthMax");
        kind.transfer(prototype.heightMin, "heightMin");
        kind.transfer(prototype.heightMax, "heightMax");
        kind.transfer(prototype.noiseScale, "noiseScale");
        kind.transfer(prototype.factor, "factor");
        transferValueField(kind, prototype.firstColor, "firstColor");
        transferValueField(kind, prototype.secondColor, "secondColor");
        kind.transfer(prototype.secondFactor, "secondFactor");
        kind.transfer(prototype.drawMode, "drawMode");
        kind.transfer(prototype.usesObject, "usesObject");
    }
}

// The two packed colours of an instance keep their stored byte order in every read kind.
template <typename Kind> void terrainPackedColor(Kind& kind, ColorRGBA32& color, const char* fieldName) {
    // The colour is four separate bytes, not one number: bytes 10, 20, 30, 40 swapped as a word
    // would come out as 40, 30, 20, 10, exchanging red with alpha and green with blue.
    if constexpr (std::is_same_v<Kind, SwappedStreamReader>) {
        readWordUnswapped(color, kind);
    } else {
        transferValueField(kind, color, fieldName);
    }
}

template <typename Kind> void terrainInstanceFields(Kind& kind, TerrainInstance& instance) {
    // An instance names its prototype by index and holds no reference, so this body is empty for
    // the remapper.
    if constexpr (!std::is_same_v<Kind, ReferenceRemapper>) {
        transferValueField(kind, instance.position, "position");
        kind.transfer(instance.horizontalScale, "horizontalScale");
        kind.transfer(instance.verticalScale, "verticalScale");
        terrainPackedColor(kind, instance.primaryColor, "primaryColor");
        terrainPackedColor(kind, instance.secondaryColor, "secondaryColor");
        kind.transfer(instance.prototypeIndex, "prototypeIndex");
    }
}

// One node stores two members of the asset: the instances and their prototypes sit between the
// detail settings and the atlas sources, which is why the instance set is passed in as well.
template <typename Kind>
void terrainDetailNode(Kind& kind, TerrainDetailLayers& detail, TerrainInstanceSet& set) {
    // Patches refer to prototypes by byte index and hold no references, so the remapper skips them
    // and starts at the prototypes.
    if constexpr (std::is_same_v<Kind, ReferenceRemapper>) {
        kind.pushMetaFlags(1);
    } else {
        terrainTransferRecords(
            kind, detail.patches, "patches", "TerrainDetailPatch", kStoredDetailPatchBytes,
            kResidentDetailPatchBytes, 0,
            [](auto& k, TerrainDetailPatch& patch) { terrainDetailPatchFields(k, patch); },
            [](auto&, TerrainDetailPatch&) {});
    }
    terrainTransferRecords(
        kind, detail.prototypes, "prototypes", "TerrainDetailPrototype", kStoredDetailPrototypeBytes,
        kResidentDetailPrototypeBytes, kTerrainDetailPrototypeVersion,
        [](auto& k, TerrainDetailPrototype& prototype) { terrainDetailPrototypeFields(k, prototype); },
        [](auto& k, TerrainDetailPrototype& prototype) {
            // The lambda is instantiated for every kind, and the compile-time test keeps isVersion
            // out of those that are not the converting reader.
            if constexpr (std::is_same_v<std::decay_t<decltype(k)>, ConvertingReader>) {
                // A version-1 record had no usesObject: its mesh source decided.
                if (k.isVersion(1)) {
                    // An old record whose object resolves gets 1 and one without gets 0. Without
                    // this step every old record would keep the default 0, even those drawn from
                    // an object.
                    prototype.usesObject = prototype.object.resolve() != nullptr ? 1 : 0;
                }
            }
        });
    if constexpr (!std::is_same_v<Kind, ReferenceRemapper>) {
        kind.transfer(detail.patchCount, "patchCount");
        kind.transfer(detail.patchResolution, "patchResolution");
        // The stored and resident sizes are the same here, three floats of 4 bytes each.
        terrainTransferRecords(
            kind, detail.extraVectors, "extraVectors", kVector3TypeName, 12, 12, 0,
            [](auto& k, Vector3& v) {
                k.transfer(v.x, kMemberNameX);
                k.transfer(v.y, kMemberNameY);
                k.transfer(v.z, kMemberNameZ);
            },
            [](auto&, Vector3&) {});
        transferValueField(kind, detail.tintColor, "tintColor");
        kind.transfer(detail.swaySpeed, "swaySpeed");
        kind.transfer(detail.swayAmount, "swayAmount");
        kind.transfer(detail.swayStrength, "swayStrength");
        terrainTransferRecords(
            kind, set.instances, "instances", "TerrainInstance", kStoredInstanceBytes, kResidentInstanceBytes,
            0, [](auto& k, TerrainInstance& instance) { terrainInstanceFields(k, instance); },
            [](auto&, TerrainInstance&) {});
    }
    // Stands outside the remapper guard above because each of these records holds an object
    // reference that has to be remapped.
    terrainTransferRecords(
        kind, set.prototypes, "instancePrototypes", "TerrainInstancePrototype", kStoredInstancePrototypeBytes,
        kResidentInstancePrototypeBytes, 0,
        [](auto& k, TerrainInstancePrototype& prototype) {
            transferObjectReferenceField(k, prototype.object, "object", kTerrainEntityReference);
            if constexpr (!std::is_same_v<std::decay_t<decltype(k)>, ReferenceRemapper>) {
                k.transfer(prototype.factor, "factor");
            }
        },
        [](auto&, TerrainInstancePrototype&) {});
    terrainReferenceVector(kind, detail.atlasSourceTextures, "atlasSourceTextures");
    if constexpr (std::is_same_v<Kind, ReferenceRemapper>) {
        kind.popMetaFlags();
    }
}

template <typename Kind> void terrainGridNode(Kind& kind, TerrainHeightGrid& grid) {
    // The physics material is the one reference in the grid, so the remapper goes straight to it
    // and leaves the samples and tables alone.
    if constexpr (std::is_same_v<Kind, ReferenceRemapper>) {
        kind.pushMetaFlags(1);
        transferObjectReferenceField(kind, grid.physicsMaterial, "physicsMaterial",
                                     kTerrainPhysicsMaterialReference);
        kind.popMetaFlags();
    } else {
        // Samples are 2 bytes each, so an odd number of them needs the alignment; the two tables
        // that follow hold 4-byte elements and do without it.
        terrainTransferNumbers(kind, grid.heights, "heights", 2, true);
        terrainTransferNumbers(kind, grid.patchErrors, "patchErrors", 4, false);
        terrainTransferNumbers(kind, grid.patchHeightRanges, "patchHeightRanges", 4, false);
        transferObjectReferenceField(kind, grid.physicsMaterial, "physicsMaterial",
                                     kTerrainPhysicsMaterialReference);
        // The dimensions are stored after the arrays they describe, so the sample and table sizes
        // can be compared with them only once the whole node is read.
        kind.transfer(grid.width, "width");
        kind.transfer(grid.height, "height");
        kind.transfer(grid.levels, "levels");
        transferValueField(kind, grid.scale, "scale");
    }
}

} // namespace

// The order of the base class and the three nodes is the stored layout. The same body serves every
// kind, with the differences settled in the helpers above.
template <typename Kind> void TerrainDataAsset::transfer(Kind& kind) {
    NamedAsset::transfer(kind);
    terrainMemberNode(kind, "textureLayers", "TerrainTextureLayers", &textureLayers,
                      [&] { terrainTextureNode(kind, textureLayers); });
    terrainMemberNode(kind, "detailLayers", "TerrainDetailLayers", &detailLayers,
                      [&] { terrainDetailNode(kind, detailLayers, instanceSet); });
    terrainMemberNode(kind, "heightGrid", "TerrainHeightGrid", &heightGrid,
                      [&] { terrainGridNode(kind, heightGrid); });
    if constexpr (Kind::kIsReading) {
        // Runs after all three nodes because its checks compare separate fields: layer ids with
        // the detail prototypes, patches with patchCount, instances with their prototypes. Called
        // any earlier, it would drop records whose counterpart had not been read yet.
        validateAfterRead();
    }
}

// The template body of transfer is visible in this file alone, so its instantiations have to be
// made here.
VIREO_IMPLEMENT_OBJECT_TRANSFERS(TerrainDataAsset, TerrainDataAsset::kClassName);

} // namespace vireo
