#pragma once
// The script bindings of cameras: the registry's cameras and the camera being rendered, projection and
// viewport settings, matrices, conversions between world, screen and viewport points, rays, target
// textures and buffers, replacement shaders, immediate and cube-map rendering, copying settings and the
// oblique near-plane projection. The unit also installs the bridge's camera image hooks, through which a
// script component's image-rendered event joins the image effects of its entity's camera.

#include "math/Matrix4x4.h"
#include "math/Vector.h"

namespace vireo {

// r = M v over the column-major elements of M.
void multiplyMatrixVector4(const Matrix4x4& matrix, const Vector4& vector, Vector4& out);
// The projection with its near plane replaced by the camera-space clip plane (a, b, c, d).
Matrix4x4 computeObliqueNearPlaneProjection(const Matrix4x4& projection, const Vector4& clipPlane);

// The camera bindings and the camera image hooks of script components.
void registerCameraBindings();

} // namespace vireo
