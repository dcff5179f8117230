// Detail patch meshes: the items that one patch's densities ask for, scattered over its cells by a
// generator seeded per cell (so a patch always rebuilds to the same picture), sized and coloured by noise,
// and written into one mesh per draw mode.

#include "core/memory/MemoryManager.h"
#include "core/objects/InstanceIds.h"
#include "gfx/device/GraphicsCaps.h"
#include "gfx/mesh/Mesh.h"
#include "math/Matrix4x4.h"
#include "math/Quaternion.h"
#include "render/TunableForce.h"
#include "terrain/TerrainDataAsset.h"
#include "terrain/TerrainMemory.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vireo {

namespace {

// An 8 x 8 ordered dither (Bayer) in 0..1, indexed (lx & 7) * 8 + (ly & 7): it spreads the fraction of a
// cell's item count over neighbouring cells.
constexpr float kDetailDitherTable[64] = {
    0.5f / 64,  32.5f / 64, 8.5f / 64,  40.5f / 64, 2.5f / 64,  34.5f / 64, 10.5f / 64, 42.5f / 64,
    48.5f / 64, 16.5f / 64, 56.5f / 64, 24.5f / 64, 50.5f / 64, 18.5f / 64, 58.5f / 64, 26.5f / 64,
    12.5f / 64, 44.5f / 64, 4.5f / 64,  36.5f / 64, 14.5f / 64, 46.5f / 64, 6.5f / 64,  38.5f / 64,
    60.5f / 64, 28.5f / 64, 52.5f / 64, 20.5f / 64, 62.5f / 64, 30.5f / 64, 54.5f / 64, 22.5f / 64,
    3.5f / 64,  35.5f / 64, 11.5f / 64, 43.5f / 64, 1.5f / 64,  33.5f / 64, 9.5f / 64,  41.5f / 64,
    51.5f / 64, 19.5f / 64, 59.5f / 64, 27.5f / 64, 49.5f / 64, 17.5f / 64, 57.5f / 64, 25.5f / 64,
    15.5f / 64, 47.5f / 64, 7.5f / 64,  39.5f / 64, 13.5f / 64, 45.5f / 64, 5.5f / 64,  37.5f / 64,
    63.5f / 64, 31.5f / 64, 55.5f / 64, 23.5f / 64, 61.5f / 64, 29.5f / 64, 53.5f / 64, 21.5f / 64,
};
// The full width of the dither offset in items: at 1 the offset in detailCellItems runs from just
// above -0.5 to just below 0.5.
constexpr float kDetailDitherScale = 1.0f;
// The noise (about -1..1) mapped onto 0..1.
constexpr float kDetailNoiseOffset = 1.0f;
constexpr float kDetailNoiseDivisor = 2.0f;
// A draw in 0..1 times this is the item's turn about the up axis, in radians.
constexpr float kDetailAngleScale = 6.28318530717958647692f;
constexpr uint32_t kDetailSeedMultiplier = 1013u;
// The channels must cover what buildPatchMesh copies for every mode. UV0 holds the prototype's own
// coordinates, UV1 the item's place on the terrain.
constexpr uint32_t kDetailMeshChannels =
    kChannelMaskPosition | kChannelMaskNormal | kChannelMaskColor | kChannelMaskUV0 | kChannelMaskUV1;
// Facing quads also need tangents, because their corner offsets travel in that channel.
constexpr uint32_t kDetailBillboardChannels = kDetailMeshChannels | kChannelMaskTangent;
constexpr uint32_t kDetailMeshFlags = 13;
constexpr int32_t kDetailMeshAwakeMode = 4;

// The items of one cell with density d (n = the density, or what the vertex room allows).
int32_t detailCellItems(int32_t lx, int32_t ly, int32_t n, float densityScale) {
    // The mask repeats the table every 8 cells and keeps the index inside its 64 entries for any
    // cell of the patch.
    const float dither = kDetailDitherTable[(lx & 7) * 8 + (ly & 7)];
    // The cast drops the fraction, so the dither decides which cells round down. With n = 3 and a
    // scale of 1 the sum lies between about 2.51 and 3.49: cells whose dither is below 0.5 get 2
    // items, the others 3.
    return static_cast<int32_t>((dither - 0.5f) * kDetailDitherScale + static_cast<float>(n) * densityScale);
}

// The count pass and the build both choose their slots with this test. It must stay shared, or the
// arrays would be sized for other slots than the ones written. It also guarantees at least one
// vertex per item, which both passes divide by.
bool detailSlotDraws(const TerrainDetailLayers& layers, uint8_t id, int32_t mode) {
    // A slot whose prototype index the list no longer has yields nothing.
    return id < layers.prototypes.size() && layers.prototypes[id].drawMode == mode &&
           !layers.prototypes[id].vertices.empty();
}

// Clamps before scaling, since noise slightly outside its range can push a blended colour past
// 0..1. Adding 0.5 rounds to the nearest byte: 0.5 becomes 128 and 1.0 stays 255.
uint8_t detailUnitByte(float value) {
    return static_cast<uint8_t>(std::min(std::max(value, 0.0f), 1.0f) * 255.0f + 0.5f);
}

// Multiplies two byte colours without a division. The + 1 makes a tint of 255 leave the source
// unchanged, and a tint of 0 gives 0; a tint of 127 on a source of 200 gives 128 * 200 >> 8 = 100.
ColorRGBA32 detailTint(const ColorRGBA32& source, const ColorRGBA32& tint) {
    auto channel = [](uint8_t t, uint8_t s) { return static_cast<uint8_t>(((t + 1) * s) >> 8); };
    return {channel(tint.r, source.r), channel(tint.g, source.g), channel(tint.b, source.b),
            channel(tint.a, source.a)};
}

// The channels a build fills, sized by the count pass.
struct DetailScratch {
    // The sizes are upper limits: the build may fill fewer entries and then copies only the filled
    // part.
    explicit DetailScratch(size_t vertices, size_t indexCount, bool billboard)
        : positions(kMemLabelTemp), normals(kMemLabelTemp), colors(kMemLabelTemp), uvs(kMemLabelTemp),
          uvs2(kMemLabelTemp), tangents(kMemLabelTemp), indices(kMemLabelTemp) {
        positions.resize(vertices);
        normals.resize(vertices);
        colors.resize(vertices);
        uvs.resize(vertices);
        uvs2.resize(vertices);
        if (billboard) {
            tangents.resize(vertices);
        }
        indices.resize(indexCount);
    }
    DynamicArray<Vector3> positions;
    DynamicArray<Vector3> normals;
    DynamicArray<ColorRGBA32> colors;
    DynamicArray<Vector2> uvs;
    DynamicArray<Vector2> uvs2;
    // Stays empty unless the build is for facing quads; x and y hold a corner's offset from the
    // ground point.
    DynamicArray<Vector4> tangents;
    // Indices are 16 bits wide, so kMaxDetailPatchVertices must not allow a vertex number above
    // 65535.
    DynamicArray<uint16_t> indices;
};

// Writes one tightly packed array into a channel of the mesh, stepping by the channel's own
// stride. A channel the mesh does not have is passed over. The mesh must already hold at least
// count vertices.
template <typename T> void detailCopyChannel(Mesh& mesh, int channel, const T* values, size_t count) {
    const StridedChannel out = mesh.getChannelBegin(channel);
    if (out.pointer == nullptr) {
        return;
    }
    for (size_t k = 0; k < count; ++k) {
        std::memcpy(out.pointer + k * out.stride, &values[k], sizeof(T));
    }
}

} // namespace

// Adds up the items of every drawable slot of the patch without placing any. Slots share one
// vertex budget in slot order, so a dense early layer can leave later ones with little or nothing.
void TerrainDetailLayers::countPatchItems(const TerrainDetailPatch& patch, int32_t mode, float densityScale,
                                          int32_t& vertexCount, int32_t& indexCount) const {
    vertexCount = 0;
    indexCount = 0;
    const int32_t r = patchResolution;
    const size_t cells = static_cast<size_t>(r) * static_cast<size_t>(r);
    for (size_t slot = 0; slot < patch.layerIds.size(); ++slot) {
        if (!detailSlotDraws(*this, patch.layerIds[slot], mode)) {
            continue;
        }
        const TerrainDetailPrototype& prototype = prototypes[patch.layerIds[slot]];
        const auto perItem = static_cast<uint32_t>(prototype.vertices.size());
        const uint8_t* bytes = patch.counts.data() + slot * cells;
        uint32_t items = 0;
        for (int32_t ly = 0; ly < r; ++ly) {
            for (int32_t lx = 0; lx < r; ++lx) {
                const uint8_t d =
                    bytes[static_cast<size_t>(ly) * static_cast<size_t>(r) + static_cast<size_t>(lx)];
                if (d != 0) {
                    // The sum is unsigned: a negative item count, possible with a negative density
                    // scale, would wrap to a huge one without the lower limit of 0.
                    items += static_cast<uint32_t>(std::max(detailCellItems(lx, ly, d, densityScale), 0));
                }
            }
        }
        // The division rounds down, so only whole items are kept: with 10 vertices left and 4 per
        // item, 2 items fit. The cap also keeps vertexCount within the limit, so the subtraction
        // cannot wrap for the next slot.
        items = std::min(
            items,
            (static_cast<uint32_t>(kMaxDetailPatchVertices) - static_cast<uint32_t>(vertexCount)) / perItem);
        indexCount += static_cast<int32_t>(items * prototype.indices.size());
        vertexCount += static_cast<int32_t>(items * perItem);
    }
}

// Expects a patch inside the grid, a non-null owner, and counts that countPatchItems produced for
// the same patch, mode and density scale. It walks slots, rows and columns in the order of the
// count pass.
void TerrainDetailLayers::buildPatchMesh(Mesh& mesh, int32_t px, int32_t py, const Vector3& terrainSize,
                                         int32_t mode, float densityScale, int32_t vertexCount,
                                         int32_t indexCount) {
    const int32_t n = patchCount;
    const int32_t r = patchResolution;
    const size_t cells = static_cast<size_t>(r) * static_cast<size_t>(r);
    // The side of a cell as a fraction of the terrain's side: 4 patches of 16 cells give 1/64.
    const float cell = 1.0f / static_cast<float>(n * r);
    const bool billboard = mode == kDetailFacingQuad;
    const bool swapColors = getGraphicsCaps().swapsVertexColorRedBlue != 0;
    const TerrainHeightGrid& grid = owner->heightGrid;
    const TerrainDetailPatch& patch =
        patches[static_cast<size_t>(px) + static_cast<size_t>(py) * static_cast<size_t>(n)];
    DetailScratch out(static_cast<size_t>(vertexCount), static_cast<size_t>(indexCount), billboard);
    size_t v = 0;
    size_t i = 0;
    float largestHalfWidth = 0.0f;
    float largestHeight = 0.0f;
    for (size_t slot = 0; slot < patch.layerIds.size(); ++slot) {
        if (!detailSlotDraws(*this, patch.layerIds[slot], mode)) {
            continue;
        }
        const TerrainDetailPrototype& prototype = prototypes[patch.layerIds[slot]];
        const size_t V = prototype.vertices.size();
        const size_t I = prototype.indices.size();
        const uint8_t* bytes = patch.counts.data() + slot * cells;
        for (int32_t ly = 0; ly < r; ++ly) {
            for (int32_t lx = 0; lx < r; ++lx) {
                // The offset includes the slot, so two layers with density in the same cell get
                // different seeds and their items do not land on the same points.
                const size_t b =
                    slot * cells + static_cast<size_t>(ly) * static_cast<size_t>(r) + static_cast<size_t>(lx);
                const uint8_t d = bytes[b - slot * cells];
                if (d == 0) {
                    continue;
                }
                // Seeding anew for each cell keeps an edit in one cell from moving the items of
                // the others. The slot is part of the seed, so a layer whose slot shifts when
                // writeLayerRegion removes an emptied one is scattered differently.
                randomState.seed(
                    (static_cast<uint32_t>(px) * static_cast<uint32_t>(n) + static_cast<uint32_t>(py)) *
                        kDetailSeedMultiplier +
                    static_cast<uint32_t>(b));
                // The cell's corner as a fraction of the terrain: with 4 patches of 16 cells, px =
                // 1 and lx = 8 give 8/64 + 1/4 = 0.375.
                const float bx =
                    static_cast<float>(lx) * cell + static_cast<float>(px) / static_cast<float>(n);
                const float bz =
                    static_cast<float>(ly) * cell + static_cast<float>(py) / static_cast<float>(n);
                // The whole items of this prototype that still fit under the vertex limit. v never
                // passes the array size, which the count pass capped, so the subtraction cannot
                // wrap.
                const int32_t room =
                    static_cast<int32_t>((static_cast<size_t>(kMaxDetailPatchVertices) - v) / V);
                // The room limits the density before scaling, not the result. A density scale
                // above 1 can therefore still ask for more items than fit, and the check in the
                // loop stops them.
                const int32_t items = detailCellItems(lx, ly, std::min<int32_t>(d, room), densityScale);
                for (int32_t item = 0; item < items; ++item) {
                    // The count pass sized the arrays; near the vertex limit the build may fall short of it,
                    // never past it.
                    if (v + V > out.positions.size() || i + I > out.indices.size()) {
                        // Leaves only this cell's items; the cells after it meet the same check.
                        break;
                    }
                    // The order of the draws is part of the picture: first u, then w, then the
                    // turn for items that are not facing quads. An added or reordered draw would
                    // move or turn existing items.
                    const float u = bx + randomState.nextFloat() * cell;
                    const float w = bz + randomState.nextFloat() * cell;
                    // Only x and z are scaled by the terrain size here; the height is used as the
                    // grid returns it.
                    const Vector3 ground{u * terrainSize.x, grid.getInterpolatedHeight(u, w),
                                         w * terrainSize.z};
                    // Noise is sampled at the item's position, not per patch, so colour and size
                    // vary smoothly across patch borders. A noise of 0 gives t = 0.5. t is not
                    // clamped: the colours are limited in detailUnitByte, but a size may go
                    // slightly past its minimum or maximum.
                    const float t =
                        (gradientNoise2D(ground.x * prototype.noiseScale, ground.z * prototype.noiseScale) +
                         kDetailNoiseOffset) /
                        kDetailNoiseDivisor;
                    const ColorRGBA& a = prototype.firstColor;
                    const ColorRGBA& c = prototype.secondColor;
                    // A high t leans to firstColor and, further down, to the maximum width and
                    // height, so the largest items carry the first colour.
                    ColorRGBA32 tint{
                        detailUnitByte(a.r * t + c.r * (1 - t)), detailUnitByte(a.g * t + c.g * (1 - t)),
                        detailUnitByte(a.b * t + c.b * (1 - t)), detailUnitByte(a.a * t + c.a * (1 - t))};
                    if (swapColors) {
                        std::swap(tint.r, tint.b);
                    }
                    for (size_t k = 0; k < V; ++k) {
                        // All vertices of an item share the one ground point, so a lookup with
                        // these coordinates gives the whole item a single value.
                        out.uvs2[v + k] = {u, w};
                        out.uvs[v + k] = prototype.uvs[k];
                        out.colors[v + k] = detailTint(prototype.colors[k], tint);
                    }
                    if (billboard) {
                        // Half the blended width, because the corners lie on both sides of the
                        // ground point: widths 1 to 3 at t = 0.5 give 1.
                        const float hw =
                            0.5f * (prototype.widthMin + t * (prototype.widthMax - prototype.widthMin));
                        const float ht =
                            prototype.heightMin + t * (prototype.heightMax - prototype.heightMin);
                        largestHalfWidth = std::max(largestHalfWidth, hw);
                        largestHeight = std::max(largestHeight, ht);
                        const Vector2 corners[4] = {{-hw, 0.0f}, {-hw, ht}, {hw, ht}, {hw, 0.0f}};
                        const Vector3 normal = grid.getInterpolatedNormal(u, w);
                        for (size_t k = 0; k < V; ++k) {
                            // All corners sit on the ground point, so the quad has no area until
                            // the offsets in the tangents are applied. The prototype's vertex
                            // positions are not used in this mode, only their number.
                            out.positions[v + k] = ground;
                            // The offsets repeat every four vertices as bottom left, top left, top
                            // right, bottom right; the prototype's uvs and indices have to follow
                            // that order.
                            out.tangents[v + k] = {corners[k % 4].x, corners[k % 4].y, 0.0f, 0.0f};
                            out.normals[v + k] = normal;
                        }
                    } else {
                        const float theta = randomState.nextFloat() * kDetailAngleScale;
                        // A unit quaternion for a turn about the up axis, which takes the half
                        // angle.
                        const Quaternion rotation{0.0f, std::sin(theta / 2.0f), 0.0f, std::cos(theta / 2.0f)};
                        const float width = prototype.widthMin * (1 - t) + prototype.widthMax * t;
                        const float height = prototype.heightMin * (1 - t) + prototype.heightMax * t;
                        Matrix4x4 matrix;
                        matrix.setTranslationRotationScale(ground, rotation, {width, height, width});
                        const Vector3 groundNormal = grid.getInterpolatedNormal(u, w);
                        Vector3 turn[3];
                        quaternionToMatrix3x3(rotation, turn);
                        for (size_t k = 0; k < V; ++k) {
                            out.positions[v + k] = matrix.multiplyPoint3(prototype.vertices[k]);
                            // A prototype without one normal per vertex turns the up axis instead.
                            const Vector3 p = k < prototype.normals.size() ? prototype.normals[k]
                                                                           : Vector3{0.0f, 1.0f, 0.0f};
                            // Either every vertex takes the terrain's normal, or the prototype's
                            // normal is turned with the item; turn[0] to turn[2] are the columns
                            // of the rotation.
                            out.normals[v + k] =
                                mode == kDetailMeshGroundNormals
                                    ? groundNormal
                                    : Vector3{turn[0].x * p.x + turn[1].x * p.y + turn[2].x * p.z,
                                              turn[0].y * p.x + turn[1].y * p.y + turn[2].y * p.z,
                                              turn[0].z * p.x + turn[1].z * p.y + turn[2].z * p.z};
                        }
                    }
                    for (size_t k = 0; k < I; ++k) {
                        // Prototype indices count from 0, so they are shifted by the item's first
                        // vertex. This must happen before v advances.
                        out.indices[i + k] = static_cast<uint16_t>(prototype.indices[k] + v);
                    }
                    v += V;
                    i += I;
                }
            }
        }
    }
    mesh.clear(false);
    // Sized by v, the vertices really written, not by vertexCount, so no unfilled entries reach
    // the mesh.
    mesh.resizeVerticesWithDefaults(static_cast<uint32_t>(v),
                                    billboard ? kDetailBillboardChannels : kDetailMeshChannels);
    detailCopyChannel(mesh, kVertexChannelPosition, out.positions.data(), v);
    detailCopyChannel(mesh, kVertexChannelColor, out.colors.data(), v);
    detailCopyChannel(mesh, kVertexChannelNormal, out.normals.data(), v);
    detailCopyChannel(mesh, kVertexChannelTexCoord0, out.uvs.data(), v);
    detailCopyChannel(mesh, kVertexChannelTexCoord1, out.uvs2.data(), v);
    if (billboard) {
        detailCopyChannel(mesh, kVertexChannelTangent, out.tangents.data(), v);
    }
    mesh.setSubMeshCount(1, false);
    mesh.setIndices(out.indices.data(), static_cast<uint32_t>(i), 0, kMeshTopologyTriangles, kIndices16Bit);
    mesh.markModified(true, true);
    // Needs the positions in place, and must come before the billboard growth below, which starts
    // from these bounds.
    mesh.recalculateBounds();
    if (billboard) {
        // The quads open up from their ground points: the bounds grow by the largest item.
        CenterExtentBox box = mesh.localBounds;
        // Sideways the box grows by the larger of the two, which holds the quad however it turns
        // about the up axis. Upwards, a largest height of 2 adds 1 to the extent and 1 to the
        // centre: the top rises by 2 and the bottom stays.
        const float m = std::max(largestHalfWidth, largestHeight);
        box.extent = {box.extent.x + m, box.extent.y + 0.5f * largestHeight, box.extent.z + m};
        box.center.y += 0.5f * largestHeight;
        mesh.setLocalBounds(box);
    }
}

// Returns null for a patch outside the grid, for one with nothing to draw in this mode, and when
// no mesh could be created, so callers must check. The layers keep no pointer to the mesh.
Mesh* TerrainDetailLayers::createPatchMesh(int32_t px, int32_t py, const Vector3& terrainSize, int32_t mode,
                                           float densityScale) {
    const int32_t index = patchIndex(px, py);
    if (index < 0) {
        return nullptr;
    }
    int32_t vertexCount = 0;
    int32_t indexCount = 0;
    countPatchItems(patches[static_cast<size_t>(index)], mode, densityScale, vertexCount, indexCount);
    // Checked before the mesh is created, so an empty result leaves nothing to clean up.
    if (vertexCount == 0 || indexCount == 0) {
        return nullptr;
    }
    Mesh* mesh = createRuntimeMesh(kMemLabelTerrain, kDetailMeshAwakeMode);
    if (mesh == nullptr) {
        return nullptr;
    }
    mesh->setInheritedFlags(kDetailMeshFlags);
    // Mode and density scale must be the ones the count pass was given, since the counts size the
    // arrays.
    buildPatchMesh(*mesh, px, py, terrainSize, mode, densityScale, vertexCount, indexCount);
    return mesh;
}

} // namespace vireo
