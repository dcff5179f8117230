#pragma once
// ClothMeshRenderer (class 161, renderer kind 3): draws the FreeCloth on its entity. It owns one device
// vertex buffer that it refills from the cloth's render arrays whenever the SDK has written new vertices,
// keeps a box around the cloth's vertices as its bounds, and, unless told otherwise, pauses the cloth's
// simulation while no camera sees it. The cloth's vertices are in world space already, so the renderer
// draws them with the identity matrix.
//
// The buffer holds the channels the last refill was asked for and the cloth could supply: position,
// normal and colour always (opaque white when the mesh has no colours), the two texture coordinates and
// the tangents when the cloth has one per render vertex. Without a FreeCloth nothing is drawn and the
// bounds stay the zero box.

#include "math/Bounds.h"
#include "render/Renderer.h"
#include "serialize/ObjectTransfer.h"

#include <cstdint>

namespace vireo {

class FreeCloth;
class VertexBuffer;
struct VertexInputBindings;

// The channels every cloth supplies: position, normal and colour.
inline constexpr uint32_t kClothRendererAlwaysChannels = 0x7;
// All six vertex channels.
inline constexpr uint32_t kClothRendererAllChannels = 0x3F;
// The colour of a render vertex whose mesh has none: opaque white.
inline constexpr uint32_t kClothRendererDefaultColor = 0xFFFFFFFFu;

class ClothMeshRenderer final : public Renderer {
public:
    static constexpr int32_t kClassId = 161;
    static constexpr char kClassName[] = "ClothMeshRenderer";

    ClothMeshRenderer(MemoryLabel label, ObjectCreationMode mode);
    // Deletes the vertex buffer through the device.
    ~ClothMeshRenderer() override;
    int32_t getClassId() const override { return kClassId; }

    void reset() override;
    // The renderer's load repair, then the stored switch byte made 0 or 1.
    void validate() override;
    // The renderer's awake; then the vertex buffer made (when the device can) and configured for data that
    // is rewritten every frame.
    void awake(int32_t mode) override;

    // ---- the renderable part ----
    // The render loop's draw: the cloth with the channels its mesh has, and the three it always supplies.
    void drawSubMesh(int32_t subMeshIndex) override;
    // The identity matrix, the cloth's box as the world bounds and that box in the owner's space (without
    // scale) as the local bounds; the cloth's new output is folded first when the box is stale.
    void updateWorldBounds() override;
    // Hidden: a pause request on the cloth when pauseWhileHidden; seen again: the request withdrawn.
    void onEnterView() override;
    void onLeaveView() override;

    // Draws the cloth with the requested channels (the bindings' channel mask): the vertex buffer is
    // refilled when the cloth has new output, when it lacks a requested channel or when the device lost
    // its data. Nothing without a FreeCloth, a vertex buffer or any cloth vertex.
    void draw(const VertexInputBindings& requested);

    bool getPauseWhileHidden() const { return pauseWhileHidden != 0; }
    // A pause requested already stays until the renderer is seen again.
    void setPauseWhileHidden(bool value) { pauseWhileHidden = value ? 1 : 0; }
    const CenterExtentBox& getClothBounds() const { return clothBounds; }
    uint32_t getUploadedChannels() const { return uploadedChannels; }
    uint32_t getMissingChannels() const { return missingChannels; }
    VertexBuffer* getVertexBuffer() const { return vertexBuffer; }
    bool holdsPauseRequest() const { return pausedByRenderer != 0; }

    VIREO_DECLARE_OBJECT_TRANSFERS();

    // ---- data (the order of the declarations is the design's) ----
    VertexBuffer* vertexBuffer = nullptr;
    uint32_t uploadedChannels = 0;
    uint32_t missingChannels = 0;
    CenterExtentBox clothBounds{{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}};
    uint8_t pauseWhileHidden = 1;
    uint8_t pausedByRenderer = 0;
    uint8_t clothBoundsDirty = 1;
    // The indices in the buffer since its last refill; a draw never reaches past them.
    uint32_t uploadedIndexCount = 0;

private:
    FreeCloth* findCloth() const;
    // The cloth's new output folded into its render arrays and consumed, then the box.
    void refreshFromCloth();
    void updateClothBounds();
    // The render set interleaved into the vertex buffer with the requested channels the cloth supplies;
    // the others are returned in missing.
    void updateVertexBuffer(uint32_t requested, uint32_t& missing);
};

// Registers class 161, registering class 25 first when it is missing.
void registerClothMeshRendererClass();

} // namespace vireo
