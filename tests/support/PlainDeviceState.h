#pragma once
// The state the device tests and benchmarks draw in when a case sets nothing else: identity transforms,
// no blending, no depth test or write, no culling.

#include "gfx/device/GraphicsDevice.h"
#include "math/Matrix4x4.h"

namespace vireo {

inline void setPlainDeviceState(GraphicsDevice& device) {
    Matrix4x4 identity;
    identity.setIdentity();
    device.setProjectionMatrix(identity);
    device.setViewMatrix(identity);
    device.setWorldMatrix(identity);
    device.setBlendState(device.createBlendState(BlendStateDesc{}), 0.0f);
    DepthStateDesc noDepth;
    noDepth.depthFunction = 0;
    noDepth.depthWrite = 0;
    device.setDepthState(device.createDepthState(noDepth));
    RasterStateDesc noCulling;
    noCulling.cullMode = 0;
    device.setRasterState(device.createRasterState(noCulling));
}

} // namespace vireo
