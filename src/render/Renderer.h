#pragma once
// Renderer: the base of every component that draws something (mesh, skinned mesh, particle, line and
// sprite renderers). It keeps what the render loop needs of any drawable -- material slots, per-renderer
// property overrides, lightmap data, shadow switches, sorting layer and order, the world matrix and
// bounds -- and keeps its entry in the RendererScene in step with its own state, its entity's activity
// and its transform's changes.
//
// A renderer has two parts: the component part (Renderer) and the render-side part (RendererInterface)
// that the render queue and culling call directly. Drawables that are not components (the render nodes
// of queued mesh draws) implement the render-side part alone.

#include "core/containers/DynamicArray.h"
#include "core/containers/ListNode.h"
#include "core/containers/String.h"
#include "core/objects/ObjectReference.h"
#include "math/Bounds.h"
#include "math/Matrix4x4.h"
#include "math/Vector.h"
#include "serialize/ObjectTransfer.h"
#include "world/entities/Component.h"

#include <cstdint>

namespace vireo {

class DetailLevelGroup;
class Material;
class Renderer;
class RendererScene;
class Sprite;
class Transform;
struct MaterialPropertyBlock;

// Sent to the owner entity (no data) when some camera starts or stops seeing the renderer.
extern MessageIdentifier kRendererEnteredViewMessage;
extern MessageIdentifier kRendererLeftViewMessage;

// The entity-flag bit of components that receive the two visibility messages.
inline constexpr uint32_t kEntityFlagReceivesVisibilityMessages = 0x10;

// Object event codes the renderer sends to its event callbacks.
inline constexpr int32_t kRendererEventBecameVisible = 0;
inline constexpr int32_t kRendererEventBecameInvisible = 1;

// Lightmap index bytes that mean "no lightmap".
inline constexpr uint8_t kNoLightmap = 255;
inline constexpr uint8_t kNoLightmapAlternate = 254;

// Renderer kinds (the rendererKind byte).
inline constexpr uint8_t kRendererKindMesh = 1;
inline constexpr uint8_t kRendererKindSkinnedMesh = 2;
inline constexpr uint8_t kRendererKindCloth = 3;
inline constexpr uint8_t kRendererKindSprite = 4;
inline constexpr uint8_t kRendererKindSimpleParticles = 5;
inline constexpr uint8_t kRendererKindTrail = 6;
inline constexpr uint8_t kRendererKindLine = 7;
inline constexpr uint8_t kRendererKindParticles = 8;
inline constexpr uint8_t kRendererKindQueuedDraw = 9;

// The seed of the property-block hash.
inline constexpr uint32_t kPropertyBlockHashSeed = 0x9747b28c;

// The render-side part of every drawable.
class RendererInterface {
public:
    // The defaults: scale-offset (1, 1, 0, 0), lightmap 255, both shadow switches on, both dirty bytes
    // set, bounds zero, no property block, hash 0, sort key 0.
    explicit RendererInterface(uint8_t kind);
    virtual ~RendererInterface() = default;
    RendererInterface(const RendererInterface&) = delete;
    RendererInterface& operator=(const RendererInterface&) = delete;

    // The interface operations, in their slot order after the destructor.
    // Draws one sub-mesh with the world matrix the caller has set on the device.
    virtual void drawSubMesh(int32_t subMeshIndex) = 0;
    // worldBounds from localBounds and worldMatrix; Renderer computes both from its transform first.
    virtual void updateWorldBounds();
    // The minimal pair: only isVisibleToCamera changes.
    virtual void onEnterView() { isVisibleToCamera = 1; }
    virtual void onLeaveView() { isVisibleToCamera = 0; }
    virtual int32_t getLayer() const { return 0; }
    virtual float getDistanceBias() const { return 0.0f; }
    virtual int32_t getMaterialCount() const { return 0; }
    virtual ObjectReference getMaterialReference(int32_t slot) const {
        (void)slot;
        return ObjectReference{};
    }
    virtual int32_t getSubMeshIndex(int32_t slot) const { return slot; }
    virtual int32_t getBatchKey() const { return 0; }
    virtual void reservedRendererOperation() {}
    virtual uint16_t getSecondarySortKey() const { return 0; }

    // The bounds cache: when a dirty byte is set, updateWorldBounds runs and both bytes are cleared.
    const CenterExtentBox& getWorldBounds() {
        if (transformDirty != 0 || boundsDirty != 0) {
            updateWorldBounds();
            transformDirty = 0;
            boundsDirty = 0;
        }
        return worldBounds;
    }

    // -1 stores 255; 0..255 are stored; anything else stores 255 and is reported.
    void setLightmapIndex(int32_t index);
    // 255 reads as -1.
    int32_t getLightmapIndex() const { return lightmapIndex == kNoLightmap ? -1 : lightmapIndex; }
    bool hasLightmap() const { return lightmapIndex != kNoLightmap && lightmapIndex != kNoLightmapAlternate; }
    bool isLightmapIndexSet() const { return lightmapIndex != kNoLightmap; }
    void setLightmapScaleOffset(const Vector4& value) { lightmapTileTransform = value; }
    // The murmur hash of the block's value words, or 0 without a block.
    void updatePropertyBlockHash();

    Vector4 lightmapTileTransform{1.0f, 1.0f, 0.0f, 0.0f};
    uint8_t rendererKind;
    uint8_t lightmapIndex = kNoLightmap;
    uint8_t castShadows = 1;
    uint8_t receiveShadows = 1;
    uint8_t isVisibleToCamera = 0;
    uint8_t transformDirty = 1;
    uint8_t boundsDirty = 1;
    // Set by a light pre-pass cull when a material of the renderer has no pre-pass pass.
    uint8_t needsForwardLighting = 0;
    Matrix4x4 worldMatrix;
    CenterExtentBox worldBounds{{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}};
    CenterExtentBox localBounds{{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}};
    float inverseUniformScale = 1.0f;
    int32_t transformKind = 0;
    MaterialPropertyBlock* propertyBlock = nullptr;
    uint32_t propertyBlockHash = 0;
    uint32_t sortKey = 0;
};

// The link of a renderer in the global renderer list.
struct RendererListNode : ListNode {
    Renderer* owner = nullptr;
};

class Renderer : public Component, public RendererInterface {
public:
    static constexpr int32_t kClassId = 25;
    static constexpr char kClassName[] = "Renderer";

    // The derived class passes its kind and memory label; both arrays take the object's label.
    Renderer(uint8_t kind, MemoryLabel label, ObjectCreationMode mode);
    // Frees the owned property block and both arrays and unlinks the list node. A renderer still in the
    // scene leaves it without notifications (its entity may already be gone).
    ~Renderer() override;
    int32_t getClassId() const override { return kClassId; }

    // The component part's one operation: fills localBounds. The base leaves them as they are.
    virtual void updateLocalBounds() {}
    // The sprite a sprite renderer draws (the 2D colliders fit their outline to it); null for others.
    virtual Sprite* getDrawnSprite() const { return nullptr; }

    // Component awake (owner resolved); unless mode has bit 0 and the owner is inactive, setVisible(visible)
    // and setInSceneList(owner active); the sort key is rebuilt.
    void awake(int32_t mode) override;
    // The owner left the active hierarchy (or the renderer is destroyed on it): out of the scene and the
    // list.
    void onDeactivate(int32_t mode) override;
    // Stores bit 0x10 of the entity's new flags in the entry's visibility-receiver byte.
    void onEntityFlagsChanged(uint32_t combinedFlags) override;
    // Load repair: owner link, then the subset indices fitted to the materials.
    void validate() override;
    // The stored switches, lightmap, materials, subsets, batch root, probe use, anchor and sorting; the
    // drawing classes call it after the component base.
    template <typename Kind> void transferRendererFields(Kind& kind);

    // ---- the interface part
    void updateWorldBounds() override;
    void onEnterView() override;
    void onLeaveView() override;
    int32_t getLayer() const override;
    int32_t getMaterialCount() const override { return static_cast<int32_t>(materials.size()); }
    ObjectReference getMaterialReference(int32_t slot) const override;
    int32_t getSubMeshIndex(int32_t slot) const override;

    // ---- state and registration
    void setEnabled(bool value);
    bool isEnabled() const { return enabled != 0; }
    void setVisible(bool value);
    bool isVisible() const { return visible != 0; }
    // Registers (when enabled, visible and the owner active) and refreshes the entry, or leaves the scene;
    // returns the handle or -1.
    // Virtual so that renderers that live by the list visits (trails) run their per-frame step here.
    virtual int32_t updateSceneRegistration();
    // Writes bounds, queued byte, visibility-receiver byte, layer and group words of the entry.
    void updateSceneEntry();
    void removeFromScene();
    void setInSceneList(bool value);
    bool isInSceneList() const { return sceneListNode.isLinked(); }
    bool isRegistered() const { return sceneHandle != -1; }
    void markTransformDirty();
    void markBoundsDirty();

    // ---- materials and overrides
    // Stores the reference in an existing slot; a slot outside the array changes nothing.
    void setMaterialAt(const ObjectReference& reference, int32_t slot);
    void setMaterial(Material* material, int32_t slot);
    void setMaterialCount(int32_t count);
    void resetMaterialCount() { setMaterialCount(1); }
    Material* getMaterial(int32_t slot) const;
    // The slot's material made into an instance owned by this renderer (the material system's copy). Until
    // that system exists a material is its own instance; beyond the count the slot is empty and the array
    // grows to hold it.
    Material* getMaterialInstance(int32_t slot, bool quiet);
    void getPropertyBlock(MaterialPropertyBlock& out) const;
    void setPropertyBlock(const MaterialPropertyBlock& block);
    void clearPropertyBlock();
    MaterialPropertyBlock& getOrCreatePropertyBlock();
    // Which sub-mesh a material slot draws; virtual so that renderers that keep data made for the old
    // mapping can drop it.
    virtual void setSubsetIndex(int32_t slot, int32_t index);
    void clearSubsetIndices();
    // Leaves any static batch: the sub-mesh mapping and the batch root are dropped, so the renderer draws
    // its own sub-meshes through its own transform again. Renderers that keep batch data extend it.
    virtual void clearStaticBatchInfo();
    void fitSubsetIndicesToMaterials();

    // ---- sorting
    void setSortingOrder(int16_t order);
    int16_t getSortingOrder() const { return sortingOrder; }
    void setSortingLayerId(int32_t id);
    void setSortingLayerName(const char* name);
    String getSortingLayerName() const;
    int32_t getSortingLayerId() const;
    void rebuildSortKey();

    // ---- transforms
    Transform* getTransform() const;
    Matrix4x4 getFullWorldToLocalMatrix() const;
    Matrix4x4 getLocalToWorldMatrixCached() const;
    Vector3 getLightingAnchorPosition(const Vector3& fallback) const;

    // The renderer of a list node of the global renderer list.
    static Renderer* fromListNode(ListNode* node) { return static_cast<RendererListNode*>(node)->owner; }

    int32_t sceneHandle = -1;
    RendererListNode sceneListNode;
    DynamicArray<ObjectReference> materials;
    DynamicArray<int32_t> subsetIndices;
    ObjectReference staticBatchRoot;
    DetailLevelGroup* renderGroup = nullptr;
    MaterialPropertyBlock* ownedPropertyBlock = nullptr;
    uint8_t enabled = 1;
    uint8_t visible = 1;
    uint8_t usesProbeLighting = 0;
    // The light-probe cell the renderer was found in last time (-1: none yet).
    int32_t probeCellHint = -1;
    ObjectReference lightingAnchor;
    int32_t sortingLayerId = 0;
    int16_t sortingOrder = 0;
    uint16_t sortingLayerValue = 0;

protected:
    // Runs after the renderer has left the scene; renderers release what they keep only for drawing.
    virtual void afterLeavingScene() {}

private:
    // Out of the scene (onLeaveView when it was seen), off the list, event 1.
    void unregister();
    void queueSceneRefresh();
};

// The packed sort key: sorting order in the high 16 bits, sorting-layer value in the low 16 bits.
inline uint32_t makeRendererSortKey(int16_t sortingOrder, uint16_t sortingLayerValue) {
    return (static_cast<uint32_t>(static_cast<uint16_t>(sortingOrder)) << 16) | sortingLayerValue;
}

// The head of the global list of renderers waiting for their scene registration (created on first use).
ListNode& getGlobalRendererList();

// Takes every renderer off the waiting list and lets it register or leave the scene (one that wants to
// register while the scene refuses stays listed); nothing without a renderer scene. The camera's cull runs
// it first, so that bounds and entries are current.
void flushPendingRenderers();
// flushPendingRenderers, then refreshes the scene entries queued as dirty. The culling runs it once per
// cull, before the visibility pass.
void refreshRendererScene();

// The sorting-layer table: layer 0 is the default layer (id 0, empty name); others are added in order and
// take the next value. An id that names no layer falls back to the default layer.
namespace SortingLayers {
// Appends a layer; false (nothing added) for id 0, an id in use or a full table.
bool addLayer(int32_t id, const char* name);
// Back to the default layer alone.
void reset();
int32_t validateId(int32_t id);
uint16_t valueOfId(int32_t id);
int32_t idOfValue(uint16_t value);
int32_t idOfName(const char* name);
String nameOfValue(uint16_t value);
} // namespace SortingLayers

// The transform that positions statically batched renderers whose root is gone (at the origin); null
// before createDefaultStaticBatchRoot.
Transform* getDefaultStaticBatchRoot();
// The post-start-up step of class 25: an entity with inherited flags 13 and a transform at the origin.
void createDefaultStaticBatchRoot();
// The shutdown step: forgets it (the entity itself goes with the other objects).
void forgetDefaultStaticBatchRoot();

// The start-up step of class 25: the message handlers (transform changed, layer changed). Runs in the
// window of message-handler registration.
void registerRendererMessageHandlers();
// Registers class 25 (abstract; Component first when missing).
void registerRendererClass();
// The class callbacks of class 25: registration, the message handlers at start-up, the default root after
// the graphics start-up, and the shutdown step.
void registerRendererCallbacks();

} // namespace vireo
