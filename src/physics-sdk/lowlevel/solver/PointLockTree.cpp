// The tree solve of an island's point locks: choosing the locks that form a forest, ordering its nodes from
// roots to leaves, the factorisation from the leaves and each pass's two sweeps. The elimination works in
// double precision: a long chain's pivots span the whole chain's load.

#include "physics-sdk/lowlevel/solver/PointLockTree.h"

#include "physics-sdk/lowlevel/LowLevelLayerHooks.h"

#include <cmath>
#include <cstring>

namespace vireo::physicssdk {

// A body (dim 6: linear then angular velocity) or a lock (dim 3: its three rows).
struct PointLockTree::Node {
    double d[36];    // the node's block less its children's terms, then its inverse
    double link[18]; // the inverse times the block to the parent (dim x the parent's dim)
    double y[6];     // a sweep's right side, then its solution
    int32_t parent;  // -1 for a root
    uint32_t dim;
    SolverBody* body;    // body nodes
    GenericRow* rows;    // lock nodes: the block's three rows
    int32_t sideNode[2]; // lock nodes: the nodes of the rows' body 0 and body 1, -1 for the world
};

namespace {

inline uint32_t treeBlockBytes(const uint8_t* block) {
    const uint8_t type = block[0];
    if (type == kRowContactBlock) {
        const auto& header = *reinterpret_cast<const ContactBlockHeader*>(block);
        return uint32_t(contactBlockBytes(header.normalCount, header.frictionCount));
    }
    if (type >= kRowContactNormal && type <= kRowContactFriction) {
        return (uint32_t(reinterpret_cast<const GenericRow*>(block)->rowsFollowing) + 1) *
               uint32_t(sizeof(GenericRow));
    }
    return uint32_t(sizeof(GenericRow));
}

// The point-lock blocks the passes would take as one 3 x 3 step (three hard lock rows on one pair of
// records, each with a mass along its axis).
bool treeIsPointLock(const GenericRow* rows, const uint8_t* end) {
    if (rows[0].type != kRowJointLinear || rows[0].rowsFollowing != 2 ||
        reinterpret_cast<const uint8_t*>(rows + 3) > end || rows[0].body0 == rows[0].body1) {
        return false;
    }
    constexpr uint8_t kBodyFlags = kRowFlagBody0 | kRowFlagBody1;
    for (uint32_t i = 0; i < 3; ++i) {
        const GenericRow& row = rows[i];
        if ((row.flags & kRowFlagPointLock) == 0 || row.body0 != rows[0].body0 ||
            row.body1 != rows[0].body1 || (row.flags & kBodyFlags) != (rows[0].flags & kBodyFlags) ||
            row.word(kRowSoftness) != 0.0f || row.word(kRowImpulseScale) != 1.0f ||
            row.word(kRowEffectiveMass) == 0.0f) {
            return false;
        }
    }
    return true;
}

bool treeIsWorld(const SolverBody& body) {
    if (body.inverseMass != 0.0f) {
        return false;
    }
    for (float value : body.inverseInertiaWorld.m) {
        if (value != 0.0f) {
            return false;
        }
    }
    return true;
}

// In place, by Gauss-Jordan elimination with partial pivoting; false when a pivot is too small against
// the matrix's largest entry.
bool treeInvert(double* m, uint32_t n) {
    double largest = 0.0;
    for (uint32_t i = 0; i < n * n; ++i) {
        largest = std::fmax(largest, std::fabs(m[i]));
    }
    if (!(largest > 0.0) || !std::isfinite(largest)) {
        return false;
    }
    double a[6][12];
    for (uint32_t r = 0; r < n; ++r) {
        for (uint32_t c = 0; c < n; ++c) {
            a[r][c] = m[r * n + c];
            a[r][n + c] = r == c ? 1.0 : 0.0;
        }
    }
    for (uint32_t c = 0; c < n; ++c) {
        uint32_t pivot = c;
        for (uint32_t r = c + 1; r < n; ++r) {
            if (std::fabs(a[r][c]) > std::fabs(a[pivot][c])) {
                pivot = r;
            }
        }
        if (!(std::fabs(a[pivot][c]) > 1e-12 * largest)) {
            return false;
        }
        if (pivot != c) {
            for (uint32_t k = 0; k < 2 * n; ++k) {
                const double t = a[c][k];
                a[c][k] = a[pivot][k];
                a[pivot][k] = t;
            }
        }
        const double inverse = 1.0 / a[c][c];
        for (uint32_t k = 0; k < 2 * n; ++k) {
            a[c][k] *= inverse;
        }
        for (uint32_t r = 0; r < n; ++r) {
            if (r != c && a[r][c] != 0.0) {
                const double f = a[r][c];
                for (uint32_t k = 0; k < 2 * n; ++k) {
                    a[r][k] -= f * a[c][k];
                }
            }
        }
    }
    for (uint32_t r = 0; r < n; ++r) {
        for (uint32_t c = 0; c < n; ++c) {
            m[r * n + c] = a[r][n + c];
        }
    }
    return true;
}

// out (rows x columns) = a (rows x inner) b (inner x columns).
void treeMultiply(const double* a, const double* b, double* out, uint32_t rows, uint32_t inner,
                  uint32_t columns) {
    for (uint32_t r = 0; r < rows; ++r) {
        for (uint32_t c = 0; c < columns; ++c) {
            double sum = 0.0;
            for (uint32_t k = 0; k < inner; ++k) {
                sum += a[r * inner + k] * b[k * columns + c];
            }
            out[r * columns + c] = sum;
        }
    }
}

// A union-find over the island's bodies and the world (the last element).
uint32_t treeFind(uint32_t* parents, uint32_t i) {
    while (parents[i] != i) {
        parents[i] = parents[parents[i]];
        i = parents[i];
    }
    return i;
}

} // namespace

bool PointLockTree::build(SolverBody* bodies, uint32_t bodyCount, uint8_t* rows, uint32_t rowBytes) {
    release();
    const uint8_t* end = rows + rowBytes;
    uint32_t candidates = 0;
    for (uint32_t offset = 0; offset < rowBytes; offset += treeBlockBytes(rows + offset)) {
        candidates += treeIsPointLock(reinterpret_cast<const GenericRow*>(rows + offset), end) ? 1u : 0u;
    }
    if (candidates == 0) {
        return false;
    }
    // One block: the nodes, the order, the union-find, each body's node, the bodies' lock lists.
    const uint32_t nodeBound = candidates + bodyCount;
    const size_t nodeBytes = size_t(nodeBound) * sizeof(Node);
    const size_t wordBytes =
        (size_t(nodeBound) + (bodyCount + 1) + bodyCount + (nodeBound + 1) + 2 * candidates) *
        sizeof(uint32_t);
    m_block = lowLevelAllocate(nodeBytes + wordBytes, __FILE__, __LINE__);
    if (m_block == nullptr) {
        return false;
    }
    m_nodes = static_cast<Node*>(m_block);
    m_order = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(m_block) + nodeBytes);
    uint32_t* unions = m_order + nodeBound;
    auto* bodyNode = reinterpret_cast<int32_t*>(unions + bodyCount + 1);
    uint32_t* listStart = reinterpret_cast<uint32_t*>(bodyNode + bodyCount);
    uint32_t* lists = listStart + nodeBound + 1;
    for (uint32_t i = 0; i <= bodyCount; ++i) {
        unions[i] = i;
    }
    for (uint32_t i = 0; i < bodyCount; ++i) {
        bodyNode[i] = -1;
    }

    // The locks that join the forest, each a node, with the nodes of the bodies they act on.
    auto sideOf = [&](const GenericRow& row, int side, int64_t& index) {
        SolverBody* body = side == 0 ? row.body0 : row.body1;
        const bool acts = (row.flags & (side == 0 ? kRowFlagBody0 : kRowFlagBody1)) != 0;
        if (treeIsWorld(*body)) {
            index = -1;
            return true;
        }
        if (!acts || body < bodies || body >= bodies + bodyCount || !(body->inverseMass > 0.0f)) {
            return false;
        }
        const Matrix3x3& inertia = body->inverseInertiaWorld;
        if (!(inertia.m[0] > 0.0f && inertia.m[4] > 0.0f && inertia.m[8] > 0.0f)) {
            return false;
        }
        index = body - bodies;
        return true;
    };
    uint32_t count = 0;
    uint32_t blocks = 0;
    uint32_t kept = 0;
    for (uint32_t offset = 0; offset < rowBytes; offset += treeBlockBytes(rows + offset)) {
        auto* block = reinterpret_cast<GenericRow*>(rows + offset);
        ++blocks;
        if (!treeIsPointLock(block, end)) {
            continue;
        }
        int64_t side[2];
        if (!sideOf(block[0], 0, side[0]) || !sideOf(block[0], 1, side[1]) || (side[0] < 0 && side[1] < 0)) {
            continue;
        }
        const uint32_t a = treeFind(unions, side[0] < 0 ? bodyCount : uint32_t(side[0]));
        const uint32_t b = treeFind(unions, side[1] < 0 ? bodyCount : uint32_t(side[1]));
        if (a == b) {
            continue; // it would close a loop
        }
        unions[a] = b;
        ++kept;
        Node& lock = m_nodes[count++];
        lock.dim = 3;
        lock.body = nullptr;
        lock.rows = block;
        for (int s = 0; s < 2; ++s) {
            if (side[s] < 0) {
                lock.sideNode[s] = -1;
                continue;
            }
            int32_t& node = bodyNode[side[s]];
            if (node < 0) {
                node = int32_t(count);
                Node& body = m_nodes[count++];
                body.dim = 6;
                body.body = bodies + side[s];
                body.rows = nullptr;
                body.sideNode[0] = body.sideNode[1] = -1;
            }
            lock.sideNode[s] = node;
        }
    }
    m_nodeCount = count;
    m_coversEveryRow = kept == blocks;
    if (count == 0) {
        release();
        return false;
    }

    // Each body node's locks, in the order the locks were kept.
    for (uint32_t i = 0; i <= count; ++i) {
        listStart[i] = 0;
    }
    for (uint32_t i = 0; i < count; ++i) {
        for (int s = 0; s < 2; ++s) {
            if (m_nodes[i].dim == 3 && m_nodes[i].sideNode[s] >= 0) {
                ++listStart[m_nodes[i].sideNode[s] + 1];
            }
        }
    }
    for (uint32_t i = 0; i < count; ++i) {
        listStart[i + 1] += listStart[i];
    }
    {
        uint32_t* fill = m_order; // borrowed as each list's fill count
        for (uint32_t i = 0; i < count; ++i) {
            fill[i] = listStart[i];
        }
        for (uint32_t i = 0; i < count; ++i) {
            for (int s = 0; s < 2; ++s) {
                if (m_nodes[i].dim == 3 && m_nodes[i].sideNode[s] >= 0) {
                    lists[fill[m_nodes[i].sideNode[s]]++] = i;
                }
            }
        }
    }

    // The order, parents before children: from every lock to the world first (a lock can only be a
    // leaf's parent, its block being 0), then from a body of each tree that has none.
    constexpr int32_t kUnvisited = -2;
    for (uint32_t i = 0; i < count; ++i) {
        m_nodes[i].parent = kUnvisited;
    }
    uint32_t ordered = 0;
    auto walk = [&](uint32_t root) {
        m_nodes[root].parent = -1;
        uint32_t head = ordered;
        m_order[ordered++] = root;
        while (head < ordered) {
            const uint32_t n = m_order[head++];
            const Node& node = m_nodes[n];
            auto visit = [&](int32_t next) {
                if (next >= 0 && m_nodes[next].parent == kUnvisited) {
                    m_nodes[next].parent = int32_t(n);
                    m_order[ordered++] = uint32_t(next);
                }
            };
            if (node.dim == 3) {
                visit(node.sideNode[0]);
                visit(node.sideNode[1]);
            } else {
                for (uint32_t k = listStart[n]; k < listStart[n + 1]; ++k) {
                    visit(int32_t(lists[k]));
                }
            }
        }
    };
    for (uint32_t i = 0; i < count; ++i) {
        if (m_nodes[i].dim == 3 && (m_nodes[i].sideNode[0] < 0 || m_nodes[i].sideNode[1] < 0)) {
            walk(i);
        }
    }
    for (uint32_t i = 0; i < count; ++i) {
        if (m_nodes[i].parent == kUnvisited) {
            walk(i);
        }
    }

    // The blocks: a body's mass and inertia, a lock's 0.
    for (uint32_t i = 0; i < count; ++i) {
        Node& node = m_nodes[i];
        std::memset(node.d, 0, sizeof(node.d));
        if (node.dim == 6) {
            const double mass = 1.0 / double(node.body->inverseMass);
            double inertia[9];
            for (int k = 0; k < 9; ++k) {
                inertia[k] = double(node.body->inverseInertiaWorld.m[k]);
            }
            if (!treeInvert(inertia, 3)) {
                release();
                return false;
            }
            for (int k = 0; k < 3; ++k) {
                node.d[k * 6 + k] = mass;
                for (int c = 0; c < 3; ++c) {
                    node.d[(3 + k) * 6 + 3 + c] = inertia[k * 3 + c];
                }
            }
        }
    }
    // Leaves first: each node's inverse, its link to its parent, and its term taken from the parent's block.
    for (uint32_t at = count; at-- > 0;) {
        Node& node = m_nodes[m_order[at]];
        if (!treeInvert(node.d, node.dim)) {
            release();
            return false;
        }
        if (node.parent < 0) {
            continue;
        }
        Node& parent = m_nodes[node.parent];
        double toParent[18]; // node.dim x parent.dim
        const Node& lock = node.dim == 3 ? node : parent;
        const int32_t bodyIndex = node.dim == 3 ? node.parent : int32_t(m_order[at]);
        const int side = lock.sideNode[0] == bodyIndex ? 0 : 1;
        // The lock's coupling to the body: row i is (axis, arm x axis), negated for body 1.
        double coupling[18];
        for (int r = 0; r < 3; ++r) {
            const GenericRow& row = lock.rows[r];
            const Vector3 linear = row.vector(side == 0 ? kRowAxis0 : kRowAxis1);
            const Vector3 angular = row.vector(side == 0 ? kRowAngularAxis0 : kRowAngularAxis1);
            const double sign = side == 0 ? 1.0 : -1.0;
            const float values[6] = {linear.x, linear.y, linear.z, angular.x, angular.y, angular.z};
            for (int c = 0; c < 6; ++c) {
                coupling[r * 6 + c] = sign * double(values[c]);
            }
        }
        if (node.dim == 3) {
            std::memcpy(toParent, coupling, sizeof(coupling));
        } else {
            for (int r = 0; r < 6; ++r) {
                for (int c = 0; c < 3; ++c) {
                    toParent[r * 3 + c] = coupling[c * 6 + r];
                }
            }
        }
        treeMultiply(node.d, toParent, node.link, node.dim, node.dim, parent.dim);
        // parent.d -= toParent^T link
        for (uint32_t r = 0; r < parent.dim; ++r) {
            for (uint32_t c = 0; c < parent.dim; ++c) {
                double sum = 0.0;
                for (uint32_t k = 0; k < node.dim; ++k) {
                    sum += toParent[k * parent.dim + r] * node.link[k * parent.dim + c];
                }
                parent.d[r * parent.dim + c] -= sum;
            }
        }
    }
    for (uint32_t i = 0; i < count; ++i) {
        if (m_nodes[i].dim == 3) {
            for (int r = 0; r < 3; ++r) {
                m_nodes[i].rows[r].flags = uint8_t(m_nodes[i].rows[r].flags | kRowFlagTreeSolved);
            }
        }
    }
    return true;
}

void PointLockTree::solve(bool withBias) {
    if (m_nodeCount == 0) {
        return;
    }
    // The right sides: each lock's velocity errors against its targets (with the bias as a velocity when
    // asked), 0 for the bodies.
    bool any = false;
    for (uint32_t i = 0; i < m_nodeCount; ++i) {
        Node& node = m_nodes[i];
        for (double& value : node.y) {
            value = 0.0;
        }
        if (node.dim != 3) {
            continue;
        }
        const SolverBody& a = *node.rows[0].body0;
        const SolverBody& b = *node.rows[0].body1;
        for (int r = 0; r < 3; ++r) {
            const GenericRow& row = node.rows[r];
            const double velocity = double(row.vector(kRowAxis0).dot(a.linearVelocity)) +
                                    double(row.vector(kRowAngularAxis0).dot(a.angularVelocity)) -
                                    (double(row.vector(kRowAxis1).dot(b.linearVelocity)) +
                                     double(row.vector(kRowAngularAxis1).dot(b.angularVelocity)));
            double target = double(row.word(kRowTargetVelocity));
            if (withBias) {
                target -= double(row.word(kRowBiasVelocity)) * double(row.word(kRowBiasFactor)) /
                          double(row.word(kRowEffectiveMass));
            }
            node.y[r] = target - velocity;
            any = any || node.y[r] != 0.0;
        }
    }
    if (any) {
        sweep();
    }
    if (!withBias) {
        // The accumulated impulses are free of the bias now: they are the rows' unbiased ones too.
        for (uint32_t i = 0; i < m_nodeCount; ++i) {
            if (m_nodes[i].dim == 3) {
                for (int r = 0; r < 3; ++r) {
                    GenericRow& row = m_nodes[i].rows[r];
                    row.word(kRowUnbiasedImpulse) = row.word(kRowAccumulatedImpulse);
                }
            }
        }
    }
}

void PointLockTree::sweep() {
    // Leaves to roots, then roots to leaves.
    for (uint32_t at = m_nodeCount; at-- > 0;) {
        const Node& node = m_nodes[m_order[at]];
        if (node.parent < 0) {
            continue;
        }
        Node& parent = m_nodes[node.parent];
        for (uint32_t c = 0; c < parent.dim; ++c) {
            double sum = 0.0;
            for (uint32_t k = 0; k < node.dim; ++k) {
                sum += node.link[k * parent.dim + c] * node.y[k];
            }
            parent.y[c] -= sum;
        }
    }
    for (uint32_t at = 0; at < m_nodeCount; ++at) {
        Node& node = m_nodes[m_order[at]];
        double x[6];
        treeMultiply(node.d, node.y, x, node.dim, node.dim, 1);
        if (node.parent >= 0) {
            const Node& parent = m_nodes[node.parent];
            for (uint32_t r = 0; r < node.dim; ++r) {
                double sum = 0.0;
                for (uint32_t k = 0; k < parent.dim; ++k) {
                    sum += node.link[r * parent.dim + k] * parent.y[k];
                }
                x[r] -= sum;
            }
        }
        std::memcpy(node.y, x, sizeof(double) * node.dim);
    }
    // Each lock's impulses are minus its solution, within the rows' bounds, applied as the lock-by-lock step
    // applies them.
    for (uint32_t i = 0; i < m_nodeCount; ++i) {
        const Node& node = m_nodes[i];
        if (node.dim != 3) {
            continue;
        }
        SolverBody& a = *node.rows[0].body0;
        SolverBody& b = *node.rows[0].body1;
        const float flag0 = (node.rows[0].flags & kRowFlagBody0) != 0 ? 1.0f : 0.0f;
        const float flag1 = (node.rows[0].flags & kRowFlagBody1) != 0 ? 1.0f : 0.0f;
        // The three rows' changes summed in double precision and added to each velocity once.
        double change[4][3] = {};
        for (int r = 0; r < 3; ++r) {
            GenericRow& row = node.rows[r];
            const float old = row.word(kRowAccumulatedImpulse);
            float accumulated = old + float(-node.y[r]);
            accumulated = accumulated > row.word(kRowMaxImpulse) ? row.word(kRowMaxImpulse) : accumulated;
            accumulated = accumulated < row.word(kRowMinImpulse) ? row.word(kRowMinImpulse) : accumulated;
            row.word(kRowAccumulatedImpulse) = accumulated;
            const double delta = double(accumulated) - double(old);
            const Vector3 vectors[4] = {row.vector(kRowAxis0), row.vector(kRowInertiaAxis0),
                                        row.vector(kRowAxis1), row.vector(kRowInertiaAxis1)};
            const double scales[4] = {delta * flag0 * a.inverseMass, delta * flag0,
                                      -delta * flag1 * b.inverseMass, -delta * flag1};
            for (int v = 0; v < 4; ++v) {
                change[v][0] += double(vectors[v].x) * scales[v];
                change[v][1] += double(vectors[v].y) * scales[v];
                change[v][2] += double(vectors[v].z) * scales[v];
            }
        }
        Vector3* velocities[4] = {&a.linearVelocity, &a.angularVelocity, &b.linearVelocity,
                                  &b.angularVelocity};
        for (int v = 0; v < 4; ++v) {
            Vector3& velocity = *velocities[v];
            velocity.set(float(double(velocity.x) + change[v][0]), float(double(velocity.y) + change[v][1]),
                         float(double(velocity.z) + change[v][2]));
        }
    }
}

void PointLockTree::release() {
    lowLevelFree(m_block, __FILE__, __LINE__);
    m_block = nullptr;
    m_nodes = nullptr;
    m_order = nullptr;
    m_nodeCount = 0;
    m_coversEveryRow = false;
}

} // namespace vireo::physicssdk
