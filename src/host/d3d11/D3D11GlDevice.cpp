/*
 * Carries out Direct3D 11 operations on an OpenGL 4.5 context that the device opens on a small
 * window of its own. open() builds the surface, the context and the function table in that order;
 * the other methods call the driver through m_functions, so the context has to be current when
 * they do. A draw passes through targets, pipeline state, program, vertex input and resources
 * before the driver's draw call. Records of what is bound save repeated calls, and
 * voidBoundState() and forgetBoundName() drop them when the context has been elsewhere or a name
 * has been deleted. Presenting flips a finished texture onto a window's surface, which then stays
 * the current one.
 */
#include "host/d3d11/D3D11GlDevice.h"

#include "core/log/Log.h"
#include "core/memory/MemoryLabel.h"
#include "core/memory/MemoryManager.h"
#include "host/GlContext.h"
#include "host/Window.h"
#include "host/d3d11/D3D11GlFunctions.h"
#include "host/d3d11/D3D11HostInternal.h"
#include "host/d3d11/D3D11Interfaces.h"
#include "host/d3d11/D3D11Resources.h"
#include "host/d3d11/D3D11ShaderTranslation.h"

#include <cstdio>
#include <cstring>
#include <iterator>

namespace vireo::host {

namespace {

// The cast takes its type from the entry's own function member, so one template serves every
// signature in the table. The false result lets a chain of calls joined by && stop at the first
// entry the driver lacks.
template <typename Entry> bool resolveGlEntry(Entry& entry, const char* name) {
    entry.function = reinterpret_cast<decltype(entry.function)>(getGlProcAddress(name));
    if (entry.function == nullptr) {
        logPrintf("Direct3D 11 layer: the driver has no %s\n", name);
        return false;
    }
    return true;
}

// The window exists to give the context a surface and has no behaviour of its own, so each message
// goes to the default handling.
LResult d3d11DeviceWindowProc(WindowHandle window, uint32_t message, WParam wParam, LParam lParam) {
    return defWindowProc(window, message, wParam, lParam);
}

constexpr const char16_t* kDeviceWindowClass = u"VireoD3D11LayerDevice";

// Gives the surface a pixel format (32-bit colour, nothing else: every target is a texture).
bool giveSurfaceFormat(GlDeviceContext dc) {
    // A window that already has a format keeps it: on Windows a window's pixel format can be set
    // only once. present() comes through here for each frame and relies on this early return.
    if (getPixelFormat(dc) != 0) {
        return true;
    }
    const GlPixelFormatDescriptor descriptor = {sizeof(GlPixelFormatDescriptor),
                                                1,
                                                PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER,
                                                PFD_TYPE_RGBA,
                                                32,
                                                8,
                                                0,
                                                0,
                                                PFD_MAIN_PLANE};
    const int format = choosePixelFormat(dc, descriptor);
    // choosePixelFormat() reports failure as 0, so the test comes first and setPixelFormat() is
    // never asked for format 0.
    return format != 0 && setPixelFormat(dc, format, descriptor);
}

} // namespace

// ---- the context ----

D3D11GlDevice* D3D11GlDevice::create() {
    // The caller gets a device that is fully open, or nullptr. The destructor therefore also runs
    // on a device whose open() stopped halfway, which is why its steps test their members first;
    // anything new made in open() needs the same care there.
    D3D11GlDevice* device = VIREO_NEW(D3D11GlDevice, kMemLabelHostD3D11);
    if (!device->open()) {
        VIREO_DELETE(device, kMemLabelHostD3D11);
        return nullptr;
    }
    return device;
}

// Each step needs the one before: the window gives the device context, the device context needs a
// pixel format before a rendering context can be made, and the functions are looked up with that
// context current. A false return leaves what was made so far in the members, for the destructor
// to release.
bool D3D11GlDevice::open() {
    if (!isGlAvailable()) {
        logPrintf("Direct3D 11 layer: OpenGL is not available\n");
        return false;
    }
    // A hidden window of the device's own gives the context a surface (a pbuffer headless).
    WindowClass windowClass{};
    windowClass.wndProc = d3d11DeviceWindowProc;
    windowClass.lpszClassName = kDeviceWindowClass;
    // The result is not read; a class that cannot be used shows up as createWindow() returning 0
    // just below.
    registerClass(windowClass);
    m_window = createWindow(0, kDeviceWindowClass, u"Direct3D 11 layer", 0, 0, 0, 16, 16, 0, 0, 0, nullptr);
    if (m_window == 0) {
        logPrintf("Direct3D 11 layer: no window for the device's surface\n");
        return false;
    }
    m_deviceContext = getGlDeviceContext(m_window);
    if (m_deviceContext == 0 || !giveSurfaceFormat(m_deviceContext)) {
        logPrintf("Direct3D 11 layer: no drawing surface for the device\n");
        return false;
    }
    m_context = createGlRenderingContext(m_deviceContext);
    if (m_context == 0 || !makeGlContextCurrent(m_deviceContext, m_context)) {
        logPrintf("Direct3D 11 layer: the OpenGL context could not be made\n");
        return false;
    }
    // These two go together and tell makeCurrent() where to bind. They start at the device's own
    // window, present() moves them to the window it draws to, and makeCurrent() brings them back
    // when that window is gone.
    m_currentSurface = m_deviceContext;
    m_currentWindow = m_window;
    m_functions = VIREO_NEW(Functions, kMemLabelHostD3D11);
    // Has to follow makeGlContextCurrent(): on Windows the driver hands out its entry points for
    // the context that is current.
    if (!loadFunctions()) {
        return false;
    }
    Functions& f = *m_functions;
    GlInt major = 0;
    GlInt minor = 0;
    f.getIntegerv(kGlMajorVersion, &major);
    GlInt attributes = 0;
    f.getIntegerv(kGlMaxVertexAttribs, &attributes);
    // The limit keeps every attribute location inside the 32-bit masks of draw(). A driver
    // reporting 16 gives 16, one reporting 64 gives 32, and the highest shift is then 1u << 31.
    m_attributeCount = attributes > 0 && attributes < 32 ? static_cast<uint32_t>(attributes) : 32;
    f.getIntegerv(kGlMinorVersion, &minor);
    // The version is compared as one number: 4.4 gives 44 and is refused, 4.5 gives 45 and passes.
    // The calls that name their object, such as glNamedBufferData, and glClipControl entered core
    // OpenGL with 4.5.
    if (major * 10 + minor < 45) {
        logPrintf("Direct3D 11 layer: OpenGL %d.%d is below 4.5\n", major, minor);
        return false;
    }
    const uint8_t* renderer = f.getString(kGlRenderer);
    // snprintf cuts the name to the size of m_renderer and always ends it with a zero; a null
    // string from the driver becomes an empty one.
    std::snprintf(m_renderer, sizeof(m_renderer), "%s",
                  renderer != nullptr ? reinterpret_cast<const char*>(renderer) : "");
    GlInt extensions = 0;
    f.getIntegerv(kGlNumExtensions, &extensions);
    // Extensions are read one by one through their index, as a core profile no longer offers them
    // as a single string. Finding this one makes compileStage() hand SPIR-V words to the driver;
    // without it the stage goes through GLSL.
    for (GlInt i = 0; i < extensions; ++i) {
        const uint8_t* name = f.getStringi(kGlExtensions, static_cast<GlUint>(i));
        if (name != nullptr && std::strcmp(reinterpret_cast<const char*>(name), "GL_ARB_gl_spirv") == 0) {
            m_takesSpirv = true;
        }
    }
    // Direct3D's conventions: the picture's top row first, depth from 0 to 1, seamless cube filtering.
    f.clipControl(kGlUpperLeft, kGlZeroToOne);
    f.enable(kGlTextureCubeMapSeamless);
    // With this on, a point's size comes from the shader's gl_PointSize rather than from the
    // context's fixed point size.
    f.enable(kGlProgramPointSize);
    // m_framebuffer receives the draws and clears, while m_readFramebuffer is the source side of
    // the blits in resolveTexture() and present(). Keeping them apart means a blit does not
    // disturb the attachments that bindTargets() has on record. The vertex array is bound once
    // here, and draw() then edits it by name.
    f.createFramebuffers(1, &m_framebuffer);
    f.createFramebuffers(1, &m_readFramebuffer);
    f.createVertexArrays(1, &m_vertexArray);
    f.bindVertexArray(m_vertexArray);
    f.bindFramebuffer(kGlFramebuffer, m_framebuffer);
    m_linked.setLabel(kMemLabelHostD3D11);
    // The records start out as unknown, so the first draw sends its complete state, attributes and
    // bindings.
    voidBoundState();
    return true;
}

// Fills the table through one && chain, so the first missing entry is logged, the rest are not
// tried and open() fails. The other methods call through the table without testing for null, so an
// entry newly used by one of them has to be added to this chain as well.
bool D3D11GlDevice::loadFunctions() {
    Functions& f = *m_functions;
    return resolveGlEntry(f.getError, "glGetError") && resolveGlEntry(f.getString, "glGetString") &&
           resolveGlEntry(f.getStringi, "glGetStringi") && resolveGlEntry(f.getIntegerv, "glGetIntegerv") &&
           resolveGlEntry(f.getInteger64v, "glGetInteger64v") && resolveGlEntry(f.enable, "glEnable") &&
           resolveGlEntry(f.disable, "glDisable") && resolveGlEntry(f.enablei, "glEnablei") &&
           resolveGlEntry(f.disablei, "glDisablei") && resolveGlEntry(f.viewportf, "glViewportIndexedf") &&
           resolveGlEntry(f.scissor, "glScissor") && resolveGlEntry(f.depthRange, "glDepthRange") &&
           resolveGlEntry(f.depthRangeIndexed, "glDepthRangeIndexed") &&
           resolveGlEntry(f.scissorIndexed, "glScissorIndexed") &&
           resolveGlEntry(f.clipControl, "glClipControl") && resolveGlEntry(f.colorMaski, "glColorMaski") &&
           resolveGlEntry(f.blendFuncSeparatei, "glBlendFuncSeparatei") &&
           resolveGlEntry(f.blendEquationSeparatei, "glBlendEquationSeparatei") &&
           resolveGlEntry(f.blendColor, "glBlendColor") && resolveGlEntry(f.logicOp, "glLogicOp") &&
           resolveGlEntry(f.depthFunc, "glDepthFunc") && resolveGlEntry(f.depthMask, "glDepthMask") &&
           resolveGlEntry(f.stencilFuncSeparate, "glStencilFuncSeparate") &&
           resolveGlEntry(f.stencilOpSeparate, "glStencilOpSeparate") &&
           resolveGlEntry(f.stencilMaskSeparate, "glStencilMaskSeparate") &&
           resolveGlEntry(f.cullFace, "glCullFace") && resolveGlEntry(f.frontFace, "glFrontFace") &&
           resolveGlEntry(f.polygonMode, "glPolygonMode") &&
           resolveGlEntry(f.polygonOffset, "glPolygonOffset") &&
           resolveGlEntry(f.pixelStorei, "glPixelStorei") && resolveGlEntry(f.flush, "glFlush") &&
           resolveGlEntry(f.finish, "glFinish") && resolveGlEntry(f.createBuffers, "glCreateBuffers") &&
           resolveGlEntry(f.deleteBuffers, "glDeleteBuffers") &&
           resolveGlEntry(f.namedBufferData, "glNamedBufferData") &&
           resolveGlEntry(f.namedBufferSubData, "glNamedBufferSubData") &&
           resolveGlEntry(f.getNamedBufferSubData, "glGetNamedBufferSubData") &&
           resolveGlEntry(f.copyNamedBufferSubData, "glCopyNamedBufferSubData") &&
           resolveGlEntry(f.mapNamedBufferRange, "glMapNamedBufferRange") &&
           resolveGlEntry(f.unmapNamedBuffer, "glUnmapNamedBuffer") &&
           resolveGlEntry(f.bindBufferBase, "glBindBufferBase") &&
           resolveGlEntry(f.bindBufferRange, "glBindBufferRange") &&
           resolveGlEntry(f.createTextures, "glCreateTextures") &&
           resolveGlEntry(f.genTextures, "glGenTextures") &&
           resolveGlEntry(f.deleteTextures, "glDeleteTextures") &&
           resolveGlEntry(f.textureStorage2D, "glTextureStorage2D") &&
           resolveGlEntry(f.textureStorage3D, "glTextureStorage3D") &&
           resolveGlEntry(f.textureStorage2DMultisample, "glTextureStorage2DMultisample") &&
           resolveGlEntry(f.textureStorage3DMultisample, "glTextureStorage3DMultisample") &&
           resolveGlEntry(f.textureSubImage2D, "glTextureSubImage2D") &&
           resolveGlEntry(f.textureSubImage3D, "glTextureSubImage3D") &&
           resolveGlEntry(f.compressedTextureSubImage2D, "glCompressedTextureSubImage2D") &&
           resolveGlEntry(f.compressedTextureSubImage3D, "glCompressedTextureSubImage3D") &&
           resolveGlEntry(f.getTextureSubImage, "glGetTextureSubImage") &&
           resolveGlEntry(f.getCompressedTextureSubImage, "glGetCompressedTextureSubImage") &&
           resolveGlEntry(f.copyImageSubData, "glCopyImageSubData") &&
           resolveGlEntry(f.generateTextureMipmap, "glGenerateTextureMipmap") &&
           resolveGlEntry(f.textureView, "glTextureView") &&
           resolveGlEntry(f.textureBufferRange, "glTextureBufferRange") &&
           resolveGlEntry(f.bindImageTexture, "glBindImageTexture") &&
           resolveGlEntry(f.bindTextureUnit, "glBindTextureUnit") &&
           resolveGlEntry(f.textureParameteri, "glTextureParameteri") &&
           resolveGlEntry(f.createSamplers, "glCreateSamplers") &&
           resolveGlEntry(f.deleteSamplers, "glDeleteSamplers") &&
           resolveGlEntry(f.samplerParameteri, "glSamplerParameteri") &&
           resolveGlEntry(f.samplerParameterf, "glSamplerParameterf") &&
           resolveGlEntry(f.samplerParameterfv, "glSamplerParameterfv") &&
           resolveGlEntry(f.bindSampler, "glBindSampler") &&
           resolveGlEntry(f.createFramebuffers, "glCreateFramebuffers") &&
           resolveGlEntry(f.deleteFramebuffers, "glDeleteFramebuffers") &&
           resolveGlEntry(f.namedFramebufferTexture, "glNamedFramebufferTexture") &&
           resolveGlEntry(f.namedFramebufferTextureLayer, "glNamedFramebufferTextureLayer") &&
           resolveGlEntry(f.namedFramebufferDrawBuffers, "glNamedFramebufferDrawBuffers") &&
           resolveGlEntry(f.namedFramebufferReadBuffer, "glNamedFramebufferReadBuffer") &&
           resolveGlEntry(f.checkNamedFramebufferStatus, "glCheckNamedFramebufferStatus") &&
           resolveGlEntry(f.bindFramebuffer, "glBindFramebuffer") &&
           resolveGlEntry(f.blitNamedFramebuffer, "glBlitNamedFramebuffer") &&
           resolveGlEntry(f.clearNamedFramebufferfv, "glClearNamedFramebufferfv") &&
           resolveGlEntry(f.clearNamedFramebufferfi, "glClearNamedFramebufferfi") &&
           resolveGlEntry(f.clearNamedFramebufferiv, "glClearNamedFramebufferiv") &&
           resolveGlEntry(f.createVertexArrays, "glCreateVertexArrays") &&
           resolveGlEntry(f.deleteVertexArrays, "glDeleteVertexArrays") &&
           resolveGlEntry(f.bindVertexArray, "glBindVertexArray") &&
           resolveGlEntry(f.enableVertexArrayAttrib, "glEnableVertexArrayAttrib") &&
           resolveGlEntry(f.disableVertexArrayAttrib, "glDisableVertexArrayAttrib") &&
           resolveGlEntry(f.vertexArrayAttribFormat, "glVertexArrayAttribFormat") &&
           resolveGlEntry(f.vertexArrayAttribIFormat, "glVertexArrayAttribIFormat") &&
           resolveGlEntry(f.vertexArrayAttribBinding, "glVertexArrayAttribBinding") &&
           resolveGlEntry(f.vertexArrayVertexBuffer, "glVertexArrayVertexBuffer") &&
           resolveGlEntry(f.vertexArrayBindingDivisor, "glVertexArrayBindingDivisor") &&
           resolveGlEntry(f.vertexArrayElementBuffer, "glVertexArrayElementBuffer") &&
           resolveGlEntry(f.createShader, "glCreateShader") &&
           resolveGlEntry(f.deleteShader, "glDeleteShader") &&
           resolveGlEntry(f.shaderSource, "glShaderSource") &&
           resolveGlEntry(f.compileShader, "glCompileShader") &&
           resolveGlEntry(f.getShaderiv, "glGetShaderiv") &&
           resolveGlEntry(f.getShaderInfoLog, "glGetShaderInfoLog") &&
           resolveGlEntry(f.shaderBinary, "glShaderBinary") &&
           resolveGlEntry(f.specializeShader, "glSpecializeShaderARB") &&
           resolveGlEntry(f.createProgram, "glCreateProgram") &&
           resolveGlEntry(f.deleteProgram, "glDeleteProgram") &&
           resolveGlEntry(f.attachShader, "glAttachShader") &&
           resolveGlEntry(f.linkProgram, "glLinkProgram") &&
           resolveGlEntry(f.getProgramiv, "glGetProgramiv") &&
           resolveGlEntry(f.getProgramInfoLog, "glGetProgramInfoLog") &&
           resolveGlEntry(f.useProgram, "glUseProgram") &&
           resolveGlEntry(f.drawArraysInstancedBaseInstance, "glDrawArraysInstancedBaseInstance") &&
           resolveGlEntry(f.drawElementsInstancedBaseVertexBaseInstance,
                          "glDrawElementsInstancedBaseVertexBaseInstance") &&
           resolveGlEntry(f.dispatchCompute, "glDispatchCompute") &&
           resolveGlEntry(f.memoryBarrier, "glMemoryBarrier") &&
           resolveGlEntry(f.beginTransformFeedback, "glBeginTransformFeedback") &&
           resolveGlEntry(f.patchParameteri, "glPatchParameteri") &&
           resolveGlEntry(f.endTransformFeedback, "glEndTransformFeedback") &&
           resolveGlEntry(f.createQueries, "glCreateQueries") &&
           resolveGlEntry(f.deleteQueries, "glDeleteQueries") &&
           resolveGlEntry(f.beginQuery, "glBeginQuery") && resolveGlEntry(f.endQuery, "glEndQuery") &&
           resolveGlEntry(f.getQueryObjectui64v, "glGetQueryObjectui64v") &&
           resolveGlEntry(f.beginConditionalRender, "glBeginConditionalRender") &&
           resolveGlEntry(f.endConditionalRender, "glEndConditionalRender") &&
           resolveGlEntry(f.fenceSync, "glFenceSync") &&
           resolveGlEntry(f.clientWaitSync, "glClientWaitSync") &&
           resolveGlEntry(f.deleteSync, "glDeleteSync");
}

// The GL names go first, while the context can still be made current, then the context, the device
// context and the window that carried it. The function table goes last because the deletions call
// through it. Only names the device made for itself are deleted here; buffers, textures, samplers
// and shader stages have their own delete methods.
D3D11GlDevice::~D3D11GlDevice() {
    if (m_context != 0) {
        // m_framebuffer is made near the end of open(), after the table has loaded in full. A
        // value other than 0 therefore shows both that there are names to delete and that the
        // functions for deleting them exist.
        if (m_functions != nullptr && m_framebuffer != 0 && makeCurrent()) {
            Functions& f = *m_functions;
            for (const LinkedProgram& linked : m_linked) {
                f.deleteProgram(linked.program);
            }
            const GlUint framebuffers[2] = {m_framebuffer, m_readFramebuffer};
            f.deleteFramebuffers(2, framebuffers);
            f.deleteVertexArrays(1, &m_vertexArray);
        }
        // The context is taken off this thread before it is deleted. Another context that happens
        // to be current here is left where it is.
        if (getCurrentGlRenderingContext() == m_context) {
            makeGlContextCurrent(0, 0);
        }
        deleteGlRenderingContext(m_context);
    }
    if (m_deviceContext != 0) {
        releaseGlDeviceContext(m_window, m_deviceContext);
    }
    if (m_window != 0) {
        destroyWindow(m_window);
    }
    if (m_functions != nullptr) {
        VIREO_DELETE(m_functions, kMemLabelHostD3D11);
    }
}

// When the context is already current on this surface the records still hold and nothing is done.
// Otherwise they are dropped before the switch, and stay dropped if the switch fails; the cost is
// state sent once more, never a stale record.
bool D3D11GlDevice::makeCurrentOn(GlDeviceContext surface) {
    if (isGlContextCurrent(surface, m_context)) {
        return true;
    }
    // Whoever held the context in between may have changed anything in it.
    voidBoundState();
    return makeGlContextCurrent(surface, m_context);
}

// Gives each record a value that cannot match a real request, so the next use reaches the driver.
// Filling with 0xFF bytes makes each 32-bit name 0xFFFFFFFF; 0 would not do there, because 0 is a
// valid request that means nothing bound. The attribute records can use 0, since draw() stores
// their location one up.
void D3D11GlDevice::voidBoundState() {
    m_stateKnown = false;
    m_usedProgram = 0;
    m_attributesKnown = false;
    std::memset(m_boundAttributes, 0, sizeof(m_boundAttributes));
    std::memset(m_uniformBuffers, 0xFF, sizeof(m_uniformBuffers));
    std::memset(m_imageTextures, 0xFF, sizeof(m_imageTextures));
    std::memset(m_unitTextures, 0xFF, sizeof(m_unitTextures));
    std::memset(m_unitSamplers, 0xFF, sizeof(m_unitSamplers));
    for (D3D11GlAttachment& attached : m_attachedColors) {
        attached.texture = 0xFFFFFFFFu;
    }
    m_attachedDepth.texture = 0xFFFFFFFFu;
    m_attachedColorCount = 0xFFFFFFFFu;
}

// GL hands deleted names out again. If buffer 7 were deleted while still on record, a new buffer 7
// would look as if it were bound already and its bind would be skipped. Clearing a texture that
// happens to share the number costs no more than one extra bind.
void D3D11GlDevice::forgetBoundName(uint32_t name) {
    // The names of buffers, textures and samplers are counted apart: any record holding the number goes.
    for (uint32_t& bound : m_uniformBuffers) {
        bound = bound == name ? 0xFFFFFFFFu : bound;
    }
    for (uint32_t& bound : m_imageTextures) {
        bound = bound == name ? 0xFFFFFFFFu : bound;
    }
    // The count matches the limit bindResources() tests before it records a unit; the two have to
    // change together with the size of the arrays.
    for (uint32_t unit = 0; unit < 128; ++unit) {
        m_unitTextures[unit] = m_unitTextures[unit] == name ? 0xFFFFFFFFu : m_unitTextures[unit];
        m_unitSamplers[unit] = m_unitSamplers[unit] == name ? 0xFFFFFFFFu : m_unitSamplers[unit];
    }
    for (D3D11GlAttribute& attribute : m_boundAttributes) {
        // A location of 0 voids the whole record, so draw() sends this attribute's format, buffer
        // and divisor again.
        if (attribute.buffer == name) {
            attribute.location = 0;
        }
    }
    // Changing the texture alone is enough: sameAttachment() then fails whatever the level and
    // layer say, and bindTargets() attaches again.
    for (D3D11GlAttachment& attached : m_attachedColors) {
        attached.texture = attached.texture == name ? 0xFFFFFFFFu : attached.texture;
    }
    m_attachedDepth.texture = m_attachedDepth.texture == name ? 0xFFFFFFFFu : m_attachedDepth.texture;
}

// Sends the uniform buffers, textures and samplers that differ from the records. Bindings beyond
// the recorded range still work but are sent each time: with buffer 9 on record at binding 3, a
// second request for it is skipped, while binding 70 always reaches the driver.
void D3D11GlDevice::bindResources(const D3D11GlBufferBinding* uniforms, uint32_t uniformCount,
                                  const D3D11GlImageBinding* images, uint32_t imageCount,
                                  const D3D11GlTextureUnit* textures, uint32_t textureCount) {
    Functions& f = *m_functions;
    for (uint32_t i = 0; i < uniformCount; ++i) {
        const uint32_t binding = uniforms[i].binding;
        if (binding >= 64 || m_uniformBuffers[binding] != uniforms[i].buffer) {
            f.bindBufferBase(kGlUniformBuffer, binding, uniforms[i].buffer);
            if (binding < 64) {
                m_uniformBuffers[binding] = uniforms[i].buffer;
            }
        }
    }
    // Images are bound every time: their level, layer and access matter as much as the texture.
    for (uint32_t i = 0; i < imageCount; ++i) {
        const D3D11GlImageBinding& image = images[i];
        // Each image is open for both reading and writing. GL needs a definite format here, so an
        // internalFormat of 0 falls back to kGlR32uiFormat.
        f.bindImageTexture(image.binding, image.texture, image.level, image.layered ? 1 : 0, image.layer,
                           kGlReadWrite, image.internalFormat != 0 ? image.internalFormat : kGlR32uiFormat);
        if (image.binding < 16) {
            m_imageTextures[image.binding] = image.texture;
        }
    }
    for (uint32_t i = 0; i < textureCount; ++i) {
        // The texture and the sampler of a unit are recorded apart, so a change of sampler alone
        // costs one call and leaves the texture binding as it is.
        const uint32_t unit = textures[i].unit;
        if (unit >= 128 || m_unitTextures[unit] != textures[i].texture) {
            f.bindTextureUnit(unit, textures[i].texture);
            if (unit < 128) {
                m_unitTextures[unit] = textures[i].texture;
            }
        }
        if (unit >= 128 || m_unitSamplers[unit] != textures[i].sampler) {
            f.bindSampler(unit, textures[i].sampler);
            if (unit < 128) {
                m_unitSamplers[unit] = textures[i].sampler;
            }
        }
    }
}

// Used where no particular window is meant, above all by the delete methods. After a false result
// no GL call may follow, since there may be no context, or a foreign one, to receive it.
bool D3D11GlDevice::makeCurrent() {
    if (m_context == 0) {
        return false;
    }
    // The surface last presented to, while its window lives; the device's own otherwise.
    if (m_currentWindow != m_window && !isWindow(m_currentWindow)) {
        m_currentWindow = m_window;
        m_currentSurface = m_deviceContext;
    }
    return makeCurrentOn(m_currentSurface);
}

// An OpenGL context can be current on only one thread at a time, so the thread that holds it has
// to call this before another thread can take it over. A different context that is current here is
// not touched.
void D3D11GlDevice::releaseFromThread() {
    if (m_context != 0 && getCurrentGlRenderingContext() == m_context) {
        makeGlContextCurrent(0, 0);
    }
}

// Gives one error for each call. An error that a creation method set aside comes out before the
// driver is asked for newer ones, so it is not lost to the caller. When the context cannot be made
// current the answer is 0.
uint32_t D3D11GlDevice::takeGlError() {
    if (m_setAsideError != 0) {
        const uint32_t error = m_setAsideError;
        m_setAsideError = 0;
        return error;
    }
    return makeCurrent() ? m_functions->getError() : 0;
}

// The creation methods call this ahead of their own commands, so that their closing getError()
// speaks of those commands alone. Of the errors found, the first is kept for takeGlError() and the
// others are dropped; one already waiting there is not overwritten.
void D3D11GlDevice::setAsideGlErrors() {
    // The driver keeps one flag for each kind of error: a few reads take them all.
    constexpr int kGlErrorKinds = 8;
    // The fixed number of reads also ends the loop when the driver never answers kGlNoError, which
    // can happen if the context is not usable.
    for (int read = 0; read < kGlErrorKinds; ++read) {
        const uint32_t error = m_functions->getError();
        if (error == kGlNoError) {
            break;
        }
        if (m_setAsideError == 0) {
            m_setAsideError = error;
        }
    }
}

// ---- buffers ----

uint32_t D3D11GlDevice::createBuffer(uint32_t size, const void* data) {
    Functions& f = *m_functions;
    // Without this an error left by some earlier command would make the check at the end report a
    // good buffer as failed. A null data pointer is allowed: GL then reserves the size and leaves
    // the contents undefined.
    setAsideGlErrors();
    GlUint buffer = 0;
    f.createBuffers(1, &buffer);
    f.namedBufferData(buffer, size, data, kGlDynamicDraw);
    return f.getError() == kGlNoError ? buffer : 0;
}

void D3D11GlDevice::deleteBuffer(uint32_t buffer) {
    if (makeCurrent()) {
        m_functions->deleteBuffers(1, &buffer);
        // Its name may come back for another buffer, which no binding holds yet.
        forgetBoundName(buffer);
    }
}

void D3D11GlDevice::writeBuffer(uint32_t buffer, uint32_t offset, uint32_t size, const void* data) {
    // The range has to lie inside the buffer. GL writes nothing for a range that runs past the end
    // and raises an error, which comes out later through takeGlError().
    m_functions->namedBufferSubData(buffer, offset, size, data);
}

void D3D11GlDevice::readBuffer(uint32_t buffer, uint32_t offset, uint32_t size, void* data) {
    // Waits for GPU work that still writes to the buffer, so reading back right after a draw or
    // dispatch can stall the calling thread.
    m_functions->getNamedBufferSubData(buffer, offset, size, data);
}

void D3D11GlDevice::copyBuffer(uint32_t source, uint32_t sourceOffset, uint32_t destination,
                               uint32_t destinationOffset, uint32_t size) {
    // GL takes both names first and then both offsets, unlike this method's own parameter order.
    // Source and destination may be the same buffer as long as the two ranges do not overlap.
    m_functions->copyNamedBufferSubData(source, destination, sourceOffset, destinationOffset, size);
}

void* D3D11GlDevice::mapBuffer(uint32_t buffer, uint32_t size, bool discard) {
    // Neither way waits for the GPU. With discard the old contents are given up, so the driver can
    // supply fresh storage; without it the map is unsynchronised, and the caller must write only
    // to parts that no pending draw still reads. The map is for writing only, so nothing may be
    // read through the pointer, which is null when mapping fails.
    const GlUint access = kGlMapWriteBit | (discard ? kGlMapInvalidateBufferBit : kGlMapUnsynchronizedBit);
    return m_functions->mapNamedBufferRange(buffer, 0, size, access);
}

void D3D11GlDevice::unmapBuffer(uint32_t buffer) {
    // The pointer from mapBuffer() is invalid from here on. The unmapping has to come before a
    // draw that reads the buffer, as GL refuses to use a buffer that is mapped this way.
    m_functions->unmapNamedBuffer(buffer);
}

// ---- textures ----

uint32_t D3D11GlDevice::createTexture(uint32_t target, DXGI_FORMAT format, uint32_t width, uint32_t height,
                                      uint32_t depthOrLayers, uint32_t levels, uint32_t samples) {
    Functions& f = *m_functions;
    setAsideGlErrors();
    // The same look-up serves storage, uploads, read-back and views, so the format the memory was
    // made with and the format of the transfers stay in step.
    const D3D11GlFormat stored = d3d11GlFormat(format);
    GlUint texture = 0;
    f.createTextures(target, 1, &texture);
    const GlSize w = static_cast<GlSize>(width);
    const GlSize h = static_cast<GlSize>(height);
    const GlSize d = static_cast<GlSize>(depthOrLayers);
    // The target decides which storage call fits. A cube map takes the 2D call because its six
    // faces are implied, and multisample targets take a sample count in place of levels. The
    // default serves arrays and 3D textures, where d is the layer count or the depth; for a cube
    // map array GL counts faces, so two cubes need 12. This storage is immutable, which
    // createTextureView() depends on.
    switch (target) {
    case kGlTexture2D:
    case kGlTextureCubeMap:
        f.textureStorage2D(texture, static_cast<GlSize>(levels), stored.internalFormat, w, h);
        break;
    case kGlTexture2DMultisample:
        f.textureStorage2DMultisample(texture, static_cast<GlSize>(samples), stored.internalFormat, w, h, 1);
        break;
    case kGlTexture2DMultisampleArray:
        f.textureStorage3DMultisample(texture, static_cast<GlSize>(samples), stored.internalFormat, w, h, d,
                                      1);
        break;
    default:
        f.textureStorage3D(texture, static_cast<GlSize>(levels), stored.internalFormat, w, h, d);
        break;
    }
    // GL refuses sampler parameters such as the maximum level of detail on multisample targets,
    // and the error would make the check below treat the texture as failed.
    if (target != kGlTexture2DMultisample && target != kGlTexture2DMultisampleArray) {
        f.textureParameteri(texture, kGlTextureMaxLod, static_cast<GlInt>(levels));
        // A texture holding both depth and stencil gives a shader only one of them at a time; this
        // selects the depth.
        if (stored.depth) {
            f.textureParameteri(texture, kGlDepthStencilTextureMode,
                                static_cast<GlInt>(kGlDepthComponentMode));
        }
    }
    // A name without storage is of no use, so it is deleted again. The caller gets a complete
    // texture or 0.
    if (f.getError() != kGlNoError) {
        f.deleteTextures(1, &texture);
        return 0;
    }
    return texture;
}

// The records are cleared along with the texture, both those of the texture units and those of the
// framebuffer attachments, because the next texture may be given the same name.
void D3D11GlDevice::deleteTexture(uint32_t texture) {
    if (makeCurrent()) {
        m_functions->deleteTextures(1, &texture);
        forgetBoundName(texture);
    }
}

namespace {

// Targets whose uploads and attachments need a third coordinate. A cube map is among them because
// the calls that name their texture address a face through the z offset: face 2 is z offset 2.
bool layeredTarget(uint32_t target) {
    return target == kGlTexture2DArray || target == kGlTextureCubeMap || target == kGlTextureCubeMapArray ||
           target == kGlTexture3D || target == kGlTexture2DMultisampleArray;
}

} // namespace

// The box is in texels and data points at its first row. For arrays and cube maps the layer picks
// the slice, while a 3D texture takes its slice from box.front: an array at layer 3 writes to z
// offset 3, a 3D texture with box.front 5 to z offset 5. Compressed formats are sent in rows of
// blocks, other formats in rows of pixels described by the unpack settings.
void D3D11GlDevice::writeTexture(uint32_t texture, uint32_t target, DXGI_FORMAT format, uint32_t level,
                                 uint32_t layer, const D3D11_BOX& box, const void* data, uint32_t rowPitch,
                                 uint32_t slicePitch) {
    Functions& f = *m_functions;
    const D3D11GlFormat stored = d3d11GlFormat(format);
    const GlSize width = static_cast<GlSize>(box.right - box.left);
    const GlSize height = static_cast<GlSize>(box.bottom - box.top);
    const GlSize depth = static_cast<GlSize>(box.back - box.front);
    const GlInt zOffset = target == kGlTexture3D ? static_cast<GlInt>(box.front) : static_cast<GlInt>(layer);
    if (stored.compressed) {
        // Whole block rows of the given pitch.
        const uint32_t rows = d3d11RowCount(format, box.bottom - box.top);
        const uint32_t rowBytes = d3d11RowPitch(format, box.right - box.left);
        // One call is enough when the block rows follow each other without a gap, or when there is
        // just one row and its pitch does not matter.
        if (rowBytes == rowPitch || rows <= 1) {
            // The last row counts with its own bytes instead of the pitch, because GL demands the
            // exact size of the region. Four rows of 64 bytes at pitch 64 give 64 * 3 + 64 = 256;
            // a single row of 64 bytes at pitch 256 gives 0 + 64.
            const GlSize size = static_cast<GlSize>(rowPitch * (rows > 0 ? rows - 1 : 0) + rowBytes);
            if (layeredTarget(target)) {
                f.compressedTextureSubImage3D(texture, static_cast<GlInt>(level),
                                              static_cast<GlInt>(box.left), static_cast<GlInt>(box.top),
                                              zOffset, width, height, depth > 0 ? depth : 1,
                                              stored.internalFormat, size, data);
            } else {
                f.compressedTextureSubImage2D(texture, static_cast<GlInt>(level),
                                              static_cast<GlInt>(box.left), static_cast<GlInt>(box.top),
                                              width, height, stored.internalFormat, size, data);
            }
            return;
        }
        // Row by row of blocks where the pitch has a gap.
        for (uint32_t row = 0; row < rows; ++row) {
            // A block is four texels high and the last row may hold less. A height of 10 makes
            // three rows, starting 0, 4 and 8 texels below box.top with heights 4, 4 and 2. GL
            // accepts a height that is not a multiple of four only where the region reaches the
            // edge of the level.
            const GlInt y = static_cast<GlInt>(box.top + row * 4);
            const GlSize h = static_cast<GlSize>(
                height - static_cast<GlSize>(row * 4) < 4 ? height - static_cast<GlSize>(row * 4) : 4);
            // The row number is widened to 64 bits before it is multiplied, so the byte offset of
            // a large image cannot wrap.
            const uint8_t* source = static_cast<const uint8_t*>(data) + static_cast<uint64_t>(row) * rowPitch;
            if (layeredTarget(target)) {
                f.compressedTextureSubImage3D(texture, static_cast<GlInt>(level),
                                              static_cast<GlInt>(box.left), y, zOffset, width, h, 1,
                                              stored.internalFormat, static_cast<GlSize>(rowBytes), source);
            } else {
                f.compressedTextureSubImage2D(texture, static_cast<GlInt>(level),
                                              static_cast<GlInt>(box.left), y, width, h,
                                              stored.internalFormat, static_cast<GlSize>(rowBytes), source);
            }
        }
        return;
    }
    // An alignment of 1 stops GL from rounding rows up to four bytes. GL counts the row length in
    // pixels and the image height in rows, so the byte pitches are divided: a row pitch of 1024 at
    // 4 bytes a pixel gives 256, and a slice pitch of 65536 gives 64 rows. A value of 0 tells GL
    // to take the region's own width or height.
    f.pixelStorei(kGlUnpackAlignment, 1);
    f.pixelStorei(kGlUnpackRowLength, static_cast<GlInt>(rowPitch / stored.bytesPerPixel));
    f.pixelStorei(kGlUnpackImageHeight,
                  slicePitch != 0 && rowPitch != 0 ? static_cast<GlInt>(slicePitch / rowPitch) : 0);
    if (layeredTarget(target)) {
        f.textureSubImage3D(texture, static_cast<GlInt>(level), static_cast<GlInt>(box.left),
                            static_cast<GlInt>(box.top), zOffset, width, height,
                            target == kGlTexture3D ? depth : 1, stored.format, stored.type, data);
    } else {
        f.textureSubImage2D(texture, static_cast<GlInt>(level), static_cast<GlInt>(box.left),
                            static_cast<GlInt>(box.top), width, height, stored.format, stored.type, data);
    }
    // These settings last in the context, so a later upload with another layout would inherit them
    // if they were not put back.
    f.pixelStorei(kGlUnpackRowLength, 0);
    f.pixelStorei(kGlUnpackImageHeight, 0);
}

// Reads a whole level, tightly packed: one layer of an array or cube map, or all slices of a 3D
// texture. size is the room at data; GL raises an error instead of writing when the result would
// need more.
void D3D11GlDevice::readTexture(uint32_t texture, uint32_t target, DXGI_FORMAT format, uint32_t level,
                                uint32_t layer, uint32_t width, uint32_t height, uint32_t depth, void* data,
                                uint32_t size) {
    Functions& f = *m_functions;
    const D3D11GlFormat stored = d3d11GlFormat(format);
    const GlInt zOffset = target == kGlTexture3D ? 0 : static_cast<GlInt>(layer);
    const GlSize layers = target == kGlTexture3D ? static_cast<GlSize>(depth) : 1;
    if (stored.compressed) {
        f.getCompressedTextureSubImage(texture, static_cast<GlInt>(level), 0, 0, zOffset,
                                       static_cast<GlSize>(width), static_cast<GlSize>(height), layers,
                                       static_cast<GlSize>(size), data);
        return;
    }
    // Rows then follow each other without padding. Three pixels of 2 bytes take 6 bytes, where
    // GL's default alignment of 4 would make it 8.
    f.pixelStorei(kGlPackAlignment, 1);
    f.getTextureSubImage(texture, static_cast<GlInt>(level), 0, 0, zOffset, static_cast<GlSize>(width),
                         static_cast<GlSize>(height), layers, stored.format, stored.type,
                         static_cast<GlSize>(size), data);
}

void D3D11GlDevice::copyTexture(uint32_t source, uint32_t sourceTarget, uint32_t sourceLevel,
                                uint32_t sourceLayer, const D3D11_BOX& box, uint32_t destination,
                                uint32_t destinationTarget, uint32_t destinationLevel,
                                uint32_t destinationLayer, uint32_t x, uint32_t y, uint32_t z) {
    // Each side chooses its own third coordinate, so a 3D slice can go into an array layer and the
    // other way round: the 3D side uses box.front or z, the other side its layer.
    const GlInt sourceZ =
        sourceTarget == kGlTexture3D ? static_cast<GlInt>(box.front) : static_cast<GlInt>(sourceLayer);
    const GlInt destinationZ =
        destinationTarget == kGlTexture3D ? static_cast<GlInt>(z) : static_cast<GlInt>(destinationLayer);
    // Copies the stored bits without conversion, so GL requires the two formats to be compatible
    // in size. No framebuffer, scissor or mask takes part, so the records stay valid. The number
    // of slices follows the source: back minus front for a 3D texture, otherwise 1.
    m_functions->copyImageSubData(
        source, sourceTarget, static_cast<GlInt>(sourceLevel), static_cast<GlInt>(box.left),
        static_cast<GlInt>(box.top), sourceZ, destination, destinationTarget,
        static_cast<GlInt>(destinationLevel), static_cast<GlInt>(x), static_cast<GlInt>(y), destinationZ,
        static_cast<GlSize>(box.right - box.left), static_cast<GlSize>(box.bottom - box.top),
        sourceTarget == kGlTexture3D ? static_cast<GlSize>(box.back - box.front) : 1);
}

void D3D11GlDevice::resolveTexture(uint32_t source, uint32_t sourceLayer, uint32_t destination,
                                   uint32_t destinationTarget, uint32_t destinationLevel,
                                   uint32_t destinationLayer, int32_t width, int32_t height) {
    Functions& f = *m_functions;
    // Through the two framebuffers: the read one holds the source, the draw one the destination.
    if (sourceLayer > 0) {
        // A higher layer is attached by itself. Layer 0 needs no such step, because a blit from a
        // framebuffer with a whole array attached reads its layer zero.
        f.namedFramebufferTextureLayer(m_readFramebuffer, kGlColorAttachment0, source, 0,
                                       static_cast<GlInt>(sourceLayer));
    } else {
        f.namedFramebufferTexture(m_readFramebuffer, kGlColorAttachment0, source, 0);
    }
    // The destination goes on a framebuffer made just for this call. Borrowing m_framebuffer would
    // change its attachments behind the records bindTargets() compares with.
    GlUint resolveTarget = 0;
    f.createFramebuffers(1, &resolveTarget);
    if (layeredTarget(destinationTarget)) {
        f.namedFramebufferTextureLayer(resolveTarget, kGlColorAttachment0, destination,
                                       static_cast<GlInt>(destinationLevel),
                                       static_cast<GlInt>(destinationLayer));
    } else {
        f.namedFramebufferTexture(resolveTarget, kGlColorAttachment0, destination,
                                  static_cast<GlInt>(destinationLevel));
    }
    f.namedFramebufferReadBuffer(m_readFramebuffer, kGlColorAttachment0);
    const GlEnum drawBuffer = kGlColorAttachment0;
    f.namedFramebufferDrawBuffers(resolveTarget, 1, &drawBuffer);
    // The scissor would clip the blit, so it is switched off. That no longer agrees with
    // m_appliedState, and the next draw has to send its whole state.
    m_stateKnown = false;
    f.disable(kGlScissorTest);
    // The blit merges the samples of each pixel into one. GL demands rectangles of equal size when
    // the source has several samples, so a resolve cannot scale.
    f.blitNamedFramebuffer(m_readFramebuffer, resolveTarget, 0, 0, width, height, 0, 0, width, height,
                           kGlColorBufferBit, kGlNearest);
    f.deleteFramebuffers(1, &resolveTarget);
    // Taking the source off again keeps this long-lived framebuffer from holding on to a texture
    // that may be deleted later.
    f.namedFramebufferTexture(m_readFramebuffer, kGlColorAttachment0, 0, 0);
}

void D3D11GlDevice::generateMipmaps(uint32_t texture, uint32_t) {
    // GL derives the smaller levels from the base level. The texture's name is all it needs, so
    // the second parameter plays no part.
    m_functions->generateTextureMipmap(texture);
}

uint32_t D3D11GlDevice::createBufferTexture(uint32_t buffer, uint32_t internalFormat, uint32_t offset,
                                            uint32_t size) {
    Functions& f = *m_functions;
    setAsideGlErrors();
    GlUint texture = 0;
    f.createTextures(kGlTextureBuffer, 1, &texture);
    // The texture has no storage of its own: shaders read the buffer's bytes in place, from offset
    // on for size bytes. GL requires the offset to be a multiple of the driver's texture buffer
    // alignment; any other offset raises an error, and the result is 0.
    f.textureBufferRange(texture, internalFormat, buffer, offset, size);
    if (f.getError() != kGlNoError) {
        f.deleteTextures(1, &texture);
        return 0;
    }
    return texture;
}

uint32_t D3D11GlDevice::createTextureView(uint32_t texture, uint32_t viewTarget, DXGI_FORMAT format,
                                          uint32_t firstLevel, uint32_t levels, uint32_t firstLayer,
                                          uint32_t layers) {
    Functions& f = *m_functions;
    setAsideGlErrors();
    GlUint view = 0;
    // glTextureView wants a name that is reserved but has no target yet, hence genTextures() here
    // where the other methods use createTextures(). The view shares the memory of the original,
    // which needs immutable storage and a compatible format; if GL refuses, the name is deleted
    // and the result is 0.
    f.genTextures(1, &view);
    f.textureView(view, viewTarget, texture, d3d11GlFormat(format).internalFormat, firstLevel, levels,
                  firstLayer, layers);
    if (f.getError() != kGlNoError) {
        f.deleteTextures(1, &view);
        return 0;
    }
    // Parameters belong to the view's own name and not to the shared storage, so the choice of
    // depth over stencil is made again for the view.
    if (d3d11GlFormat(format).depth) {
        f.textureParameteri(view, kGlDepthStencilTextureMode, static_cast<GlInt>(kGlDepthComponentMode));
    }
    if (format == DXGI_FORMAT_A8_UNORM) {
        // An alpha-only texture is stored in GL's red channel; a shader reads it as (0, 0, 0, a).
        f.textureParameteri(view, kGlTextureSwizzleR, static_cast<GlInt>(kGlSwizzleZero));
        f.textureParameteri(view, kGlTextureSwizzleG, static_cast<GlInt>(kGlSwizzleZero));
        f.textureParameteri(view, kGlTextureSwizzleB, static_cast<GlInt>(kGlSwizzleZero));
        f.textureParameteri(view, kGlTextureSwizzleA, static_cast<GlInt>(kGlSwizzleRed));
    }
    return view;
}

// ---- samplers ----

namespace {

// Serves comparison samplers as well as the depth and stencil tests. The default covers
// D3D11_COMPARISON_ALWAYS along with values outside the enumeration.
GlEnum glComparison(D3D11_COMPARISON_FUNC function) {
    switch (function) {
    case D3D11_COMPARISON_NEVER:
        return kGlNever;
    case D3D11_COMPARISON_LESS:
        return kGlLess;
    case D3D11_COMPARISON_EQUAL:
        return kGlEqual;
    case D3D11_COMPARISON_LESS_EQUAL:
        return kGlLequal;
    case D3D11_COMPARISON_GREATER:
        return kGlGreater;
    case D3D11_COMPARISON_NOT_EQUAL:
        return kGlNotequal;
    case D3D11_COMPARISON_GREATER_EQUAL:
        return kGlGequal;
    default:
        return kGlAlways;
    }
}

// The default covers wrapping, and a value outside the enumeration, such as a description left at
// zero, wraps too.
GlEnum glAddress(D3D11_TEXTURE_ADDRESS_MODE mode) {
    switch (mode) {
    case D3D11_TEXTURE_ADDRESS_MIRROR:
        return kGlMirroredRepeat;
    case D3D11_TEXTURE_ADDRESS_CLAMP:
        return kGlClampToEdge;
    case D3D11_TEXTURE_ADDRESS_BORDER:
        return kGlClampToBorder;
    case D3D11_TEXTURE_ADDRESS_MIRROR_ONCE:
        return kGlMirrorClampToEdge;
    default:
        return kGlRepeat;
    }
}

// The plain names mean opposite things in the two APIs. Direct3D's INCR wraps and INCR_SAT stops
// at the end, while GL's plain increment is the one that stops: from 255, INCR_SAT stays at 255
// and INCR goes to 0. The default keeps the stored value.
GlEnum glStencilOp(D3D11_STENCIL_OP operation) {
    switch (operation) {
    case D3D11_STENCIL_OP_ZERO:
        return kGlZero;
    case D3D11_STENCIL_OP_REPLACE:
        return kGlReplace;
    case D3D11_STENCIL_OP_INCR_SAT:
        return kGlIncr;
    case D3D11_STENCIL_OP_DECR_SAT:
        return kGlDecr;
    case D3D11_STENCIL_OP_INVERT:
        return kGlInvert;
    case D3D11_STENCIL_OP_INCR:
        return kGlIncrWrap;
    case D3D11_STENCIL_OP_DECR:
        return kGlDecrWrap;
    default:
        return kGlKeep;
    }
}

// Direct3D's blend factor is GL's constant colour, which applyState() sets through blendColor().
// The SRC1 factors refer to the pixel shader's second colour output. A value that is not listed
// counts as one.
GlEnum glBlendFactor(D3D11_BLEND blend) {
    switch (blend) {
    case D3D11_BLEND_ZERO:
        return kGlZero;
    case D3D11_BLEND_ONE:
        return kGlOne;
    case D3D11_BLEND_SRC_COLOR:
        return kGlSrcColor;
    case D3D11_BLEND_INV_SRC_COLOR:
        return kGlOneMinusSrcColor;
    case D3D11_BLEND_SRC_ALPHA:
        return kGlSrcAlpha;
    case D3D11_BLEND_INV_SRC_ALPHA:
        return kGlOneMinusSrcAlpha;
    case D3D11_BLEND_DEST_ALPHA:
        return kGlDstAlpha;
    case D3D11_BLEND_INV_DEST_ALPHA:
        return kGlOneMinusDstAlpha;
    case D3D11_BLEND_DEST_COLOR:
        return kGlDstColor;
    case D3D11_BLEND_INV_DEST_COLOR:
        return kGlOneMinusDstColor;
    case D3D11_BLEND_SRC_ALPHA_SAT:
        return kGlSrcAlphaSaturate;
    case D3D11_BLEND_BLEND_FACTOR:
        return kGlConstantColor;
    case D3D11_BLEND_INV_BLEND_FACTOR:
        return kGlOneMinusConstantColor;
    case D3D11_BLEND_SRC1_COLOR:
        return kGlSrc1Color;
    case D3D11_BLEND_INV_SRC1_COLOR:
        return kGlOneMinusSrc1Color;
    case D3D11_BLEND_SRC1_ALPHA:
        return kGlSrc1Alpha;
    case D3D11_BLEND_INV_SRC1_ALPHA:
        return kGlOneMinusSrc1Alpha;
    default:
        return kGlOne;
    }
}

// Both APIs take SUBTRACT as source minus destination and REV_SUBTRACT as the reverse, so the
// names carry straight across. The default covers addition.
GlEnum glBlendOp(D3D11_BLEND_OP operation) {
    switch (operation) {
    case D3D11_BLEND_OP_SUBTRACT:
        return kGlFuncSubtract;
    case D3D11_BLEND_OP_REV_SUBTRACT:
        return kGlFuncReverseSubtract;
    case D3D11_BLEND_OP_MIN:
        return kGlMin;
    case D3D11_BLEND_OP_MAX:
        return kGlMax;
    default:
        return kGlFuncAdd;
    }
}

GlEnum glLogicOp(D3D11_LOGIC_OP operation) {
    // The table is indexed by the enumeration's value, so its order has to follow D3D11_LOGIC_OP:
    // 0 clears, 6 is the logical and, 15 is or with the source inverted. A value past the last
    // entry becomes a plain copy instead of a read outside the table.
    static const GlEnum kOperations[] = {kGlClear,      kGlSet,         kGlCopy,      kGlCopyInverted,
                                         kGlNoop,       kGlInvert,      kGlAnd,       kGlNand,
                                         kGlOr,         kGlNor,         kGlXor,       kGlEquiv,
                                         kGlAndReverse, kGlAndInverted, kGlOrReverse, kGlOrInverted};
    return operation <= D3D11_LOGIC_OP_OR_INVERTED ? kOperations[operation] : kGlCopy;
}

} // namespace

uint32_t D3D11GlDevice::createSampler(const D3D11_SAMPLER_DESC& desc) {
    Functions& f = *m_functions;
    GlUint sampler = 0;
    f.createSamplers(1, &sampler);
    // The filter is a set of bits: 0x10 for linear minification, 0x04 for magnification, 0x01
    // between mip levels and 0x80 for comparison. A value of 0x14 gives linear, linear and
    // nearest, hence kGlLinearMipmapNearest. The mask 0x7F leaves the comparison bit out of the
    // anisotropic test, so 0xD5 passes it just as 0x55 does.
    const uint32_t filter = desc.Filter;
    const bool anisotropic = (filter & 0x7Fu) == 0x55u;
    const bool minLinear = anisotropic || (filter & 0x10u) != 0;
    const bool magLinear = anisotropic || (filter & 0x04u) != 0;
    const bool mipLinear = anisotropic || (filter & 0x01u) != 0;
    const GlEnum minFilter = minLinear ? (mipLinear ? kGlLinearMipmapLinear : kGlLinearMipmapNearest)
                                       : (mipLinear ? kGlNearestMipmapLinear : kGlNearestMipmapNearest);
    f.samplerParameteri(sampler, kGlTextureMinFilter, static_cast<GlInt>(minFilter));
    f.samplerParameteri(sampler, kGlTextureMagFilter, static_cast<GlInt>(magLinear ? kGlLinear : kGlNearest));
    f.samplerParameteri(sampler, kGlTextureWrapS, static_cast<GlInt>(glAddress(desc.AddressU)));
    f.samplerParameteri(sampler, kGlTextureWrapT, static_cast<GlInt>(glAddress(desc.AddressV)));
    f.samplerParameteri(sampler, kGlTextureWrapR, static_cast<GlInt>(glAddress(desc.AddressW)));
    f.samplerParameterf(sampler, kGlTextureLodBias, desc.MipLODBias);
    f.samplerParameterf(sampler, kGlTextureMinLod, desc.MinLOD);
    f.samplerParameterf(sampler, kGlTextureMaxLod, desc.MaxLOD);
    f.samplerParameterfv(sampler, kGlTextureBorderColor, desc.BorderColor);
    // Set only for an anisotropic filter, so other samplers keep GL's default whatever number the
    // description carries. GL accepts no value below 1, so 0 is raised to 1.
    if (anisotropic) {
        f.samplerParameterf(sampler, kGlTextureMaxAnisotropy,
                            static_cast<float>(desc.MaxAnisotropy > 0 ? desc.MaxAnisotropy : 1));
    }
    // Without the comparison bit the sampler returns the texel itself, and the description's
    // ComparisonFunc is not looked at.
    if ((filter & 0x80u) != 0) {
        f.samplerParameteri(sampler, kGlTextureCompareMode, static_cast<GlInt>(kGlCompareRefToTexture));
        f.samplerParameteri(sampler, kGlTextureCompareFunc,
                            static_cast<GlInt>(glComparison(desc.ComparisonFunc)));
    }
    return sampler;
}

void D3D11GlDevice::deleteSampler(uint32_t sampler) {
    // A new sampler may be given the freed name; clearing the records makes sure its first bind
    // reaches the driver.
    if (makeCurrent()) {
        m_functions->deleteSamplers(1, &sampler);
        forgetBoundName(sampler);
    }
}

// ---- targets ----

void D3D11GlDevice::attach(uint32_t framebuffer, uint32_t point, const D3D11GlAttachment& attachment) {
    Functions& f = *m_functions;
    // A layer of 0 or more attaches that layer alone. A negative one attaches the whole level,
    // with all its layers if the texture has several. A texture of 0 always takes the second call,
    // which empties the attachment point.
    if (attachment.texture != 0 && attachment.layer >= 0) {
        f.namedFramebufferTextureLayer(framebuffer, point, attachment.texture, attachment.level,
                                       attachment.layer);
    } else {
        f.namedFramebufferTexture(framebuffer, point, attachment.texture, attachment.level);
    }
}

namespace {

// The stencil flag is left out here; bindTargets() tests it separately for the depth attachment,
// the one place where it matters.
bool sameAttachment(const D3D11GlAttachment& a, const D3D11GlAttachment& b) {
    return a.texture == b.texture && a.level == b.level && a.layer == b.layer;
}

// A format with stencil goes on the combined point. Attached as depth alone, it would leave the
// framebuffer without a stencil buffer.
GlEnum depthPoint(const D3D11GlAttachment& attachment) {
    return attachment.stencil ? kGlDepthStencilAttachment : kGlDepthAttachment;
}

} // namespace

// Brings m_framebuffer to the wanted set of targets with calls only for what differs. Slots from
// colorCount on count as empty, so targets of an earlier, larger set come off: after a draw to
// three targets, a call with one detaches slots 1 and 2. colors may be null when colorCount is 0,
// and depth may be null for no depth target. The result is true in each case.
bool D3D11GlDevice::bindTargets(const D3D11GlAttachment* colors, uint32_t colorCount,
                                const D3D11GlAttachment* depth) {
    Functions& f = *m_functions;
    bool changed = colorCount != m_attachedColorCount;
    for (uint32_t i = 0; i < 8; ++i) {
        const D3D11GlAttachment wanted = i < colorCount ? colors[i] : D3D11GlAttachment{};
        if (!sameAttachment(wanted, m_attachedColors[i])) {
            attach(m_framebuffer, kGlColorAttachment0 + i, wanted);
            m_attachedColors[i] = wanted;
            changed = true;
        }
    }
    const D3D11GlAttachment wantedDepth = depth != nullptr ? *depth : D3D11GlAttachment{};
    // The stencil flag decides the attachment point, so a change of the flag alone also calls for
    // attaching again.
    if (!sameAttachment(wantedDepth, m_attachedDepth) || wantedDepth.stencil != m_attachedDepth.stencil) {
        // Take the old attachment off both points before the new one goes on.
        f.namedFramebufferTexture(m_framebuffer, kGlDepthStencilAttachment, 0, 0);
        if (wantedDepth.texture != 0) {
            attach(m_framebuffer, depthPoint(wantedDepth), wantedDepth);
        }
        m_attachedDepth = wantedDepth;
        changed = true;
    }
    if (changed) {
        // Shader output i goes to colour point i. An empty slot gets kGlNone, so its output is
        // dropped and the others keep their numbers: targets in slots 0 and 2 give point 0, none,
        // point 2 and none for the rest.
        GlEnum buffers[8];
        for (uint32_t i = 0; i < 8; ++i) {
            buffers[i] = i < colorCount && colors[i].texture != 0 ? kGlColorAttachment0 + i : kGlNone;
        }
        f.namedFramebufferDrawBuffers(m_framebuffer, 8, buffers);
        m_attachedColorCount = colorCount;
    }
    // There is no record of which framebuffer is bound, so it is bound on each call, changed or
    // not.
    f.bindFramebuffer(kGlDrawFramebuffer, m_framebuffer);
    return true;
}

void D3D11GlDevice::clearColor(const D3D11GlAttachment& target, const float color[4]) {
    Functions& f = *m_functions;
    // The target becomes the only colour attachment, which makes it draw buffer 0 in the clear
    // below. The next draw puts its own targets back, as bindTargets() has recorded this change.
    bindTargets(&target, 1, nullptr);
    // A clear in GL obeys the scissor, the rasterizer discard and the colour mask, whereas
    // Direct3D clears the whole view. All three are opened up first, and the void state makes the
    // next draw set its own again.
    m_stateKnown = false;
    f.disable(kGlScissorTest);
    f.disable(kGlRasterizerDiscard);
    f.colorMaski(0, 1, 1, 1, 1);
    // A target in an sRGB format takes the colour as linear and stores it encoded, as Direct3D's clear does.
    f.enable(kGlFramebufferSrgb);
    f.clearNamedFramebufferfv(m_framebuffer, kGlColor, 0, color);
}

void D3D11GlDevice::clearDepthStencil(const D3D11GlAttachment& target, bool depth, float depthValue,
                                      bool stencil, uint8_t stencilValue) {
    Functions& f = *m_functions;
    // The colour targets come off for the time of the clear. The next draw finds them missing in
    // the records and attaches its own.
    bindTargets(nullptr, 0, &target);
    m_stateKnown = false;
    f.disable(kGlScissorTest);
    f.disable(kGlRasterizerDiscard);
    // A clear writes through the masks, so after a draw with depth writes off it would change
    // nothing. Only the masks of the parts being cleared are opened; the other part keeps its
    // contents because no clear is issued for it.
    if (depth) {
        f.depthMask(1);
    }
    if (stencil) {
        f.stencilMaskSeparate(kGlFrontAndBack, 0xFF);
    }
    // Both parts at once need the combined call, which takes the two values directly. The single
    // ones read their value through a pointer of a fixed type.
    if (depth && stencil) {
        f.clearNamedFramebufferfi(m_framebuffer, kGlDepthStencilBuffer, 0, depthValue, stencilValue);
    } else if (depth) {
        f.clearNamedFramebufferfv(m_framebuffer, kGlDepth, 0, &depthValue);
    } else if (stencil) {
        // The integer clear reads a full GlInt through its pointer, so the 8-bit value is widened
        // into a variable first.
        const GlInt value = stencilValue;
        f.clearNamedFramebufferiv(m_framebuffer, kGlStencil, 0, &value);
    }
}

// ---- drawing ----

void D3D11GlDevice::applyState(const D3D11GlPipelineState& state, uint32_t colorCount) {
    // Sends the whole state without comparing; draw() decides whether that is needed. What the
    // context held before may be unknown, so each switch handled here is set either on or off, and
    // a new one needs both branches too.
    Functions& f = *m_functions;
    // Rasterizer.
    if (state.cullFront || state.cullBack) {
        f.enable(kGlCullFace);
        // When both flags are set, the front faces are the ones culled.
        f.cullFace(state.cullFront ? kGlFront : kGlBack);
    } else {
        f.disable(kGlCullFace);
    }
    // The clip-space flip keeps the picture's winding: Direct3D's clockwise front is OpenGL's clockwise.
    f.frontFace(state.frontCounterClockwise ? kGlCcw : kGlCw);
    f.polygonMode(kGlFrontAndBack, state.wireframe ? kGlLine : kGlFill);
    // GL takes the slope factor first and the constant bias second, the reverse of the order they
    // are tested in here.
    if (state.depthBias != 0.0f || state.slopeScaledDepthBias != 0.0f) {
        f.enable(kGlPolygonOffsetFill);
        f.polygonOffset(state.slopeScaledDepthBias, state.depthBias);
    } else {
        f.disable(kGlPolygonOffsetFill);
    }
    // The two switches have opposite senses. With depth clipping off, GL's clamp goes on: geometry
    // beyond the near or far plane is kept and its depth is held to the viewport's range.
    if (state.depthClip) {
        f.disable(kGlDepthClamp);
    } else {
        f.enable(kGlDepthClamp);
    }
    // Every viewport and scissor given (at least the first, zero when none was set).
    const uint32_t viewports = state.viewportCount > 1 ? state.viewportCount : 1;
    for (uint32_t i = 0; i < viewports; ++i) {
        // The rectangle goes over unchanged. With the upper-left origin chosen in open(), row 0 of
        // a target holds the picture's top, so y needs no flip.
        const D3D11_VIEWPORT& v = state.viewports[i];
        f.viewportf(i, v.TopLeftX, v.TopLeftY, v.Width, v.Height);
        f.depthRangeIndexed(i, v.MinDepth, v.MaxDepth);
    }
    if (state.scissorEnable) {
        f.enable(kGlScissorTest);
        const uint32_t scissors = state.scissorCount > 1 ? state.scissorCount : 1;
        for (uint32_t i = 0; i < scissors; ++i) {
            // Direct3D gives edges and GL wants a size: left 10, top 20, right 110, bottom 70
            // becomes x 10, y 20, 100 wide and 50 high.
            const D3D11_RECT& r = state.scissors[i];
            f.scissorIndexed(i, r.left, r.top, r.right - r.left, r.bottom - r.top);
        }
    } else {
        f.disable(kGlScissorTest);
    }
    // Output merger.
    const D3D11_BLEND_DESC1& blend = state.blend;
    if (blend.AlphaToCoverageEnable != 0) {
        f.enable(kGlSampleAlphaToCoverage);
    } else {
        f.disable(kGlSampleAlphaToCoverage);
    }
    // GL has one logic operation for all colour buffers, so the first target's setting stands for
    // the whole set.
    if (blend.RenderTarget[0].LogicOpEnable != 0) {
        f.enable(kGlColorLogicOp);
        f.logicOp(glLogicOp(blend.RenderTarget[0].LogicOp));
    } else {
        f.disable(kGlColorLogicOp);
    }
    // Slot 0 is set even when there is no colour target, so its blending and mask do not stay
    // behind from an earlier state.
    for (uint32_t i = 0; i < (colorCount > 0 ? colorCount : 1); ++i) {
        const D3D11_RENDER_TARGET_BLEND_DESC1& target = blend.RenderTarget[i];
        if (target.BlendEnable != 0) {
            f.enablei(kGlBlend, i);
            f.blendFuncSeparatei(i, glBlendFactor(target.SrcBlend), glBlendFactor(target.DestBlend),
                                 glBlendFactor(target.SrcBlendAlpha), glBlendFactor(target.DestBlendAlpha));
            f.blendEquationSeparatei(i, glBlendOp(target.BlendOp), glBlendOp(target.BlendOpAlpha));
        } else {
            f.disablei(kGlBlend, i);
        }
        // The bits stand for red, green, blue and alpha from the lowest up: a mask of 7 writes the
        // colour and leaves alpha alone.
        const uint8_t mask = target.RenderTargetWriteMask;
        f.colorMaski(i, (mask & 1) != 0, (mask & 2) != 0, (mask & 4) != 0, (mask & 8) != 0);
    }
    f.blendColor(state.blendFactor[0], state.blendFactor[1], state.blendFactor[2], state.blendFactor[3]);
    // present() switches this off, so it is turned on with each state. It affects only targets in
    // an sRGB format; the others take the values as they are.
    f.enable(kGlFramebufferSrgb);
    const D3D11_DEPTH_STENCIL_DESC& depth = state.depthStencil;
    if (depth.DepthEnable != 0) {
        f.enable(kGlDepthTest);
        f.depthFunc(glComparison(depth.DepthFunc));
        // The other branch needs no depth mask, because GL writes no depth while the depth test is
        // off.
        f.depthMask(depth.DepthWriteMask == D3D11_DEPTH_WRITE_MASK_ALL ? 1 : 0);
    } else {
        f.disable(kGlDepthTest);
    }
    if (depth.StencilEnable != 0) {
        f.enable(kGlStencilTest);
        // Both faces share the reference and the two masks; the comparison and the three
        // operations are set for each face.
        const GlInt reference = static_cast<GlInt>(state.stencilReference);
        f.stencilFuncSeparate(kGlFront, glComparison(depth.FrontFace.StencilFunc), reference,
                              depth.StencilReadMask);
        f.stencilFuncSeparate(kGlBack, glComparison(depth.BackFace.StencilFunc), reference,
                              depth.StencilReadMask);
        f.stencilOpSeparate(kGlFront, glStencilOp(depth.FrontFace.StencilFailOp),
                            glStencilOp(depth.FrontFace.StencilDepthFailOp),
                            glStencilOp(depth.FrontFace.StencilPassOp));
        f.stencilOpSeparate(kGlBack, glStencilOp(depth.BackFace.StencilFailOp),
                            glStencilOp(depth.BackFace.StencilDepthFailOp),
                            glStencilOp(depth.BackFace.StencilPassOp));
        f.stencilMaskSeparate(kGlFrontAndBack, depth.StencilWriteMask);
    } else {
        f.disable(kGlStencilTest);
    }
}

namespace {

// How a vertex element is read: its component count and type, normalised or not, integer or not.
struct AttributeForm {
    // A count from 1 to 4, or kGlBgraSize, which GL accepts in place of a count for blue-first
    // data.
    GlInt size;
    GlEnum type;
    // True scales integers to 0 to 1, or to -1 to 1 when signed, so that an unsigned byte of 255
    // reads as 1.0.
    bool normalized;
    // True makes draw() use the integer format call, so the shader gets whole numbers without
    // conversion.
    bool integer;
};

// A format that is not listed gives false and leaves the form as it was; draw() then skips the
// attribute. The same bytes can be read in different ways: a byte of 255 is 1.0 under
// R8G8B8A8_UNORM and 255 under R8G8B8A8_UINT.
bool attributeForm(DXGI_FORMAT format, AttributeForm* form) {
    switch (format) {
    case DXGI_FORMAT_R32G32B32A32_FLOAT:
        *form = {4, kGlFloatType, false, false};
        return true;
    case DXGI_FORMAT_R32G32B32_FLOAT:
        *form = {3, kGlFloatType, false, false};
        return true;
    case DXGI_FORMAT_R32G32_FLOAT:
        *form = {2, kGlFloatType, false, false};
        return true;
    case DXGI_FORMAT_R32_FLOAT:
        *form = {1, kGlFloatType, false, false};
        return true;
    case DXGI_FORMAT_R16G16B16A16_FLOAT:
        *form = {4, kGlHalfFloatType, false, false};
        return true;
    case DXGI_FORMAT_R16G16_FLOAT:
        *form = {2, kGlHalfFloatType, false, false};
        return true;
    case DXGI_FORMAT_R8G8B8A8_UNORM:
        *form = {4, kGlUnsignedByteType, true, false};
        return true;
    // The bytes lie in memory as blue, green, red, alpha. The special size makes GL swap them, and
    // GL allows it only with normalised data.
    case DXGI_FORMAT_B8G8R8A8_UNORM:
        *form = {static_cast<GlInt>(kGlBgraSize), kGlUnsignedByteType, true, false};
        return true;
    case DXGI_FORMAT_R8G8B8A8_SNORM:
        *form = {4, kGlByteType, true, false};
        return true;
    case DXGI_FORMAT_R8G8B8A8_UINT:
        *form = {4, kGlUnsignedByteType, false, true};
        return true;
    case DXGI_FORMAT_R16G16B16A16_UNORM:
        *form = {4, kGlUnsignedShortType, true, false};
        return true;
    case DXGI_FORMAT_R16G16B16A16_SNORM:
        *form = {4, kGlShortType, true, false};
        return true;
    case DXGI_FORMAT_R16G16_UNORM:
        *form = {2, kGlUnsignedShortType, true, false};
        return true;
    case DXGI_FORMAT_R16G16_SNORM:
        *form = {2, kGlShortType, true, false};
        return true;
    case DXGI_FORMAT_R16G16B16A16_UINT:
        *form = {4, kGlUnsignedShortType, false, true};
        return true;
    case DXGI_FORMAT_R16G16_UINT:
        *form = {2, kGlUnsignedShortType, false, true};
        return true;
    case DXGI_FORMAT_R32G32B32A32_UINT:
        *form = {4, kGlUnsignedIntType, false, true};
        return true;
    case DXGI_FORMAT_R32G32B32_UINT:
        *form = {3, kGlUnsignedIntType, false, true};
        return true;
    case DXGI_FORMAT_R32G32_UINT:
        *form = {2, kGlUnsignedIntType, false, true};
        return true;
    case DXGI_FORMAT_R32_UINT:
        *form = {1, kGlUnsignedIntType, false, true};
        return true;
    case DXGI_FORMAT_R32G32B32A32_SINT:
        *form = {4, kGlIntType, false, true};
        return true;
    case DXGI_FORMAT_R32_SINT:
        *form = {1, kGlIntType, false, true};
        return true;
    // All four components share one 32-bit word, with red in the lowest ten bits and alpha in the
    // top two.
    case DXGI_FORMAT_R10G10B10A2_UNORM:
        *form = {4, kGlUnsignedInt2101010RevType, true, false};
        return true;
    default:
        return false;
    }
}

// The patch lists of 1 to 32 control points all become kGlPatches; draw() tells GL the number of
// points separately. What is not listed, the plain triangle list included, is drawn as triangles.
GlEnum glPrimitive(D3D11_PRIMITIVE_TOPOLOGY topology) {
    switch (topology) {
    case D3D11_PRIMITIVE_TOPOLOGY_POINTLIST:
        return kGlPoints;
    case D3D11_PRIMITIVE_TOPOLOGY_LINELIST:
        return kGlLines;
    case D3D11_PRIMITIVE_TOPOLOGY_LINESTRIP:
        return kGlLineStrip;
    case D3D11_PRIMITIVE_TOPOLOGY_TRIANGLESTRIP:
        return kGlTriangleStrip;
    case D3D11_PRIMITIVE_TOPOLOGY_LINELIST_ADJ:
        return kGlLinesAdjacency;
    case D3D11_PRIMITIVE_TOPOLOGY_LINESTRIP_ADJ:
        return kGlLineStripAdjacency;
    case D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST_ADJ:
        return kGlTrianglesAdjacency;
    case D3D11_PRIMITIVE_TOPOLOGY_TRIANGLESTRIP_ADJ:
        return kGlTriangleStripAdjacency;
    default:
        return topology >= D3D11_PRIMITIVE_TOPOLOGY_1_CONTROL_POINT_PATCHLIST &&
                       topology <= D3D11_PRIMITIVE_TOPOLOGY_32_CONTROL_POINT_PATCHLIST
                   ? kGlPatches
                   : kGlTriangles;
    }
}

// The primitive kind transform feedback records for the topology.
GlEnum glFeedbackPrimitive(D3D11_PRIMITIVE_TOPOLOGY topology) {
    // GL records strips as separate primitives, so a strip and a list of the same kind share one
    // mode, and the number of vertices in a primitive is enough to choose it.
    switch (d3d11TopologyVertices(topology)) {
    case 1:
        return kGlPoints;
    case 2:
        return kGlLines;
    default:
        return kGlTriangles;
    }
}

// Pipeline states compared member by member: the descriptions they hold have padding after their byte-sized
// members, and whatever a copy left there (a description built on the stack, a caller's own) must not make
// an unchanged state look changed and be sent to the driver again.
bool glSameViewport(const D3D11_VIEWPORT& a, const D3D11_VIEWPORT& b) {
    return a.TopLeftX == b.TopLeftX && a.TopLeftY == b.TopLeftY && a.Width == b.Width &&
           a.Height == b.Height && a.MinDepth == b.MinDepth && a.MaxDepth == b.MaxDepth;
}

// The two possible mistakes weigh differently. Calling equal states different costs one extra
// send, but a member left out of the comparison would keep an old setting in the driver. A member
// added to D3D11GlPipelineState therefore has to be added here as well.
bool glSamePipelineState(const D3D11GlPipelineState& a, const D3D11GlPipelineState& b) {
    if (a.cullFront != b.cullFront || a.cullBack != b.cullBack ||
        a.frontCounterClockwise != b.frontCounterClockwise || a.wireframe != b.wireframe ||
        a.scissorEnable != b.scissorEnable || a.depthClip != b.depthClip || a.depthBias != b.depthBias ||
        a.slopeScaledDepthBias != b.slopeScaledDepthBias || !d3d11SameStateDesc(a.blend, b.blend) ||
        !d3d11SameStateDesc(a.depthStencil, b.depthStencil) || a.stencilReference != b.stencilReference ||
        a.viewportCount != b.viewportCount || a.scissorCount != b.scissorCount) {
        return false;
    }
    for (size_t i = 0; i < std::size(a.blendFactor); ++i) {
        if (a.blendFactor[i] != b.blendFactor[i]) {
            return false;
        }
    }
    // All slots are compared, including those past the counts; a leftover difference in an unused
    // slot costs only an extra send. One index runs through both arrays, so the scissors need at
    // least as many slots as the viewports.
    for (size_t i = 0; i < std::size(a.viewports); ++i) {
        const D3D11_RECT& r = a.scissors[i];
        const D3D11_RECT& q = b.scissors[i];
        if (!glSameViewport(a.viewports[i], b.viewports[i]) || r.left != q.left || r.top != q.top ||
            r.right != q.right || r.bottom != q.bottom) {
            return false;
        }
    }
    return true;
}

} // namespace

// The context has to be current already. A program of 0, which linkProgram() returns on failure,
// ends the call before anything in the context has changed.
bool D3D11GlDevice::draw(const DrawSetup& setup, const D3D11GlDraw& draw) {
    Functions& f = *m_functions;
    if (setup.program == 0) {
        return false;
    }
    bindTargets(setup.colors, setup.colorCount, setup.depth);
    // The number of colour targets counts as part of the state, because applyState() sets blending
    // and masks for just that many. Going from one target to two with an equal state still has to
    // send the second one's settings.
    if (!m_stateKnown || setup.colorCount != m_appliedColorCount ||
        !glSamePipelineState(*setup.state, m_appliedState)) {
        applyState(*setup.state, setup.colorCount);
        // A copy is kept and not the pointer, so the caller may change or free its state after the
        // draw.
        std::memcpy(&m_appliedState, setup.state, sizeof(D3D11GlPipelineState));
        m_appliedColorCount = setup.colorCount;
        m_stateKnown = true;
    }
    if (m_usedProgram != setup.program) {
        f.useProgram(setup.program);
        m_usedProgram = setup.program;
    }
    // Vertex input: each attribute's format, binding and divisor sent only when they change.
    uint32_t enabled = 0;
    for (uint32_t i = 0; i < setup.attributeCount; ++i) {
        const D3D11GlAttribute& attribute = setup.attributes[i];
        AttributeForm form{};
        // A skipped attribute leaves its bit clear, so the loop further down disables its
        // location. The test of the location also keeps the shift below inside 32 bits.
        if (!attributeForm(attribute.format, &form) || attribute.location >= m_attributeCount) {
            continue;
        }
        const GlUint location = attribute.location;
        // One bit for each location: attributes at 0 and 2 give a mask of 5.
        enabled |= 1u << location;
        D3D11GlAttribute& bound = m_boundAttributes[location];
        // The record keeps its location one up, so that a voided record (0) never matches.
        const bool known = bound.location == location + 1;
        // Format, buffer and divisor are checked separately, while an unknown record sends all
        // three. The element's offset is not part of the format, which gets 0; it goes into the
        // buffer binding instead.
        if (!known || bound.format != attribute.format) {
            if (form.integer) {
                f.vertexArrayAttribIFormat(m_vertexArray, location, form.size, form.type, 0);
            } else {
                f.vertexArrayAttribFormat(m_vertexArray, location, form.size, form.type,
                                          form.normalized ? 1 : 0, 0);
            }
            // One binding per attribute: its buffer from where its element starts.
            f.vertexArrayAttribBinding(m_vertexArray, location, location);
        }
        // Switching to another vertex buffer with the same layout costs this one call.
        if (!known || bound.buffer != attribute.buffer || bound.offset != attribute.offset ||
            bound.stride != attribute.stride) {
            f.vertexArrayVertexBuffer(m_vertexArray, location, attribute.buffer,
                                      static_cast<intptr_t>(attribute.offset), attribute.stride);
        }
        // A divisor of 0 advances with each vertex, 1 with each instance, and 4 once in four
        // instances.
        if (!known || bound.perInstance != attribute.perInstance || bound.stepRate != attribute.stepRate) {
            f.vertexArrayBindingDivisor(m_vertexArray, location,
                                        attribute.perInstance ? attribute.stepRate : 0);
        }
        // The copy brings the plain location along, so the shifted one has to be written after it:
        // location 0 is kept as 1.
        bound = attribute;
        bound.location = location + 1;
    }
    // Runs over all locations and not just those given, because an attribute enabled by an earlier
    // draw has to go off. With a mask of 7 before and 5 now, only location 1 is switched. While
    // the earlier mask is unknown, each location is sent.
    for (uint32_t location = 0; location < m_attributeCount; ++location) {
        const uint32_t bit = 1u << location;
        const bool wanted = (enabled & bit) != 0;
        if (!m_attributesKnown || wanted != ((m_enabledAttributes & bit) != 0)) {
            if (wanted) {
                f.enableVertexArrayAttrib(m_vertexArray, location);
            } else {
                f.disableVertexArrayAttrib(m_vertexArray, location);
            }
        }
    }
    m_enabledAttributes = enabled;
    m_attributesKnown = true;
    // Resources.
    bindResources(setup.uniformBuffers, setup.uniformBufferCount, setup.images, setup.imageCount,
                  setup.textures, setup.textureCount);
    // Stream output.
    GlUint primitivesQuery = 0;
    const bool streaming = setup.streamTargetCount > 0;
    if (streaming) {
        // GL forbids changing these bindings while transform feedback is active, so they are set
        // before it begins. A slot without a buffer or size is emptied, or the range of an earlier
        // use could be written to.
        for (uint32_t i = 0; i < setup.streamTargetCount; ++i) {
            const D3D11GlStreamTarget& target = setup.streamTargets[i];
            if (target.buffer != 0 && target.size > 0) {
                f.bindBufferRange(kGlTransformFeedbackBuffer, i, target.buffer, target.offset, target.size);
            } else {
                f.bindBufferBase(kGlTransformFeedbackBuffer, i, 0);
            }
        }
        // The vertices are still processed and captured but nothing is rasterized. applyState()
        // does not handle this switch, so it is turned off again right after the draw.
        if (setup.rasterizerDiscard) {
            f.enable(kGlRasterizerDiscard);
        }
        // Counting is done only when the caller asks for it. The query starts before the feedback
        // and ends after it, so the count covers everything recorded.
        if (setup.primitivesWritten != nullptr) {
            f.createQueries(kGlTransformFeedbackPrimitivesWritten, 1, &primitivesQuery);
            f.beginQuery(kGlTransformFeedbackPrimitivesWritten, primitivesQuery);
        }
        f.beginTransformFeedback(glFeedbackPrimitive(draw.topology));
    }
    const GlEnum mode = glPrimitive(draw.topology);
    // The patch topologies are numbered in order of their control points, so the distance from the
    // first plus one is the count: the topology two places after the first has 3.
    if (mode == kGlPatches) {
        f.patchParameteri(
            kGlPatchVertices,
            static_cast<GlInt>(draw.topology - D3D11_PRIMITIVE_TOPOLOGY_1_CONTROL_POINT_PATCHLIST + 1));
    }
    if (draw.indexed) {
        // The index buffer belongs to the vertex array and has no record here, so it is set for
        // each indexed draw.
        f.vertexArrayElementBuffer(m_vertexArray, draw.indexBuffer);
        // GL wants a byte offset, passed in the form of a pointer. For an indexed draw firstVertex
        // counts indices: with indexOffset 64 and firstVertex 10, wide indices start at 64 + 40 =
        // 104 and narrow ones at 64 + 20 = 84.
        const uintptr_t offset =
            draw.indexOffset + static_cast<uintptr_t>(draw.firstVertex) * (draw.wideIndices ? 4u : 2u);
        f.drawElementsInstancedBaseVertexBaseInstance(
            mode, static_cast<GlSize>(draw.vertexCount),
            draw.wideIndices ? kGlUnsignedIntIndex : kGlUnsignedShortIndex,
            reinterpret_cast<const void*>(offset), static_cast<GlSize>(draw.instanceCount), draw.baseVertex,
            draw.firstInstance);
    } else {
        f.drawArraysInstancedBaseInstance(mode, static_cast<GlInt>(draw.firstVertex),
                                          static_cast<GlSize>(draw.vertexCount),
                                          static_cast<GlSize>(draw.instanceCount), draw.firstInstance);
    }
    // GL does not order image writes against later reads by itself. Draws without images skip the
    // barrier and its cost.
    if (setup.imageCount > 0) {
        f.memoryBarrier(kGlAllBarrierBits);
    }
    if (streaming) {
        // The feedback ends before its query does. Asking for kGlQueryResult waits until the GPU
        // has finished the draw, so a draw that counts its primitives stalls the calling thread.
        f.endTransformFeedback();
        if (primitivesQuery != 0) {
            f.endQuery(kGlTransformFeedbackPrimitivesWritten);
            uint64_t written = 0;
            f.getQueryObjectui64v(primitivesQuery, kGlQueryResult, &written);
            *setup.primitivesWritten = written;
            f.deleteQueries(1, &primitivesQuery);
        }
        if (setup.rasterizerDiscard) {
            f.disable(kGlRasterizerDiscard);
        }
        // Emptying the slots frees the buffers that were just written for use as input of the next
        // draw.
        for (uint32_t i = 0; i < setup.streamTargetCount; ++i) {
            f.bindBufferBase(kGlTransformFeedbackBuffer, i, 0);
        }
    }
    return true;
}

bool D3D11GlDevice::dispatch(uint32_t program, const D3D11GlBufferBinding* uniformBuffers,
                             uint32_t uniformCount, const D3D11GlTextureUnit* textures, uint32_t textureCount,
                             const D3D11GlImageBinding* images, uint32_t imageCount, uint32_t x, uint32_t y,
                             uint32_t z) {
    // Shares the program and resource records with draw() but leaves targets and pipeline state
    // alone, so a draw that follows need not send them again. x, y and z count groups and not
    // single invocations: groups of 8 by 8 over 64 by 32 texels need 8, 4 and 1.
    Functions& f = *m_functions;
    if (m_usedProgram != program) {
        f.useProgram(program);
        m_usedProgram = program;
    }
    // bindResources() takes the images ahead of the textures, the reverse of this method's own
    // parameter order.
    bindResources(uniformBuffers, uniformCount, images, imageCount, textures, textureCount);
    f.dispatchCompute(x, y, z);
    // What the program wrote is seen by every later use, as Direct3D orders it.
    f.memoryBarrier(kGlAllBarrierBits);
    return true;
}

// ---- programs ----

namespace {

// Direct3D's hull and domain stages are GL's tessellation control and evaluation stages. The
// default covers the vertex stage.
GlEnum glStageType(D3D11ProgramStage stage) {
    switch (stage) {
    case D3D11ProgramStage::Pixel:
        return kGlFragmentShader;
    case D3D11ProgramStage::Geometry:
        return kGlGeometryShader;
    case D3D11ProgramStage::Compute:
        return kGlComputeShader;
    case D3D11ProgramStage::Hull:
        return kGlTessControlShader;
    case D3D11ProgramStage::Domain:
        return kGlTessEvaluationShader;
    default:
        return kGlVertexShader;
    }
}

} // namespace

// The outcome stays with the stage: a shader other than 0 means done, and compileFailed means
// refused. Without that flag a refused stage would be translated, compiled and logged again at
// each attempt to link it.
bool D3D11GlDevice::compileStage(D3D11GlProgram* stage) {
    if (stage->shader != 0) {
        return true;
    }
    if (stage->compileFailed) {
        return false;
    }
    // A driver without SPIR-V programs takes GLSL written from the SPIR-V.
    if (stage->glsl == nullptr && !m_takesSpirv) {
        // The text is kept on the stage. One that already has its GLSL skips this step, and it
        // goes through the GLSL path below even when the driver takes SPIR-V.
        stage->glsl = d3d11GlslFromSpirv(stage->spirv);
        if (stage->glsl == nullptr) {
            stage->compileFailed = true;
            return false;
        }
    }
    Functions& f = *m_functions;
    const GlUint shader = f.createShader(glStageType(stage->stage));
    if (stage->glsl == nullptr) {
        // GL wants the size in bytes while the vector counts 32-bit words: 300 words are 1200
        // bytes.
        f.shaderBinary(1, &shader, kGlShaderBinaryFormatSpirv, stage->spirv.data(),
                       static_cast<GlSize>(stage->spirv.size() * sizeof(uint32_t)));
        // A SPIR-V shader is not compiled until it is specialised with its entry point, so the
        // compile status read below has a meaning only after this call. No constants are
        // specialised.
        f.specializeShader(shader, "main", 0, nullptr, nullptr);
    } else {
        const char* source = stage->glsl;
        f.shaderSource(shader, 1, &source, nullptr);
        f.compileShader(shader);
    }
    GlInt compiled = 0;
    f.getShaderiv(shader, kGlCompileStatus, &compiled);
    if (compiled == 0) {
        // GL cuts a longer message to the size of the array and ends it with a zero.
        char log[1024] = {};
        f.getShaderInfoLog(shader, sizeof(log), nullptr, log);
        logPrintf("Direct3D 11 layer: the driver refused a translated program: %s\n", log);
        f.deleteShader(shader);
        stage->compileFailed = true;
        return false;
    }
    stage->shader = shader;
    return true;
}

void D3D11GlDevice::deleteStage(D3D11GlProgram* stage) {
    // GL keeps a deleted shader alive while a program still has it attached, so programs linked
    // from this stage go on working until forgetStage() deletes them. The name is cleared in each
    // case, so a second call does nothing.
    if (stage->shader != 0 && makeCurrent()) {
        m_functions->deleteShader(stage->shader);
    }
    stage->shader = 0;
}

// m_linked identifies stages by their address. This has to run before a stage's memory is given
// up, or a new stage at the same address could be handed a program built from the old one. Compute
// stages are found too, as they sit in the vertex slot.
void D3D11GlDevice::forgetStage(D3D11GlProgram* stage) {
    if (!makeCurrent()) {
        return;
    }
    for (size_t i = 0; i < m_linked.size();) {
        const LinkedProgram& linked = m_linked[i];
        if (linked.vertex == stage || linked.pixel == stage || linked.geometry == stage ||
            linked.hull == stage || linked.domain == stage) {
            m_functions->deleteProgram(linked.program);
            // The next program may be given the freed number; draw() would then take it for the
            // one in use and skip useProgram().
            m_usedProgram = m_usedProgram == linked.program ? 0 : m_usedProgram;
            // The index stays where it is, because erasing brings another entry into this place.
            // linked refers into the array and may not be used after this call.
            m_linked.erase(i);
        } else {
            ++i;
        }
    }
}

// The five stage pointers together are the key, null ones included, and a combination linked
// before is returned at once. The vertex stage has to be given and the others may be null. The
// result is 0 when a stage does not compile or the driver refuses the link.
uint32_t D3D11GlDevice::linkProgram(D3D11GlProgram* vertex, D3D11GlProgram* pixel, D3D11GlProgram* geometry,
                                    D3D11GlProgram* hull, D3D11GlProgram* domain) {
    for (const LinkedProgram& linked : m_linked) {
        if (linked.vertex == vertex && linked.pixel == pixel && linked.geometry == geometry &&
            linked.hull == hull && linked.domain == domain) {
            return linked.program;
        }
    }
    // All stages are compiled before the program is made, so a failure here leaves no half-built
    // program to delete.
    if (!compileStage(vertex) || (pixel != nullptr && !compileStage(pixel)) ||
        (geometry != nullptr && !compileStage(geometry)) || (hull != nullptr && !compileStage(hull)) ||
        (domain != nullptr && !compileStage(domain))) {
        return 0;
    }
    Functions& f = *m_functions;
    const GlUint program = f.createProgram();
    f.attachShader(program, vertex->shader);
    if (pixel != nullptr) {
        f.attachShader(program, pixel->shader);
    }
    if (geometry != nullptr) {
        f.attachShader(program, geometry->shader);
    }
    // Tessellation takes part only when both halves are there.
    if (hull != nullptr && domain != nullptr) {
        f.attachShader(program, hull->shader);
        f.attachShader(program, domain->shader);
    }
    f.linkProgram(program);
    GlInt linked = 0;
    f.getProgramiv(program, kGlLinkStatus, &linked);
    if (linked == 0) {
        char log[1024] = {};
        f.getProgramInfoLog(program, sizeof(log), nullptr, log);
        logPrintf("Direct3D 11 layer: the driver refused to link translated programs: %s\n", log);
        f.deleteProgram(program);
        return 0;
    }
    // The members are filled by position, with the program between the geometry and hull stages.
    // Only programs that linked are recorded, so each entry in the list is ready for use.
    m_linked.pushBack(LinkedProgram{vertex, pixel, geometry, program, hull, domain});
    return program;
}

// Compute programs live in the same list as the graphics ones, with the compute stage in the
// vertex slot and the others null. That lets forgetStage() and the destructor treat both kinds
// alike.
uint32_t D3D11GlDevice::linkCompute(D3D11GlProgram* compute) {
    for (const LinkedProgram& linked : m_linked) {
        if (linked.vertex == compute && linked.pixel == nullptr && linked.geometry == nullptr &&
            linked.hull == nullptr) {
            return linked.program;
        }
    }
    if (!compileStage(compute)) {
        return 0;
    }
    Functions& f = *m_functions;
    const GlUint program = f.createProgram();
    f.attachShader(program, compute->shader);
    f.linkProgram(program);
    GlInt linked = 0;
    f.getProgramiv(program, kGlLinkStatus, &linked);
    if (linked == 0) {
        f.deleteProgram(program);
        return 0;
    }
    m_linked.pushBack(LinkedProgram{compute, nullptr, nullptr, program, nullptr, nullptr});
    return program;
}

// ---- synchronisation ----

void* D3D11GlDevice::insertFence() {
    // Marks a point in the command stream that hasFencePassed() can ask about later. The caller
    // keeps the handle and gives it back through deleteFence().
    return m_functions->fenceSync(kGlSyncGpuCommandsComplete, 0);
}

bool D3D11GlDevice::hasFencePassed(void* fence, bool flush) {
    // No fence means there is nothing to wait for, so a null handle counts as passed.
    if (fence == nullptr) {
        return true;
    }
    // A timeout of 0 makes this a question and not a wait. A fence whose commands have not been
    // sent to the GPU cannot signal, so a caller that asks in a loop needs flush at least once or
    // the loop may not end.
    const GlEnum status =
        m_functions->clientWaitSync(fence, flush ? static_cast<GlUint>(kGlSyncFlushCommandsBit) : 0u, 0);
    // A fence that is still pending and a failed call both give false.
    return status == kGlAlreadySignaled || status == kGlConditionSatisfied;
}

void D3D11GlDevice::deleteFence(void* fence) {
    if (fence != nullptr && makeCurrent()) {
        m_functions->deleteSync(fence);
    }
}

void D3D11GlDevice::flush() {
    // Sends the queued commands on their way and returns without waiting for them.
    m_functions->flush();
}

void D3D11GlDevice::finish() {
    // Blocks until the GPU has carried out everything sent so far.
    m_functions->finish();
}

uint64_t D3D11GlDevice::timestamp() {
    int64_t now = 0;
    // The GPU's clock in nanoseconds. It is read without waiting for earlier commands to finish,
    // so it does not tell when they were done.
    m_functions->getInteger64v(kGlTimestamp, &now);
    return static_cast<uint64_t>(now);
}

namespace {

// The counters of a query kind: samples passed for occlusion, any sample for the occlusion predicate, and
// for pipeline statistics the primitives the vertex stages generated and the samples that passed (this
// driver has no pipeline counters of its own).
constexpr GlEnum kGlOcclusionTargets[1] = {kGlSamplesPassed};
constexpr GlEnum kGlPredicateTargets[1] = {kGlAnySamplesPassed};
constexpr GlEnum kGlStatisticsTargets[2] = {kGlPrimitivesGenerated, kGlSamplesPassed};

// The count says how many of the query's glQueries are in use, and the tables give a GL target for
// each. The methods below share this look-up, so index 0 and index 1 mean the same counter in all
// of them. Kinds without a GL counter here return 0, and the loops over them do nothing.
uint32_t glQueryTargets(D3D11_QUERY type, const GlEnum** targets) {
    switch (type) {
    case D3D11_QUERY_OCCLUSION:
        *targets = kGlOcclusionTargets;
        return 1;
    case D3D11_QUERY_OCCLUSION_PREDICATE:
        *targets = kGlPredicateTargets;
        return 1;
    case D3D11_QUERY_PIPELINE_STATISTICS:
        *targets = kGlStatisticsTargets;
        return 2;
    default:
        *targets = nullptr;
        return 0;
    }
}

} // namespace

void D3D11GlDevice::beginQueries(ID3D11Query* query) {
    Functions& f = *m_functions;
    const GlEnum* targets = nullptr;
    const uint32_t count = glQueryTargets(query->desc().Query, &targets);
    for (uint32_t i = 0; i < count; ++i) {
        // The names are made on first use and kept; beginning the query again discards its earlier
        // result.
        if (query->glQueries[i] == 0) {
            f.createQueries(targets[i], 1, &query->glQueries[i]);
        }
        f.beginQuery(targets[i], query->glQueries[i]);
    }
}

void D3D11GlDevice::endQueries(ID3D11Query* query) {
    const GlEnum* targets = nullptr;
    const uint32_t count = glQueryTargets(query->desc().Query, &targets);
    for (uint32_t i = 0; i < count; ++i) {
        // GL ends whatever query is active on the target and is given no name, so each call has to
        // match a beginQueries() of the same kind.
        m_functions->endQuery(targets[i]);
    }
}

void D3D11GlDevice::queryResults(ID3D11Query* query, uint64_t* results) {
    const GlEnum* targets = nullptr;
    const uint32_t count = glQueryTargets(query->desc().Query, &targets);
    // results needs room for one value, or two for pipeline statistics: primitives generated
    // first, then samples passed. A counter that was never begun reads as 0, and reading one that
    // was waits until the GPU has it. For kinds without a counter nothing is written.
    for (uint32_t i = 0; i < count; ++i) {
        results[i] = 0;
        if (query->glQueries[i] != 0) {
            m_functions->getQueryObjectui64v(query->glQueries[i], kGlQueryResult, &results[i]);
        }
    }
}

void D3D11GlDevice::deleteQueries(ID3D11Query* query) {
    // Goes through all the names the query can hold, whatever its kind. Setting them to 0 makes a
    // second call harmless and lets beginQueries() make new ones.
    for (uint32_t& name : query->glQueries) {
        if (name != 0) {
            m_functions->deleteQueries(1, &name);
            name = 0;
        }
    }
}

void D3D11GlDevice::beginConditionalRender(ID3D11Query* query, bool inverted) {
    // The draws that follow wait for the query's result and are dropped when no sample passed, or,
    // if inverted, when some did. The first name is used, so the query must have been begun and
    // ended before.
    m_functions->beginConditionalRender(query->glQueries[0], inverted ? kGlQueryWaitInverted : kGlQueryWait);
}

void D3D11GlDevice::endConditionalRender() {
    m_functions->endConditionalRender();
}

// ---- presenting ----

bool D3D11GlDevice::present(WindowHandle window, uint32_t texture, int32_t width, int32_t height,
                            uint32_t interval) {
    const GlDeviceContext dc = getGlDeviceContext(window);
    // The order matters: a surface needs its pixel format before the context can be made current
    // on it. Moving to another window also voids the records, through makeCurrentOn().
    if (dc == 0 || !giveSurfaceFormat(dc) || !makeCurrentOn(dc)) {
        return false;
    }
    // Remembering the window keeps makeCurrent() on this surface between frames, so the context is
    // not moved back and forth and the records survive.
    m_currentSurface = dc;
    m_currentWindow = window;
    Functions& f = *m_functions;
    WindowRect client{};
    // The texture's own size serves when the client area cannot be read or is empty.
    int32_t targetWidth = width;
    int32_t targetHeight = height;
    if (getClientRect(window, &client) && client.right > client.left && client.bottom > client.top) {
        targetWidth = client.right - client.left;
        targetHeight = client.bottom - client.top;
    }
    // The buffer's top row first in memory; the window's surface has its bottom row first.
    f.namedFramebufferTexture(m_readFramebuffer, kGlColorAttachment0, texture, 0);
    f.namedFramebufferReadBuffer(m_readFramebuffer, kGlColorAttachment0);
    // Both the scissor and the sRGB switch change here outside applyState(), so the next draw has
    // to send its state in full. The scissor would clip the picture, and with the sRGB switch off
    // the blit does not encode colours as it writes them.
    m_stateKnown = false;
    f.disable(kGlScissorTest);
    f.disable(kGlFramebufferSrgb);
    // Framebuffer 0 is the window's surface. The destination runs from targetHeight down to 0,
    // which turns the picture over: in a window 720 high, the texture's first row lands at the
    // top, y 720. Equal sizes are copied exactly with nearest filtering, while a change such as
    // 1280 by 720 to 1920 by 1080 is filtered linearly.
    f.blitNamedFramebuffer(m_readFramebuffer, 0, 0, 0, width, height, 0, targetHeight, targetWidth, 0,
                           kGlColorBufferBit,
                           width == targetWidth && height == targetHeight ? kGlNearest : kGlLinear);
    f.namedFramebufferTexture(m_readFramebuffer, kGlColorAttachment0, 0, 0);
    // Set while this window's surface is current, as the interval applies to the swaps of the
    // current one. An interval of 0 swaps without waiting for the display's refresh.
    setGlSwapInterval(static_cast<int>(interval));
    const bool swapped = swapGlBuffers(dc);
    // Puts the device's own framebuffer back as the one for reading and drawing before the result
    // of the swap is returned.
    f.bindFramebuffer(kGlFramebuffer, m_framebuffer);
    return swapped;
}

} // namespace vireo::host
