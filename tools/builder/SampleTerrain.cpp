// The sample terrain's vegetation: the terrain's shaders (the detail items', the tree billboards', the tree
// shader and the picture it draws into the imposter atlas) and the tree prototype the terrain script
// plants: a small fir of a trunk and two cones, each a sub-mesh with a material of its own colour.

#include "SampleBuilder.h"

#include "core/containers/String.h"
#include "core/names/NameId.h"
#include "core/objects/ObjectReference.h"
#include "gfx/mesh/Mesh.h"
#include "gfx/mesh/MeshRenderers.h"
#include "gfx/shaders/Material.h"
#include "gfx/shaders/Shader.h"
#include "math/Color.h"
#include "terrain/TerrainDataAsset.h"
#include "terrain/TerrainInstancePrototypeRuntime.h"
#include "terrain/render/TerrainDetailView.h"
#include "terrain/render/TerrainShaderSources.h"
#include "terrain/render/TerrainTreeView.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace vireo {

namespace {

Shader* sampleTerrainShader(const char* name, const char* source, SampleBuilderPackage& package,
                            int32_t& nextLocalId, DynamicArray<Shader*>& shaders) {
    auto* shader = static_cast<Shader*>(sampleBuilderMake(Shader::kClassId));
    shader->setName(name);
    package.add(nextLocalId++, shader);
    shaders.pushBack(shader);
    // Stored with its text and compiled where it is loaded; compiled here as well so that a broken source
    // stops the builder rather than the game.
    if (!shader->setSource(String(source))) {
        std::fprintf(stderr, "vireo_sample_builder: the shader '%s' does not compile\n", name);
        std::exit(1);
    }
    return shader;
}

// A ring of sides around the y axis at a height: its positions and outward normals (tilted by slope for a
// cone's side).
struct SampleTreeMesh {
    std::vector<Vector3> positions;
    std::vector<Vector3> normals;
    std::vector<Vector2> uvs;
    std::vector<uint16_t> trunk;
    std::vector<uint16_t> crown;
};

uint16_t sampleTreeVertex(SampleTreeMesh& mesh, Vector3 position, Vector3 normal) {
    mesh.positions.push_back(position);
    mesh.normals.push_back(normal);
    mesh.uvs.push_back(Vector2{0.5f, 0.5f});
    return static_cast<uint16_t>(mesh.positions.size() - 1);
}

// The side of a frustum of a cone from radius r0 at y0 to radius r1 at y1, flat-shaded per side.
void sampleTreeFrustum(SampleTreeMesh& mesh, std::vector<uint16_t>& indices, float r0, float y0, float r1,
                       float y1, int sides) {
    constexpr float kTurn = 6.28318531f;
    const float slope = (r0 - r1) / (y1 - y0);
    for (int side = 0; side < sides; ++side) {
        const float a0 = kTurn * static_cast<float>(side) / static_cast<float>(sides);
        const float a1 = kTurn * static_cast<float>(side + 1) / static_cast<float>(sides);
        const float mid = 0.5f * (a0 + a1);
        const float length = std::sqrt(1.0f + slope * slope);
        const Vector3 normal{std::cos(mid) / length, slope / length, std::sin(mid) / length};
        const uint16_t b0 = sampleTreeVertex(mesh, {r0 * std::cos(a0), y0, r0 * std::sin(a0)}, normal);
        const uint16_t b1 = sampleTreeVertex(mesh, {r0 * std::cos(a1), y0, r0 * std::sin(a1)}, normal);
        const uint16_t t0 = sampleTreeVertex(mesh, {r1 * std::cos(a0), y1, r1 * std::sin(a0)}, normal);
        const uint16_t t1 = sampleTreeVertex(mesh, {r1 * std::cos(a1), y1, r1 * std::sin(a1)}, normal);
        indices.insert(indices.end(), {b0, t0, b1, b1, t0, t1});
    }
}

// A fir a little under a unit high: a trunk, and two cones of needles, the upper smaller.
Mesh* sampleTreeMesh() {
    SampleTreeMesh shape;
    sampleTreeFrustum(shape, shape.trunk, 0.05f, 0.0f, 0.04f, 0.3f, 6);
    sampleTreeFrustum(shape, shape.crown, 0.3f, 0.2f, 0.0f, 0.7f, 8);
    sampleTreeFrustum(shape, shape.crown, 0.22f, 0.45f, 0.0f, 0.95f, 8);
    auto* mesh = static_cast<Mesh*>(sampleBuilderMake(Mesh::kClassId));
    mesh->setName("fir");
    const auto count = static_cast<uint32_t>(shape.positions.size());
    mesh->setSubMeshCount(2, false);
    const bool made = mesh->setVertices(shape.positions.data(), count) &&
                      mesh->setNormals(shape.normals.data(), count) &&
                      mesh->setUVs(0, shape.uvs.data(), count) &&
                      mesh->setIndices(shape.trunk.data(), static_cast<uint32_t>(shape.trunk.size()), 0,
                                       kMeshTopologyTriangles, kIndices16Bit) &&
                      mesh->setIndices(shape.crown.data(), static_cast<uint32_t>(shape.crown.size()), 1,
                                       kMeshTopologyTriangles, kIndices16Bit);
    if (!made) {
        std::fprintf(stderr, "vireo_sample_builder: the fir's mesh cannot be made\n");
        std::exit(1);
    }
    mesh->recalculateBounds();
    return mesh;
}

Material* sampleTreeMaterial(const char* name, Shader* shader, const ColorRGBA& colour,
                             SampleBuilderPackage& package, int32_t& nextLocalId) {
    auto* material = static_cast<Material*>(sampleBuilderMake(Material::kClassId));
    material->setName(name);
    material->setShader(shader);
    material->setColor(NameId(kTreeColorProperty).id, colour);
    package.add(nextLocalId++, material);
    return material;
}

} // namespace

void sampleBuilderTerrainShaders(SampleBuilderPackage& package, int32_t& nextLocalId,
                                 DynamicArray<Shader*>& shaders, Shader*& treeShader) {
    for (int32_t mode = 0; mode < kDetailDrawModeCount; ++mode) {
        sampleTerrainShader(kDetailShaderNames[mode], getDetailShaderSource(mode), package, nextLocalId,
                            shaders);
    }
    sampleTerrainShader(kTreeBillboardShaderName, getTreeBillboardShaderSource(), package, nextLocalId,
                        shaders);
    Shader* picture = sampleTerrainShader(kTreePictureShaderName, getTreePictureShaderSource(), package,
                                          nextLocalId, shaders);
    // The tree shader finds its picture shader among its own dependencies, wherever it is loaded.
    auto* tree = static_cast<Shader*>(sampleBuilderMake(Shader::kClassId));
    tree->setName(kTreeShaderName);
    tree->dependencies.pushBack(picture->getInstanceId());
    tree->resolveFromList = 1;
    package.add(nextLocalId++, tree);
    shaders.pushBack(tree);
    if (!tree->setSource(String(getTreeShaderSource())) ||
        tree->findDependency(String(kTreeBillboardDependencyKey)) != picture) {
        std::fprintf(stderr, "vireo_sample_builder: the tree shader does not compile with its picture\n");
        std::exit(1);
    }
    treeShader = tree;
}

void sampleBuilderTreePrototype(Shader* treeShader, SampleBuilderPackage& package, int32_t& nextLocalId) {
    // Out of the way below the ground: the prototype is a template the terrain draws, never drawn itself.
    Entity* tree =
        sampleBuilderEntity("Fir Prototype", Vector3{0.0f, -20.0f, 0.0f}, nullptr, package, nextLocalId);
    Mesh* mesh = sampleTreeMesh();
    package.add(nextLocalId++, mesh);
    Material* bark =
        sampleTreeMaterial("bark", treeShader, ColorRGBA{0.42f, 0.28f, 0.16f, 1.0f}, package, nextLocalId);
    Material* needles =
        sampleTreeMaterial("needles", treeShader, ColorRGBA{0.16f, 0.48f, 0.2f, 1.0f}, package, nextLocalId);
    auto* link = static_cast<MeshLink*>(sampleBuilderMake(MeshLink::kClassId));
    auto* renderer = static_cast<UnskinnedRenderer*>(sampleBuilderMake(UnskinnedRenderer::kClassId));
    tree->attachComponent(link);
    tree->attachComponent(renderer);
    link->setMeshFromObject(mesh);
    renderer->setMaterialCount(2);
    renderer->setMaterialAt(ObjectReference{bark->getInstanceId()}, 0);
    renderer->setMaterialAt(ObjectReference{needles->getInstanceId()}, 1);
    renderer->setEnabled(false);
    package.add(nextLocalId++, link);
    package.add(nextLocalId++, renderer);
}

} // namespace vireo
