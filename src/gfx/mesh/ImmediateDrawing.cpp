/*
 * Issues draws straight to the current graphics device. The mesh entry points narrow down in
 * steps: drawMeshNow sets the view and world matrices and picks the sub-meshes, drawMeshSubMesh
 * gets a device buffer that is up to date, and drawMeshRange draws one index range from it. The
 * procedural draws involve no mesh, test the device's capabilities where the draw needs them and
 * add their own draw statistics.
 */
#include "gfx/mesh/ImmediateDrawing.h"

#include "core/log/Log.h"
#include "gfx/device/DeviceGlobals.h"
#include "gfx/device/GraphicsCaps.h"
#include "gfx/device/GraphicsDevice.h"
#include "gfx/device/VertexBuffer.h"
#include "gfx/mesh/Mesh.h"
#include "gfx/shaders/GpuElementBuffer.h"
#include "math/Matrix4x4.h"
#include "math/Quaternion.h"
#include "math/Vector.h"
#include "render/Camera.h"
#include "render/lighting/QueuedRenderableRegistry.h"

#include <algorithm>
#include <cstdint>

namespace vireo {

// ---- meshes ----

void drawMeshRange(VertexBuffer& gpuBuffer, const Mesh& mesh, const VertexInputBindings& passBinding,
                   int32_t subMeshIndex) {
    const int32_t count = mesh.getSubMeshCount();
    // Returning here also keeps the clamp below valid: without sub-meshes its upper bound would be
    // -1, under its lower bound of 0.
    if (count == 0) {
        return;
    }
    // With 3 sub-meshes, index 5 draws sub-mesh 2 and index -1 draws sub-mesh 0; the meaning of -1
    // as the whole mesh exists only in drawMeshNow.
    const SubMesh& sub = mesh.subMeshes[static_cast<size_t>(std::clamp(subMeshIndex, 0, count - 1))];
    gpuBuffer.draw(passBinding, sub.firstByte, sub.indexCount, sub.topology, sub.firstVertex,
                   sub.vertexCount);
}

void drawMeshSubMesh(const VertexInputBindings& passBinding, Mesh& mesh, int32_t subMeshIndex) {
    // This call uploads pending vertex and index changes, so the sub-mesh ranges read afterwards
    // match what the device buffer holds.
    if (VertexBuffer* buffer = mesh.getGpuBufferForChannels(passBinding.channelMask)) {
        drawMeshRange(*buffer, mesh, passBinding, subMeshIndex);
    }
}

void drawMeshNow(Mesh& mesh, const VertexInputBindings& passBinding, const Matrix4x4& matrix,
                 int32_t subMeshIndex, uint32_t transformKind) {
    GraphicsDevice* device = getGraphicsDevice();
    if (device == nullptr) {
        return;
    }
    const QueuedRenderableRegistry* registry = getQueuedRenderableRegistry();
    Camera* camera = registry != nullptr ? registry->getCurrentCamera() : nullptr;
    // Both matrices are copied by value before the set calls below, because the device hands out
    // pointers and the old contents are needed for the restore at the end.
    const Matrix4x4 savedView = *device->getViewMatrix();
    const Matrix4x4 savedWorld = *device->getWorldMatrix();
    // Without a current camera the draw uses the view matrix the device already has.
    if (camera != nullptr) {
        device->setViewMatrix(camera->getWorldToCameraMatrix());
    }
    device->setWorldMatrixAndType(matrix, transformKind);
    if (subMeshIndex == kImmediateAllSubMeshes) {
        for (int32_t i = 0; i < mesh.getSubMeshCount(); ++i) {
            drawMeshSubMesh(passBinding, mesh, i);
        }
    } else {
        drawMeshSubMesh(passBinding, mesh, subMeshIndex);
    }
    device->setViewMatrix(savedView);
    device->setWorldMatrix(savedWorld);
}

void drawMeshNowAt(const VertexInputBindings& passBinding, Mesh& mesh, const Vector3& position,
                   const Quaternion& rotation, int32_t subMeshIndex) {
    Matrix4x4 matrix;
    matrix.setTranslationRotation(position, rotation);
    drawMeshNow(mesh, passBinding, matrix, subMeshIndex, kImmediateTransformPlain);
}

void drawMeshNowWithMatrix(const VertexInputBindings& passBinding, Mesh& mesh, const Matrix4x4& matrix,
                           int32_t subMeshIndex) {
    drawMeshNow(mesh, passBinding, matrix, subMeshIndex, kImmediateTransformScaled);
}

// ---- generated vertices ----

void drawProcedural(int32_t topology, int32_t vertexCount, int32_t instanceCount) {
    GraphicsDevice* device = getGraphicsDevice();
    if (device == nullptr) {
        return;
    }
    // A single instance is drawn without asking for the instancing capability.
    if (instanceCount >= 2 && getGraphicsCaps().hasInstancing == 0) {
        VIREO_REPORT_ERROR("A procedural draw of several instances needs instancing, which this graphics "
                           "device lacks; nothing is drawn");
        return;
    }
    device->drawGeneratedVertices(topology, vertexCount, instanceCount);
    // Multiplied in 64 bits and then clamped: 100000 vertices times 50000 instances is 5000000000,
    // which is counted as 2147483647.
    const int64_t drawn = static_cast<int64_t>(vertexCount) * instanceCount;
    const auto counted = static_cast<int32_t>(std::clamp<int64_t>(drawn, 0, INT32_MAX));
    device->addDrawStats(counted, counted, 1);
}

void drawProceduralIndirect(int32_t topology, const GpuElementBuffer* argumentBuffer,
                            int32_t argumentOffset) {
    GraphicsDevice* device = getGraphicsDevice();
    if (device == nullptr) {
        return;
    }
    const GraphicsCaps& caps = getGraphicsCaps();
    if (caps.hasInstancing == 0 || caps.hasComputeShaders == 0) {
        VIREO_REPORT_ERROR("An indirect procedural draw needs instancing and compute, which this graphics "
                           "device lacks; nothing is drawn");
        return;
    }
    if (argumentBuffer == nullptr || argumentBuffer->getHandle() == 0) {
        VIREO_REPORT_ERROR("An indirect procedural draw needs an element buffer that has a device buffer; "
                           "nothing is drawn");
        return;
    }
    device->drawGeneratedVerticesIndirect(topology, argumentBuffer->getHandle(), argumentOffset);
    // The real counts lie in the argument buffer, which is not read here, so the statistics get a
    // nominal 1.
    device->addDrawStats(1, 1, 1);
}

} // namespace vireo
