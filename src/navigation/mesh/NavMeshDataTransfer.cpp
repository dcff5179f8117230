// The stored layout of NavMeshDataAsset in every transfer kind: the named-asset base, the tile set as a
// byte vector (count, bytes, alignment to 4), then the height sources (count, then per source its position
// and its object reference). Counts are checked against the bytes present before anything is sized.
//
// A resident read copies both vectors out of the resident block: the asset frees its arrays itself, and
// the stored form of a height source (three floats and a 32-bit id) is not its layout in memory.
#include "core/log/Log.h"
#include "navigation/mesh/NavMeshDataAsset.h"
#include "serialize/ObjectReferenceTransfers.h"
#include "serialize/StringTransfers.h"
#include "serialize/ValueTypeTransfers.h"

#include <cstring>
#include <type_traits>

namespace vireo {

namespace {

constexpr char kNavDataTileSetField[] = "tileSetData";
constexpr char kNavDataHeightSourcesField[] = "heightSources";
constexpr char kNavDataHeightSourceType[] = "NavHeightSource";
constexpr char kNavDataPositionField[] = "position";
constexpr char kNavDataObjectField[] = "object";
constexpr char kNavDataTerrainReference[] = "ObjectReference<Object>";
// The least stream bytes of a height source (position, two reference words) and its resident record
// (position, one instance id).
constexpr uint32_t kNavDataStoredSourceBytes = 20;
constexpr uint32_t kNavDataResidentSourceBytes = 16;

uint32_t navDataWord(const uint8_t* at, bool swap) {
    uint32_t word;
    std::memcpy(&word, at, 4);
    return swap ? byteSwap32(word) : word;
}

template <typename Kind> void navDataTileSetBytes(Kind& kind, DynamicArray<uint8_t>& bytes) {
    if constexpr (std::is_same_v<Kind, TypeTreeBuilder>) {
        kind.beginNode(kNavDataTileSetField, kVectorTypeName, &bytes, 0);
        kind.beginArrayNode(kArrayNodeName, kArrayNodeName, nullptr, 0);
        uint8_t element = 0;
        kind.transfer(element, kArrayElementName);
        kind.endNodeVariableSize();
        kind.align();
        kind.endNode();
    } else if constexpr (std::is_same_v<Kind, ConvertingReader>) {
        if (!kind.beginFieldOrConvert(&bytes, kNavDataTileSetField, kVectorTypeName)) {
            return;
        }
        transferArrayConvertingRead(
            kind, kTypeNameUInt8, false,
            [&](uint32_t n) {
                bytes.clear();
                bytes.resize(n, 0);
            },
            [&](uint32_t k) { kind.template readFieldBytes<1>(&bytes[k]); },
            [](uint32_t, TypeConverterFn) {});
        kind.endField();
    } else if constexpr (std::is_same_v<Kind, ReferenceRemapper>) {
        (void)bytes;
    } else {
        if constexpr (Kind::kIsReading) {
            if (kind.residentReference) {
                uint32_t count = 0;
                const uint8_t* resident = readResidentArray(kind, 1, Kind::kSwapsBytes, count);
                bytes.clear();
                if (resident != nullptr) {
                    bytes.resize(count, 0);
                    std::memcpy(bytes.data(), resident, count);
                }
                kind.align();
                return;
            }
        }
        kind.transferArray(bytes, kNavDataTileSetField);
        kind.align();
    }
}

template <typename Kind> void navDataSourceFields(Kind& kind, NavHeightSource& source) {
    if constexpr (!std::is_same_v<Kind, ReferenceRemapper>) {
        transferValueField(kind, source.position, kNavDataPositionField);
    }
    transferObjectReferenceField(kind, source.object, kNavDataObjectField, kNavDataTerrainReference);
}

template <typename Kind> void navDataResidentSources(Kind& kind, DynamicArray<NavHeightSource>& sources) {
    uint32_t count = 0;
    const uint8_t* resident = readResidentArray(kind, kNavDataResidentSourceBytes, Kind::kSwapsBytes, count);
    sources.clear();
    if (resident == nullptr) {
        return;
    }
    sources.resize(count);
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* record = resident + static_cast<size_t>(i) * kNavDataResidentSourceBytes;
        uint32_t words[3];
        for (int w = 0; w < 3; ++w) {
            words[w] = navDataWord(record + 4 * w, Kind::kSwapsBytes);
        }
        std::memcpy(&sources[i].position, words, sizeof(words));
        sources[i].object.instanceId = static_cast<int32_t>(navDataWord(record + 12, Kind::kSwapsBytes));
    }
}

template <typename Kind> void navDataHeightSources(Kind& kind, DynamicArray<NavHeightSource>& sources) {
    if constexpr (std::is_same_v<Kind, TypeTreeBuilder>) {
        kind.beginNode(kNavDataHeightSourcesField, kVectorTypeName, &sources, 0);
        kind.beginArrayNode(kArrayNodeName, kArrayNodeName, nullptr, 0);
        NavHeightSource element;
        kind.beginNode(kArrayElementName, kNavDataHeightSourceType, nullptr, 0);
        navDataSourceFields(kind, element);
        kind.endNode();
        kind.endNodeVariableSize();
        kind.endNode();
    } else if constexpr (std::is_same_v<Kind, ConvertingReader>) {
        if (kind.beginField(kNavDataHeightSourcesField, kVectorTypeName, nullptr, false) > 0) {
            transferArrayConvertingRead(
                kind, kNavDataHeightSourceType, true,
                [&](uint32_t n) {
                    sources.clear();
                    sources.resize(n);
                },
                [&](uint32_t k) { navDataSourceFields(kind, sources[k]); }, [](uint32_t, TypeConverterFn) {});
            kind.endField();
        }
    } else if constexpr (std::is_same_v<Kind, ReferenceRemapper>) {
        for (NavHeightSource& source : sources) {
            navDataSourceFields(kind, source);
        }
    } else {
        if constexpr (Kind::kIsReading) {
            if (kind.residentReference) {
                navDataResidentSources(kind, sources);
                return;
            }
        }
        uint32_t count = static_cast<uint32_t>(sources.size());
        kind.transferElementCount(count, kNavDataStoredSourceBytes);
        if constexpr (Kind::kIsReading) {
            sources.clear();
            sources.resize(count);
        }
        for (NavHeightSource& source : sources) {
            navDataSourceFields(kind, source);
        }
    }
}

// A tile set stored in the other byte order is turned around (and checked) in place; one that cannot be
// is dropped, so the asset builds no mesh from bytes it cannot trust.
void navDataConvertTileSet(DynamicArray<uint8_t>& bytes) {
    if (!bytes.empty() && !convertTileSetByteOrder(bytes.data(), bytes.size())) {
        VIREO_REPORT_ERROR("The navigation mesh data's tile set could not be converted to this byte order");
        bytes.clear();
    }
}

} // namespace

template <typename Kind> void NavMeshDataAsset::transfer(Kind& kind) {
    NamedAsset::transfer(kind);
    navDataTileSetBytes(kind, tileSetData);
    navDataHeightSources(kind, heightSources);
    if constexpr (std::is_same_v<Kind, SwappedStreamReader>) {
        navDataConvertTileSet(tileSetData);
    } else if constexpr (std::is_same_v<Kind, ConvertingReader>) {
        if (kind.hasFlag(kTransferSwapBytes)) {
            navDataConvertTileSet(tileSetData);
        }
    }
}

VIREO_IMPLEMENT_OBJECT_TRANSFERS(NavMeshDataAsset, NavMeshDataAsset::kClassName);

} // namespace vireo
