/*
 * Draws a terrain's trees for one camera: near ones as meshes with per-tree wind, tint and fade,
 * far ones as quads textured from an imposter atlas. The spatial tree's leaves are walked far side
 * first, and a leaf wholly past the mesh range shows one cached quad mesh, while a nearer leaf is
 * split tree by tree. A frame runs in a fixed order: distance bands, visibility, lights, atlas,
 * billboard draws, then mesh tree properties. Draw records stay in step with the instance list by
 * index, so adding or rebuilding instances must go through the methods here.
 */
#include "terrain/render/TerrainTreeView.h"

#include "core/log/Log.h"
#include "core/memory/MemoryManager.h"
#include "core/names/NameId.h"
#include "core/objects/Object.h"
#include "gfx/mesh/Mesh.h"
#include "gfx/mesh/QueuedMeshDraw.h"
#include "gfx/shaders/Material.h"
#include "gfx/shaders/PropertySheet.h"
#include "gfx/shaders/Shader.h"
#include "gfx/textures/RenderTargetActivation.h"
#include "gfx/textures/RenderTargetTexture.h"
#include "math/Color.h"
#include "math/Frustum.h"
#include "math/ModuleInterfaceSlots.h"
#include "math/Rotation.h"
#include "render/Camera.h"
#include "render/TunableForce.h"
#include "render/lighting/Light.h"
#include "render/lighting/SceneRenderSettings.h"
#include "terrain/TerrainDataAsset.h"
#include "terrain/TerrainMemory.h"
#include "terrain/render/TreeImposterAtlas.h"
#include "world/TimeManager.h"
#include "world/Transform.h"
#include "world/entities/Entity.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vireo {

namespace {

// Position, colour and two texture-coordinate channels.
constexpr uint32_t kBillboardChannelMask = (1u << kVertexChannelPosition) | (1u << kVertexChannelColor) |
                                           (1u << kVertexChannelTexCoord0) | (1u << kVertexChannelTexCoord1);
// The inherited flags of the view's run-time objects: hidden and never saved.
constexpr uint32_t kTreeViewObjectFlags = 13;
constexpr int32_t kTreeBillboardAwakeMode = 4;
// The per-tree properties of a mesh tree.
constexpr char kTreeMatrixProperty[] = "_TreeRotation";
constexpr char kTreeColorPropertyName[] = "_TreeColor";
constexpr char kTreeCutoffFactorProperty[] = "_TreeCutoff";
constexpr char kTreeScaleProperty[] = "_TreeScale";
constexpr char kTreeCameraProperty[] = "_TreeCamera";
constexpr char kTreeFadeProperty[] = "_TreeFade";
constexpr char kTreeWindProperty[] = "_TreeWind";
// k of the fade curve s = k t^2 - 2 t^3 (s reaches 1 at t = 1) and the cutoff blend b.
constexpr float kTreeFadeCurveK = 3.0f;
// Has to match the tree program, which recovers the opacity as 2 * _TreeFade - 1. With 0.5, an
// opacity of 0.5 is sent as 0.5 + 0.5 * 0.5 = 0.75 and comes back as 2 * 0.75 - 1 = 0.5.
constexpr float kTreeCutoffBlend = 0.5f;
// The global light slots of the mesh trees: direction towards each light and its colour.
constexpr const char* kTreeLightDirectionProperties[kTreeLightSlots] = {
    "_TreeLightDirection0", "_TreeLightDirection1", "_TreeLightDirection2", "_TreeLightDirection3"};
constexpr const char* kTreeLightColorProperties[kTreeLightSlots] = {"_TreeLightColor0", "_TreeLightColor1",
                                                                    "_TreeLightColor2", "_TreeLightColor3"};
// The lightmap index of a mesh tree on a lightmapped terrain.
constexpr int32_t kTreeLightmapIndex = 254;
// The wind's sway and lean of near trees: noise scale along the axis, its row, the noise's speeds over
// time, its mapping onto 0..1, the sway's x scale, the bend scale and the lean's share.
constexpr float kTreeWindNoiseScale = 0.1f;
constexpr float kTreeWindNoiseRow = 0.37f;
constexpr float kTreeWindSpeedZ = 0.8f;
constexpr float kTreeWindSpeedX = 0.6f;
constexpr float kTreeWindNoiseOffset = 1.0f;
constexpr float kTreeWindNoiseDivisor = 2.0f;
constexpr float kTreeWindSwayX = 0.5f;
constexpr float kTreeWindBendScale = 0.1f;
constexpr float kTreeWindLean = 0.5f;
// Horizontal wind at or below this strength counts as none, which keeps the lean axis from being
// divided by a length near zero.
constexpr float kTreeWindEpsilon = 1e-5f;
// The billboard block's vectors.
constexpr char kImposterBasisXProperty[] = "_ImposterBasisX";
constexpr char kImposterBasisYProperty[] = "_ImposterBasisY";
constexpr char kImposterBasisZProperty[] = "_ImposterBasisZ";
constexpr char kImposterCameraProperty[] = "_ImposterCamera";
constexpr char kImposterDistanceProperty[] = "_ImposterDistance";

// Height is left out, so a tree straight below a high camera counts as near and the distance bands
// are upright cylinders around the camera.
float treeHorizontalDistanceSq(const Vector3& a, const Vector3& b) {
    const float dx = a.x - b.x;
    const float dz = a.z - b.z;
    return dx * dx + dz * dz;
}

// The gap between p and the interval center - extent to center + extent, 0 inside it. For center 5
// and extent 5, p = 12 gives 2, p = -3 gives 3 and p = 7 gives 0.
float treeAxisGap(float p, float center, float extent) {
    const float lo = center - extent;
    const float hi = center + extent;
    return p < lo ? lo - p : (p > hi ? p - hi : 0.0f);
}

// The horizontal squared distance from p to the box (0 inside its x-z footprint).
float treeNodeDistanceSq(const Vector3& p, const CenterExtentBox& box) {
    const float gx = treeAxisGap(p.x, box.center.x, box.extent.x);
    const float gz = treeAxisGap(p.z, box.center.z, box.extent.z);
    return gx * gx + gz * gz;
}

// Clamps to 0..1 and rounds to the nearest byte: 0.5 becomes 127.5 + 0.5 = 128, and 1.7 becomes
// 255.
uint8_t treeColorByte(float value) {
    const float clamped = std::min(std::max(value, 0.0f), 1.0f);
    return static_cast<uint8_t>(clamped * 255.0f + 0.5f);
}

// Null when the mesh could not be created; both callers check for it.
Mesh* treeNewBillboardMesh() {
    Mesh* mesh = createRuntimeMesh(kMemLabelTerrain, kTreeBillboardAwakeMode);
    if (mesh != nullptr) {
        mesh->setInheritedFlags(kTreeViewObjectFlags);
    }
    return mesh;
}

} // namespace

// ---- life ----

TerrainTreeView::TerrainTreeView(TerrainInstanceSet* set, const Vector3& position, int32_t lightmap)
    : billboardProperties(), lightmapIndex(lightmap), crossFadeMeshes(kMemLabelTerrain),
      meshTrees(kMemLabelTerrain), visibleLeaves(kMemLabelTerrain), crossFadeTrees(kMemLabelTerrain),
      builtColorSpace(getActiveColorSpace()), meshRendererEntries(kMemLabelTerrain),
      meshRendererBounds(kMemLabelTerrain), instanceRanges(kMemLabelTerrain),
      crossFadeMeshIds(kMemLabelTerrain) {
    // Without a material copy on at least one prototype there is nothing to draw, so the
    // constructor stops before it takes the instance set or creates the atlas, the billboard
    // material and the spatial tree.
    bool anyMaterial = false;
    for (const TerrainInstancePrototypeRuntime& record : set->prototypeRuntime) {
        anyMaterial = anyMaterial || !record.materialCopies.empty();
    }
    if (!anyMaterial) {
        return;
    }
    instanceSet = set;
    terrainSize = set->owner->heightGrid.getWorldSize();
    terrainPosition = position;
    Shader* shader = findShaderByNameForMaterials(kTreeBillboardShaderName);
    if (shader == nullptr) {
        VIREO_REPORT_ERROR("The tree billboard shader is missing; tree billboards draw with a plain shader");
        shader = findShaderByNameForMaterials(kTreeBillboardFallbackShaderName);
    }
    // The atlas has to exist before bindAtlasTexture, which reads its texture, and the material
    // has to exist before that texture can be set on it.
    imposters = VIREO_NEW(TreeImposterAtlas, kMemLabelTerrain, set);
    billboardMaterial = Material::createForShader(shader, kTreeViewObjectFlags);
    bindAtlasTexture();
    if (!set->instances.empty() && !set->prototypes.empty()) {
        spatialRoot = buildTreeSpatialTree(set, terrainPosition, terrainSize, kTreeLeafLimit);
    }
    // Runs over the instances in index order because each call appends one range, and
    // instanceRanges[i] must describe instance i.
    for (size_t i = 0; i < set->instances.size(); ++i) {
        createMeshRenderers(static_cast<int32_t>(i));
    }
}

TerrainTreeView::~TerrainTreeView() {
    // Goes first: it walks visibleLeaves, whose pointers lead into the spatial tree that is
    // destroyed at the end.
    dropBillboardMeshes();
    destroyObject(billboardMaterial);
    destroyMeshRenderers();
    if (imposters != nullptr) {
        VIREO_DELETE(imposters, kMemLabelTerrain);
    }
    destroyTreeSpatialTree(spatialRoot);
}

// Needed again whenever the atlas object or its texture changes. The property check leaves the
// material alone when its shader, such as the fallback one, has no atlas property.
void TerrainTreeView::bindAtlasTexture() {
    const NameId atlasName(kTreeBillboardAtlasProperty);
    if (billboardMaterial != nullptr && imposters != nullptr &&
        billboardMaterial->hasProperty(atlasName.id)) {
        billboardMaterial->setTexture(atlasName.id, imposters->getTexture());
    }
}

// Keeps the atlas while its availability agrees with that of render targets and replaces it when
// the two differ, in either direction. The material still refers to the old atlas's texture after
// the swap, hence the new binding. Afterwards render reads the atlas without a null check.
void TerrainTreeView::refreshImposterAvailability() {
    if (imposters != nullptr && areRenderTargetsAvailable() == imposters->isAvailable()) {
        return;
    }
    if (imposters != nullptr) {
        VIREO_DELETE(imposters, kMemLabelTerrain);
    }
    imposters = VIREO_NEW(TreeImposterAtlas, kMemLabelTerrain, instanceSet);
    bindAtlasTexture();
}

// Fills the property block that queueBillboards hands to the billboard draws, so it has to run
// before them, and after the atlas update because it reads the atlas camera's matrix. The quads
// are spread along that camera's axes, not along those of the camera being rendered.
void TerrainTreeView::setBillboardCameraProperties(Camera& camera) {
    if (imposters == nullptr || !imposters->isAvailable()) {
        return;
    }
    billboardProperties.clear();
    float value1 = 0.0f;
    float value2 = 0.0f;
    imposters->computeCameraValues(value1, value2);
    // The axes are read as consecutive triples, starting at elements 0, 4 and 8. The spare fourth
    // components carry the two values from computeCameraValues: the second with the Y axis, the
    // first with the camera position.
    const float* m = imposters->cameraMatrix.m;
    const float basisX[4] = {m[0], m[1], m[2], 0.0f};
    const float basisY[4] = {m[4], m[5], m[6], value2};
    const float basisZ[4] = {m[8], m[9], m[10], 0.0f};
    const Vector3 p = static_cast<Transform*>(camera.getEntity()->getTransform())->getWorldPosition();
    const float position[4] = {p.x, p.y, p.z, value1};
    const float distance[4] = {treeDistanceSq, 0.0f, 0.0f, 0.0f};
    billboardProperties.addVector(NameId(kImposterBasisXProperty).id, basisX);
    billboardProperties.addVector(NameId(kImposterBasisYProperty).id, basisY);
    billboardProperties.addVector(NameId(kImposterBasisZProperty).id, basisZ);
    billboardProperties.addVector(NameId(kImposterCameraProperty).id, position);
    billboardProperties.addVector(NameId(kImposterDistanceProperty).id, distance);
}

// Starts over after the instance list has changed in an arbitrary way. The lists of leaves and
// tree indices are emptied along with what they refer to, since old pointers would dangle and old
// indices could lie past the end of the new list. With no instances the root stays null, and
// render then does nothing.
void TerrainTreeView::rebuild(int32_t leafLimit) {
    if (isInert()) {
        return;
    }
    visibleLeaves.clear();
    destroyCrossFadeMeshes();
    destroyTreeSpatialTree(spatialRoot);
    spatialRoot = nullptr;
    if (!instanceSet->instances.empty()) {
        spatialRoot = buildTreeSpatialTree(instanceSet, terrainPosition, terrainSize, leafLimit);
    }
    destroyMeshRenderers();
    meshTrees.clear();
    for (size_t i = 0; i < instanceSet->instances.size(); ++i) {
        createMeshRenderers(static_cast<int32_t>(i));
    }
}

// Expects the new instance to be the last in the list already, as its draw records are made for
// index size - 1. Earlier indices keep their meaning, so the existing ranges and records stay.
// When the spatial tree is absent or refuses the insertion, it is built again from the whole list.
void TerrainTreeView::onInstanceAdded() {
    if (isInert() || instanceSet->instances.empty()) {
        return;
    }
    if (spatialRoot == nullptr || !spatialRoot->insertNewest(terrainPosition, terrainSize, kTreeLeafLimit)) {
        // The old tree's leaves may be listed as visible: they go with it.
        visibleLeaves.clear();
        destroyTreeSpatialTree(spatialRoot);
        spatialRoot = buildTreeSpatialTree(instanceSet, terrainPosition, terrainSize, kTreeLeafLimit);
    }
    createMeshRenderers(static_cast<int32_t>(instanceSet->instances.size() - 1));
}

// Marks the leaves as having no billboard, so that the next showLeafBillboard builds their meshes
// anew instead of reusing them. The spatial tree must still be alive here.
void TerrainTreeView::dropBillboardMeshes() {
    for (TreeSpatialNode* leaf : visibleLeaves) {
        if (leaf->visibility != kTreeLeafNoBillboard) {
            leaf->destroyBillboardMesh();
            leaf->visibility = kTreeLeafNoBillboard;
        }
    }
    visibleLeaves.clear();
    destroyCrossFadeMeshes();
}

void TerrainTreeView::destroyCrossFadeMeshes() {
    // The ids and the mesh pointers are two lists of the same meshes, filled together in
    // getCrossFadeMesh, so both are emptied.
    for (int32_t id : crossFadeMeshIds) {
        destroyObjectById(id);
    }
    crossFadeMeshIds.clear();
    crossFadeMeshes.clear();
}

// ---- mesh draw records ----

void TerrainTreeView::destroyMeshRenderers() {
    // The view owns its draw records. The ranges index into the record and bounds lists, so the
    // three are cleared together.
    for (TreeMeshDrawItem* item : meshRendererEntries) {
        delete item;
    }
    meshRendererEntries.clear();
    meshRendererBounds.clear();
    instanceRanges.clear();
}

void TerrainTreeView::createMeshRenderers(int32_t instanceIndex) {
    // Appended before the early returns below, so that an instance without a valid prototype or
    // mesh still takes up its place and later instances keep matching indices.
    instanceRanges.pushBack(TreeInstanceRange{});
    const TerrainInstance& instance = instanceSet->instances[static_cast<size_t>(instanceIndex)];
    // A negative index turns into a huge one in the cast, so a single comparison rejects both ends
    // of the range.
    if (static_cast<size_t>(instance.prototypeIndex) >= instanceSet->prototypeRuntime.size()) {
        return;
    }
    const TerrainInstancePrototypeRuntime& record =
        instanceSet->prototypeRuntime[static_cast<size_t>(instance.prototypeIndex)];
    auto* mesh = static_cast<Mesh*>(record.mesh.resolveChecked(Mesh::kClassId));
    if (mesh == nullptr) {
        return;
    }
    // Holds the tree's position alone. Scale and wind rotation reach the program as _TreeScale and
    // _TreeRotation, so putting them in here too would apply them twice.
    Matrix4x4 matrix;
    matrix.setIdentity();
    const Vector3 p = instanceWorldPosition(instance, terrainPosition, terrainSize);
    matrix.m[12] = p.x;
    matrix.m[13] = p.y;
    matrix.m[14] = p.z;
    // The bounds have to include the scale themselves because the matrix does not. With centre y
    // 3, extent y 3 and vertical scale 2, the centre moves to 3 + 3 * (2 - 1) = 6 and the extent
    // grows to 6, which leaves the bottom at 0.
    const CenterExtentBox& b = mesh->localBounds;
    // Scaled about the bottom in y and about the centre in x and z.
    const CenterExtentBox local{
        {b.center.x, b.center.y + b.extent.y * (instance.verticalScale - 1.0f), b.center.z},
        {b.extent.x * instance.horizontalScale, b.extent.y * instance.verticalScale,
         b.extent.z * instance.horizontalScale}};
    // One record per submesh that also has a material: three submeshes with two material copies
    // give two records, and the third submesh is not drawn.
    const auto n = static_cast<int32_t>(
        std::min(record.materialCopies.size(), static_cast<size_t>(mesh->getSubMeshCount())));
    TreeInstanceRange& range = instanceRanges.back();
    // The records of an instance lie next to each other, starting at the present end of the list;
    // -1 marks an instance that has none.
    range.first = n > 0 ? static_cast<int32_t>(meshRendererEntries.size()) : -1;
    range.count = n;
    for (int32_t k = 0; k < n; ++k) {
        auto* item = new TreeMeshDrawItem();
        item->setMesh(mesh, k);
        item->setup(matrix, local, record.materialCopies[static_cast<size_t>(k)], 0, false, false);
        meshRendererEntries.pushBack(item);
        meshRendererBounds.pushBack(item->worldBounds);
    }
}

void TerrainTreeView::appendMeshTreeDrawEntries(DynamicArray<RendererInterface*>& items,
                                                DynamicArray<int32_t>& layers,
                                                DynamicArray<CenterExtentBox>& bounds) const {
    // Uses the mesh list of the latest updateVisibility and the layers set by prepareMeshTrees, so
    // it belongs after render. The three output lists grow in step, one entry in each per record.
    for (int32_t index : meshTrees) {
        const TreeInstanceRange& range = instanceRanges[static_cast<size_t>(index)];
        if (range.first == -1 || range.count <= 0) {
            continue;
        }
        for (int32_t k = 0; k < range.count; ++k) {
            TreeMeshDrawItem* item = meshRendererEntries[static_cast<size_t>(range.first + k)];
            items.pushBack(item);
            layers.pushBack(item->layer);
            bounds.pushBack(meshRendererBounds[static_cast<size_t>(range.first + k)]);
        }
    }
}

// ---- billboard geometry ----

void TerrainTreeView::buildBillboardMesh(Mesh& mesh, const int32_t* indices, size_t count,
                                         bool writeIndices) {
    // Four vertices per tree and 16-bit indices: a mesh takes at most kMaxBillboardTreesPerMesh trees, and
    // callers split longer lists.
    const size_t n = std::min(count, static_cast<size_t>(kMaxBillboardTreesPerMesh));
    mesh.resizeVerticesWithDefaults(static_cast<uint32_t>(4 * n), kBillboardChannelMask);
    const StridedChannel positions = mesh.getChannelBegin(kVertexChannelPosition);
    const StridedChannel colors = mesh.getChannelBegin(kVertexChannelColor);
    const StridedChannel uv0 = mesh.getChannelBegin(kVertexChannelTexCoord0);
    const StridedChannel uv1 = mesh.getChannelBegin(kVertexChannelTexCoord1);
    // Vertex colours are baked for the active colour space, which is why updateVisibility drops
    // the billboard meshes when that space changes.
    const bool linear = getActiveColorSpace() == kColorSpaceLinear;
    const bool swapped = mesh.coloursSwizzled != 0;
    CenterExtentBox bounds{{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}};
    for (size_t i = 0; i < n; ++i) {
        // Takes the prototype index as valid and does no check here, unlike createMeshRenderers.
        const TerrainInstance& instance = instanceSet->instances[static_cast<size_t>(indices[i])];
        const TerrainInstancePrototypeRuntime& record =
            instanceSet->prototypeRuntime[static_cast<size_t>(instance.prototypeIndex)];
        const Vector3 p = instanceWorldPosition(instance, terrainPosition, terrainSize);
        float c[4] = {(instance.primaryColor.r / 255.0f) * (instance.secondaryColor.r / 255.0f),
                      (instance.primaryColor.g / 255.0f) * (instance.secondaryColor.g / 255.0f),
                      (instance.primaryColor.b / 255.0f) * (instance.secondaryColor.b / 255.0f),
                      (instance.primaryColor.a / 255.0f) * (instance.secondaryColor.a / 255.0f)};
        // The three colour channels are converted and alpha stays as it is, being a plain factor
        // and not a colour.
        if (linear) {
            for (int k = 0; k < 3; ++k) {
                c[k] = gammaToLinearChannel(c[k]);
            }
        }
        uint8_t bytes[4] = {treeColorByte(c[0]), treeColorByte(c[1]), treeColorByte(c[2]),
                            treeColorByte(c[3])};
        // The mesh stores red and blue in exchanged places, so the bytes are swapped to match
        // before they are copied.
        if (swapped) {
            std::swap(bytes[0], bytes[2]);
        }
        const float w = record.billboardWidth;
        const float h = record.billboardHeight;
        const float t = record.billboardTop;
        const float sw = instance.horizontalScale;
        const float sh = instance.verticalScale;
        // Pads the quad above and below when the picture is wider than it is high, so that its
        // height becomes max(w, h). For w = 4, h = 2, t = 1.5 and no scaling, e is 1, the top lies
        // 2.5 above the tree's position and the bottom 1.5 below it: 4 in all. For w = 2, h = 6
        // the padding is 0.
        const float e = (std::max(w, h) - h) / 2.0f;
        const float halfWidth = w * sw / 2.0f;
        const float top = (t + e) * sh;
        const float bottom = (h - t + e) * sh;
        // Stored with a sign in the first texture coordinate's second value. The billboard program
        // looks at the sign alone, to choose the top or the bottom of the atlas column.
        const float side = std::max(w, h) * sw / 2.0f;
        // The atlas column of the prototype; without an atlas the whole texture.
        float uLeft = 0.0f;
        float uWidth = 1.0f;
        if (imposters != nullptr &&
            static_cast<size_t>(instance.prototypeIndex) < imposters->columns.size()) {
            uLeft = imposters->columns[static_cast<size_t>(instance.prototypeIndex)].x;
            uWidth = imposters->columns[static_cast<size_t>(instance.prototypeIndex)].width;
        }
        // Bit 0 of the corner number means right and bit 1 means upper, so the order is bottom
        // left, bottom right, top left, top right. All four get the same position; the program
        // moves them apart by the offsets in the second texture coordinate.
        for (size_t corner = 0; corner < 4; ++corner) {
            const size_t v = 4 * i + corner;
            const bool right = (corner & 1) != 0;
            const bool upper = (corner & 2) != 0;
            std::memcpy(positions.pointer + v * positions.stride, &p, sizeof(Vector3));
            std::memcpy(colors.pointer + v * colors.stride, bytes, 4);
            const float first[2] = {right ? uLeft + uWidth : uLeft, upper ? side : -side};
            const float second[2] = {right ? halfWidth : -halfWidth, upper ? top : -bottom};
            std::memcpy(uv0.pointer + v * uv0.stride, first, sizeof(first));
            std::memcpy(uv1.pointer + v * uv1.stride, second, sizeof(second));
        }
        // The bounds must hold the spread quad although its vertices coincide, since the spreading
        // happens in the program. Half the width is used in both x and z because the quad can face
        // any way around the vertical.
        const CenterExtentBox quad{{p.x, p.y + (t - h / 2.0f) * sh, p.z},
                                   {halfWidth, h * sh / 2.0f, halfWidth}};
        // The first quad replaces the initial zero box. Growing that box instead would stretch the
        // bounds to the world origin.
        if (i == 0) {
            bounds = quad;
        } else {
            bounds.encapsulate(quad.center - quad.extent);
            bounds.encapsulate(quad.center + quad.extent);
        }
    }
    mesh.setLocalBounds(bounds);
    mesh.markModified(true, false);
    // A fresh mesh needs a submesh before indices can be put into submesh 0, whether they are
    // written below or later by the leaf's sorting.
    if (mesh.getSubMeshCount() < 1) {
        mesh.setSubMeshCount(1, false);
    }
    if (writeIndices) {
        DynamicArray<uint16_t> list(kMemLabelTemp);
        list.resize(6 * n);
        for (size_t q = 0; q < n; ++q) {
            // Two triangles over the corner order above share the edge from bottom right to top
            // left. Tree 2 starts at vertex 8 and gets 8, 9, 10 and 10, 9, 11.
            const auto a = static_cast<uint16_t>(4 * q);
            const uint16_t quad[6] = {a,
                                      static_cast<uint16_t>(a + 1),
                                      static_cast<uint16_t>(a + 2),
                                      static_cast<uint16_t>(a + 2),
                                      static_cast<uint16_t>(a + 1),
                                      static_cast<uint16_t>(a + 3)};
            std::memcpy(&list[6 * q], quad, sizeof(quad));
        }
        mesh.setIndices(list.data(), static_cast<uint32_t>(list.size()), 0, kMeshTopologyTriangles,
                        kIndices16Bit | kIndicesWholeMesh);
    }
}

void TerrainTreeView::showLeafBillboard(TreeSpatialNode& leaf) {
    // A leaf that was visible in the last frame keeps its mesh; one without a billboard gets a new
    // mesh here, built without indices. If the mesh cannot be created the leaf is still listed,
    // and queueBillboards passes over it.
    if (leaf.visibility == kTreeLeafNoBillboard) {
        leaf.destroyBillboardMesh();
        Mesh* mesh = treeNewBillboardMesh();
        if (mesh != nullptr) {
            leaf.billboardMesh = mesh;
            leaf.billboardMeshId = mesh->getInstanceId();
            buildBillboardMesh(*mesh, leaf.instanceIndices.data(), leaf.instanceIndices.size(), false);
        }
        // Makes collectVisible see a changed view cell, so that it calls sortBillboardIndices for
        // the new mesh, which has no index order yet.
        leaf.sortedCell = -1;
    }
    leaf.visibility = kTreeLeafVisible;
    visibleLeaves.pushBack(&leaf);
}

// ---- the frame's split ----

void TerrainTreeView::setDistanceBands(float billboardStart, float treeDistance, float fadeLength,
                                       bool billboardsAvailable) {
    // Without billboards the view ends where they would have started, and with no fade:
    // treeDistance and meshEnd become equal, so no leaf or tree falls into the billboard range.
    if (!billboardsAvailable) {
        treeDistance = billboardStart;
        fadeLength = 0.0f;
    }
    // For a billboard start of 50, a tree distance of 200 and a fade of 10, meshes fade between 50
    // and 60 and billboards take over from 60 to 200. With a start of 195 the fade is cut to 5, so
    // that meshEnd never passes the tree distance.
    const float meshStart = std::min(billboardStart, treeDistance);
    // A negative or NaN length gives no band.
    const float fade = fadeLength > 0.0f ? std::min(fadeLength, treeDistance - meshStart) : 0.0f;
    // Kept as squares so that the visibility walk can compare distances without taking roots.
    treeDistanceSq = treeDistance * treeDistance;
    crossFadeLength = fade;
    meshEnd = meshStart + fade;
    meshDistanceSq = meshEnd * meshEnd;
}

// The box is scaled about the tree's own position, centre and extent alike, then moved to its
// place in the world. Wind bending is not included.
CenterExtentBox TerrainTreeView::instanceWorldBounds(const TerrainInstance& instance) const {
    const Vector3 p = instanceWorldPosition(instance, terrainPosition, terrainSize);
    const CenterExtentBox& b =
        instanceSet->prototypeRuntime[static_cast<size_t>(instance.prototypeIndex)].bounds;
    const Vector3 s{instance.horizontalScale, instance.verticalScale, instance.horizontalScale};
    return {{b.center.x * s.x + p.x, b.center.y * s.y + p.y, b.center.z * s.z + p.z},
            {b.extent.x * s.x, b.extent.y * s.y, b.extent.z * s.z}};
}

void TerrainTreeView::collectLeafTrees(TreeSpatialNode& leaf, const Vector3& cameraPosition,
                                       const Plane planes[6]) {
    for (int32_t index : leaf.instanceIndices) {
        TerrainInstance& instance = instanceSet->instances[static_cast<size_t>(index)];
        const Vector3 p = instanceWorldPosition(instance, terrainPosition, terrainSize);
        const float d2 = treeHorizontalDistanceSq(p, cameraPosition);
        // Stored on the instance because the band sort, the mesh filter in updateVisibility and
        // the fade in prepareMeshTrees read it later in the same frame.
        instance.cameraDistanceSq = d2;
        if (d2 >= treeDistanceSq) {
            continue;
        }
        // Mesh trees pass through the camera's own culling; a band tree outside the frustum goes to the
        // mesh list, whose distance filter then drops it.
        if (d2 < meshDistanceSq || !boxIntersectsPlanes(planes, 6, instanceWorldBounds(instance))) {
            meshTrees.pushBack(index);
        } else {
            crossFadeTrees.pushBack(index);
        }
    }
}

// Skips a subtree whose footprint lies beyond the tree distance. A leaf entirely past the mesh
// range is drawn as one cached billboard mesh with no test of its single trees; a leaf that
// reaches into the mesh range is handed to collectLeafTrees.
void TerrainTreeView::collectVisible(TreeSpatialNode& node, const Vector3& cameraPosition,
                                     const Plane planes[6]) {
    const float nodeDistSq = treeNodeDistanceSq(cameraPosition, node.bounds);
    if (treeDistanceSq < nodeDistSq) {
        return;
    }
    if (!node.isLeaf()) {
        // The signed side of the split plane the camera is on. When positive, the camera is on the
        // left child's side, so the right child is the far one.
        const float side = node.splitNormal.x * cameraPosition.x + node.splitNormal.y * cameraPosition.y +
                           node.splitNormal.z * cameraPosition.z + node.splitDistance;
        // Far side first: leaves join the visible list back to front.
        TreeSpatialNode* first = side > 0.0f ? node.right : node.left;
        TreeSpatialNode* second = side > 0.0f ? node.left : node.right;
        collectVisible(*first, cameraPosition, planes);
        collectVisible(*second, cameraPosition, planes);
        return;
    }
    if (nodeDistSq > meshDistanceSq) {
        // A leaf outside the frustum is not marked visible, so its mesh is released at the end of
        // this update if it was shown in the last one.
        if (!boxIntersectsPlanes(planes, 6, node.bounds)) {
            return;
        }
        const int32_t cell = computeViewCell(node.bounds, cameraPosition);
        node.viewCell = cell;
        showLeafBillboard(node);
        // The index order depends on the cell from which the camera sees the leaf, so it is redone
        // when that cell changes and not every frame.
        if (cell != node.sortedCell) {
            node.sortedCell = cell;
            node.sortBillboardIndices(cell);
        }
        return;
    }
    collectLeafTrees(node, cameraPosition, planes);
}

void TerrainTreeView::releaseLeavesThatLeftTheView(const DynamicArray<TreeSpatialNode*>& previous) {
    // Leaves shown again in this frame have already been set back to visible. Those still marked
    // as last frame's were not reached, and their meshes are freed.
    for (TreeSpatialNode* leaf : previous) {
        if (leaf->visibility == kTreeLeafVisibleLastFrame) {
            leaf->destroyBillboardMesh();
            leaf->visibility = kTreeLeafNoBillboard;
        }
    }
}

void TerrainTreeView::updateVisibility(const Vector3& cameraPosition, const Plane planes[6]) {
    if (isInert() || spatialRoot == nullptr) {
        return;
    }
    // Comes before the copy of the visible list below, so that leaves dropped here are no longer
    // in it and get built again in the new colour space.
    const int32_t colorSpace = getActiveColorSpace();
    if (colorSpace != builtColorSpace) {
        builtColorSpace = colorSpace;
        dropBillboardMeshes();
    }
    // The walk refills visibleLeaves, so the old list is kept aside for finding the leaves that
    // dropped out. Marking them first and releasing after the walk lets a leaf that stays in view
    // keep its mesh.
    DynamicArray<TreeSpatialNode*> previous(visibleLeaves);
    for (TreeSpatialNode* leaf : previous) {
        if (leaf->visibility == kTreeLeafVisible) {
            leaf->visibility = kTreeLeafVisibleLastFrame;
        }
    }
    visibleLeaves.clear();
    meshTrees.clear();
    crossFadeTrees.clear();
    collectVisible(*spatialRoot, cameraPosition, planes);
    releaseLeavesThatLeftTheView(previous);
    const DynamicArray<TerrainInstance>& instances = instanceSet->instances;
    // Farthest first. Comparing squared distances gives the same order as comparing distances.
    std::sort(crossFadeTrees.begin(), crossFadeTrees.end(), [&](int32_t a, int32_t b) {
        return instances[static_cast<size_t>(a)].cameraDistanceSq >
               instances[static_cast<size_t>(b)].cameraDistanceSq;
    });
    // The band's out-of-frustum trees leave the mesh list here.
    size_t kept = 0;
    // Compacts the list in place and keeps its order. The comparison is the same strict one as in
    // collectLeafTrees, so what goes is just the trees it listed for being outside the frustum.
    for (int32_t index : meshTrees) {
        if (instances[static_cast<size_t>(index)].cameraDistanceSq < meshDistanceSq) {
            meshTrees[kept++] = index;
        }
    }
    meshTrees.resize(kept);
}

// ---- drawing ----

Mesh* TerrainTreeView::getCrossFadeMesh(size_t chunk) {
    // Meshes are created up to the wanted chunk and kept for later frames, so their number follows
    // the largest need so far. They are marked dynamic because their vertices are rewritten on
    // every use.
    while (crossFadeMeshes.size() <= chunk) {
        Mesh* mesh = treeNewBillboardMesh();
        if (mesh == nullptr) {
            return nullptr;
        }
        mesh->markDynamic();
        crossFadeMeshes.pushBack(mesh);
        crossFadeMeshIds.pushBack(mesh->getInstanceId());
    }
    return crossFadeMeshes[chunk];
}

void TerrainTreeView::queueBillboards(Camera& camera, int32_t layer) {
    if (billboardMaterial == nullptr) {
        return;
    }
    // Billboard vertices already hold world positions, so the draws need no transform of their
    // own.
    Matrix4x4 identity;
    identity.setIdentity();
    for (TreeSpatialNode* leaf : visibleLeaves) {
        if (leaf->billboardMesh != nullptr) {
            QueuedMeshDraw* draw = queueMeshDrawWithMeshBounds(
                identity, leaf->billboardMesh, billboardMaterial, layer, true, true, 0, &camera);
            if (draw != nullptr) {
                draw->setPropertyBlock(billboardProperties);
            }
        }
    }
    // The band's trees, farthest first, in meshes small enough for 16-bit indices.
    for (size_t first = 0, chunk = 0; first < crossFadeTrees.size();
         first += kMaxBillboardTreesPerMesh, ++chunk) {
        Mesh* mesh = getCrossFadeMesh(chunk);
        if (mesh == nullptr) {
            return;
        }
        const size_t count =
            std::min(crossFadeTrees.size() - first, static_cast<size_t>(kMaxBillboardTreesPerMesh));
        // Indices are written in list order, which carries the far-to-near sort into the mesh; a
        // cached leaf mesh gets its order from its own sorting instead.
        buildBillboardMesh(*mesh, crossFadeTrees.data() + first, count, true);
        QueuedMeshDraw* draw =
            queueMeshDrawWithMeshBounds(identity, mesh, billboardMaterial, layer, true, true, 0, &camera);
        if (draw != nullptr) {
            draw->setPropertyBlock(billboardProperties);
        }
    }
}

// Combines a steady lean downwind with a sway driven by noise. The matrix is a pure rotation, with
// no translation or scale. The wind output receives the summed forces as they are, even when the
// lean is suppressed as too weak.
void TerrainTreeView::computeWindMatrix(const CenterExtentBox& bounds, float bend, float time, Matrix4x4& out,
                                        Vector4& wind) const {
    wind = sumTunableForces(getTunableComponentList(), bounds);
    float h = std::sqrt(wind.x * wind.x + wind.z * wind.z);
    Vector3 axis{wind.z, 0.0f, 1.0f};
    if (h > kTreeWindEpsilon) {
        // Horizontal and at right angles to the wind, so that turning about it tips the treetop
        // downwind. In the other branch h becomes 0, the angle with it, and the axis no longer
        // matters.
        axis = {wind.z / h, 0.0f, -wind.x / h};
    } else {
        h = 0.0f;
    }
    const Vector3& c = bounds.center;
    // Noise from -1..1 is mapped to 0..1, so 0 becomes (0 + 1) / 2 = 0.5. The tree's position
    // enters the sample, which keeps trees in different places from swaying in step, and time
    // shifts the sample along the noise.
    const float sz =
        (gradientNoise2D(c.z * kTreeWindNoiseScale - time * kTreeWindSpeedZ, c.z * kTreeWindNoiseRow) +
         kTreeWindNoiseOffset) /
        kTreeWindNoiseDivisor;
    const float sx =
        (gradientNoise2D(c.x * kTreeWindNoiseScale - time * kTreeWindSpeedX, c.x * kTreeWindNoiseRow) +
         kTreeWindNoiseOffset) /
        kTreeWindNoiseDivisor;
    const float e = bend * kTreeWindBendScale * wind.w;
    Quaternion sway;
    eulerToQuaternion(sway, {e * sx * kTreeWindSwayX, 0.0f, e * sz * 0.5f});
    // In radians: a bend of 1 and a horizontal wind of 4 give 1 * 0.5 * 0.1 * 4 = 0.2. The
    // quaternion takes the sine and cosine of half of that.
    const float angle = bend * kTreeWindLean * kTreeWindBendScale * h;
    const float half = std::sin(angle / 2.0f);
    const Quaternion lean{axis.x * half, axis.y * half, axis.z * half, std::cos(angle / 2.0f)};
    Quaternion rotation;
    quaternionMultiply(rotation, lean, sway);
    out.setTranslationRotationScale({0.0f, 0.0f, 0.0f}, rotation, {1.0f, 1.0f, 1.0f});
}

// Writes the frame's properties into the draw records of the listed mesh trees. It needs
// meshTrees, the stored camera distances and the distance bands of the same frame, so it follows
// updateVisibility.
void TerrainTreeView::prepareMeshTrees(Camera& camera, int32_t layer) {
    const TimeManager* timeManager = getTimeManager();
    const auto windTime = static_cast<float>(timeManager != nullptr ? timeManager->getTime() : 0.0);
    float imposterScale = 1.0f;
    if (imposters != nullptr && imposters->isAvailable()) {
        float value1 = 0.0f;
        imposters->computeCameraValues(value1, imposterScale);
    }
    const Vector3 forward =
        static_cast<Transform*>(camera.getEntity()->getTransform())->transformDirection({0.0f, 0.0f, 1.0f});
    const NameId matrixName(kTreeMatrixProperty);
    const NameId colorName(kTreeColorPropertyName);
    const NameId cutoffName(kTreeCutoffFactorProperty);
    const NameId scaleName(kTreeScaleProperty);
    const NameId cameraName(kTreeCameraProperty);
    const NameId fadeName(kTreeFadeProperty);
    const NameId windName(kTreeWindProperty);
    MaterialPropertyBlock properties;
    for (int32_t index : meshTrees) {
        const TreeInstanceRange& range = instanceRanges[static_cast<size_t>(index)];
        if (range.first == -1 || range.count <= 0) {
            continue;
        }
        const TerrainInstance& instance = instanceSet->instances[static_cast<size_t>(index)];
        const TerrainInstancePrototypeRuntime& record =
            instanceSet->prototypeRuntime[static_cast<size_t>(instance.prototypeIndex)];
        float opacity = 1.0f;
        float cutoff = 1.0f;
        // A band of almost no length would divide by nearly zero; the trees then stay fully
        // opaque. With meshEnd 60 and a length of 10, a tree at 55 gets t = 0.5, opacity 3 * 0.25
        // - 2 * 0.125 = 0.5 and cutoff 0.75, and one at 48 is clamped to t = 1.
        if (crossFadeLength > kTreeFadeEpsilon) {
            const float t =
                std::clamp((meshEnd - std::sqrt(instance.cameraDistanceSq)) / crossFadeLength, 0.0f, 1.0f);
            opacity = kTreeFadeCurveK * t * t - 2.0f * t * t * t;
            cutoff = opacity + (1.0f - opacity) * kTreeCutoffBlend;
        }
        const bool opaque = opacity >= 1.0f;
        // Integer product of two bytes, where the + 1 lets full white stay full: 256 * 255 >> 8 is
        // 255. Two values of 127 and 255 give 128 * 255 >> 8 = 127.
        const ColorRGBA tint{((instance.secondaryColor.r + 1) * instance.primaryColor.r >> 8) / 255.0f,
                             ((instance.secondaryColor.g + 1) * instance.primaryColor.g >> 8) / 255.0f,
                             ((instance.secondaryColor.b + 1) * instance.primaryColor.b >> 8) / 255.0f,
                             ((instance.secondaryColor.a + 1) * instance.primaryColor.a >> 8) / 255.0f};
        const Vector3 p = instanceWorldPosition(instance, terrainPosition, terrainSize);
        const Vector3& e = record.bounds.extent;
        const CenterExtentBox windBounds{
            p,
            {e.x * instance.horizontalScale, e.y * instance.verticalScale, e.z * instance.horizontalScale}};
        Matrix4x4 rotation;
        Vector4 windVector;
        // The bend shrinks with the opacity, so a tree straightens as it fades out and ends
        // upright like its unbent atlas picture.
        computeWindMatrix(windBounds, record.bendScale * opacity, windTime, rotation, windVector);
        const float wind[4] = {windVector.x, windVector.y, windVector.z, windVector.w};
        for (int32_t k = 0; k < range.count; ++k) {
            TreeMeshDrawItem& item = *meshRendererEntries[static_cast<size_t>(range.first + k)];
            // Colours and factors are indexed by material slot, so both lists need an entry for
            // each record of the tree. A factor of 2 halves the usual cutoff of 0.5 to 0.25.
            const ColorRGBA& base = record.materialColors[static_cast<size_t>(k)];
            properties.clear();
            properties.addMatrix(matrixName.id, rotation.m);
            properties.addColor(colorName.id,
                                {base.r * tint.r, base.g * tint.g, base.b * tint.b, base.a * tint.a});
            properties.addFloat(cutoffName.id, 0.5f / record.materialFactors[static_cast<size_t>(k)]);
            const float scale[4] = {instance.horizontalScale, instance.verticalScale,
                                    instance.horizontalScale, 1.0f};
            properties.addVector(scaleName.id, scale);
            const float cameraValue[4] = {forward.x, forward.y, forward.z,
                                          record.billboardWidth * instance.horizontalScale * 0.5f *
                                              imposterScale};
            properties.addVector(cameraName.id, cameraValue);
            properties.addFloat(fadeName.id, cutoff);
            properties.addVector(windName.id, wind);
            // A layer outside 0..31 falls back to 0.
            item.layer = layer >= 0 && layer <= 31 ? layer : 0;
            // A tree that is still fading neither casts nor receives shadows; both start once it
            // is fully opaque.
            item.castShadows = opaque ? 1 : 0;
            item.receiveShadows = opaque ? 1 : 0;
            item.setLightmapIndex(lightmapIndex != -1 ? kTreeLightmapIndex : -1);
            item.setPropertyBlock(properties);
        }
    }
}

// Fills the global light slots in list order and ignores lights beyond the last slot. Both the
// mesh trees and the atlas pictures are lit from these values.
void TerrainTreeView::publishLights(const DynamicArray<Light*>& lights) {
    PropertySheet& sheet = getGlobalPropertySheet();
    const size_t used = std::min(lights.size(), static_cast<size_t>(kTreeLightSlots));
    for (size_t j = 0; j < used; ++j) {
        const Light& light = *lights[j];
        Vector3 forward{0.0f, 0.0f, 1.0f};
        if (light.getEntity() != nullptr && light.getEntity()->getTransform() != nullptr) {
            forward = static_cast<Transform*>(light.getEntity()->getTransform())
                          ->transformDirection({0.0f, 0.0f, 1.0f});
        }
        // The light shines along its forward axis, and the program wants the direction towards it,
        // hence the negation. A light with no entity or transform counts as facing +z and is
        // stored as (0, 0, -1).
        sheet.setVectorComponents(NameId(kTreeLightDirectionProperties[j]).id, -forward.x, -forward.y,
                                  -forward.z, 0.0f);
        sheet.setVectorComponents(NameId(kTreeLightColorProperties[j]).id, light.color.r, light.color.g,
                                  light.color.b, light.color.a);
    }
    // The unused slots go dark; their directions keep what they had.
    for (size_t j = used; j < static_cast<size_t>(kTreeLightSlots); ++j) {
        // A black colour cancels the slot's term in the program's sum, whatever direction is left
        // in it.
        sheet.setVectorComponents(NameId(kTreeLightColorProperties[j]).id, 0.0f, 0.0f, 0.0f, 0.0f);
    }
    if (SceneRenderSettings* settings = getSceneRenderSettings()) {
        settings->applyAmbient();
    }
}

void TerrainTreeView::render(Camera& camera, const DynamicArray<Light*>& lights, float billboardStart,
                             float treeDistance, float fadeLength, int32_t layer) {
    if (isInert() || spatialRoot == nullptr) {
        return;
    }
    // The imposter atlas renders during the update.
    const ForcedRenderTargetScope forced;
    refreshImposterAvailability();
    // Decided once, after the atlas may have been replaced, and used both for the bands and for
    // the drawing, so the two agree within the frame.
    const bool billboards = imposters->isAvailable() && billboardMaterial != nullptr;
    setDistanceBands(billboardStart, treeDistance, fadeLength, billboards);
    const Vector3 cameraPosition =
        static_cast<Transform*>(camera.getEntity()->getTransform())->getWorldPosition();
    Plane planes[6];
    extractFrustumPlanes(camera.getWorldToClipMatrix(), planes);
    updateVisibility(cameraPosition, planes);
    // Has to come before the atlas update, because the picture program that draws prototypes into
    // the atlas reads the same global light slots.
    publishLights(lights);
    if (billboards) {
        // A true result means the texture may be a different one, so the material is bound to it
        // again before the billboards are queued.
        if (imposters->update(camera)) {
            bindAtlasTexture();
        }
        setBillboardCameraProperties(camera);
        queueBillboards(camera, layer);
    }
    prepareMeshTrees(camera, layer);
}

} // namespace vireo
