// The capabilities of the OpenGL ES 2 device: the extension table, the limits and strings, the flags
// that extensions and renderer names set, and the render-texture formats probed on a scratch framebuffer.
#include "gfx/opengl/gles2/GLES2GraphicsDevice.h"

#include "core/log/Log.h"
#include "gfx/device/GraphicsCaps.h"
#include "gfx/opengl/gles/GlesApi.h"
#include "gfx/opengl/gles/GlesPrograms.h"

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

#include <algorithm>
#include <cstring>

namespace vireo {

namespace {

// Matched with strstr in initializeGles2Capabilities, so it need only occur somewhere inside the
// renderer name.
constexpr const char* kFinishWorkaroundRenderer = "Tegra 3 GPU";

// Tries the names in the order given and casts the result to the type of the table entry. Callers
// compare the entry with nullptr afterwards to learn whether a function was found.
template <typename Function> void resolveInto(Function& out, std::initializer_list<const char*> names) {
    out = reinterpret_cast<Function>(
        resolveFirstGlesExtensionProc(names.begin(), static_cast<int32_t>(names.size())));
}

// Answers whether a texture format can be drawn to by building a small framebuffer with it and
// asking the driver. One framebuffer, one depth buffer and one texture serve every probe. The
// context must be current from construction to destruction, since both ends make GL calls.
class GlesFramebufferFormatProbe {
public:
    GlesFramebufferFormatProbe() {
        const GlesApi& gl = gles();
        gl.glGenFramebuffers(1, &framebuffer);
        gl.glGenRenderbuffers(1, &depth);
        gl.glGenTextures(1, &texture);
        gl.glBindRenderbuffer(GL_RENDERBUFFER, depth);
        // The depth buffer is 8 by 8 because isRenderable gives its texture that size: OpenGL ES 2
        // calls a framebuffer incomplete when its attachments differ in size.
        gl.glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT16, 8, 8);
        gl.glBindRenderbuffer(GL_RENDERBUFFER, 0);
    }
    ~GlesFramebufferFormatProbe() {
        const GlesApi& gl = gles();
        // isRenderable leaves framebuffer 0 bound, so the probe's own framebuffer is bound again
        // here. The detach calls act on whichever framebuffer is bound.
        gl.glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        gl.glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
        gl.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, 0);
        // Unbound before the deletes, so that no probe object is left as the current framebuffer.
        gl.glBindFramebuffer(GL_FRAMEBUFFER, 0);
        gl.glDeleteFramebuffers(1, &framebuffer);
        gl.glDeleteRenderbuffers(1, &depth);
        gl.glDeleteTextures(1, &texture);
    }
    // Gives the shared texture new storage in the asked format, attaches it with the depth buffer
    // and returns whether the driver reports a complete framebuffer. The texture and framebuffer
    // bindings are back at 0 on return, so calls can follow one another in any order.
    bool isRenderable(uint32_t internalFormat, uint32_t format, uint32_t type) {
        const GlesApi& gl = gles();
        gl.glBindTexture(GL_TEXTURE_2D, texture);
        // The default minifying filter expects a mip chain. With level 0 alone, the texture would
        // count as incomplete without this change.
        gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        gl.glTexImage2D(GL_TEXTURE_2D, 0, static_cast<int32_t>(internalFormat), 8, 8, 0, format, type,
                        nullptr);
        gl.glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        gl.glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
        // The depth buffer is part of the test: a format passes only if it is complete together
        // with 16-bit depth, not merely by itself.
        gl.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);
        const bool complete = gl.glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        gl.glBindFramebuffer(GL_FRAMEBUFFER, 0);
        gl.glBindTexture(GL_TEXTURE_2D, 0);
        // A driver that refuses the format in glTexImage2D leaves an error flag behind. The loop
        // empties the flags, so that an expected refusal is not taken for a fault of some later
        // call. Errors pending from before the probe are dropped with it.
        while (gl.glGetError() != GL_NO_ERROR) {
        }
        return complete;
    }

private:
    uint32_t framebuffer = 0;
    uint32_t depth = 0;
    uint32_t texture = 0;
};

// Fills the multisample entries of the table and the matching flags in caps. It has to run after
// loadGles2ExtensionTable, which resets the whole table and would wipe these entries.
void loadGles2MultisampleEntryPoints(GlesExtensionTable& table, GlesCaps& caps) {
    if (hasGlesExtension("GL_APPLE_framebuffer_multisample")) {
        resolveInto(table.renderbufferStorageMultisample, {"glRenderbufferStorageMultisampleAPPLE"});
        resolveInto(table.resolveMultisampleFramebuffer, {"glResolveMultisampleFramebufferAPPLE"});
        // The two functions count as a pair. If just one resolves, both entries go back to null
        // and the flag stays unset, so nobody sees half of the feature.
        if (table.renderbufferStorageMultisample != nullptr &&
            table.resolveMultisampleFramebuffer != nullptr) {
            caps.hasMultisampleRenderbuffers = 1;
            caps.sampleCountQuery = GL_MAX_SAMPLES_APPLE;
        } else {
            table.renderbufferStorageMultisample = nullptr;
            table.resolveMultisampleFramebuffer = nullptr;
        }
    }
    if (hasGlesExtension("GL_EXT_multisampled_render_to_texture") ||
        hasGlesExtension("GL_IMG_multisampled_render_to_texture")) {
        const bool img = hasGlesExtension("GL_IMG_multisampled_render_to_texture");
        // This extension family shares the renderbufferStorageMultisample entry with the block
        // above, and it writes the entry later, so its function is the one kept when both families
        // resolve.
        resolveInto(table.renderbufferStorageMultisample,
                    {"glRenderbufferStorageMultisampleEXT", "glRenderbufferStorageMultisampleIMG"});
        resolveInto(table.framebufferTexture2DMultisample,
                    {"glFramebufferTexture2DMultisampleEXT", "glFramebufferTexture2DMultisampleIMG"});
        if (table.renderbufferStorageMultisample != nullptr &&
            table.framebufferTexture2DMultisample != nullptr) {
            caps.hasMultisampledRenderToTexture = 1;
            // The enum to query the sample count with depends on the IMG extension being listed,
            // even when the EXT one is listed beside it.
            caps.sampleCountQuery = img ? 0x9135 : GL_MAX_SAMPLES_EXT;
        } else {
            table.renderbufferStorageMultisample = nullptr;
            table.framebufferTexture2DMultisample = nullptr;
        }
    }
    // Both operands are 0 or 1, so the bitwise or is again 0 or 1: multisampling in either form
    // counts.
    caps.hasMultisample = caps.hasMultisampleRenderbuffers | caps.hasMultisampledRenderToTexture;
}

} // namespace

void loadGles2ExtensionTable(GlesExtensionTable& table) {
    // Starting from an empty table leaves null in each entry whose extension is absent. The
    // capability code later tests those pointers, so an entry kept from an earlier context would
    // switch on a feature this one may lack.
    table = GlesExtensionTable();
    // Both extensions use the same query functions, so either one is enough to load them.
    if (hasGlesExtension("GL_EXT_occlusion_query_boolean") ||
        hasGlesExtension("GL_EXT_disjoint_timer_query")) {
        resolveInto(table.genQueries, {"glGenQueriesEXT", "glGenQueries", "glGenQueriesARB"});
        resolveInto(table.deleteQueries, {"glDeleteQueriesEXT", "glDeleteQueries", "glDeleteQueriesARB"});
        resolveInto(table.beginQuery, {"glBeginQueryEXT", "glBeginQuery", "glBeginQueryARB"});
        resolveInto(table.endQuery, {"glEndQueryEXT", "glEndQuery", "glEndQueryARB"});
        resolveInto(table.getQueryObjectuiv,
                    {"glGetQueryObjectuivEXT", "glGetQueryObjectuiv", "glGetQueryObjectuivARB"});
    }
    if (hasGlesExtension("GL_OES_get_program_binary")) {
        resolveInto(table.getProgramBinary, {"glGetProgramBinaryOES", "glGetProgramBinary"});
        resolveInto(table.programBinary, {"glProgramBinaryOES"});
    }
    if (hasGlesExtension("GL_OES_mapbuffer")) {
        resolveInto(table.unmapBuffer, {"glUnmapBufferOES", "glUnmapBuffer"});
        resolveInto(table.mapBuffer, {"glMapBufferOES", "glMapBuffer"});
    }
    if (hasGlesExtension("GL_EXT_map_buffer_range")) {
        resolveInto(table.mapBufferRange, {"glMapBufferRangeEXT", "glMapBufferRange"});
        // The unmap function may already be there from GL_OES_mapbuffer. It is looked up here for
        // devices that list the range extension alone, because a mapped range needs it too.
        if (table.unmapBuffer == nullptr) {
            resolveInto(table.unmapBuffer, {"glUnmapBufferOES", "glUnmapBuffer"});
        }
    }
    setActiveGlesExtensionTable(&table);
    if (hasGlesExtension("GL_EXT_discard_framebuffer")) {
        resolveInto(table.discardFramebuffer, {"glDiscardFramebufferEXT"});
    }
    if (hasGlesExtension("GL_EXT_draw_buffers") || hasGlesExtension("GL_NV_draw_buffers")) {
        resolveInto(table.drawBuffers, {"glDrawBuffersEXT", "glDrawBuffersNV", "glDrawBuffers"});
    }
}

// The order matters: the table is reset and loaded first, then the multisample entries are added
// to it. The caller must have cleared es beforehand, because the multisample flags are written
// here and not repeated later.
void initializeGlesCommonCapabilities(GlesExtensionTable& table, GraphicsCaps& caps, GlesCaps& es) {
    loadGles2ExtensionTable(table);
    loadGles2MultisampleEntryPoints(table, es);
    readGlesStringsAndLimits(caps, es);
    es.halfFloatType = GL_HALF_FLOAT_OES;
    es.programBinaryCache = setupProgramBinaryCache() ? 1 : 0;
    es.hasUniformBuffers = 0;
}

// Fills the capability records in one pass and needs a current context, since it queries limits
// and probes formats. Later steps lean on earlier ones: the mapping, draw-buffer and discard flags
// read the function table, and the driver workarounds read the renderer flags and name.
void initializeGles2Capabilities(GlesExtensionTable& table) {
    GraphicsCaps& caps = getGraphicsCaps();
    GlesCaps& es = getGlesCaps();
    // Cleared before the common step and not after it, or the multisample flags set there would be
    // lost.
    es = GlesCaps();
    const GlesApi& gl = gles();
    initializeGlesCommonCapabilities(table, caps, es);
    caps.shaderLevel = 30;
    caps.maxLights = 4;
    es.hasAnisotropy = hasGlesExtension("GL_EXT_texture_filter_anisotropic") ? 1 : 0;
    caps.hasAnisotropicFilter = es.hasAnisotropy;
    // 1 means no anisotropy and stays when the extension is absent. With it, a reported 16 becomes
    // 16.0 here and 16 in caps.maxAnisotropy, while a result below 1 is raised to 1.
    es.maxAnisotropy = 1.0f;
    if (es.hasAnisotropy != 0) {
        int32_t anisotropy = 1;
        gl.glGetIntegerv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &anisotropy);
        es.maxAnisotropy = static_cast<float>(std::max(anisotropy, 1));
    }
    caps.maxAnisotropy = static_cast<int32_t>(es.maxAnisotropy);
    int32_t units = 0;
    gl.glGetIntegerv(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS, &units);
    // Keeps the count between 1 and 32: a driver reporting 48 gives 32, and a query that leaves
    // units at 0 gives 1.
    units = std::clamp(units, 1, 32);
    es.maxTextureUnits = units;
    caps.textureImageUnits = units;
    caps.textureCoordinateSets = units;
    caps.fixedFunctionTextureUnits = units;
    gl.glGetIntegerv(GL_MAX_TEXTURE_SIZE, &es.maxTextureSize);
    gl.glGetIntegerv(GL_MAX_CUBE_MAP_TEXTURE_SIZE, &es.maxCubeMapSize);
    gl.glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &es.maxRenderbufferSize);
    caps.maxTextureSize = es.maxTextureSize;
    caps.maxCubeMapSize = es.maxCubeMapSize;
    caps.maxRenderTextureSize = es.maxRenderbufferSize;
    caps.hasMipLevelBias = hasGlesExtension("GL_EXT_texture_lod_bias") ? 1 : 0;
    caps.hasSeparateAlphaBlend = 1;
    es.hasBlendMinMax = hasGlesExtension("GL_EXT_blend_minmax") ? 1 : 0;
    caps.hasBlendMinMax = es.hasBlendMinMax;
    // 2 stands for full support through an extension, 1 for what core OpenGL ES 2 offers, which is
    // clamped wrapping and no mips for such sizes. Only 2 sets the flag in caps.
    es.nonPowerOfTwo =
        (hasGlesExtension("GL_OES_texture_npot") || hasGlesExtension("GL_ARB_texture_non_power_of_two")) ? 2
                                                                                                         : 1;
    caps.hasNonPowerOfTwoTextures = es.nonPowerOfTwo == 2 ? 1 : 0;
    caps.hasRenderTextures = 1;
    es.hasRenderTextures = 1;
    // The texture formats the device samples as they are; the others are converted or decompressed.
    std::memset(es.textureFormats, 0, sizeof(es.textureFormats));
    // These indices are engine formats. They need no extension, because uploadFormatFor maps them
    // to core alpha, RGB, RGBA, 5-6-5 and 4-4-4-4 uploads.
    for (int32_t format : {1, 3, 4, 7, 13}) {
        es.textureFormats[format] = 1;
    }
    es.textureFormats[14] = (hasGlesExtension("GL_EXT_texture_format_BGRA8888") ||
                             hasGlesExtension("GL_APPLE_texture_format_BGRA8888") ||
                             hasGlesExtension("GL_IMG_texture_format_BGRA8888"))
                                ? 1
                                : 0;
    const bool s3tc = hasGlesExtension("GL_EXT_texture_compression_s3tc");
    // The DXT1 extension alone enables 10 but not 11 or 12, while the full S3TC extension enables
    // the three together.
    es.textureFormats[10] = (s3tc || hasGlesExtension("GL_EXT_texture_compression_dxt1")) ? 1 : 0;
    es.textureFormats[11] = (s3tc || hasGlesExtension("GL_ANGLE_texture_compression_dxt3")) ? 1 : 0;
    es.textureFormats[12] = (s3tc || hasGlesExtension("GL_ANGLE_texture_compression_dxt5")) ? 1 : 0;
    const bool pvrtc = hasGlesExtension("GL_IMG_texture_compression_pvrtc");
    for (int32_t format = 30; format <= 33; ++format) {
        es.textureFormats[format] = pvrtc ? 1 : 0;
    }
    es.textureFormats[34] = hasGlesExtension("GL_OES_compressed_ETC1_RGB8_texture") ? 1 : 0;
    caps.hasCompressedTextures = (es.textureFormats[10] | es.textureFormats[34]) != 0 ? 1 : 0;
    // OpenGL ES 2 has no volume textures (the device uploads none).
    caps.hasVolumeTextures = 0;
    std::memset(es.renderTextureFormats, 0, sizeof(es.renderTextureFormats));
    es.renderTextureFormats[0] = 1;
    const bool rg = hasGlesExtension("GL_EXT_texture_rg");
    es.renderTextureFormats[16] = rg ? 1 : 0;
    {
        // The block bounds the life of the probe: its destructor frees the scratch objects at the
        // closing brace, before the remaining capabilities are read.
        GlesFramebufferFormatProbe probe;
        es.renderTextureFormats[4] = probe.isRenderable(GL_RGB, GL_RGB, GL_UNSIGNED_SHORT_5_6_5) ? 1 : 0;
        es.renderTextureFormats[5] = probe.isRenderable(GL_RGBA, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4) ? 1 : 0;
        es.renderTextureFormats[6] = probe.isRenderable(GL_RGBA, GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1) ? 1 : 0;
        // Being able to sample float textures does not make them drawable, so both extensions are
        // required before probing. Entries that are not probed keep the 0 from the memset.
        if (hasGlesExtension("GL_OES_texture_float") && hasGlesExtension("GL_EXT_color_buffer_float")) {
            es.renderTextureFormats[11] = probe.isRenderable(GL_RGBA, GL_RGBA, GL_FLOAT) ? 1 : 0;
            if (rg) {
                es.renderTextureFormats[14] = probe.isRenderable(GL_RED_EXT, GL_RED_EXT, GL_FLOAT) ? 1 : 0;
                es.renderTextureFormats[12] = probe.isRenderable(GL_RG_EXT, GL_RG_EXT, GL_FLOAT) ? 1 : 0;
            }
        }
        if (hasGlesExtension("GL_OES_texture_half_float") &&
            hasGlesExtension("GL_EXT_color_buffer_half_float")) {
            es.renderTextureFormats[2] = probe.isRenderable(GL_RGBA, GL_RGBA, GL_HALF_FLOAT_OES) ? 1 : 0;
            if (rg) {
                es.renderTextureFormats[15] =
                    probe.isRenderable(GL_RED_EXT, GL_RED_EXT, GL_HALF_FLOAT_OES) ? 1 : 0;
                es.renderTextureFormats[13] =
                    probe.isRenderable(GL_RG_EXT, GL_RG_EXT, GL_HALF_FLOAT_OES) ? 1 : 0;
            }
        }
    }
    // Follows the half-float RGBA entry, not the full-float one at index 11.
    caps.hasFloatRenderTextures = es.renderTextureFormats[2];
    es.hasPackedDepthStencil = hasGlesExtension("GL_OES_packed_depth_stencil") ? 1 : 0;
    es.usePackedDepthStencil = es.hasPackedDepthStencil;
    es.hasSeparateStencil = es.hasPackedDepthStencil;
    // The packed format may be present and still not used: with this renderer flag set and no
    // nonlinear depth, hasPackedDepthStencil stays 1 while usePackedDepthStencil drops to 0.
    if (es.rendererFlags[3] != 0 && !hasGlesExtension("GL_NV_depth_nonlinear")) {
        es.usePackedDepthStencil = 0;
    }
    es.hasDepthTextures =
        (hasGlesExtension("GL_OES_depth_texture") || hasGlesExtension("GL_ANGLE_depth_texture")) ? 1 : 0;
    es.hasDepth24 = hasGlesExtension("GL_OES_depth24") ? 1 : 0;
    es.hasShadowSamplers = hasGlesExtension("GL_EXT_shadow_samplers") ? 1 : 0;
    // Entries 1 and 3 come straight from the extension flags, without a framebuffer probe.
    es.renderTextureFormats[1] = es.hasDepthTextures;
    es.renderTextureFormats[3] = es.hasShadowSamplers;
    caps.hasDepthTextures = es.hasDepthTextures;
    caps.hasHardwareShadowMaps = es.hasShadowSamplers;
    caps.hasStencil = 1;
    caps.hasTwoSidedStencil = es.hasSeparateStencil;
    // Decided by the resolved functions, not by the extension names. Mapping without a way to
    // unmap is useless, so both pointers must be there.
    es.hasBufferMapping = table.mapBuffer != nullptr && table.unmapBuffer != nullptr ? 1 : 0;
    es.hasBufferRangeMapping = table.mapBufferRange != nullptr && table.unmapBuffer != nullptr ? 1 : 0;
    es.hasDrawBuffers = table.drawBuffers != nullptr ? 1 : 0;
    es.maxDrawBuffers = 1;
    if (es.hasDrawBuffers != 0) {
        gl.glGetIntegerv(GL_MAX_DRAW_BUFFERS_EXT, &es.maxDrawBuffers);
        // A reported 8 becomes 4, and a reported 0 becomes 1. Multiple render targets are
        // announced when more than one remains.
        es.maxDrawBuffers = std::clamp(es.maxDrawBuffers, 1, 4);
    }
    caps.maxColorSurfaces = es.maxDrawBuffers;
    caps.hasMultipleRenderTargets = es.maxDrawBuffers > 1 ? 1 : 0;
    es.hasFramebufferDiscard = table.discardFramebuffer != nullptr ? 1 : 0;
    // Needs both the renderer flag and the name match. The upload code reads it in
    // GLES2GraphicsDevice::finishBeforeFirstUpload.
    es.finishBeforeFirstUpload = es.rendererFlags[3] != 0 &&
                                 std::strstr(caps.rendererName.c_str(), kFinishWorkaroundRenderer) != nullptr;
    caps.hasSRGBFramebuffer = 0;
    caps.hasSRGBTextures = hasGlesExtension("GL_EXT_sRGB") ? 1 : 0;
    es.hasNonLinearDepth = hasGlesExtension("GL_NV_depth_nonlinear") ? 1 : 0;
    caps.hasInstancing = 0;
    caps.hasComputeShaders = 0;
    // Half-float vertex channels need the extension on OpenGL ES 2; colour bytes are read in RGBA order.
    caps.allowsVertexFormatTables = hasGlesExtension("GL_OES_vertex_half_float") ? 1 : 0;
    caps.swapsVertexColorRedBlue = 0;
    caps.hasTimerQueries = table.genQueries != nullptr ? 1 : 0;
    caps.apiVersion = 2.0f;
}

} // namespace vireo
