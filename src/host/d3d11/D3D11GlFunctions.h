/*
 * Gives the drawing half a typed, counted way to call OpenGL. A call through a member of
 * D3D11GlDevice::Functions enters the entry's call operator, which counts it and forwards the
 * arguments to the fetched pointer. The pointers start null, so the table must be filled before
 * the first call through it. The constants are plain unsigned values that go straight into the
 * enum, integer or bit-mask parameters of those calls, so the compiler does not check that a name
 * suits the parameter it is given to.
 */
#pragma once
// The OpenGL entry points of the Direct3D 11 layer's drawing half, fetched by name once the device's
// context is current (D3D11GlDevice::loadFunctions), and the OpenGL names they take (the values of the
// OpenGL headers, which the layer does not include).

#include "host/d3d11/D3D11GlDevice.h"
#include "host/d3d11/D3D11HostInternal.h"

#include <cstdint>

namespace vireo::host {

// One entry point: called as the function it holds, and counted (d3d11GlCallCount).
template <typename Signature> struct D3D11GlEntry;
// Partial specialisation splits a signature such as void(GlEnum, GlUint) into its result and
// argument types. The general template has no body, so an entry whose template argument is not a
// plain function type fails to compile when it is made a member.
template <typename Result, typename... Arguments> struct D3D11GlEntry<Result(Arguments...)> {
    Result (*function)(Arguments...) = nullptr;
    // Counts first and then calls, with no test for null: an entry whose lookup found nothing must
    // not be called. Returning the call's value works for void results too, so one body serves
    // every signature.
    Result operator()(Arguments... arguments) const {
        d3d11CountGlCall();
        return function(arguments...);
    }
};

using GlEnum = uint32_t;
using GlUint = uint32_t;
using GlInt = int32_t;
using GlSize = int32_t;

// The member types are the only statement of each signature. A pointer fetched by name carries no
// type, so a wrong parameter here still compiles and passes garbage to the driver at run time.
struct D3D11GlDevice::Functions {
    D3D11GlEntry<GlEnum()> getError;
    D3D11GlEntry<const uint8_t*(GlEnum)> getString;
    D3D11GlEntry<const uint8_t*(GlEnum, GlUint)> getStringi;
    D3D11GlEntry<void(GlEnum, GlInt*)> getIntegerv;
    D3D11GlEntry<void(GlEnum, int64_t*)> getInteger64v;
    D3D11GlEntry<void(GlEnum)> enable;
    D3D11GlEntry<void(GlEnum)> disable;
    // The index picks a draw buffer for kGlBlend and a viewport for kGlScissorTest; plain enable
    // and disable set all indices at once.
    D3D11GlEntry<void(GlEnum, GlUint)> enablei;
    D3D11GlEntry<void(GlEnum, GlUint)> disablei;
    D3D11GlEntry<void(GlUint, float, float, float, float)> viewportf;
    D3D11GlEntry<void(GlInt, GlInt, GlSize, GlSize)> scissor;
    D3D11GlEntry<void(double, double)> depthRange;
    D3D11GlEntry<void(GlUint, double, double)> depthRangeIndexed;
    D3D11GlEntry<void(GlUint, GlInt, GlInt, GlSize, GlSize)> scissorIndexed;
    // With kGlZeroToOne clip depth maps to the depth range directly, as in Direct3D: z/w of 0.5
    // lands at 0.5 in a 0 to 1 range, where OpenGL's default of -1 to 1 would put it at 0.75.
    D3D11GlEntry<void(GlEnum, GlEnum)> clipControl;
    D3D11GlEntry<void(GlUint, uint8_t, uint8_t, uint8_t, uint8_t)> colorMaski;
    D3D11GlEntry<void(GlUint, GlEnum, GlEnum, GlEnum, GlEnum)> blendFuncSeparatei;
    D3D11GlEntry<void(GlUint, GlEnum, GlEnum)> blendEquationSeparatei;
    D3D11GlEntry<void(float, float, float, float)> blendColor;
    D3D11GlEntry<void(GlEnum)> logicOp;
    D3D11GlEntry<void(GlEnum)> depthFunc;
    D3D11GlEntry<void(uint8_t)> depthMask;
    D3D11GlEntry<void(GlEnum, GlEnum, GlInt, GlUint)> stencilFuncSeparate;
    D3D11GlEntry<void(GlEnum, GlEnum, GlEnum, GlEnum)> stencilOpSeparate;
    D3D11GlEntry<void(GlEnum, GlUint)> stencilMaskSeparate;
    D3D11GlEntry<void(GlEnum)> cullFace;
    D3D11GlEntry<void(GlEnum)> frontFace;
    D3D11GlEntry<void(GlEnum, GlEnum)> polygonMode;
    D3D11GlEntry<void(float, float)> polygonOffset;
    // Sets context state that outlives the transfer it was meant for. A row length or alignment
    // left behind changes how the next upload or readback walks memory.
    D3D11GlEntry<void(GlEnum, GlInt)> pixelStorei;
    D3D11GlEntry<void()> flush;
    D3D11GlEntry<void()> finish;
    // Buffers.
    D3D11GlEntry<void(GlSize, GlUint*)> createBuffers;
    D3D11GlEntry<void(GlSize, const GlUint*)> deleteBuffers;
    D3D11GlEntry<void(GlUint, intptr_t, const void*, GlEnum)> namedBufferData;
    D3D11GlEntry<void(GlUint, intptr_t, intptr_t, const void*)> namedBufferSubData;
    D3D11GlEntry<void(GlUint, intptr_t, intptr_t, void*)> getNamedBufferSubData;
    D3D11GlEntry<void(GlUint, GlUint, intptr_t, intptr_t, intptr_t)> copyNamedBufferSubData;
    D3D11GlEntry<void*(GlUint, intptr_t, intptr_t, GlUint)> mapNamedBufferRange;
    D3D11GlEntry<uint8_t(GlUint)> unmapNamedBuffer;
    D3D11GlEntry<void(GlEnum, GlUint, GlUint)> bindBufferBase;
    D3D11GlEntry<void(GlEnum, GlUint, GlUint, intptr_t, intptr_t)> bindBufferRange;
    // Textures.
    D3D11GlEntry<void(GlEnum, GlSize, GlUint*)> createTextures;
    // Reserves names without a target. textureView needs such a name, since createTextures already
    // fixes the target and makes the name unfit to become a view.
    D3D11GlEntry<void(GlSize, GlUint*)> genTextures;
    D3D11GlEntry<void(GlSize, const GlUint*)> deleteTextures;
    D3D11GlEntry<void(GlUint, GlSize, GlEnum, GlSize, GlSize)> textureStorage2D;
    D3D11GlEntry<void(GlUint, GlSize, GlEnum, GlSize, GlSize, GlSize)> textureStorage3D;
    D3D11GlEntry<void(GlUint, GlSize, GlEnum, GlSize, GlSize, uint8_t)> textureStorage2DMultisample;
    D3D11GlEntry<void(GlUint, GlSize, GlEnum, GlSize, GlSize, GlSize, uint8_t)> textureStorage3DMultisample;
    D3D11GlEntry<void(GlUint, GlInt, GlInt, GlInt, GlSize, GlSize, GlEnum, GlEnum, const void*)>
        textureSubImage2D;
    D3D11GlEntry<void(GlUint, GlInt, GlInt, GlInt, GlInt, GlSize, GlSize, GlSize, GlEnum, GlEnum,
                      const void*)>
        textureSubImage3D;
    // Takes the byte size of the blocks where the uncompressed call takes a component type. An 8
    // by 8 BC1 region is 2 by 2 blocks of 8 bytes, so the size is 32.
    D3D11GlEntry<void(GlUint, GlInt, GlInt, GlInt, GlSize, GlSize, GlEnum, GlSize, const void*)>
        compressedTextureSubImage2D;
    D3D11GlEntry<void(GlUint, GlInt, GlInt, GlInt, GlInt, GlSize, GlSize, GlSize, GlEnum, GlSize,
                      const void*)>
        compressedTextureSubImage3D;
    D3D11GlEntry<void(GlUint, GlInt, GlInt, GlInt, GlInt, GlSize, GlSize, GlSize, GlEnum, GlEnum, GlSize,
                      void*)>
        getTextureSubImage;
    D3D11GlEntry<void(GlUint, GlInt, GlInt, GlInt, GlInt, GlSize, GlSize, GlSize, GlSize, void*)>
        getCompressedTextureSubImage;
    D3D11GlEntry<void(GlUint, GlEnum, GlInt, GlInt, GlInt, GlInt, GlUint, GlEnum, GlInt, GlInt, GlInt, GlInt,
                      GlSize, GlSize, GlSize)>
        copyImageSubData;
    D3D11GlEntry<void(GlUint)> generateTextureMipmap;
    D3D11GlEntry<void(GlUint, GlEnum, GlUint, GlEnum, GlUint, GlUint, GlUint, GlUint)> textureView;
    D3D11GlEntry<void(GlUint, GlUint)> bindTextureUnit;
    D3D11GlEntry<void(GlUint, GlEnum, GlUint, intptr_t, intptr_t)> textureBufferRange;
    D3D11GlEntry<void(GlUint, GlUint, GlInt, uint8_t, GlInt, GlEnum, GlEnum)> bindImageTexture;
    D3D11GlEntry<void(GlUint, GlEnum, GlInt)> textureParameteri;
    // Samplers.
    D3D11GlEntry<void(GlSize, GlUint*)> createSamplers;
    D3D11GlEntry<void(GlSize, const GlUint*)> deleteSamplers;
    D3D11GlEntry<void(GlUint, GlEnum, GlInt)> samplerParameteri;
    D3D11GlEntry<void(GlUint, GlEnum, float)> samplerParameterf;
    D3D11GlEntry<void(GlUint, GlEnum, const float*)> samplerParameterfv;
    // A bound sampler overrides the filter, wrap and compare settings of the texture on the same
    // unit; binding 0 brings the texture's own back into effect.
    D3D11GlEntry<void(GlUint, GlUint)> bindSampler;
    // Framebuffers.
    D3D11GlEntry<void(GlSize, GlUint*)> createFramebuffers;
    D3D11GlEntry<void(GlSize, const GlUint*)> deleteFramebuffers;
    D3D11GlEntry<void(GlUint, GlEnum, GlUint, GlInt)> namedFramebufferTexture;
    D3D11GlEntry<void(GlUint, GlEnum, GlUint, GlInt, GlInt)> namedFramebufferTextureLayer;
    D3D11GlEntry<void(GlUint, GlSize, const GlEnum*)> namedFramebufferDrawBuffers;
    D3D11GlEntry<void(GlUint, GlEnum)> namedFramebufferReadBuffer;
    D3D11GlEntry<GlEnum(GlUint, GlEnum)> checkNamedFramebufferStatus;
    D3D11GlEntry<void(GlEnum, GlUint)> bindFramebuffer;
    // Rectangles are given as two corners, not as corner and size, so swapped ends mirror the
    // image: source rows 0 to 768 into 768 to 0 turn it upside down.
    D3D11GlEntry<void(GlUint, GlUint, GlInt, GlInt, GlInt, GlInt, GlInt, GlInt, GlInt, GlInt, GlUint, GlEnum)>
        blitNamedFramebuffer;
    // Clears obey the scissor test and the write masks, so state left from drawing can cut a clear
    // short or drop it.
    D3D11GlEntry<void(GlUint, GlEnum, GlInt, const float*)> clearNamedFramebufferfv;
    D3D11GlEntry<void(GlUint, GlEnum, GlInt, float, GlInt)> clearNamedFramebufferfi;
    D3D11GlEntry<void(GlUint, GlEnum, GlInt, const GlInt*)> clearNamedFramebufferiv;
    // Vertex input.
    D3D11GlEntry<void(GlSize, GlUint*)> createVertexArrays;
    D3D11GlEntry<void(GlSize, const GlUint*)> deleteVertexArrays;
    D3D11GlEntry<void(GlUint)> bindVertexArray;
    D3D11GlEntry<void(GlUint, GlUint)> enableVertexArrayAttrib;
    D3D11GlEntry<void(GlUint, GlUint)> disableVertexArrayAttrib;
    // The byte flag asks for normalising: an unsigned byte of 255 reads as 1.0 with it and 255.0
    // without. vertexArrayAttribIFormat has no such flag because its values reach the shader as
    // integers.
    D3D11GlEntry<void(GlUint, GlUint, GlInt, GlEnum, uint8_t, GlUint)> vertexArrayAttribFormat;
    D3D11GlEntry<void(GlUint, GlUint, GlInt, GlEnum, GlUint)> vertexArrayAttribIFormat;
    D3D11GlEntry<void(GlUint, GlUint, GlUint)> vertexArrayAttribBinding;
    // An attribute is read at buffer offset plus stride times vertex plus its own relative offset:
    // with 64, 32 and 12, vertex 2 starts at 64 + 64 + 12 = 140.
    D3D11GlEntry<void(GlUint, GlUint, GlUint, intptr_t, GlSize)> vertexArrayVertexBuffer;
    D3D11GlEntry<void(GlUint, GlUint, GlUint)> vertexArrayBindingDivisor;
    D3D11GlEntry<void(GlUint, GlUint)> vertexArrayElementBuffer;
    // Programs.
    D3D11GlEntry<GlUint(GlEnum)> createShader;
    D3D11GlEntry<void(GlUint)> deleteShader;
    D3D11GlEntry<void(GlUint, GlSize, const char* const*, const GlInt*)> shaderSource;
    D3D11GlEntry<void(GlUint)> compileShader;
    D3D11GlEntry<void(GlUint, GlEnum, GlInt*)> getShaderiv;
    D3D11GlEntry<void(GlUint, GlSize, GlSize*, char*)> getShaderInfoLog;
    D3D11GlEntry<void(GlSize, const GlUint*, GlEnum, const void*, GlSize)> shaderBinary;
    // Takes the place of compileShader for a module loaded by shaderBinary; kGlCompileStatus then
    // reports its outcome.
    D3D11GlEntry<void(GlUint, const char*, GlUint, const GlUint*, const GlUint*)> specializeShader;
    D3D11GlEntry<GlUint()> createProgram;
    D3D11GlEntry<void(GlUint)> deleteProgram;
    D3D11GlEntry<void(GlUint, GlUint)> attachShader;
    D3D11GlEntry<void(GlUint)> linkProgram;
    D3D11GlEntry<void(GlUint, GlEnum, GlInt*)> getProgramiv;
    D3D11GlEntry<void(GlUint, GlSize, GlSize*, char*)> getProgramInfoLog;
    D3D11GlEntry<void(GlUint)> useProgram;
    // Drawing.
    D3D11GlEntry<void(GlEnum, GlInt, GlSize, GlSize, GlUint)> drawArraysInstancedBaseInstance;
    // The pointer is a byte offset into the vertex array's element buffer, not an address.
    // Starting at index 6 of 16-bit indices means 12.
    D3D11GlEntry<void(GlEnum, GlSize, GlEnum, const void*, GlSize, GlInt, GlUint)>
        drawElementsInstancedBaseVertexBaseInstance;
    D3D11GlEntry<void(GlUint, GlUint, GlUint)> dispatchCompute;
    // Shader writes to storage buffers and images are not ordered against later reads; the bits
    // name the ways the data will be read next.
    D3D11GlEntry<void(GlUint)> memoryBarrier;
    D3D11GlEntry<void(GlEnum)> beginTransformFeedback;
    D3D11GlEntry<void(GlEnum, GlInt)> patchParameteri;
    D3D11GlEntry<void()> endTransformFeedback;
    // Queries and fences.
    D3D11GlEntry<void(GlEnum, GlSize, GlUint*)> createQueries;
    D3D11GlEntry<void(GlSize, const GlUint*)> deleteQueries;
    D3D11GlEntry<void(GlEnum, GlUint)> beginQuery;
    D3D11GlEntry<void(GlEnum)> endQuery;
    D3D11GlEntry<void(GlUint, GlEnum, uint64_t*)> getQueryObjectui64v;
    D3D11GlEntry<void(GlUint, GlEnum)> beginConditionalRender;
    D3D11GlEntry<void()> endConditionalRender;
    D3D11GlEntry<void*(GlEnum, GlUint)> fenceSync;
    // The timeout is in nanoseconds and 0 only polls. Without kGlSyncFlushCommandsBit, a fence
    // still sitting in an unflushed command stream may never signal.
    D3D11GlEntry<GlEnum(void*, GlUint, uint64_t)> clientWaitSync;
    D3D11GlEntry<void(void*)> deleteSync;
};

// The OpenGL names the drawing half passes.
enum : uint32_t {
    kGlNoError = 0,
    kGlVendor = 0x1F00,
    kGlRenderer = 0x1F01,
    kGlVersion = 0x1F02,
    kGlExtensions = 0x1F03,
    kGlNumExtensions = 0x821D,
    kGlMajorVersion = 0x821B,
    kGlMinorVersion = 0x821C,
    kGlTimestamp = 0x8E28,
    kGlMaxVertexAttribs = 0x8869,
    kGlReadWrite = 0x88BA,
    kGlR32uiFormat = 0x8236,
    kGlCullFaceMode = 0x0B44,
    kGlFront = 0x0404,
    kGlBack = 0x0405,
    kGlFrontAndBack = 0x0408,
    kGlCw = 0x0900,
    kGlCcw = 0x0901,
    kGlCullFace = 0x0B44,
    kGlDepthTest = 0x0B71,
    kGlStencilTest = 0x0B90,
    kGlBlend = 0x0BE2,
    kGlScissorTest = 0x0C11,
    kGlColorLogicOp = 0x0BF2,
    kGlPolygonOffsetFill = 0x8037,
    kGlPolygonOffsetLine = 0x2A02,
    kGlDepthClamp = 0x864F,
    kGlFramebufferSrgb = 0x8DB9,
    kGlRasterizerDiscard = 0x8C89,
    kGlMultisample = 0x809D,
    kGlSampleAlphaToCoverage = 0x809E,
    kGlTextureCubeMapSeamless = 0x884F,
    kGlProgramPointSize = 0x8642,
    kGlLine = 0x1B01,
    kGlFill = 0x1B02,
    kGlUpperLeft = 0x8CA2,
    kGlZeroToOne = 0x935F,
    kGlFramebuffer = 0x8D40,
    kGlDrawFramebuffer = 0x8CA9,
    kGlReadFramebuffer = 0x8CA8,
    kGlFramebufferComplete = 0x8CD5,
    kGlColorAttachment0 = 0x8CE0,
    kGlDepthAttachment = 0x8D00,
    kGlStencilAttachment = 0x8D20,
    kGlDepthStencilAttachment = 0x821A,
    // Zero also serves as kGlNoError, kGlSwizzleZero, kGlZero and kGlPoints. The parameter decides
    // the meaning, and a switch cannot list two of them.
    kGlNone = 0,
    kGlColor = 0x1800,
    kGlDepth = 0x1801,
    kGlStencil = 0x1802,
    kGlDepthStencilBuffer = 0x84F9,
    kGlColorBufferBit = 0x4000,
    kGlDepthBufferBit = 0x0100,
    kGlStencilBufferBit = 0x0400,
    kGlNearest = 0x2600,
    kGlLinear = 0x2601,
    // The first word is the filter inside a level, the second the one between levels: bit 0 of the
    // value makes the first linear, bit 1 the second, so 0x2703 is linear in both. These four suit
    // kGlTextureMinFilter only.
    kGlNearestMipmapNearest = 0x2700,
    kGlLinearMipmapNearest = 0x2701,
    kGlNearestMipmapLinear = 0x2702,
    kGlLinearMipmapLinear = 0x2703,
    kGlTextureMagFilter = 0x2800,
    kGlTextureMinFilter = 0x2801,
    kGlTextureWrapS = 0x2802,
    kGlTextureWrapT = 0x2803,
    kGlTextureWrapR = 0x8072,
    kGlTextureMinLod = 0x813A,
    kGlTextureMaxLod = 0x813B,
    kGlTextureLodBias = 0x8501,
    kGlTextureBorderColor = 0x1004,
    kGlTextureMaxAnisotropy = 0x84FE,
    kGlTextureCompareMode = 0x884C,
    kGlTextureCompareFunc = 0x884D,
    kGlCompareRefToTexture = 0x884E,
    kGlDepthStencilTextureMode = 0x90EA,
    kGlDepthComponentMode = 0x1902,
    kGlTextureSwizzleR = 0x8E42,
    kGlTextureSwizzleG = 0x8E43,
    kGlTextureSwizzleB = 0x8E44,
    kGlTextureSwizzleA = 0x8E45,
    kGlSwizzleZero = 0,
    kGlSwizzleRed = 0x1903,
    kGlRepeat = 0x2901,
    kGlClampToEdge = 0x812F,
    kGlClampToBorder = 0x812D,
    kGlMirroredRepeat = 0x8370,
    kGlMirrorClampToEdge = 0x8743,
    kGlNever = 0x0200,
    kGlLess = 0x0201,
    kGlEqual = 0x0202,
    kGlLequal = 0x0203,
    kGlGreater = 0x0204,
    kGlNotequal = 0x0205,
    kGlGequal = 0x0206,
    kGlAlways = 0x0207,
    kGlKeep = 0x1E00,
    kGlZero = 0,
    kGlReplace = 0x1E01,
    kGlIncr = 0x1E02,
    kGlDecr = 0x1E03,
    // Belongs to the logic operations as well: it is the 0x150A that their run from kGlClear to
    // kGlSet leaves out.
    kGlInvert = 0x150A,
    kGlIncrWrap = 0x8507,
    kGlDecrWrap = 0x8508,
    kGlOne = 1,
    kGlSrcColor = 0x0300,
    kGlOneMinusSrcColor = 0x0301,
    kGlSrcAlpha = 0x0302,
    kGlOneMinusSrcAlpha = 0x0303,
    kGlDstAlpha = 0x0304,
    kGlOneMinusDstAlpha = 0x0305,
    kGlDstColor = 0x0306,
    kGlOneMinusDstColor = 0x0307,
    kGlSrcAlphaSaturate = 0x0308,
    kGlConstantColor = 0x8001,
    kGlOneMinusConstantColor = 0x8002,
    kGlSrc1Color = 0x88F9,
    kGlOneMinusSrc1Color = 0x88FA,
    kGlSrc1Alpha = 0x8589,
    kGlOneMinusSrc1Alpha = 0x88FB,
    kGlFuncAdd = 0x8006,
    kGlFuncSubtract = 0x800A,
    kGlFuncReverseSubtract = 0x800B,
    kGlMin = 0x8007,
    kGlMax = 0x8008,
    kGlClear = 0x1500,
    kGlAnd = 0x1501,
    kGlAndReverse = 0x1502,
    kGlCopy = 0x1503,
    kGlAndInverted = 0x1504,
    kGlNoop = 0x1505,
    kGlXor = 0x1506,
    kGlOr = 0x1507,
    kGlNor = 0x1508,
    kGlEquiv = 0x1509,
    kGlOrReverse = 0x150B,
    kGlCopyInverted = 0x150C,
    kGlOrInverted = 0x150D,
    kGlNand = 0x150E,
    kGlSet = 0x150F,
    kGlPoints = 0x0000,
    kGlLines = 0x0001,
    kGlLineStrip = 0x0003,
    kGlTriangles = 0x0004,
    kGlTriangleStrip = 0x0005,
    kGlLinesAdjacency = 0x000A,
    kGlLineStripAdjacency = 0x000B,
    kGlTrianglesAdjacency = 0x000C,
    kGlTriangleStripAdjacency = 0x000D,
    kGlPatches = 0x000E,
    kGlPatchVertices = 0x8E72,
    kGlTessControlShader = 0x8E88,
    kGlTessEvaluationShader = 0x8E87,
    kGlUnsignedShortIndex = 0x1403,
    kGlUnsignedIntIndex = 0x1405,
    kGlArrayBuffer = 0x8892,
    kGlElementArrayBuffer = 0x8893,
    kGlUniformBuffer = 0x8A11,
    kGlShaderStorageBuffer = 0x90D2,
    kGlTransformFeedbackBuffer = 0x8C8E,
    kGlDynamicDraw = 0x88E8,
    kGlStaticDraw = 0x88E4,
    kGlStreamRead = 0x88E1,
    kGlMapWriteBit = 0x0002,
    kGlMapInvalidateBufferBit = 0x0008,
    // Lets the map return without waiting for the GPU, so the writer must keep off ranges that
    // pending draws still read.
    kGlMapUnsynchronizedBit = 0x0020,
    kGlVertexShader = 0x8B31,
    kGlFragmentShader = 0x8B30,
    kGlGeometryShader = 0x8DD9,
    kGlComputeShader = 0x91B9,
    kGlCompileStatus = 0x8B81,
    kGlLinkStatus = 0x8B82,
    kGlInfoLogLength = 0x8B84,
    kGlShaderBinaryFormatSpirv = 0x9551,
    kGlSamplesPassed = 0x8914,
    kGlAnySamplesPassed = 0x8C2F,
    kGlQueryWait = 0x8E13,
    kGlQueryWaitInverted = 0x8E17,
    kGlPrimitivesGenerated = 0x8C87,
    kGlTransformFeedbackPrimitivesWritten = 0x8C88,
    kGlQueryResult = 0x8866,
    kGlSyncGpuCommandsComplete = 0x9117,
    kGlSyncFlushCommandsBit = 0x0001,
    kGlAlreadySignaled = 0x911A,
    kGlConditionSatisfied = 0x911C,
    kGlTimeoutExpired = 0x911B,
    kGlAllBarrierBits = 0xFFFFFFFFu,
    kGlPackAlignment = 0x0D05,
    // Each row starts on a multiple of this. At OpenGL's default of 4, a row of 5 one-byte texels
    // takes 8 bytes, so tightly packed rows need 1.
    kGlUnpackAlignment = 0x0CF5,
    kGlUnpackRowLength = 0x0CF2,
    kGlUnpackImageHeight = 0x806E,
    kGlPackRowLength = 0x0D02,
    kGlPackImageHeight = 0x806C,
    kGlFloatType = 0x1406,
    kGlHalfFloatType = 0x140B,
    kGlUnsignedByteType = 0x1401,
    kGlByteType = 0x1400,
    kGlUnsignedShortType = 0x1403,
    kGlShortType = 0x1402,
    kGlUnsignedIntType = 0x1405,
    kGlIntType = 0x1404,
    kGlUnsignedInt2101010RevType = 0x8368,
    // Passed as the component count of vertexArrayAttribFormat, though it is not a number of
    // components: it means four, stored blue first, and OpenGL accepts it only with the normalised
    // flag set.
    kGlBgraSize = 0x80E1,
};

} // namespace vireo::host
