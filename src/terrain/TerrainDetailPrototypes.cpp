// Detail prototypes: each prototype's item geometry copied into flat run-time arrays (a small mesh from a
// prefab, or a built-in quad for a texture), and every prototype's texture packed into the detail atlas,
// whose rectangles the UVs are moved into.

#include "core/memory/MemoryManager.h"
#include "core/names/NameId.h"
#include "core/objects/InstanceIds.h"
#include "gfx/images/TextureFormat.h"
#include "gfx/mesh/Mesh.h"
#include "gfx/mesh/MeshRenderers.h"
#include "gfx/shaders/Material.h"
#include "gfx/textures/Texture2D.h"
#include "gfx/textures/TextureAtlasPacking.h"
#include "render/Renderer.h"
#include "terrain/TerrainDataAsset.h"
#include "terrain/TerrainMemory.h"
#include "world/entities/Entity.h"

#include <cstring>
#include <vector>

namespace vireo {

namespace {

// The texture a mesh prototype's material lends the atlas.
constexpr char kDetailTextureProperty[] = "_MainTex";
// The built-in quad's left and right edges (one unit wide, centred).
constexpr float kDetailQuadLeft = -0.5f;
constexpr float kDetailQuadRight = 0.5f;
// The inherited flags of the atlas: hidden and never saved.
constexpr uint32_t kDetailAtlasFlags = 13;
constexpr int32_t kDetailAtlasWrapClamp = 1;
constexpr int32_t kDetailAtlasInitialSide = 2;

// Copies the mesh of an entity into the prototype's flat arrays and reports through texture what
// the atlas should pack. Each check that can fail comes before the first write to the prototype,
// so false means its arrays are still the old ones and the caller has to clear them. An entity
// needs a renderer with exactly one material, and a mesh with vertices, first-channel UVs and
// triangles.
bool detailSetUpFromObject(TerrainDetailPrototype& prototype, Entity& entity, Texture2D*& texture) {
    auto* renderer = static_cast<Renderer*>(entity.findComponentDerivedFrom(Renderer::kClassId));
    if (renderer == nullptr || renderer->getMaterialCount() != 1) {
        return false;
    }
    auto* material =
        static_cast<Material*>(renderer->getMaterialReference(0).resolveChecked(Material::kClassId));
    auto* link = static_cast<MeshLink*>(entity.findComponentDerivedFrom(MeshLink::kClassId));
    auto* mesh = link != nullptr ? static_cast<Mesh*>(link->mesh.resolveChecked(Mesh::kClassId)) : nullptr;
    if (material == nullptr || mesh == nullptr) {
        return false;
    }
    const uint32_t count = mesh->getVertexCount();
    const StridedChannel uv = mesh->getUVBegin(0);
    if (count == 0 || uv.pointer == nullptr) {
        return false;
    }
    std::vector<uint32_t> triangles;
    mesh->getTriangles(triangles);
    if (triangles.empty()) {
        return false;
    }
    prototype.vertices.resize(count);
    mesh->copyPositions(prototype.vertices.data());
    prototype.colors.resize(count);
    // A mesh without a colour channel gets opaque white, which leaves the other colour factors
    // unchanged when multiplied.
    if ((mesh->getChannelMask() & kChannelMaskColor) != 0) {
        mesh->getColors32(reinterpret_cast<uint32_t*>(prototype.colors.data()));
    } else {
        for (ColorRGBA32& c : prototype.colors) {
            c = {255, 255, 255, 255};
        }
    }
    prototype.normals.resize(count);
    const StridedChannel normals = mesh->getChannelBegin(kVertexChannelNormal);
    prototype.uvs.resize(count);
    for (uint32_t v = 0; v < count; ++v) {
        // Channels may be interleaved, so each element is found by its stride in bytes and copied
        // with memcpy, which needs no alignment. Missing normals become straight up.
        if (normals.pointer != nullptr) {
            std::memcpy(&prototype.normals[v], normals.pointer + static_cast<size_t>(v) * normals.stride,
                        sizeof(Vector3));
        } else {
            prototype.normals[v] = {0.0f, 1.0f, 0.0f};
        }
        std::memcpy(&prototype.uvs[v], uv.pointer + static_cast<size_t>(v) * uv.stride, sizeof(Vector2));
    }
    prototype.indices.resize(triangles.size());
    for (size_t k = 0; k < triangles.size(); ++k) {
        prototype.indices[k] = static_cast<uint16_t>(triangles[k]);
    }
    // A material texture that is absent or not a Texture2D gives null, yet the result is still
    // true: the geometry stays usable and just has no texture to offer the atlas.
    Object* lent = material->getTexture(NameId(kDetailTextureProperty).id);
    texture = lent != nullptr && isDerivedFrom(lent->getClassIdBits(), Texture2D::kClassId)
                  ? static_cast<Texture2D*>(lent)
                  : nullptr;
    return true;
}

// Writes four corners in the order bottom left, top left, top right, bottom right. Colours and UVs
// follow that same order, so the lists must be changed together. The origin lies in the middle of
// the bottom edge, and y runs from 0 to 1.
void detailSetUpQuad(TerrainDetailPrototype& prototype) {
    prototype.vertices.clear();
    prototype.vertices.pushBack({kDetailQuadLeft, 0.0f, 0.0f});
    prototype.vertices.pushBack({kDetailQuadLeft, 1.0f, 0.0f});
    prototype.vertices.pushBack({kDetailQuadRight, 1.0f, 0.0f});
    prototype.vertices.pushBack({kDetailQuadRight, 0.0f, 0.0f});
    // Bottom corners dim and transparent, top corners white and opaque.
    const ColorRGBA32 bottom{160, 160, 160, 0};
    const ColorRGBA32 top{255, 255, 255, 255};
    prototype.colors.clear();
    prototype.colors.pushBack(bottom);
    prototype.colors.pushBack(top);
    prototype.colors.pushBack(top);
    prototype.colors.pushBack(bottom);
    prototype.uvs.clear();
    prototype.uvs.pushBack({0.0f, 0.0f});
    prototype.uvs.pushBack({0.0f, 1.0f});
    prototype.uvs.pushBack({1.0f, 1.0f});
    prototype.uvs.pushBack({1.0f, 0.0f});
    prototype.indices.clear();
    // Two triangles share the diagonal between corners 0 and 2, and both run the same way round.
    for (uint16_t index : {0, 1, 2, 2, 3, 0}) {
        prototype.indices.pushBack(index);
    }
    // The builder reads one normal per vertex: a quad that never had normals gets upward ones.
    if (prototype.normals.size() != prototype.vertices.size()) {
        prototype.normals.resize(prototype.vertices.size(), Vector3{0.0f, 1.0f, 0.0f});
    }
}

// Maps UVs from the unit square into an atlas rectangle, in place. With a rectangle at (0.5, 0.25)
// sized 0.25 by 0.5, the UV (1, 0.5) becomes (0.75, 0.5). A second call would shrink them again,
// so the UVs have to be freshly built before each call.
void detailMoveIntoRect(TerrainDetailPrototype& prototype, const Rect& rect) {
    for (Vector2& uv : prototype.uvs) {
        uv = {rect.x + rect.width * uv.x, rect.y + rect.height * uv.y};
    }
}

// One source with a nonzero flag is enough to give the whole atlas flag 1. Null entries, which
// stand for prototypes without a texture, are skipped.
void detailSetAtlasColorSpace(Texture2D& atlas, Texture2D* const* textures, size_t count) {
    int32_t flag = 0;
    for (size_t k = 0; k < count; ++k) {
        if (textures[k] != nullptr && textures[k]->colorSpaceFlag != 0) {
            flag = 1;
        }
    }
    atlas.storeColorSpaceFlag(flag);
}

} // namespace

// Normals are left as they are. Both set-up functions bring their count back in line with the
// vertices when the prototype gets geometry again.
void TerrainDetailLayers::clearPrototypeMesh(TerrainDetailPrototype& prototype) {
    prototype.vertices.clear();
    prototype.uvs.clear();
    prototype.colors.clear();
    prototype.indices.clear();
}

// Fills one texture slot per prototype, so the caller's array must hold at least prototypes.size()
// entries. A prototype that cannot be resolved ends with empty geometry and a null slot, which
// keeps the slots of the others at their own index. The UVs written here still cover the whole
// source texture, not its atlas rectangle.
void TerrainDetailLayers::rebuildPrototypeMeshes(Texture2D** textures) {
    for (size_t i = 0; i < prototypes.size(); ++i) {
        TerrainDetailPrototype& prototype = prototypes[i];
        textures[i] = nullptr;
        if (prototype.usesObject != 0) {
            auto* entity = static_cast<Entity*>(prototype.object.resolveChecked(Entity::kClassId));
            if (entity == nullptr || !detailSetUpFromObject(prototype, *entity, textures[i])) {
                clearPrototypeMesh(prototype);
            }
            continue;
        }
        auto* texture = static_cast<Texture2D*>(prototype.texture.resolveChecked(Texture2D::kClassId));
        if (texture == nullptr) {
            clearPrototypeMesh(prototype);
            continue;
        }
        detailSetUpQuad(prototype);
        textures[i] = texture;
    }
}

void TerrainDetailLayers::rebuildPrototypesIfDirty() {
    if (dirty != 0) {
        rebuildPrototypes();
    }
}

// Rebuilds the geometry first, because that resets the UVs to the unit square, and then moves them
// into the atlas by one of two routes: adopting an atlas that has no instance id yet, or packing
// the textures just collected.
void TerrainDetailLayers::rebuildPrototypes() {
    DynamicArray<Texture2D*> textures(kMemLabelTemp);
    textures.resize(prototypes.size(), nullptr);
    rebuildPrototypeMeshes(textures.data());
    if (atlasTexture != nullptr && atlasTexture->getInstanceId() == 0) {
        // The after-load packing: adopted with its rectangles. Those were made for the stored sources,
        // one per prototype; a prototype without a rectangle keeps its UVs.
        registerObjectInstance(atlasTexture);
        // Recording the id also changes how the atlas is destroyed later: destroyAtlas goes by
        // this id and uses VIREO_DELETE only while it is 0.
        atlasTextureId = atlasTexture->getInstanceId();
        atlasTexture->setInheritedFlags(kDetailAtlasFlags);
        atlasTexture->setWrapMode(kDetailAtlasWrapClamp);
        for (size_t i = 0; i < prototypes.size() && i < atlasRects.size(); ++i) {
            detailMoveIntoRect(prototypes[i], atlasRects[i]);
        }
        atlasTexture->awake(0);
        dirty = 0;
        return;
    }
    // A later rebuild finds the atlas still there and packs into the same object, so its instance
    // id stays the same.
    if (atlasTexture == nullptr) {
        atlasTexture = createRuntimeTexture2D(kMemLabelTerrain);
        atlasTextureId = atlasTexture->getInstanceId();
        atlasTexture->setInheritedFlags(kDetailAtlasFlags);
        atlasTexture->initTexture(kDetailAtlasInitialSide, kDetailAtlasInitialSide, kTextureFormatA8R8G8B8,
                                  kTextureInitMipMaps, 1, nullptr);
        atlasTexture->setWrapMode(kDetailAtlasWrapClamp);
    }
    // One rectangle per prototype, so that the rectangles are indexed by prototype whatever was stored.
    atlasRects.resize(prototypes.size(), Rect{});
    if (!prototypes.empty()) {
        detailSetAtlasColorSpace(*atlasTexture, textures.data(), textures.size());
        packTextures(*atlasTexture, kDetailAtlasMaxSize, static_cast<int32_t>(textures.size()),
                     textures.data(), atlasRects.data(), 0, true, false);
        // The rectangles hold their final values only after packTextures, so the UVs are moved
        // last.
        for (size_t i = 0; i < prototypes.size(); ++i) {
            detailMoveIntoRect(prototypes[i], atlasRects[i]);
        }
    }
    dirty = 0;
}

// Packs the stored source textures into a new atlas without touching the prototypes; their UVs are
// moved when rebuildPrototypes adopts the result. A single source that does not resolve ends the
// attempt before anything is changed, so the present atlas and rectangles survive.
void TerrainDetailLayers::buildAtlasAfterLoad() {
    DynamicArray<Texture2D*> sources(kMemLabelTemp);
    for (const ObjectReference& reference : atlasSourceTextures) {
        auto* texture = static_cast<Texture2D*>(reference.resolveChecked(Texture2D::kClassId));
        if (texture == nullptr) {
            return;
        }
        sources.pushBack(texture);
    }
    // The old atlas goes before the pointer is overwritten, and atlasTextureId returns to 0 along
    // with it.
    destroyAtlas();
    atlasTexture = VIREO_NEW(Texture2D, kMemLabelTerrain, kMemLabelTerrain, kCreateRegistered);
    atlasTexture->reset();
    // The packing sized the rectangles by the sources; the refresh that adopts them reads one per
    // prototype and guards the difference.
    atlasRects.resize(sources.size(), Rect{});
    detailSetAtlasColorSpace(*atlasTexture, sources.data(), sources.size());
    packTextures(*atlasTexture, kDetailAtlasMaxSize, static_cast<int32_t>(sources.size()), sources.data(),
                 atlasRects.data(), 0, false, false);
}

void TerrainDetailLayers::destroyAtlas() {
    if (atlasTexture == nullptr) {
        return;
    }
    // An atlas with a recorded id is destroyed through the object system, one without is deleted
    // directly. Clearing both fields afterwards makes a repeated call harmless and lets
    // rebuildPrototypes create a new atlas.
    if (atlasTextureId != 0) {
        destroyObjectById(atlasTextureId);
    } else {
        VIREO_DELETE(atlasTexture, kMemLabelTerrain);
    }
    atlasTexture = nullptr;
    atlasTextureId = 0;
}

// Rebuilds at once, whatever the dirty mark says, so that users notified afterwards already find
// geometry and UVs that match the new list.
void TerrainDetailLayers::setDetailPrototypes(const DynamicArray<TerrainDetailPrototype>& list) {
    prototypes = list;
    rebuildPrototypes();
    if (owner != nullptr) {
        owner->notifyUsers(kTerrainPrototypesChanged);
    }
}

} // namespace vireo
