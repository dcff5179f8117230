/*
 * Keeps a CPU-side record of transforms, texture-coordinate generation and OpenGL ES bindings so
 * that redundant driver calls can be skipped. Buffer bindings, attribute pointers and the
 * enabled-array mask live in file-level variables rather than in the device object, so they
 * describe whichever context is current and must be forgotten when it changes. Pointers are
 * recorded against the array buffer bound at the time, so a mesh's buffer is bound before its
 * pointers are set. The reset brings the device fields and these shared records back together.
 */
#include "gfx/opengl/gles/GlesDeviceState.h"

#include "gfx/device/GraphicsDeviceState.h"
#include "gfx/opengl/gles/GlesApi.h"

namespace vireo {

namespace {

constexpr uint32_t kGlCw = 0x0900;
constexpr uint32_t kGlArrayBuffer = 0x8892;
constexpr uint32_t kGlElementArrayBuffer = 0x8893;
// Differs from 0, which is a real binding (no buffer), so after a forget even a bind of 0 reaches
// the driver.
constexpr uint32_t kUnknownBuffer = 0xFFFFFFFFu;
// Locations from 16 up are not cached; their pointer calls go to the driver every time.
constexpr int32_t kCachedAttributes = 16;
uint32_t g_enabledAttributeMask = 0;

// What glVertexAttribPointer last received for a location, with the array buffer it bound.
struct AttributePointer {
    uint32_t buffer = kUnknownBuffer;
    const void* pointer = nullptr;
    int32_t components = 0;
    uint32_t type = 0;
    int32_t stride = 0;
    uint8_t normalized = 0;
};

uint32_t g_boundArrayBuffer = kUnknownBuffer;
uint32_t g_boundElementBuffer = kUnknownBuffer;
AttributePointer g_attributePointers[kCachedAttributes];

} // namespace

TransformState::TransformState() {
    worldMatrix.setIdentity();
    projectionMatrix.setIdentity();
    modelViewMatrix.setIdentity();
}

// Bit 2 survives the update: dirty bits 7 become 4, so the projection change stays visible to
// whoever consumes it.
void TransformState::updateModelView(const Matrix4x4& viewMatrix) {
    if ((dirtyBits & 3u) != 0) {
        // The four-wide form gives the same floats as multiplyMatrix4x4(view, world) in a fraction of the
        // time (it runs before every draw).
        multiplyMatrix4x4Rows(worldMatrix, viewMatrix, modelViewMatrix);
        dirtyBits &= ~3u;
    }
}

// The world matrix is lost here, so a caller sets the view first and the world after it. The
// view-projection uses the device projection the base holds at this moment.
void TransformState::setViewMatrix(const Matrix4x4& matrix, BuiltinStateBlock& base) {
    dirtyBits |= 3u;
    base.viewMatrix = matrix;
    multiplyMatrix4x4(base.deviceProjectionMatrix, matrix, base.viewProjectionMatrix);
    worldMatrix.setIdentity();
}

GlesTextureUnitState::GlesTextureUnitState() {
    matrix.setIdentity();
}

// Only the unit's own flags change; updateTexGenMasks must follow with the unit's index to carry
// them into the device masks.
void GlesTextureUnitState::setGenerationMode(int32_t mode) {
    texGenMode = mode;
    generatesFromPosition = (mode == kTexGenObjectLinear || mode == kTexGenEyeLinear) ? 1 : 0;
    generatesFromNormal =
        (mode == kTexGenSphereMap || mode == kTexGenCubeReflection || mode == kTexGenCubeNormal) ? 1 : 0;
}

void GlesTextureUnitState::resetToDefaults() {
    *this = GlesTextureUnitState();
}

GlesDeviceState::GlesDeviceState() = default;
GlesDeviceState::~GlesDeviceState() = default;

// Transforms, built-in values and the program list keep their contents. Without deleteNames no GL
// call is made: the records are cleared and the quad buffer's name is dropped undeleted.
void GlesDeviceState::reset(bool deleteNames) {
    alphaReference = -1.0f;
    alphaFunction = 255;
    lighting = 0;
    separateSpecular = 0;
    colorMaterialMode = 255;
    for (GlesTextureUnitState& unit : units) {
        unit.resetToDefaults();
    }
    activeUnitCount = 0;
    positionGenMask = 0;
    normalGenMask = 0;
    lightCount = 0;
    for (int32_t& kind : lightKinds) {
        kind = 1;
    }
    vertexColorPresent = 1;
    // The field is 64 bits wide, so -1 lies outside every 32-bit program name, 0 included.
    boundProgram = -1;
    userProgram = nullptr;
    forgetGlesBufferBindings();
    if (deleteNames) {
        const GlesApi& gl = gles();
        gl.glFrontFace(kGlCw);
        if (quadElementBuffer != 0) {
            deleteGlesBuffers(1, &quadElementBuffer);
        }
        disableAllVertexAttribArrays();
    } else {
        g_enabledAttributeMask = 0;
    }
    quadElementBuffer = 0;
}

void bindGlesBuffer(uint32_t target, uint32_t buffer) {
    uint32_t* cached = target == kGlArrayBuffer          ? &g_boundArrayBuffer
                       : target == kGlElementArrayBuffer ? &g_boundElementBuffer
                                                         : nullptr;
    if (cached != nullptr && *cached == buffer) {
        return;
    }
    gles().glBindBuffer(target, buffer);
    if (cached != nullptr) {
        *cached = buffer;
    }
}

void deleteGlesBuffers(int32_t count, const uint32_t* buffers) {
    for (int32_t i = 0; i < count; ++i) {
        // A deleted name is unbound, and a later buffer may take the name: pointers into it are stale.
        if (buffers[i] == g_boundArrayBuffer) {
            g_boundArrayBuffer = 0;
        }
        if (buffers[i] == g_boundElementBuffer) {
            g_boundElementBuffer = 0;
        }
        // Without this, a new buffer given the same name and layout would match the old entry, and
        // its pointer call would be skipped.
        for (AttributePointer& attribute : g_attributePointers) {
            if (attribute.buffer == buffers[i]) {
                attribute = AttributePointer();
            }
        }
    }
    gles().glDeleteBuffers(count, buffers);
}

void setGlesVertexAttribPointer(uint32_t location, int32_t components, uint32_t type, uint8_t normalized,
                                int32_t stride, const void* pointer) {
    // While the binding is unknown nothing is cached, as the entry could not say which buffer the
    // pointer refers to.
    if (location < static_cast<uint32_t>(kCachedAttributes) && g_boundArrayBuffer != kUnknownBuffer) {
        AttributePointer& cached = g_attributePointers[location];
        // The buffer is part of the comparison because GL ties a pointer to the array buffer bound
        // at the call: offset 0 in buffer 5 is not offset 0 in buffer 6.
        if (cached.buffer == g_boundArrayBuffer && cached.pointer == pointer &&
            cached.components == components && cached.type == type && cached.stride == stride &&
            cached.normalized == normalized) {
            return;
        }
        cached = {g_boundArrayBuffer, pointer, components, type, stride, normalized};
    }
    gles().glVertexAttribPointer(location, components, type, normalized, stride, pointer);
}

void forgetGlesBufferBindings() {
    g_boundArrayBuffer = kUnknownBuffer;
    g_boundElementBuffer = kUnknownBuffer;
    for (AttributePointer& attribute : g_attributePointers) {
        attribute = AttributePointer();
    }
}

void GlesDeviceState::updateTexGenMasks(int32_t unit) {
    // The masks have 32 bits, and a shift by 32 or more would be undefined.
    if (unit < 0 || unit >= 32) {
        return;
    }
    const uint32_t bit = 1u << unit;
    positionGenMask = units[unit].generatesFromPosition != 0 ? positionGenMask | bit : positionGenMask & ~bit;
    normalGenMask = units[unit].generatesFromNormal != 0 ? normalGenMask | bit : normalGenMask & ~bit;
}

// Writing through the reference changes only the record, so the writer must make the matching GL
// calls itself.
uint32_t& glesEnabledAttributeMask() {
    return g_enabledAttributeMask;
}

void disableAllVertexAttribArrays() {
    const GlesApi& gl = gles();
    for (uint32_t location = 0; location < 32; ++location) {
        if ((g_enabledAttributeMask & (1u << location)) != 0) {
            gl.glDisableVertexAttribArray(location);
        }
    }
    g_enabledAttributeMask = 0;
}

void setEnabledVertexAttribArrays(uint32_t mask) {
    const GlesApi& gl = gles();
    // Visits only the differing bits, lowest first, clearing one per pass. With 0b0011 enabled and
    // 0b0110 wanted, the difference is 0b0101: location 0 is disabled, 2 is enabled and 1 is left
    // alone.
    for (uint32_t changed = mask ^ g_enabledAttributeMask; changed != 0; changed &= changed - 1) {
        const uint32_t location = static_cast<uint32_t>(__builtin_ctz(changed));
        if ((mask & (1u << location)) != 0) {
            gl.glEnableVertexAttribArray(location);
        } else {
            gl.glDisableVertexAttribArray(location);
        }
    }
    g_enabledAttributeMask = mask;
}

} // namespace vireo
