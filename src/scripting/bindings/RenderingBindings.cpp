// Rendering objects and settings as scripts reach them. Object references that a row stores without a
// class test (the projector's material) take the wrapper's instance id as it is; references read back
// resolve through the instance-id map and give null when unset or dead.

#include "scripting/bindings/RenderingBindings.h"

#include "core/containers/StringVector.h"
#include "core/log/Log.h"
#include "core/objects/ClassRegistry.h"
#include "core/strings/StringHelpers.h"
#include "gfx/device/DeviceGlobals.h"
#include "gfx/device/GraphicsDevice.h"
#include "gfx/mesh/ImmediateDrawing.h"
#include "gfx/mesh/Mesh.h"
#include "gfx/mesh/MeshCombine.h"
#include "gfx/mesh/MeshRenderers.h"
#include "gfx/mesh/QueuedMeshDraw.h"
#include "gfx/shaders/Material.h"
#include "gfx/textures/BuiltinTextures.h"
#include "gfx/textures/LightmapTable.h"
#include "gfx/textures/RenderTargetActivation.h"
#include "gfx/textures/RenderTargetTexture.h"
#include "gfx/textures/Texture.h"
#include "gfx/textures/Texture2D.h"
#include "gfx/textures/TextureSettings.h"
#include "math/Bounds.h"
#include "math/Frustum.h"
#include "render/Camera.h"
#include "render/CameraRendering.h"
#include "render/ImageEffectChain.h"
#include "render/Renderer.h"
#include "render/lighting/Light.h"
#include "render/lighting/LightProbes.h"
#include "render/lighting/MaterialProjector.h"
#include "render/lighting/QueuedRenderableRegistry.h"
#include "render/lighting/SceneRenderSettings.h"
#include "render/lighting/SkyDrawing.h"
#include "render/lighting/VisibilityPortals.h"
#include "resources/settings/GraphicsQualityLevels.h"
#include "scripting/ManagedExceptions.h"
#include "scripting/ScriptClassHandles.h"
#include "scripting/bindings/BindingFramework.h"
#include "scripting/bindings/MaterialBindings.h"
#include "scripting/bindings/PropertyBlockBindings.h"
#include "scripting/bindings/ShellBindingServices.h"
#include "ui/ScreenTextureDrawing.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace vireo {

namespace {

// Connects script calls about sky, render targets, immediate and queued drawing, mesh combining,
// blits, lightmaps, visibility portals, projectors, light probes and texture settings to the
// native renderer. A row turns its wrappers into native objects, checks what it must, and passes
// the call on; arrays and records cross as raw memory, so the structs here must match the script's
// layouts byte for byte. The rows that draw a mesh at once depend on the material pass a script
// set beforehand. At the end a table pairs names with functions, and registerRenderingBindings
// gives it to the framework as two parallel arrays.
constexpr int32_t kProbeCoefficientFloats = 27;

// The instance id a wrapper carries, 0 for a null wrapper; the object is not resolved.
int32_t renderingBindingWrapperId(ManagedObject* wrapper) {
    return wrapper != nullptr ? getScriptWrapperInstanceId(asScriptWrapper(wrapper)) : 0;
}

// Used wherever a stored id goes back to a script. An id of 0 gives null without a lookup, and no
// class is asked for, so the wrapper is of whatever object the id belongs to.
ManagedObject* renderingBindingResolvedId(int32_t instanceId) {
    return instanceId != 0 ? bindingWrapperResult(ObjectReference::resolve(instanceId)) : nullptr;
}

// ---- scene sky, objects by id, sky drawing, render targets ----

ManagedObject* renderingBindingSkyMaterial() {
    const SceneRenderSettings* settings = getSceneRenderSettings();
    // Without scene settings the script sees null, the same answer as for a sky that is not set.
    return settings != nullptr ? renderingBindingResolvedId(settings->skyMaterial.instanceId) : nullptr;
}

void renderingBindingSetSkyMaterial(ManagedObject* material) {
    // The material is resolved before it is stored, so a wrapper with no object behind it clears
    // the sky. The projector's material row differs: it stores the wrapper's id unseen.
    Material* resolved = material != nullptr ? resolveBindingArgument<Material>(material) : nullptr;
    if (SceneRenderSettings* settings = getSceneRenderSettings()) {
        settings->skyMaterial.instanceId = resolved != nullptr ? resolved->getInstanceId() : 0;
    }
}

// The first argument is ignored but has to stay in the parameter list, because calls come through
// an untyped pointer and the id is the second value passed.
ManagedObject* renderingBindingObjectFromId(int32_t, int32_t instanceId) {
    return renderingBindingResolvedId(instanceId);
}

void renderingBindingSetActiveTarget(ManagedObject* texture, int32_t mip, int32_t face) {
    // A null texture is passed on as a null target, the same value that selects the back buffer in
    // renderingBindingSetBuffers.
    RenderTargetTexture* target =
        texture != nullptr ? resolveBindingArgument<RenderTargetTexture>(texture) : nullptr;
    RenderTargetTexture::setActive(target, mip, face, 0);
}

// The script value of a render buffer: the owning render texture's instance id and a device surface.
struct RenderingBufferRecord {
    // These records are read straight out of script memory, so the order and size of the two
    // fields must stay equal to the script's structure.
    int32_t instanceId;
    RenderSurfaceHandle surface;
};

// This limit also sizes the local arrays in renderingBindingSetBuffers, which does not test its
// count again.
constexpr int32_t kMaxScriptColorBuffers = 4;

// Null means the buffer belongs to no live render texture, whether the id is 0 or its texture has
// been destroyed.
RenderTargetTexture* renderingBindingBufferOwner(const RenderingBufferRecord& record) {
    return record.instanceId != 0 ? resolveInstanceAs<RenderTargetTexture>(record.instanceId) : nullptr;
}

// Binds count colour buffers with the depth buffer: both kinds present bind together; neither makes the
// back buffer the target; only one kind is reported and changes nothing.
void renderingBindingSetBuffers(const RenderingBufferRecord* colors, int32_t count,
                                const RenderingBufferRecord& depth) {
    // The first colour record alone decides which case applies, so the caller must pass at least
    // one record. The others are looked up only once the buffers are really to be bound.
    RenderTargetTexture* colorOwner = renderingBindingBufferOwner(colors[0]);
    RenderTargetTexture* depthOwner = renderingBindingBufferOwner(depth);
    if (colorOwner == nullptr && depthOwner == nullptr) {
        RenderTargetTexture::setActive(nullptr, 0, -1, 0);
        return;
    }
    // With both missing already dealt with, a missing depth owner here means that only a colour
    // owner was found. The function returns before any target changes.
    if (depthOwner == nullptr) {
        VIREO_REPORT_ERROR(
            "RenderTargetTexture.SetRenderBuffers: a colour buffer of a render texture needs the depth "
            "buffer of one");
        return;
    }
    if (colorOwner == nullptr) {
        VIREO_REPORT_ERROR(
            "RenderTargetTexture.SetRenderBuffers: a depth buffer of a render texture needs a colour "
            "buffer of one");
        return;
    }
    // The loop below writes count entries, so count must lie between 1 and 4; the single-buffer
    // row passes 1 and the array row checks its length. Entries past count stay null.
    RenderSurfaceHandle surfaces[kMaxScriptColorBuffers] = {};
    RenderTargetTexture* owners[kMaxScriptColorBuffers] = {};
    for (int32_t i = 0; i < count; ++i) {
        owners[i] = renderingBindingBufferOwner(colors[i]);
        // The surface is the one carried by the script's record; the owner is passed beside it and
        // is not used to find the surface.
        surfaces[i] = colors[i].surface;
    }
    setRenderTargetsInternal(count, surfaces, depth.surface, owners, 0, -1, 0);
}

void renderingBindingSetRenderBuffer(const RenderingBufferRecord* color, const RenderingBufferRecord* depth) {
    // A single buffer is treated as an array of one, so both rows follow the same rules about
    // colour and depth.
    renderingBindingSetBuffers(color, 1, *depth);
}

void renderingBindingSetRenderBuffers(ManagedArray* colors, const RenderingBufferRecord* depth) {
    // A null array counts as empty and is reported with 0 buffers. The range test must come before
    // the address of the first element is taken: 0 and 5 are turned away, 1 to 4 go on.
    const uint32_t count = colors != nullptr ? managedArrayLength(colors) : 0;
    if (count < 1 || count > static_cast<uint32_t>(kMaxScriptColorBuffers)) {
        VIREO_REPORT(
            formatTempString("RenderTargetTexture.SetRenderBuffers: %u colour buffers given, 1 to %d are "
                             "bound",
                             count, kMaxScriptColorBuffers)
                .c_str(),
            kDiagnosticError, 0);
        return;
    }
    // The records lie one after another in the managed array, so the address of the first is
    // enough to read them all in place.
    const auto* records = reinterpret_cast<const RenderingBufferRecord*>(
        managedArrayElementAddress(colors, 0, sizeof(RenderingBufferRecord)));
    renderingBindingSetBuffers(records, static_cast<int32_t>(count), *depth);
}

void renderingBindingSetLightProbes(ManagedObject* probes) {
    Object* resolved = probes != nullptr ? resolveBindingArgument(probes, LightProbeSet::kClassId) : nullptr;
    // A null argument reaches the table as null and is not skipped, so a script can take the
    // probes away. Without a table nothing happens.
    if (LightmapTable* table = getLightmapTable()) {
        table->setLightProbeSet(resolved);
    }
}

void renderingBindingDrawCameraSky(uint32_t clearDepth, ManagedObject* camera) {
    Camera* resolved = camera != nullptr ? resolveBindingArgument<Camera>(camera) : nullptr;
    // The sky material is looked up only to see whether there is one. If there is none the row
    // returns early, and clearDepth then has no effect.
    if (resolved == nullptr || getSkyMaterialForCamera(*resolved) == nullptr) {
        return;
    }
    drawSkyForCamera(bindingBoolArgument(clearDepth), resolved);
}

// The device projection becomes an orthographic one over the rectangle (half-texel corrected) and the view
// the identity.
void renderingBindingLoadRectangleProjection(float left, float right, float bottom, float top) {
    if (GraphicsDevice* device = getGraphicsDevice()) {
        // The edges become an origin with a width and height: left 100, right 900, bottom 50 and
        // top 650 give origin (100, 50) and size 800 by 600. Passing top below bottom gives a
        // negative height, which is handed on as it is.
        loadPixelOrthoOnDevice(Rect{left, bottom, right - left, top - bottom}, *device, true, false);
    }
}

// The device projection becomes an orthographic one over the current camera's pixel rectangle (half-texel
// corrected) and the view the identity; nothing without a current camera.
void renderingBindingLoadCameraPixelProjection() {
    QueuedRenderableRegistry* registry = getQueuedRenderableRegistry();
    Camera* camera = registry != nullptr ? registry->getCurrentCamera() : nullptr;
    GraphicsDevice* device = getGraphicsDevice();
    // Both the camera and the device are needed, and the test stands before the camera is asked
    // for its pixel rectangle.
    if (camera == nullptr || device == nullptr) {
        return;
    }
    loadPixelOrthoOnDevice(camera->getScreenPixelRect(), *device, true, false);
}

// ---- fixed-function lights and meshes drawn now ----

// The lights of the array, in order, become the device's fixed-function lights 0, 1, ...; elements that
// are not live lights are passed over, and the device lights after the last one are switched off.
void renderingBindingSetupLights(ManagedArray* lights) {
    GraphicsDevice* device = getGraphicsDevice();
    if (device == nullptr) {
        return;
    }
    // A null array counts as empty, so the loop does nothing and the last call switches off the
    // lights from index 0 on.
    const uint32_t count = lights != nullptr ? managedArrayLength(lights) : 0;
    // Counts the lights applied, not the elements seen. For a light, a null and another light, the
    // lights become device lights 0 and 1, and lights from 2 on are disabled.
    int32_t index = 0;
    for (uint32_t i = 0; i < count; ++i) {
        ManagedObject* element = getManagedArrayElementRef(lights, i);
        Object* resolved = element != nullptr ? resolveBindingArgument(element, Light::kClassId) : nullptr;
        if (resolved == nullptr || !isDerivedFrom(resolved->getClassIdBits(), Light::kClassId)) {
            continue;
        }
        static_cast<Light*>(resolved)->applyDeviceLight(index++, 1.0f);
    }
    device->disableLights(index);
}

// The vertex inputs of the pass a script set last; the mesh's default ones when the pass gave none.
VertexInputBindings renderingBindingPassInputs(const Mesh& mesh) {
    // The binding is a pointer in the shared pass state and may be null. In that case the inputs
    // are worked out from the channels this mesh really has, which is why the mesh is needed here.
    const PassBinding* binding = getScriptPassState().binding;
    return binding != nullptr ? *binding : makeDefaultMeshBindings(mesh.getChannelMask());
}

// The mesh of a draw-now row once the script pass is known: a null or dead mesh raises.
Mesh& renderingBindingDrawMesh(ManagedObject* mesh) {
    Object* resolved = mesh != nullptr ? resolveBindingArgument(mesh, Mesh::kClassId) : nullptr;
    if (resolved == nullptr || !isDerivedFrom(resolved->getClassIdBits(), Mesh::kClassId)) {
        // The function returns a reference and so has no way to report failure to its caller; it
        // relies on the raise not returning.
        raiseNullReferenceErrorWithMessage("Drawing.DrawMeshNow: the mesh is null or destroyed");
    }
    return *static_cast<Mesh*>(resolved);
}

// Takes the row's name only for the message, so one test serves both draw-now rows. The shader is
// resolved on each call, since it may have been destroyed after the pass was set.
bool renderingBindingHasScriptPass(const char* row) {
    if (getScriptPassState().shader.resolve() != nullptr) {
        return true;
    }
    VIREO_REPORT(formatTempString("%s: no material pass was set to draw the mesh with", row).c_str(),
                 kDiagnosticError, 0);
    return false;
}

void renderingBindingDrawMeshAt(ManagedObject* mesh, const Vector3* position, const Quaternion* rotation) {
    // The pass is tested before the mesh. With neither present, the script gets a reported error
    // and not a raised one.
    if (!renderingBindingHasScriptPass("Drawing.DrawMeshNow")) {
        return;
    }
    Mesh& resolved = renderingBindingDrawMesh(mesh);
    // This row has no sub-mesh argument and so draws all of them; the matrix row below lets the
    // script choose one.
    drawMeshNowAt(renderingBindingPassInputs(resolved), resolved, *position, *rotation,
                  kImmediateAllSubMeshes);
}

void renderingBindingDrawMeshWithMatrix(ManagedObject* mesh, const Matrix4x4* matrix, int32_t subMesh) {
    if (!renderingBindingHasScriptPass("Drawing.DrawMeshNowWithMatrix")) {
        return;
    }
    Mesh& resolved = renderingBindingDrawMesh(mesh);
    drawMeshNowWithMatrix(renderingBindingPassInputs(resolved), resolved, *matrix, subMesh);
}

// ---- meshes queued for the coming rendering, combining ----

// The script's arguments of a queued draw placed by position and rotation.
struct RenderingDrawMeshArgs {
    // The field order follows the script's structure, with the rotation ahead of the position.
    // Swapping fields here would still compile but would read the wrong bytes.
    int32_t layer;
    int32_t subMeshIndex;
    Quaternion rotation;
    Vector3 position;
    // The shadow switches arrive as whole 32-bit integers and are compared with 0 where they are
    // used, so any other value means on.
    int32_t castShadows;
    int32_t receiveShadows;
};

// The same placed by a matrix.
struct RenderingDrawMeshMatrixArgs {
    int32_t layer;
    int32_t subMeshIndex;
    Matrix4x4 matrix;
    int32_t castShadows;
    int32_t receiveShadows;
};

// An object argument of the class, or null when it is null, dead or of another class.
template <typename T> T* renderingBindingArgumentOf(ManagedObject* wrapper) {
    // Asking for the class in the lookup is not taken as proof of it: the object's own class is
    // tested as well, and the static_cast below depends on that test.
    Object* resolved = wrapper != nullptr ? resolveBindingArgument(wrapper, T::kClassId) : nullptr;
    return resolved != nullptr && isDerivedFrom(resolved->getClassIdBits(), T::kClassId)
               ? static_cast<T*>(resolved)
               : nullptr;
}

// Queues the mesh for the camera (null: every camera); the material comes by the wrapper's instance id. A
// property block of the script is copied into the queued draw, which draws with its copy.
void renderingBindingQueueMesh(const Matrix4x4& matrix, int32_t layer, int32_t subMeshIndex, bool castShadows,
                               bool receiveShadows, ManagedObject* block, ManagedObject* material,
                               ManagedObject* mesh, ManagedObject* camera) {
    // The material takes a different path from the mesh and camera: its id is read from the
    // wrapper and then looked up, with 0 giving a null material without a lookup.
    const int32_t materialId = renderingBindingWrapperId(material);
    Mesh* drawn = renderingBindingArgumentOf<Mesh>(mesh);
    Camera* viewer = renderingBindingArgumentOf<Camera>(camera);
    QueuedMeshDraw* record = queueMeshDrawWithMeshBounds(
        matrix, drawn, materialId != 0 ? resolveInstanceAs<Material>(materialId) : nullptr, layer,
        castShadows, receiveShadows, subMeshIndex, viewer);
    const MaterialPropertyBlock* native = getPropertyBlockBindingNative(block);
    // Queuing may give no record, and then there is nothing to attach the block to. As the record
    // takes a copy, a script can refill one block for each mesh it queues in a row.
    if (record != nullptr && native != nullptr) {
        record->setPropertyBlock(*native);
    }
}

void renderingBindingQueueMeshAt(const RenderingDrawMeshArgs* args, ManagedObject* block,
                                 ManagedObject* material, ManagedObject* mesh, ManagedObject* camera) {
    Matrix4x4 matrix;
    // The script's record has no scale, so the matrix holds only rotation and translation. From
    // here on the draw is the same as one placed by a matrix.
    matrix.setTranslationRotation(args->position, args->rotation);
    renderingBindingQueueMesh(matrix, args->layer, args->subMeshIndex, args->castShadows != 0,
                              args->receiveShadows != 0, block, material, mesh, camera);
}

void renderingBindingQueueMeshWithMatrix(const RenderingDrawMeshMatrixArgs* args, ManagedObject* block,
                                         ManagedObject* material, ManagedObject* mesh,
                                         ManagedObject* camera) {
    renderingBindingQueueMesh(args->matrix, args->layer, args->subMeshIndex, args->castShadows != 0,
                              args->receiveShadows != 0, block, material, mesh, camera);
}

// ---- textures on screen ----

// The script's record of a texture drawn in screen pixels.
struct RenderingDrawTextureArgs {
    Rect screenRect;
    // The texture and material are wrapper pointers lying directly in the script's record, so the
    // size of a pointer decides where the later fields fall.
    ManagedObject* texture;
    Rect sourceRect;
    int32_t leftBorder;
    int32_t rightBorder;
    int32_t topBorder;
    int32_t bottomBorder;
    uint32_t color;
    ManagedObject* material;
};
// With 8-byte pointers the first rectangle takes bytes 0 to 15 and the texture 16 to 23, so the
// source rectangle starts at 24. It ends at 40, the four borders fill 40 to 55, and the colour
// sits at 56. Four bytes of padding then bring the material to 64. Moving or resizing a field
// stops the build here.
static_assert(offsetof(RenderingDrawTextureArgs, sourceRect) == 24 &&
                  offsetof(RenderingDrawTextureArgs, color) == 56 &&
                  offsetof(RenderingDrawTextureArgs, material) == 64,
              "the script's texture drawing record keeps its fields' places");

void renderingBindingDrawTexture(const RenderingDrawTextureArgs* args) {
    // A texture or material that is null, dead or of another class is passed on as null, and the
    // row itself reports nothing. The packed colour and the border widths go through unchanged.
    drawScreenTexture(args->screenRect, renderingBindingArgumentOf<Texture>(args->texture), args->sourceRect,
                      args->leftBorder, args->rightBorder, args->topBorder, args->bottomBorder, args->color,
                      renderingBindingArgumentOf<Material>(args->material));
}

// The script's record of one mesh to combine: the mesh's instance id, its matrix and its lightmap
// scale-offset (84 bytes).
struct RenderingCombineEntry {
    int32_t meshInstanceId;
    Matrix4x4 transform;
    Vector4 lightmapScaleOffset;
};
// The size is 4 bytes for the id, 64 for the matrix and 16 for the vector. It is also the distance
// between elements of the script's array, so a wrong size would misread each entry after the
// first.
static_assert(sizeof(RenderingCombineEntry) == 84, "a script's combine entry is 84 bytes");

// A new mesh holding the vertices of every entry's mesh carried by its matrix (the vertex stage of
// combining: entries without a live mesh or whose sub-mesh is not the mesh's add nothing), named.
ManagedObject* renderingBindingCombineIntoNew(ManagedArray* entries, ManagedString* name) {
    // A null array gives an empty list and still leads to a new mesh, which then has nothing
    // combined into it.
    const uint32_t count = entries != nullptr ? managedArrayLength(entries) : 0;
    std::vector<MeshCombineEntry> instances(count);
    for (uint32_t i = 0; i < count; ++i) {
        RenderingCombineEntry entry;
        // Each entry is copied out of the array as bytes, so the native side works on its own
        // record and never writes into the script's.
        std::memcpy(&entry, managedArrayElementAddress(entries, i, sizeof(entry)), sizeof(entry));
        // An entry without a live mesh stays in the list with a null mesh. The record holds no
        // sub-mesh index or base vertex, so those fields keep the defaults of MeshCombineEntry.
        instances[i].mesh =
            entry.meshInstanceId != 0 ? resolveInstanceAs<Mesh>(entry.meshInstanceId) : nullptr;
        instances[i].transform = entry.transform;
        instances[i].lightmapScaleOffset = entry.lightmapScaleOffset;
    }
    String meshName;
    managedStringToString(meshName, name);
    Mesh* mesh = createRuntimeMesh(kMemLabelDefault, kAwakeDefault);
    // The entries have been read by now, but nothing has been combined, so giving up here returns
    // null and leaves no mesh behind.
    if (mesh == nullptr) {
        return nullptr;
    }
    combineMeshVertices(instances, meshName.c_str(), *mesh, true);
    return bindingWrapperResult(mesh);
}

// The script's record of one mesh to combine into an existing mesh: the mesh's instance id, the value that
// becomes the native record's last word (its base vertex, which the combine into an existing mesh works out
// itself), a word not read, the sub-mesh index and the matrix (80 bytes).
struct RenderingCombineInstanceRecord {
    int32_t meshInstanceId;
    int32_t lastValue;
    // The word is not read but must stay: it keeps the sub-mesh index at byte 12 and the matrix at
    // byte 16.
    int32_t unused;
    int32_t subMeshIndex;
    Matrix4x4 transform;
};
// Four 4-byte words and a 64-byte matrix make 80 bytes, 4 fewer than the entry of the row above.
// The two records are not interchangeable.
static_assert(sizeof(RenderingCombineInstanceRecord) == 80, "a script's combine instance record is 80 bytes");

// Every record's sub-mesh, moved by its matrix, combined into the target mesh (one sub-mesh per record);
// the target then counts as static and its vertex data as changed, and it awakes again. A target that is
// not a live mesh does nothing.
void renderingBindingCombineIntoExisting(ManagedArray* entries, ManagedObject* target) {
    // The target is looked up before the entries are read, so a missing one ends the call without
    // touching the array.
    Mesh* mesh = target != nullptr ? resolveBindingArgument<Mesh>(target) : nullptr;
    if (mesh == nullptr) {
        return;
    }
    const uint32_t count = entries != nullptr ? managedArrayLength(entries) : 0;
    std::vector<MeshCombineEntry> instances(count);
    for (uint32_t i = 0; i < count; ++i) {
        RenderingCombineInstanceRecord entry;
        std::memcpy(&entry, managedArrayElementAddress(entries, i, sizeof(entry)), sizeof(entry));
        instances[i].mesh =
            entry.meshInstanceId != 0 ? resolveInstanceAs<Mesh>(entry.meshInstanceId) : nullptr;
        // The value is carried over although the combine works out base vertices itself. This
        // record has no lightmap scale-offset, so that field keeps its default.
        instances[i].vertexOffset = entry.lastValue;
        instances[i].subMeshIndex = entry.subMeshIndex;
        instances[i].transform = entry.transform;
    }
    combineMeshes(instances, *mesh, false, true);
    // Both marks are set after the combine and before awake, so that awake runs with them already
    // in place. Calling it earlier would let it run on a mesh still marked as before.
    mesh->isDynamic = 0;
    mesh->vertexDataDirty = 1;
    mesh->awake(0);
}

// ---- display modes, random-write targets ----

// The screen manager's display modes as the script's resolution records.
ManagedArray* renderingBindingResolutions() {
    // The list starts empty and stays so when no service for listing modes is installed. The
    // script then gets an empty array; null is kept for a missing class or a failed allocation.
    DynamicArray<ScreenResolution> modes(kMemLabelTemp);
    const ShellBindingServices& shell = getShellBindingServices();
    if (shell.listResolutions != nullptr) {
        shell.listResolutions(modes);
    }
    ManagedClass* resolutionClass =
        findCachedClass("Resolution", kEngineScriptAssemblyName, kEngineScriptNamespace);
    ManagedArray* array = resolutionClass != nullptr
                              ? newManagedArray(resolutionClass, sizeof(ScreenResolution), modes.size())
                              : nullptr;
    // An empty list has no first element whose address could be taken, hence the second test. The
    // modes are copied as one block, which requires the script's resolution structure to have the
    // layout of ScreenResolution.
    if (array != nullptr && !modes.empty()) {
        std::memcpy(managedArrayElementAddress(array, 0, sizeof(ScreenResolution)), modes.data(),
                    modes.size() * sizeof(ScreenResolution));
    }
    return array;
}

// The render texture's colour surface becomes random-write target index (null: none at that index).
void renderingBindingSetRandomWriteTarget(int32_t index, ManagedObject* texture) {
    // Anything that is not a live render texture becomes null here, and the device is then told to
    // have no surface at that index. Only the colour surface is used, never the depth.
    RenderTargetTexture* target = renderingBindingArgumentOf<RenderTargetTexture>(texture);
    if (GraphicsDevice* device = getGraphicsDevice()) {
        device->setUnorderedAccessSurface(index, target != nullptr ? target->colorSurface : nullptr);
    }
}

// ---- blits ----

void renderingBindingBlit(ManagedObject* source, ManagedObject* destination) {
    // A null on either side is passed on as null. No material is involved, so this row has no
    // reason to report or stop, unlike the two below it.
    Texture* from = source != nullptr ? resolveBindingArgument<Texture>(source) : nullptr;
    RenderTargetTexture* to =
        destination != nullptr ? resolveBindingArgument<RenderTargetTexture>(destination) : nullptr;
    blitDefault(from, to);
}

// The material of a blit row; null, reported, when it does not resolve to a live material.
Material* renderingBindingBlitMaterial(ManagedObject* material, const char* row) {
    // Shared by the two rows that draw with a material. The row name goes into the message so that
    // a script's author can tell which call was dropped.
    Object* resolved = material != nullptr ? resolveBindingArgument(material, Material::kClassId) : nullptr;
    if (resolved == nullptr || !isDerivedFrom(resolved->getClassIdBits(), Material::kClassId)) {
        VIREO_REPORT(formatTempString("%s: the material is null or destroyed; nothing is drawn", row).c_str(),
                     kDiagnosticError, 0);
        return nullptr;
    }
    return static_cast<Material*>(resolved);
}

void renderingBindingBlitWithMaterial(ManagedObject* source, ManagedObject* destination,
                                      ManagedObject* material, int32_t pass, uint32_t setTarget) {
    Texture* from = source != nullptr ? resolveBindingArgument<Texture>(source) : nullptr;
    RenderTargetTexture* to =
        destination != nullptr ? resolveBindingArgument<RenderTargetTexture>(destination) : nullptr;
    // When the material is missing the whole blit is left out, including the change of target that
    // setTarget asks for.
    if (Material* resolved = renderingBindingBlitMaterial(material, "Drawing.Blit")) {
        blitWithMaterial(from, to, resolved, pass, bindingBoolArgument(setTarget));
    }
}

void renderingBindingBlitMultiTap(ManagedObject* source, ManagedObject* destination, ManagedObject* material,
                                  ManagedArray* offsets) {
    Texture* from = source != nullptr ? resolveBindingArgument<Texture>(source) : nullptr;
    RenderTargetTexture* to =
        destination != nullptr ? resolveBindingArgument<RenderTargetTexture>(destination) : nullptr;
    Material* resolved = renderingBindingBlitMaterial(material, "Drawing.BlitMultiTap");
    if (resolved == nullptr) {
        return;
    }
    const uint32_t count = offsets != nullptr ? managedArrayLength(offsets) : 0;
    // The address of the first offset is taken only when there is one. A null or empty array
    // reaches the blit as a null pointer with a count of 0.
    const auto* values =
        count != 0 ? reinterpret_cast<const Vector2*>(managedArrayElementAddress(offsets, 0, sizeof(Vector2)))
                   : nullptr;
    blitMultiTap(from, to, resolved, values, static_cast<int32_t>(count));
}

// ---- frustum planes and lightmaps ----

constexpr uint32_t kFrustumPlaneCount = 6;

void renderingBindingFrustumPlanes(ManagedArray* planes, const Matrix4x4* matrix) {
    // The array may be longer than six but not shorter: the copy below writes six planes without
    // looking at the length again. It relies on the raise not returning.
    if (planes == nullptr || managedArrayLength(planes) < kFrustumPlaneCount) {
        raiseArgumentError("Frustum planes: the array must hold at least %u planes", kFrustumPlaneCount);
    }
    Plane extracted[kFrustumPlaneCount];
    extractFrustumPlanes(*matrix, extracted);
    // The planes are worked out in a local array and then copied over in one piece. In a longer
    // array, the elements from index 6 on keep their values.
    std::memcpy(managedArrayElementAddress(planes, 0, sizeof(Plane)), extracted, sizeof(extracted));
}

uint8_t renderingBindingBoxIntersectsPlanes(ManagedArray* planes, const CenterExtentBox* box) {
    const uint32_t count = planes != nullptr ? managedArrayLength(planes) : 0;
    // With no planes nothing bounds the space, so the box counts as intersecting. The test also
    // keeps the address of a first element from being taken in an empty array.
    if (count == 0) {
        return bindingBoolResult(true);
    }
    const auto* values = reinterpret_cast<const Plane*>(managedArrayElementAddress(planes, 0, sizeof(Plane)));
    // The array's own length is used and not the frustum's six, so a script may test a box against
    // fewer or more planes.
    return bindingBoolResult(boxIntersectsPlanes(values, static_cast<int32_t>(count), *box));
}

// The script's lightmap record: the wrappers of the lightmap's two textures, after the object header.
struct LightmapScriptRecord {
    // The order of these two pointers must be that of the fields in the script's class, because
    // they are reached by position and not by name.
    ManagedObject* primary;
    ManagedObject* secondary;
};

// Steps over the object header to reach the fields. Nothing is tested here: the object must not be
// null and must be a lightmap record, or other memory is read as its two pointers.
LightmapScriptRecord* renderingBindingLightmapFields(ManagedObject* object) {
    return reinterpret_cast<LightmapScriptRecord*>(reinterpret_cast<char*>(object) +
                                                   kManagedObjectHeaderSize);
}

ManagedArray* renderingBindingLightmaps() {
    ManagedClass* recordClass =
        findCachedClass("LightmapRecord", kEngineScriptAssemblyName, kEngineScriptNamespace);
    const LightmapTable* table = getLightmapTable();
    // A missing table counts as one with no lightmaps, so the script gets an empty array.
    const uint32_t count = table != nullptr ? static_cast<uint32_t>(table->entries.size()) : 0;
    ManagedArray* array =
        recordClass != nullptr ? newManagedArray(recordClass, sizeof(void*), count) : nullptr;
    // The array test is part of the loop condition, so a failed allocation skips the filling and
    // null is returned.
    for (uint32_t i = 0; array != nullptr && i < count; ++i) {
        ManagedObject* record = newManagedObject(recordClass);
        if (record == nullptr) {
            // When a record cannot be made its element stays unset and the rest are still filled,
            // so the other lightmaps keep their indices.
            continue;
        }
        LightmapScriptRecord* fields = renderingBindingLightmapFields(record);
        fields->primary = renderingBindingResolvedId(table->entries[i].primaryTexture.instanceId);
        fields->secondary = renderingBindingResolvedId(table->entries[i].secondaryTexture.instanceId);
        setManagedArrayElementRef(array, i, record);
    }
    return array;
}

// Gives an id and not a pointer because the table's entries hold ids. The class is tested
// strictly: a render texture, for example, is stored as 0 and not as a lightmap.
int32_t renderingBindingLiveTexture2D(ManagedObject* wrapper) {
    Object* resolved = wrapper != nullptr ? resolveBindingArgument(wrapper, Texture2D::kClassId) : nullptr;
    return resolved != nullptr && isDerivedFrom(resolved->getClassIdBits(), Texture2D::kClassId)
               ? resolved->getInstanceId()
               : 0;
}

// Every element must be a record; its two textures are kept by id (0 for null, dead or not a 2D texture).
void renderingBindingSetLightmaps(ManagedArray* records) {
    const uint32_t count = records != nullptr ? managedArrayLength(records) : 0;
    // The new entries are collected apart from the table, which is replaced only after the whole
    // array has been read. A null element raises before that point, so the old lightmaps stay in
    // place.
    DynamicArray<LightmapEntry> entries(kMemLabelTemp);
    for (uint32_t i = 0; i < count; ++i) {
        ManagedObject* record = getManagedArrayElementRef(records, i);
        if (record == nullptr) {
            raiseArgumentError("LightmapTable.Entries: element %u is null", i);
        }
        const LightmapScriptRecord* fields = renderingBindingLightmapFields(record);
        LightmapEntry entry;
        entry.primaryTexture.instanceId = renderingBindingLiveTexture2D(fields->primary);
        entry.secondaryTexture.instanceId = renderingBindingLiveTexture2D(fields->secondary);
        entries.pushBack(entry);
    }
    if (LightmapTable* table = getLightmapTable()) {
        // The list replaces all of the table's entries, so a null or empty array removes every
        // lightmap.
        table->setEntries(entries);
    }
}

// ---- visibility volumes and portals ----

void volumeBindingCenter(ManagedObject* self, Vector3* out) {
    *out = resolveBindingReceiver<VisibilityBoxVolume>(self)->center;
}

void volumeBindingSetCenter(ManagedObject* self, const Vector3* value) {
    // The centre is stored as given, and so is the size below; neither is clamped or checked here.
    resolveBindingReceiver<VisibilityBoxVolume>(self)->center = *value;
}

void volumeBindingSize(ManagedObject* self, Vector3* out) {
    *out = resolveBindingReceiver<VisibilityBoxVolume>(self)->size;
}

void volumeBindingSetSize(ManagedObject* self, const Vector3* value) {
    resolveBindingReceiver<VisibilityBoxVolume>(self)->size = *value;
}

uint8_t portalBindingOpen(ManagedObject* self) {
    return bindingBoolResult(resolveBindingReceiver<VisibilityPortal>(self)->isOpen);
}

void portalBindingSetOpen(ManagedObject* self, uint32_t value) {
    // Opening goes through the portal's method, though the getter reads the field. A direct store
    // would leave out whatever else the method does.
    resolveBindingReceiver<VisibilityPortal>(self)->setOpen(bindingBoolArgument(value));
}

// ---- the material projector ----

MaterialProjector* projectorBindingSelf(ManagedObject* self) {
    return resolveBindingReceiver<MaterialProjector>(self);
}

// The field is a template argument, so each projector value gets a function of its own whose
// address can stand in the table. A new float property needs two rows there and no new function.
template <float MaterialProjector::*Field> float projectorBindingFloat(ManagedObject* self) {
    return projectorBindingSelf(self)->*Field;
}

// The value is stored without a range test, so the near plane, for example, is not compared with
// the far one.
template <float MaterialProjector::*Field> void projectorBindingSetFloat(ManagedObject* self, float value) {
    projectorBindingSelf(self)->*Field = value;
}

uint8_t projectorBindingOrthographic(ManagedObject* self) {
    return bindingBoolResult(projectorBindingSelf(self)->orthographic);
}

void projectorBindingSetOrthographic(ManagedObject* self, uint32_t value) {
    projectorBindingSelf(self)->orthographic = bindingBoolArgument(value);
}

int32_t projectorBindingIgnoreLayers(ManagedObject* self) {
    return static_cast<int32_t>(projectorBindingSelf(self)->ignoreLayers);
}

void projectorBindingSetIgnoreLayers(ManagedObject* self, int32_t mask) {
    // Scripts hold the layer mask as a signed integer and the projector as an unsigned one; the
    // casts keep all 32 bits. A mask of -1 becomes 0xFFFFFFFF, and reading it gives -1 again.
    projectorBindingSelf(self)->ignoreLayers = static_cast<uint32_t>(mask);
}

ManagedObject* projectorBindingMaterial(ManagedObject* self) {
    // The lookup happens on reading, which is what allows the setter to store an id unseen: a
    // material destroyed since then gives null, while the stored id stays.
    return renderingBindingResolvedId(projectorBindingSelf(self)->material.instanceId);
}

// The wrapper's id is stored as it is, without resolving it or testing its class.
void projectorBindingSetMaterial(ManagedObject* self, ManagedObject* material) {
    const int32_t id = renderingBindingWrapperId(material);
    projectorBindingSelf(self)->material.instanceId = id;
}

// ---- the sky material override ----

ManagedObject* skyOverrideBindingMaterial(ManagedObject* self) {
    return bindingWrapperResult(resolveBindingReceiver<SkyMaterialOverride>(self)->getMaterial());
}

// Resolved as a material first: a wrapper of something else, or of a dead object, stores 0.
void skyOverrideBindingSetMaterial(ManagedObject* self, ManagedObject* material) {
    Object* resolved = material != nullptr ? resolveBindingArgument(material, Material::kClassId) : nullptr;
    // This test must come before the static_cast below, which would otherwise treat an object of
    // another class as a material.
    if (resolved != nullptr && !isDerivedFrom(resolved->getClassIdBits(), Material::kClassId)) {
        resolved = nullptr;
    }
    resolveBindingReceiver<SkyMaterialOverride>(self)->setMaterial(static_cast<Material*>(resolved));
}

// ---- light probes ----

LightProbeSet* probesBindingSelf(ManagedObject* self) {
    return resolveBindingReceiver<LightProbeSet>(self);
}

void probesBindingInterpolate(ManagedObject* self, const Vector3* position, ManagedObject* renderer,
                              ManagedArray* coefficients) {
    // The length has to be exactly 27 and not just enough, since one probe's coefficients fill the
    // whole array. Null is tested first, before the length is read.
    if (coefficients == nullptr || managedArrayLength(coefficients) != kProbeCoefficientFloats) {
        raiseArgumentError(
            "LightProbeSet.GetInterpolatedLightProbe: the coefficient array must hold %d floats",
            kProbeCoefficientFloats);
    }
    Object* resolvedRenderer =
        renderer != nullptr ? resolveBindingArgument(renderer, Renderer::kClassId) : nullptr;
    // The renderer is optional. A missing, dead or wrong one is not an error but becomes null, and
    // the lookup then has the position to go by.
    if (resolvedRenderer != nullptr &&
        !isDerivedFrom(resolvedRenderer->getClassIdBits(), Renderer::kClassId)) {
        resolvedRenderer = nullptr;
    }
    LightProbeSet* set = probesBindingSelf(self);
    auto* out = reinterpret_cast<float*>(managedArrayElementAddress(coefficients, 0, sizeof(float)));
    // The hint, weights and height are needed by the call but dropped afterwards. Only the
    // coefficients, written directly into the script's array, reach the caller, and nothing is
    // carried over to the next lookup.
    int32_t hint = -1;
    Vector4 weights{0.0f, 0.0f, 0.0f, 0.0f};
    float height = 0.0f;
    interpolateLightProbes(*set, *position, static_cast<Renderer*>(resolvedRenderer), hint, weights, out,
                           &height);
}

ManagedArray* probesBindingPositions(ManagedObject* self) {
    LightProbeSet* set = probesBindingSelf(self);
    ManagedClass* vector3 = findCachedClass("Vector3", kEngineScriptAssemblyName, kEngineScriptNamespace);
    // Without the script's vector class no array can be made, so null is returned; a set without
    // probes gives an empty array.
    if (vector3 == nullptr) {
        return nullptr;
    }
    ManagedArray* array = newManagedArray(vector3, sizeof(Vector3), set->positions.size());
    if (array != nullptr && !set->positions.empty()) {
        std::memcpy(managedArrayElementAddress(array, 0, sizeof(Vector3)), set->positions.data(),
                    set->positions.size() * sizeof(Vector3));
    }
    return array;
}

ManagedArray* probesBindingCoefficients(ManagedObject* self) {
    LightProbeSet* set = probesBindingSelf(self);
    ScriptClassHandleHolder* holder = getScriptClassHandleHolder();
    if (holder == nullptr) {
        return nullptr;
    }
    // A set with positions but no coefficients gives an empty array. Otherwise the length follows
    // the positions: 4 probes give 4 x 27 = 108 floats.
    const size_t count = set->coefficients.empty() ? 0 : set->positions.size() * kProbeCoefficientFloats;
    ManagedArray* array = newManagedArray(holder->commonClasses().singleClass, sizeof(float), count);
    if (array != nullptr && count != 0) {
        // The coefficient array holds one record of 27 floats per probe.
        const size_t copied = std::min(count, set->coefficients.size() * kProbeCoefficientFloats);
        // The copy is limited to the records that exist. With 4 positions but 3 records, 81 of the
        // 108 floats are copied and the last 27 stay as the new array had them.
        std::memcpy(managedArrayElementAddress(array, 0, sizeof(float)), set->coefficients.data(),
                    copied * sizeof(float));
    }
    return array;
}

void probesBindingSetCoefficients(ManagedObject* self, ManagedArray* values) {
    // A null array counts as length 0, so it passes the test below only for a set that has no
    // probes.
    const uint32_t length = values != nullptr ? managedArrayLength(values) : 0;
    LightProbeSet* set = probesBindingSelf(self);
    const size_t expected = set->positions.size() * kProbeCoefficientFloats;
    // The length must fit the probes exactly: 4 probes take 108 floats, and 107 or 109 raise. The
    // test comes before any change, so the old coefficients survive a wrong array.
    if (length != expected) {
        raiseArgumentError("LightProbeSet.Coefficients: %u floats given, the %u probes need %u", length,
                           static_cast<uint32_t>(set->positions.size()), static_cast<uint32_t>(expected));
    }
    // An empty array has no first element to point at, so this case clears the coefficients
    // directly and does not go on to the call below.
    if (length == 0) {
        set->coefficients.clear();
        return;
    }
    set->setCoefficients(reinterpret_cast<const float*>(managedArrayElementAddress(values, 0, sizeof(float))),
                         static_cast<int32_t>(length));
}

int32_t probesBindingCount(ManagedObject* self) {
    return probesBindingSelf(self)->getProbeCount();
}

int32_t probesBindingCellCount(ManagedObject* self) {
    // The cells are the tetrahedra stored with the set, so this number is separate from the count
    // of probes above.
    return static_cast<int32_t>(probesBindingSelf(self)->tetrahedra.size());
}

// ---- global rendering settings ----

ManagedArray* renderingBindingQualityNames() {
    const GraphicsQualityLevels* levels = getGraphicsQualityLevels();
    // Without quality levels the script gets an array with no names, not null, so it can loop over
    // the result in either case.
    return stringVectorToManagedArray(levels != nullptr ? levels->levelNames() : StringVector());
}

int32_t renderingBindingTextureQuality() {
    return getTextureQualityLevel();
}

void renderingBindingSetTextureQuality(int32_t level) {
    setTextureQualityLevel(level, true);
}

int32_t renderingBindingAnisotropicMode() {
    return getAnisotropicMode();
}

void renderingBindingSetAnisotropicMode(int32_t mode) {
    setAnisotropicMode(mode);
}

void renderingBindingSetAnisotropicLimits(int32_t forcedMinimum, int32_t maximum) {
    // The two limits are plain integers of the same type, so exchanging them would go unnoticed by
    // the compiler: the forced minimum comes first, the maximum second.
    setAnisotropicLimits(forcedMinimum, maximum);
}

ManagedObject* renderingBindingWhiteTexture() {
    return bindingWrapperResult(getBuiltinWhiteTexture());
}

ManagedObject* renderingBindingBlackTexture() {
    return bindingWrapperResult(getBuiltinBlackTexture());
}

// Depth bits become the pool's depth kind: none, the 16-bit buffer, or the larger one.
int32_t renderingBindingDepthKind(int32_t depthBits) {
    // 0 or less gives kind 0, 1 to 16 give kind 1, and anything above, such as 24 or 32, gives
    // kind 2. The exact number of bits is not passed on to the pool.
    return depthBits <= 0 ? 0 : (depthBits <= 16 ? 1 : 2);
}

ManagedObject* renderingBindingGetTemporary(int32_t width, int32_t height, int32_t depthBits, int32_t format,
                                            int32_t antiAliasing, int32_t flags) {
    RenderTargetPool* pool = getRenderTargetPool();
    if (pool == nullptr) {
        return nullptr;
    }
    // The last two arguments change places: a script passes antiAliasing before flags, while the
    // pool takes flags first and antiAliasing at the end. Both are integers, so a mix-up would
    // compile.
    return bindingWrapperResult(pool->getTemporary(width, height, renderingBindingDepthKind(depthBits),
                                                   format, static_cast<uint32_t>(flags), 2, antiAliasing));
}

ManagedObject* renderingBindingActiveTarget() {
    return bindingWrapperResult(getActiveRenderTarget());
}

uint8_t renderingBindingTargetsAvailable() {
    return bindingBoolResult(areRenderTargetsAvailable());
}

void renderingBindingSetTargetsEnabled(uint32_t value) {
    setRenderTargetsEnabled(bindingBoolArgument(value));
}

// The prefix is joined to the name by the compiler, so the name must be a string literal:
// "Drawing::Blit" becomes "VireoEngine.Drawing::Blit". The cast drops the function's type, so
// nothing compares its parameters with the script's declaration.
#define VIREO_RENDERING_BINDING(name, function)                                                              \
    { "VireoEngine." name, reinterpret_cast<const void*>(&function) }

// The order of the rows carries no meaning, since name and function travel together. The names
// must match the script declarations letter for letter, and a ByRef row receives structures
// through pointers.
const BindingEntry kRenderingBindingRows[] = {
    VIREO_RENDERING_BINDING("SceneRenderSettings::get_SkyMaterial", renderingBindingSkyMaterial),
    VIREO_RENDERING_BINDING("Object::FindById", renderingBindingObjectFromId),
    VIREO_RENDERING_BINDING("SceneRenderSettings::set_SkyMaterial", renderingBindingSetSkyMaterial),
    VIREO_RENDERING_BINDING("RenderTargetTexture::SetActiveTarget", renderingBindingSetActiveTarget),
    VIREO_RENDERING_BINDING("RenderTargetTexture::SetRenderBufferByRef", renderingBindingSetRenderBuffer),
    VIREO_RENDERING_BINDING("RenderTargetTexture::SetRenderBuffersByRef", renderingBindingSetRenderBuffers),
    VIREO_RENDERING_BINDING("LightmapTable::SetLightProbes", renderingBindingSetLightProbes),
    VIREO_RENDERING_BINDING("LightmapTable::get_Entries", renderingBindingLightmaps),
    VIREO_RENDERING_BINDING("LightmapTable::set_Entries", renderingBindingSetLightmaps),
    VIREO_RENDERING_BINDING("FrustumPlanes::ExtractByRef", renderingBindingFrustumPlanes),
    VIREO_RENDERING_BINDING("FrustumPlanes::TestBoxByRef", renderingBindingBoxIntersectsPlanes),
    VIREO_RENDERING_BINDING("Drawing::DrawCameraSky", renderingBindingDrawCameraSky),
    VIREO_RENDERING_BINDING("Drawing::SetupLights", renderingBindingSetupLights),
    VIREO_RENDERING_BINDING("Drawing::LoadRectangleProjection", renderingBindingLoadRectangleProjection),
    VIREO_RENDERING_BINDING("Drawing::DrawMeshNowByRef", renderingBindingDrawMeshAt),
    VIREO_RENDERING_BINDING("Drawing::DrawMeshNowWithMatrixByRef", renderingBindingDrawMeshWithMatrix),
    VIREO_RENDERING_BINDING("Drawing::QueueMeshByRef", renderingBindingQueueMeshAt),
    VIREO_RENDERING_BINDING("Drawing::QueueMeshWithMatrixByRef", renderingBindingQueueMeshWithMatrix),
    VIREO_RENDERING_BINDING("Drawing::DrawTextureByRef", renderingBindingDrawTexture),
    VIREO_RENDERING_BINDING("Mesh::CombineVerticesIntoNew", renderingBindingCombineIntoNew),
    VIREO_RENDERING_BINDING("Mesh::CombineIntoExisting", renderingBindingCombineIntoExisting),
    VIREO_RENDERING_BINDING("Drawing::LoadCameraPixelProjection", renderingBindingLoadCameraPixelProjection),
    VIREO_RENDERING_BINDING("Screen::get_Resolutions", renderingBindingResolutions),
    VIREO_RENDERING_BINDING("Drawing::SetRandomWriteTarget", renderingBindingSetRandomWriteTarget),
    VIREO_RENDERING_BINDING("Drawing::Blit", renderingBindingBlit),
    VIREO_RENDERING_BINDING("Drawing::BlitWithMaterial", renderingBindingBlitWithMaterial),
    VIREO_RENDERING_BINDING("Drawing::BlitMultiTap", renderingBindingBlitMultiTap),
    VIREO_RENDERING_BINDING("VisibilityBoxVolume::ReadCenterByRef", volumeBindingCenter),
    VIREO_RENDERING_BINDING("VisibilityBoxVolume::WriteCenterByRef", volumeBindingSetCenter),
    VIREO_RENDERING_BINDING("VisibilityBoxVolume::ReadSizeByRef", volumeBindingSize),
    VIREO_RENDERING_BINDING("VisibilityBoxVolume::WriteSizeByRef", volumeBindingSetSize),
    VIREO_RENDERING_BINDING("VisibilityPortal::get_Open", portalBindingOpen),
    VIREO_RENDERING_BINDING("VisibilityPortal::set_Open", portalBindingSetOpen),
    VIREO_RENDERING_BINDING("MaterialProjector::get_NearClipPlane",
                            projectorBindingFloat<&MaterialProjector::nearClip>),
    VIREO_RENDERING_BINDING("MaterialProjector::set_NearClipPlane",
                            projectorBindingSetFloat<&MaterialProjector::nearClip>),
    VIREO_RENDERING_BINDING("MaterialProjector::get_FarClipPlane",
                            projectorBindingFloat<&MaterialProjector::farClip>),
    VIREO_RENDERING_BINDING("MaterialProjector::set_FarClipPlane",
                            projectorBindingSetFloat<&MaterialProjector::farClip>),
    VIREO_RENDERING_BINDING("MaterialProjector::get_FieldOfView",
                            projectorBindingFloat<&MaterialProjector::fieldOfView>),
    VIREO_RENDERING_BINDING("MaterialProjector::set_FieldOfView",
                            projectorBindingSetFloat<&MaterialProjector::fieldOfView>),
    VIREO_RENDERING_BINDING("MaterialProjector::get_AspectRatio",
                            projectorBindingFloat<&MaterialProjector::aspectRatio>),
    VIREO_RENDERING_BINDING("MaterialProjector::set_AspectRatio",
                            projectorBindingSetFloat<&MaterialProjector::aspectRatio>),
    VIREO_RENDERING_BINDING("MaterialProjector::get_Orthographic", projectorBindingOrthographic),
    VIREO_RENDERING_BINDING("MaterialProjector::set_Orthographic", projectorBindingSetOrthographic),
    VIREO_RENDERING_BINDING("MaterialProjector::get_OrthographicSize",
                            projectorBindingFloat<&MaterialProjector::orthographicSize>),
    VIREO_RENDERING_BINDING("MaterialProjector::set_OrthographicSize",
                            projectorBindingSetFloat<&MaterialProjector::orthographicSize>),
    VIREO_RENDERING_BINDING("MaterialProjector::get_IgnoreLayers", projectorBindingIgnoreLayers),
    VIREO_RENDERING_BINDING("MaterialProjector::set_IgnoreLayers", projectorBindingSetIgnoreLayers),
    VIREO_RENDERING_BINDING("MaterialProjector::get_Material", projectorBindingMaterial),
    VIREO_RENDERING_BINDING("MaterialProjector::set_Material", projectorBindingSetMaterial),
    VIREO_RENDERING_BINDING("SkyMaterialOverride::get_Material", skyOverrideBindingMaterial),
    VIREO_RENDERING_BINDING("SkyMaterialOverride::set_Material", skyOverrideBindingSetMaterial),
    VIREO_RENDERING_BINDING("LightProbeSet::GetInterpolatedLightProbeByRef", probesBindingInterpolate),
    VIREO_RENDERING_BINDING("LightProbeSet::get_Positions", probesBindingPositions),
    VIREO_RENDERING_BINDING("LightProbeSet::get_Coefficients", probesBindingCoefficients),
    VIREO_RENDERING_BINDING("LightProbeSet::set_Coefficients", probesBindingSetCoefficients),
    VIREO_RENDERING_BINDING("LightProbeSet::get_Count", probesBindingCount),
    VIREO_RENDERING_BINDING("LightProbeSet::get_CellCount", probesBindingCellCount),
    VIREO_RENDERING_BINDING("CurrentQualityLevel::get_Names", renderingBindingQualityNames),
    VIREO_RENDERING_BINDING("Texture::get_GlobalMipLimit", renderingBindingTextureQuality),
    VIREO_RENDERING_BINDING("Texture::set_GlobalMipLimit", renderingBindingSetTextureQuality),
    VIREO_RENDERING_BINDING("Texture::get_AnisotropicMode", renderingBindingAnisotropicMode),
    VIREO_RENDERING_BINDING("Texture::set_AnisotropicMode", renderingBindingSetAnisotropicMode),
    VIREO_RENDERING_BINDING("Texture::SetGlobalAnisotropyLimits", renderingBindingSetAnisotropicLimits),
    VIREO_RENDERING_BINDING("Texture2D::get_White", renderingBindingWhiteTexture),
    VIREO_RENDERING_BINDING("Texture2D::get_Black", renderingBindingBlackTexture),
    VIREO_RENDERING_BINDING("RenderTargetTexture::BorrowFromPool", renderingBindingGetTemporary),
    VIREO_RENDERING_BINDING("RenderTargetTexture::GetActiveTarget", renderingBindingActiveTarget),
    VIREO_RENDERING_BINDING("RenderTargetTexture::get_TargetsAvailable", renderingBindingTargetsAvailable),
    VIREO_RENDERING_BINDING("RenderTargetTexture::set_TargetsAvailable", renderingBindingSetTargetsEnabled),
};

#undef VIREO_RENDERING_BINDING

// Worked out from the table, so that the arrays and the loop below follow when a row is added or
// removed.
constexpr size_t kRenderingBindingCount = sizeof(kRenderingBindingRows) / sizeof(kRenderingBindingRows[0]);

} // namespace

void registerRenderingBindings() {
    // Static storage keeps both arrays alive after the function returns. They are one longer than
    // the table, and the loop never writes that last element, so each ends in a null.
    static const char* names[kRenderingBindingCount + 1] = {};
    static const void* functions[kRenderingBindingCount + 1] = {};
    for (size_t i = 0; i < kRenderingBindingCount; ++i) {
        // Name and function are written at the same index, which is the only link between the two
        // arrays once they are apart.
        names[i] = kRenderingBindingRows[i].name;
        functions[i] = kRenderingBindingRows[i].function;
    }
    registerBindingTable(names, functions);
}

} // namespace vireo
