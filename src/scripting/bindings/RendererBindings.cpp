// The renderer base as scripts reach it. Material arguments are stored by their wrappers' instance ids
// without a class test, except in the list of shared materials, where anything that is not a live
// material stores 0. The world bounds are the renderer's own.

#include "scripting/bindings/RendererBindings.h"

#include "core/log/Log.h"
#include "core/objects/ClassRegistry.h"
#include "gfx/device/DeviceGlobals.h"
#include "gfx/device/GraphicsDevice.h"
#include "gfx/mesh/EntityBounds.h"
#include "gfx/mesh/Mesh.h"
#include "gfx/mesh/MeshRenderers.h"
#include "gfx/shaders/Material.h"
#include "gfx/textures/Sprite.h"
#include "math/Bounds.h"
#include "render/Renderer.h"
#include "scripting/ManagedExceptions.h"
#include "scripting/ManagedObjects.h"
#include "scripting/ScriptClassHandles.h"
#include "scripting/ScriptWrappers.h"
#include "scripting/bindings/BindingFramework.h"
#include "scripting/bindings/MaterialBindings.h"
#include "scripting/bindings/PropertyBlockBindings.h"
#include "ui/SpriteComponent.h"
#include "world/Transform.h"
#include "world/entities/Entity.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace vireo {

namespace {

// Lets scripts read and change a renderer through free functions, each of which resolves the
// script wrapper it receives to the native renderer and then reads a field, writes one or calls a
// method. References to other objects are kept as instance ids and become wrappers again when a
// script reads them. The bounds row goes through getEntityWorldBounds, which native code can call
// as well and which can answer from a mesh or sprite. One table pairs script names with function
// addresses, and registerRendererBindings splits it into two parallel arrays for the binding
// framework.
Renderer* rendererBindingSelf(ManagedObject* self) {
    return resolveBindingReceiver<Renderer>(self);
}

uint8_t rendererBindingEnabled(ManagedObject* self) {
    return bindingBoolResult(rendererBindingSelf(self)->enabled != 0);
}

void rendererBindingSetEnabled(ManagedObject* self, uint32_t value) {
    // The switch is written through the renderer's own method although the getter reads the plain
    // field. Assigning the field here would skip whatever else setEnabled does.
    rendererBindingSelf(self)->setEnabled(bindingBoolArgument(value));
}

uint8_t rendererBindingCastShadows(ManagedObject* self) {
    return bindingBoolResult(rendererBindingSelf(self)->castShadows != 0);
}

void rendererBindingSetCastShadows(ManagedObject* self, uint32_t value) {
    // The argument is brought down to exactly 1 or 0 before it is stored, so the field never
    // receives another number from a script.
    rendererBindingSelf(self)->castShadows = bindingBoolArgument(value) ? 1 : 0;
}

uint8_t rendererBindingReceiveShadows(ManagedObject* self) {
    return bindingBoolResult(rendererBindingSelf(self)->receiveShadows != 0);
}

void rendererBindingSetReceiveShadows(ManagedObject* self, uint32_t value) {
    rendererBindingSelf(self)->receiveShadows = bindingBoolArgument(value) ? 1 : 0;
}

int32_t rendererBindingLightmapIndex(ManagedObject* self) {
    return rendererBindingSelf(self)->getLightmapIndex();
}

void rendererBindingSetLightmapIndex(ManagedObject* self, int32_t index) {
    rendererBindingSelf(self)->setLightmapIndex(index);
}

int32_t rendererBindingSortingOrder(ManagedObject* self) {
    return rendererBindingSelf(self)->getSortingOrder();
}

void rendererBindingSetSortingOrder(ManagedObject* self, int32_t order) {
    // The renderer takes the order as 16 bits. Values from -32768 to 32767 arrive unchanged, while
    // 32768 would arrive as -32768.
    rendererBindingSelf(self)->setSortingOrder(static_cast<int16_t>(order));
}

uint8_t rendererBindingIsVisible(ManagedObject* self) {
    return bindingBoolResult(rendererBindingSelf(self)->visible != 0);
}

void rendererBindingSetSortingLayerId(ManagedObject* self, int32_t id) {
    rendererBindingSelf(self)->setSortingLayerId(id);
}

int32_t rendererBindingSortingLayerId(ManagedObject* self) {
    return rendererBindingSelf(self)->getSortingLayerId();
}

ManagedString* rendererBindingSortingLayerName(ManagedObject* self) {
    // The local string keeps the text alive while the managed copy is made from its pointer and
    // length.
    const String name = rendererBindingSelf(self)->getSortingLayerName();
    return newManagedStringUtf8(name.c_str(), static_cast<uint32_t>(name.size()));
}

void rendererBindingSetSortingLayerName(ManagedObject* self, ManagedString* name) {
    String text;
    // The managed text is converted first because it is handed to the setter as a zero-terminated
    // string. Anything after a zero character inside the name is therefore not seen.
    managedStringToString(text, name);
    rendererBindingSelf(self)->setSortingLayerName(text.c_str());
}

// ---- the static-batch root and the light-probe anchor ----

// The wrapper's instance id, whatever its class; 0 for null.
int32_t rendererBindingWrapperId(ManagedObject* wrapper) {
    return getScriptWrapperInstanceId(asScriptWrapper(wrapper));
}

// Shared by the two transform getters. An id of 0 means the reference is unset and gives null
// without a lookup; any other id is looked up anew on each read, so no native pointer is kept
// between calls.
ManagedObject* rendererBindingTransformOf(const ObjectReference& reference) {
    return bindingWrapperResult(reference.instanceId != 0 ? resolveInstanceAs<Transform>(reference.instanceId)
                                                          : nullptr);
}

ManagedObject* rendererBindingStaticBatchRoot(ManagedObject* self) {
    return rendererBindingTransformOf(rendererBindingSelf(self)->staticBatchRoot);
}

void rendererBindingSetStaticBatchRoot(ManagedObject* self, ManagedObject* transform) {
    // Only the id is stored. A null transform gives id 0, which the getter above reads back as
    // null, so assigning null is how a script clears the root.
    rendererBindingSelf(self)->staticBatchRoot = ObjectReference{rendererBindingWrapperId(transform)};
}

// The draw interface's batch key passed through and tested (the static batch a renderer belongs to).
int32_t rendererBindingStaticBatchKey(ManagedObject* self) {
    return rendererBindingSelf(self)->getBatchKey();
}

uint8_t rendererBindingIsStaticallyBatched(ManagedObject* self) {
    // A key of 0 stands for no static batch; a key of any other value, negative ones included,
    // counts as batched.
    return bindingBoolResult(rendererBindingSelf(self)->getBatchKey() != 0);
}

uint8_t rendererBindingUseLightProbes(ManagedObject* self) {
    return bindingBoolResult(rendererBindingSelf(self)->usesProbeLighting != 0);
}

void rendererBindingSetUseLightProbes(ManagedObject* self, uint32_t value) {
    rendererBindingSelf(self)->usesProbeLighting = bindingBoolArgument(value) ? 1 : 0;
}

ManagedObject* rendererBindingLightProbeAnchor(ManagedObject* self) {
    return rendererBindingTransformOf(rendererBindingSelf(self)->lightingAnchor);
}

void rendererBindingSetLightProbeAnchor(ManagedObject* self, ManagedObject* transform) {
    // Stored in the same way as the batch root: the id is taken without looking the object up, and
    // null clears the anchor.
    rendererBindingSelf(self)->lightingAnchor = ObjectReference{rendererBindingWrapperId(transform)};
}

// ---- lightmap scale-offset, matrices and bounds ----

void rendererBindingLightmapScaleOffset(ManagedObject* self, Vector4* out) {
    *out = rendererBindingSelf(self)->lightmapTileTransform;
}

void rendererBindingSetLightmapScaleOffset(ManagedObject* self, const Vector4* value) {
    // Writing goes through the renderer's method, whereas the getter copies the field. Keep the
    // two apart when changing either.
    rendererBindingSelf(self)->setLightmapScaleOffset(*value);
}

void rendererBindingLocalToWorldMatrix(ManagedObject* self, Matrix4x4* out) {
    Transform* transform = rendererBindingSelf(self)->getTransform();
    // The matrix is written on both paths, so the script's variable never keeps an old value: a
    // renderer without a transform reports the identity.
    if (transform != nullptr) {
        *out = transform->getLocalToWorldMatrix();
    } else {
        out->setIdentity();
    }
}

// Unlike the row above, this one does not consult the transform itself. It hands out what the
// renderer gives as its cached matrix and has no identity fallback of its own.
void rendererBindingLocalToWorldMatrixCached(ManagedObject* self, Matrix4x4* out) {
    *out = rendererBindingSelf(self)->getLocalToWorldMatrixCached();
}

void rendererBindingWorldBounds(ManagedObject* self, CenterExtentBox* out) {
    Renderer* renderer = rendererBindingSelf(self);
    // A renderer on an entity reports the entity's box, which can come from its mesh or sprite
    // instead of the renderer. Only a renderer without an entity is asked for its own bounds
    // directly.
    if (Entity* entity = renderer->getEntity()) {
        getEntityWorldBounds(*entity, *out);
    } else {
        *out = renderer->getWorldBounds();
    }
}

// ---- materials and the slot-to-sub-mesh table ----

ManagedObject* rendererBindingMaterial(ManagedObject* self) {
    // Goes through getMaterialInstance for slot 0, while the shared row below reads the slot's
    // stored reference and asks for no instance.
    return bindingWrapperResult(rendererBindingSelf(self)->getMaterialInstance(0, false));
}

ManagedObject* rendererBindingSharedMaterial(ManagedObject* self) {
    Renderer* renderer = rendererBindingSelf(self);
    // Slot 0 exists only when the count is at least 1, so the test has to come before the
    // reference is read.
    if (renderer->getMaterialCount() == 0) {
        return nullptr;
    }
    return bindingWrapperResult(ObjectReference::resolve(renderer->getMaterialReference(0).instanceId));
}

void rendererBindingSetSharedMaterial(ManagedObject* self, ManagedObject* material) {
    Renderer* renderer = rendererBindingSelf(self);
    // Makes sure slot 0 exists before it is written. A renderer that already has several slots
    // keeps them all, and only the first one changes.
    if (renderer->getMaterialCount() < 1) {
        renderer->setMaterialCount(1);
    }
    renderer->setMaterialAt(ObjectReference{rendererBindingWrapperId(material)}, 0);
}

ManagedArray* rendererBindingMaterialArray(uint32_t length) {
    // The elements are references, hence the pointer-sized element. The result can be null, and
    // both callers test for that before filling it.
    return newManagedArray(getCachedScriptClass(Material::kClassId), static_cast<int32_t>(sizeof(void*)),
                           length);
}

ManagedArray* rendererBindingSharedMaterials(ManagedObject* self) {
    Renderer* renderer = rendererBindingSelf(self);
    const uint32_t count = static_cast<uint32_t>(renderer->materials.size());
    ManagedArray* array = rendererBindingMaterialArray(count);
    if (array != nullptr) {
        // The ids are gathered into a plain list first, so that the wrappers can be filled in by
        // one call for the whole array. An empty slot contributes id 0 and keeps its place.
        std::vector<int32_t> ids(count);
        for (uint32_t i = 0; i < count; ++i) {
            ids[i] = renderer->materials[i].instanceId;
        }
        fillWrapperArrayFromIds(array, ids.data(), count, 0);
    }
    return array;
}

ManagedArray* rendererBindingMaterials(ManagedObject* self) {
    // The count is held at 0 or above because it is cast to an unsigned length next: -1 would
    // otherwise ask for an array of 4294967295 elements.
    const int32_t count = std::max(rendererBindingSelf(self)->getMaterialCount(), 0);
    ManagedArray* array = rendererBindingMaterialArray(static_cast<uint32_t>(count));
    for (int32_t i = 0; i < count && array != nullptr; ++i) {
        // The receiver is resolved again for each slot, so no renderer pointer is held across the
        // making of instances and wrappers.
        Material* material = rendererBindingSelf(self)->getMaterialInstance(i, false);
        setManagedArrayElementRef(array, static_cast<uintptr_t>(i), bindingWrapperResult(material));
    }
    return array;
}

// The instance id an element stands for: a live material's, else 0 (null, dead or another class).
int32_t rendererBindingMaterialElementId(ManagedObject* element) {
    if (element == nullptr) {
        return 0;
    }
    Object* object = resolveBindingArgument(element, kObjectClassId);
    // The lookup above asks for the general object class and so can return something other than a
    // material. This test is what turns a texture, for example, into id 0.
    if (object == nullptr || !isDerivedFrom(object->getClassIdBits(), Material::kClassId)) {
        return 0;
    }
    return object->getInstanceId();
}

void rendererBindingSetSharedMaterials(ManagedObject* self, ManagedArray* values) {
    if (values == nullptr) {
        // The length is read from the array right after this, so the code relies on the raise not
        // returning.
        raiseNullReferenceErrorWithMessage("Renderer.SharedMaterials: the array of materials is null");
    }
    const uint32_t count = managedArrayLength(values);
    // The slot count is set to the array's length before the slots are written, so that each index
    // in the loop exists. With three slots and an array of one material, the renderer ends up with
    // one slot; an empty array leaves none.
    rendererBindingSelf(self)->setMaterialCount(static_cast<int32_t>(count));
    for (uint32_t i = 0; i < count; ++i) {
        // An element that is no live material still takes up its slot with id 0. Skipping it would
        // shift the later materials onto the wrong sub-meshes.
        const int32_t id = rendererBindingMaterialElementId(getManagedArrayElementRef(values, i));
        rendererBindingSelf(self)->setMaterialAt(ObjectReference{id}, static_cast<int32_t>(i));
    }
}

// The material slots a script may name: the array grows to the slot named, so a slot is bounded before it
// sizes anything.
constexpr int32_t kRendererBindingMostSlots = 1 << 16;

void rendererBindingSetSubsetIndex(ManagedObject* self, int32_t slot, int32_t index) {
    Renderer* renderer = rendererBindingSelf(self);
    // Valid slots run from 0 to 65535. The test stands before the resize below because that resize
    // takes its size from the slot: a huge slot would size a huge array, and a negative one has no
    // place in it.
    if (slot < 0 || slot >= kRendererBindingMostSlots) {
        raiseIndexOutOfRangeError("Renderer.SetSubsetIndex: the material slot %d is not within 0 to %d", slot,
                                  kRendererBindingMostSlots - 1);
    }
    // The array only grows here. With two slots, naming slot 4 makes five, while naming slot 0
    // leaves the count at two.
    renderer->setMaterialCount(std::max(renderer->getMaterialCount(), slot + 1));
    rendererBindingSelf(self)->setSubsetIndex(slot, index);
}

// ---- the property block and the immediate draw ----

void rendererBindingSetPropertyBlock(ManagedObject* self, ManagedObject* block) {
    MaterialPropertyBlock* native = getPropertyBlockBindingNative(block);
    // A null or released block is not an error when setting: it removes the block the renderer
    // has.
    if (native == nullptr) {
        rendererBindingSelf(self)->clearPropertyBlock();
    } else {
        rendererBindingSelf(self)->setPropertyBlock(*native);
    }
}

void rendererBindingGetPropertyBlock(ManagedObject* self, ManagedObject* block) {
    MaterialPropertyBlock* native = getPropertyBlockBindingNative(block);
    // Reading needs a block to write into, so here a missing one raises, where the setter above
    // treats it as a request to clear.
    if (native == nullptr) {
        raiseNullReferenceErrorWithMessage(kPropertyBlockReleasedText);
    }
    rendererBindingSelf(self)->getPropertyBlock(*native);
}

// Draws one sub-set now with the pass a script set last, at the renderer's own world matrix; the device's
// world and view matrices are put back afterwards.
void rendererBindingDrawNow(ManagedObject* self, int32_t subsetIndex) {
    const ScriptPassState& pass = getScriptPassState();
    // The shader is resolved at the time of the draw because it may have been destroyed after the
    // pass was set. Without it the draw is reported and left out, before any device state is
    // touched.
    if (pass.shader.resolve() == nullptr) {
        VIREO_REPORT_ERROR("A renderer was drawn before a script set a material pass to draw it with");
        return;
    }
    GraphicsDevice* device = getGraphicsDevice();
    if (device == nullptr) {
        return;
    }
    // Both matrices are copied by value. The device returns pointers to them, and the world matrix
    // is about to be replaced, so keeping the pointer would lose the value to put back.
    const Matrix4x4 savedWorld = *device->getWorldMatrix();
    const Matrix4x4 savedView = *device->getViewMatrix();
    // A renderer without a transform is still drawn, with the world matrix the device already had.
    if (Transform* transform = rendererBindingSelf(self)->getTransform()) {
        const Matrix4x4 world = transform->getLocalToWorldMatrix();
        device->setWorldMatrixAndType(world, transform->getCombinedScaleKind(0));
    }
    rendererBindingSelf(self)->drawSubMesh(subsetIndex);
    device->setViewMatrix(savedView);
    device->setWorldMatrix(savedWorld);
}

// The cast drops the function's type, so the compiler cannot compare a row with its script
// declaration. Changing a function's parameters means changing the script side with it.
#define VIREO_RENDERER_BINDING(name, function)                                                               \
    { name, reinterpret_cast<const void*>(&function) }

struct RendererBindingRow {
    const char* name;
    const void* function;
};

// Each script name has to match its declaration exactly. The rows ending in ByRef pass structures
// through a pointer instead of returning them or taking them by value.
const RendererBindingRow kRendererBindingRows[] = {
    VIREO_RENDERER_BINDING("VireoEngine.Renderer::get_StaticBatchRoot", rendererBindingStaticBatchRoot),
    VIREO_RENDERER_BINDING("VireoEngine.Renderer::set_StaticBatchRoot", rendererBindingSetStaticBatchRoot),
    VIREO_RENDERER_BINDING("VireoEngine.Renderer::get_StaticBatchKey", rendererBindingStaticBatchKey),
    VIREO_RENDERER_BINDING("VireoEngine.Renderer::SetSubsetIndex", rendererBindingSetSubsetIndex),
    VIREO_RENDERER_BINDING("VireoEngine.Renderer::get_IsStaticallyBatched",
                           rendererBindingIsStaticallyBatched),
    VIREO_RENDERER_BINDING("VireoEngine.Renderer::ReadLocalToWorldMatrixByRef",
                           rendererBindingLocalToWorldMatrix),
    VIREO_RENDERER_BINDING("VireoEngine.Renderer::ReadLocalToWorldMatrixCachedByRef",
                           rendererBindingLocalToWorldMatrixCached),
    VIREO_RENDERER_BINDING("VireoEngine.Renderer::get_Enabled", rendererBindingEnabled),
    VIREO_RENDERER_BINDING("VireoEngine.Renderer::set_Enabled", rendererBindingSetEnabled),
    VIREO_RENDERER_BINDING("VireoEngine.Renderer::get_CastsShadows", rendererBindingCastShadows),
    VIREO_RENDERER_BINDING("VireoEngine.Renderer::set_CastsShadows", rendererBindingSetCastShadows),
    VIREO_RENDERER_BINDING("VireoEngine.Renderer::get_ReceivesShadows", rendererBindingReceiveShadows),
    VIREO_RENDERER_BINDING("VireoEngine.Renderer::set_ReceivesShadows", rendererBindingSetReceiveShadows),
    VIREO_RENDERER_BINDING("VireoEngine.Renderer::get_Material", rendererBindingMaterial),
    VIREO_RENDERER_BINDING("VireoEngine.Renderer::get_SharedMaterial", rendererBindingSharedMaterial),
    VIREO_RENDERER_BINDING("VireoEngine.Renderer::set_SharedMaterial", rendererBindingSetSharedMaterial),
    VIREO_RENDERER_BINDING("VireoEngine.Renderer::get_SharedMaterials", rendererBindingSharedMaterials),
    VIREO_RENDERER_BINDING("VireoEngine.Renderer::get_Materials", rendererBindingMaterials),
    VIREO_RENDERER_BINDING("VireoEngine.Renderer::set_SharedMaterials", rendererBindingSetSharedMaterials),
    VIREO_RENDERER_BINDING("VireoEngine.Renderer::ReadBoundsByRef", rendererBindingWorldBounds),
    VIREO_RENDERER_BINDING("VireoEngine.Renderer::get_LightmapSlot", rendererBindingLightmapIndex),
    VIREO_RENDERER_BINDING("VireoEngine.Renderer::set_LightmapSlot", rendererBindingSetLightmapIndex),
    VIREO_RENDERER_BINDING("VireoEngine.Renderer::ReadLightmapScaleOffsetByRef",
                           rendererBindingLightmapScaleOffset),
    VIREO_RENDERER_BINDING("VireoEngine.Renderer::WriteLightmapScaleOffsetByRef",
                           rendererBindingSetLightmapScaleOffset),
    VIREO_RENDERER_BINDING("VireoEngine.Renderer::get_IsVisible", rendererBindingIsVisible),
    VIREO_RENDERER_BINDING("VireoEngine.Renderer::get_UsesLightProbes", rendererBindingUseLightProbes),
    VIREO_RENDERER_BINDING("VireoEngine.Renderer::set_UsesLightProbes", rendererBindingSetUseLightProbes),
    VIREO_RENDERER_BINDING("VireoEngine.Renderer::get_LightProbeAnchor", rendererBindingLightProbeAnchor),
    VIREO_RENDERER_BINDING("VireoEngine.Renderer::set_LightProbeAnchor", rendererBindingSetLightProbeAnchor),
    VIREO_RENDERER_BINDING("VireoEngine.Renderer::SetPropertyBlock", rendererBindingSetPropertyBlock),
    VIREO_RENDERER_BINDING("VireoEngine.Renderer::GetPropertyBlock", rendererBindingGetPropertyBlock),
    VIREO_RENDERER_BINDING("VireoEngine.Renderer::get_SortingLayerName", rendererBindingSortingLayerName),
    VIREO_RENDERER_BINDING("VireoEngine.Renderer::set_SortingLayerName", rendererBindingSetSortingLayerName),
    VIREO_RENDERER_BINDING("VireoEngine.Renderer::get_SortingLayerId", rendererBindingSortingLayerId),
    VIREO_RENDERER_BINDING("VireoEngine.Renderer::set_SortingLayerId", rendererBindingSetSortingLayerId),
    VIREO_RENDERER_BINDING("VireoEngine.Renderer::get_SortingOrder", rendererBindingSortingOrder),
    VIREO_RENDERER_BINDING("VireoEngine.Renderer::set_SortingOrder", rendererBindingSetSortingOrder),
    VIREO_RENDERER_BINDING("VireoEngine.Renderer::DrawNow", rendererBindingDrawNow),
};

#undef VIREO_RENDERER_BINDING

// A local box carried into the world space of the entity's transform (the box as it is without one).
CenterExtentBox rendererBindingToWorld(Entity& entity, const CenterExtentBox& local) {
    auto* transform = static_cast<Transform*>(entity.getTransform());
    // Without a transform there is no world space to carry the box into, so it is returned
    // unchanged.
    if (transform == nullptr) {
        return local;
    }
    CenterExtentBox world;
    transformBox(local, transform->getLocalToWorldMatrix(), world);
    return world;
}

} // namespace

// The first call covers the renderer and mesh cases and tells whether it filled the box. Only when
// it did not is a sprite looked for, and without a drawn sprite the box stays as that first call
// left it.
void getEntityWorldBounds(Entity& entity, CenterExtentBox& out) {
    if (computeEntityWorldBounds(entity, out)) {
        return;
    }
    if (auto* sprite =
            static_cast<SpriteComponent*>(entity.findComponentByClassId(SpriteComponent::kClassId))) {
        if (const Sprite* drawn = sprite->getSprite()) {
            out = rendererBindingToWorld(entity, computeSpriteBounds(*drawn, 0.0f, 0.0f));
        }
    }
}

void registerRendererBindings() {
    // The count comes from the table itself, so a new row needs no other edit.
    constexpr size_t kRows = sizeof(kRendererBindingRows) / sizeof(kRendererBindingRows[0]);
    // The arrays are static so that they outlive this call. The loop leaves the extra last element
    // of each null.
    static const char* names[kRows + 1] = {};
    static const void* functions[kRows + 1] = {};
    for (size_t i = 0; i < kRows; ++i) {
        names[i] = kRendererBindingRows[i].name;
        functions[i] = kRendererBindingRows[i].function;
    }
    registerBindingTable(names, functions);
}

} // namespace vireo
