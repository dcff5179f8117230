/*
 * Holds the sprite shader sources and the small helpers that sprite drawing shares. A drawing pass
 * gets its material from findOrCreateSpriteMaterial, opens a SpriteCameraSpaceScope and writes
 * camera-space vertices, with colours put in the device's byte order. Component registration goes
 * through one helper that makes sure the base class is there first.
 */
#include "render/sprites/SpriteDrawing.h"

#include "core/objects/ObjectReference.h"
#include "gfx/device/GraphicsDevice.h"
#include "gfx/shaders/Material.h"
#include "world/EnableableComponent.h"

namespace vireo {

namespace {

// The sprite vertex's three channels feed the fixed-function pass. Fog stays off: a sprite's brightness
// already carries the fog amount where its set asks for it.
constexpr char kProjectedSpriteShaderSource[] = R"(shader "Vireo/Projected Sprites" {
    alternative {
        pass {
            bind { "position" = vertex, "color" = colour, "texcoord0" = texcoord0 }
            cull off depthtest always depthwrite off lighting off fog { mode disabled } blend one one
            stage _MainTex { combine texture * primary }
        }
    }
})";

// With no depthtest line the default test applies, so nearer geometry hides these sprites;
// depthwrite off keeps them from hiding one another. Blending one to one adds, so black texels
// leave the image unchanged.
constexpr char kCameraFacingSpriteShaderSource[] = R"(shader "Vireo/Facing Sprites" {
    properties {
        _MainTex ("Sprite", 2d) = "white"
    }
    alternative {
        pass {
            bind { "position" = vertex, "color" = colour, "texcoord0" = texcoord0 }
            cull off depthwrite off lighting off fog { mode disabled } blend one one
            stage _MainTex { combine texture * primary }
        }
    }
})";

} // namespace

void registerSpriteComponentClass(int32_t classId, const char* name, int32_t instanceSize,
                                  ObjectFactory factory) {
    // The base record must exist before a class can name it as its parent.
    if (findClassRecord(EnableableComponent::kClassId) == nullptr) {
        registerEnableableComponentClass();
    }
    addClassRecord(classId, EnableableComponent::kClassId, name, instanceSize, factory, false);
}

bool deviceTakesBlueFirstVertexColors(const GraphicsDevice& device) {
    return device.rendererType == kRendererDirect3D9;
}

// Green and alpha keep their places: (10, 20, 30, 40) becomes (30, 20, 10, 40) when blueFirst.
ColorRGBA32 orderSpriteVertexColor(ColorRGBA32 color, bool blueFirst) {
    if (blueFirst) {
        const uint8_t red = color.r;
        color.r = color.b;
        color.b = red;
    }
    return color;
}

// The getters return pointers into the device, so both matrices are copied by value before the
// identity view is set.
SpriteCameraSpaceScope::SpriteCameraSpaceScope(GraphicsDevice& device)
    : device(device), view(*device.getViewMatrix()), world(*device.getWorldMatrix()) {
    Matrix4x4 identity;
    identity.setIdentity();
    device.setViewMatrix(identity);
}

SpriteCameraSpaceScope::~SpriteCameraSpaceScope() {
    device.setViewMatrix(view);
    device.setWorldMatrix(world);
}

const char* getProjectedSpriteShaderSource() {
    return kProjectedSpriteShaderSource;
}

const char* getCameraFacingSpriteShaderSource() {
    return kCameraFacingSpriteShaderSource;
}

// Keeping an id instead of a pointer means a destroyed material resolves to null here rather than
// dangling.
Material* findOrCreateSpriteMaterial(int32_t& keptId, const char* shaderName) {
    if (Object* kept = ObjectReference::resolveChecked(keptId, Material::kClassId)) {
        return static_cast<Material*>(kept);
    }
    // Cleared before the look-up, so a missing shader leaves no stale id and the next call tries
    // again.
    keptId = 0;
    Shader* shader = findShaderByNameForMaterials(shaderName);
    if (shader == nullptr) {
        return nullptr;
    }
    Material* material = Material::createForShader(shader, kDefaultMaterialFlags);
    keptId = material != nullptr ? material->getInstanceId() : 0;
    return material;
}

} // namespace vireo
