#pragma once
// Plain vector value types and the small helpers every math file uses.
// The types are aggregates: no constructors that do work, copied by value, stored field by field.

#include <cmath>

namespace vireo {

struct Vector2 {
    float x, y;
};

struct Vector3 {
    float x, y, z;
};

struct Vector4 {
    float x, y, z, w;
};

inline Vector3 operator+(const Vector3& a, const Vector3& b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
inline Vector3 operator-(const Vector3& a, const Vector3& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
inline Vector3 operator-(const Vector3& v) {
    return {-v.x, -v.y, -v.z};
}
inline Vector3 operator*(const Vector3& v, float s) {
    return {v.x * s, v.y * s, v.z * s};
}
inline Vector3 operator*(float s, const Vector3& v) {
    return {v.x * s, v.y * s, v.z * s};
}
inline Vector3 operator/(const Vector3& v, float s) {
    return {v.x / s, v.y / s, v.z / s};
}
inline bool operator==(const Vector3& a, const Vector3& b) {
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

inline float dotVector3(const Vector3& a, const Vector3& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
inline float sqrLengthVector3(const Vector3& v) {
    return dotVector3(v, v);
}
inline float lengthVector3(const Vector3& v) {
    return std::sqrt(dotVector3(v, v));
}
inline Vector3 absVector3(const Vector3& v) {
    return {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)};
}

// out = a x b. out may alias a or b.
inline Vector3& crossVector3(Vector3& out, const Vector3& a, const Vector3& b) {
    const Vector3 r = {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
    out = r;
    return out;
}

inline Vector3 crossVector3(const Vector3& a, const Vector3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// out = v / |v|, without a zero check (a zero vector gives non-finite components).
inline Vector3& normalizeVector3(Vector3& out, const Vector3& v) {
    out = v / lengthVector3(v);
    return out;
}

// out = v / s component-wise.
inline Vector3& divideVector3(Vector3& out, const Vector3& v, const Vector3& s) {
    out = {v.x / s.x, v.y / s.y, v.z / s.z};
    return out;
}

// out = b * t + a * (1 - t) component-wise.
inline Vector3& lerpVector3(Vector3& out, const Vector3& a, const Vector3& b, float t) {
    const float u = 1.0f - t;
    out = {b.x * t + a.x * u, b.y * t + a.y * u, b.z * t + a.z * u};
    return out;
}

inline Vector3& componentMin3(Vector3& out, const Vector3& a, const Vector3& b) {
    out = {a.x < b.x ? a.x : b.x, a.y < b.y ? a.y : b.y, a.z < b.z ? a.z : b.z};
    return out;
}

inline Vector3& componentMax3(Vector3& out, const Vector3& a, const Vector3& b) {
    out = {a.x > b.x ? a.x : b.x, a.y > b.y ? a.y : b.y, a.z > b.z ? a.z : b.z};
    return out;
}

} // namespace vireo
