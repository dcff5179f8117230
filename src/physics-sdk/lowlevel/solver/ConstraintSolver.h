#pragma once
// The stateless row solver of one island: the impulses the rows were written with applied first, then, when
// they leave the contact rows far from the velocities they want (new contacts, a changed load), a joint solve
// of the island's contact normal rows for their starting impulses (ContactStartingImpulses.h), a fixed
// number of projected Gauss-Seidel passes over the island's row stream, each row's impulse applied straight
// to its bodies' SolverBody velocities, then a snapshot of the velocities the pose integration uses and one
// finishing pass. The finishing pass hands every row to its feedback object and gathers the contact force
// reports of body pairs that want them.
//
// Contact rows keep the push out of penetrations apart from the bodies' motion. A normal row's real impulse
// acts on the velocities, which carry into the next step, and takes only the part of its bias that lets a gap
// close within the step; its position impulse acts on the bodies' bias velocities alone and takes the push
// out of a penetration. The snapshot the poses move by is velocity plus bias velocity, so a push moves the
// poses and never adds to the momentum that carries on, however many passes ran or however long the chain of
// bodies it passes through. Friction rows run in every pass on the velocities, limited by their patch's
// current normal impulse, without bias, so they only ever take sliding speed away. The unbiased impulse of a
// contact normal row is its real impulse, which the reports and the feedback carry.

#include "physics-sdk/lowlevel/solver/ConstraintRows.h"

#include <cstdint>

namespace vireo::physicssdk {

// The finishing pass of a joint row rescales its softness by unbiased / accumulated impulse only when the
// accumulated impulse's magnitude is above this.
inline constexpr float kSoftnessRescaleThreshold = 1e-6f;

// One body pair's summed contact impulse of a step and the smaller of the two bodies' report thresholds.
struct ContactForceReport {
    const void* owner0;
    const void* owner1;
    float totalImpulse;
    float threshold;
};

// The reports of one solve (or of several, when the caller keeps the list). The latest pair is held in
// `pending` and only appended when a different pair arrives, so consecutive blocks of one pair merge; the
// caller takes `pending` itself when `empty` is 0. Grows to 2 x capacity + 1 entries.
struct ContactForceReportList {
    ContactForceReport* data = nullptr;
    uint32_t capacity = 0;
    uint32_t count = 0;
    ContactForceReport pending = {};
    uint8_t empty = 1; // 1 while `pending` holds no pair

    // Adds a pair's nonzero sum when either body wants reports (threshold below kNoReportThreshold). An entry
    // that cannot be appended for want of memory is dropped with a level-3 log line.
    void add(const SolverBody& body0, const SolverBody& body1, float sum);
    // Frees the entries and empties the list.
    void release();
};

// What the driver hands every row handler during one pass.
struct SolverPassContext {
    const void* patchKey;     // the friction patch whose normal impulse `patchNormalImpulse` sums
    float patchNormalImpulse; // total accumulated normal impulse of that patch in this pass
    float stepValue;          // the solve's first argument; no handler reads it
    uint32_t passNumber;      // counts from 1
    uint32_t passCount;
    uint8_t lastPass;                // 1 from the last regular pass on
    ContactForceReportList* reports; // may be null: no reports
};

// Solves or finishes the block that starts at `block`; returns the bytes the block takes.
using ConstraintRowHandler = uint32_t (*)(uint8_t* block, SolverPassContext& context);

// The solve and finish handlers of each row type, indexed by the type byte (entry 0 consumes one generic
// row and does nothing else).
extern const ConstraintRowHandler kConstraintSolveHandlers[kConstraintRowTypeCount];
extern const ConstraintRowHandler kConstraintFinishHandlers[kConstraintRowTypeCount];

class ConstraintSolver {
public:
    // Applies the contact rows' stored impulses (and the joint solve's starting impulses when the contact
    // rows need them), runs max(passCount, 1) passes over the rowBytes bytes of rows (the last with
    // `lastPass` set), stores every body's velocities plus its bias velocities as its saved velocities
    // (clearing the bias velocities), then runs the finishing pass. Reports go to `reports` when it is not
    // null. Takes no lock: bodies, rows and reports are the caller's for the call.
    virtual void solve(float stepValue, uint32_t passCount, SolverBody* bodies, uint32_t bodyCount,
                       uint8_t* rows, uint32_t rowBytes, ContactForceReportList* reports) const;
    // Gives the object back to the layer's free hook.
    virtual void release();

protected:
    template <class Heap, class T> friend void sdkDeleteFrom(const Heap& heap, T* object);
    virtual ~ConstraintSolver() = default;
};

// A solver from the layer's allocate hook, or null when the hook fails.
ConstraintSolver* createConstraintSolver();

// The lazy completions of friction rows: angular axes from the lever arms, the inverse-inertia products from
// the bodies' current matrices and the effective mass, once (the row is marked completed).
void completeContactBlockFrictionRow(ContactBlockFrictionRow& row, const ContactBlockHeader& header);
void completeContactFrictionRow(GenericRow& row);

// A reusable array of 32-bit indices for the island code.
struct IndexPermutation {
    uint32_t* data = nullptr;
    uint32_t capacity = 0;

    void release();
    // Holds exactly 0 .. n - 1 afterwards; the block is replaced by one of n entries when n exceeds the
    // capacity or is below half of it. Returns n.
    uint32_t resetIdentity(uint32_t n);
};

} // namespace vireo::physicssdk
