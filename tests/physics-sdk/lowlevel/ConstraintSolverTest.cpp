// Covers the constraint row solver: contact normal rows, friction rows and compact contact blocks, joint
// rows with softness and impulse scale and blocks of hard lock rows, and point-friction rows against an
// independent double-precision model (tables below); the resting box whose reported contact impulse is m g dt
// whatever the pass count; one pass for pass counts 0 and 1; a friction block of a patch without normal
// impulse skipped but still consumed; a stored impulse applied before the first pass and a normal impulse
// that never goes below 0; a resting contact started from its last impulse; the contact force reports (only
// rows with feedback sum, no report without a threshold, consecutive blocks of a pair merging, the list's
// growth); a compact block without friction rows; the index permutation; the joint starting impulses (a
// column set down at rest held in one pass with each contact carrying the weight above it in equal corners, a
// contact that would pull let go; the joint start of a column, a pyramid slice and a box on a slope against a
// plain dense model of their normal equations; the impulses left to the rows that still press once others
// were let go of, against the same model's rounds); the gradient the Lanczos solve reads from its
// tridiagonal matrix against the directly computed gradient of the answer it leaves; two blocks on separate
// bodies solved to the same bits in one stream as in one each.

#include "physics-sdk/lowlevel/solver/ConstraintSolver.h"
#include "physics-sdk/lowlevel/solver/ContactStartingImpulses.h"
#include "physics-sdk/lowlevel/solver/LanczosLeastSquares.h"

#include "LowLevelTestLayer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <ostream>
#include <random>
#include <vector>

namespace vireo::physicssdk {
namespace {

using lowleveltest::LowLevelLayerFixture;

constexpr float kUnbounded = 1e30f;

// ---- the tables' records ----

struct RefBody {
    float inverseMass;
    float inertia[9]; // world inverse inertia, row-major
    float linear[3];
    float angular[3];
};
struct RefVelocities {
    float linear[3], angular[3], savedLinear[3], savedAngular[3];
};
// A block of type 1 (normal rows), 6 (friction rows) or 7 (compact: normal rows then friction rows); body
// -1 is the static record, patch an index into the test's patches.
struct RefBlock {
    int type, body0, body1, patch, normalCount, frictionCount;
    float staticFriction, dynamicFriction;
};
// A normal row (axis = normal) or a friction row (axis = tangent, bias = its bias velocity).
struct RefRow {
    float axis[3], arm0[3], arm1[3];
    float bias, target, minImpulse, maxImpulse;
};
struct RefImpulses {
    float unbiased, accumulated;
    int limitReached;
};
struct ContactCase {
    const char* name;
    uint32_t passes;
    RefBody bodies[2];
    RefBlock blocks[3];
    RefRow rows[8];
    RefVelocities expected[2];
    RefImpulses impulses[8];
};

struct RefJointRow {
    int type, body0, body1;
    float axis0[3], axis1[3], arm0[3], arm1[3];
    float bias, biasFactor, softness, impulseScale, minImpulse, maxImpulse, target;
    bool keepPositiveBias;
};
struct RefJointImpulses {
    float unbiased, accumulated;
};
struct JointCase {
    const char* name;
    uint32_t passes;
    RefBody bodies[2];
    RefJointRow rows[3];
    RefVelocities expected[2];
    RefJointImpulses impulses[3];
};

struct RefPointRow {
    int type, body0, body1;
    float arm0[3], arm1[3], frame[4];
    float static1, dynamic1, static2, dynamic2;
    float bias[3];
    float target, minImpulse, maxImpulse;
};
struct RefPointImpulses {
    float normal;
    float friction[3];
};
struct PointCase {
    const char* name;
    uint32_t passes;
    RefBody bodies[2];
    RefPointRow rows[1];
    RefVelocities expected[2];
    RefPointImpulses impulses[1];
};

// The tables below are the output of tests/physics-sdk/lowlevel/solver_reference.py (plain python3): an
// independent double-precision rendering of the solver's formulas for each set-up, printing the set-up
// with the velocities and impulses the solve must end with. Rerun it and paste its output to change them.
struct RestingBoxModel {
    uint32_t passes;
    float unbiasedSum;
};

// clang-format off
const RestingBoxModel kRestingBoxModel[] = {
{1, 0.327f},
{4, 0.327f},
{8, 0.327f},
};
const ContactCase kContactCases[] = {
{"OneBodyOneNormalRowOnePass", 1, {{1.0f, {6.0f, 0.0f, 0.0f, 0.0f, 6.0f, 0.0f, 0.0f, 0.0f, 6.0f}, {0.2f, -1.0f, 0.0f}, {0.0f, 0.3f, 0.5f}}},
 {{1, 0, -1, 0, 1, 0, 0.0f, 0.0f}, },
 {{{0.0f, 1.0f, 0.0f}, {-0.5f, -0.5f, -0.5f}, {0.0f, 0.0f, 0.0f}, 0.0f, 0.0f, 0.0f, kUnbounded},
 },
 {{{0.2f, -0.6875f, 0.0f}, {0.9375f, 0.3f, -0.4375f}, {0.2f, -0.6875f, 0.0f}, {0.9375f, 0.3f, -0.4375f}},
 },
 {{0.3125f, 0.3125f, 0}, }},
{"TwoBodiesBiasedNormalRowsFourPasses", 4, {{0.5f, {2.0f, 0.3f, -0.2f, 0.3f, 1.5f, 0.1f, -0.2f, 0.1f, 2.5f}, {0.0f, -2.0f, 0.1f}, {0.1f, 0.0f, -0.2f}}, {1.0f, {6.0f, 0.0f, 0.0f, 0.0f, 6.0f, 0.0f, 0.0f, 0.0f, 6.0f}, {0.0f, 0.5f, 0.0f}, {0.0f, 0.2f, 0.0f}}},
 {{1, 0, 1, 0, 2, 0, 0.0f, 0.0f}, },
 {{{0.0f, 1.0f, 0.0f}, {0.3f, -0.5f, 0.2f}, {0.3f, 0.5f, 0.1f}, -0.4f, 0.0f, 0.0f, kUnbounded},
{{0.0f, 1.0f, 0.0f}, {-0.3f, -0.5f, -0.2f}, {-0.2f, 0.5f, -0.1f}, -0.4f, 0.0f, 0.0f, kUnbounded},
 },
 {{{0.0f, -1.17349273f, 0.1f}, {0.126477751f, 0.00172680983f, -0.245472659f}, {0.0f, -1.04081593f, 0.1f}, {0.138422274f, 0.00250580047f, -0.265986079f}},
{{0.0f, -1.15301454f, 0.0f}, {-0.0345361966f, 0.2f, -0.40956387f}, {0.0f, -1.41836814f, 0.0f}, {-0.0501160093f, 0.2f, -0.450220418f}},
 },
 {{0.797727105f, 0.797727105f, 0}, {0.855287433f, 0.855287433f, 0}, }},
{"NormalRowCappedByMaxImpulse", 3, {{1.0f, {6.0f, 0.0f, 0.0f, 0.0f, 6.0f, 0.0f, 0.0f, 0.0f, 6.0f}, {0.0f, -5.0f, 0.0f}, {0.0f, 0.0f, 0.0f}}},
 {{1, 0, -1, 0, 2, 0, 0.0f, 0.0f}, },
 {{{0.0f, 1.0f, 0.0f}, {-0.5f, -0.5f, -0.5f}, {0.0f, 0.0f, 0.0f}, -0.1f, 0.0f, 0.0f, 0.9f},
{{0.0f, 1.0f, 0.0f}, {-0.5f, -0.5f, 0.5f}, {0.0f, 0.0f, 0.0f}, -0.1f, 0.0f, 0.0f, 0.9f},
 },
 {{{0.0f, -3.2f, 0.0f}, {0.0f, 0.0f, -5.4f}, {0.0f, -3.15998535f, 0.0f}, {7.32421875e-05f, 0.0f, -5.52004395f}},
 },
 {{0.9f, 0.9f, 0}, {0.9f, 0.9f, 0}, }},
{"FrictionBelowItsLimitHolds", 5, {{1.0f, {6.0f, 0.0f, 0.0f, 0.0f, 6.0f, 0.0f, 0.0f, 0.0f, 6.0f}, {0.05f, -0.2f, -0.03f}, {0.0f, 0.02f, 0.0f}}},
 {{1, 0, -1, 0, 4, 0, 0.0f, 0.0f}, {6, 0, -1, 0, 0, 2, 1.0f, 0.8f}, },
 {{{0.0f, 1.0f, 0.0f}, {-0.5f, -0.5f, -0.5f}, {0.0f, 0.0f, 0.0f}, -0.05f, 0.0f, 0.0f, kUnbounded},
{{0.0f, 1.0f, 0.0f}, {-0.5f, -0.5f, 0.5f}, {0.0f, 0.0f, 0.0f}, -0.05f, 0.0f, 0.0f, kUnbounded},
{{0.0f, 1.0f, 0.0f}, {0.5f, -0.5f, 0.5f}, {0.0f, 0.0f, 0.0f}, -0.05f, 0.0f, 0.0f, kUnbounded},
{{0.0f, 1.0f, 0.0f}, {0.5f, -0.5f, -0.5f}, {0.0f, 0.0f, 0.0f}, -0.05f, 0.0f, 0.0f, kUnbounded},
{{1.0f, 0.0f, 0.0f}, {0.0f, -0.5f, 0.0f}, {0.0f, 0.0f, 0.0f}, 0.01f, 0.0f, 0.0f, 0.0f},
{{0.0f, 0.0f, 1.0f}, {0.0f, -0.5f, 0.0f}, {0.0f, 0.0f, 0.0f}, 0.01f, 0.0f, 0.0f, 0.0f},
 },
 {{{0.000695682665f, -0.00039219362f, -0.00212507665f}, {-0.00425015331f, 0.02f, -0.00139136533f}, {0.00161032948f, 0.0492917623f, -0.00335239847f}, {-0.00670489296f, 0.02f, -0.00322035746f}},
 },
 {{0.0492427722f, 0.0492427722f, 0}, {0.0261408665f, 0.0261408665f, 0}, {0.0604339339f, 0.0604339339f, 0}, {0.0637902338f, 0.0637902338f, 0}, {0.0f, -0.0493043173f, 0}, {0.0f, 0.0278749233f, 0}, }},
{"FrictionAtItsLimitSlides", 3, {{1.0f, {6.0f, 0.0f, 0.0f, 0.0f, 6.0f, 0.0f, 0.0f, 0.0f, 6.0f}, {4.0f, -1.0f, 1.0f}, {0.0f, 0.5f, 0.0f}}},
 {{1, 0, -1, 0, 4, 0, 0.0f, 0.0f}, {6, 0, -1, 0, 0, 2, 0.6f, 0.4f}, },
 {{{0.0f, 1.0f, 0.0f}, {-0.5f, -0.5f, -0.5f}, {0.0f, 0.0f, 0.0f}, 0.0f, 0.0f, 0.0f, kUnbounded},
{{0.0f, 1.0f, 0.0f}, {-0.5f, -0.5f, 0.5f}, {0.0f, 0.0f, 0.0f}, 0.0f, 0.0f, 0.0f, kUnbounded},
{{0.0f, 1.0f, 0.0f}, {0.5f, -0.5f, 0.5f}, {0.0f, 0.0f, 0.0f}, 0.0f, 0.0f, 0.0f, kUnbounded},
{{0.0f, 1.0f, 0.0f}, {0.5f, -0.5f, -0.5f}, {0.0f, 0.0f, 0.0f}, 0.0f, 0.0f, 0.0f, kUnbounded},
{{1.0f, 0.0f, 0.0f}, {0.0f, -0.5f, 0.0f}, {0.0f, 0.0f, 0.0f}, 0.0f, 0.0f, 0.0f, 0.0f},
{{0.0f, 0.0f, 1.0f}, {0.0f, -0.5f, 0.0f}, {0.0f, 0.0f, 0.0f}, 0.0f, 0.0f, 0.0f, 0.0f},
 },
 {{{3.60000752f, -1.88026428e-05f, 0.600007521f}, {-0.00407735367f, 0.5f, 0.00411495895f}, {3.59817773f, 0.00455566406f, 0.598177734f}, {-0.0196552734f, 0.5f, 0.0105439453f}},
 },
 {{0.00263598633f, 0.00263598633f, 0}, {0.296672546f, 0.296672546f, 0}, {0.403993851f, 0.403993851f, 0}, {0.296678814f, 0.296678814f, 0}, {0.0f, -0.399992479f, 1}, {0.0f, -0.399992479f, 1}, }},
{"CompactBlockTwoBodiesSliding", 4, {{0.5f, {2.0f, 0.3f, -0.2f, 0.3f, 1.5f, 0.1f, -0.2f, 0.1f, 2.5f}, {2.0f, -1.5f, 0.0f}, {0.0f, 0.0f, 0.4f}}, {1.0f, {6.0f, 0.0f, 0.0f, 0.0f, 6.0f, 0.0f, 0.0f, 0.0f, 6.0f}, {-1.0f, 0.5f, 0.5f}, {0.1f, 0.0f, 0.0f}}},
 {{7, 0, 1, 0, 2, 2, 0.5f, 0.3f}, },
 {{{0.0f, 1.0f, 0.0f}, {0.3f, -0.5f, 0.2f}, {0.2f, 0.5f, 0.1f}, -0.3f, 0.0f, 0.0f, kUnbounded},
{{0.0f, 1.0f, 0.0f}, {-0.3f, -0.5f, -0.2f}, {-0.4f, 0.5f, -0.1f}, -0.3f, 0.1f, 0.0f, kUnbounded},
{{1.0f, 0.0f, 0.0f}, {0.0f, -0.5f, 0.0f}, {0.0f, 0.5f, 0.0f}, 0.0f, 0.0f, 0.0f, kUnbounded},
{{0.0f, 0.0f, 1.0f}, {0.0f, -0.5f, 0.0f}, {0.0f, 0.5f, 0.0f}, 0.0f, 0.0f, 0.0f, kUnbounded},
 },
 {{{1.79339589f, -0.811319618f, 0.0801267967f}, {-0.0547112843f, -0.0405100926f, -0.210778349f}, {1.7933827f, -0.712920397f, 0.0801178837f}, {-0.0718078636f, -0.0416250665f, -0.181416442f}},
{{-0.586791771f, -0.877360763f, 0.339746407f}, {-0.464527936f, 0.0f, -0.161906761f}, {-0.586765394f, -1.07415921f, 0.339764233f}, {-0.44214788f, 0.0f, -0.11088656f}},
 },
 {{0.618874418f, 0.618874418f, 0}, {0.758486345f, 0.758486345f, 0}, {0.0f, -0.413208229f, 1}, {0.0f, 0.160253593f, 0}, }},
{"CompactBlockOneBodyHolding", 6, {{1.0f, {6.0f, 0.0f, 0.0f, 0.0f, 6.0f, 0.0f, 0.0f, 0.0f, 6.0f}, {0.1f, -0.5f, 0.05f}, {0.0f, 0.05f, 0.0f}}},
 {{7, 0, -1, 0, 3, 2, 1.2f, 1.0f}, },
 {{{0.0f, 1.0f, 0.0f}, {-0.5f, -0.5f, -0.5f}, {0.0f, 0.0f, 0.0f}, -0.02f, 0.0f, 0.0f, kUnbounded},
{{0.0f, 1.0f, 0.0f}, {-0.5f, -0.5f, 0.5f}, {0.0f, 0.0f, 0.0f}, -0.02f, 0.0f, 0.0f, kUnbounded},
{{0.0f, 1.0f, 0.0f}, {0.5f, -0.5f, 0.5f}, {0.0f, 0.0f, 0.0f}, -0.02f, 0.0f, 0.0f, kUnbounded},
{{1.0f, 0.0f, 0.0f}, {0.0f, -0.5f, 0.0f}, {0.0f, 0.0f, 0.0f}, 0.01f, 0.0f, 0.0f, 0.0f},
{{0.0f, 0.0f, 1.0f}, {0.0f, -0.5f, 0.0f}, {0.0f, 0.0f, 0.0f}, 0.01f, 0.0f, 0.0f, 0.0f},
 },
 {{{0.015530381f, -0.00118534098f, -0.014469619f}, {-0.0289392381f, 0.05f, -0.0310607619f}, {0.0162790819f, 0.0175541221f, -0.0137209181f}, {-0.0278116863f, 0.05f, -0.0326526343f}},
 },
 {{0.212349314f, 0.212349314f, 0}, {0.0f, 0.0f, 0}, {0.286465345f, 0.286465345f, 0}, {0.0f, -0.084469619f, 0}, {0.0f, -0.064469619f, 0}, }},
{"PassCountZeroRunsOnePassWithFriction", 0, {{1.0f, {6.0f, 0.0f, 0.0f, 0.0f, 6.0f, 0.0f, 0.0f, 0.0f, 6.0f}, {1.0f, -1.0f, 0.0f}, {0.0f, 0.0f, 0.0f}}},
 {{1, 0, -1, 0, 2, 0, 0.0f, 0.0f}, {6, 0, -1, 0, 0, 1, 0.5f, 0.5f}, {7, 0, -1, 1, 2, 1, 0.5f, 0.5f}, },
 {{{0.0f, 1.0f, 0.0f}, {-0.5f, -0.5f, -0.5f}, {0.0f, 0.0f, 0.0f}, 0.0f, 0.0f, 0.0f, kUnbounded},
{{0.0f, 1.0f, 0.0f}, {-0.5f, -0.5f, 0.5f}, {0.0f, 0.0f, 0.0f}, 0.0f, 0.0f, 0.0f, kUnbounded},
{{1.0f, 0.0f, 0.0f}, {0.0f, -0.5f, 0.0f}, {0.0f, 0.0f, 0.0f}, 0.0f, 0.0f, 0.0f, 0.0f},
{{0.0f, 1.0f, 0.0f}, {0.5f, -0.5f, 0.5f}, {0.0f, 0.0f, 0.0f}, 0.0f, 0.0f, 0.0f, kUnbounded},
{{0.0f, 1.0f, 0.0f}, {0.5f, -0.5f, -0.5f}, {0.0f, 0.0f, 0.0f}, 0.0f, 0.0f, 0.0f, kUnbounded},
{{1.0f, 0.0f, 0.0f}, {0.0f, -0.5f, 0.0f}, {0.0f, 0.0f, 0.0f}, 0.0f, 0.0f, 0.0f, 0.0f},
 },
 {{{0.568951797f, -0.137903595f, 0.0f}, {-0.0157310486f, 0.0f, 0.0535938263f}, {0.5015625f, 0.1640625f, 0.0f}, {-0.0703125f, 0.0f, -1.003125f}},
 },
 {{0.0923828125f, 0.0923828125f, 0}, {0.114208984f, 0.114208984f, 0}, {0.0f, -0.103295898f, 1}, {0.31946106f, 0.31946106f, 0}, {0.336043549f, 0.336043549f, 0}, {0.0f, -0.327752304f, 1}, }},
};
const JointCase kJointCases[] = {
{"LinearRowSoftAndScaled", 4, {{1.0f, {6.0f, 0.0f, 0.0f, 0.0f, 6.0f, 0.0f, 0.0f, 0.0f, 6.0f}, {0.5f, 0.0f, 0.0f}, {0.0f, 0.1f, 0.0f}}, {0.5f, {2.0f, 0.3f, -0.2f, 0.3f, 1.5f, 0.1f, -0.2f, 0.1f, 2.5f}, {-0.5f, 0.2f, 0.0f}, {0.0f, 0.0f, 0.3f}}},
 {{4, 0, 1, {1.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, {0.0f, 0.5f, 0.0f}, {0.0f, -0.5f, 0.2f}, -0.2f, 0.5f, 0.3f, 0.8f, -kUnbounded, kUnbounded, 0.0f, false}},
 {{{0.36708413f, 0.0f, 0.0f}, {0.0f, 0.1f, 0.398747611f}, {0.400446637f, 0.0f, 0.0f}, {0.0f, 0.1f, 0.298660089f}}, {{-0.433542065f, 0.2f, 0.0f}, {-0.00531663481f, 0.0465205546f, 0.468803155f}, {-0.450223319f, 0.2f, 0.0f}, {-0.00398213452f, 0.034843677f, 0.426432771f}}},
 {{-0.139720062f, -0.13291587f}}},
{"OneSidedLimitAndClampedAngularDrive", 3, {{1.0f, {2.0f, 0.3f, -0.2f, 0.3f, 1.5f, 0.1f, -0.2f, 0.1f, 2.5f}, {0.0f, -1.0f, 0.0f}, {0.4f, -0.2f, 0.1f}}},
 {{4, 0, -1, {0.0f, 1.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.2f, 0.0f, 0.1f}, {0.0f, 0.0f, 0.0f}, 0.05f, 0.7f, 0.1f, 1.0f, 0.0f, kUnbounded, 0.0f, true},
  {5, 0, -1, {0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, 0.0f, 0.0f, 0.2f, 0.9f, -0.05f, 0.05f, 1.0f, false}},
 {{{0.0f, -0.240307092f, 0.0f}, {0.207673702f, -0.202596929f, 0.620040312f}, {0.0f, -0.22972234f, 0.0f}, {0.205133362f, -0.202702777f, 0.625544383f}}},
 {{0.878889949f, 0.759692908f}, {0.00201254031f, 0.05f}}},
{"AngularRowTwoBodies", 4, {{1.0f, {2.0f, 0.3f, -0.2f, 0.3f, 1.5f, 0.1f, -0.2f, 0.1f, 2.5f}, {0.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.5f}}, {1.0f, {6.0f, 0.0f, 0.0f, 0.0f, 6.0f, 0.0f, 0.0f, 0.0f, 6.0f}, {0.0f, 0.0f, 0.0f}, {-0.5f, 0.2f, 0.0f}}},
 {{5, 0, 1, {0.6f, 0.0f, 0.8f}, {0.6f, 0.0f, 0.8f}, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, -0.1f, 0.4f, 0.25f, 0.9f, -kUnbounded, kUnbounded, 0.0f, false}},
 {{{0.0f, 0.0f, 0.0f}, {0.885195827f, -0.0287010433f, 0.292469379f}, {0.0f, 0.0f, 0.0f}, {0.900233497f, -0.0249416258f, 0.31965286f}}, {{0.0f, 0.0f, 0.0f}, {-0.102600939f, 0.2f, 0.529865415f}, {0.0f, 0.0f, 0.0f}, {-0.154654412f, 0.2f, 0.460460784f}}},
 {{-0.159835841f, -0.110388628f}}},
{"HardLinearLockBlockOnTwoBodies", 5, {{1.0f, {6.0f, 0.0f, 0.0f, 0.0f, 6.0f, 0.0f, 0.0f, 0.0f, 6.0f}, {0.3f, -0.2f, 0.1f}, {0.5f, 0.0f, -0.4f}}, {0.5f, {2.0f, 0.3f, -0.2f, 0.3f, 1.5f, 0.1f, -0.2f, 0.1f, 2.5f}, {-0.4f, 0.1f, 0.2f}, {0.0f, 0.3f, 0.2f}}},
 {{4, 0, 1, {0.6f, 0.8f, 0.0f}, {0.6f, 0.8f, 0.0f}, {0.0f, -0.125f, 0.05f}, {0.1f, 0.125f, 0.0f}, -0.3f, 0.8f, 0.0f, 1.0f, -kUnbounded, kUnbounded, 0.0f, false},
  {4, 0, 1, {-0.8f, 0.6f, 0.0f}, {-0.8f, 0.6f, 0.0f}, {0.0f, -0.125f, 0.05f}, {0.1f, 0.125f, 0.0f}, 0.1f, 0.8f, 0.0f, 1.0f, -kUnbounded, kUnbounded, 0.0f, false},
  {4, 0, 1, {0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 1.0f}, {0.0f, -0.125f, 0.05f}, {0.1f, 0.125f, 0.0f}, -0.05f, 0.8f, 0.0f, 1.0f, -kUnbounded, kUnbounded, 0.0f, false}},
 {{{-0.1070784f, 0.0115972143f, 0.177847879f}, {0.378134926f, -0.12212352f, -0.7053088f}, {0.095884382f, 0.159375128f, 0.214226188f}, {0.306517821f, -0.0612346854f, -0.553086714f}}, {{-0.1964608f, -0.00579860714f, 0.16107606f}, {-0.00271762912f, 0.301553434f, 0.0226133721f}, {-0.297942191f, -0.0796875638f, 0.142886906f}, {-0.0128393683f, 0.30670525f, 0.050368004f}}},
 {{-1.27496927f, -0.0749692687f}, {0.852621049f, 0.452621049f}, {-0.122152121f, 0.0778478792f}}},
{"HardLinearLockBlockOnOneBody", 3, {{1.0f, {2.0f, 0.3f, -0.2f, 0.3f, 1.5f, 0.1f, -0.2f, 0.1f, 2.5f}, {0.0f, -1.0f, 0.3f}, {0.2f, 0.1f, 0.0f}}},
 {{4, 0, -1, {1.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, {0.0f, -0.125f, 0.05f}, {0.0f, 0.0f, 0.0f}, 0.2f, 0.8f, 0.0f, 1.0f, -kUnbounded, kUnbounded, 0.0f, false},
  {4, 0, -1, {0.0f, 1.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, -0.125f, 0.05f}, {0.0f, 0.0f, 0.0f}, -0.4f, 0.8f, 0.0f, 1.0f, -kUnbounded, kUnbounded, 0.0f, false},
  {4, 0, -1, {0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 1.0f}, {0.0f, -0.125f, 0.05f}, {0.0f, 0.0f, 0.0f}, 0.0f, 0.8f, 0.0f, 1.0f, -kUnbounded, kUnbounded, 0.0f, false}},
 {{{-0.00508692998f, 0.00849221318f, 0.0211153513f}, {0.16892281f, 0.0948856848f, 0.00149770565f}, {-0.16508693f, 0.328571815f, 0.0174295379f}, {0.139436303f, 0.0762227088f, -0.0461936436f}}},
 {{0.47491307f, -0.00508692998f}, {0.0484922132f, 1.00849221f}, {-0.278884649f, -0.278884649f}}},
};
const PointCase kPointCases[] = {
{"IsotropicHoldsBelowItsLimit", 3, {{1.0f, {6.0f, 0.0f, 0.0f, 0.0f, 6.0f, 0.0f, 0.0f, 0.0f, 6.0f}, {0.1f, -1.0f, 0.05f}, {0.0f, 0.1f, 0.0f}}},
 {{2, 0, -1, {0.2f, -0.5f, 0.1f}, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.707106781f, 0.707106781f}, 1.0f, 0.8f, 0.0f, 0.0f, {-0.1f, 0.02f, -0.01f}, 0.0f, 0.0f, kUnbounded}},
 {{{-0.173151027f, -0.0951254235f, -0.0765198521f}, {-0.16336519f, 0.087933206f, 0.266396409f}, {-0.138743623f, -0.0399494666f, -0.0603025857f}, {-0.245122563f, 0.089116929f, 0.435829771f}}},
 {{0.904874577f, {-0.273151027f, -6.0651712e-17f, -0.126519852f}}}},
{"IsotropicSlidesAtItsLimit", 2, {{1.0f, {6.0f, 0.0f, 0.0f, 0.0f, 6.0f, 0.0f, 0.0f, 0.0f, 6.0f}, {3.0f, -1.0f, 1.0f}, {0.0f, 0.0f, 0.0f}}, {0.5f, {2.0f, 0.3f, -0.2f, 0.3f, 1.5f, 0.1f, -0.2f, 0.1f, 2.5f}, {0.0f, 0.5f, 0.0f}, {0.2f, 0.0f, 0.0f}}},
 {{2, 0, 1, {0.1f, -0.5f, 0.0f}, {0.1f, 0.5f, 0.1f}, {0.0f, 0.0f, 0.766044443f, 0.64278761f}, 0.5f, 0.3f, 0.0f, 0.0f, {-0.2f, 0.0f, 0.0f}, 0.0f, 0.0f, kUnbounded}},
 {{{2.46465614f, 0.0978979719f, 0.896036805f}, {0.311889584f, 0.0623779169f, -0.947292789f}, {2.42049417f, 0.188149093f, 0.887957932f}, {0.336126203f, 0.0672252407f, -1.02562803f}}, {{0.267671929f, -0.0489489859f, 0.0519815974f}, {0.611976554f, 0.0754923452f, -0.971694787f}, {0.289752913f, -0.0940745465f, 0.0560210339f}, {0.645409364f, 0.0817135646f, -1.05171211f}}},
 {{1.17417992f, {-0.331449654f, -0.0584435167f, -0.103963195f}}}},
{"AnisotropicClampsEachTangent", 3, {{1.0f, {6.0f, 0.0f, 0.0f, 0.0f, 6.0f, 0.0f, 0.0f, 0.0f, 6.0f}, {-1.0f, 0.3f, 2.0f}, {0.0f, 0.0f, 0.0f}}},
 {{3, 0, -1, {-0.5f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f, 1.0f}, 2.0f, 1.5f, 0.4f, 0.2f, {-0.1f, 0.0f, 0.0f}, 0.5f, 0.0f, kUnbounded}},
 {{{0.5f, 0.18f, 1.7f}, {0.0f, -0.9f, 0.36f}, {0.58f, 0.18f, 1.684f}, {0.0f, -0.948f, 0.36f}}},
 {{1.5f, {-0.0f, -0.12f, -0.3f}}}},
};
// clang-format on

// ---- building rows the way their writers do ----

Vector3 testVec(const float* v) {
    Vector3 out;
    out.set(v[0], v[1], v[2]);
    return out;
}
Vector3 testCross(const Vector3& a, const Vector3& b) {
    Vector3 c;
    a.crossInto(c, b);
    return c;
}
Vector3 testTimes(const Matrix3x3& m, const Vector3& v) {
    Vector3 out;
    m.transformInto(v, out);
    return out;
}

// A 16-byte aligned byte stream of rows, reserved up front so row pointers stay valid.
class TestRowStream {
public:
    TestRowStream() { m_chunks.reserve(4096); }
    template <typename T> T* append() {
        static_assert(sizeof(T) % 16 == 0);
        const size_t at = m_chunks.size();
        m_chunks.resize(at + sizeof(T) / 16);
        return reinterpret_cast<T*>(m_chunks.data() + at);
    }
    uint8_t* data() { return reinterpret_cast<uint8_t*>(m_chunks.data()); }
    uint32_t bytes() const { return uint32_t(m_chunks.size() * 16); }
    template <typename T> T* at(uint32_t offset) { return reinterpret_cast<T*>(data() + offset); }

private:
    struct alignas(16) Chunk {
        uint8_t bytes[16];
    };
    std::vector<Chunk> m_chunks;
};

// Records what feedback objects are told.
struct RecordingFeedback : ConstraintFeedback {
    int received = 0;
    int reported = 0;
    int sliding = 0;
    float unbiased = 0.0f;
    float accumulated = 0.0f;
    void receive(const GenericRow&) override { ++received; }
    void reportImpulses(float u, float a) override {
        ++reported;
        unbiased += u;
        accumulated += a;
    }
    void markSliding() override { ++sliding; }
    virtual ~RecordingFeedback() = default;
};

// The island's bodies and the static record the rows use for a missing body.
struct TestBodies {
    SolverBody records[4];
    SolverBody staticRecord;
    uint32_t count = 0;

    TestBodies() {
        std::memset(static_cast<void*>(records), 0, sizeof(records));
        resetStaticSolverBody(staticRecord);
    }
    void add(const RefBody& ref) {
        SolverBody& body = records[count++];
        body.inverseMass = ref.inverseMass;
        std::memcpy(body.inverseInertiaWorld.m, ref.inertia, sizeof(ref.inertia));
        body.linearVelocity = testVec(ref.linear);
        body.angularVelocity = testVec(ref.angular);
        body.owner = &body;
        body.iterationCount = 1;
        body.reportThreshold = kNoReportThreshold;
    }
    void addAll(const RefBody* refs, uint32_t n) {
        for (uint32_t i = 0; i < n; ++i) {
            if (refs[i].inverseMass != 0.0f) {
                add(refs[i]);
            }
        }
    }
    SolverBody* at(int i) { return i < 0 ? &staticRecord : &records[i]; }
};

uint8_t testBodyFlags(int body0, int body1) {
    return uint8_t(kRowFlagIncomplete | (body0 >= 0 ? kRowFlagBody0 : 0) | (body1 >= 0 ? kRowFlagBody1 : 0));
}

// 1 / (k0 f0 + k1 f1), 0 when that is 0, for a linear axis with angular axes c0, c1.
float testEffectiveMass(const SolverBody& a, const SolverBody& b, uint8_t flags, const Vector3& axis0,
                        const Vector3& c0, const Vector3& axis1, const Vector3& c1) {
    const float k0 = axis0.dot(axis0) * a.inverseMass + c0.dot(testTimes(a.inverseInertiaWorld, c0));
    const float k1 = axis1.dot(axis1) * b.inverseMass + c1.dot(testTimes(b.inverseInertiaWorld, c1));
    const float sum =
        k0 * ((flags & kRowFlagBody0) ? 1.0f : 0.0f) + k1 * ((flags & kRowFlagBody1) ? 1.0f : 0.0f);
    return sum != 0.0f ? 1.0f / sum : 0.0f;
}

// A contact normal row as the contact writer makes it: angular axes and their inertia products from the
// arms, bias factor = effective mass.
void writeTestNormalRow(GenericRow& row, SolverBody* a, SolverBody* b, uint8_t flags, const RefRow& ref,
                        uint8_t following, const void* patch, ConstraintFeedback* feedback) {
    const Vector3 n = testVec(ref.axis);
    const Vector3 c0 = testCross(testVec(ref.arm0), n);
    const Vector3 c1 = testCross(testVec(ref.arm1), n);
    row.type = kRowContactNormal;
    row.rowsFollowing = following;
    row.flags = flags;
    row.body0 = a;
    row.body1 = b;
    row.feedback = feedback;
    row.setVector(kRowAxis0, n);
    row.setVector(kRowAxis1, n);
    row.setVector(kRowAngularAxis0, c0);
    row.setVector(kRowAngularAxis1, c1);
    row.setVector(kRowInertiaAxis0, testTimes(a->inverseInertiaWorld, c0));
    row.setVector(kRowInertiaAxis1, testTimes(b->inverseInertiaWorld, c1));
    row.word(kRowEffectiveMass) = testEffectiveMass(*a, *b, flags, n, c0, n, c1);
    row.word(kRowBiasFactor) = row.word(kRowEffectiveMass);
    row.word(kRowBiasVelocity) = ref.bias;
    row.word(kRowTargetVelocity) = ref.target;
    row.word(kRowMinImpulse) = ref.minImpulse;
    row.word(kRowMaxImpulse) = ref.maxImpulse;
    row.patchKey = patch;
}

// A contact friction row left for the solver to complete: the arms in the angular-axis words.
void writeTestFrictionRow(GenericRow& row, SolverBody* a, SolverBody* b, uint8_t flags, const RefRow& ref,
                          uint8_t following, const void* patch, float staticFriction, float dynamicFriction) {
    row.type = kRowContactFriction;
    row.rowsFollowing = following;
    row.flags = flags;
    row.body0 = a;
    row.body1 = b;
    row.setVector(kRowAxis0, testVec(ref.axis));
    row.setVector(kRowAxis1, testVec(ref.axis));
    row.setVector(kRowAngularAxis0, testVec(ref.arm0));
    row.setVector(kRowAngularAxis1, testVec(ref.arm1));
    row.word(kRowBiasVelocity) = ref.bias;
    row.word(kRowBiasFactor) = staticFriction;
    row.word(kRowSoftness) = dynamicFriction;
    row.patchKey = patch;
}

ContactBlockHeader* writeTestContactBlock(TestRowStream& stream, SolverBody* a, SolverBody* b, uint8_t flags,
                                          const RefRow* rows, uint32_t normalCount, uint32_t frictionCount,
                                          const void* patch, float staticFriction, float dynamicFriction) {
    auto* header = stream.append<ContactBlockHeader>();
    header->type = kRowContactBlock;
    header->flags = flags;
    header->normalCount = uint8_t(normalCount);
    header->frictionCount = uint8_t(frictionCount);
    header->body0 = a;
    header->body1 = b;
    header->patchKey = patch;
    header->staticFriction = staticFriction;
    header->dynamicFriction = dynamicFriction;
    for (uint32_t i = 0; i < normalCount; ++i) {
        auto* row = stream.append<ContactBlockNormalRow>();
        const Vector3 n = testVec(rows[i].axis);
        row->normal = n;
        row->angularAxis0 = testCross(testVec(rows[i].arm0), n);
        row->angularAxis1 = testCross(testVec(rows[i].arm1), n);
        row->inertiaAxis0 = testTimes(a->inverseInertiaWorld, row->angularAxis0);
        row->inertiaAxis1 = testTimes(b->inverseInertiaWorld, row->angularAxis1);
        row->effectiveMass = testEffectiveMass(*a, *b, flags, n, row->angularAxis0, n, row->angularAxis1);
        row->biasImpulse = rows[i].bias * row->effectiveMass;
        row->targetVelocity = rows[i].target;
    }
    for (uint32_t i = 0; i < frictionCount; ++i) {
        auto* row = stream.append<ContactBlockFrictionRow>();
        const RefRow& ref = rows[normalCount + i];
        row->tangent = testVec(ref.axis);
        row->biasVelocity = ref.bias;
        row->angularAxis0 = testVec(ref.arm0);
        row->angularAxis1 = testVec(ref.arm1);
    }
    return header;
}

void expectClose(float actual, float expected, const char* what, const char* name) {
    EXPECT_NEAR(actual, expected, 2e-5f * std::max(1.0f, std::fabs(expected))) << name << ": " << what;
}
void expectCloseVector(const Vector3& actual, const float* expected, const char* what, const char* name) {
    expectClose(actual.x, expected[0], what, name);
    expectClose(actual.y, expected[1], what, name);
    expectClose(actual.z, expected[2], what, name);
}
void expectVelocities(TestBodies& bodies, const RefVelocities* expected, const char* name) {
    for (uint32_t i = 0; i < bodies.count; ++i) {
        expectCloseVector(bodies.records[i].linearVelocity, expected[i].linear, "linear velocity", name);
        expectCloseVector(bodies.records[i].angularVelocity, expected[i].angular, "angular velocity", name);
        expectCloseVector(bodies.records[i].savedLinearVelocity, expected[i].savedLinear, "saved linear",
                          name);
        expectCloseVector(bodies.records[i].savedAngularVelocity, expected[i].savedAngular, "saved angular",
                          name);
    }
}

class ConstraintSolverTest : public LowLevelLayerFixture {
protected:
    void SetUp() override {
        LowLevelLayerFixture::SetUp();
        m_solver = createConstraintSolver();
        ASSERT_NE(m_solver, nullptr);
    }
    void TearDown() override {
        m_solver->release();
        m_reports.release();
        LowLevelLayerFixture::TearDown();
    }
    void solve(uint32_t passes, TestBodies& bodies, TestRowStream& stream) {
        m_solver->solve(1.0f / 60.0f, passes, bodies.records, bodies.count, stream.data(), stream.bytes(),
                        &m_reports);
    }

    ConstraintSolver* m_solver = nullptr;
    ContactForceReportList m_reports;
    int m_patches[4] = {};
};

// ---- the model tables ----

TEST_F(ConstraintSolverTest, ContactRowsFrictionRowsAndCompactBlocksMatchTheIndependentModel) {
    for (const ContactCase& c : kContactCases) {
        TestBodies bodies;
        bodies.addAll(c.bodies, 2);
        TestRowStream stream;
        std::vector<std::pair<uint32_t, int>> rowPlaces; // (offset, index within its block)
        uint32_t rowIndex = 0;
        for (const RefBlock& block : c.blocks) {
            if (block.type == 0) {
                break;
            }
            SolverBody* a = bodies.at(block.body0);
            SolverBody* b = bodies.at(block.body1);
            const uint8_t flags = testBodyFlags(block.body0, block.body1);
            const void* patch = &m_patches[block.patch];
            if (block.type == kRowContactBlock) {
                const uint32_t start = stream.bytes();
                writeTestContactBlock(stream, a, b, flags, &c.rows[rowIndex], block.normalCount,
                                      block.frictionCount, patch, block.staticFriction,
                                      block.dynamicFriction);
                for (int i = 0; i < block.normalCount + block.frictionCount; ++i) {
                    rowPlaces.emplace_back(start, i);
                }
                rowIndex += block.normalCount + block.frictionCount;
                continue;
            }
            const int rows = block.type == kRowContactNormal ? block.normalCount : block.frictionCount;
            for (int i = 0; i < rows; ++i) {
                rowPlaces.emplace_back(stream.bytes(), -1);
                auto* row = stream.append<GenericRow>();
                const auto following = uint8_t(rows - 1 - i);
                if (block.type == kRowContactNormal) {
                    writeTestNormalRow(*row, a, b, flags, c.rows[rowIndex++], following, patch, nullptr);
                } else {
                    writeTestFrictionRow(*row, a, b, flags, c.rows[rowIndex++], following, patch,
                                         block.staticFriction, block.dynamicFriction);
                }
            }
        }
        solve(c.passes, bodies, stream);

        expectVelocities(bodies, c.expected, c.name);
        for (uint32_t i = 0; i < rowIndex; ++i) {
            const RefImpulses& want = c.impulses[i];
            const auto [offset, within] = rowPlaces[i];
            if (within < 0) {
                const GenericRow& row = *stream.at<GenericRow>(offset);
                if (row.type == kRowContactNormal) {
                    expectClose(row.word(kRowUnbiasedImpulse), want.unbiased, "unbiased impulse", c.name);
                }
                expectClose(row.word(kRowAccumulatedImpulse), want.accumulated, "accumulated impulse",
                            c.name);
                EXPECT_EQ((row.flags & kRowFlagFrictionLimit) != 0, want.limitReached != 0)
                    << c.name << " row " << i;
                continue;
            }
            const auto& header = *stream.at<ContactBlockHeader>(offset);
            if (within < header.normalCount) {
                const auto& row = *stream.at<ContactBlockNormalRow>(offset + sizeof(ContactBlockHeader) +
                                                                    within * sizeof(ContactBlockNormalRow));
                expectClose(row.unbiasedImpulse, want.unbiased, "block unbiased impulse", c.name);
                expectClose(row.accumulatedImpulse, want.accumulated, "block accumulated impulse", c.name);
            } else {
                const auto& row = *stream.at<ContactBlockFrictionRow>(
                    offset + contactBlockBytes(header.normalCount, 0) +
                    (within - header.normalCount) * sizeof(ContactBlockFrictionRow));
                expectClose(row.accumulatedImpulse, want.accumulated, "block friction impulse", c.name);
                EXPECT_EQ(row.limitReached != 0, want.limitReached != 0) << c.name << " row " << i;
            }
        }
    }
}

TEST_F(ConstraintSolverTest, SoftScaledAndHardJointRowsAndLockBlocksMatchTheIndependentModel) {
    for (const JointCase& c : kJointCases) {
        TestBodies bodies;
        bodies.addAll(c.bodies, 2);
        TestRowStream stream;
        std::vector<GenericRow*> rows;
        for (const RefJointRow& ref : c.rows) {
            if (ref.type == 0) {
                continue;
            }
            GenericRow& row = *stream.append<GenericRow>();
            SolverBody* a = bodies.at(ref.body0);
            SolverBody* b = bodies.at(ref.body1);
            // Rows of one type on one body pair in a row form one block, as a joint's lock rows do.
            for (size_t k = rows.size();
                 k > 0 && rows[k - 1]->type == ref.type && rows[k - 1]->body0 == a && rows[k - 1]->body1 == b;
                 --k) {
                ++rows[k - 1]->rowsFollowing;
            }
            rows.push_back(&row);
            const uint8_t flags = uint8_t(testBodyFlags(ref.body0, ref.body1) |
                                          (ref.keepPositiveBias ? kRowFlagKeepPositiveBias : 0));
            const Vector3 axis0 = testVec(ref.axis0);
            const Vector3 axis1 = testVec(ref.axis1);
            row.type = uint8_t(ref.type);
            row.flags = flags;
            row.body0 = a;
            row.body1 = b;
            row.setVector(kRowAxis0, axis0);
            row.setVector(kRowAxis1, axis1);
            if (ref.type == kRowJointLinear) {
                const Vector3 c0 = testCross(testVec(ref.arm0), axis0);
                const Vector3 c1 = testCross(testVec(ref.arm1), axis1);
                row.setVector(kRowAngularAxis0, c0);
                row.setVector(kRowAngularAxis1, c1);
                row.setVector(kRowInertiaAxis0, testTimes(a->inverseInertiaWorld, c0));
                row.setVector(kRowInertiaAxis1, testTimes(b->inverseInertiaWorld, c1));
                row.word(kRowEffectiveMass) = testEffectiveMass(*a, *b, flags, axis0, c0, axis1, c1);
            } else {
                const float k0 = axis0.dot(testTimes(a->inverseInertiaWorld, axis0));
                const float k1 = axis1.dot(testTimes(b->inverseInertiaWorld, axis1));
                const float sum = k0 * (ref.body0 >= 0 ? 1.0f : 0.0f) + k1 * (ref.body1 >= 0 ? 1.0f : 0.0f);
                row.word(kRowEffectiveMass) = sum != 0.0f ? 1.0f / sum : 0.0f;
            }
            row.word(kRowBiasVelocity) = ref.bias;
            row.word(kRowBiasFactor) = ref.biasFactor;
            row.word(kRowSoftness) = ref.softness;
            row.word(kRowImpulseScale) = ref.impulseScale;
            row.word(kRowMinImpulse) = ref.minImpulse;
            row.word(kRowMaxImpulse) = ref.maxImpulse;
            row.word(kRowTargetVelocity) = ref.target;
        }
        solve(c.passes, bodies, stream);

        expectVelocities(bodies, c.expected, c.name);
        for (size_t i = 0; i < rows.size(); ++i) {
            expectClose(rows[i]->word(kRowUnbiasedImpulse), c.impulses[i].unbiased, "unbiased impulse",
                        c.name);
            expectClose(rows[i]->word(kRowAccumulatedImpulse), c.impulses[i].accumulated, "accumulated",
                        c.name);
        }
    }
}

TEST_F(ConstraintSolverTest, PointFrictionRowsMatchTheIndependentModel) {
    for (const PointCase& c : kPointCases) {
        TestBodies bodies;
        bodies.addAll(c.bodies, 2);
        TestRowStream stream;
        const RefPointRow& ref = c.rows[0];
        GenericRow& row = *stream.append<GenericRow>();
        row.type = uint8_t(ref.type);
        row.flags = testBodyFlags(ref.body0, ref.body1);
        row.body0 = bodies.at(ref.body0);
        row.body1 = bodies.at(ref.body1);
        row.setVector(kRowArm0, testVec(ref.arm0));
        row.setVector(kRowArm1, testVec(ref.arm1));
        row.setFrame(Quaternion{ref.frame[0], ref.frame[1], ref.frame[2], ref.frame[3]});
        row.word(kRowStaticFriction1) = ref.static1;
        row.word(kRowDynamicFriction1) = ref.dynamic1;
        row.word(kRowStaticFriction2) = ref.static2;
        row.word(kRowDynamicFriction2) = ref.dynamic2;
        row.setVector(kRowBiasImpulses, testVec(ref.bias));
        row.word(kRowTargetVelocity) = ref.target;
        row.word(kRowMinImpulse) = ref.minImpulse;
        row.word(kRowMaxImpulse) = ref.maxImpulse;
        solve(c.passes, bodies, stream);

        expectVelocities(bodies, c.expected, c.name);
        expectClose(row.word(kRowNormalImpulse), c.impulses[0].normal, "normal impulse", c.name);
        expectCloseVector(row.vector(kRowFrictionImpulse), c.impulses[0].friction, "friction impulse",
                          c.name);
        EXPECT_EQ(row.flags & kRowFlagIncomplete, 0) << c.name;
    }
}

// ---- the resting box ----

// A box of mass 2 and half size 0.5 on the ground, after gravity's step (v = -g dt) and penetrating so that
// its four corner rows' bias pushes it apart. What its contact reports must carry is the impulse that holds
// it against gravity, m g dt, whatever the pass count; the bias impulses are not part of it.
void PrintTo(const RestingBoxModel& model, std::ostream* out) {
    *out << model.passes << " passes";
}

class RestingBoxTest : public ConstraintSolverTest, public ::testing::WithParamInterface<RestingBoxModel> {};

TEST_P(RestingBoxTest, ReportsTheImpulseThatHoldsItWhateverThePassCount) {
    constexpr float kGravity = 9.81f;
    constexpr float kStep = 1.0f / 60.0f;
    constexpr float kMass = 2.0f;
    const float inertia = 1.0f / (kMass * (0.25f + 0.25f) / 3.0f);
    const RefBody box = {
        1.0f / kMass, {inertia, 0, 0, 0, inertia, 0, 0, 0, inertia}, {0.0f, -kGravity * kStep, 0.0f}, {}};
    const float corners[4][2] = {{-1, -1}, {-1, 1}, {1, 1}, {1, -1}};
    RefRow rows[4];
    for (int i = 0; i < 4; ++i) {
        rows[i] = {{0, 1, 0}, {0.5f * corners[i][0], -0.5f, 0.5f * corners[i][1]}, {}, -0.05f, 0.0f, 0.0f,
                   kUnbounded};
    }
    // Four generic rows (reported through the force report) or one compact block (through its contact
    // points' feedback records).
    for (bool compact : {false, true}) {
        TestBodies bodies;
        bodies.add(box);
        bodies.records[0].reportThreshold = 0.0f;
        TestRowStream stream;
        RecordingFeedback feedback;
        if (compact) {
            writeTestContactBlock(stream, bodies.at(0), bodies.at(-1), testBodyFlags(0, -1), rows, 4, 0,
                                  &m_patches[0], 0.0f, 0.0f);
            for (int i = 0; i < 4; ++i) {
                stream.at<ContactBlockNormalRow>(contactBlockBytes(uint32_t(i), 0))->feedback = &feedback;
            }
        } else {
            for (int i = 0; i < 4; ++i) {
                writeTestNormalRow(*stream.append<GenericRow>(), bodies.at(0), bodies.at(-1),
                                   testBodyFlags(0, -1), rows[i], uint8_t(3 - i), &m_patches[0], &feedback);
            }
        }
        ContactForceReportList reports;
        m_solver->solve(kStep, GetParam().passes, bodies.records, bodies.count, stream.data(), stream.bytes(),
                        &reports);

        ASSERT_EQ(reports.empty, 0) << compact;
        const float reported = compact ? feedback.unbiased : reports.pending.totalImpulse;
        reports.release();
        const float held = kMass * kGravity * kStep;
        // The independent model (the joint start of the four corners already holds the box, so one pass
        // reports it as well as eight).
        EXPECT_NEAR(reported, GetParam().unbiasedSum, 1e-5f * held) << compact;
        EXPECT_NEAR(reported, held, 5e-3f * held) << compact;
        if (GetParam().passes > 1) {
            EXPECT_NEAR(reported, held, 1e-3f * held) << compact;
        }
        // The bias does push: the velocities the poses integrate lift the box.
        EXPECT_GT(bodies.records[0].savedLinearVelocity.y, 0.0f) << compact;
    }
}

INSTANTIATE_TEST_SUITE_P(PassCounts, RestingBoxTest, ::testing::ValuesIn(kRestingBoxModel));

// ---- joint starting impulses ----

// Unit boxes (mass 1, inverse inertia 6) in a column on the static record, each falling at g dt, with one
// compact block of four corner rows per contact (the box above is body 0, the normal up); stored impulses
// per contact, below first.
struct StartColumn {
    static constexpr float kFall = 9.81f / 60.0f;
    TestBodies bodies;
    TestRowStream stream;
    std::vector<ContactBlockHeader*> blocks;

    StartColumn(int count, const int* patches) {
        for (int i = 0; i < count; ++i) {
            bodies.add(RefBody{1.0f, {6, 0, 0, 0, 6, 0, 0, 0, 6}, {0.0f, -kFall, 0.0f}, {}});
        }
        const float corners[4][2] = {{-1, -1}, {-1, 1}, {1, 1}, {1, -1}};
        for (int i = 0; i < count; ++i) {
            RefRow rows[4];
            for (int c = 0; c < 4; ++c) {
                const float x = 0.5f * corners[c][0];
                const float z = 0.5f * corners[c][1];
                rows[c] = {{0, 1, 0}, {x, -0.5f, z}, {x, 0.5f, z}, 0.0f, 0.0f, 0.0f, kUnbounded};
            }
            blocks.push_back(writeTestContactBlock(stream, bodies.at(i), bodies.at(i - 1),
                                                   testBodyFlags(i, i - 1), rows, 4, 0, &patches[i], 0.0f,
                                                   0.0f));
        }
    }
    ContactBlockNormalRow* corner(int block, int c) {
        return reinterpret_cast<ContactBlockNormalRow*>(blocks[size_t(block)] + 1) + c;
    }
    float carried(int block) {
        float sum = 0.0f;
        for (int c = 0; c < 4; ++c) {
            sum += corner(block, c)->accumulatedImpulse;
        }
        return sum;
    }
};

TEST_F(ConstraintSolverTest, AColumnSetDownAtRestIsHeldInOnePassWithEachContactCarryingTheWeightAbove) {
    constexpr int kBoxes = 4;
    StartColumn column(kBoxes, m_patches);
    m_solver->solve(1.0f / 60.0f, 1, column.bodies.records, column.bodies.count, column.stream.data(),
                    column.stream.bytes(), nullptr);
    for (int i = 0; i < kBoxes; ++i) {
        const SolverBody& box = column.bodies.records[i];
        EXPECT_NEAR(box.linearVelocity.length(), 0.0f, 1e-5f) << "box " << i;
        EXPECT_NEAR(box.angularVelocity.length(), 0.0f, 1e-5f) << "box " << i << " does not tip";
        const float weightAbove = float(kBoxes - i) * StartColumn::kFall;
        EXPECT_NEAR(column.carried(i), weightAbove, 1e-5f) << "contact under box " << i;
        for (int c = 0; c < 4; ++c) {
            EXPECT_NEAR(column.corner(i, c)->accumulatedImpulse, weightAbove / 4.0f, 1e-5f)
                << "contact under box " << i << ", corner " << c << " bears a quarter";
        }
    }
}

TEST_F(ConstraintSolverTest, AContactThatWouldPullIsLetGoAndTheOthersCarryOnlyWhatPressesOnThem) {
    // The upper box leaves at 1 upwards, though its contact still holds an impulse from the last step.
    StartColumn column(2, m_patches);
    column.bodies.records[1].linearVelocity.y = 1.0f;
    for (int c = 0; c < 4; ++c) {
        column.corner(1, c)->accumulatedImpulse = 0.05f;
    }
    m_solver->solve(1.0f / 60.0f, 1, column.bodies.records, column.bodies.count, column.stream.data(),
                    column.stream.bytes(), nullptr);
    EXPECT_NEAR(column.carried(1), 0.0f, 1e-6f) << "the upper contact lets go";
    EXPECT_NEAR(column.carried(0), StartColumn::kFall, 1e-5f) << "the ground holds the lower box alone";
    EXPECT_NEAR(column.bodies.records[0].linearVelocity.length(), 0.0f, 1e-5f);
    EXPECT_NEAR(column.bodies.records[1].linearVelocity.y, 1.0f, 1e-5f) << "the upper box leaves as it came";
}

// The joint start against a plain model: the island's contact normal rows as a dense Jacobian J, the system
// A = J M^-1 J^T and c = desired - J v formed by the test in double, scaled to a unit diagonal and solved
// for the least-norm least-squares impulses through the eigenvectors of the scaled system. Each island's
// rows all press, so the solve's result is that solution, clamped at 0.
struct StartPatch {
    int body0, body1; // the body above (the normal's side) and the one below, -1 for the static record
    Vector3 normal;
    std::vector<Vector3> arms0, arms1; // one per corner
};

// Eigenvalues and eigenvectors of a symmetric matrix by cyclic Jacobi rotations: a becomes diagonal, v
// holds the eigenvectors in its columns.
void startJacobiEigen(std::vector<double>& a, std::vector<double>& v, size_t n) {
    v.assign(n * n, 0.0);
    for (size_t i = 0; i < n; ++i) {
        v[i * n + i] = 1.0;
    }
    for (int sweep = 0; sweep < 100; ++sweep) {
        double off = 0.0;
        for (size_t p = 0; p < n; ++p) {
            for (size_t q = p + 1; q < n; ++q) {
                off += a[p * n + q] * a[p * n + q];
            }
        }
        if (off < 1e-30) {
            return;
        }
        for (size_t p = 0; p < n; ++p) {
            for (size_t q = p + 1; q < n; ++q) {
                if (std::fabs(a[p * n + q]) < 1e-300) {
                    continue;
                }
                const double theta = (a[q * n + q] - a[p * n + p]) / (2.0 * a[p * n + q]);
                const double t =
                    (theta >= 0.0 ? 1.0 : -1.0) / (std::fabs(theta) + std::sqrt(theta * theta + 1.0));
                const double c = 1.0 / std::sqrt(t * t + 1.0);
                const double s = t * c;
                for (size_t k = 0; k < n; ++k) { // columns p and q
                    const double kp = a[k * n + p], kq = a[k * n + q];
                    a[k * n + p] = c * kp - s * kq;
                    a[k * n + q] = s * kp + c * kq;
                }
                for (size_t k = 0; k < n; ++k) { // rows p and q
                    const double pk = a[p * n + k], qk = a[q * n + k];
                    a[p * n + k] = c * pk - s * qk;
                    a[q * n + k] = s * pk + c * qk;
                }
                for (size_t k = 0; k < n; ++k) {
                    const double kp = v[k * n + p], kq = v[k * n + q];
                    v[k * n + p] = c * kp - s * kq;
                    v[k * n + q] = s * kp + c * kq;
                }
            }
        }
    }
}

struct StartModel {
    std::vector<double> impulses;   // the least-norm impulses, one per row in patch order
    std::vector<double> velocities; // each row's velocity once they are applied
    std::vector<double> desired;
};

// The island's system as the plain model forms it: A = J M^-1 J^T and c = desired - J v, n rows.
struct StartPlainSystem {
    size_t n = 0;
    std::vector<double> a, c;
};

// The plain system of the island: bodies as the test set them up (before the solve), rows from the patches.
StartPlainSystem startPlainSystem(const TestBodies& bodies, const std::vector<StartPatch>& patches) {
    struct Row {
        double j[2][6]; // per body: linear, angular
        int body[2];
        double desired;
    };
    std::vector<Row> rows;
    for (const StartPatch& patch : patches) {
        for (size_t c = 0; c < patch.arms0.size(); ++c) {
            Row row{};
            row.body[0] = patch.body0;
            row.body[1] = patch.body1;
            const Vector3 a0 = testCross(patch.arms0[c], patch.normal);
            const Vector3 a1 = testCross(patch.arms1[c], patch.normal);
            const double sign[2] = {1.0, -1.0};
            const Vector3* angular[2] = {&a0, &a1};
            for (int b = 0; b < 2; ++b) {
                row.j[b][0] = sign[b] * patch.normal.x;
                row.j[b][1] = sign[b] * patch.normal.y;
                row.j[b][2] = sign[b] * patch.normal.z;
                row.j[b][3] = sign[b] * angular[b]->x;
                row.j[b][4] = sign[b] * angular[b]->y;
                row.j[b][5] = sign[b] * angular[b]->z;
            }
            rows.push_back(row);
        }
    }
    const size_t n = rows.size();
    // M^-1 J^T of a row: the velocity change of each body per unit impulse.
    auto response = [&](const Row& row, int b, double out[6]) {
        const SolverBody& body = bodies.records[row.body[b]];
        for (int k = 0; k < 3; ++k) {
            out[k] = double(body.inverseMass) * row.j[b][k];
            out[3 + k] = 0.0;
            for (int l = 0; l < 3; ++l) {
                out[3 + k] += double(body.inverseInertiaWorld.m[k * 3 + l]) * row.j[b][3 + l];
            }
        }
    };
    std::vector<double> a(n * n, 0.0), c(n, 0.0);
    for (size_t i = 0; i < n; ++i) {
        for (int bi = 0; bi < 2; ++bi) {
            if (rows[i].body[bi] < 0) {
                continue;
            }
            double r[6];
            response(rows[i], bi, r);
            for (size_t k = 0; k < n; ++k) {
                for (int bk = 0; bk < 2; ++bk) {
                    if (rows[k].body[bk] == rows[i].body[bi]) {
                        for (int e = 0; e < 6; ++e) {
                            a[k * n + i] += rows[k].j[bk][e] * r[e];
                        }
                    }
                }
            }
            const SolverBody& body = bodies.records[rows[i].body[bi]];
            const double v[6] = {body.linearVelocity.x,  body.linearVelocity.y,  body.linearVelocity.z,
                                 body.angularVelocity.x, body.angularVelocity.y, body.angularVelocity.z};
            for (int e = 0; e < 6; ++e) {
                c[i] -= rows[i].j[bi][e] * v[e];
            }
        }
    }
    return StartPlainSystem{n, std::move(a), std::move(c)};
}

// The least-norm least-squares impulses of the rows marked in taking (the others 0), their system scaled to
// a unit diagonal; the pseudo-inverse keeps the eigenvalues above a relative threshold.
std::vector<double> startPlainLeastNorm(const StartPlainSystem& system, const std::vector<bool>& taking) {
    std::vector<size_t> index;
    for (size_t i = 0; i < system.n; ++i) {
        if (taking[i]) {
            index.push_back(i);
        }
    }
    const size_t n = index.size();
    std::vector<double> d(n), s(n * n), b(n);
    for (size_t i = 0; i < n; ++i) {
        d[i] = 1.0 / std::sqrt(system.a[index[i] * system.n + index[i]]);
    }
    for (size_t i = 0; i < n; ++i) {
        b[i] = system.c[index[i]] * d[i];
        for (size_t k = 0; k < n; ++k) {
            s[i * n + k] = system.a[index[i] * system.n + index[k]] * d[i] * d[k];
        }
    }
    std::vector<double> vectors;
    startJacobiEigen(s, vectors, n);
    double largest = 0.0;
    for (size_t i = 0; i < n; ++i) {
        largest = std::max(largest, std::fabs(s[i * n + i]));
    }
    std::vector<double> solved(n, 0.0);
    for (size_t e = 0; e < n; ++e) {
        const double lambda = s[e * n + e];
        if (std::fabs(lambda) <= 1e-9 * largest) {
            continue;
        }
        double projection = 0.0;
        for (size_t i = 0; i < n; ++i) {
            projection += vectors[i * n + e] * b[i];
        }
        for (size_t i = 0; i < n; ++i) {
            solved[i] += vectors[i * n + e] * projection / lambda;
        }
    }
    std::vector<double> impulses(system.n, 0.0);
    for (size_t i = 0; i < n; ++i) {
        impulses[index[i]] = solved[i] * d[i];
    }
    return impulses;
}

// The plain model of the island with every row pressing: the least-norm impulses and the rows' velocities.
StartModel startPlainModel(const TestBodies& bodies, const std::vector<StartPatch>& patches) {
    const StartPlainSystem system = startPlainSystem(bodies, patches);
    const size_t n = system.n;
    const std::vector<double>& a = system.a;
    const std::vector<double>& c = system.c;
    StartModel model;
    model.impulses = startPlainLeastNorm(system, std::vector<bool>(n, true));
    model.velocities.assign(n, 0.0);
    model.desired.assign(n, 0.0);
    for (size_t i = 0; i < n; ++i) {
        double sum = -c[i];
        for (size_t k = 0; k < n; ++k) {
            sum += a[i * n + k] * model.impulses[k];
        }
        model.velocities[i] = sum;
    }
    return model;
}

// A unit box's four bottom corners' arms, rotated by angle about z.
std::vector<Vector3> startCornerArms(float cx, float halfX, float angle = 0.0f) {
    std::vector<Vector3> arms;
    const float corners[4][2] = {{-1, -1}, {-1, 1}, {1, 1}, {1, -1}};
    for (const auto& corner : corners) {
        const float x = cx + halfX * corner[0], y = -0.5f, z = 0.5f * corner[1];
        arms.push_back(
            Vector3{x * std::cos(angle) - y * std::sin(angle), x * std::sin(angle) + y * std::cos(angle), z});
    }
    return arms;
}

struct StartIsland {
    const char* name;
    TestBodies bodies;
    std::vector<StartPatch> patches;
};

std::vector<StartIsland> startIslands() {
    const float fall = 9.81f / 60.0f;
    const RefBody box{1.0f, {6, 0, 0, 0, 6, 0, 0, 0, 6}, {0.0f, -fall, 0.0f}, {}};
    const Vector3 up{0.0f, 1.0f, 0.0f};
    std::vector<StartIsland> islands(3);
    // A column of three boxes on the ground.
    islands[0].name = "a column";
    for (int i = 0; i < 3; ++i) {
        islands[0].bodies.add(box);
        std::vector<Vector3> below = startCornerArms(0.0f, 0.5f);
        for (Vector3& arm : below) {
            arm.y = 0.5f;
        }
        islands[0].patches.push_back(StartPatch{i, i - 1, up, startCornerArms(0.0f, 0.5f), below});
    }
    // A pyramid slice: two boxes side by side on the ground and one across both (at x 0, the two at -0.5
    // and 0.5); the upper box's patches cover half its face each.
    islands[1].name = "a pyramid slice";
    for (int i = 0; i < 3; ++i) {
        islands[1].bodies.add(box);
    }
    for (int i = 0; i < 2; ++i) {
        islands[1].patches.push_back(
            StartPatch{i, -1, up, startCornerArms(0.0f, 0.5f), startCornerArms(0.0f, 0.5f)});
        const float side = i == 0 ? -0.25f : 0.25f;
        std::vector<Vector3> below = startCornerArms(side - (i == 0 ? -0.5f : 0.5f), 0.25f);
        for (Vector3& arm : below) {
            arm.y = 0.5f;
        }
        islands[1].patches.push_back(StartPatch{2, i, up, startCornerArms(side, 0.25f), below});
    }
    // A box on a slope of 0.3 rad, falling straight down: its four corners on the tilted face.
    islands[2].name = "a box on a slope";
    islands[2].bodies.add(box);
    const float slope = 0.3f;
    const Vector3 normal{-std::sin(slope), std::cos(slope), 0.0f};
    islands[2].patches.push_back(
        StartPatch{0, -1, normal, startCornerArms(0.0f, 0.5f, slope), startCornerArms(0.0f, 0.5f, slope)});
    return islands;
}

TEST_F(ConstraintSolverTest, TheJointStartOfSmallIslandsGivesTheLeastNormImpulsesOfThePlainDenseModel) {
    for (StartIsland& island : startIslands()) {
        const StartModel model = startPlainModel(island.bodies, island.patches);
        TestRowStream stream;
        std::vector<ContactBlockHeader*> blocks;
        for (size_t p = 0; p < island.patches.size(); ++p) {
            const StartPatch& patch = island.patches[p];
            std::vector<RefRow> rows;
            for (size_t c = 0; c < patch.arms0.size(); ++c) {
                RefRow row{};
                row.axis[0] = patch.normal.x, row.axis[1] = patch.normal.y, row.axis[2] = patch.normal.z;
                row.arm0[0] = patch.arms0[c].x, row.arm0[1] = patch.arms0[c].y,
                row.arm0[2] = patch.arms0[c].z;
                row.arm1[0] = patch.arms1[c].x, row.arm1[1] = patch.arms1[c].y,
                row.arm1[2] = patch.arms1[c].z;
                rows.push_back(row);
            }
            blocks.push_back(writeTestContactBlock(stream, island.bodies.at(patch.body0),
                                                   island.bodies.at(patch.body1),
                                                   testBodyFlags(patch.body0, patch.body1), rows.data(),
                                                   uint32_t(rows.size()), 0, &m_patches[p % 4], 0.0f, 0.0f));
        }
        ASSERT_TRUE(solveContactStartingImpulses(island.bodies.records, island.bodies.count, stream.data(),
                                                 stream.bytes()))
            << island.name;
        size_t i = 0;
        double largest = 0.0;
        for (double impulse : model.impulses) {
            largest = std::max(largest, impulse);
        }
        for (size_t p = 0; p < blocks.size(); ++p) {
            auto* normals = reinterpret_cast<ContactBlockNormalRow*>(blocks[p] + 1);
            for (uint32_t c = 0; c < blocks[p]->normalCount; ++c, ++i) {
                ASSERT_GE(model.impulses[i], 0.0) << island.name << ": the model's rows all press";
                EXPECT_NEAR(normals[c].accumulatedImpulse, model.impulses[i], 1e-4 * largest)
                    << island.name << ", patch " << p << ", corner " << c;
                EXPECT_NEAR(model.velocities[i], 0.0, 1e-9) << island.name << ": the model holds the row";
                // The bodies' velocities after the solve, along the row, as the test reads them.
                const StartPatch& patch = island.patches[p];
                const Vector3 a0 = testCross(patch.arms0[c], patch.normal);
                const Vector3 a1 = testCross(patch.arms1[c], patch.normal);
                const SolverBody& b0 = *island.bodies.at(patch.body0);
                const SolverBody& b1 = *island.bodies.at(patch.body1);
                const float along = patch.normal.dot(b0.linearVelocity) + a0.dot(b0.angularVelocity) -
                                    (patch.normal.dot(b1.linearVelocity) + a1.dot(b1.angularVelocity));
                EXPECT_NEAR(along, 0.0f, 1e-5f) << island.name << ", patch " << p << ", corner " << c;
            }
        }
    }
}

// The plain model's rounds: rows whose impulse comes out below 0 (of them only those opening at the
// velocities the solve starts from, when there are any) are left out and the others solved again, at most
// kStartingImpulseRounds solves; the last one's impulses clamped at 0. The island's rows hold no impulse
// before the solve, so letting one go changes no velocity.
std::vector<double> startPlainRounds(const StartPlainSystem& system) {
    std::vector<bool> taking(system.n, true);
    std::vector<double> impulses = startPlainLeastNorm(system, taking);
    for (uint32_t round = 1; round < kStartingImpulseRounds; ++round) {
        auto pulls = [&](size_t i) { return taking[i] && impulses[i] < 0.0; };
        bool anyOpening = false;
        for (size_t i = 0; i < system.n; ++i) {
            anyOpening = anyOpening || (pulls(i) && system.c[i] < 0.0);
        }
        bool any = false;
        for (size_t i = 0; i < system.n; ++i) {
            if (pulls(i) && (!anyOpening || system.c[i] < 0.0)) {
                taking[i] = false;
                any = true;
            }
        }
        if (!any) {
            break;
        }
        impulses = startPlainLeastNorm(system, taking);
    }
    for (double& impulse : impulses) {
        impulse = std::max(impulse, 0.0);
    }
    return impulses;
}

TEST_F(ConstraintSolverTest, RowsLetGoOfLeaveTheOthersTheLeastNormImpulsesOfThePlainModelsRounds) {
    // A box falling onto the ground while it turns about z, so that its two corners at +x rise and the two
    // at -x sink faster than it falls; then the same box on a second one, the lower one turning as well.
    const float fall = 9.81f / 60.0f;
    struct Case {
        const char* name;
        int boxes;
        float spin[2];
    };
    const Case cases[] = {{"one turning box", 1, {1.0f, 0.0f}},
                          {"a turning box on another", 2, {-0.4f, 2.0f}}};
    for (const Case& setUp : cases) {
        TestBodies bodies;
        std::vector<StartPatch> patches;
        for (int i = 0; i < setUp.boxes; ++i) {
            bodies.add(
                RefBody{1.0f, {6, 0, 0, 0, 6, 0, 0, 0, 6}, {0.0f, -fall, 0.0f}, {0.0f, 0.0f, setUp.spin[i]}});
            std::vector<Vector3> below = startCornerArms(0.0f, 0.5f);
            if (i > 0) {
                for (Vector3& arm : below) {
                    arm.y = 0.5f;
                }
            }
            patches.push_back(StartPatch{i, i - 1, {0.0f, 1.0f, 0.0f}, startCornerArms(0.0f, 0.5f), below});
        }
        const StartPlainSystem system = startPlainSystem(bodies, patches);
        const std::vector<double> expected = startPlainRounds(system);
        TestRowStream stream;
        std::vector<ContactBlockHeader*> blocks;
        for (size_t p = 0; p < patches.size(); ++p) {
            std::vector<RefRow> rows;
            for (size_t c = 0; c < patches[p].arms0.size(); ++c) {
                RefRow row{};
                row.axis[1] = 1.0;
                row.arm0[0] = patches[p].arms0[c].x, row.arm0[1] = patches[p].arms0[c].y,
                row.arm0[2] = patches[p].arms0[c].z;
                row.arm1[0] = patches[p].arms1[c].x, row.arm1[1] = patches[p].arms1[c].y,
                row.arm1[2] = patches[p].arms1[c].z;
                rows.push_back(row);
            }
            blocks.push_back(
                writeTestContactBlock(stream, bodies.at(patches[p].body0), bodies.at(patches[p].body1),
                                      testBodyFlags(patches[p].body0, patches[p].body1), rows.data(),
                                      uint32_t(rows.size()), 0, &m_patches[p], 0.0f, 0.0f));
        }
        ASSERT_TRUE(solveContactStartingImpulses(bodies.records, bodies.count, stream.data(), stream.bytes()))
            << setUp.name;
        double largest = 0.0;
        size_t letGo = 0;
        for (double impulse : expected) {
            largest = std::max(largest, impulse);
            letGo += impulse == 0.0 ? 1 : 0;
        }
        ASSERT_GT(letGo, 0u) << setUp.name << ": the model lets rows go";
        size_t i = 0;
        for (size_t p = 0; p < blocks.size(); ++p) {
            const auto* normals = reinterpret_cast<const ContactBlockNormalRow*>(blocks[p] + 1);
            for (uint32_t c = 0; c < blocks[p]->normalCount; ++c, ++i) {
                EXPECT_NEAR(normals[c].accumulatedImpulse, expected[i], 1e-4 * largest)
                    << setUp.name << ", patch " << p << ", corner " << c;
            }
        }
    }
}

// A ball on a terrain touches up to six faces near one point: rows whose normals differ by a small tilt bear
// only three independent loads, and once the rows that pull are let go of, the later solves are nearly
// singular. Over 20,000 such contacts (random tilts from 0.002 to 0.2, contact points, velocities, biases and
// stored impulses) every impulse stays finite and within 10,000 times the momentum of the ball's speed and
// wanted speeds (solving every round from zero gives at most about 5,100; later rounds allowed below the
// first one's floor divided rounding noise by rounding noise and went past 51,000, in a terrain scene to
// infinity).
TEST_F(ConstraintSolverTest, ABallTouchingNearlyParallelFacesGetsBoundedImpulsesInEveryRound) {
    std::mt19937 random(20270102);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    int solved = 0;
    for (int trial = 0; trial < 20000; ++trial) {
        const float tilt = 0.2f * std::pow(10.0f, 2.0f * unit(random) - 1.0f); // 0.002 to 0.2
        const Vector3 velocity{unit(random), -0.1f - std::fabs(unit(random)), unit(random)};
        TestBodies bodies;
        bodies.add(RefBody{1.0f,
                           {10, 0, 0, 0, 10, 0, 0, 0, 10},
                           {velocity.x, velocity.y, velocity.z},
                           {unit(random), unit(random), unit(random)}});
        const int faces = 3 + trial % 4;
        TestRowStream stream;
        std::vector<ContactBlockHeader*> blocks;
        for (int k = 0; k < faces; ++k) {
            const float x = tilt * unit(random), z = tilt * unit(random);
            const float length = 1.0f / std::sqrt(x * x + 1.0f + z * z);
            RefRow row{};
            row.bias = 0.2f * std::fabs(unit(random));
            row.target = 0.05f * unit(random);
            row.axis[0] = x * length, row.axis[1] = length, row.axis[2] = z * length;
            for (int i = 0; i < 3; ++i) {
                row.arm0[i] = -0.5f * row.axis[i] + 0.01f * unit(random);
                row.arm1[i] = row.arm0[i];
            }
            blocks.push_back(writeTestContactBlock(stream, bodies.at(0), bodies.at(-1), testBodyFlags(0, -1),
                                                   &row, 1, 0, &m_patches[k % 4], 0.0f, 0.0f));
            reinterpret_cast<ContactBlockNormalRow*>(blocks.back() + 1)->accumulatedImpulse =
                trial % 3 == 0 ? 0.0f : 0.2f * std::fabs(unit(random));
        }
        const float speed =
            std::sqrt(velocity.x * velocity.x + velocity.y * velocity.y + velocity.z * velocity.z);
        if (!solveContactStartingImpulses(bodies.records, bodies.count, stream.data(), stream.bytes())) {
            continue;
        }
        ++solved;
        for (size_t p = 0; p < blocks.size(); ++p) {
            const auto* normal = reinterpret_cast<const ContactBlockNormalRow*>(blocks[p] + 1);
            ASSERT_TRUE(std::isfinite(normal->accumulatedImpulse)) << "trial " << trial << ", row " << p;
            ASSERT_LE(normal->accumulatedImpulse, 1e4f * (speed + 0.25f))
                << "trial " << trial << ", row " << p;
        }
    }
    EXPECT_GT(solved, 1000);
}

// The Lanczos solve's gradient, read from its small tridiagonal matrix, against the gradient S (c - S y) of
// the answer it left computed directly, after every number of steps it may take: dense symmetric positive
// semi-definite systems S = B B^T of full and deficient rank (the joint start's systems have null spaces of
// more than half their rows), with right sides in the range of S and outside it.
struct LanczosCase {
    uint32_t n, rank;
    bool consistent;
};

class LanczosDenseSystem {
public:
    LanczosDenseSystem(const LanczosCase& shape, std::mt19937& random) : n(shape.n), s(n * n, 0.0), c(n) {
        std::uniform_real_distribution<double> unit(-1.0, 1.0);
        std::vector<double> b(n * shape.rank);
        for (double& entry : b) {
            entry = unit(random);
        }
        for (uint32_t i = 0; i < n; ++i) {
            for (uint32_t j = 0; j < n; ++j) {
                for (uint32_t k = 0; k < shape.rank; ++k) {
                    s[i * n + j] += b[i * shape.rank + k] * b[j * shape.rank + k];
                }
            }
        }
        std::vector<double> x(n);
        for (double& entry : x) {
            entry = unit(random);
        }
        c = shape.consistent ? product(x) : x;
    }
    std::vector<double> product(const std::vector<double>& x) const {
        std::vector<double> out(n, 0.0);
        for (uint32_t i = 0; i < n; ++i) {
            for (uint32_t j = 0; j < n; ++j) {
                out[i] += s[i * n + j] * x[j];
            }
        }
        return out;
    }
    double squaredGradient(const std::vector<double>& y) const {
        std::vector<double> residual = product(y);
        for (uint32_t i = 0; i < n; ++i) {
            residual[i] = c[i] - residual[i];
        }
        double sum = 0.0;
        for (double entry : product(residual)) {
            sum += entry * entry;
        }
        return sum;
    }

    uint32_t n;
    std::vector<double> s; // row-major
    std::vector<double> c;
};

TEST(LanczosLeastSquaresTest, TheGradientItReadsIsTheGradientOfTheAnswerItLeavesAfterEveryStep) {
    std::mt19937 random(20270102);
    const LanczosCase cases[] = {
        {12, 12, false}, {12, 7, true}, {12, 7, false}, {60, 27, true}, {60, 27, false}};
    for (const LanczosCase& shape : cases) {
        const LanczosDenseSystem system(shape, random);
        const std::vector<double> start = system.product(system.c);
        double gamma = 0.0;
        for (double entry : start) {
            gamma += entry * entry;
        }
        ASSERT_GT(gamma, 0.0);
        for (uint32_t steps = 1; steps <= kStartingImpulseMostSteps; ++steps) {
            std::vector<double> y(shape.n, 0.0);
            std::vector<double> scratch(5 * shape.n);
            std::copy(start.begin(), start.end(), scratch.begin());
            double* at = scratch.data();
            const LanczosVectors vectors{at, at + shape.n, at + 2 * shape.n, at + 3 * shape.n,
                                         at + 4 * shape.n};
            const LanczosOutcome outcome = lanczosLeastSquares(
                [&](const double* in, double* out) {
                    double dot = 0.0;
                    for (uint32_t i = 0; i < shape.n; ++i) {
                        out[i] = 0.0;
                        for (uint32_t j = 0; j < shape.n; ++j) {
                            out[i] += system.s[i * shape.n + j] * in[j];
                        }
                        dot += in[i] * out[i];
                    }
                    return dot;
                },
                shape.n, gamma, 0.0, steps, kStartingImpulsePivotFloor, y.data(), vectors);
            const double direct = system.squaredGradient(y);
            EXPECT_LE(outcome.products, steps + 1);
            EXPECT_NEAR(outcome.reached, direct, 1e-6 * direct + 1e-13 * gamma)
                << shape.n << " rows of rank " << shape.rank << (shape.consistent ? ", in range" : "") << ", "
                << steps << " steps (" << outcome.products << " products): read " << outcome.reached / gamma
                << ", direct " << direct / gamma << " of the start";
        }
    }
}

// Two compact blocks on four separate bodies (a box on a box, twice) with unequal row counts, sliding so that
// friction reaches its limit, and rows near enough to their wanted velocities that no joint start runs: the
// passes solve them in one stream to the same bits as in a stream each.
struct SeparateStack {
    RefBody upper, lower;
    uint32_t normals, frictions;
    int patch;
};

ContactBlockHeader* writeSeparateStack(TestRowStream& stream, TestBodies& bodies, int first,
                                       const SeparateStack& stack, const int* patches) {
    std::vector<RefRow> rows;
    const float corners[4][2] = {{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}};
    for (uint32_t i = 0; i < stack.normals; ++i) {
        rows.push_back(RefRow{{0, 1, 0},
                              {corners[i][0], -0.5f, corners[i][1]},
                              {corners[i][0], 0.5f, corners[i][1]},
                              0.002f,
                              0.0f,
                              0.0f,
                              kUnbounded});
    }
    for (uint32_t i = 0; i < stack.frictions; ++i) {
        const float* corner = corners[i % 4];
        rows.push_back(RefRow{{i % 2 == 0 ? 1.0f : 0.0f, 0, i % 2 == 0 ? 0.0f : 1.0f},
                              {corner[0], -0.5f, corner[1]},
                              {corner[0], 0.5f, corner[1]},
                              0.0f,
                              0.0f,
                              0.0f,
                              kUnbounded});
    }
    return writeTestContactBlock(stream, bodies.at(first), bodies.at(first + 1),
                                 testBodyFlags(first, first + 1), rows.data(), stack.normals, stack.frictions,
                                 &patches[stack.patch], 0.6f, 0.5f);
}

TEST_F(ConstraintSolverTest, TwoBlocksOnSeparateBodiesSolveToTheSameBitsInOneStreamAsInOneEach) {
    const SeparateStack stacks[2] = {
        {{1.0f, {6, 0, 0, 0, 6, 0, 0, 0, 6}, {0.4f, -0.004f, 0.1f}, {0.002f, 0.0f, -0.001f}},
         {0.5f, {3, 0, 0, 0, 3, 0, 0, 0, 3}, {0.0f, 0.001f, 0.0f}, {}},
         4,
         2,
         0},
        {{2.0f, {12, 0, 0, 0, 12, 0, 0, 0, 12}, {-0.3f, -0.005f, 0.2f}, {0.0f, 0.03f, 0.0f}},
         {1.0f, {6, 0, 0, 0, 6, 0, 0, 0, 6}, {0.05f, -0.001f, 0.0f}, {}},
         2,
         4,
         1}};
    TestBodies together;
    TestRowStream both;
    std::vector<ContactBlockHeader*> joined;
    for (int k = 0; k < 2; ++k) {
        together.add(stacks[k].upper);
        together.add(stacks[k].lower);
    }
    for (int k = 0; k < 2; ++k) {
        joined.push_back(writeSeparateStack(both, together, 2 * k, stacks[k], m_patches));
    }
    ASSERT_FALSE(solveContactStartingImpulses(together.records, together.count, both.data(), both.bytes()))
        << "the rows need no joint start";
    solve(6, together, both);
    for (int k = 0; k < 2; ++k) {
        TestBodies alone;
        alone.add(stacks[k].upper);
        alone.add(stacks[k].lower);
        TestRowStream own;
        ContactBlockHeader* header = writeSeparateStack(own, alone, 0, stacks[k], m_patches);
        solve(6, alone, own);
        for (int b = 0; b < 2; ++b) {
            const SolverBody& x = together.records[2 * k + b];
            const SolverBody& y = alone.records[b];
            for (int i = 0; i < 3; ++i) {
                EXPECT_EQ((&x.linearVelocity.x)[i], (&y.linearVelocity.x)[i])
                    << "stack " << k << ", body " << b;
                EXPECT_EQ((&x.angularVelocity.x)[i], (&y.angularVelocity.x)[i])
                    << "stack " << k << ", body " << b;
                EXPECT_EQ((&x.savedLinearVelocity.x)[i], (&y.savedLinearVelocity.x)[i]) << "stack " << k;
                EXPECT_EQ((&x.savedAngularVelocity.x)[i], (&y.savedAngularVelocity.x)[i]) << "stack " << k;
            }
        }
        const auto* mine = reinterpret_cast<const ContactBlockNormalRow*>(joined[k] + 1);
        const auto* theirs = reinterpret_cast<const ContactBlockNormalRow*>(header + 1);
        for (uint32_t i = 0; i < header->normalCount; ++i) {
            EXPECT_EQ(mine[i].accumulatedImpulse, theirs[i].accumulatedImpulse)
                << "stack " << k << ", row " << i;
            EXPECT_GT(theirs[i].accumulatedImpulse, 0.0f) << "stack " << k << ": the row presses";
        }
        const auto* mineFriction =
            reinterpret_cast<const ContactBlockFrictionRow*>(mine + header->normalCount);
        const auto* theirFriction =
            reinterpret_cast<const ContactBlockFrictionRow*>(theirs + header->normalCount);
        bool limited = false;
        for (uint32_t i = 0; i < header->frictionCount; ++i) {
            EXPECT_EQ(mineFriction[i].accumulatedImpulse, theirFriction[i].accumulatedImpulse)
                << "stack " << k << ", friction row " << i;
            limited = limited || theirFriction[i].limitReached != 0;
        }
        EXPECT_TRUE(limited) << "stack " << k << ": friction reaches its limit";
    }
}

// ---- driver edge cases ----

// One body falling onto its centre of mass through one row with no arm: the row stops it exactly.
struct FallingBody {
    TestBodies bodies;
    TestRowStream stream;
    explicit FallingBody(float speed) {
        bodies.add(RefBody{0.5f, {6, 0, 0, 0, 6, 0, 0, 0, 6}, {0.0f, -speed, 0.0f}, {}});
    }
    GenericRow* addNormalRow(const void* patch, float storedImpulse = 0.0f) {
        GenericRow* row = stream.append<GenericRow>();
        writeTestNormalRow(*row, bodies.at(0), bodies.at(-1), testBodyFlags(0, -1),
                           RefRow{{0, 1, 0}, {}, {}, 0.0f, 0.0f, 0.0f, kUnbounded}, 0, patch, nullptr);
        row->word(kRowAccumulatedImpulse) = storedImpulse;
        return row;
    }
};

TEST_F(ConstraintSolverTest, PassCountsZeroAndOneBothRunOnePassWithFrictionThenTheFinish) {
    const RefRow friction = {{1, 0, 0}, {0.2f, -0.5f, 0.1f}, {}, 0.0f, 0.0f, 0.0f, 0.0f};
    float results[2][4];
    for (uint32_t passes : {0u, 1u}) {
        FallingBody fall(1.0f);
        fall.bodies.records[0].linearVelocity.x = 0.5f;
        fall.addNormalRow(&m_patches[0]);
        GenericRow* row = fall.stream.append<GenericRow>();
        writeTestFrictionRow(*row, fall.bodies.at(0), fall.bodies.at(-1), testBodyFlags(0, -1), friction, 0,
                             &m_patches[0], 0.1f, 0.1f);
        solve(passes, fall.bodies, fall.stream);
        // The fall is stopped by an impulse of m v = 2; friction, run because the one pass is the last, takes
        // its dynamic share 0.1 x 2 (the body slides) in the pass and again in the finish.
        EXPECT_FLOAT_EQ(fall.stream.at<GenericRow>(0)->word(kRowUnbiasedImpulse), 2.0f) << passes;
        EXPECT_FLOAT_EQ(row->word(kRowAccumulatedImpulse), -0.2f) << passes;
        EXPECT_EQ(row->flags & kRowFlagIncomplete, 0) << passes;
        const SolverBody& body = fall.bodies.records[0];
        const float got[4] = {body.linearVelocity.x, body.linearVelocity.y, body.angularVelocity.z,
                              body.savedLinearVelocity.x};
        std::memcpy(results[passes], got, sizeof(got));
    }
    EXPECT_EQ(std::memcmp(results[0], results[1], sizeof(results[0])), 0);
}

TEST_F(ConstraintSolverTest, AFrictionBlockOfAPatchWithoutNormalImpulseIsSkippedButConsumed) {
    FallingBody fall(-3.0f); // moving away: its normal row carries no impulse
    fall.bodies.add(RefBody{0.5f, {6, 0, 0, 0, 6, 0, 0, 0, 6}, {0.0f, -4.0f, 0.0f}, {}});
    fall.addNormalRow(&m_patches[0]);
    const RefRow friction = {{1, 0, 0}, {0.0f, -0.5f, 0.0f}, {}, 0.0f, 0.0f, 0.0f, 0.0f};
    for (int i = 0; i < 2; ++i) {
        writeTestFrictionRow(*fall.stream.append<GenericRow>(), fall.bodies.at(0), fall.bodies.at(-1),
                             testBodyFlags(0, -1), friction, uint8_t(1 - i), &m_patches[0], 0.5f, 0.5f);
    }
    GenericRow* second = fall.stream.append<GenericRow>();
    writeTestNormalRow(*second, fall.bodies.at(1), fall.bodies.at(-1), testBodyFlags(0, -1),
                       RefRow{{0, 1, 0}, {}, {}, 0.0f, 0.0f, 0.0f, kUnbounded}, 0, &m_patches[1], nullptr);
    solve(4, fall.bodies, fall.stream);

    for (int i = 1; i <= 2; ++i) {
        const GenericRow& row = *fall.stream.at<GenericRow>(i * sizeof(GenericRow));
        EXPECT_NE(row.flags & kRowFlagIncomplete, 0) << i;
        EXPECT_EQ(row.word(kRowAccumulatedImpulse), 0.0f) << i;
    }
    EXPECT_EQ(fall.bodies.records[0].linearVelocity.y, 3.0f);
    // The block after the skipped one was found and solved: m v = 2 x 4 stops the second body.
    EXPECT_EQ(fall.bodies.records[1].linearVelocity.y, 0.0f);
    EXPECT_FLOAT_EQ(second->word(kRowUnbiasedImpulse), 8.0f);
}

TEST_F(ConstraintSolverTest, AStoredImpulseIsAppliedFirstAndANormalImpulseNeverGoesBelowZero) {
    // A body leaving at 2 whose writer stored an impulse of 0.3: the solve applies it first (2 + 0.3 x 0.5)
    // and the first pass takes exactly 0.3 away again, so the body leaves at 2.
    for (bool compact : {false, true}) {
        FallingBody leave(-2.0f);
        float* accumulated = nullptr;
        if (compact) {
            const RefRow rows[1] = {{{0, 1, 0}, {}, {}, 0.0f, 0.0f, 0.0f, 0.0f}};
            writeTestContactBlock(leave.stream, leave.bodies.at(0), leave.bodies.at(-1), testBodyFlags(0, -1),
                                  rows, 1, 0, &m_patches[0], 0.5f, 0.5f);
            auto* row = leave.stream.at<ContactBlockNormalRow>(sizeof(ContactBlockHeader));
            row->accumulatedImpulse = 0.3f;
            accumulated = &row->accumulatedImpulse;
        } else {
            accumulated = &leave.addNormalRow(&m_patches[0], 0.3f)->word(kRowAccumulatedImpulse);
        }
        solve(5, leave.bodies, leave.stream);
        EXPECT_EQ(*accumulated, 0.0f) << compact;
        EXPECT_FLOAT_EQ(leave.bodies.records[0].linearVelocity.y, 2.0f) << compact;
    }
}

TEST_F(ConstraintSolverTest, ARestingContactStartedFromItsLastImpulseKeepsItAndTheBodyAtRest) {
    // A body of mass 2 after gravity's step (falling at g dt) on a contact that kept m g dt from the last
    // step: applied first, it stops the body, and no pass needs to add anything.
    const float impulse = 2.0f * 9.81f / 60.0f;
    for (bool compact : {false, true}) {
        FallingBody fall(9.81f / 60.0f);
        float* accumulated = nullptr;
        if (compact) {
            const RefRow rows[1] = {{{0, 1, 0}, {}, {}, 0.0f, 0.0f, 0.0f, 0.0f}};
            writeTestContactBlock(fall.stream, fall.bodies.at(0), fall.bodies.at(-1), testBodyFlags(0, -1),
                                  rows, 1, 0, &m_patches[0], 0.5f, 0.5f);
            auto* row = fall.stream.at<ContactBlockNormalRow>(sizeof(ContactBlockHeader));
            row->accumulatedImpulse = impulse;
            accumulated = &row->accumulatedImpulse;
        } else {
            accumulated = &fall.addNormalRow(&m_patches[0], impulse)->word(kRowAccumulatedImpulse);
        }
        solve(3, fall.bodies, fall.stream);
        EXPECT_FLOAT_EQ(*accumulated, impulse) << compact;
        EXPECT_NEAR(fall.bodies.records[0].linearVelocity.y, 0.0f, 1e-6f) << compact;
    }
}

TEST_F(ConstraintSolverTest, ACompactBlockWithoutFrictionRowsTakesItsHeaderAndNormalRowsOnly) {
    FallingBody fall(1.0f);
    fall.bodies.add(RefBody{0.5f, {6, 0, 0, 0, 6, 0, 0, 0, 6}, {0.0f, -4.0f, 0.0f}, {}});
    const RefRow rows[2] = {{{0, 1, 0}, {-0.5f, -0.5f, 0.0f}, {}, 0.0f, 0.0f, 0.0f, 0.0f},
                            {{0, 1, 0}, {0.5f, -0.5f, 0.0f}, {}, 0.0f, 0.0f, 0.0f, 0.0f}};
    writeTestContactBlock(fall.stream, fall.bodies.at(0), fall.bodies.at(-1), testBodyFlags(0, -1), rows, 2,
                          0, &m_patches[0], 0.5f, 0.5f);
    const uint32_t blockBytes = fall.stream.bytes();
    EXPECT_EQ(blockBytes, sizeof(ContactBlockHeader) + 2 * sizeof(ContactBlockNormalRow));
    GenericRow* next = fall.stream.append<GenericRow>();
    writeTestNormalRow(*next, fall.bodies.at(1), fall.bodies.at(-1), testBodyFlags(0, -1),
                       RefRow{{0, 1, 0}, {}, {}, 0.0f, 0.0f, 0.0f, kUnbounded}, 0, &m_patches[1], nullptr);

    SolverPassContext context{nullptr, 0.0f, 0.0f, 1, 1, 1, nullptr};
    EXPECT_EQ(kConstraintSolveHandlers[kRowContactBlock](fall.stream.data(), context), blockBytes);
    solve(3, fall.bodies, fall.stream);
    EXPECT_EQ(fall.bodies.records[1].linearVelocity.y, 0.0f);
    EXPECT_FLOAT_EQ(next->word(kRowUnbiasedImpulse), 8.0f);
}

// ---- contact force reports ----

TEST_F(ConstraintSolverTest, OnlyRowsWithFeedbackSumIntoTheReportOfAPairThatWantsOne) {
    // Two bodies resting on the ground on one centred row each, the first row of each pair with feedback.
    struct ReportCase {
        const char* name;
        float threshold0, threshold1;
        bool expectReport;
    };
    const ReportCase cases[] = {
        {"both thresholds set", 5.0f, 3.0f, true},
        {"one threshold set", kNoReportThreshold, 3.0f, true},
        {"no threshold", kNoReportThreshold, kNoReportThreshold, false},
    };
    for (const ReportCase& c : cases) {
        TestBodies bodies;
        bodies.add(RefBody{0.5f, {6, 0, 0, 0, 6, 0, 0, 0, 6}, {0.0f, -1.0f, 0.0f}, {}});
        bodies.add(RefBody{0.5f, {6, 0, 0, 0, 6, 0, 0, 0, 6}, {0.0f, 1.0f, 0.0f}, {}});
        bodies.records[0].reportThreshold = c.threshold0;
        bodies.records[1].reportThreshold = c.threshold1;
        TestRowStream stream;
        RecordingFeedback feedback;
        // Body 0 on body 1 (closing at 2): the first row has feedback, the second none.
        const RefRow centre = {{0, 1, 0}, {}, {}, 0.0f, 0.0f, 0.0f, kUnbounded};
        writeTestNormalRow(*stream.append<GenericRow>(), bodies.at(0), bodies.at(1), testBodyFlags(0, 1),
                           centre, 1, &m_patches[0], &feedback);
        writeTestNormalRow(*stream.append<GenericRow>(), bodies.at(0), bodies.at(1), testBodyFlags(0, 1),
                           centre, 0, &m_patches[0], nullptr);
        ContactForceReportList reports;
        m_solver->solve(0.0f, 1, bodies.records, bodies.count, stream.data(), stream.bytes(), &reports);

        EXPECT_EQ(feedback.received, 1) << c.name;
        EXPECT_EQ(reports.count, 0u) << c.name;
        EXPECT_EQ(reports.empty == 0, c.expectReport) << c.name;
        if (c.expectReport) {
            // Effective mass 1 (two bodies of mass 2): stopping the closing speed 2 takes an impulse of 2,
            // which the joint start shares equally between the two equal rows; only the first one's half
            // is reported.
            EXPECT_FLOAT_EQ(reports.pending.totalImpulse, stream.at<GenericRow>(0)->word(kRowUnbiasedImpulse))
                << c.name;
            EXPECT_FLOAT_EQ(stream.at<GenericRow>(sizeof(GenericRow))->word(kRowUnbiasedImpulse), 1.0f)
                << c.name;
            EXPECT_FLOAT_EQ(reports.pending.totalImpulse, 1.0f) << c.name;
            EXPECT_EQ(reports.pending.owner0, bodies.records[0].owner) << c.name;
            EXPECT_EQ(reports.pending.threshold, std::min(c.threshold0, c.threshold1)) << c.name;
        }
        reports.release();
    }
}

TEST_F(ConstraintSolverTest, OnlyPointFrictionRowsWithFeedbackSumTheirNormalImpulseIntoTheReport) {
    // Two point rows at two corners of a body falling at 1 onto the ground, only the second with feedback.
    TestBodies bodies;
    bodies.add(RefBody{0.5f, {6, 0, 0, 0, 6, 0, 0, 0, 6}, {0.0f, -1.0f, 0.0f}, {}});
    bodies.records[0].reportThreshold = 2.0f;
    TestRowStream stream;
    RecordingFeedback feedback;
    GenericRow* rows[2];
    for (int i = 0; i < 2; ++i) {
        GenericRow& row = *stream.append<GenericRow>();
        rows[i] = &row;
        row.type = kRowPointFriction;
        row.rowsFollowing = uint8_t(1 - i);
        row.flags = testBodyFlags(0, -1);
        row.body0 = bodies.at(0);
        row.body1 = bodies.at(-1);
        row.feedback = i == 1 ? &feedback : nullptr;
        const float arm[3] = {i == 0 ? -0.5f : 0.5f, -0.5f, 0.0f};
        row.setVector(kRowArm0, testVec(arm));
        row.setFrame(Quaternion{0.0f, 0.0f, 0.70710678f, 0.70710678f}); // normal +y
        row.word(kRowMaxImpulse) = kUnbounded;
    }
    solve(3, bodies, stream);

    EXPECT_EQ(feedback.received, 1);
    ASSERT_EQ(m_reports.empty, 0);
    EXPECT_GT(rows[0]->word(kRowNormalImpulse), 0.1f);
    EXPECT_GT(rows[1]->word(kRowNormalImpulse), 0.1f);
    EXPECT_FLOAT_EQ(m_reports.pending.totalImpulse, rows[1]->word(kRowNormalImpulse));
    EXPECT_EQ(m_reports.pending.threshold, 2.0f);
}

TEST_F(ConstraintSolverTest, ConsecutiveBlocksOfOnePairMergeAndADifferentPairAppendsThePendingOne) {
    TestBodies bodies;
    for (int i = 0; i < 3; ++i) {
        bodies.add(RefBody{0.5f, {6, 0, 0, 0, 6, 0, 0, 0, 6}, {0.0f, -1.0f - float(i), 0.0f}, {}});
        bodies.records[i].reportThreshold = 1.0f;
    }
    TestRowStream stream;
    RecordingFeedback feedback;
    const RefRow centre = {{0, 1, 0}, {}, {}, 0.0f, 0.0f, 0.0f, kUnbounded};
    // Body 0 on the ground in a generic block and in a compact block (two patches), then body 1.
    writeTestNormalRow(*stream.append<GenericRow>(), bodies.at(0), bodies.at(-1), testBodyFlags(0, -1),
                       centre, 0, &m_patches[0], &feedback);
    writeTestContactBlock(stream, bodies.at(0), bodies.at(-1), testBodyFlags(0, -1), &centre, 1, 0,
                          &m_patches[1], 0.0f, 0.0f);
    writeTestNormalRow(*stream.append<GenericRow>(), bodies.at(1), bodies.at(-1), testBodyFlags(0, -1),
                       centre, 0, &m_patches[2], &feedback);
    solve(2, bodies, stream);

    // Body 0 (speed 1, mass 2) takes 2 in the first block and nothing more in the second.
    ASSERT_EQ(m_reports.count, 1u);
    EXPECT_EQ(m_reports.data[0].owner0, bodies.records[0].owner);
    EXPECT_EQ(m_reports.data[0].owner1, bodies.staticRecord.owner);
    EXPECT_FLOAT_EQ(m_reports.data[0].totalImpulse, 2.0f);
    EXPECT_EQ(m_reports.data[0].threshold, 1.0f);
    EXPECT_EQ(m_reports.pending.owner0, bodies.records[1].owner);
    EXPECT_FLOAT_EQ(m_reports.pending.totalImpulse, 4.0f);
}

TEST_F(ConstraintSolverTest, TheReportListGrowsToTwiceItsCapacityPlusOneKeepingItsEntries) {
    SolverBody bodies[6];
    for (int i = 0; i < 6; ++i) {
        resetStaticSolverBody(bodies[i]);
        bodies[i].owner = &bodies[i];
        bodies[i].reportThreshold = float(i);
    }
    const uint32_t capacities[6] = {0, 1, 3, 3, 7, 7};
    for (uint32_t i = 0; i < 6; ++i) {
        m_reports.add(bodies[i], bodies[(i + 1) % 6], float(i + 1));
        EXPECT_EQ(m_reports.count, i) << i;
        EXPECT_EQ(m_reports.capacity, capacities[i]) << i;
    }
    for (uint32_t i = 0; i < m_reports.count; ++i) {
        EXPECT_EQ(m_reports.data[i].owner0, &bodies[i]);
        EXPECT_EQ(m_reports.data[i].totalImpulse, float(i + 1));
        EXPECT_EQ(m_reports.data[i].threshold, float(i));
    }
}

// ---- index permutation ----

TEST_F(ConstraintSolverTest, TheIndexPermutationIsTheIdentityAndShrinksOnlyBelowHalfItsCapacity) {
    struct Step {
        uint32_t n;
        uint32_t capacity;
    };
    const Step steps[] = {{5, 5}, {3, 5}, {2, 2}, {8, 8}, {4, 8}, {0, 0}};
    IndexPermutation permutation;
    for (const Step& step : steps) {
        EXPECT_EQ(permutation.resetIdentity(step.n), step.n);
        EXPECT_EQ(permutation.capacity, step.capacity) << step.n;
        for (uint32_t i = 0; i < step.n; ++i) {
            EXPECT_EQ(permutation.data[i], i);
        }
    }
    permutation.release();
}

} // namespace
} // namespace vireo::physicssdk
