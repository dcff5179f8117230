#pragma once
// The starting impulses of an island whose contact rows the kept impulses do not hold. Projected Gauss-Seidel
// passes carry a change only one body further along a chain of touching bodies per pass: a column of boxes
// set down at rest sinks by centimetres while its impulses build up from the bottom, and a column whose load
// changed (a box landed on it, a body's share of gravity changed) springs up or sinks the same way. When a
// contact normal row that takes part (it presses, or it closes faster than it may) is further than
// kStartingImpulseLeftSpeed from the velocity it wants after the kept impulses were applied, the island's
// contact normal rows are solved together, first all as pressing, then without those that would pull: the
// least-squares impulses of least norm over the Krylov space of the system scaled to a unit diagonal,
// started at its gradient (Lanczos, one product a step; in double precision and in stream order, so that
// the result depends on the rows alone). The impulses are clamped at 0 and become the
// rows' starting impulses; the solver's passes go on from there.

#include <cstdint>

namespace vireo::physicssdk {

struct SolverBody;

// The largest number of steps (one product of the system each) of one island's solve (fewer when the rows
// are fewer). In a ten-layer pyramid 20 steps leave the gradient below where 20 steps of conjugate gradients
// on the normal equations (40 products) left it, and the pyramid moves 0.6 mm in place of 2.6 mm while it
// settles.
inline constexpr uint32_t kStartingImpulseMostSteps = 20;
// A step whose pivot in the Lanczos matrix's factorisation is below this fraction of the system's norm is not
// taken: it would resolve a nearly null mode of nearly parallel rows and give impulses without bound.
inline constexpr double kStartingImpulsePivotFloor = 1e-3;
// The solve stops once the squared gradient of its least-squares problem falls below this fraction of its
// first value.
inline constexpr double kStartingImpulseTolerance = 1e-12;
// The most solves of one island: rows whose impulse comes out below 0 are let go of (their impulse set to 0;
// of them only those opening as the bodies move, when there are any) and the others solved again, starting
// from the last solve's impulses and stopping once the gradient is down to where the first solve's ended;
// the last solve's impulses are clamped at 0.
inline constexpr uint32_t kStartingImpulseRounds = 4;
// A row this near the velocity it wants (metres per second) is left to the passes: in a step of 1/50 s it
// moves its bodies at most 0.2 mm, which the passes and the next step's kept impulses take back. A settling
// pyramid's rows come within it after nine joint solves (a landing load is g dt, 0.2 m/s, away).
inline constexpr double kStartingImpulseLeftSpeed = 1e-2;

// Works on the stream after the rows' stored impulses were applied to the bodies' velocities: when the rows
// need it (above), every contact normal row takes the impulse of the joint solve (never below
// 0) and the bodies' velocities the change. bodies holds bodyCount records; rows naming another record (the
// shared static one) see it as immovable. Returns false, changing nothing, when the rows need no joint solve
// or its scratch memory cannot be had.
bool solveContactStartingImpulses(SolverBody* bodies, uint32_t bodyCount, uint8_t* rows, uint32_t rowBytes);

} // namespace vireo::physicssdk
