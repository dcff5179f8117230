// The drawing half's buffers and draws: vertex and index buffers as OpenGL buffer objects, a declaration's
// elements fed to the compatibility profile's fixed-function arrays, the render states that have an OpenGL
// counterpart (blend, depth, alpha test, colour writes, cull, fill and shading), and Direct3D's clip space
// (depth from 0 to 1, pixel centres on whole coordinates) mapped onto OpenGL's.
#include "host/d3d9/D3D9GlDevice.h"
#include "host/d3d9/D3D9GlFunctions.h"

namespace vireo::host {

namespace {

constexpr uint32_t kDrawGlArrayBuffer = 0x8892;
constexpr uint32_t kDrawGlElementArrayBuffer = 0x8893;
constexpr uint32_t kDrawGlDynamicDraw = 0x88E8;
constexpr uint32_t kDrawGlVertexArray = 0x8074;
constexpr uint32_t kDrawGlNormalArray = 0x8075;
constexpr uint32_t kDrawGlColorArray = 0x8076;
constexpr uint32_t kDrawGlTextureCoordArray = 0x8078;
constexpr uint32_t kDrawGlUnsignedByte = 0x1401;
constexpr uint32_t kDrawGlUnsignedShort = 0x1403;
constexpr uint32_t kDrawGlUnsignedInt = 0x1405;
constexpr uint32_t kDrawGlFloat = 0x1406;
constexpr uint32_t kDrawGlHalfFloat = 0x140B;
constexpr int32_t kDrawGlBgraSize = 0x80E1;
constexpr uint32_t kDrawGlTexture0 = 0x84C0;
constexpr uint32_t kDrawGlProjection = 0x1701;
constexpr uint32_t kDrawGlModelview = 0x1700;
constexpr uint32_t kDrawGlBlend = 0x0BE2;
constexpr uint32_t kDrawGlDepthTest = 0x0B71;
constexpr uint32_t kDrawGlCullFace = 0x0B44;
constexpr uint32_t kDrawGlAlphaTest = 0x0BC0;
constexpr uint32_t kDrawGlLighting = 0x0B50;
constexpr uint32_t kDrawGlFront = 0x0404;
constexpr uint32_t kDrawGlBack = 0x0405;
constexpr uint32_t kDrawGlFrontAndBack = 0x0408;
constexpr uint32_t kDrawGlClockwise = 0x0900;
constexpr uint32_t kDrawGlCounterClockwise = 0x0901;
constexpr uint32_t kDrawGlPoint = 0x1B00;
constexpr uint32_t kDrawGlLine = 0x1B01;
constexpr uint32_t kDrawGlFill = 0x1B02;
constexpr uint32_t kDrawGlFlat = 0x1D00;
constexpr uint32_t kDrawGlSmooth = 0x1D01;
constexpr uint32_t kDrawGlNever = 0x0200;
constexpr uint32_t kDrawGlFuncAdd = 0x8006;
constexpr uint32_t kDrawGlFuncSubtract = 0x800A;
constexpr uint32_t kDrawGlFuncReverseSubtract = 0x800B;
constexpr uint32_t kDrawGlMin = 0x8007;
constexpr uint32_t kDrawGlMax = 0x8008;
constexpr uint32_t kDrawGlZero = 0;
constexpr uint32_t kDrawGlOne = 1;
constexpr uint32_t kDrawGlSrcColor = 0x0300;
constexpr uint32_t kDrawGlOneMinusSrcColor = 0x0301;
constexpr uint32_t kDrawGlSrcAlpha = 0x0302;
constexpr uint32_t kDrawGlOneMinusSrcAlpha = 0x0303;
constexpr uint32_t kDrawGlDstAlpha = 0x0304;
constexpr uint32_t kDrawGlOneMinusDstAlpha = 0x0305;
constexpr uint32_t kDrawGlDstColor = 0x0306;
constexpr uint32_t kDrawGlOneMinusDstColor = 0x0307;
constexpr uint32_t kDrawGlSrcAlphaSaturate = 0x0308;
constexpr uint32_t kDrawGlConstantColor = 0x8001;
constexpr uint32_t kDrawGlOneMinusConstantColor = 0x8002;
constexpr uint32_t kDrawGlPointsMode = 0x0000;
constexpr uint32_t kDrawGlLinesMode = 0x0001;
constexpr uint32_t kDrawGlLineStripMode = 0x0003;
constexpr uint32_t kDrawGlTrianglesMode = 0x0004;
constexpr uint32_t kDrawGlTriangleStripMode = 0x0005;
constexpr uint32_t kDrawGlTriangleFanMode = 0x0006;

// The texture-coordinate arrays the fixed function has (one per texture stage).
constexpr uint32_t kDrawGlDrawTextureSets = 8;
// The blend value that stands for both factors at once: source alpha and its inverse as the destination.
constexpr uint32_t kDrawBlendBothSourceAlpha = 12;
constexpr uint32_t kDrawBlendBothInverseSourceAlpha = 13;

uint32_t drawGlMode(D3DPRIMITIVETYPE type) {
    switch (type) {
    case D3DPT_POINTLIST:
        return kDrawGlPointsMode;
    case D3DPT_LINELIST:
        return kDrawGlLinesMode;
    case D3DPT_LINESTRIP:
        return kDrawGlLineStripMode;
    case D3DPT_TRIANGLESTRIP:
        return kDrawGlTriangleStripMode;
    case D3DPT_TRIANGLEFAN:
        return kDrawGlTriangleFanMode;
    default:
        return kDrawGlTrianglesMode;
    }
}

uint32_t drawGlBlendFactor(uint32_t blend) {
    switch (blend) {
    case D3DBLEND_ZERO:
        return kDrawGlZero;
    case D3DBLEND_SRCCOLOR:
        return kDrawGlSrcColor;
    case D3DBLEND_INVSRCCOLOR:
        return kDrawGlOneMinusSrcColor;
    case D3DBLEND_SRCALPHA:
        return kDrawGlSrcAlpha;
    case D3DBLEND_INVSRCALPHA:
        return kDrawGlOneMinusSrcAlpha;
    case D3DBLEND_DESTALPHA:
        return kDrawGlDstAlpha;
    case D3DBLEND_INVDESTALPHA:
        return kDrawGlOneMinusDstAlpha;
    case D3DBLEND_DESTCOLOR:
        return kDrawGlDstColor;
    case D3DBLEND_INVDESTCOLOR:
        return kDrawGlOneMinusDstColor;
    case D3DBLEND_SRCALPHASAT:
        return kDrawGlSrcAlphaSaturate;
    case D3DBLEND_BLENDFACTOR:
        return kDrawGlConstantColor;
    case D3DBLEND_INVBLENDFACTOR:
        return kDrawGlOneMinusConstantColor;
    default:
        return kDrawGlOne;
    }
}

// The source and destination factors of a pair of blend values (the two "both" values set the pair).
void drawGlBlendPair(uint32_t source, uint32_t destination, uint32_t* glSource, uint32_t* glDestination) {
    if (source == kDrawBlendBothSourceAlpha || source == kDrawBlendBothInverseSourceAlpha) {
        const bool inverse = source == kDrawBlendBothInverseSourceAlpha;
        *glSource = inverse ? kDrawGlOneMinusSrcAlpha : kDrawGlSrcAlpha;
        *glDestination = inverse ? kDrawGlSrcAlpha : kDrawGlOneMinusSrcAlpha;
        return;
    }
    *glSource = drawGlBlendFactor(source);
    *glDestination = drawGlBlendFactor(destination);
}

uint32_t drawGlBlendEquation(uint32_t operation) {
    switch (operation) {
    case D3DBLENDOP_SUBTRACT:
        return kDrawGlFuncSubtract;
    case D3DBLENDOP_REVSUBTRACT:
        return kDrawGlFuncReverseSubtract;
    case D3DBLENDOP_MIN:
        return kDrawGlMin;
    case D3DBLENDOP_MAX:
        return kDrawGlMax;
    default:
        return kDrawGlFuncAdd;
    }
}

// D3DCMP_NEVER .. D3DCMP_ALWAYS (1-8) are OpenGL's comparisons in the same order.
uint32_t drawGlCompare(uint32_t compare) {
    return compare >= D3DCMP_NEVER && compare <= D3DCMP_ALWAYS ? kDrawGlNever + compare - D3DCMP_NEVER
                                                               : kDrawGlNever + D3DCMP_ALWAYS - D3DCMP_NEVER;
}

// The components and OpenGL type of a declaration type; false for a type the fixed-function arrays cannot
// take for that usage.
bool drawGlArrayFormat(uint8_t type, uint8_t usage, int32_t* size, uint32_t* glType) {
    switch (type) {
    case D3DDECLTYPE_FLOAT1:
    case D3DDECLTYPE_FLOAT2:
    case D3DDECLTYPE_FLOAT3:
    case D3DDECLTYPE_FLOAT4:
        *size = static_cast<int32_t>(type - D3DDECLTYPE_FLOAT1) + 1;
        *glType = kDrawGlFloat;
        break;
    case D3DDECLTYPE_FLOAT16_2:
    case D3DDECLTYPE_FLOAT16_4:
        *size = type == D3DDECLTYPE_FLOAT16_2 ? 2 : 4;
        *glType = kDrawGlHalfFloat;
        break;
    case D3DDECLTYPE_D3DCOLOR:
        // Blue, green, red and alpha bytes: OpenGL's reversed colour arrays read them as they lie.
        *size = kDrawGlBgraSize;
        *glType = kDrawGlUnsignedByte;
        return usage == D3DDECLUSAGE_COLOR;
    default:
        return false;
    }
    switch (usage) {
    case D3DDECLUSAGE_POSITION:
        return *size >= 2;
    case D3DDECLUSAGE_NORMAL:
        return *size >= 3;
    case D3DDECLUSAGE_COLOR:
        return *size >= 3;
    default:
        return true;
    }
}

} // namespace

bool D3D9GlDevice::loadDrawingFunctions() {
    Functions& f = *m_functions;
    return d3d9GlResolve(f.genBuffers, "glGenBuffers") && d3d9GlResolve(f.deleteBuffers, "glDeleteBuffers") &&
           d3d9GlResolve(f.bindBuffer, "glBindBuffer") && d3d9GlResolve(f.bufferData, "glBufferData") &&
           d3d9GlResolve(f.bufferSubData, "glBufferSubData") &&
           d3d9GlResolve(f.enableClientState, "glEnableClientState") &&
           d3d9GlResolve(f.disableClientState, "glDisableClientState") &&
           d3d9GlResolve(f.clientActiveTexture, "glClientActiveTexture") &&
           d3d9GlResolve(f.vertexPointer, "glVertexPointer") &&
           d3d9GlResolve(f.normalPointer, "glNormalPointer") &&
           d3d9GlResolve(f.colorPointer, "glColorPointer") &&
           d3d9GlResolve(f.texCoordPointer, "glTexCoordPointer") && d3d9GlResolve(f.color4f, "glColor4f") &&
           d3d9GlResolve(f.multiTexCoord4f, "glMultiTexCoord4f") &&
           d3d9GlResolve(f.drawArrays, "glDrawArrays") &&
           d3d9GlResolve(f.drawElementsBaseVertex, "glDrawElementsBaseVertex") &&
           d3d9GlResolve(f.matrixMode, "glMatrixMode") && d3d9GlResolve(f.loadMatrixf, "glLoadMatrixf") &&
           d3d9GlResolve(f.loadIdentity, "glLoadIdentity") &&
           d3d9GlResolve(f.blendFuncSeparate, "glBlendFuncSeparate") &&
           d3d9GlResolve(f.blendEquationSeparate, "glBlendEquationSeparate") &&
           d3d9GlResolve(f.blendColor, "glBlendColor") && d3d9GlResolve(f.depthFunc, "glDepthFunc") &&
           d3d9GlResolve(f.cullFace, "glCullFace") && d3d9GlResolve(f.frontFace, "glFrontFace") &&
           d3d9GlResolve(f.polygonMode, "glPolygonMode") && d3d9GlResolve(f.alphaFunc, "glAlphaFunc") &&
           d3d9GlResolve(f.shadeModel, "glShadeModel") && loadTextureFunctions() && loadProgramFunctions() &&
           loadFixedFunctionFunctions();
}

// ---- buffers ----

uint32_t D3D9GlDevice::createBuffer(uint32_t size) {
    if (!makeCurrent()) {
        return 0;
    }
    const Functions& f = *m_functions;
    while (f.getError() != 0) {
    }
    uint32_t name = 0;
    f.genBuffers(1, &name);
    voidBoundBuffer(name);
    f.bindBuffer(kDrawGlArrayBuffer, name);
    f.bufferData(kDrawGlArrayBuffer, static_cast<intptr_t>(size), nullptr, kDrawGlDynamicDraw);
    f.bindBuffer(kDrawGlArrayBuffer, 0);
    if (f.getError() != 0) {
        f.deleteBuffers(1, &name);
        return 0;
    }
    return name;
}

void D3D9GlDevice::writeBuffer(uint32_t buffer, uint32_t offset, uint32_t size, const void* data,
                               bool discard) {
    if (buffer == 0 || size == 0 || !makeCurrent()) {
        return;
    }
    const Functions& f = *m_functions;
    bindArrayBuffer(buffer);
    if (discard && offset == 0) {
        // A fresh store for the whole buffer: the draws still reading the old one keep it.
        f.bufferData(kDrawGlArrayBuffer, static_cast<intptr_t>(size), data, kDrawGlDynamicDraw);
    } else {
        f.bufferSubData(kDrawGlArrayBuffer, static_cast<intptr_t>(offset), static_cast<intptr_t>(size), data);
    }
}

void D3D9GlDevice::deleteBuffer(uint32_t buffer) {
    if (buffer != 0 && makeCurrent()) {
        m_functions->deleteBuffers(1, &buffer);
        voidBoundBuffer(buffer);
    }
}

// ---- drawing ----

void D3D9GlDevice::applyRenderStates(const uint32_t* states) {
    setCapability(kDrawGlLighting, false);
    BoundRenderValues values{};
    uint32_t groups = kBoundValuesDepthMask | kBoundValuesColorMask | kBoundValuesFrontFace |
                      kBoundValuesPolygonMode | kBoundValuesShadeModel;
    const bool blend = states[D3DRS_ALPHABLENDENABLE] != 0;
    setCapability(kDrawGlBlend, blend);
    if (blend) {
        uint32_t source = kDrawGlOne;
        uint32_t destination = kDrawGlZero;
        drawGlBlendPair(states[D3DRS_SRCBLEND], states[D3DRS_DESTBLEND], &source, &destination);
        uint32_t alphaSource = source;
        uint32_t alphaDestination = destination;
        uint32_t alphaEquation = drawGlBlendEquation(states[D3DRS_BLENDOP]);
        if (states[D3DRS_SEPARATEALPHABLENDENABLE] != 0) {
            drawGlBlendPair(states[D3DRS_SRCBLENDALPHA], states[D3DRS_DESTBLENDALPHA], &alphaSource,
                            &alphaDestination);
            alphaEquation = drawGlBlendEquation(states[D3DRS_BLENDOPALPHA]);
        }
        values.blend[0] = source;
        values.blend[1] = destination;
        values.blend[2] = alphaSource;
        values.blend[3] = alphaDestination;
        values.blendEquations[0] = drawGlBlendEquation(states[D3DRS_BLENDOP]);
        values.blendEquations[1] = alphaEquation;
        values.blendFactor = states[D3DRS_BLENDFACTOR];
        groups |= kBoundValuesBlend;
    }
    const bool depth = states[D3DRS_ZENABLE] != 0;
    setCapability(kDrawGlDepthTest, depth);
    if (depth) {
        values.depthFunc = drawGlCompare(states[D3DRS_ZFUNC]);
        groups |= kBoundValuesDepthFunc;
    }
    values.depthMask = states[D3DRS_ZWRITEENABLE] != 0 ? 1 : 0;
    const bool alphaTest = states[D3DRS_ALPHATESTENABLE] != 0;
    setCapability(kDrawGlAlphaTest, alphaTest);
    if (alphaTest) {
        values.alphaFunc = drawGlCompare(states[D3DRS_ALPHAFUNC]);
        values.alphaReference = states[D3DRS_ALPHAREF] & 0xFF;
        groups |= kBoundValuesAlpha;
    }
    values.colorMask =
        states[D3DRS_COLORWRITEENABLE] & (D3DCOLORWRITEENABLE_RED | D3DCOLORWRITEENABLE_GREEN |
                                          D3DCOLORWRITEENABLE_BLUE | D3DCOLORWRITEENABLE_ALPHA);
    // Direct3D's front faces wind clockwise on the screen; the targets keep the screen's look, so they wind
    // clockwise in OpenGL's window coordinates too.
    values.frontFace = drawsInTextureRows() ? kDrawGlCounterClockwise : kDrawGlClockwise;
    const uint32_t cull = states[D3DRS_CULLMODE];
    setCapability(kDrawGlCullFace, cull == D3DCULL_CW || cull == D3DCULL_CCW);
    if (cull == D3DCULL_CW || cull == D3DCULL_CCW) {
        values.cullFace = cull == D3DCULL_CW ? kDrawGlFront : kDrawGlBack;
        groups |= kBoundValuesCullFace;
    }
    const uint32_t fill = states[D3DRS_FILLMODE];
    values.polygonMode =
        fill == D3DFILL_POINT ? kDrawGlPoint : (fill == D3DFILL_WIREFRAME ? kDrawGlLine : kDrawGlFill);
    values.shadeModel = states[D3DRS_SHADEMODE] == D3DSHADE_FLAT ? kDrawGlFlat : kDrawGlSmooth;
    setRenderValues(values, groups);
}

void D3D9GlDevice::applyClipCorrection() {
    const Functions& f = *m_functions;
    // Column-major: depth from [0, 1] to [-1, 1], and (almost) half a pixel to the right and down so that
    // Direct3D's pixel centres (on whole coordinates) fall on OpenGL's (on halves). The shift stays a
    // little short of half, so that an edge on a whole coordinate never runs exactly through a centre,
    // where the two rasterisers' tie rules would differ.
    constexpr float kHalfPixel = 63.0f / 64.0f;
    // A texture's level is drawn upside down, so that its first row is the image's top.
    const float flip = drawsInTextureRows() ? -1.0f : 1.0f;
    const float correction[16] = {1.0f,
                                  0.0f,
                                  0.0f,
                                  0.0f,
                                  0.0f,
                                  flip,
                                  0.0f,
                                  0.0f,
                                  0.0f,
                                  0.0f,
                                  2.0f,
                                  0.0f,
                                  kHalfPixel / static_cast<float>(m_viewportWidth),
                                  -flip * kHalfPixel / static_cast<float>(m_viewportHeight),
                                  -1.0f,
                                  1.0f};
    f.matrixMode(kDrawGlProjection);
    f.loadMatrixf(correction);
    f.matrixMode(kDrawGlModelview);
    f.loadIdentity();
}

void D3D9GlDevice::disableConventionalArrays() {
    if (m_conventionalArraysOff) {
        return;
    }
    const Functions& f = *m_functions;
    f.disableClientState(kDrawGlVertexArray);
    f.disableClientState(kDrawGlNormalArray);
    f.disableClientState(kDrawGlColorArray);
    for (uint32_t set = 0; set < kDrawGlDrawTextureSets; ++set) {
        f.clientActiveTexture(kDrawGlTexture0 + set);
        f.disableClientState(kDrawGlTextureCoordArray);
    }
    f.clientActiveTexture(kDrawGlTexture0);
    m_conventionalArraysOff = true;
}

void D3D9GlDevice::applyVertexInputs(const D3D9GlVertexInput* inputs, uint32_t inputCount) {
    const Functions& f = *m_functions;
    m_conventionalArraysOff = false;
    bool position = false;
    bool normal = false;
    bool color = false;
    bool textureSets[kDrawGlDrawTextureSets] = {};
    for (uint32_t i = 0; i < inputCount; ++i) {
        const D3D9GlVertexInput& input = inputs[i];
        int32_t size = 0;
        uint32_t type = 0;
        if (!drawGlArrayFormat(input.type, input.usage, &size, &type)) {
            continue;
        }
        bindArrayBuffer(input.buffer);
        const void* pointer = reinterpret_cast<const void*>(input.offset);
        if (input.usage == D3DDECLUSAGE_POSITION && input.usageIndex == 0 && !position) {
            f.vertexPointer(size, type, input.stride, pointer);
            position = true;
        } else if (input.usage == D3DDECLUSAGE_NORMAL && input.usageIndex == 0 && !normal) {
            f.normalPointer(type, input.stride, pointer);
            normal = true;
        } else if (input.usage == D3DDECLUSAGE_COLOR && input.usageIndex == 0 && !color) {
            f.colorPointer(size, type, input.stride, pointer);
            color = true;
        } else if (input.usage == D3DDECLUSAGE_TEXCOORD && input.usageIndex < kDrawGlDrawTextureSets &&
                   !textureSets[input.usageIndex]) {
            f.clientActiveTexture(kDrawGlTexture0 + input.usageIndex);
            f.texCoordPointer(size, type, input.stride, pointer);
            textureSets[input.usageIndex] = true;
        }
    }
    (position ? f.enableClientState : f.disableClientState)(kDrawGlVertexArray);
    (normal ? f.enableClientState : f.disableClientState)(kDrawGlNormalArray);
    (color ? f.enableClientState : f.disableClientState)(kDrawGlColorArray);
    if (!color) {
        // A vertex without a colour is opaque white.
        f.color4f(1.0f, 1.0f, 1.0f, 1.0f);
    }
    for (uint32_t set = 0; set < kDrawGlDrawTextureSets; ++set) {
        f.clientActiveTexture(kDrawGlTexture0 + set);
        (textureSets[set] ? f.enableClientState : f.disableClientState)(kDrawGlTextureCoordArray);
        if (!textureSets[set]) {
            f.multiTexCoord4f(kDrawGlTexture0 + set, 0.0f, 0.0f, 0.0f, 1.0f);
        }
    }
    f.clientActiveTexture(kDrawGlTexture0);
}

void D3D9GlDevice::draw(const D3D9GlVertexInput* inputs, uint32_t inputCount, const uint32_t* renderStates,
                        const D3D9GlTextureStage (&stages)[kD3D9GlTextureStages], const D3D9GlDraw& call,
                        const D3D9GlProgramDraw* programs) {
    if (call.count <= 0 || !makeCurrent()) {
        return;
    }
    const Functions& f = *m_functions;
    bindTargets();
    applyRenderStates(renderStates);
    // A program reads its inputs from the generic attributes alone and places its positions by its own
    // fix-up: the clip correction and the conventional arrays are for draws without programs (the arrays
    // are turned off once, and set again by the next such draw).
    // A pixel program without a vertex program is fed by the layer's own vertex program, which reads the
    // fixed function's matrices (behind the same clip correction), lights, material and texture state.
    const bool standIn = programs != nullptr && programs->vertex == nullptr;
    if (programs == nullptr || standIn) {
        applyClipCorrection();
    }
    if (programs == nullptr) {
        // The program draws' generic arrays stay on between them; the fixed function reads none.
        disableAttributesOutside(0);
        useProgramBound(0);
        applyVertexInputs(inputs, inputCount);
    } else {
        disableConventionalArrays();
    }
    if (programs == nullptr || programs->pixel == nullptr) {
        applyTextureStages(stages, renderStates);
    }
    applyVertexProcessing(renderStates, stages, inputs, inputCount, programs == nullptr || standIn,
                          programs == nullptr || programs->pixel == nullptr, standIn);
    if (programs != nullptr && !applyProgram(*programs, inputs, inputCount, renderStates, stages)) {
        return;
    }
    const uint32_t mode = drawGlMode(call.type);
    if (!call.indexed) {
        f.drawArrays(mode, call.first, call.count);
    } else {
        bindElementBuffer(call.indexBuffer);
        f.drawElementsBaseVertex(mode, call.count,
                                 call.wideIndices ? kDrawGlUnsignedInt : kDrawGlUnsignedShort,
                                 reinterpret_cast<const void*>(call.indexOffset), call.baseVertex);
    }
}

} // namespace vireo::host
