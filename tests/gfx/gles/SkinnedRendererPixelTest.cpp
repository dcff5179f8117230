// A skinned character drawn on the OpenGL ES 3 device on Mesa: its mesh written into a package by the test
// package writer and read back, its bones moved, the frame's skinning pass run (on the processor through the
// job queue, and on the device by transform feedback) and the renderer drawn with identity transforms. The
// pixels read back are compared with the strip the test computes from the bone offsets it set: inside the
// skinned triangles the mesh's colour, outside the clear colour (pixels within a pixel and a half of an edge
// are left open).
#include "core/jobs/JobQueue.h"
#include "core/objects/InstanceIds.h"
#include "gfx/device/DeviceGlobals.h"
#include "gfx/mesh/Skinning.h"
#include "resources/PackageReader.h"
#include "support/EntityTestWorld.h"
#include "support/Gles3DeviceFixture.h"
#include "support/GlesPixelCaseRunner.h"
#include "support/PackageWriter.h"
#include "support/SkinnedCharacter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace vireo {

namespace {

void skinnedPixelRegisterClasses() {
    registerClassCallbacks(Renderer::kClassId, registerRendererClass, registerRendererMessageHandlers,
                           nullptr, nullptr);
    registerMeshClass();
    registerSkinningRendererClassCallbacks();
}

void skinnedPixelRegisterHandlers() {
    registerRendererMessageHandlers();
    registerSkinningRendererMessageHandlers();
}

// The mesh written into a package and read back as a registered object.
Mesh* skinnedPixelLoadCharacterMesh() {
    auto* original = produceSkinnedCharacterObject<Mesh>();
    buildSkinnedCharacterMesh(*original);
    PackageWriter writer;
    writer.addClassType(*original);
    writer.addLiveObject(1, *original);
    const DynamicArray<uint8_t> bytes = writer.write();
    deleteObject(original);
    std::vector<const uint8_t*> blocks;
    for (size_t at = 0; at < bytes.size(); at += kPackageMemoryPageSize) {
        blocks.push_back(bytes.data() + at);
    }
    PackageFile package;
    if (!package.openMemory(blocks.data(), static_cast<uint32_t>(bytes.size()), 0, 0, String("character"))) {
        return nullptr;
    }
    Object* object = nullptr;
    const TypeTree* stored = nullptr;
    bool converted = true;
    package.readObject(1, 2001, kCreateForLoad, true, stored, converted, object);
    if (object == nullptr || !registerLoadedObject(object)) {
        return nullptr;
    }
    object->awake(kAwakeLoadedOnMainThread);
    return static_cast<Mesh*>(object);
}

// Signed distance (in pixels) of the pixel centre from the edge a -> b, positive on its left.
float skinnedPixelEdge(const Vector3& a, const Vector3& b, float px, float py) {
    const float ax = (a.x + 1.0f) * 0.5f * gles_cases::kWidth, ay = (a.y + 1.0f) * 0.5f * gles_cases::kHeight;
    const float bx = (b.x + 1.0f) * 0.5f * gles_cases::kWidth, by = (b.y + 1.0f) * 0.5f * gles_cases::kHeight;
    const float ex = bx - ax, ey = by - ay;
    return (ex * (py - ay) - ey * (px - ax)) / std::sqrt(ex * ex + ey * ey);
}

} // namespace

// The parameter: whether the renderer may skin on the device.
class SkinnedRendererPixelTest : public Gles3DeviceFixture, public testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        Gles3DeviceFixture::SetUp();
        ASSERT_NE(device, nullptr);
        startEntityTestWorld(skinnedPixelRegisterClasses, skinnedPixelRegisterHandlers);
        installSkinningJobRoutine();
        setGraphicsDevice(device);
        ASSERT_NE(createJobQueue(), nullptr);
        setGpuSkinningEnabled(GetParam());
    }
    void TearDown() override {
        setGpuSkinningEnabled(true);
        destroyJobQueue();
        stopEntityTestWorld();
        setGraphicsDevice(nullptr);
        Gles3DeviceFixture::TearDown();
    }
};

TEST_P(SkinnedRendererPixelTest, TheSkinnedStripDrawsWhereItsBonesPutIt) {
    Mesh* mesh = skinnedPixelLoadCharacterMesh();
    ASSERT_NE(mesh, nullptr);
    ASSERT_EQ(mesh->boneWeights.size(), static_cast<size_t>(kSkinnedCharacterVertices));
    SkinnedCharacter character(mesh);
    character.moveBone(0, {-0.25f, 0.0f, 0.0f});
    character.moveBone(1, {0.25f, 0.0f, 0.0f});
    character.moveBone(2, {0.5f, 0.125f, 0.0f});
    character.renderer->onEnterView();
    skinVisibleRenderers(false, nullptr);
    ASSERT_NE(character.renderer->vertexBuffer, nullptr);
    EXPECT_EQ(character.renderer->vertexBufferGpuWritten != 0, GetParam());
    gles_cases::plainState(*device);
    device->clear(kClearColor, {0.0f, 0.0f, 0.0f, 1.0f}, 1.0f, 0);
    character.renderer->drawSubMesh(0);
    device->finishRendering();
    const std::vector<gles_cases::Rgba> pixels = gles_cases::readBackPixels(*device);
    Vector3 skinned[kSkinnedCharacterVertices];
    for (int v = 0; v < kSkinnedCharacterVertices; ++v) {
        skinned[v] = character.expectedPosition(v);
    }
    int inside = 0;
    for (int py = 0; py < gles_cases::kHeight; ++py) {
        for (int px = 0; px < gles_cases::kWidth; ++px) {
            const float cx = px + 0.5f, cy = py + 0.5f;
            // Quad q spans rows q and q + 1: its corners counter-clockwise are 2q, 2q + 1, 2q + 3, 2q + 2.
            bool in = false;
            bool open = false;
            for (int q = 0; q < 3; ++q) {
                const int corners[4] = {2 * q, 2 * q + 1, 2 * q + 3, 2 * q + 2};
                float nearest = INFINITY;
                bool all = true;
                for (int e = 0; e < 4; ++e) {
                    const float d =
                        skinnedPixelEdge(skinned[corners[e]], skinned[corners[(e + 1) % 4]], cx, cy);
                    nearest = std::min(nearest, std::fabs(d));
                    all = all && d > 0.0f;
                }
                in = in || all;
                open = open || nearest < 1.5f;
            }
            if (open) {
                continue;
            }
            const gles_cases::Rgba got = pixels[static_cast<size_t>(py * gles_cases::kWidth + px)];
            const gles_cases::Rgba want =
                in ? gles_cases::Rgba{0xE0, 0x40, 0x20, 0xFF} : gles_cases::Rgba{0, 0, 0, 255};
            inside += in ? 1 : 0;
            ASSERT_TRUE(std::abs(got.r - want.r) <= 1 && std::abs(got.g - want.g) <= 1 &&
                        std::abs(got.b - want.b) <= 1)
                << "at " << px << "," << py << ": got " << int(got.r) << " " << int(got.g) << " "
                << int(got.b) << ", want " << int(want.r) << " " << int(want.g) << " " << int(want.b);
        }
    }
    EXPECT_GT(inside, 200);
}

INSTANTIATE_TEST_SUITE_P(Paths, SkinnedRendererPixelTest, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                             return info.param ? "Device" : "Processor";
                         });

} // namespace vireo
