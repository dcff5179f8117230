#pragma once
// The world the cloth component tests run in: the 3D physics test world with the cloth classes registered
// through their class callbacks (as the program's module list registers them) and the component update
// lists, plus grid meshes (positions, normals, texture coordinates, colours) and a fixed step that runs the
// fixed-step list, the main scene's step and the cloths' fold of the SDK output.

#include "PhysicsTestWorld.h"

#include "physics-sdk/objects/SdkScene.h"
#include "physics/ClothComponent.h"
#include "physics/FreeCloth.h"
#include "physics/sdk/PhysicsSdkMath.h"
#include "support/ReportCapture.h"
#include "world/ComponentUpdateList.h"

#include <cstdint>
#include <vector>

namespace vireo {

// A grid mesh of (columns + 1) x (rows + 1) vertices in the plane z = 0, x to the right and y up, with
// spacing between neighbours; duplicates appends copies of the first vertices (same position) after the
// grid. Every vertex has normal +z, uv0 = its grid coordinates, uv1 zero and a white colour; the
// copies take the attributes of the vertex they copy unless a test changes them.
struct ClothGridMesh {
    std::vector<Vector3> positions;
    std::vector<Vector3> normals;
    std::vector<Vector2> uv0;
    std::vector<Vector2> uv1;
    std::vector<uint32_t> colors;
    std::vector<uint32_t> triangles;

    static ClothGridMesh grid(uint32_t columns, uint32_t rows, float spacing, uint32_t duplicates = 0) {
        ClothGridMesh m;
        for (uint32_t r = 0; r <= rows; ++r) {
            for (uint32_t c = 0; c <= columns; ++c) {
                m.positions.push_back(
                    {static_cast<float>(c) * spacing, static_cast<float>(r) * spacing, 0.0f});
                m.uv0.push_back({static_cast<float>(c), static_cast<float>(r)});
            }
        }
        const uint32_t width = columns + 1;
        for (uint32_t r = 0; r < rows; ++r) {
            for (uint32_t c = 0; c < columns; ++c) {
                const uint32_t a = r * width + c;
                m.triangles.insert(m.triangles.end(), {a, a + 1, a + width + 1, a, a + width + 1, a + width});
            }
        }
        for (uint32_t d = 0; d < duplicates; ++d) {
            m.positions.push_back(m.positions[d]);
            m.uv0.push_back(m.uv0[d]);
        }
        m.normals.assign(m.positions.size(), Vector3{0.0f, 0.0f, 1.0f});
        m.uv1.assign(m.positions.size(), Vector2{0.0f, 0.0f});
        m.colors.assign(m.positions.size(), 0xFFFFFFFFu);
        return m;
    }

    // A 2 x 2 grid of spacing 0.25 whose middle column is a texture seam: the right-hand quads (triangles
    // 2, 3, 6 and 7) use copies 9, 10, 11 of the middle column's vertices 1, 4, 7, which carry u + 10 and
    // a red colour, so the weld merges positions drawn with different coordinates. welded gives each
    // mesh vertex the number the weld gives it.
    static ClothGridMesh seamed(std::vector<uint32_t>& welded) {
        ClothGridMesh m = grid(2, 2, 0.25f);
        constexpr uint32_t kMiddle[] = {1, 4, 7};
        welded.resize(m.positions.size());
        for (uint32_t v = 0; v < welded.size(); ++v) {
            welded[v] = v;
        }
        std::vector<uint32_t> copyOf = welded;
        for (uint32_t v : kMiddle) {
            copyOf[v] = static_cast<uint32_t>(m.positions.size());
            welded.push_back(v);
            m.positions.push_back(m.positions[v]);
            m.normals.push_back(m.normals[v]);
            m.uv0.push_back({m.uv0[v].x + 10.0f, m.uv0[v].y});
            m.uv1.push_back(m.uv1[v]);
            m.colors.push_back(0xFF0000FFu);
        }
        for (uint32_t t : {2u, 3u, 6u, 7u}) {
            for (uint32_t c = 0; c < 3; ++c) {
                m.triangles[3 * t + c] = copyOf[m.triangles[3 * t + c]];
            }
        }
        return m;
    }
};

class ClothTestWorld : public PhysicsTestWorld {
protected:
    void SetUp() override {
        extraClasses = [] {
            registerClothComponentCallbacks();
            registerFreeClothClass();
        };
        PhysicsTestWorld::SetUp();
        createComponentUpdateLists();
    }
    void TearDown() override {
        destroyComponentUpdateLists();
        PhysicsTestWorld::TearDown();
        extraClasses = nullptr;
    }

    static Mesh* makeMesh(const ClothGridMesh& grid, bool withNormals = true) {
        auto* mesh = static_cast<Mesh*>(produceObject(Mesh::kClassId, 0, kMemLabelObject, kCreateRegistered));
        mesh->reset();
        const auto count = static_cast<uint32_t>(grid.positions.size());
        EXPECT_TRUE(mesh->setVertices(grid.positions.data(), count));
        if (withNormals) {
            EXPECT_TRUE(mesh->setNormals(grid.normals.data(), count));
        }
        EXPECT_TRUE(mesh->setUVs(0, grid.uv0.data(), count));
        EXPECT_TRUE(mesh->setUVs(1, grid.uv1.data(), count));
        EXPECT_TRUE(mesh->setColors32(grid.colors.data(), count));
        mesh->setSubMeshCount(1, false);
        EXPECT_TRUE(mesh->setIndices(grid.triangles.data(), static_cast<uint32_t>(grid.triangles.size()), 0,
                                     kMeshTopologyTriangles, 0));
        return mesh;
    }

    // A free cloth on a new entity at position, on mesh, reset, with the tear amount, then awoken.
    static FreeCloth* makeFreeCloth(Mesh* mesh, const Vector3& position = {0.0f, 0.0f, 0.0f},
                                    float tearAmount = 0.0f) {
        Entity* entity = makeEntity(position);
        auto* cloth = static_cast<FreeCloth*>(
            produceObject(FreeCloth::kClassId, 0, kMemLabelObject, kCreateRegistered));
        cloth->reset();
        cloth->mesh.instanceId = mesh != nullptr ? mesh->getInstanceId() : 0;
        cloth->tearAmount = tearAmount;
        entity->attachComponent(cloth);
        cloth->awake(kAwakeDefault);
        return cloth;
    }

    // One fixed step of the fixture's step length: the fixed-step list, the main scene, then the fold of
    // every listed cloth's output.
    static void fixedStep(const std::vector<ClothComponent*>& cloths, int count = 1) {
        for (int i = 0; i < count; ++i) {
            getFixedStepComponentList()->update();
            physicssdk::PhysicsScene* scene = getMainPhysicsScene();
            scene->simulate(kStep);
            scene->completeStep(physicssdk::kStepStatusFinished, true, nullptr);
            for (ClothComponent* cloth : cloths) {
                cloth->fetchSimulationResults();
            }
        }
    }
};

} // namespace vireo
