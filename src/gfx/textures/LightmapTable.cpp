/*
 * Holds a scene's lightmap entries as object references and keeps beside them a cache of device
 * texture ids, one element per entry at the same index. Replacing the entries, appending at least
 * one, or reading them from storage ends in rebuildTextureIdCache, which resolves the references
 * so that getTextureIds is a plain array lookup. The transfer templates walk the same two
 * references of an entry for each kind of transfer, whether it describes, converts, remaps, reads
 * or writes them.
 */
#include "gfx/textures/LightmapTable.h"

#include "core/containers/String.h"
#include "core/log/Log.h"
#include "core/memory/MemoryManager.h"
#include "core/objects/ClassRegistry.h"
#include "core/objects/InstanceIds.h"
#include "core/strings/StringUtilities.h"
#include "gfx/textures/Texture.h"
#include "serialize/ObjectReferenceTransfers.h"
#include "serialize/StringTransfers.h"
#include "world/entities/ManagerTable.h"

#include <algorithm>
#include <type_traits>

namespace vireo {

namespace {

inline constexpr char kLightmapEntryTypeName[] = "LightmapData";
inline constexpr char kLightmapTextureTypeName[] = "Link<Texture2D>";
inline constexpr char kLightmapEntriesField[] = "lightmaps";
inline constexpr char kLightmapPrimaryField[] = "lightmap";
inline constexpr char kLightmapSecondaryField[] = "indirectLightmap";
// Two stored references of two words each.
inline constexpr uint32_t kStoredLightmapEntryBytes = 16;

// Id 0 stands for no texture: an empty reference, an object that cannot be found or loaded, and an
// object that is not a Texture all give it. The class check has to come before the static_cast,
// because an instance id alone says nothing about the object's type.
TextureId lightmapTextureIdOf(const ObjectReference& reference) {
    if (reference.isNull()) {
        return 0;
    }
    Object* object = findObjectByInstanceId(reference.instanceId);
    if (object == nullptr) {
        object = loadPersistentObject(reference.instanceId);
    }
    if (object == nullptr || !isDerivedFrom(object->getClassId(), Texture::kClassId)) {
        return 0;
    }
    return static_cast<Texture*>(object)->textureId;
}

// Each branch of lightmapTransferEntries goes through here, so names and order of the two
// references agree between them. extraTexture is left out on purpose of the layout; adding a field
// here also changes kStoredLightmapEntryBytes.
template <typename Kind> void lightmapTransferEntryFields(Kind& kind, LightmapEntry& entry) {
    transferObjectReferenceField(kind, entry.primaryTexture, kLightmapPrimaryField, kLightmapTextureTypeName);
    transferObjectReferenceField(kind, entry.secondaryTexture, kLightmapSecondaryField,
                                 kLightmapTextureTypeName);
}

template <typename Kind> void lightmapTransferEntries(Kind& kind, DynamicArray<LightmapEntry>& entries) {
    if constexpr (std::is_same_v<Kind, TypeTreeBuilder>) {
        kind.beginNode(kLightmapEntriesField, "vector", &entries, 0);
        kind.beginArrayNode(kArrayNodeName, kArrayNodeName, nullptr, 0);
        kind.beginNode(kArrayElementName, kLightmapEntryTypeName, nullptr, 0);
        // A default entry is enough, since the tree describes the layout of one element and not
        // the values in the list. The three nodes close innermost first: element, array, vector.
        LightmapEntry entry;
        lightmapTransferEntryFields(kind, entry);
        kind.endNode();
        kind.endNodeVariableSize();
        kind.endNode();
    } else if constexpr (std::is_same_v<Kind, ConvertingReader>) {
        // When the field cannot be entered for a direct read, the function returns here without
        // resizing entries itself.
        if (!kind.beginFieldOrConvert(&entries, kLightmapEntriesField, "vector")) {
            return;
        }
        transferArrayConvertingRead(
            kind, kLightmapEntryTypeName, true, [&](uint32_t n) { entries.resize(n); },
            [&](uint32_t k) { lightmapTransferEntryFields(kind, entries[k]); },
            [&](uint32_t k, TypeConverterFn converter) { converter(&entries[k], kind); });
        kind.endField();
    } else if constexpr (std::is_same_v<Kind, ReferenceRemapper>) {
        // Remapping changes references in place, so the element count is neither transferred nor
        // altered.
        for (LightmapEntry& entry : entries) {
            lightmapTransferEntryFields(kind, entry);
        }
    } else {
        uint32_t count = static_cast<uint32_t>(entries.size());
        kind.transferElementCount(count, kStoredLightmapEntryBytes);
        if constexpr (Kind::kIsReading) {
            // Clearing before the resize makes each element a fresh one. With resize alone,
            // surviving elements would keep their old extraTexture, which the loop below does not
            // overwrite.
            entries.clear();
            entries.resize(count);
        }
        for (LightmapEntry& entry : entries) {
            lightmapTransferEntryFields(kind, entry);
        }
    }
}

Object* lightmapCreate(MemoryLabel label, ObjectCreationMode mode) {
    return VIREO_NEW(LightmapTable, label, label, mode);
}

void lightmapRegisterClass() {
    if (findClassRecord(SceneSettingsManager::kClassId) == nullptr) {
        registerSceneSettingsManagerClass();
    }
    addClassRecord(LightmapTable::kClassId, SceneSettingsManager::kClassId, LightmapTable::kClassName,
                   static_cast<int32_t>(sizeof(LightmapTable)), lightmapCreate, false);
}

} // namespace

LightmapTable::LightmapTable(MemoryLabel label, ObjectCreationMode mode)
    : SceneSettingsManager(label, mode), textureIdCache(label), entries(label) {}

LightmapTable::~LightmapTable() = default;

void LightmapTable::setLightProbeSet(const Object* object) {
    lightProbeSet.instanceId = object != nullptr ? object->getInstanceId() : 0;
}

// The cache is rebuilt at once because getTextureIds checks its index against the cache, not
// against entries.
void LightmapTable::setEntries(const DynamicArray<LightmapEntry>& newEntries) {
    entries = newEntries;
    rebuildTextureIdCache();
}

void LightmapTable::appendEntries(const DynamicArray<LightmapEntry>& added) {
    const int32_t current = static_cast<int32_t>(entries.size());
    int32_t count = static_cast<int32_t>(added.size());
    if (current + count > kMaxLightmapEntries) {
        // With 250 entries and 10 added, 260 exceeds 254 and the first 4 are kept. A table already
        // above the limit would give a negative number, which max turns into 0.
        const int32_t kept = std::max(kMaxLightmapEntries - current, 0);
        String message;
        formatString(message, "%d lightmaps were added, but a scene holds at most %d; only %d are kept",
                     count, kMaxLightmapEntries, kept);
        VIREO_REPORT(message.c_str(), kDiagnosticError, getInstanceId());
        count = kept;
    }
    // Nothing was appended, so the cache still matches and the cost of resolving the references is
    // saved.
    if (count <= 0) {
        return;
    }
    for (int32_t i = 0; i < count; ++i) {
        entries.push_back(added[static_cast<size_t>(i)]);
    }
    rebuildTextureIdCache();
}

// Must run after each change to entries, including direct edits of the public array. It can load
// textures, so it belongs to setup and not to drawing.
void LightmapTable::rebuildTextureIdCache() {
    textureIdCache.clear();
    textureIdCache.resize(entries.size());
    for (size_t i = 0; i < entries.size(); ++i) {
        textureIdCache[i].primary = lightmapTextureIdOf(entries[i].primaryTexture);
        textureIdCache[i].secondary = lightmapTextureIdOf(entries[i].secondaryTexture);
        textureIdCache[i].extra = lightmapTextureIdOf(entries[i].extraTexture);
    }
}

// The pointer leads into the cache array, so it must not be kept across a rebuild; an index
// outside the cache gives null.
const LightmapTextureIds* LightmapTable::getTextureIds(int32_t index) const {
    return index >= 0 && static_cast<size_t>(index) < textureIdCache.size()
               ? &textureIdCache[static_cast<size_t>(index)]
               : nullptr;
}

// The order of these calls is the stored order. The texture id cache is not transferred, as
// afterRead derives it again, and the final align pads after the one-byte modeFlag.
template <typename Kind> void LightmapTable::transfer(Kind& kind) {
    SceneSettingsManager::transfer(kind);
    transferObjectReferenceField(kind, lightProbeSet, "lightProbes", "Link<LightProbeSet>");
    lightmapTransferEntries(kind, entries);
    kind.transfer(lightmapMode, "lightmapsMode");
    kind.transfer(secondaryMode, "secondaryMode");
    kind.transfer(modeFlag, "useDualLightmapsInForward");
    kind.align();
}

VIREO_IMPLEMENT_OBJECT_TRANSFERS(LightmapTable, LightmapTable::kClassName);

LightmapTable* getLightmapTable() {
    return static_cast<LightmapTable*>(getManagerFromTable(kManagerSlotLightmaps));
}

void registerLightmapTableClass() {
    registerClassCallbacks(LightmapTable::kClassId, lightmapRegisterClass, nullptr, nullptr, nullptr);
}

} // namespace vireo
