#pragma once
// The image-effect chain of a camera and the blits its effects use. An effect is a component of the
// camera's entity and a callback that renders a source texture into a destination target (null: the back
// buffer). The camera renders into a temporary scene target while effects exist; the chain runs the
// effects that ask for it after the opaque range and the rest at the end, each writing a spare temporary
// that the next reads (ping-pong), the last writing the stage's final target. The blits draw a texture
// into a target through a material's passes over a full-screen quad.

#include "core/containers/DynamicArray.h"
#include "core/memory/MemoryLabel.h"

#include <cstdint>

namespace vireo {

class Component;
class GraphicsDevice;
class Material;
class RenderTargetTexture;
class Texture;
struct Vector2;

// The per-camera lists, kept from frame to frame.
inline constexpr MemoryLabel kMemLabelImageEffects = 58;

using ImageEffectCallback = void (*)(Component* object, RenderTargetTexture* source,
                                     RenderTargetTexture* destination);

struct ImageEffectEntry {
    Component* object = nullptr;
    ImageEffectCallback callback = nullptr;
    // The effect turns a high-dynamic-range image into an ordinary one: later effects write ordinary
    // targets.
    bool producesLowRange = false;
    // The effect runs after the opaque range instead of at the end.
    bool opaqueStage = false;
};

struct ImageEffectChain {
    ImageEffectChain() : opaqueEffects(kMemLabelImageEffects), finalEffects(kMemLabelImageEffects) {}
    bool isEmpty() const { return opaqueEffects.empty() && finalEffects.empty(); }
    // Into its stage's list after the last entry whose component index in the entity is not above the
    // new one's (first when none is); equal indices keep the order of addition.
    void addEffect(const ImageEffectEntry& entry);
    // Removes every entry of that object and callback from both lists, keeping the order of the rest.
    void removeEffect(Component* object, ImageEffectCallback callback);
    // Lends the scene target (with depth) and the second target of this render from the pool; nothing
    // without effects and intermediate target; reported once per process without render-target support.
    void prepare(bool usesIntermediate, bool highDynamicRange, int32_t antiAliasing);
    // The target the camera renders into before the final stage reads it.
    RenderTargetTexture* selectRenderTarget(bool usesIntermediate, bool rendersDirect) const;
    // Runs one stage's effects in order; the final stage also copies the image into finalTarget when an
    // intermediate target was used without final effects, and gives both chain targets back.
    void run(RenderTargetTexture* finalTarget, bool usesIntermediate, bool opaqueStage, bool rendersDirect,
             bool highDynamicRange);
    // Gives any target still lent back to the pool (the camera's destructor and failed renders).
    void releaseTargets();
    void freeStorage();

    DynamicArray<ImageEffectEntry> opaqueEffects;
    DynamicArray<ImageEffectEntry> finalEffects;
    RenderTargetTexture* sceneTarget = nullptr;
    RenderTargetTexture* secondTarget = nullptr;
    RenderTargetTexture* resultTarget = nullptr;
};

// The position of the component in its entity's component list, or -1.
int32_t componentIndexInEntity(const Component* component);

// True while an effect callback of a running chain runs.
bool isImageEffectRunning();

// The depth of the blit quad and the far plane of the blit's 0..1 orthographic projection.
inline constexpr float kBlitQuadDepth = 0.1f;
inline constexpr float kBlitOrthoFar = 100.0f;
// The built-in shader of the default blit, and the colour property the multi-tap blit sets per pass
// (the first offset in x and y, and 1 in w when the image is flipped).
inline constexpr char kDefaultBlitShaderName[] = "Builtin/ImageCopy";
inline constexpr char kMultiTapOffsetProperty[] = "_TapOffset";
// The material property the blits set to the source texture.
inline constexpr char kBlitSourceProperty[] = "_MainTex";

// Draws source into destination (null: the back buffer) through the material: every pass for pass -1,
// else that one pass (out of range: reported, nothing drawn). With setTarget, or while the device's target
// is multisampled, the destination becomes the device's target first.
void blitWithMaterial(Texture* source, RenderTargetTexture* destination, Material* material, int32_t pass,
                      bool setTarget);
// Every pass of the material draws one quad whose unit i samples offsets[i] texels away (count at most 8).
void blitMultiTap(Texture* source, RenderTargetTexture* destination, Material* material,
                  const Vector2* offsets, int32_t offsetCount);
// blitWithMaterial with the default blit material (made on first use), every pass, setting the target.
void blitDefault(Texture* source, RenderTargetTexture* destination);
// The quad over the 0..1 orthographic projection, texture coordinates scaled and optionally flipped.
void drawFullScreenQuad(GraphicsDevice& device, bool flipVertically, float uScale, float vScale);
// Forgets the default blit material (made again on next use) and the once-only report.
void resetImageEffectState();

} // namespace vireo
