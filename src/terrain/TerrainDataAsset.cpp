/*
 * Runs a terrain asset's life: who hears of its changes, what is repaired after a read and what is
 * rebuilt when it wakes. The owner pointers set at construction let the parts reach the asset and
 * its notifyUsers, which sends a change mask to the entities in an id list. A read ends in
 * validateAfterRead, so awake works on counts and ranges that were already brought into agreement.
 * The user list has to stay ascending and free of duplicates, because lookup, insertion and
 * removal all search it by halving.
 */
#include "terrain/TerrainDataAsset.h"

#include "core/log/Log.h"
#include "core/memory/MemoryManager.h"
#include "core/objects/ClassRegistry.h"
#include "gfx/textures/Texture2D.h"
#include "terrain/TerrainMemory.h"
#include "world/entities/ComponentMessages.h"
#include "world/entities/Entity.h"

#include <algorithm>
#include <cmath>

namespace vireo {

MessageIdentifier kTerrainChangedMessage("terrainChanged", kMessageDefaultFlags, kMessageParameterInt);

namespace {

// A null entity maps to id 0, which can be stored like any other id; notifyUsers skips it because
// it names no receiver.
int32_t terrainUserId(const Entity* entity) {
    return entity != nullptr ? entity->getInstanceId() : 0;
}

// The awake mode bit that says the asset was prepared by its after-load step already.
constexpr int32_t kTerrainAwakePrepared = 2;

} // namespace

TerrainDataAsset::TerrainDataAsset(MemoryLabel label, ObjectCreationMode mode)
    : NamedAsset(label, mode), heightGrid(this), users(kMemLabelTerrain) {
    // The parts hold plain pointers to the asset and to each other. They stay valid because all of
    // them are members of the same object and end with it.
    textureLayers.owner = this;
    instanceSet.owner = this;
    detailLayers.owner = this;
    detailLayers.instanceSet = &instanceSet;
}

TerrainDataAsset::~TerrainDataAsset() {
    // Users hear of the end while every member still exists.
    notifyUsers(kTerrainDataDestroyed);
    users.freeStorage();
    textureLayers.releaseBaseTexture();
}

Object* TerrainDataAsset::create(MemoryLabel label, ObjectCreationMode mode) {
    return VIREO_NEW(TerrainDataAsset, label, label, mode);
}

// ---- users ----

bool TerrainDataAsset::hasUser(const Entity* entity) const {
    const int32_t id = terrainUserId(entity);
    return std::binary_search(users.begin(), users.end(), id);
}

// Inserts at the lower bound to keep the order: with users 3 and 8, adding 5 finds the position of
// 8, index 1, and gives 3, 5, 8. Adding 8 again changes nothing, so one removeUser undoes any
// number of adds.
void TerrainDataAsset::addUser(const Entity* entity) {
    const int32_t id = terrainUserId(entity);
    const int32_t* position = std::lower_bound(users.begin(), users.end(), id);
    if (position != users.end() && *position == id) {
        return;
    }
    users.insert(static_cast<size_t>(position - users.begin()), id);
}

void TerrainDataAsset::removeUser(const Entity* entity) {
    const int32_t id = terrainUserId(entity);
    const int32_t* position = std::lower_bound(users.begin(), users.end(), id);
    if (position != users.end() && *position == id) {
        users.erase(static_cast<size_t>(position - users.begin()));
    }
}

void TerrainDataAsset::notifyUsers(int32_t mask) {
    if (users.empty()) {
        return;
    }
    // A handler may add or remove users (or leave the terrain altogether): walk a copy.
    DynamicArray<int32_t> snapshot(users);
    for (int32_t id : snapshot) {
        if (id == 0) {
            continue;
        }
        // Resolved just before each send, since an earlier handler may have destroyed this entity.
        // The class check is what permits the static cast below; ids that do not resolve are
        // passed over but stay in the list.
        Object* object = ObjectReference::resolveChecked(id, Entity::kClassId);
        if (object == nullptr) {
            continue;
        }
        MessageData data = MessageData::fromInt(kMessageParameterInt, mask);
        static_cast<Entity*>(object)->sendMessage(kTerrainChangedMessage, &data);
    }
}

// ---- after a read ----

void TerrainDataAsset::validateDetailLayers() {
    TerrainDetailLayers& detail = detailLayers;
    if (detail.patchCount < 0 || detail.patchCount > kTerrainMaxDetailPatchCount ||
        detail.patchResolution < kTerrainMinDetailPatchResolution ||
        detail.patchResolution > kTerrainMaxDetailPatchResolution) {
        VIREO_REPORT("A stored terrain's detail patch count or resolution is out of range; it is clamped",
                     kDiagnosticError, getInstanceId());
        // Clamped before any size is derived from them: a negative count cast to size_t would turn
        // into a huge expected value.
        detail.patchCount = std::clamp(detail.patchCount, 0, kTerrainMaxDetailPatchCount);
        detail.patchResolution = std::clamp(detail.patchResolution, kTerrainMinDetailPatchResolution,
                                            kTerrainMaxDetailPatchResolution);
    }
    const size_t expected = static_cast<size_t>(detail.patchCount) * static_cast<size_t>(detail.patchCount);
    if (detail.patches.size() != expected) {
        // The patch count follows the patches read when they form a square; otherwise they are dropped.
        const auto side = static_cast<size_t>(std::sqrt(static_cast<double>(detail.patches.size())));
        VIREO_REPORT("A stored terrain's detail patches do not match its patch count", kDiagnosticError,
                     getInstanceId());
        // Nine patches under a patchCount of 4 miss the expected 16, but side is 3 and 3 * 3 is 9,
        // so the grid becomes 3 by 3. Ten patches also give side 3, fail the test and are cleared.
        if (side * side == detail.patches.size() &&
            side <= static_cast<size_t>(kTerrainMaxDetailPatchCount)) {
            detail.patchCount = static_cast<int32_t>(side);
        } else {
            detail.patches.clear();
            detail.patchCount = 0;
        }
    }
    const size_t cells =
        static_cast<size_t>(detail.patchResolution) * static_cast<size_t>(detail.patchResolution);
    bool dropped = false;
    for (TerrainDetailPatch& patch : detail.patches) {
        // At resolution 8 a patch has 64 cells, so two layers need 128 counts. A patch with no
        // layers and no counts passes, and that is the state a rejected one is left in.
        bool usable = patch.counts.size() == cells * patch.layerIds.size();
        for (size_t k = 0; usable && k < patch.layerIds.size(); ++k) {
            usable = patch.layerIds[k] < detail.prototypes.size();
        }
        if (!usable) {
            patch.layerIds.clear();
            patch.counts.clear();
            dropped = true;
        }
        patch.dirty = 1;
    }
    if (dropped) {
        VIREO_REPORT("A stored terrain's detail patch holds counts of another size than its layers need, or "
                     "layers without a prototype; those patches lose their details",
                     kDiagnosticError, getInstanceId());
    }
    for (TerrainDetailPrototype& prototype : detail.prototypes) {
        prototype.drawMode = std::clamp(prototype.drawMode, 0, 2);
    }
}

void TerrainDataAsset::validateAfterRead() {
    heightGrid.validateAfterRead();
    validateDetailLayers();
    instanceSet.validateInstances();
    textureLayers.weightTextureResolution = std::clamp(
        textureLayers.weightTextureResolution, kTerrainMinTextureResolution, kTerrainMaxTextureResolution);
    textureLayers.baseTextureResolution = std::clamp(
        textureLayers.baseTextureResolution, kTerrainMinTextureResolution, kTerrainMaxTextureResolution);
}

void TerrainDataAsset::awake(int32_t mode) {
    NamedAsset::awake(mode);
    if ((mode & kTerrainAwakePrepared) == 0) {
        textureLayers.ensureWeightTextures();
    }
    // Without the prepared bit the detail prototypes are just marked here and wait for a later
    // refresh; with it they are rebuilt at once.
    detailLayers.dirty = 1;
    if ((mode & kTerrainAwakePrepared) != 0) {
        detailLayers.rebuildPrototypes();
    }
    instanceSet.rebuildPrototypeRuntime();
    notifyUsers(kTerrainPrototypesChanged);
    heightGrid.recreatePhysicsHeightfield();
    if ((mode & kTerrainAwakePrepared) != 0 && textureLayers.getBaseTexture() != nullptr) {
        textureLayers.registerBaseTexture();
    } else {
        textureLayers.rebuildBaseTextureIfDirty();
    }
}

void registerTerrainDataAssetClass() {
    // The base class record is put in place first, as the new record names it as its parent.
    if (findClassRecord(NamedAsset::kClassId) == nullptr) {
        registerNamedAssetClass();
    }
    addClassRecord(TerrainDataAsset::kClassId, NamedAsset::kClassId, TerrainDataAsset::kClassName,
                   static_cast<int32_t>(sizeof(TerrainDataAsset)), &TerrainDataAsset::create, false);
}

} // namespace vireo
