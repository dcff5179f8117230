#pragma once
// Two tests of the current quality level that the render loop asks before it draws a pass (its pass-feature
// switch, and whether a pass's quality requirements are met under it), and the shader warm-up: every
// keyword variant of every loaded shader's passes is prepared and drawn once as an invisible triangle, so
// that no program is compiled later in the middle of a frame.

#include <cstdint>

namespace vireo {

class Material;

// The current quality level's pass-feature switch; off without quality levels.
bool isQualityPassFeatureOn();
// Pass passIndex of the active sub-shader of the material's shader (the default shader without one) may
// run under the current quality level: every requirement bit it carries is met. False for a pass the
// sub-shader does not have.
bool isPassAllowedByQuality(int32_t passIndex, const Material& material);

// What one warm-up did: the shaders it visited and the variants it drew.
struct ShaderWarmUpCounts {
    int32_t shaders = 0;
    int32_t variants = 0;
};

// Prepares and draws every keyword variant of every pass of every loaded shader with a compiled form once
// (a pass or a variant list that several shaders share is drawn once), inside a frame of the current
// device (begun and ended here when none is open), with the device's matrices and the global keywords put
// back; logs the counts and the time taken. Nothing without a device or when the device cannot draw.
ShaderWarmUpCounts warmUpAllShaders();

} // namespace vireo
