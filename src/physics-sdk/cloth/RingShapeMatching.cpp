/*
 * Finds cloth particles whose ring of neighbours is bent sharply both up and down, and pulls each
 * such ring back towards its rest shape. Every ring is read from the particle graph, passed over
 * if incomplete or nearly flat, and measured by how far successive neighbours leave the plane of
 * the two before them. A folded ring goes to the shape matching, which takes the best rotation
 * from a polar decomposition built on Jacobi rotations. Corrections are applied at once, so later
 * rings see them, and the graph's ring buffers are shared scratch space, so one graph serves one
 * call at a time.
 */
#include "physics-sdk/cloth/RingShapeMatching.h"

#include "physics-sdk/cloth/ClothMath.h"
#include "physics-sdk/cloth/ParticleGraph.h"

#include <cmath>

namespace vireo::physicssdk {

namespace {

// A ring whose largest height over its plane is below this share of its mean squared spread is flat.
constexpr float kRingFlatness = 0.01f;
// The ring is folded when its bending measure reaches above the upper and below the lower value.
constexpr float kRingBendUpper = 0.5f;
constexpr float kRingBendLower = -0.5f;
// Off-diagonal values below this count as zero, which also keeps jacobiRotate from dividing by
// zero.
constexpr float kJacobiStop = 1.0e-9f;
constexpr uint32_t kJacobiSweeps = 10;

bool ringIsFlat(const ParticleGraph& graph, int32_t begin, uint32_t n, const ClothParticle* particles,
                const Vector3& x) {
    const Vector3 x1 = particles[graph.edges[uint32_t(begin)].neighbour].predictedPosition;
    const Vector3 x2 = particles[graph.edges[uint32_t(begin) + 1].neighbour].predictedPosition;
    const Vector3 plane = clothUnit(clothCross(clothSub(x1, x), clothSub(x2, x)));
    const float d0 = clothDot(plane, x);
    float sum = 0.0f;
    float largest = 0.0f;
    for (uint32_t k = 2; k < n; ++k) {
        const Vector3& y = particles[graph.edges[uint32_t(begin) + k].neighbour].predictedPosition;
        sum += clothLengthSq(clothSub(x, y));
        largest = maxFloat(largest, std::fabs(clothDot(plane, y) - d0));
    }
    return largest * largest < (sum / float(n - 2)) * kRingFlatness;
}

} // namespace

uint32_t smoothFoldedRings(ParticleGraph& graph, uint32_t particleCount, ClothParticle* particles) {
    if (!graph.isBuilt() || graph.smoothingDisabled != 0 || graph.rowOffsets.size() != particleCount + 1) {
        return 0;
    }
    graph.foldedParticles.clear();
    for (uint32_t i = 0; i < particleCount; ++i) {
        const int32_t begin = graph.rowOffsets[i];
        const uint32_t n = uint32_t(graph.rowOffsets[i + 1] - begin);
        if (n == 0) {
            continue;
        }
        bool complete = true;
        for (uint32_t k = 0; k < n; ++k) {
            // A negative neighbour marks a slot without a particle, and must not be used as an
            // index.
            complete = complete && graph.edges[uint32_t(begin) + k].neighbour >= 0;
        }
        if (!complete) {
            continue;
        }
        const Vector3 x = particles[i].predictedPosition;
        if (n > 2 && ringIsFlat(graph, begin, n, particles, x)) {
            continue;
        }
        // A boundary particle has an open ring, so its triples do not wrap around: five neighbours
        // give three triples there, but five in a closed ring.
        const uint32_t walks = graph.boundary[i] != 0 ? (n >= 2 ? n - 2 : 0) : n;
        if (walks == 0) {
            continue;
        }
        float smallest = kCoordinateMax;
        float largest = kCoordinateMin;
        for (uint32_t step = 2; step < walks + 2; ++step) {
            const Vector3& u =
                particles[graph.edges[uint32_t(begin) + (step - 2) % n].neighbour].predictedPosition;
            const Vector3& v =
                particles[graph.edges[uint32_t(begin) + (step - 1) % n].neighbour].predictedPosition;
            const Vector3& w = particles[graph.edges[uint32_t(begin) + step % n].neighbour].predictedPosition;
            const Vector3 nn = clothUnit(clothCross(clothSub(u, x), clothSub(v, x)));
            const Vector3 t = clothCross(nn, clothSub(v, x));
            const Vector3 dir = clothUnit(clothSub(w, x));
            const float c = clothDot(nn, dir);
            // c is the sine of w's angle out of the plane of x, u and v, and cannot tell a steep
            // rise from a fold back over u. The side given by t decides, and extends the measure
            // to ±2: a c of 0.6 stays 0.6 ahead of v but becomes 1.4 when folded back.
            const float e = clothDot(t, dir) >= 0.0f ? c : (c > 0.0f ? 2.0f - c : -2.0f - c);
            smallest = minFloat(smallest, e);
            largest = maxFloat(largest, e);
        }
        if (!(largest >= kRingBendUpper && smallest <= kRingBendLower)) {
            continue;
        }
        graph.foldedParticles.pushBack(i);
        graph.ringIndices.resize(n + 1, 0);
        graph.ringRest.resize(n + 1, Vector3{0.0f, 0.0f, 0.0f});
        graph.ringCurrent.resize(n + 1, Vector3{0.0f, 0.0f, 0.0f});
        graph.ringGoals.resize(n + 1, Vector3{0.0f, 0.0f, 0.0f});
        for (uint32_t k = 0; k < n; ++k) {
            graph.ringIndices[k] = uint32_t(graph.edges[uint32_t(begin) + k].neighbour);
        }
        // The centre takes the last slot, so it is matched and moved together with its ring.
        graph.ringIndices[n] = i;
        for (uint32_t k = 0; k <= n; ++k) {
            graph.ringRest[k] = particles[graph.ringIndices[k]].restPosition;
            graph.ringCurrent[k] = particles[graph.ringIndices[k]].predictedPosition;
        }
        shapeMatch(n + 1, graph.ringRest.data(), graph.ringCurrent.data(), nullptr, graph.ringGoals.data());
        for (uint32_t k = 0; k <= n; ++k) {
            ClothParticle& p = particles[graph.ringIndices[k]];
            // Both positions get the same shift, so the difference between them is unchanged.
            p.predictedPosition = clothAdd(p.predictedPosition, graph.ringGoals[k]);
            p.position = clothAdd(p.position, graph.ringGoals[k]);
        }
    }
    return particleCount;
}

// Writes offsets to the best rigid fit of the rest shape and leaves the positions alone. A
// missing, zero or negative inverse mass weighs 1; an inverse mass of 0.5 weighs 2. With count 0
// nothing is written.
void shapeMatch(uint32_t count, const Vector3* restPositions, const Vector3* positions,
                const float* inverseMasses, Vector3* displacements) {
    float total = 0.0f;
    Vector3 c{0.0f, 0.0f, 0.0f};
    Vector3 c0{0.0f, 0.0f, 0.0f};
    for (uint32_t i = 0; i < count; ++i) {
        const float w = inverseMasses != nullptr && inverseMasses[i] > 0.0f ? 1.0f / inverseMasses[i] : 1.0f;
        total += w;
        c = clothMadd(c, positions[i], w);
        c0 = clothMadd(c0, restPositions[i], w);
    }
    if (total == 0.0f) {
        return;
    }
    c = clothScale(c, 1.0f / total);
    c0 = clothScale(c0, 1.0f / total);
    Matrix3x3 a;
    a.setZeroMatrix();
    for (uint32_t i = 0; i < count; ++i) {
        const float w = inverseMasses != nullptr && inverseMasses[i] > 0.0f ? 1.0f / inverseMasses[i] : 1.0f;
        const Vector3 p = clothScale(clothSub(positions[i], c), w);
        const Vector3 q = clothSub(restPositions[i], c0);
        for (int row = 0; row < 3; ++row) {
            for (int column = 0; column < 3; ++column) {
                // Sums the products of current and rest offsets from their weighted centres; the
                // rotation is extracted from this matrix.
                a.m[3 * row + column] += p[row] * q[column];
            }
        }
    }
    Matrix3x3 r;
    polarRotation(a, r);
    for (uint32_t i = 0; i < count; ++i) {
        Vector3 rotated;
        r.transformInto(clothSub(restPositions[i], c0), rotated);
        displacements[i] = clothSub(clothAdd(c, rotated), positions[i]);
    }
}

void polarRotation(const Matrix3x3& a, Matrix3x3& r) {
    Matrix3x3 s;
    a.multiplyTransposedInto(a, s);
    // Copies the upper half to the lower, so that rounding cannot leave the matrix unsymmetric for
    // the Jacobi steps.
    s.m[3] = s.m[1];
    s.m[6] = s.m[2];
    s.m[7] = s.m[5];
    Matrix3x3 v;
    v.setIdentity();
    jacobiDiagonalise(s, v);
    Vector3 d;
    for (int k = 0; k < 3; ++k) {
        // A flat ring has no spread in one direction and gives a zero eigenvalue. Its factor
        // becomes 0 in place of a division by zero; an eigenvalue of 4 gives 0.5.
        const float lambda = s.m[4 * k];
        *d.componentAt(k) = lambda > 0.0f ? 1.0f / std::sqrt(lambda) : 0.0f;
    }
    // (V D V^T) A.
    Matrix3x3 vd;
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            vd.m[3 * row + column] = v.m[3 * row + column] * d[column];
        }
    }
    Matrix3x3 inverseRoot;
    vd.multiplyTransposedInto(v, inverseRoot);
    inverseRoot.multiplyInto(a, r);
}

// Needs a symmetric s and an identity v. Each pass clears the largest off-diagonal value, leaving
// eigenvalues on the diagonal of s and eigenvectors in the columns of v.
void jacobiDiagonalise(Matrix3x3& s, Matrix3x3& v) {
    static constexpr int kPairs[3][2] = {{0, 1}, {0, 2}, {1, 2}};
    for (uint32_t sweep = 0; sweep < kJacobiSweeps; ++sweep) {
        int best = 0;
        float largest = std::fabs(s.m[1]);
        for (int k = 1; k < 3; ++k) {
            const float value = std::fabs(s.m[3 * kPairs[k][0] + kPairs[k][1]]);
            if (value > largest) {
                largest = value;
                best = k;
            }
        }
        if (largest < kJacobiStop) {
            return;
        }
        jacobiRotate(s, v, kPairs[best][0], kPairs[best][1]);
    }
}

void jacobiRotate(Matrix3x3& s, Matrix3x3& v, int p, int q) {
    auto at = [&s](int row, int column) -> float& { return s.m[3 * row + column]; };
    const float theta = (at(p, p) - at(q, q)) / (2.0f * at(p, q));
    // Takes the smaller of the two possible tangents, so the turn is at most 45 degrees. Two
    // diagonal values of 2 with 1 between them give theta = 0 and t = 1, and the diagonal becomes
    // 3 and 1.
    float t = 1.0f / (std::fabs(theta) + std::sqrt(theta * theta + 1.0f));
    if (theta < 0.0f) {
        t = -t;
    }
    const float c = 1.0f / std::sqrt(t * t + 1.0f);
    const float sn = t * c;
    at(p, p) += t * at(p, q);
    at(q, q) -= t * at(p, q);
    at(p, q) = at(q, p) = 0.0f;
    // The indices add up to 3, so this is the remaining one. Its two values are read first because
    // both results need the old pair.
    const int k = 3 - p - q;
    const float kp = at(k, p);
    const float kq = at(k, q);
    at(k, p) = at(p, k) = c * kp + sn * kq;
    at(k, q) = at(q, k) = c * kq - sn * kp;
    for (int i = 0; i < 3; ++i) {
        const float vp = v.m[3 * i + p];
        const float vq = v.m[3 * i + q];
        v.m[3 * i + p] = c * vp + sn * vq;
        v.m[3 * i + q] = c * vq - sn * vp;
    }
}

} // namespace vireo::physicssdk
