#pragma once
// Drawing shaders in tests on a real device: a GLSL program text for desktop OpenGL or OpenGL ES written
// around one fragment colour expression, a full-screen quad drawn through the immediate calls, and the
// byte a colour channel reads back as.

#include "gfx/device/GraphicsDevice.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

namespace vireo {

// A full-screen position and a fragment colour expression over the uniforms the text declares.
inline std::string glslProgram(bool gles, const char* uniforms, const char* colour) {
    if (!gles) {
        return std::string("#glsl\n") + uniforms +
               "#ifdef VERTEX\nvoid main() { gl_Position = ftransform(); }\n" +
               "#endif\n#ifdef FRAGMENT\nvoid main() { gl_FragColor = " + colour + "; }\n#endif\n";
    }
    return std::string("#gles\n") + "#ifdef VERTEX\nattribute highp vec4 vireo_Vertex;\n" +
           "uniform highp mat4 vireo_MatrixMVP;\n" +
           "void main() { gl_Position = vireo_MatrixMVP * vireo_Vertex; }\n#endif\n" +
           "#ifdef FRAGMENT\nprecision mediump float;\n" + uniforms +
           "void main() { gl_FragColor = " + colour + "; }\n#endif\n";
}

inline void drawFullQuad(GraphicsDevice& device) {
    device.immediateBegin(kTopologyQuads);
    device.immediateColor(1.0f, 1.0f, 1.0f, 1.0f);
    const float corners[4][2] = {{-1.0f, -1.0f}, {1.0f, -1.0f}, {1.0f, 1.0f}, {-1.0f, 1.0f}};
    for (const auto& corner : corners) {
        device.immediateTexCoordAll((corner[0] + 1.0f) * 0.5f, (corner[1] + 1.0f) * 0.5f, 0.0f);
        device.immediateVertex(corner[0], corner[1], 0.0f);
    }
    device.immediateEnd();
}

inline uint8_t colourChannelByte(float v) {
    return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
}

} // namespace vireo
