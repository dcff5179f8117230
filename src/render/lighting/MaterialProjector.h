#pragma once
// MaterialProjector (class 119): projects a material onto what lies inside its view volume, like a slide
// projector. While enabled it sits in the camera registry's queued renderables at its material's render
// queue; each camera's render draws it there: every visible renderer whose bounds meet the projector's
// frustum (and whose layer the projector does not ignore) is drawn again with the projector's material,
// with the projector's matrices (texture space, depth axis, depth range) times the renderer's world matrix
// in ProjectorShaderConstants.

#include "core/objects/ObjectReference.h"
#include "math/Matrix4x4.h"
#include "render/lighting/QueuedRenderableRegistry.h"
#include "serialize/ObjectTransfer.h"
#include "world/EnableableComponent.h"

#include <cstdint>

namespace vireo {

class Material;
class RendererInterface;
class Shader;

inline constexpr float kProjectorDefaultNear = 0.1f;
inline constexpr float kProjectorDefaultFar = 100.0f;
inline constexpr float kProjectorDefaultFieldOfView = 60.0f;
// The least depth of the volume and the pad added when it is too thin; the least extent (field of view,
// aspect, orthographic size) and the value a smaller one takes, with its sign.
inline constexpr float kProjectorMinDepth = 0.01f;
inline constexpr float kProjectorDepthPad = 0.01f;
inline constexpr float kProjectorMinExtent = 0.001f;
inline constexpr float kProjectorExtentFloor = 0.001f;
// The queue the projector draws at when its material's queue is the plain opaque one, or it has none.
inline constexpr int32_t kProjectorDefaultQueue = 2501;

// The built-in projector matrices of the draw in progress (each already times the renderer's world).
struct ProjectorShaderConstants {
    Matrix4x4 textureMatrix;
    Matrix4x4 depthAxisMatrix;
    Matrix4x4 depthRangeMatrix;
};
ProjectorShaderConstants& getProjectorShaderConstants();

struct ProjectorMatrices {
    Matrix4x4 textureMatrix;
    Matrix4x4 depthAxisMatrix;
    Matrix4x4 depthRangeMatrix;
    Matrix4x4 viewProjection;
    Material* material = nullptr;
    Shader* shader = nullptr;
    int32_t subShaderIndex = 0;
    int32_t passCount = 0;
};

class MaterialProjector : public EnableableComponent, public QueuedRenderable {
public:
    static constexpr int32_t kClassId = 119;
    static constexpr char kClassName[] = "MaterialProjector";

    MaterialProjector(MemoryLabel label, ObjectCreationMode mode);
    // Leaves the registry even when it was never disabled.
    ~MaterialProjector() override;
    int32_t getClassId() const override { return kClassId; }
    static Object* create(MemoryLabel label, ObjectCreationMode mode);

    void reset() override;
    void validate() override { validateSettings(); }
    // Too thin volumes and too small extents are corrected (not reported).
    void validateSettings();
    void onEnable() override { registerRenderable(); }
    void onDisable() override { unregisterRenderable(); }
    void registerRenderable();
    void unregisterRenderable();

    Material* getMaterial() const;
    void setMaterial(Material* value);

    void computeProjection(Matrix4x4& out) const;
    // False without a transform.
    bool computeMatrices(Material* projected, ProjectorMatrices& out) const;
    // Draws the visible renderers of the set that meet the volume again with the material.
    void renderQueued(VisibleSet& set) override;

    VIREO_DECLARE_OBJECT_TRANSFERS();

    float nearClip = kProjectorDefaultNear;
    float farClip = kProjectorDefaultFar;
    float fieldOfView = kProjectorDefaultFieldOfView;
    float aspectRatio = 1.0f;
    bool orthographic = false;
    float orthographicSize = 10.0f;
    uint32_t ignoreLayers = 0;
    ObjectReference material;
};

// Draws every material slot of the renderer with each pass of the projector's shader, but slots whose
// own shader asks to be skipped by projections.
void drawRendererWithProjector(RendererInterface& renderer, const ProjectorMatrices& matrices);

// Registers class 119 (class 8 first when missing) and the earlier names of two of its fields.
void registerMaterialProjectorClass();

} // namespace vireo
