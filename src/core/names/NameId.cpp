/*
 * Interns texts as integer ids: a built-in name gets a table tag combined with its table value,
 * any other text the next counter value. The constructor looks in a text-keyed map first and
 * stores each new name there, while getText and findByNameHash go back from an id or hash. Map and
 * counter are shared without a lock, so callers must not intern concurrently.
 */
#include "core/names/NameId.h"

#include "core/containers/TreeMap.h"
#include "core/log/Log.h"
#include "core/memory/MemoryManager.h"
#include "core/names/BuiltinNameTables.h"

#include <array>
#include <cstring>

namespace vireo {

namespace {

// Orders keys by their characters; comparing the pointers would miss equal texts at different
// addresses.
struct NameIdTextLess {
    bool operator()(const char* a, const char* b) const { return std::strcmp(a, b) < 0; }
};

using NameIdMap = TreeMap<const char*, int32_t, kMemLabelTreeMapNodes, NameIdTextLess>;

NameIdMap* gNameIdMap = nullptr;
// Not reset by shutdownNameIds, so names interned after it do not reuse earlier run-time ids.
int32_t gNameIdCounter = kFirstRuntimeNameId;
const char kNameIdEmptyText[] = "";

// Builds the byte table of the common reflected CRC-32 at compile time.
constexpr std::array<uint32_t, 256> makeNameIdCrcTable() {
    std::array<uint32_t, 256> table{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t c = i;
        for (int bit = 0; bit < 8; ++bit) {
            c = (c & 1u) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        }
        table[i] = c;
    }
    return table;
}

constexpr std::array<uint32_t, 256> kNameIdCrcTable = makeNameIdCrcTable();

NameIdMap* nameIdMapForInterning() {
    if (gNameIdMap == nullptr) {
        // The tables must exist before the constructor's lookups, or built-in names would receive
        // run-time ids.
        BuiltinNameTables::create();
        gNameIdMap = VIREO_NEW(NameIdMap, kMemLabelNewDelete);
    }
    return gNameIdMap;
}

} // namespace

NameId::NameId(const char* text) {
    if (text == nullptr) {
        return;
    }
    NameIdMap* map = nameIdMapForInterning();
    if (map == nullptr) {
        return;
    }
    auto it = map->find(text);
    if (it != map->end()) {
        id = it->second;
        return;
    }
    int32_t value = 0;
    int32_t newId;
    if (findBuiltinPropertyName(text, &value)) {
        newId = static_cast<int32_t>(kNameIdTagPropertyTable | static_cast<uint32_t>(value));
    } else if (findBuiltinTableThreeName(text, &value)) {
        newId = static_cast<int32_t>(kNameIdTagTableThree | static_cast<uint32_t>(value));
    } else if (findBuiltinTableFourName(text, &value)) {
        newId = static_cast<int32_t>(kNameIdTagTableFour | static_cast<uint32_t>(value));
    } else {
        // Run-time ids must keep their top two bits clear.
        if (static_cast<uint32_t>(gNameIdCounter) > kNameIdIndexMask) {
            VIREO_REPORT_DETAIL("Too many interned names: the name id counter is exhausted", text,
                                kDiagnosticError, 0);
            return;
        }
        newId = gNameIdCounter;
    }
    const size_t length = std::strlen(text);
    // The map keeps this pointer as its key, so the caller's text may go away afterwards.
    char* copy = static_cast<char*>(globalNewArray(length + 1));
    if (copy == nullptr) {
        return; // reported by the memory manager; the name stays unnamed
    }
    std::memcpy(copy, text, length + 1);
    map->emplace(copy, newId);
    // Built-in ids carry tag bits above the mask and leave the counter alone. A failed copy
    // returns earlier and uses up no id.
    if (static_cast<uint32_t>(newId) <= kNameIdIndexMask) {
        ++gNameIdCounter;
    }
    id = newId;
}

// An extra name comes back as the main one: "vr_EyePosition" reads as "vr_CameraPosition".
// Run-time ids need a linear scan, as the map is keyed by text.
const char* NameId::getText() const {
    if (id == kNameIdNone) {
        return kNameIdEmptyText;
    }
    const uint32_t tag = static_cast<uint32_t>(id) & kNameIdTagMask;
    const int32_t index = static_cast<int32_t>(static_cast<uint32_t>(id) & kNameIdIndexMask);
    switch (tag) {
    case kNameIdTagPropertyTable:
        return builtinPropertyNameAt(index);
    case kNameIdTagTableThree:
        return builtinTableThreeNameAt(index);
    case kNameIdTagTableFour:
        return builtinTableFourNameAt(index);
    default:
        break;
    }
    if (gNameIdMap != nullptr) {
        for (const auto& entry : *gNameIdMap) {
            if (entry.second == id) {
                return entry.first;
            }
        }
    }
    return kNameIdEmptyText;
}

void NameId::findByNameHash(uint32_t hash) {
    id = kNameIdNone;
    if (gNameIdMap == nullptr) {
        return;
    }
    for (const auto& entry : *gNameIdMap) {
        // Only names already interned can match. The loop does not stop at a hit, so among
        // colliding names the last in text order wins.
        if (nameHash28(entry.first) == hash) {
            id = entry.second;
        }
    }
}

uint32_t nameHash28(const char* text) {
    uint32_t crc = 0xFFFFFFFFu;
    if (text != nullptr) {
        for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p != 0; ++p) {
            crc = kNameIdCrcTable[(crc ^ *p) & 0xFFu] ^ (crc >> 8);
        }
    }
    // Keeps the low 28 bits: "123456789" has CRC 0xCBF43926 and gives 0x0BF43926. Null and empty
    // text both give 0.
    return ~crc & 0x0FFFFFFFu;
}

void shutdownNameIds() {
    NameIdMap* map = gNameIdMap;
    gNameIdMap = nullptr;
    if (map != nullptr) {
        for (const auto& entry : *map) {
            // Frees the copies made by the constructor. From here on the map must not be searched,
            // since comparing keys would read freed text.
            globalDelete(const_cast<char*>(entry.first));
        }
        VIREO_DELETE(map, kMemLabelNewDelete);
    }
    BuiltinNameTables::destroy();
}

// Includes built-in names that have been interned, not only run-time ones.
size_t internedNameCount() {
    return gNameIdMap != nullptr ? gNameIdMap->size() : 0;
}

} // namespace vireo
