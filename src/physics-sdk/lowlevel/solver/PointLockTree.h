#pragma once
// The point locks of one island solved together and exactly, where they join its bodies into a tree.
//
// Row by row, or lock by lock, the passes carry a load only a few joints along each pass: a chain of a
// hundred links hanging from one point needs its top lock to hold the whole chain's weight within the
// step, which a fixed number of passes cannot pass up to it, and the chain stretches like a soft spring. The
// locks of a tree of bodies (a chain, a ragdoll, a rope with branches) couple only through the bodies they
// share, so the system of every lock's velocity condition and every body's momentum,
//
//   [ M  J^T ] [ dv ]   [ 0 ]
//   [ J   0  ] [ mu ] = [ r ],     the locks' impulses -mu,
//
// is solved exactly by eliminating its nodes (bodies and locks) from the leaves towards a root, with no
// fill, in time linear in the island. Each pass takes the locks' step this way before the other rows (the
// angular locks and limits of the same joints, the contacts), so all rows still meet in the passes.
//
// A lock joins the tree when each of its sides is either the world (a body of no mass and no inertia, which
// moves as its velocities say) or a body whose mass and inertia act, and when it closes no loop (the world
// counts as one body, so a tree holds at most one lock to it): the others stay with the passes' own
// lock-by-lock step.

#include "physics-sdk/lowlevel/solver/ConstraintRows.h"

#include <cstdint>

namespace vireo::physicssdk {

class PointLockTree {
public:
    PointLockTree() = default;
    ~PointLockTree() { release(); }
    PointLockTree(const PointLockTree&) = delete;
    PointLockTree& operator=(const PointLockTree&) = delete;

    // Finds the point-lock blocks among the rows, keeps those that form a forest over the island's bodies
    // (bodies[0 .. bodyCount)), marks their rows kRowFlagTreeSolved and factors the system. False, with no
    // row marked, when no lock is kept, when the block cannot be had, or when a pivot is too small.
    bool build(SolverBody* bodies, uint32_t bodyCount, uint8_t* rows, uint32_t rowBytes);
    // Every kept lock's impulses that bring its velocities to their targets at once (with `withBias`, to the
    // targets less the rows' bias, which closes the anchors' gaps), within each row's bounds. Without the
    // bias (the solve before the finishing pass) the accumulated impulses become the rows' unbiased ones.
    void solve(bool withBias);
    // Gives the block back; the rows stay marked.
    void release();
    // True when the kept locks are all the rows there are: one solve then leaves every row at its target,
    // and further passes change nothing.
    bool coversEveryRow() const { return m_coversEveryRow; }

private:
    struct Node;
    // The two sweeps over the right sides the nodes hold, and the locks' impulses from their solution.
    void sweep();

    Node* m_nodes = nullptr;
    uint32_t* m_order = nullptr; // parents before children
    uint32_t m_nodeCount = 0;
    void* m_block = nullptr;
    bool m_coversEveryRow = false;
};

} // namespace vireo::physicssdk
