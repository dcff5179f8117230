#include "physics-sdk/lowlevel/contact/ContactMath.h"

#include <cmath>

namespace vireo::physicssdk {

Quaternion contactFrameFromNormal(const Vector3& normal) {
    double nx = normal.x;
    double ny = normal.y;
    double nz = normal.z;
    const double length = std::sqrt(nx * nx + ny * ny + nz * nz);
    if (length != 0.0) {
        nx /= length;
        ny /= length;
        nz /= length;
    }
    if (nx > kFrameAlignedLimit) {
        return Quaternion{0.0f, 0.0f, 0.0f, 1.0f};
    }
    if (nx < kFrameOpposedLimit) {
        return Quaternion{0.0f, 1.0f, 0.0f, 0.0f};
    }
    const double s = std::sqrt(ny * ny + nz * nz);
    if (s == 0.0) {
        return Quaternion{0.0f, 0.0f, 0.0f, 1.0f};
    }
    double angle = std::asin(s < 1.0 ? s : 1.0);
    if (nx < 0.0) {
        angle = M_PI - angle;
    }
    const double halfSin = std::sin(angle * 0.5);
    return Quaternion{0.0f, static_cast<float>(-nz / s * halfSin), static_cast<float>(ny / s * halfSin),
                      static_cast<float>(std::cos(angle * 0.5))};
}

} // namespace vireo::physicssdk
