#pragma once
// LightmapTable (class 157, a scene settings manager in manager-table slot 20): the baked lightmap texture
// pairs that renderers index by their lightmap number, the scene's light-probe set and the lightmap mode.
// A cache of the entries' device TextureIds lets drawing go without resolving references.

#include "core/containers/DynamicArray.h"
#include "core/objects/ObjectReference.h"
#include "gfx/device/DeviceTypes.h"
#include "serialize/ObjectTransfer.h"
#include "world/entities/ManagerBase.h"

#include <cstdint>

namespace vireo {

// At most this many entries after an append.
inline constexpr int32_t kMaxLightmapEntries = 254;

struct LightmapEntry {
    ObjectReference primaryTexture;
    ObjectReference secondaryTexture;
    // Not stored; empty unless copied from another table's entry.
    ObjectReference extraTexture;
};

struct LightmapTextureIds {
    TextureId primary = 0;
    TextureId secondary = 0;
    TextureId extra = 0;
};

class LightmapTable : public SceneSettingsManager {
public:
    static constexpr int32_t kClassId = 157;
    static constexpr char kClassName[] = "LightmapTable";

    LightmapTable(MemoryLabel label, ObjectCreationMode mode);
    ~LightmapTable() override;
    int32_t getClassId() const override { return kClassId; }
    // The cache follows the loaded entries.
    void afterRead() override { rebuildTextureIdCache(); }

    VIREO_DECLARE_OBJECT_TRANSFERS();

    void setLightProbeSet(const Object* object);
    bool isModeOneWithFlag() const { return lightmapMode == 1 && modeFlag != 0; }
    void setEntries(const DynamicArray<LightmapEntry>& newEntries);
    // Appends at most 254 - count entries (the rest reported) and rebuilds the cache.
    void appendEntries(const DynamicArray<LightmapEntry>& added);
    void rebuildTextureIdCache();
    const LightmapTextureIds* getTextureIds(int32_t index) const;

    DynamicArray<LightmapTextureIds> textureIdCache;
    ObjectReference lightProbeSet;
    DynamicArray<LightmapEntry> entries;
    int32_t lightmapMode = 1;
    int32_t secondaryMode = 0;
    uint8_t modeFlag = 0;
};

// The table in manager-table slot 20, or null.
LightmapTable* getLightmapTable();
void registerLightmapTableClass();

} // namespace vireo
