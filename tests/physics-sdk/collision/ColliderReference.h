#pragma once
// A second, double-precision model of what each collider's shape touches, for the collider tests: the
// 13-axis separation margin of a triangle against an oriented box, point-triangle, segment-segment and
// segment-triangle distances, and random rigid frames. Each answer comes with a margin so that the tests
// can leave aside the triangles that lie too close to the boundary for 32-bit rounding to decide.

#include "physics-sdk/foundation/SdkMath.h"

#include <algorithm>
#include <cmath>
#include <random>

namespace vireo::physicssdk::collidertest {

struct DVec {
    double x = 0, y = 0, z = 0;
    DVec() = default;
    DVec(double ax, double ay, double az) : x(ax), y(ay), z(az) {}
    explicit DVec(const Vector3& v) : x(v.x), y(v.y), z(v.z) {}
    DVec operator+(const DVec& o) const { return {x + o.x, y + o.y, z + o.z}; }
    DVec operator-(const DVec& o) const { return {x - o.x, y - o.y, z - o.z}; }
    DVec operator*(double s) const { return {x * s, y * s, z * s}; }
    double operator[](int i) const { return i == 0 ? x : (i == 1 ? y : z); }
};
inline double dot(const DVec& a, const DVec& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
inline DVec cross(const DVec& a, const DVec& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline double length(const DVec& a) {
    return std::sqrt(dot(a, a));
}

// A rigid frame p' = R p + t, R kept by its columns.
struct DFrame {
    DVec column[3]{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    DVec translation;
    DVec apply(const DVec& p) const {
        return column[0] * p.x + column[1] * p.y + column[2] * p.z + translation;
    }
    DVec rotate(const DVec& v) const { return column[0] * v.x + column[1] * v.y + column[2] * v.z; }
    // In the engine's column layout.
    ColumnMatrix4x4 matrix() const {
        ColumnMatrix4x4 m{};
        for (int c = 0; c < 3; ++c) {
            m.e[4 * c] = static_cast<float>(column[c].x);
            m.e[4 * c + 1] = static_cast<float>(column[c].y);
            m.e[4 * c + 2] = static_cast<float>(column[c].z);
        }
        m.e[12] = static_cast<float>(translation.x);
        m.e[13] = static_cast<float>(translation.y);
        m.e[14] = static_cast<float>(translation.z);
        m.e[15] = 1.0f;
        return m;
    }
    // The frame as the float matrix holds it, so that both sides start from the same numbers.
    static DFrame fromMatrix(const ColumnMatrix4x4& m) {
        DFrame f;
        for (int c = 0; c < 3; ++c)
            f.column[c] = DVec(m.e[4 * c], m.e[4 * c + 1], m.e[4 * c + 2]);
        f.translation = DVec(m.e[12], m.e[13], m.e[14]);
        return f;
    }
};

// A uniformly random rotation as three orthonormal right-handed rows (float), from a random quaternion.
inline Matrix3x3 randomRotation(std::mt19937& rng) {
    std::normal_distribution<float> g(0.0f, 1.0f);
    float q[4];
    float n = 0;
    for (float& c : q) {
        c = g(rng);
        n += c * c;
    }
    n = std::sqrt(n);
    Quaternion quat;
    quat.set(q[0] / n, q[1] / n, q[2] / n, q[3] / n);
    Matrix3x3 m;
    m.fromQuaternion(quat);
    return m;
}

inline DFrame randomFrame(std::mt19937& rng, float reach) {
    std::uniform_real_distribution<float> place(-reach, reach);
    const Matrix3x3 r = randomRotation(rng);
    DFrame f;
    for (int c = 0; c < 3; ++c)
        f.column[c] = DVec(r.at(0, c), r.at(1, c), r.at(2, c));
    f.translation = DVec(place(rng), place(rng), place(rng));
    return DFrame::fromMatrix(f.matrix());
}

// The largest separation, over the 13 axes of the triangle-box test (unit-normalised; axes shorter than
// 1e-12 skipped), between the triangle and the box (centre, axis rows, half extents). Positive: apart by
// at least that much; negative: overlapping on every axis by at least its absolute value.
inline double triangleBoxMargin(const DVec* tri, const DVec& centre, const DVec* axes, const DVec& extents) {
    DVec u[3];
    for (int i = 0; i < 3; ++i)
        u[i] =
            DVec(dot(tri[i] - centre, axes[0]), dot(tri[i] - centre, axes[1]), dot(tri[i] - centre, axes[2]));
    const DVec unit[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    const DVec edges[3] = {u[1] - u[0], u[2] - u[1], u[0] - u[2]};
    DVec candidates[13];
    int count = 0;
    for (const DVec& a : unit)
        candidates[count++] = a;
    candidates[count++] = cross(edges[0], edges[1]);
    for (const DVec& e : edges)
        for (const DVec& a : unit)
            candidates[count++] = cross(e, a);
    double margin = -1e300;
    for (int i = 0; i < count; ++i) {
        const double len = length(candidates[i]);
        if (len < 1e-12) {
            continue;
        }
        const DVec axis = candidates[i] * (1.0 / len);
        double lo = 1e300, hi = -1e300;
        for (const DVec& p : u) {
            lo = std::min(lo, dot(p, axis));
            hi = std::max(hi, dot(p, axis));
        }
        const double radius =
            extents.x * std::fabs(axis.x) + extents.y * std::fabs(axis.y) + extents.z * std::fabs(axis.z);
        margin = std::max(margin, std::max(lo - radius, -radius - hi));
    }
    return margin;
}

inline double pointSegmentDistance(const DVec& p, const DVec& a, const DVec& b) {
    const DVec d = b - a;
    const double dd = dot(d, d);
    double t = dd > 0 ? dot(p - a, d) / dd : 0.0;
    t = std::clamp(t, 0.0, 1.0);
    return length(p - (a + d * t));
}

// The distance from p to the closed triangle: the plane distance when p projects inside, else the
// nearest edge.
inline double pointTriangleDistance(const DVec& p, const DVec* tri) {
    const DVec n = cross(tri[1] - tri[0], tri[2] - tri[0]);
    const double nn = dot(n, n);
    if (nn > 0) {
        const DVec projected = p - n * (dot(p - tri[0], n) / nn);
        bool inside = true;
        for (int i = 0; i < 3; ++i) {
            inside = inside && dot(cross(tri[(i + 1) % 3] - tri[i], projected - tri[i]), n) >= 0;
        }
        if (inside) {
            return std::fabs(dot(p - tri[0], n)) / std::sqrt(nn);
        }
    }
    return std::min({pointSegmentDistance(p, tri[0], tri[1]), pointSegmentDistance(p, tri[1], tri[2]),
                     pointSegmentDistance(p, tri[2], tri[0])});
}

// Segment to segment by golden-section search over the first segment's parameter of the exact distance
// from a point to the second segment (a convex function of that parameter).
inline double segmentSegmentDistance(const DVec& a0, const DVec& a1, const DVec& b0, const DVec& b1) {
    double lo = 0, hi = 1;
    const auto at = [&](double s) { return pointSegmentDistance(a0 + (a1 - a0) * s, b0, b1); };
    const double g = (std::sqrt(5.0) - 1) / 2;
    double x1 = hi - g * (hi - lo), x2 = lo + g * (hi - lo);
    double f1 = at(x1), f2 = at(x2);
    for (int i = 0; i < 80; ++i) {
        if (f1 < f2) {
            hi = x2;
            x2 = x1;
            f2 = f1;
            x1 = hi - g * (hi - lo);
            f1 = at(x1);
        } else {
            lo = x1;
            x1 = x2;
            f1 = f2;
            x2 = lo + g * (hi - lo);
            f2 = at(x2);
        }
    }
    return std::min({f1, f2, at(0.0), at(1.0)});
}

// The segment to the closed triangle: 0 when it passes through, else the least of its end points' and the
// three edges' distances.
inline double segmentTriangleDistance(const DVec& a, const DVec& b, const DVec* tri) {
    const DVec n = cross(tri[1] - tri[0], tri[2] - tri[0]);
    const double da = dot(a - tri[0], n), db = dot(b - tri[0], n);
    if ((da <= 0 && db >= 0) || (da >= 0 && db <= 0)) {
        if (da != db) {
            const DVec p = a + (b - a) * (da / (da - db));
            if (pointTriangleDistance(p, tri) == 0.0 || pointTriangleDistance(p, tri) < 1e-12) {
                return 0.0;
            }
        }
    }
    return std::min({pointTriangleDistance(a, tri), pointTriangleDistance(b, tri),
                     segmentSegmentDistance(a, b, tri[0], tri[1]),
                     segmentSegmentDistance(a, b, tri[1], tri[2]),
                     segmentSegmentDistance(a, b, tri[2], tri[0])});
}

// The largest unit-axis separation, over the 15 axes of two boxes (centre, axis rows, half extents), of
// box a from the axis-aligned box b. Positive: apart; negative: overlapping on every axis.
inline double boxBoxMargin(const DVec& ca, const DVec* axes, const DVec& ea, const DVec& cb, const DVec& eb) {
    const DVec unit[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    DVec candidates[15];
    int count = 0;
    for (const DVec& a : unit)
        candidates[count++] = a;
    for (int i = 0; i < 3; ++i)
        candidates[count++] = axes[i];
    for (const DVec& a : unit)
        for (int i = 0; i < 3; ++i)
            candidates[count++] = cross(a, axes[i]);
    const DVec d = ca - cb;
    double margin = -1e300;
    for (int i = 0; i < count; ++i) {
        const double len = length(candidates[i]);
        if (len < 1e-9) {
            continue;
        }
        const DVec axis = candidates[i] * (1.0 / len);
        const double ra = ea.x * std::fabs(dot(axes[0], axis)) + ea.y * std::fabs(dot(axes[1], axis)) +
                          ea.z * std::fabs(dot(axes[2], axis));
        const double rb = eb.x * std::fabs(axis.x) + eb.y * std::fabs(axis.y) + eb.z * std::fabs(axis.z);
        margin = std::max(margin, std::fabs(dot(d, axis)) - ra - rb);
    }
    return margin;
}

// The distance from p to the axis-aligned box (centre, half extents).
inline double pointBoxDistance(const DVec& p, const DVec& c, const DVec& e) {
    double sum = 0;
    for (int k = 0; k < 3; ++k) {
        const double excess = std::max(0.0, std::fabs(p[k] - c[k]) - e[k]);
        sum += excess * excess;
    }
    return std::sqrt(sum);
}

// Whether the segment enters the closed axis-aligned box (centre, half extents), by the slab method.
inline bool segmentEntersBox(const DVec& a, const DVec& b, const DVec& c, const DVec& e) {
    double t0 = 0, t1 = 1;
    const DVec d = b - a;
    for (int k = 0; k < 3; ++k) {
        const double lo = c[k] - e[k], hi = c[k] + e[k];
        if (d[k] == 0) {
            if (a[k] < lo || a[k] > hi) {
                return false;
            }
            continue;
        }
        double u0 = (lo - a[k]) / d[k], u1 = (hi - a[k]) / d[k];
        if (u0 > u1) {
            std::swap(u0, u1);
        }
        t0 = std::max(t0, u0);
        t1 = std::min(t1, u1);
        if (t0 > t1) {
            return false;
        }
    }
    return true;
}

// The distance between the segment and the axis-aligned box: golden-section search of the convex
// point-box distance along the segment.
inline double segmentBoxDistance(const DVec& a, const DVec& b, const DVec& c, const DVec& e) {
    double lo = 0, hi = 1;
    const auto at = [&](double s) { return pointBoxDistance(a + (b - a) * s, c, e); };
    const double g = (std::sqrt(5.0) - 1) / 2;
    double x1 = hi - g * (hi - lo), x2 = lo + g * (hi - lo);
    double f1 = at(x1), f2 = at(x2);
    for (int i = 0; i < 80; ++i) {
        if (f1 < f2) {
            hi = x2;
            x2 = x1;
            f2 = f1;
            x1 = hi - g * (hi - lo);
            f1 = at(x1);
        } else {
            lo = x1;
            x1 = x2;
            f1 = f2;
            x2 = lo + g * (hi - lo);
            f2 = at(x2);
        }
    }
    return std::min({f1, f2, at(0.0), at(1.0)});
}

} // namespace vireo::physicssdk::collidertest
