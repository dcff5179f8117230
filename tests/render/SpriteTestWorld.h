#pragma once
// The world of the sprite tests: the render test world on the recording device (which keeps the vertices
// of every streaming-buffer chunk it draws), with the texture and sprite classes, and the two built-in
// sprite shaders compiled from their sources and found by name. The game does not run, so every fade step
// is one whole second of fade speed.

#include "render/RenderTestWorld.h"

#include "gfx/images/TextureFormat.h"
#include "gfx/textures/Texture2D.h"
#include "math/ModuleInterfaceSlots.h"
#include "render/sprites/CameraFacingSprites.h"
#include "render/sprites/ProjectedSprites.h"
#include "render/sprites/SpriteDrawing.h"
#include "render/sprites/SpriteSetAsset.h"
#include "support/RecordingGraphicsDevice.h"
#include "world/entities/ManagerTable.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace vireo {

inline void spriteTestRegisterClasses() {
    renderTestRegisterClasses();
    registerTexture2DClass();
    registerSpriteSetAssetClass();
    registerProjectedSpriteSetClass();
    registerProjectedSpriteLayerClass();
    registerCameraFacingSpriteClass();
    registerCameraFacingSpriteLayerClass();
    registerCameraFacingSpriteManagerClass();
}

inline void spriteTestRegisterHandlers() {
    renderTestRegisterHandlers();
    registerProjectedSpriteSetMessageHandlers();
    registerCameraFacingSpriteMessageHandlers();
}

// The compiled built-in sprite shaders of the running test, by instance id.
inline int32_t& spriteTestShaderId(bool projected) {
    static int32_t ids[2] = {0, 0};
    return ids[projected ? 0 : 1];
}

inline Shader* spriteTestShaderByName(const char* name) {
    const std::string wanted(name);
    if (wanted == kProjectedSpriteShaderName || wanted == kCameraFacingSpriteShaderName) {
        const int32_t id = spriteTestShaderId(wanted == kProjectedSpriteShaderName);
        return static_cast<Shader*>(ObjectReference::resolveChecked(id, Shader::kClassId));
    }
    return nullptr;
}

class SpriteTestWorld : public RenderTestWorld {
protected:
    void SetUp() override {
        recorder = createRecordingGraphicsDevice();
        setGraphicsDevice(recorder);
        startEntityTestWorld(spriteTestRegisterClasses, spriteTestRegisterHandlers);
        startRenderLoop();
        getQueuedRenderableRegistry()->windowRect = {0.0f, 0.0f, 800.0f, 600.0f};
        setProjectRenderPath(kRenderPathForward);
        renderTestDrawLog().clear();
        resetSceneFog();
        setGameRunning(false);
        spriteTestShaderId(true) = compileShader(getProjectedSpriteShaderSource());
        spriteTestShaderId(false) = compileShader(getCameraFacingSpriteShaderSource());
        setShaderByNameLookup(&spriteTestShaderByName);
    }
    void TearDown() override {
        setShaderByNameLookup(nullptr);
        setPhysicsQueryInterface(nullptr);
        setGameRunning(true);
        RenderTestWorld::TearDown();
        spriteTestShaderId(true) = 0;
        spriteTestShaderId(false) = 0;
    }

    static int32_t compileShader(const char* source) {
        (void)getDefaultShader();
        auto* shader =
            static_cast<Shader*>(produceObject(Shader::kClassId, 0, kMemLabelObject, kCreateRegistered));
        EXPECT_TRUE(shader->setSource(String(source)));
        return shader->getInstanceId();
    }

    static Texture2D* makeTexture(int32_t width, int32_t height) {
        Texture2D* texture = createRuntimeTexture2D(kMemLabelTexture);
        EXPECT_TRUE(texture->initTexture(width, height, kTextureFormatR8G8B8A8, 0, 1, nullptr));
        return texture;
    }

    template <typename T> static T* makeObject() {
        auto* object = static_cast<T*>(produceObject(T::kClassId, 0, kMemLabelObject, kCreateRegistered));
        object->reset();
        return object;
    }

    // The chunk's vertices as the sprite code wrote them.
    static std::vector<ColoredSpriteVertex> chunkVertices(const RecordedChunkDraw& chunk) {
        std::vector<ColoredSpriteVertex> vertices(chunk.vertexCount);
        EXPECT_EQ(chunk.vertices.size(), vertices.size() * sizeof(ColoredSpriteVertex));
        std::memcpy(vertices.data(), chunk.vertices.data(),
                    std::min(chunk.vertices.size(), vertices.size() * sizeof(ColoredSpriteVertex)));
        return vertices;
    }

    RecordingGraphicsDevice* recorder = nullptr;
};

} // namespace vireo
