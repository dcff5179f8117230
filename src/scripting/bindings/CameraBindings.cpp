// Cameras as scripts reach them. The two layer masks are the visible layers and the auxiliary mask; the
// projection-kind override is the transparent sort rule; the pass flags are the depth-texture flags; the
// three option bytes are occlusion culling, spherical layer culling and the stencil clear after lighting;
// the two further floats are the stereo eye and focus distances; the target-format flag is the high
// dynamic range wish, and its effective value whether the camera renders in high dynamic range.

#include "scripting/bindings/CameraBindings.h"

#include "core/log/Log.h"
#include "gfx/shaders/Shader.h"
#include "gfx/textures/CubeTexture.h"
#include "gfx/textures/RenderTargetTexture.h"
#include "render/Camera.h"
#include "render/ImageEffectChain.h"
#include "render/lighting/QueuedRenderableRegistry.h"
#include "scripting/ManagedExceptions.h"
#include "scripting/ScriptClassHandles.h"
#include "scripting/ScriptComponent.h"
#include "scripting/bindings/BindingFramework.h"
#include "world/entities/Entity.h"

#include <cstdint>

namespace vireo {

namespace {

// The script value of a render buffer: the owning render texture's instance id and a device surface.
struct CameraBufferRecord {
    // The record crosses from scripts by pointer and is read field by field, so the order and size
    // of the two fields must match the script-side value. cameraBindingSetTargetBuffers copies
    // them into a CameraTargetBuffer.
    int32_t instanceId;
    RenderSurfaceHandle surface;
};

// The two ray bindings pass these fields straight to the camera as its output references, so a ray
// needs no intermediate copy. Origin comes first, and the script-side value must keep that order.
struct CameraRayRecord {
    Vector3 origin;
    Vector3 direction;
};

// Both flag sets activate the target. They differ in one bit: the second adds
// kCameraRenderNoStateSave, which cameraBindingRenderDontRestore passes and the two other render
// bindings leave out.
constexpr uint32_t kScriptRenderFlags = kCameraRenderActivateTarget;
constexpr uint32_t kScriptRenderFlagsNoStateSave = kCameraRenderActivateTarget | kCameraRenderNoStateSave;

// Every per-camera binding reaches its camera through this call and dereferences the result
// without a null test. The bindings therefore rely on resolveBindingReceiver not returning for a
// receiver it cannot resolve.
Camera* cameraBindingSelf(ManagedObject* self) {
    return resolveBindingReceiver<Camera>(self);
}

// The registry's screen cameras then its texture cameras, each list in depth order.
DynamicArray<Object*> cameraBindingAllCameras() {
    // The list uses the temporary memory label and is meant to be consumed within the binding that
    // asked for it. The order is not one global depth order: with two screen cameras and one
    // texture camera, indices 0 and 1 are the screen cameras and index 2 is the texture camera,
    // whatever its depth. Without a registry the list is empty.
    DynamicArray<Object*> cameras(kMemLabelTemp);
    if (QueuedRenderableRegistry* registry = getQueuedRenderableRegistry()) {
        for (Camera* camera : registry->screenCameras) {
            cameras.pushBack(camera);
        }
        for (Camera* camera : registry->textureCameras) {
            cameras.pushBack(camera);
        }
    }
    return cameras;
}

// This must add up the same two lists that cameraBindingAllCameras joins, because a script can
// size its array from this count before it calls GetAllCameras. If one of them gains or drops a
// list, the other has to follow.
int32_t cameraBindingCount() {
    const QueuedRenderableRegistry* registry = getQueuedRenderableRegistry();
    return registry != nullptr
               ? static_cast<int32_t>(registry->screenCameras.size() + registry->textureCameras.size())
               : 0;
}

// The registry keeps the camera being rendered as an instance id, with 0 meaning none. The id is
// resolved to a camera on each call, so no pointer is held between calls.
ManagedObject* cameraBindingCurrent() {
    const QueuedRenderableRegistry* registry = getQueuedRenderableRegistry();
    if (registry == nullptr || registry->currentCameraId == 0) {
        return nullptr;
    }
    return bindingWrapperResult(resolveInstanceAs<Camera>(registry->currentCameraId));
}

ManagedArray* cameraBindingAll() {
    return newWrapperArray(Camera::kClassId, cameraBindingAllCameras());
}

// Fills an array the script already owns, which avoids the new array that get_AllCameras makes.
// The length is checked before the first write: an array of 2 with 3 cameras raises the argument
// error and no element is touched. A longer array is accepted, and the returned count tells the
// script how much of it to read.
int32_t cameraBindingFillAll(ManagedArray* out) {
    requireNonNullArgument(out);
    const DynamicArray<Object*> cameras = cameraBindingAllCameras();
    if (managedArrayLength(out) < cameras.size()) {
        raiseArgumentError("Camera.GetAllCameras: the array holds %u cameras, %u are needed",
                           managedArrayLength(out), static_cast<uint32_t>(cameras.size()));
    }
    return static_cast<int32_t>(fillWrapperArrayFromObjects(out, cameras, 0));
}

// A float field read and written in place.
template <float Camera::*Field> float cameraBindingFloat(ManagedObject* self) {
    // The field is a template argument, so each table row instantiates a separate plain function
    // whose address can go into the table. Reading the member directly runs no camera logic.
    return cameraBindingSelf(self)->*Field;
}

// Writes the member with no setter, so nothing else in the camera reacts and no range is checked.
// The table uses it for the two stereo distances; the other floats go through
// cameraBindingSetFloat.
template <float Camera::*Field> void cameraBindingSetFloatField(ManagedObject* self, float value) {
    cameraBindingSelf(self)->*Field = value;
}

// Goes through the camera's own setter, given as a template argument. Use this form for a new row
// whenever Camera has a setter for the value, so that whatever the setter does beyond storing is
// kept.
template <void (Camera::*Setter)(float)> void cameraBindingSetFloat(ManagedObject* self, float value) {
    (cameraBindingSelf(self)->*Setter)(value);
}

template <bool Camera::*Field> uint8_t cameraBindingFlag(ManagedObject* self) {
    return bindingBoolResult(cameraBindingSelf(self)->*Field);
}

// Booleans arrive from scripts as 32-bit integers and go back as single bytes, hence the
// conversion helpers on both sides. The flag is stored directly, without a setter.
template <bool Camera::*Field> void cameraBindingSetFlag(ManagedObject* self, uint32_t value) {
    cameraBindingSelf(self)->*Field = bindingBoolArgument(value);
}

int32_t cameraBindingRenderPath(ManagedObject* self) {
    return cameraBindingSelf(self)->renderPathSetting;
}

void cameraBindingSetRenderPath(ManagedObject* self, int32_t path) {
    cameraBindingSelf(self)->setRenderPath(path);
}

// Asks the camera for the path it really uses, while get_RenderPath returns the stored setting.
// The two can differ, so a script that wants its own value back must read the setting.
int32_t cameraBindingEffectiveRenderPath(ManagedObject* self) {
    return static_cast<int32_t>(cameraBindingSelf(self)->getEffectiveRenderPath());
}

// Getter and setter of this property do not share a value: the setter row writes
// allowHighDynamicRange, while this asks for the effective state. A script that writes true may
// therefore still read false.
uint8_t cameraBindingHighDynamicRange(ManagedObject* self) {
    return bindingBoolResult(cameraBindingSelf(self)->usesHighDynamicRange());
}

void cameraBindingSetOrthographic(ManagedObject* self, uint32_t value) {
    cameraBindingSelf(self)->setOrthographic(bindingBoolArgument(value));
}

int32_t cameraBindingSortRule(ManagedObject* self) {
    return cameraBindingSelf(self)->transparentSortRule;
}

// The integer is stored as it comes, with no range check and no setter, so code that reads the
// rule must cope with any value.
void cameraBindingSetSortRule(ManagedObject* self, int32_t value) {
    cameraBindingSelf(self)->transparentSortRule = value;
}

// Scripts see the mask as a signed integer. The bits are unchanged, but a mask with layer 31 set
// reads as a negative number.
int32_t cameraBindingVisibleLayers(ManagedObject* self) {
    return static_cast<int32_t>(cameraBindingSelf(self)->visibleLayers);
}

// The cast keeps all 32 bits, so -1 from a script becomes 0xFFFFFFFF and selects every layer.
// Unlike the read, the write goes through the camera's setter.
void cameraBindingSetVisibleLayers(ManagedObject* self, int32_t mask) {
    cameraBindingSelf(self)->setVisibleLayers(static_cast<uint32_t>(mask));
}

int32_t cameraBindingAuxiliaryMask(ManagedObject* self) {
    return static_cast<int32_t>(cameraBindingSelf(self)->auxiliaryLayerMask);
}

void cameraBindingSetAuxiliaryMask(ManagedObject* self, int32_t mask) {
    cameraBindingSelf(self)->setAuxiliaryLayerMask(static_cast<uint32_t>(mask));
}

// Structures larger than a register value are returned through an out pointer supplied by the
// script side, and setters take a const pointer. The ByRef names in the table mark such rows.
void cameraBindingBackground(ManagedObject* self, ColorRGBA* out) {
    *out = cameraBindingSelf(self)->backgroundColor;
}

void cameraBindingSetBackground(ManagedObject* self, const ColorRGBA* value) {
    cameraBindingSelf(self)->setBackgroundColor(*value);
}

void cameraBindingViewport(ManagedObject* self, Rect* out) {
    *out = cameraBindingSelf(self)->viewportRect;
}

void cameraBindingSetViewport(ManagedObject* self, const Rect* value) {
    cameraBindingSelf(self)->setNormalizedViewportRect(*value);
}

void cameraBindingPixelRect(ManagedObject* self, Rect* out) {
    *out = cameraBindingSelf(self)->getScreenPixelRect();
}

void cameraBindingSetPixelRect(ManagedObject* self, const Rect* value) {
    cameraBindingSelf(self)->setScreenPixelRect(*value);
}

ManagedObject* cameraBindingTargetTexture(ManagedObject* self) {
    return bindingWrapperResult(cameraBindingSelf(self)->resolveTargetTexture());
}

// A null texture is a valid argument here and hands a null target to the camera. The argument is
// resolved before the receiver, so a bad texture is dealt with first.
void cameraBindingSetTargetTexture(ManagedObject* self, ManagedObject* texture) {
    RenderTargetTexture* target =
        texture != nullptr ? resolveBindingArgument<RenderTargetTexture>(texture) : nullptr;
    cameraBindingSelf(self)->setRenderTarget(target);
}

// Accepts one colour buffer and one depth buffer, and both pointers must be valid. The converted
// buffers are locals and the colour one is passed by address with a count of 1, so
// setTargetBuffers may use that address only during the call.
void cameraBindingSetTargetBuffers(ManagedObject* self, const CameraBufferRecord* color,
                                   const CameraBufferRecord* depth) {
    Camera* camera = cameraBindingSelf(self);
    const CameraTargetBuffer colorBuffer{color->instanceId, color->surface};
    const CameraTargetBuffer depthBuffer{depth->instanceId, depth->surface};
    camera->setTargetBuffers(&colorBuffer, 1, depthBuffer);
}

float cameraBindingPixelWidth(ManagedObject* self) {
    return cameraBindingSelf(self)->getPixelWidth();
}

float cameraBindingPixelHeight(ManagedObject* self) {
    return cameraBindingSelf(self)->getPixelHeight();
}

void cameraBindingCameraToWorld(ManagedObject* self, Matrix4x4* out) {
    *out = cameraBindingSelf(self)->getCameraToWorldMatrix();
}

void cameraBindingWorldToCamera(ManagedObject* self, Matrix4x4* out) {
    *out = cameraBindingSelf(self)->getWorldToCameraMatrix();
}

void cameraBindingSetWorldToCamera(ManagedObject* self, const Matrix4x4* value) {
    cameraBindingSelf(self)->setWorldToCameraMatrix(*value);
}

void cameraBindingResetWorldToCamera(ManagedObject* self) {
    cameraBindingSelf(self)->restoreAutomaticView();
}

void cameraBindingProjection(ManagedObject* self, Matrix4x4* out) {
    *out = cameraBindingSelf(self)->getProjectionMatrix();
}

void cameraBindingSetProjection(ManagedObject* self, const Matrix4x4* value) {
    cameraBindingSelf(self)->setProjectionMatrix(*value);
}

// The counterpart of WriteProjectionMatrixByRef: it hands the projection back to the camera's
// automatic calculation. View matrix and aspect have a reset of their own, and one reset does not
// call another.
void cameraBindingResetProjection(ManagedObject* self) {
    cameraBindingSelf(self)->restoreAutomaticProjection();
}

void cameraBindingResetAspect(ManagedObject* self) {
    cameraBindingSelf(self)->restoreAutomaticAspect();
}

// Returns the value stored in the camera; nothing is computed at the time of the call.
void cameraBindingVelocity(ManagedObject* self, Vector3* out) {
    *out = cameraBindingSelf(self)->velocity;
}

int32_t cameraBindingClearMode(ManagedObject* self) {
    return static_cast<int32_t>(cameraBindingSelf(self)->clearMode);
}

// The mode is not checked here. A negative number turns into a large unsigned one, for example -1
// into 4294967295, before the setter sees it.
void cameraBindingSetClearMode(ManagedObject* self, int32_t mode) {
    cameraBindingSelf(self)->setClearMode(static_cast<uint32_t>(mode));
}

uint8_t cameraBindingStereoEnabled(ManagedObject* self) {
    return bindingBoolResult(cameraBindingSelf(self)->isStereoEnabled());
}

void cameraBindingWorldToScreen(ManagedObject* self, const Vector3* point, Vector3* out) {
    *out = cameraBindingSelf(self)->convertWorldToScreen(*point);
}

void cameraBindingWorldToViewport(ManagedObject* self, const Vector3* point, Vector3* out) {
    *out = cameraBindingSelf(self)->convertWorldToViewport(*point);
}

void cameraBindingViewportToWorld(ManagedObject* self, const Vector3* point, Vector3* out) {
    *out = cameraBindingSelf(self)->convertViewportToWorld(*point);
}

void cameraBindingScreenToWorld(ManagedObject* self, const Vector3* point, Vector3* out) {
    *out = cameraBindingSelf(self)->convertScreenToWorld(*point);
}

void cameraBindingScreenToViewport(ManagedObject* self, const Vector3* point, Vector3* out) {
    *out = cameraBindingSelf(self)->convertScreenToViewport(*point);
}

void cameraBindingViewportToScreen(ManagedObject* self, const Vector3* point, Vector3* out) {
    *out = cameraBindingSelf(self)->convertViewportToScreen(*point);
}

// The rays take the point's x and y only.
void cameraBindingViewportRay(ManagedObject* self, const Vector3* point, CameraRayRecord* out) {
    // The z component is replaced by zero, so a depth left in the script's point cannot shift the
    // ray: (0.5, 0.5, 7) is passed on as (0.5, 0.5, 0). The camera writes origin and direction
    // directly into the script's record.
    cameraBindingSelf(self)->rayThroughViewportPoint(Vector3{point->x, point->y, 0.0f}, out->origin,
                                                     out->direction);
}

void cameraBindingScreenRay(ManagedObject* self, const Vector3* point, CameraRayRecord* out) {
    cameraBindingSelf(self)->rayThroughScreenPoint(Vector3{point->x, point->y, 0.0f}, out->origin,
                                                   out->direction);
}

void cameraBindingClearAndDrawSky(ManagedObject* self) {
    cameraBindingSelf(self)->clearAndDrawSky();
}

void cameraBindingRender(ManagedObject* self) {
    // A null shader and an empty tag ask for a render without shader replacement. The render runs
    // inside this call, so the script continues after it returns.
    cameraBindingSelf(self)->render(kScriptRenderFlags, nullptr, "");
}

// The shader applies to this one render, in contrast to SetReplacementShader, which leaves it set
// on the camera. A null shader is allowed and is passed on with the tag. The converted text is a
// local that lives until the render has returned, which keeps the character pointer valid
// throughout.
void cameraBindingRenderWithShader(ManagedObject* self, ManagedObject* shader, ManagedString* tag) {
    Shader* resolved = shader != nullptr ? resolveBindingArgument<Shader>(shader) : nullptr;
    String text;
    managedStringToString(text, tag);
    cameraBindingSelf(self)->render(kScriptRenderFlags, resolved, text.c_str());
}

// The tag pointer refers to a local string that is gone when this returns, so setOverrideShader
// has to take its own copy of the text. The override stays until it is replaced or cleared through
// ResetReplacementShader.
void cameraBindingSetReplacementShader(ManagedObject* self, ManagedObject* shader, ManagedString* tag) {
    Shader* resolved = shader != nullptr ? resolveBindingArgument<Shader>(shader) : nullptr;
    String text;
    managedStringToString(text, tag);
    cameraBindingSelf(self)->setOverrideShader(resolved, text.c_str());
}

void cameraBindingResetReplacementShader(ManagedObject* self) {
    cameraBindingSelf(self)->setOverrideShader(nullptr, "");
}

void cameraBindingRenderDontRestore(ManagedObject* self) {
    cameraBindingSelf(self)->render(kScriptRenderFlagsNoStateSave, nullptr, "");
}

// The camera is resolved before the null test because the report carries its instance id. A
// missing target is reported and answered with false, not raised as an exception, so a script must
// look at the result. The face mask is passed on bit for bit.
uint8_t cameraBindingRenderToCubeTarget(ManagedObject* self, ManagedObject* texture, int32_t faceMask) {
    RenderTargetTexture* target =
        texture != nullptr ? resolveBindingArgument<RenderTargetTexture>(texture) : nullptr;
    Camera* camera = cameraBindingSelf(self);
    if (target == nullptr) {
        VIREO_REPORT("Camera.RenderToCubemap: the render texture is null or destroyed", kDiagnosticError,
                     camera->getInstanceId());
        return bindingBoolResult(false);
    }
    return bindingBoolResult(camera->renderIntoCubeFaces(target, static_cast<uint32_t>(faceMask)));
}

// The same steps as cameraBindingRenderToCubeTarget, but for a cube texture, which the camera
// fills through a different method. Keep the null handling of the two alike, since both serve the
// script's cube-map rendering.
uint8_t cameraBindingRenderToCubeTexture(ManagedObject* self, ManagedObject* texture, int32_t faceMask) {
    CubeTexture* cube = texture != nullptr ? resolveBindingArgument<CubeTexture>(texture) : nullptr;
    Camera* camera = cameraBindingSelf(self);
    if (cube == nullptr) {
        VIREO_REPORT("Camera.RenderToCubemap: the cube texture is null or destroyed", kDiagnosticError,
                     camera->getInstanceId());
        return bindingBoolResult(false);
    }
    return bindingBoolResult(camera->renderIntoCubeTexture(cube, static_cast<uint32_t>(faceMask)));
}

// Builds a new array of 32 floats on each call, one for each layer with the layer number as index.
// It is a copy, so changing an element in the script does not alter the camera. The result is null
// when the class handles are not available or the array cannot be made.
ManagedArray* cameraBindingLayerCullDistances(ManagedObject* self) {
    Camera* camera = cameraBindingSelf(self);
    ScriptClassHandleHolder* holder = getScriptClassHandleHolder();
    if (holder == nullptr) {
        return nullptr;
    }
    ManagedArray* array = newManagedArray(holder->commonClasses().singleClass, sizeof(float), 32);
    if (array != nullptr) {
        // Elements are written as raw floats at computed addresses. The element size given here
        // must equal the one used to create the array, and the bound must equal its length.
        for (uint32_t i = 0; i < 32; ++i) {
            *reinterpret_cast<float*>(managedArrayElementAddress(array, i, sizeof(float))) =
                camera->layerFarDistances[i];
        }
    }
    return array;
}

// A missing source is reported against the receiving camera, and the receiver then keeps all its
// settings. The receiver is resolved before that test so that its id is at hand for the report.
void cameraBindingCopyFrom(ManagedObject* self, ManagedObject* source) {
    Camera* other = source != nullptr ? resolveBindingArgument<Camera>(source) : nullptr;
    Camera* camera = cameraBindingSelf(self);
    if (other == nullptr) {
        VIREO_REPORT("Camera.CopyFrom: the source camera is null or destroyed", kDiagnosticError,
                     camera->getInstanceId());
        return;
    }
    camera->copyFrom(*other);
}

int32_t cameraBindingPassFlags(ManagedObject* self) {
    return static_cast<int32_t>(cameraBindingSelf(self)->depthTextureFlags);
}

// Replaces the whole set of flags. A script that wants to add one must read the present value,
// combine the bits and write the result back.
void cameraBindingSetPassFlags(ManagedObject* self, int32_t flags) {
    cameraBindingSelf(self)->depthTextureFlags = static_cast<uint32_t>(flags);
}

// Calculates from the camera's current projection and leaves the camera unchanged. To render with
// the result, the script has to write it back through WriteProjectionMatrixByRef.
void cameraBindingObliqueProjection(ManagedObject* self, const Vector4* plane, Matrix4x4* out) {
    *out = computeObliqueNearPlaneProjection(cameraBindingSelf(self)->getProjectionMatrix(), *plane);
}

// The cast to an untyped pointer discards the signature, so the compiler cannot notice a row whose
// function disagrees with its script declaration; parameter and return types must be matched by
// hand. Function is a single macro argument, so a template with two arguments, separated by a
// comma, would not fit without another name for it.
#define VIREO_CAMERA_BINDING(name, function)                                                                 \
    { "VireoEngine.Camera::" name, reinterpret_cast<const void*>(&function) }

// Each row ties a full script method name to a native function. The name string is the only link,
// so a renamed script method needs the same change here. Row order carries no meaning for the copy
// loop in registerCameraBindings.
const BindingEntry kCameraBindingRows[] = {
    VIREO_CAMERA_BINDING("get_AllCamerasCount", cameraBindingCount),
    VIREO_CAMERA_BINDING("get_Current", cameraBindingCurrent),
    VIREO_CAMERA_BINDING("get_AllCameras", cameraBindingAll),
    VIREO_CAMERA_BINDING("GetAllCameras", cameraBindingFillAll),
    VIREO_CAMERA_BINDING("get_FieldOfView", cameraBindingFloat<&Camera::fieldOfView>),
    VIREO_CAMERA_BINDING("set_FieldOfView", cameraBindingSetFloat<&Camera::setFieldOfView>),
    VIREO_CAMERA_BINDING("get_NearPlane", cameraBindingFloat<&Camera::nearClip>),
    VIREO_CAMERA_BINDING("set_NearPlane", cameraBindingSetFloat<&Camera::setNearClip>),
    VIREO_CAMERA_BINDING("get_FarPlane", cameraBindingFloat<&Camera::farClip>),
    VIREO_CAMERA_BINDING("set_FarPlane", cameraBindingSetFloat<&Camera::setFarClip>),
    VIREO_CAMERA_BINDING("get_RenderPath", cameraBindingRenderPath),
    VIREO_CAMERA_BINDING("set_RenderPath", cameraBindingSetRenderPath),
    VIREO_CAMERA_BINDING("get_ActualRenderPath", cameraBindingEffectiveRenderPath),
    VIREO_CAMERA_BINDING("get_HighDynamicRange", cameraBindingHighDynamicRange),
    VIREO_CAMERA_BINDING("set_HighDynamicRange", cameraBindingSetFlag<&Camera::allowHighDynamicRange>),
    VIREO_CAMERA_BINDING("get_OrthographicHalfHeight", cameraBindingFloat<&Camera::orthographicHalfHeight>),
    VIREO_CAMERA_BINDING("set_OrthographicHalfHeight",
                         cameraBindingSetFloat<&Camera::setOrthographicHalfHeight>),
    VIREO_CAMERA_BINDING("get_Orthographic", cameraBindingFlag<&Camera::orthographic>),
    VIREO_CAMERA_BINDING("set_Orthographic", cameraBindingSetOrthographic),
    VIREO_CAMERA_BINDING("get_TransparencySortRule", cameraBindingSortRule),
    VIREO_CAMERA_BINDING("set_TransparencySortRule", cameraBindingSetSortRule),
    VIREO_CAMERA_BINDING("get_Depth", cameraBindingFloat<&Camera::depth>),
    VIREO_CAMERA_BINDING("set_Depth", cameraBindingSetFloat<&Camera::setDepth>),
    VIREO_CAMERA_BINDING("get_Aspect", cameraBindingFloat<&Camera::aspect>),
    VIREO_CAMERA_BINDING("set_Aspect", cameraBindingSetFloat<&Camera::setAspect>),
    VIREO_CAMERA_BINDING("get_VisibleLayers", cameraBindingVisibleLayers),
    VIREO_CAMERA_BINDING("set_VisibleLayers", cameraBindingSetVisibleLayers),
    VIREO_CAMERA_BINDING("get_EventLayers", cameraBindingAuxiliaryMask),
    VIREO_CAMERA_BINDING("set_EventLayers", cameraBindingSetAuxiliaryMask),
    VIREO_CAMERA_BINDING("ReadBackgroundColorByRef", cameraBindingBackground),
    VIREO_CAMERA_BINDING("WriteBackgroundColorByRef", cameraBindingSetBackground),
    VIREO_CAMERA_BINDING("ReadRectByRef", cameraBindingViewport),
    VIREO_CAMERA_BINDING("WriteRectByRef", cameraBindingSetViewport),
    VIREO_CAMERA_BINDING("ReadPixelRectByRef", cameraBindingPixelRect),
    VIREO_CAMERA_BINDING("WritePixelRectByRef", cameraBindingSetPixelRect),
    VIREO_CAMERA_BINDING("get_TargetTexture", cameraBindingTargetTexture),
    VIREO_CAMERA_BINDING("set_TargetTexture", cameraBindingSetTargetTexture),
    VIREO_CAMERA_BINDING("SetTargetBuffersByRef", cameraBindingSetTargetBuffers),
    VIREO_CAMERA_BINDING("get_PixelWidth", cameraBindingPixelWidth),
    VIREO_CAMERA_BINDING("get_PixelHeight", cameraBindingPixelHeight),
    VIREO_CAMERA_BINDING("ReadCameraToWorldMatrixByRef", cameraBindingCameraToWorld),
    VIREO_CAMERA_BINDING("ReadWorldToCameraMatrixByRef", cameraBindingWorldToCamera),
    VIREO_CAMERA_BINDING("WriteWorldToCameraMatrixByRef", cameraBindingSetWorldToCamera),
    VIREO_CAMERA_BINDING("ResetWorldToCameraMatrix", cameraBindingResetWorldToCamera),
    VIREO_CAMERA_BINDING("ReadProjectionMatrixByRef", cameraBindingProjection),
    VIREO_CAMERA_BINDING("WriteProjectionMatrixByRef", cameraBindingSetProjection),
    VIREO_CAMERA_BINDING("ResetProjectionMatrix", cameraBindingResetProjection),
    VIREO_CAMERA_BINDING("ResetAspect", cameraBindingResetAspect),
    VIREO_CAMERA_BINDING("ReadVelocityByRef", cameraBindingVelocity),
    VIREO_CAMERA_BINDING("get_ClearMode", cameraBindingClearMode),
    VIREO_CAMERA_BINDING("set_ClearMode", cameraBindingSetClearMode),
    VIREO_CAMERA_BINDING("get_StereoEnabled", cameraBindingStereoEnabled),
    VIREO_CAMERA_BINDING("get_StereoEyeDistance", cameraBindingFloat<&Camera::stereoEyeDistance>),
    VIREO_CAMERA_BINDING("set_StereoEyeDistance", cameraBindingSetFloatField<&Camera::stereoEyeDistance>),
    VIREO_CAMERA_BINDING("get_StereoFocusDistance", cameraBindingFloat<&Camera::stereoFocusDistance>),
    VIREO_CAMERA_BINDING("set_StereoFocusDistance", cameraBindingSetFloatField<&Camera::stereoFocusDistance>),
    VIREO_CAMERA_BINDING("WorldToScreenPointByRef", cameraBindingWorldToScreen),
    VIREO_CAMERA_BINDING("WorldToViewportPointByRef", cameraBindingWorldToViewport),
    VIREO_CAMERA_BINDING("ViewportToWorldPointByRef", cameraBindingViewportToWorld),
    VIREO_CAMERA_BINDING("ScreenToWorldPointByRef", cameraBindingScreenToWorld),
    VIREO_CAMERA_BINDING("ScreenToViewportPointByRef", cameraBindingScreenToViewport),
    VIREO_CAMERA_BINDING("ViewportToScreenPointByRef", cameraBindingViewportToScreen),
    VIREO_CAMERA_BINDING("ViewportPointToRayByRef", cameraBindingViewportRay),
    VIREO_CAMERA_BINDING("ScreenPointToRayByRef", cameraBindingScreenRay),
    VIREO_CAMERA_BINDING("ClearAndDrawSky", cameraBindingClearAndDrawSky),
    VIREO_CAMERA_BINDING("Render", cameraBindingRender),
    VIREO_CAMERA_BINDING("RenderWithShader", cameraBindingRenderWithShader),
    VIREO_CAMERA_BINDING("SetReplacementShader", cameraBindingSetReplacementShader),
    VIREO_CAMERA_BINDING("ResetReplacementShader", cameraBindingResetReplacementShader),
    VIREO_CAMERA_BINDING("get_UsesOcclusionCulling", cameraBindingFlag<&Camera::occlusionCulling>),
    VIREO_CAMERA_BINDING("set_UsesOcclusionCulling", cameraBindingSetFlag<&Camera::occlusionCulling>),
    VIREO_CAMERA_BINDING("RenderDontRestore", cameraBindingRenderDontRestore),
    VIREO_CAMERA_BINDING("RenderToCubemapTarget", cameraBindingRenderToCubeTarget),
    VIREO_CAMERA_BINDING("RenderToCubemapTexture", cameraBindingRenderToCubeTexture),
    VIREO_CAMERA_BINDING("get_LayerCullDistances", cameraBindingLayerCullDistances),
    VIREO_CAMERA_BINDING("get_LayerCullSpherical", cameraBindingFlag<&Camera::sphericalLayerCulling>),
    VIREO_CAMERA_BINDING("set_LayerCullSpherical", cameraBindingSetFlag<&Camera::sphericalLayerCulling>),
    VIREO_CAMERA_BINDING("CopyFrom", cameraBindingCopyFrom),
    VIREO_CAMERA_BINDING("get_DepthTextureRequest", cameraBindingPassFlags),
    VIREO_CAMERA_BINDING("set_DepthTextureRequest", cameraBindingSetPassFlags),
    VIREO_CAMERA_BINDING("get_ClearStencilAfterLighting",
                         cameraBindingFlag<&Camera::clearStencilAfterLighting>),
    VIREO_CAMERA_BINDING("set_ClearStencilAfterLighting",
                         cameraBindingSetFlag<&Camera::clearStencilAfterLighting>),
    VIREO_CAMERA_BINDING("CalculateObliqueMatrixByRef", cameraBindingObliqueProjection),
};

#undef VIREO_CAMERA_BINDING

// Derived from the table itself, so adding a row also enlarges the arrays in
// registerCameraBindings.
constexpr size_t kCameraBindingCount = sizeof(kCameraBindingRows) / sizeof(kCameraBindingRows[0]);

// Zero yields 0, not 1, so a plane with no x or y tilt selects the middle of the far plane along
// that axis. A NaN fails both comparisons and also gives 0.
float cameraBindingSign(float value) {
    return value > 0.0f ? 1.0f : (value < 0.0f ? -1.0f : 0.0f);
}

} // namespace

void multiplyMatrixVector4(const Matrix4x4& matrix, const Vector4& vector, Vector4& out) {
    const float* m = matrix.m;
    float r[4];
    for (int i = 0; i < 4; ++i) {
        // The element at row i and column c is m[4 * c + i], so each result adds one element from
        // every column. With an identity matrix whose m[12] is 5, the vector (1, 0, 0, 1) gives x
        // = 1 + 5 = 6.
        r[i] = m[i] * vector.x + m[4 + i] * vector.y + m[8 + i] * vector.z + m[12 + i] * vector.w;
    }
    // The result is gathered in r and stored last, so out may be the same object as vector.
    out = Vector4{r[0], r[1], r[2], r[3]};
}

// Keeps the first, second and fourth rows and rebuilds the third, so x, y and w of a projected
// point stay the same and only depth changes. Points on the clip plane then get depth -w, the near
// limit of a -1 to 1 depth range.
Matrix4x4 computeObliqueNearPlaneProjection(const Matrix4x4& projection, const Vector4& clipPlane) {
    Matrix4x4 inverse;
    invertMatrix4x4(projection, inverse);
    // The corner of the far plane, in clip space, on the side the plane faces. Taken back through
    // the inverse it becomes q in camera space, the point that is to stay on the far plane.
    const Vector4 corner{cameraBindingSign(clipPlane.x), cameraBindingSign(clipPlane.y), 1.0f, 1.0f};
    Vector4 q;
    multiplyMatrixVector4(inverse, corner, q);
    const float dot = clipPlane.x * q.x + clipPlane.y * q.y + clipPlane.z * q.z + clipPlane.w * q.w;
    Matrix4x4 out = projection;
    // A plane through the eye gives no scale: the projection comes back unchanged.
    if (dot == 0.0f) {
        return out;
    }
    // With this scale the new third row gives q a depth of 2 - 1 = 1, equal to its w, so q remains
    // at the far limit. Scaling the plane by a positive factor cancels out, so its normal need not
    // have unit length.
    const float scale = 2.0f / dot;
    const float c[4] = {clipPlane.x * scale, clipPlane.y * scale, clipPlane.z * scale, clipPlane.w * scale};
    // Third row (row 2) of the column-major matrix: elements 2, 6, 10, 14; the fourth row: 3, 7, 11, 15.
    for (int column = 0; column < 4; ++column) {
        // Subtracting the fourth row makes depth equal the scaled plane distance minus w. For an
        // identity projection and the plane (0, 0, 1, 0), q is (0, 0, 1, 1), dot is 1 and scale is
        // 2, so the row becomes (0, 0, 2, -1): z = 0 maps to -1 and z = 1 to 1.
        out.m[2 + 4 * column] = c[column] - projection.m[3 + 4 * column];
    }
    return out;
}

// ---- the image events of script components ----

namespace {

// The camera's image callback of a script component; the bridge knows the targets only as objects.
void cameraBindingsRunImageEvent(Component* component, RenderTargetTexture* source,
                                 RenderTargetTexture* destination) {
    runScriptCameraImageEvent(component, source, destination);
}

// Looks for a component of the camera class or a class derived from it on the script's own entity;
// parents and children are not searched here. A component without an entity gives null.
Camera* cameraBindingsOwnerCamera(ScriptComponent& component) {
    Entity* entity = component.getEntity();
    return entity != nullptr ? static_cast<Camera*>(entity->findComponentDerivedFrom(Camera::kClassId))
                             : nullptr;
}

// False means the entity has no camera and nothing was added. The effect holds the component's
// address, so it must be removed before the component goes away. The two flags are passed on
// unchanged.
bool cameraBindingsAddImageCallback(ScriptComponent& component, bool producesLowRange, bool opaqueStage) {
    Camera* camera = cameraBindingsOwnerCamera(component);
    if (camera == nullptr) {
        return false;
    }
    camera->addImageEffect({&component, cameraBindingsRunImageEvent, producesLowRange, opaqueStage});
    return true;
}

void cameraBindingsRemoveImageCallback(ScriptComponent& component) {
    if (Camera* camera = cameraBindingsOwnerCamera(component)) {
        // The component and the callback together identify the effect, so this must name the same
        // function that was used when adding. An entity without a camera leaves nothing to do.
        camera->removeImageEffect(&component, cameraBindingsRunImageEvent);
    }
}

// The bridge receives the address of this structure, so it has static lifetime and is not built
// inside registerCameraBindings.
const ScriptCameraImageHooks kCameraBindingsImageHooks = {cameraBindingsAddImageCallback,
                                                          cameraBindingsRemoveImageCallback};

} // namespace

void registerCameraBindings() {
    // Splits the rows into parallel arrays of names and functions. The one extra slot in each
    // stays null from static initialisation and ends the list, since no count is passed to
    // registerBindingTable. Static storage also keeps both arrays in place after this function
    // returns.
    static const char* names[kCameraBindingCount + 1] = {};
    static const void* functions[kCameraBindingCount + 1] = {};
    for (size_t i = 0; i < kCameraBindingCount; ++i) {
        names[i] = kCameraBindingRows[i].name;
        functions[i] = kCameraBindingRows[i].function;
    }
    registerBindingTable(names, functions);
    // Hands the bridge the add and remove functions, so that script components can join a camera's
    // image effects without the bridge knowing the camera class.
    setScriptCameraImageHooks(&kCameraBindingsImageHooks);
}

} // namespace vireo
