#include "render/lighting/SkyDrawing.h"

#include "core/memory/MemoryManager.h"
#include "core/objects/ClassRegistry.h"
#include "core/objects/StoredReference.h"
#include "gfx/device/DeviceGlobals.h"
#include "gfx/device/DynamicVertexBuffer.h"
#include "gfx/device/GraphicsDevice.h"
#include "gfx/shaders/Material.h"
#include "math/Matrix4x4.h"
#include "math/Vector.h"
#include "math/VertexInputBindings.h"
#include "render/Camera.h"
#include "render/CameraRendering.h"
#include "serialize/ObjectReferenceTransfers.h"

#include <cmath>
#include <cstring>

namespace vireo {

namespace {

// Position and first texture coordinate of one vertex of a face.
struct SkyFaceVertex {
    float x, y, z, u, v;
};

// The faces of the unit cube seen from inside, in cube-map face order (+x, -x, +y, -y, +z, -z); on each,
// u runs to the viewer's right and v up when the face is looked at from the centre.
const SkyFaceVertex kSkyFaces[6][4] = {
    {{1, -1, 1, 0, 0}, {1, -1, -1, 1, 0}, {1, 1, -1, 1, 1}, {1, 1, 1, 0, 1}},
    {{-1, -1, -1, 0, 0}, {-1, -1, 1, 1, 0}, {-1, 1, 1, 1, 1}, {-1, 1, -1, 0, 1}},
    {{-1, 1, 1, 0, 0}, {1, 1, 1, 1, 0}, {1, 1, -1, 1, 1}, {-1, 1, -1, 0, 1}},
    {{-1, -1, -1, 0, 0}, {1, -1, -1, 1, 0}, {1, -1, 1, 1, 1}, {-1, -1, 1, 0, 1}},
    {{-1, -1, 1, 0, 0}, {1, -1, 1, 1, 0}, {1, 1, 1, 1, 1}, {-1, 1, 1, 0, 1}},
    {{1, -1, -1, 0, 0}, {-1, -1, -1, 1, 0}, {-1, 1, -1, 1, 1}, {1, 1, -1, 0, 1}},
};

// The vertex channels of a face in the streaming buffer: position and the first texture coordinate.
constexpr uint32_t kSkyFaceChannels = (1u << 0) | (1u << 3);

// The world matrix: the cube scaled by s around the camera.
Matrix4x4 skyWorldMatrix(const Vector3& position, float s) {
    Matrix4x4 world;
    world.setScale({s, s, s});
    world.at(0, 3) = position.x;
    world.at(1, 3) = position.y;
    world.at(2, 3) = position.z;
    return world;
}

// The camera's projection with the depth row replaced so that every point in front of the camera lands at
// kSkyFarDepth: orthographic cameras take a fixed matrix whose depth is that constant.
Matrix4x4 skyProjectionMatrix(Camera& camera) {
    Matrix4x4 projection;
    if (camera.orthographic) {
        projection.setIdentity();
        projection.at(2, 2) = 0.0f;
        projection.at(2, 3) = kSkyFarDepth;
        return projection;
    }
    const float nearPlane = camera.nearClip * kSkyNearShare;
    camera.computeProjectionForNear(nearPlane, projection);
    projection.at(2, 2) = -kSkyFarDepth;
    projection.at(2, 3) = -nearPlane * (1.0f - kSkyFarDepth);
    return projection;
}

// One face per pass through the streaming buffer; a face whose buffer cannot be had is skipped.
void skyDrawFaces(GraphicsDevice& device, Material& material) {
    DynamicVertexBuffer* buffer = device.getDynamicVertexBuffer();
    if (buffer == nullptr) {
        return;
    }
    for (int32_t face = 0; face < 6; ++face) {
        void* vertices = nullptr;
        uint16_t* indices = nullptr;
        if (!buffer->getChunk(kSkyFaceChannels, 4, 0, kTopologyQuads, &vertices, &indices) ||
            vertices == nullptr) {
            continue;
        }
        std::memcpy(vertices, kSkyFaces[face], sizeof(kSkyFaces[face]));
        buffer->releaseChunk(4, 0);
        const PassBinding* binding = material.applyPass(face, 0, true);
        buffer->drawChunk(binding != nullptr ? *binding : VertexInputBindings());
    }
}

// The whole cube per pass, each vertex's texture coordinate its direction from the centre.
void skyDrawCube(GraphicsDevice& device, Material& material) {
    const int32_t passes = material.getPassCount();
    for (int32_t pass = 0; pass < passes; ++pass) {
        material.applyPass(pass, 0, true);
        device.immediateBegin(kTopologyQuads);
        for (const auto& face : kSkyFaces) {
            for (const SkyFaceVertex& vertex : face) {
                device.immediateTexCoordAll(vertex.x, vertex.y, vertex.z);
                device.immediateVertex(vertex.x, vertex.y, vertex.z);
            }
        }
        device.immediateEnd();
    }
}

} // namespace

int32_t drawCameraSky(Material* material, Camera& camera) {
    GraphicsDevice* device = getGraphicsDevice();
    if (material == nullptr || device == nullptr) {
        return 0;
    }
    DeviceMatrixSaver matrices(*device);
    const Vector3 position = camera.getPosition();
    if (camera.isStereoEnabled()) {
        const float s = camera.farClip * kSkyStereoFarShare / std::sqrt(kSkyStereoDiagonalSquare);
        device->setWorldMatrix(skyWorldMatrix(position, s));
    } else {
        device->setWorldMatrix(skyWorldMatrix(position, camera.farClip * kSkyCubeFarShare));
        device->setProjectionMatrix(skyProjectionMatrix(camera));
    }
    if (material->getPassCount() == 6) {
        skyDrawFaces(*device, *material);
    } else {
        skyDrawCube(*device, *material);
    }
    matrices.restore();
    return 1;
}

// ---- the per-camera sky material ----

Object* SkyMaterialOverride::create(MemoryLabel label, ObjectCreationMode mode) {
    return VIREO_NEW(SkyMaterialOverride, label, label, mode);
}

Material* SkyMaterialOverride::getMaterial() const {
    return resolveStored<Material>(material, this, "material");
}

void SkyMaterialOverride::setMaterial(Material* value) {
    material.instanceId = value != nullptr ? value->getInstanceId() : 0;
}

template <typename Kind> void SkyMaterialOverride::transfer(Kind& kind) {
    EnableableComponent::transfer(kind);
    transferObjectReferenceField(kind, material, "material", "ObjectReference<Material>", 0x800);
}

VIREO_IMPLEMENT_OBJECT_TRANSFERS(SkyMaterialOverride, SkyMaterialOverride::kClassName);

void registerSkyMaterialOverrideClass() {
    if (findClassRecord(EnableableComponent::kClassId) == nullptr) {
        registerEnableableComponentClass();
    }
    addClassRecord(SkyMaterialOverride::kClassId, EnableableComponent::kClassId,
                   SkyMaterialOverride::kClassName, static_cast<int32_t>(sizeof(SkyMaterialOverride)),
                   &SkyMaterialOverride::create, false);
}

} // namespace vireo
