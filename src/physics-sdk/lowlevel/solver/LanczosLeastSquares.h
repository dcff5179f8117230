#pragma once
// The least-squares solve of least norm of a symmetric positive semi-definite system S y = c over the Krylov
// space of S started at its gradient S c: Lanczos vectors, one product of S a step, in double precision. The
// contact rows' starting impulses solve their scaled system with it (ContactStartingImpulses.cpp).
//
// With S V_k = V_{k+1} T_k (T_k tridiagonal, k+1 by k) and V orthonormal, the minimum of |c - S y| over the
// space is y = V_k z with T_k^T T_k z = |S c| e_1: T_k = Q R, R^T t = |S c| e_1 by forward substitution and
// y = W t, W = V_k R^-1 built one column a step. Every vector of the space lies in the range of S, so the
// answer has no part in its null space. The squared gradient of y_k, |S (c - S y_k)|^2, is
// (beta_k+1 h_k + alpha_k+1 h_k+1)^2 + (beta_k+2 h_k+1)^2 with h = T_k z, known once the next step's product
// is: a step is taken only after the last one's gradient was seen above the stop.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <emmintrin.h>
#include <utility>

namespace vireo::physicssdk {

// The solve's working vectors, n entries each. On entry v holds S c; the others are overwritten.
struct LanczosVectors {
    double* v;
    double* vLast;
    double* u;
    double* w;
    double* wLast;
};

// What one solve did.
struct LanczosOutcome {
    double reached = 0.0;  // the squared gradient of the y it left, read from the Lanczos matrix
    uint32_t products = 0; // the products of S it took
};

// u -= alpha v + beta vLast, returning the new u's squared norm summed in index order. Two entries at a
// time in the lanes of a register, each lane's arithmetic that of the scalar expression.
inline double lanczosResidual(double* u, const double* v, const double* vLast, double alpha, double beta,
                              uint32_t n) {
    const __m128d a = _mm_set1_pd(alpha);
    const __m128d b = _mm_set1_pd(beta);
    double sum = 0.0;
    uint32_t i = 0;
    for (; i + 2 <= n; i += 2) {
        const __m128d term =
            _mm_add_pd(_mm_mul_pd(a, _mm_loadu_pd(v + i)), _mm_mul_pd(b, _mm_loadu_pd(vLast + i)));
        const __m128d next = _mm_sub_pd(_mm_loadu_pd(u + i), term);
        _mm_storeu_pd(u + i, next);
        const __m128d squares = _mm_mul_pd(next, next);
        sum += _mm_cvtsd_f64(squares);
        sum += _mm_cvtsd_f64(_mm_unpackhi_pd(squares, squares));
    }
    for (; i < n; ++i) {
        u[i] -= alpha * v[i] + beta * vLast[i];
        sum += u[i] * u[i];
    }
    return sum;
}

// One step's updates of the vectors: the next column of W over w_k-2, y along it, and the next Lanczos vector
// u / beta_k+1 into next. Two entries at a time, each lane's arithmetic that of the scalar expressions.
inline void lanczosAdvance(double* wOver, const double* w, double* y, const double* v, const double* u,
                           double* next, double epsilon, double delta, double rho, double t, double betaAfter,
                           uint32_t n) {
    const __m128d e = _mm_set1_pd(epsilon);
    const __m128d d = _mm_set1_pd(delta);
    const __m128d r = _mm_set1_pd(rho);
    const __m128d s = _mm_set1_pd(t);
    const __m128d b = _mm_set1_pd(betaAfter);
    uint32_t i = 0;
    for (; i + 2 <= n; i += 2) {
        const __m128d column =
            _mm_div_pd(_mm_sub_pd(_mm_sub_pd(_mm_loadu_pd(v + i), _mm_mul_pd(e, _mm_loadu_pd(wOver + i))),
                                  _mm_mul_pd(d, _mm_loadu_pd(w + i))),
                       r);
        _mm_storeu_pd(wOver + i, column);
        _mm_storeu_pd(y + i, _mm_add_pd(_mm_loadu_pd(y + i), _mm_mul_pd(s, column)));
        _mm_storeu_pd(next + i, _mm_div_pd(_mm_loadu_pd(u + i), b));
    }
    for (; i < n; ++i) {
        wOver[i] = (v[i] - epsilon * wOver[i] - delta * w[i]) / rho;
        y[i] += t * wOver[i];
        next[i] = u[i] / betaAfter;
    }
}

// Adds to y the least-squares change of least norm over the Krylov space, gamma = |S c|^2 > 0 (v holding
// S c). apply(in, out) writes out = S in and returns in . out. The solve ends once the gradient of its y
// falls to stop or below, the space stops growing (reached 0: y is the answer), after steps steps, or before
// a step whose pivot rho_k is not above pivotFloor times the largest row sum of the Lanczos matrix so far
// (about the norm of S): that step would divide by a nearly null mode.
template <typename Apply>
LanczosOutcome lanczosLeastSquares(Apply&& apply, uint32_t n, double gamma, double stop, uint32_t steps,
                                   double pivotFloor, double* y, LanczosVectors vectors) {
    double* v = vectors.v;
    double* vLast = vectors.vLast;
    double* u = vectors.u;
    double* w = vectors.w;
    double* wLast = vectors.wLast;
    LanczosOutcome outcome;
    outcome.reached = gamma;
    const double beta1 = std::sqrt(gamma);
    for (uint32_t i = 0; i < n; ++i) {
        v[i] /= beta1;
        vLast[i] = 0.0;
        w[i] = 0.0;
        wLast[i] = 0.0;
    }
    // One rotation of the Lanczos matrix's QR factorisation.
    struct Rotation {
        double c = 1.0, s = 0.0;
    };
    double beta = 0.0;       // beta_k, the entry above the diagonal of step k's column
    double betaBefore = 0.0; // beta_k-1
    Rotation before, latest;
    double t = 0.0, tLast = 0.0, rho = 1.0, rhoLast = 1.0, delta = 0.0;
    double alphaLast = 0.0, betaNext = 0.0; // alpha_k and beta_k+1 of the last step taken
    double largest = 0.0;
    for (uint32_t k = 1;; ++k) {
        const double alpha = apply(v, u);
        ++outcome.products;
        const double betaAfter = std::sqrt(lanczosResidual(u, v, vLast, alpha, beta, n));
        if (k > 1) {
            // The gradient of the last step's y, now that this column is known.
            const double z = t / rho;
            const double zLast = k > 2 ? (tLast - delta * z) / rhoLast : 0.0;
            const double h = betaBefore * zLast + alphaLast * z;
            const double hNext = beta * z;
            const double a = betaNext * h + alpha * hNext;
            outcome.reached = a * a + (betaAfter * hNext) * (betaAfter * hNext);
            if (outcome.reached <= stop) {
                break;
            }
        }
        if (k > steps) {
            break;
        }
        // Column k of T_k: beta_k, alpha_k, beta_k+1, through the last two rotations and a new one.
        const double epsilon = before.s * beta;
        const double deltaBar = before.c * beta;
        const double deltaK = latest.c * deltaBar + latest.s * alpha;
        const double gammaBar = -latest.s * deltaBar + latest.c * alpha;
        const double rhoK = std::sqrt(gammaBar * gammaBar + betaAfter * betaAfter);
        largest = std::max(largest, std::fabs(alpha) + beta + betaAfter);
        if (!(rhoK > pivotFloor * largest)) {
            break;
        }
        const double tK = ((k == 1 ? beta1 : 0.0) - epsilon * tLast - deltaK * t) / rhoK;
        // w_k = (v_k - epsilon w_k-2 - delta w_k-1) / rho_k over w_k-2; v_k+1 = u / beta_k+1 over v_k-1 (no
        // longer read) while the space still grows.
        const bool grows = betaAfter > 0.0;
        lanczosAdvance(wLast, w, y, v, u, grows ? vLast : u, epsilon, deltaK, rhoK, tK,
                       grows ? betaAfter : 1.0, n);
        std::swap(w, wLast);
        before = latest;
        latest = Rotation{gammaBar / rhoK, betaAfter / rhoK};
        tLast = t;
        t = tK;
        rhoLast = rho;
        rho = rhoK;
        delta = deltaK;
        alphaLast = alpha;
        betaNext = betaAfter;
        if (!grows) {
            outcome.reached = 0.0; // the space stopped growing: y is the answer
            break;
        }
        std::swap(v, vLast);
        betaBefore = beta;
        beta = betaAfter;
    }
    return outcome;
}

} // namespace vireo::physicssdk
