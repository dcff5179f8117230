#pragma once
// A small skinned character for the skinned-renderer tests: a vertical strip of three quads (four rows of
// two vertices, one colour) skinned by three bones. Row 0 follows bone 0, row 1 is shared half and half by
// bones 0 and 1, row 2 follows bone 1 and row 3 bone 2. The bind poses are the identity and the bones start
// at the origin, so a bone moved by t moves its vertices by t: the tests compute the skinned vertices from
// the offsets they gave the bones. The entity world (Transform, Mesh, SkinningRenderer registered) must be
// running.

#include "core/objects/Object.h"
#include "gfx/mesh/Mesh.h"
#include "gfx/mesh/SkinningRenderer.h"
#include "world/Transform.h"
#include "world/entities/Entity.h"

#include <array>
#include <cstdint>

namespace vireo {

inline constexpr int kSkinnedCharacterBones = 3;
inline constexpr int kSkinnedCharacterVertices = 8;
inline constexpr uint32_t kSkinnedCharacterColour = 0xFF2040E0u; // A, B, G, R bytes from the top

// The rest pose of vertex v.
inline Vector3 skinnedCharacterRestPosition(int v) {
    const float y = -0.75f + 0.5f * static_cast<float>(v / 2);
    return {v % 2 == 0 ? -0.5f : 0.5f, y, 0.0f};
}

// The weights of vertex v over the three bones.
inline std::array<float, kSkinnedCharacterBones> skinnedCharacterWeights(int v) {
    switch (v / 2) {
    case 0:
        return {1.0f, 0.0f, 0.0f};
    case 1:
        return {0.5f, 0.5f, 0.0f};
    case 2:
        return {0.0f, 1.0f, 0.0f};
    default:
        return {0.0f, 0.0f, 1.0f};
    }
}

// Fills mesh with the strip: positions, normals, colours, bone weights, identity bind poses and one
// triangle sub-mesh.
inline void buildSkinnedCharacterMesh(Mesh& mesh) {
    Vector3 positions[kSkinnedCharacterVertices];
    Vector3 normals[kSkinnedCharacterVertices];
    uint32_t colours[kSkinnedCharacterVertices];
    BoneWeights4 weights[kSkinnedCharacterVertices];
    for (int v = 0; v < kSkinnedCharacterVertices; ++v) {
        positions[v] = skinnedCharacterRestPosition(v);
        normals[v] = {0.0f, 0.0f, 1.0f};
        colours[v] = kSkinnedCharacterColour;
        const auto w = skinnedCharacterWeights(v);
        const int row = v / 2;
        weights[v] = row == 1 ? BoneWeights4{{0.5f, 0.5f, 0.0f, 0.0f}, {0, 1, 0, 0}}
                              : BoneWeights4{{1.0f, 0.0f, 0.0f, 0.0f},
                                             {w[2] > 0   ? 2
                                              : w[1] > 0 ? 1
                                                         : 0,
                                              0, 0, 0}};
    }
    mesh.setVertices(positions, kSkinnedCharacterVertices);
    mesh.setNormals(normals, kSkinnedCharacterVertices);
    mesh.setColors32(colours, kSkinnedCharacterVertices);
    Matrix4x4 poses[kSkinnedCharacterBones];
    for (Matrix4x4& pose : poses) {
        pose.setIdentity();
    }
    mesh.setBindPoses(poses, kSkinnedCharacterBones);
    mesh.setBoneWeights(weights, kSkinnedCharacterVertices);
    uint16_t indices[18];
    for (uint16_t quad = 0; quad < 3; ++quad) {
        const uint16_t a = static_cast<uint16_t>(quad * 2);
        const uint16_t quadIndices[6] = {a, static_cast<uint16_t>(a + 1), static_cast<uint16_t>(a + 3),
                                         a, static_cast<uint16_t>(a + 3), static_cast<uint16_t>(a + 2)};
        for (int i = 0; i < 6; ++i) {
            indices[quad * 6 + i] = quadIndices[i];
        }
    }
    mesh.setSubMeshCount(1, false);
    mesh.setIndices(indices, 18, 0, kMeshTopologyTriangles, kIndices16Bit);
    mesh.recalculateBounds();
}

template <typename T> T* produceSkinnedCharacterObject() {
    auto* object = static_cast<T*>(produceObject(T::kClassId, 0, kMemLabelObject, kCreateRegistered));
    object->reset();
    return object;
}

inline Entity* makeSkinnedCharacterEntity(Transform*& transform) {
    auto* entity = produceSkinnedCharacterObject<Entity>();
    transform = produceSkinnedCharacterObject<Transform>();
    entity->attachComponent(transform);
    return entity;
}

struct SkinnedCharacter {
    // The renderer on an active entity at the origin, with its bones; mesh, when given, replaces the one
    // built here.
    explicit SkinnedCharacter(Mesh* given = nullptr) {
        mesh = given;
        if (mesh == nullptr) {
            mesh = produceSkinnedCharacterObject<Mesh>();
            buildSkinnedCharacterMesh(*mesh);
        }
        entity = makeSkinnedCharacterEntity(root);
        renderer = produceSkinnedCharacterObject<SkinningRenderer>();
        entity->attachComponent(renderer);
        DynamicArray<ObjectReference> references;
        for (int b = 0; b < kSkinnedCharacterBones; ++b) {
            boneEntities[b] = makeSkinnedCharacterEntity(bones[b]);
            references.pushBack(ObjectReference{bones[b]->getInstanceId()});
            boneEntities[b]->activate();
        }
        renderer->setBones(references);
        renderer->setMesh(mesh);
        renderer->setQuality(4);
        entity->activate();
    }

    // Moves bone b to t (its offset from the rest pose).
    void moveBone(int b, const Vector3& t) {
        offsets[b] = t;
        bones[b]->setLocalPosition(t);
    }

    // Vertex v after skinning, in the root's space: the rest position plus the weighted bone offsets.
    Vector3 expectedPosition(int v) const {
        Vector3 p = skinnedCharacterRestPosition(v);
        const auto w = skinnedCharacterWeights(v);
        for (int b = 0; b < kSkinnedCharacterBones; ++b) {
            p = p + offsets[b] * w[b];
        }
        return p - rootOffset;
    }

    Mesh* mesh = nullptr;
    Entity* entity = nullptr;
    Transform* root = nullptr;
    SkinningRenderer* renderer = nullptr;
    Entity* boneEntities[kSkinnedCharacterBones] = {};
    Transform* bones[kSkinnedCharacterBones] = {};
    Vector3 offsets[kSkinnedCharacterBones] = {};
    Vector3 rootOffset{0.0f, 0.0f, 0.0f};
};

} // namespace vireo
