#pragma once
// The 1,000-draw frame of the desktop OpenGL device on Mesa, shared by the frame benchmark (glframe.cpp) and
// the threaded front end's benchmark (gfx.cpp): the device on the window side's probe context, headless,
// drawing into a 256 x 256 framebuffer object; the three blend, two depth and one raster states that change
// from draw to draw; and the frame: 1,000 small quads, each with its own world matrix and colour, drawn in
// immediate mode or from one vertex buffer (a quad of four vertices and six indices a draw). The frame
// functions leave the finish to the caller, so that the time until the last command is given can be told
// apart from the whole frame's.
#include "gfx/device/GraphicsCaps.h"
#include "gfx/device/GraphicsDevice.h"
#include "gfx/device/VertexBuffer.h"
#include "gfx/opengl/GlFunctionTable.h"
#include "gfx/opengl/OpenGLGraphicsDevice.h"
#include "host/Window.h"
#include "math/VertexInputBindings.h"
#include "platform/GlBootstrap.h"

#include <cstdint>
#include <vector>

namespace vireo::gl_frame_bench {

inline constexpr int32_t kFrameDraws = 1000;
inline constexpr int32_t kFrameSize = 256;
inline constexpr uint32_t kGlFramebuffer = 0x8D40;
inline constexpr uint32_t kGlRenderbuffer = 0x8D41;
inline constexpr uint32_t kGlColorAttachment0 = 0x8CE0;
inline constexpr uint32_t kGlDepthAttachment = 0x8D00;
inline constexpr uint32_t kGlRgba8 = 0x8058;
inline constexpr uint32_t kGlDepth24 = 0x81A6;
// The quad's corners, drawn as two triangles (0, 1, 2) and (0, 2, 3).
inline constexpr float kQuadCorners[4][2] = {{0.0f, 0.0f}, {0.04f, 0.0f}, {0.04f, 0.06f}, {0.0f, 0.06f}};
inline constexpr uint16_t kQuadIndices[6] = {0, 1, 2, 0, 2, 3};
inline constexpr int32_t kTopologyTriangleList = 0;

struct FrameTarget {
    uint32_t framebuffer = 0;
    uint32_t renderbuffers[2] = {};
};

// The desktop OpenGL device drawing into the target's framebuffer object; null when there is none.
inline GraphicsDevice* createFrameDevice(FrameTarget& target) {
    if (!host::openWindowSystem(host::WindowSystemKind::Headless)) {
        return nullptr;
    }
    setGlProbeContextCreator(&createGlProbeContext);
    GraphicsDevice* device = createOpenGLGraphicsDevice();
    if (device == nullptr) {
        return nullptr;
    }
    const GlFunctionTable& gl = getGlFunctionTable();
    gl.genRenderbuffers(2, target.renderbuffers);
    gl.bindRenderbuffer(kGlRenderbuffer, target.renderbuffers[0]);
    gl.renderbufferStorage(kGlRenderbuffer, kGlRgba8, kFrameSize, kFrameSize);
    gl.bindRenderbuffer(kGlRenderbuffer, target.renderbuffers[1]);
    gl.renderbufferStorage(kGlRenderbuffer, kGlDepth24, kFrameSize, kFrameSize);
    gl.genFramebuffers(1, &target.framebuffer);
    gl.bindFramebuffer(kGlFramebuffer, target.framebuffer);
    gl.framebufferRenderbuffer(kGlFramebuffer, kGlColorAttachment0, kGlRenderbuffer, target.renderbuffers[0]);
    gl.framebufferRenderbuffer(kGlFramebuffer, kGlDepthAttachment, kGlRenderbuffer, target.renderbuffers[1]);
    setGlBackBufferFramebuffer(target.framebuffer);
    device->setScreenSize(kFrameSize, kFrameSize);
    device->setViewport(0, 0, kFrameSize, kFrameSize);
    return device;
}

// Where draw i goes and its colour.
inline void frameQuad(int32_t i, float& x, float& y, float colour[4]) {
    x = -1.0f + static_cast<float>(i % 40) * 0.05f;
    y = -1.0f + static_cast<float>(i / 40) * 0.08f;
    colour[0] = static_cast<float>(i % 7) / 7.0f;
    colour[1] = static_cast<float>(i % 5) / 5.0f;
    colour[2] = static_cast<float>(i % 3) / 3.0f;
    colour[3] = 0.5f;
}

// Draw i's depth.
inline float frameQuadDepth(int32_t i) {
    return static_cast<float>(i % 10) * 0.1f - 0.5f;
}

struct FrameStates {
    DeviceStateHandle blends[3] = {};
    DeviceStateHandle depths[2] = {};
    DeviceStateHandle raster = nullptr;
};

inline FrameStates createFrameStates(GraphicsDevice& device) {
    FrameStates states;
    BlendStateDesc opaque;
    BlendStateDesc alpha;
    alpha.sourceColorFactor = 5;
    alpha.destinationColorFactor = 10;
    alpha.sourceAlphaFactor = 5;
    alpha.destinationAlphaFactor = 10;
    BlendStateDesc additive;
    additive.sourceColorFactor = 1;
    additive.destinationColorFactor = 1;
    additive.sourceAlphaFactor = 1;
    additive.destinationAlphaFactor = 1;
    states.blends[0] = device.createBlendState(opaque);
    states.blends[1] = device.createBlendState(alpha);
    states.blends[2] = device.createBlendState(additive);
    DepthStateDesc lessEqual;
    lessEqual.depthFunction = 4;
    DepthStateDesc always;
    always.depthFunction = 8;
    always.depthWrite = 0;
    states.depths[0] = device.createDepthState(lessEqual);
    states.depths[1] = device.createDepthState(always);
    RasterStateDesc noCulling;
    noCulling.cullMode = 0;
    states.raster = device.createRasterState(noCulling);
    return states;
}

// Draw i's states and world matrix; with resend the caches are invalidated first (every state goes to the
// driver again).
inline void setFrameDrawState(GraphicsDevice& device, const FrameStates& states, int32_t i, bool resend,
                              Matrix4x4& world) {
    if (resend) {
        device.invalidateState();
    }
    float x = 0.0f;
    float y = 0.0f;
    float colour[4];
    frameQuad(i, x, y, colour);
    device.setBlendState(states.blends[i % 3], 0.0f);
    device.setDepthState(states.depths[(i / 3) % 2]);
    device.setRasterState(states.raster);
    world.m[12] = x;
    world.m[13] = y;
    world.m[14] = frameQuadDepth(i);
    device.setWorldMatrix(world);
}

// The frame's draws in immediate mode (the caller finishes the frame).
inline void drawImmediateFrame(GraphicsDevice& device, const FrameStates& states, bool resend) {
    device.clear(kClearColor | kClearDepth, ColorRGBA{0.0f, 0.0f, 0.0f, 1.0f}, 1.0f, 0);
    Matrix4x4 world;
    world.setIdentity();
    for (int32_t i = 0; i < kFrameDraws; ++i) {
        setFrameDrawState(device, states, i, resend, world);
        float x = 0.0f;
        float y = 0.0f;
        float colour[4];
        frameQuad(i, x, y, colour);
        device.immediateBegin(2);
        device.immediateColor(colour[0], colour[1], colour[2], colour[3]);
        for (const auto& corner : kQuadCorners) {
            device.immediateVertex(corner[0], corner[1], 0.0f);
        }
        device.immediateEnd();
    }
}

// One vertex of the buffer: position and colour bytes.
struct FrameVertex {
    float position[3];
    uint8_t colour[4];
};

// Every draw's quad, with its own colour: four vertices and six indices each, in draw order. The colour
// bytes are in the current device's order (red and blue swapped where its capabilities say so, as meshes
// store them).
inline void buildFrameGeometry(std::vector<FrameVertex>& vertices, std::vector<uint16_t>& indices) {
    vertices.clear();
    indices.clear();
    const bool swapRedBlue = getGraphicsCaps().swapsVertexColorRedBlue != 0;
    for (int32_t i = 0; i < kFrameDraws; ++i) {
        float x = 0.0f;
        float y = 0.0f;
        float colour[4];
        frameQuad(i, x, y, colour);
        FrameVertex vertex{};
        for (int k = 0; k < 4; ++k) {
            const int byte = swapRedBlue && k != 1 && k != 3 ? 2 - k : k;
            vertex.colour[byte] = static_cast<uint8_t>(colour[k] * 255.0f + 0.5f);
        }
        for (const auto& corner : kQuadCorners) {
            vertex.position[0] = corner[0];
            vertex.position[1] = corner[1];
            vertex.position[2] = 0.0f;
            vertices.push_back(vertex);
        }
        for (uint16_t index : kQuadIndices) {
            indices.push_back(static_cast<uint16_t>(i * 4 + index));
        }
    }
}

// The device's vertex buffer holding the frame's geometry (position and colour in stream 0).
inline VertexBuffer* createFrameBuffer(GraphicsDevice& device) {
    std::vector<FrameVertex> vertices;
    std::vector<uint16_t> indices;
    buildFrameGeometry(vertices, indices);
    VertexBuffer* buffer = device.createVertexBuffer();
    if (buffer == nullptr) {
        return nullptr;
    }
    VertexDataDescriptor data{};
    data.layout.channels[kVertexChannelPosition] = VertexChannelDesc{0, 0, kVertexFormatFloat, 3};
    data.layout.channels[kVertexChannelColor] = VertexChannelDesc{0, 12, kVertexFormatUnsignedByte, 4};
    data.streams[0].channelMask = (1u << kVertexChannelPosition) | (1u << kVertexChannelColor);
    data.streams[0].stride = sizeof(FrameVertex);
    data.data = vertices.data();
    data.dataSize = static_cast<uint32_t>(vertices.size() * sizeof(FrameVertex));
    data.vertexCount = static_cast<uint32_t>(vertices.size());
    buffer->updateVertexData(data);
    buffer->updateIndexData(IndexDataDescriptor{indices.data(), static_cast<uint32_t>(indices.size()), 1});
    return buffer;
}

// Position in slot 1, colour in slot 2 (bound through the mapping, so that its channel mask names both: the
// devices that build their fixed function from it take the vertex colour only from there).
inline VertexInputBindings frameBufferBindings() {
    VertexInputBindings bindings;
    bindings.bind(kVertexChannelPosition, 1);
    bindings.bind(kVertexChannelColor, 2);
    return bindings;
}

// The frame's draws from the buffer, one quad a draw (the caller finishes the frame).
inline void drawBufferFrame(GraphicsDevice& device, const FrameStates& states, VertexBuffer& buffer,
                            const VertexInputBindings& bindings) {
    device.clear(kClearColor | kClearDepth, ColorRGBA{0.0f, 0.0f, 0.0f, 1.0f}, 1.0f, 0);
    Matrix4x4 world;
    world.setIdentity();
    for (int32_t i = 0; i < kFrameDraws; ++i) {
        setFrameDrawState(device, states, i, false, world);
        buffer.draw(bindings, static_cast<uint32_t>(i) * sizeof(kQuadIndices), 6, kTopologyTriangleList,
                    static_cast<uint32_t>(i) * 4u, 4);
    }
}

} // namespace vireo::gl_frame_bench
