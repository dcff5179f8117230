// The cloth's level constraints: the build that collapses particles level by level, the top-down solve
// with its prolongation, the particle disabling walk, and the CLTH trailing section.
#include "physics-sdk/foundation/cooking/ClothLevelData.h"

#include "physics-sdk/foundation/CookedValues.h"
#include "physics-sdk/foundation/PhysicsErrors.h"
#include "physics-sdk/foundation/PhysicsStream.h"

#include <cmath>
#include <cstdlib>
#include <initializer_list>

namespace vireo::physicssdk {

namespace {

// ---- the build's particle graph ----

// A node's state during one level: removed nodes are collapsed and then die.
constexpr int32_t kLevelNodeDead = 0;
constexpr int32_t kLevelNodeSurvives = 1;
constexpr int32_t kLevelNodeRemoved = 2;

// One direction of an edge; build adds two of these per edge. The next field is the index of the
// following link in the same node's list, with -1 at the end, so lists survive a growing link
// array.
struct LevelLink {
    int32_t other;
    float restLength;
    int32_t next;
};

// The degree is a working count for one level: it starts as the number of links and falls as
// neighbours are chosen for removal, while the link list itself stays unchanged until the
// collapse.
struct LevelNode {
    int32_t firstLink;
    int32_t state;
    int32_t degree;
};

// The caller passes its own line number, because __LINE__ written here would name this helper for
// every report.
bool levelAssert(const char* what, int32_t line) {
    return reportPhysicsError(kPhysicsErrorAssertion, __FILE__, line, nullptr, "%s", what);
}

// Returns the report's result so that readSection can fail and report in a single return
// statement.
bool levelRefuse(const char* why) {
    return reportPhysicsError(kPhysicsErrorInternal, __FILE__, __LINE__, nullptr, "CLTH level section: %s",
                              why);
}

float levelDistance(const Vector3& a, const Vector3& b) {
    const float dx = b.x - a.x;
    const float dy = b.y - a.y;
    const float dz = b.z - a.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// Node numbers are particle numbers and stay fixed through all levels; dead nodes keep their slot.
// Links are appended and later unlinked, not erased, so an index held during a walk stays valid
// while other lists change.
class LevelGraph {
public:
    // The positions are referenced, not copied, so the caller's array must outlive the graph. All
    // nodes start as survivors with no links.
    LevelGraph(uint32_t particleCount, const Vector3* positions, uint32_t positionStride)
        : m_positions(positions), m_stride(positionStride) {
        m_nodes.resize(particleCount, LevelNode{-1, kLevelNodeSurvives, 0});
    }

    const Vector3& position(int32_t node) const {
        return *reinterpret_cast<const Vector3*>(reinterpret_cast<const uint8_t*>(m_positions) +
                                                 size_t(node) * m_stride);
    }
    uint32_t nodeCount() const { return m_nodes.size(); }
    LevelNode& node(int32_t i) { return m_nodes[uint32_t(i)]; }
    const LevelLink& link(int32_t l) const { return m_links[uint32_t(l)]; }
    LevelLink& link(int32_t l) { return m_links[uint32_t(l)]; }

    // Prepends to the list: the new link points at the old head and then becomes the head. The
    // head moves after the push has succeeded, so a failed push leaves the list as it was.
    void addLink(int32_t from, int32_t to, float restLength) {
        if (m_links.pushBack(LevelLink{to, restLength, m_nodes[uint32_t(from)].firstLink})) {
            m_nodes[uint32_t(from)].firstLink = int32_t(m_links.size() - 1);
        }
    }
    int32_t findLink(int32_t from, int32_t to) const {
        for (int32_t l = m_nodes[uint32_t(from)].firstLink; l >= 0; l = m_links[uint32_t(l)].next) {
            if (m_links[uint32_t(l)].other == to) {
                return l;
            }
        }
        return -1;
    }
    // Unlinks every link of from that leads to to; false when there was none.
    bool removeLinks(int32_t from, int32_t to) {
        bool found = false;
        // The slot is the place that holds the current index, either the node's head or the
        // previous link's next field. Writing through it unlinks the first link and a later one
        // alike. After an unlink the slot stays put, so consecutive matches are caught too.
        int32_t* slot = &m_nodes[uint32_t(from)].firstLink;
        while (*slot >= 0) {
            LevelLink& l = m_links[uint32_t(*slot)];
            if (l.other == to) {
                *slot = l.next;
                found = true;
            } else {
                slot = &l.next;
            }
        }
        return found;
    }
    int32_t linkCount(int32_t n) const {
        int32_t count = 0;
        for (int32_t l = m_nodes[uint32_t(n)].firstLink; l >= 0; l = m_links[uint32_t(l)].next) {
            ++count;
        }
        return count;
    }

private:
    const Vector3* m_positions;
    uint32_t m_stride;
    ClothArray<LevelNode> m_nodes;
    ClothArray<LevelLink> m_links;
};

// Runs at the start of each level. Dead nodes stay dead, and the degrees are counted afresh
// because the previous level's choice lowered them and its collapses rewired the lists.
void levelResetStates(LevelGraph& graph) {
    for (uint32_t i = 0; i < graph.nodeCount(); ++i) {
        LevelNode& n = graph.node(int32_t(i));
        if (n.state != kLevelNodeDead) {
            n.state = kLevelNodeSurvives;
            n.degree = graph.linkCount(int32_t(i));
        }
    }
}

void levelShuffle(ClothArray<int32_t>& order, uint32_t n, ClothRandomFunction random) {
    order.resize(n);
    for (uint32_t i = 0; i < n; ++i) {
        order[i] = int32_t(i);
    }
    // A Fisher-Yates shuffle: position i swaps with one drawn from i to n - 1. The n > 1 test
    // stops the unsigned n - 1 from wrapping when n is 0. The cast to unsigned keeps the remainder
    // in range even for a negative random value.
    for (uint32_t i = 0; n > 1 && i < n - 1; ++i) {
        const uint32_t j = i + static_cast<uint32_t>(random()) % (n - i);
        const int32_t t = order[i];
        order[i] = order[j];
        order[j] = t;
    }
}

bool levelBlockedByNeighbour(LevelGraph& graph, int32_t i) {
    for (int32_t l = graph.node(i).firstLink; l >= 0; l = graph.link(l).next) {
        const LevelNode& n = graph.node(graph.link(l).other);
        // Choosing node i would lower this removed neighbour's degree by one. At 3 it can afford
        // that and still count two neighbours to take its weights from; at 2 it cannot, so it
        // blocks i.
        if (n.state == kLevelNodeRemoved && n.degree < 3) {
            return true;
        }
    }
    return false;
}

// Two passes in the random order; the second does not spare nodes the first already chose.
void levelChooseRemoved(LevelGraph& graph, const ClothArray<int32_t>& order) {
    for (int pass = 0; pass < 2; ++pass) {
        for (int32_t i : order) {
            LevelNode& n = graph.node(i);
            // A node needs two links to be removed, so loose ends survive. On a path of three
            // particles with degrees 1, 2 and 1, the middle one can go and the two ends stay,
            // whatever the order.
            if (n.state == kLevelNodeDead || n.degree < 2 || levelBlockedByNeighbour(graph, i)) {
                continue;
            }
            n.state = kLevelNodeRemoved;
            // The neighbours lose a possible survivor to lean on. Their lower degree decides at
            // once whether nodes later in the order may still be chosen.
            for (int32_t l = n.firstLink; l >= 0; l = graph.link(l).next) {
                graph.node(graph.link(l).other).degree -= 1;
            }
        }
    }
}

// No common neighbour of p and r may be left with at most two links.
bool isCollapseSafe(LevelGraph& graph, int32_t p, int32_t r) {
    for (int32_t l = graph.node(p).firstLink; l >= 0; l = graph.link(l).next) {
        const int32_t q = graph.link(l).other;
        // A neighbour q shared by p and r loses its link to p and gains none, since it is already
        // linked to r. With two links it would drop to one and hang from a single particle.
        if (q != r && graph.findLink(r, q) >= 0 && graph.linkCount(q) <= 2) {
            return false;
        }
    }
    return true;
}

// The surviving neighbour p collapses into: among the safe ones (all survivors when none is safe), the one
// closest to their centroid, compared as k x position against the sum so that ties stay exact. -1 when p
// has no surviving neighbour.
int32_t levelCollapseTarget(LevelGraph& graph, int32_t p) {
    ClothArray<int32_t> candidates;
    // The second round, without the safety test, runs when the first found nothing. A removed node
    // must go somewhere, so an unsafe survivor is better than none.
    for (int safeOnly = 1; safeOnly >= 0 && candidates.empty(); --safeOnly) {
        for (int32_t l = graph.node(p).firstLink; l >= 0; l = graph.link(l).next) {
            const int32_t r = graph.link(l).other;
            if (graph.node(r).state == kLevelNodeSurvives && (safeOnly == 0 || isCollapseSafe(graph, p, r))) {
                candidates.pushBack(r);
            }
        }
    }
    Vector3 sum{0.0f, 0.0f, 0.0f};
    for (int32_t r : candidates) {
        sum.addInPlace(graph.position(r));
    }
    // Multiplying by k replaces dividing the sum by it; all measures grow by the same k squared,
    // so their order holds. For candidates at x = 0, 1 and 5 the sum is 6 and k is 3, giving 36, 9
    // and 81, so the one at 1 wins. On a tie the earlier candidate in the list stays.
    const float k = float(candidates.size());
    int32_t best = -1;
    float bestMeasure = 0.0f;
    for (int32_t r : candidates) {
        const Vector3& q = graph.position(r);
        const float dx = k * q.x - sum.x;
        const float dy = k * q.y - sum.y;
        const float dz = k * q.z - sum.z;
        const float measure = dx * dx + dy * dy + dz * dz;
        if (best < 0 || measure < bestMeasure) {
            best = r;
            bestMeasure = measure;
        }
    }
    return best;
}

// Removes p from its neighbours' lists and hands its links to the target c. The nodes are
// collapsed one after another, so a later collapse sees the links that earlier ones moved.
void levelCollapse(LevelGraph& graph, int32_t p) {
    const int32_t c = levelCollapseTarget(graph, p);
    if (c < 0) {
        levelAssert("a removed cloth particle has no neighbour to collapse into", __LINE__);
        // Without a target the links are just cut, so that p's neighbours do not keep links to a
        // node about to die.
        for (int32_t l = graph.node(p).firstLink; l >= 0; l = graph.link(l).next) {
            graph.removeLinks(graph.link(l).other, p);
        }
        return;
    }
    const float e = graph.link(graph.findLink(p, c)).restLength;
    // The walk goes by index because addLink can grow the link array. It changes the lists of n
    // and c but not p's own, so the walk is not disturbed.
    for (int32_t l = graph.node(p).firstLink; l >= 0; l = graph.link(l).next) {
        const int32_t n = graph.link(l).other;
        if (n == c) {
            continue;
        }
        // When n already reaches c, the existing link and its length stay and the link to p is
        // dropped. Adding another would give the pair two constraints.
        if (graph.findLink(n, c) >= 0) {
            if (!graph.removeLinks(n, p)) {
                levelAssert("a cloth link without its back-link", __LINE__);
            }
            continue;
        }
        const int32_t back = graph.findLink(n, p);
        if (back < 0) {
            levelAssert("a cloth link without its back-link", __LINE__);
            continue;
        }
        // The new length is the way through p. If n lies 1.0 from p and p lies 0.5 from c, the
        // link between n and c gets 1.5, even where the straight distance is shorter.
        const float length = graph.link(back).restLength + e;
        // The link from n is turned towards c in place, and the opposite link is added below, so
        // the pair stays linked both ways, as later collapses expect.
        graph.link(back).other = c;
        graph.link(back).restLength = length;
        graph.addLink(c, n, length);
    }
    // The last link back to p. The list of p itself is left alone, as later levels skip dead
    // nodes.
    graph.removeLinks(c, p);
}

} // namespace

// ---- construction and copies ----

ClothLevelData::ClothLevelData() : randomSource(&std::rand) {}

// Empties the level data and its counts. The random source, the binding and the saved positions
// are left as they are.
void ClothLevelData::reset() {
    for (int32_t l = 0; l < kClothMaxLevels; ++l) {
        levelConstraints[l].clear();
        levelParticles[l].clear();
    }
    particleRecords.clear();
    weightIndices.clear();
    weights.clear();
    references.clear();
    levelCount = 0;
    initialWord = kClothLevelInitialWord;
}

// The level count is copied after all arrays have been, and a failed copy empties this object, so
// it does not end up with half of the other's levels. The random source and the solve binding are
// not taken over.
bool ClothLevelData::assign(const ClothLevelData& other) {
    bool sound = true;
    for (int32_t l = 0; l < kClothMaxLevels; ++l) {
        sound = sound && levelConstraints[l].assign(other.levelConstraints[l]) &&
                levelParticles[l].assign(other.levelParticles[l]);
    }
    sound = sound && particleRecords.assign(other.particleRecords) &&
            weightIndices.assign(other.weightIndices) && weights.assign(other.weights) &&
            references.assign(other.references);
    if (!sound) {
        reset();
        return reportPhysicsError(kPhysicsErrorOutOfMemory, __FILE__, __LINE__, nullptr, "cloth level copy");
    }
    levelCount = other.levelCount;
    initialWord = other.initialWord;
    return true;
}

// The particle records must already cover both particles. Besides the constraint itself, this
// files a reference to it under each end, which is how disableParticle finds a particle's
// constraints on all levels.
bool ClothLevelData::addConstraint(int32_t level, const ClothLevelConstraint& constraint) {
    ClothArray<ClothLevelConstraint>& list = levelConstraints[level];
    if (!list.pushBack(constraint)) {
        return false;
    }
    const int32_t index = int32_t(list.size() - 1);
    for (int32_t particle : {constraint.particle0, constraint.particle1}) {
        ClothParticleLevelRecord& record = particleRecords[uint32_t(particle)];
        // The reference goes to the front of the particle's list. The first constraint of a build,
        // between particles 3 and 7, makes references 0 and 1, both with next -1; a second one on
        // particle 3 makes a reference whose next is 0.
        if (references.pushBack(ClothConstraintReference{level, index, record.firstReference})) {
            record.firstReference = int32_t(references.size() - 1);
        }
    }
    return true;
}

// ---- build ----

namespace {

// Weights over the surviving neighbours of a removed node, nearer ones weighing more, normalised.
void levelWeighRemoved(ClothLevelData& data, LevelGraph& graph, int32_t p) {
    ClothParticleLevelRecord& record = data.particleRecords[uint32_t(p)];
    const uint32_t first = data.weights.size();
    float dmax = 0.0f;
    for (int32_t l = graph.node(p).firstLink; l >= 0; l = graph.link(l).next) {
        const int32_t r = graph.link(l).other;
        if (graph.node(r).state == kLevelNodeSurvives) {
            const float d = levelDistance(graph.position(p), graph.position(r));
            data.weightIndices.pushBack(r);
            data.weights.pushBack(d);
            dmax = d > dmax ? d : dmax;
        }
    }
    const uint32_t count = data.weights.size() - first;
    // Dividing by the largest distance makes the weights independent of the cloth's scale.
    // Distances 1 and 2 become 0.5 and 1, whose inverses are about 2 and 1, so after normalising
    // the weights are about 2/3 and 1/3. If all distances are zero, the scale is 1 and the epsilon
    // alone is inverted, giving equal shares.
    const float s = dmax > 0.0f ? 1.0f / dmax : 1.0f;
    float sum = 0.0f;
    for (uint32_t j = first; j < data.weights.size(); ++j) {
        data.weights[j] = 1.0f / (data.weights[j] * s + kClothWeightEpsilon);
        sum += data.weights[j];
    }
    if (sum != 0.0f) {
        for (uint32_t j = first; j < data.weights.size(); ++j) {
            data.weights[j] /= sum;
        }
    }
    record.weightCount = int32_t(count);
    record.firstWeight = count != 0 ? int32_t(first) : -1;
}

// Turns the graph of level - 1 into that of this level. The order of the loops matters: weights
// need the links before the collapse, and the constraints need those after it.
void levelBuildOne(ClothLevelData& data, LevelGraph& graph, int32_t level, ClothArray<int32_t>& order) {
    levelResetStates(graph);
    levelShuffle(order, graph.nodeCount(), data.randomSource);
    levelChooseRemoved(graph, order);
    const int32_t n = int32_t(graph.nodeCount());
    for (int32_t i = 0; i < n; ++i) {
        if (graph.node(i).state == kLevelNodeSurvives) {
            // Survivors move up to this level. A removed node keeps the value from the level
            // before, the highest one it belongs to.
            data.particleRecords[uint32_t(i)].topLevel = level;
        }
    }
    for (int32_t i = 0; i < n; ++i) {
        if (graph.node(i).state == kLevelNodeRemoved) {
            levelWeighRemoved(data, graph, i);
        }
    }
    for (int32_t i = 0; i < n; ++i) {
        if (graph.node(i).state == kLevelNodeRemoved) {
            levelCollapse(graph, i);
        }
    }
    for (int32_t i = 0; i < n; ++i) {
        if (graph.node(i).state == kLevelNodeRemoved) {
            // The nodes die after all collapses are done, so the loops above can still tell this
            // level's removed nodes from those of earlier levels.
            graph.node(i).state = kLevelNodeDead;
        }
    }
    for (int32_t i = 0; i < n; ++i) {
        if (graph.node(i).state == kLevelNodeDead) {
            continue;
        }
        for (int32_t l = graph.node(i).firstLink; l >= 0; l = graph.link(l).next) {
            const int32_t j = graph.link(l).other;
            // Links exist in both directions, so taking the one towards the higher number yields
            // one constraint per pair and skips a link from a node to itself.
            if (j > i) {
                // Both lengths are stored: the path length summed up through collapsed particles
                // and the straight distance between the build positions. The solve picks one of
                // them.
                const float direct = levelDistance(graph.position(i), graph.position(j));
                data.addConstraint(level, ClothLevelConstraint{i, j, graph.link(l).restLength, direct, 0});
            }
        }
    }
}

// Strides are in bytes, so the elements may be fields inside larger records. The value is returned
// by copy.
template <typename T> T levelStrided(const T* base, uint32_t stride, uint32_t i) {
    return *reinterpret_cast<const T*>(reinterpret_cast<const uint8_t*>(base) + size_t(i) * stride);
}

} // namespace

// Replaces the former levels. The three edge arrays share one stride, so they can be fields of the
// same edge record. The data stays empty when there are no particles or no edges.
void ClothLevelData::build(int32_t requestedLevels, uint32_t edgeCount, const int32_t* edgeFirstEnds,
                           const int32_t* edgeSecondEnds, const float* edgeRestLengths, uint32_t edgeStride,
                           uint32_t particleCount, const Vector3* positions, uint32_t positionStride) {
    // Drops the pointers of an earlier solve, which belong to arrays of the former particles.
    m_binding = Binding{};
    reset();
    if (particleCount == 0 || edgeCount == 0) {
        return;
    }
    levelCount =
        requestedLevels < 0 ? 0 : (requestedLevels > kClothMaxLevels ? kClothMaxLevels : requestedLevels);
    particleRecords.resize(particleCount, ClothParticleLevelRecord{0, 0, -1, -1});
    LevelGraph graph(particleCount, positions, positionStride);
    for (uint32_t e = 0; e < edgeCount; ++e) {
        const int32_t a = levelStrided(edgeFirstEnds, edgeStride, e);
        const int32_t b = levelStrided(edgeSecondEnds, edgeStride, e);
        const float length = levelStrided(edgeRestLengths, edgeStride, e);
        // A bad edge is reported and left out, and the build goes on with the rest. The sign is
        // tested before the conversion to unsigned.
        if (a < 0 || b < 0 || uint32_t(a) >= particleCount || uint32_t(b) >= particleCount) {
            levelAssert("a cloth edge names a particle past the count", __LINE__);
            continue;
        }
        graph.addLink(a, b, length);
        graph.addLink(b, a, length);
    }
    ClothArray<int32_t> order;
    // Level 0 is the full cloth and gets no constraints here. A requested count of 4 therefore
    // builds constraints for levels 1, 2 and 3.
    for (int32_t level = 1; level < levelCount; ++level) {
        levelBuildOne(*this, graph, level, order);
    }
    for (int32_t l = 0; l < kClothMaxLevels; ++l) {
        levelParticles[l].clear();
    }
    for (uint32_t p = 0; p < particleCount; ++p) {
        // A particle is listed on each level up to its top one: with a top level of 2 it is in the
        // lists of levels 0, 1 and 2. Each list is thus contained in the one below.
        for (int32_t l = 0; l <= particleRecords[p].topLevel && l < kClothMaxLevels; ++l) {
            levelParticles[l].pushBack(int32_t(p));
        }
    }
}

// The map goes from old to new numbers and must be a permutation covering all particles, such as
// the one ClothHierarchyBuilder fills. References name levels and constraints, not particles, so
// they need no change. Afterwards particle0 may be larger than particle1.
void ClothLevelData::renumber(const uint32_t* vertexMap) {
    for (int32_t l = 0; l < kClothMaxLevels; ++l) {
        for (ClothLevelConstraint& c : levelConstraints[l]) {
            c.particle0 = int32_t(vertexMap[c.particle0]);
            c.particle1 = int32_t(vertexMap[c.particle1]);
        }
        for (int32_t& p : levelParticles[l]) {
            p = int32_t(vertexMap[p]);
        }
    }
    for (int32_t& p : weightIndices) {
        p = int32_t(vertexMap[p]);
    }
    ClothArray<ClothParticleLevelRecord> moved;
    if (!moved.resize(particleRecords.size())) {
        levelAssert("no storage to renumber the cloth levels", __LINE__);
        return;
    }
    for (uint32_t i = 0; i < particleRecords.size(); ++i) {
        // Records are stored by particle number, so they change places instead of values. A second
        // array is needed because moving them in place would overwrite records not yet read.
        moved[vertexMap[i]] = particleRecords[i];
    }
    particleRecords.swapWith(moved);
}

// ---- solve ----

Vector3& ClothLevelData::position(int32_t particle) const {
    return *reinterpret_cast<Vector3*>(reinterpret_cast<uint8_t*>(m_binding.positions) +
                                       size_t(particle) * m_binding.positionStride);
}

// Moves both ends along their connecting line until they are the given length apart, sharing the
// movement by inverse mass. Missing flags count as 0 and missing masses as 1.
void ClothLevelData::satisfyDistance(int32_t a, int32_t b, float length) const {
    const Binding& s = m_binding;
    const uint32_t fa = s.flags != nullptr ? levelStrided(s.flags, s.flagStride, uint32_t(a)) : 0;
    const uint32_t fb = s.flags != nullptr ? levelStrided(s.flags, s.flagStride, uint32_t(b)) : 0;
    if (((fa | fb) & kClothParticleSkipDistance) != 0) {
        return;
    }
    const float ma =
        s.inverseMasses != nullptr ? levelStrided(s.inverseMasses, s.inverseMassStride, uint32_t(a)) : 1.0f;
    const float mb =
        s.inverseMasses != nullptr ? levelStrided(s.inverseMasses, s.inverseMassStride, uint32_t(b)) : 1.0f;
    const float wa = (fa & kClothParticleStatic) != 0 ? 0.0f : ma;
    const float wb = (fb & kClothParticleStatic) != 0 ? 0.0f : mb;
    // Two immovable ends leave nothing to correct, and the sum is a divisor below.
    if (wa + wb == 0.0f) {
        return;
    }
    Vector3& pa = position(a);
    Vector3& pb = position(b);
    Vector3 n{pb.x - pa.x, pb.y - pa.y, pb.z - pa.z};
    const float d = n.length();
    // Coinciding particles have no direction. The vector then stays zero, and so does the
    // correction.
    if (d != 0.0f) {
        n.scaleInPlace(1.0f / d);
    }
    // In this mode a pair closer than its length is left alone, so the cloth may fold but not
    // stretch.
    if (s.onlyStretch && length > d) {
        return;
    }
    // Positive when the pair is too far apart, which pulls the ends together, and negative when
    // too close. With ends at x = 0 and 2, length 1 and both weights 1, k is 0.5 and the ends move
    // to 0.5 and 1.5. If the second end is static, k is 1 and the first moves to 1.
    const float k = (d - length) / (wa + wb);
    pa.addInPlace(Vector3{n.x * k * wa, n.y * k * wa, n.z * k * wa});
    pb.subtractInPlace(Vector3{n.x * k * wb, n.y * k * wb, n.z * k * wb});
}

void ClothLevelData::solve(uint32_t particleCount, Vector3* positions, uint32_t positionStride,
                           const uint32_t* flags, uint32_t flagStride, const float* inverseMasses,
                           uint32_t inverseMassStride, int32_t iterationsPerLevel, bool useDirectLength,
                           bool onlyStretch, float stiffness) {
    if (levelCount == 0) {
        return;
    }
    if (positions == nullptr || particleCount < particleRecords.size()) {
        reportPhysicsError(kPhysicsErrorInvalidParameter, __FILE__, __LINE__, nullptr,
                           "cloth levels over %u particles solved with %u", particleRecords.size(),
                           particleCount);
        return;
    }
    // The binding keeps the caller's pointers after the solve returns, so a later direct call of
    // solveLevel or prolongate works on the same arrays and needs them alive.
    m_binding = Binding{particleCount, positions,         positionStride,  flags,       flagStride,
                        inverseMasses, inverseMassStride, useDirectLength, onlyStretch, stiffness};
    if (!m_savedPositions.resize(particleCount, Vector3{0.0f, 0.0f, 0.0f})) {
        reportPhysicsError(kPhysicsErrorOutOfMemory, __FILE__, __LINE__, nullptr, "cloth saved positions");
        return;
    }
    // Runs from the coarsest level down, passing each level's movement to the particles that join
    // one level below. Coarser levels get more iterations: with 4 levels and 5 iterations per
    // level, levels 3, 2 and 1 get 15, 10 and 5.
    for (int32_t n = levelCount - 1; n >= 1; --n) {
        solveLevel(n, iterationsPerLevel * n);
        prolongate(n - 1, true);
    }
}

void ClothLevelData::solveLevel(int32_t level, int32_t iterations) {
    if (level < 1 || level >= levelCount || m_binding.positions == nullptr ||
        m_savedPositions.size() < particleRecords.size()) {
        return;
    }
    for (int32_t q : levelParticles[level]) {
        // Saves a particle where it enters the solve, after prolongation has moved it there.
        // Particles from higher levels keep the position saved at their own top level, so their
        // later movement adds up over the levels.
        if (particleRecords[uint32_t(q)].topLevel == level) {
            m_savedPositions[uint32_t(q)] = position(q);
        }
    }
    const ClothArray<ClothLevelConstraint>& list = levelConstraints[level];
    // The stiffness multiplies the target length: 1 keeps the recorded length and smaller values
    // aim for a shorter one.
    const float scale = m_binding.stiffness;
    for (int32_t it = 0; it < iterations; ++it) {
        const uint32_t count = list.size();
        for (uint32_t k = 0; k < count; ++k) {
            // Odd iterations run the list backwards. Each correction sees the ones before it, so
            // alternating the direction evens out the influence of the constraint order.
            const ClothLevelConstraint& c = list[(it & 1) == 0 ? k : count - 1 - k];
            if (c.disabled == 0) {
                const float length = m_binding.useDirectLength ? c.directLength : c.pathLength;
                satisfyDistance(c.particle0, c.particle1, length * scale);
            }
        }
    }
}

void ClothLevelData::prolongate(int32_t level, bool deltaMode) {
    // The top level is refused because its particles have no coarser level to take movement from.
    if (level < 0 || level >= levelCount - 1 || m_binding.positions == nullptr ||
        m_savedPositions.size() < particleRecords.size()) {
        return;
    }
    for (int32_t q : levelParticles[level]) {
        const ClothParticleLevelRecord& record = particleRecords[uint32_t(q)];
        // Particles that also belong to a higher level were moved by its solve or by an earlier
        // prolongation.
        if (record.topLevel != level) {
            continue;
        }
        Vector3 sum{0.0f, 0.0f, 0.0f};
        for (int32_t j = 0; j < record.weightCount; ++j) {
            const uint32_t at = uint32_t(record.firstWeight + j);
            const int32_t source = weightIndices[at];
            const float w = weights[at];
            // A copy, because it is subtracted from and scaled in place; a reference would move
            // the source particle.
            Vector3 term = position(source);
            if (deltaMode) {
                // In delta mode the movement since the saved position is averaged, so q keeps its
                // offset from its sources. If both sources moved by 1 in x, q moves by 1 as well,
                // since its weights add up to 1.
                term.subtractInPlace(m_savedPositions[uint32_t(source)]);
            }
            sum.addInPlace(term.scaleInPlace(w));
        }
        if (deltaMode) {
            position(q).addInPlace(sum);
        } else {
            position(q) = sum;
        }
    }
}

// Takes a particle out of the levels, and with it the coarser particles it drew its movement from,
// their sources and so on upwards. Their constraints are disabled on all levels. Numbers out of
// range are ignored.
void ClothLevelData::disableParticle(int32_t particle) {
    const uint32_t count = particleRecords.size();
    if (particle < 0 || uint32_t(particle) >= count) {
        return;
    }
    ClothArray<uint8_t> visited;
    ClothArray<int32_t> pending;
    if (!visited.resize(count, 0) || !pending.pushBack(particle)) {
        reportPhysicsError(kPhysicsErrorOutOfMemory, __FILE__, __LINE__, nullptr, "cloth particle walk");
        return;
    }
    visited[uint32_t(particle)] = 1;
    while (!pending.empty()) {
        const int32_t p = pending.back();
        pending.popBack();
        ClothParticleLevelRecord& record = particleRecords[uint32_t(p)];
        // A reference list longer than the references is a cycle: each entry is visited at most once.
        uint32_t steps = 0;
        for (int32_t r = record.firstReference; r >= 0 && steps < references.size(); ++steps) {
            const ClothConstraintReference& ref = references[uint32_t(r)];
            levelConstraints[ref.level][uint32_t(ref.constraintIndex)].disabled = 1;
            r = ref.next;
        }
        for (int32_t j = 0; j < record.weightCount; ++j) {
            const int32_t source = weightIndices[uint32_t(record.firstWeight + j)];
            // Particles are marked when pushed, not when popped, so a source shared by several
            // particles enters the list once.
            if (visited[uint32_t(source)] == 0) {
                visited[uint32_t(source)] = 1;
                pending.pushBack(source);
            }
        }
        // Without weights, prolongation in delta mode adds nothing to this particle. The count is
        // cleared after the loop above has used it to find the sources.
        record.weightCount = 0;
    }
}

// ---- the trailing section ----

namespace {

uint32_t levelStoredIndex(int32_t value) {
    // Every negative index is stored as all ones, which readSection turns back into -1, the end
    // mark of the lists.
    return value < 0 ? 0xFFFFFFFFu : uint32_t(value);
}

// A stored count whose elements (of elementBytes each) cannot all lie in the bytes left.
bool levelCountTooLarge(uint32_t count, uint32_t elementBytes, const PhysicsStream& stream) {
    // The product is taken in 64 bits: a count of 0x20000000 with 8 bytes each would wrap to 0 in
    // 32 bits and pass.
    return stream.readFailed() || uint64_t(count) * elementBytes > stream.bytesLeft();
}

bool levelIndexIn(int32_t value, uint32_t count) {
    return value >= 0 && uint32_t(value) < count;
}

} // namespace

// Field order and sizes must match readSection. The disabled marks are not stored, so a cloth read
// back starts with all its constraints enabled.
void ClothLevelData::writeSection(PhysicsStream& stream, bool swap) const {
    writeCookedU32(uint32_t(levelCount), swap, stream);
    for (int32_t l = 0; l < levelCount; ++l) {
        writeCookedU32(levelConstraints[l].size(), swap, stream);
        for (const ClothLevelConstraint& c : levelConstraints[l]) {
            writeCookedU32(uint32_t(c.particle0), swap, stream);
            writeCookedU32(uint32_t(c.particle1), swap, stream);
            writeCookedF32(c.directLength, swap, stream);
            writeCookedF32(c.pathLength, swap, stream);
        }
        writeCookedU32(levelParticles[l].size(), swap, stream);
        for (int32_t p : levelParticles[l]) {
            writeCookedU32(uint32_t(p), swap, stream);
        }
    }
    // A cloth without levels is a single zero word, and readSection likewise stops after it.
    if (levelCount == 0) {
        return;
    }
    writeCookedU32(particleRecords.size(), swap, stream);
    for (const ClothParticleLevelRecord& r : particleRecords) {
        writeCookedU32(levelStoredIndex(r.firstWeight), swap, stream);
        writeCookedU32(uint32_t(r.weightCount), swap, stream);
        writeCookedU32(uint32_t(r.topLevel), swap, stream);
        writeCookedU32(levelStoredIndex(r.firstReference), swap, stream);
    }
    writeCookedU32(weightIndices.size(), swap, stream);
    for (uint32_t i = 0; i < weightIndices.size(); ++i) {
        writeCookedU32(uint32_t(weightIndices[i]), swap, stream);
        writeCookedF32(weights[i], swap, stream);
    }
    writeCookedU32(references.size(), swap, stream);
    for (const ClothConstraintReference& r : references) {
        writeCookedU32(uint32_t(r.level), swap, stream);
        writeCookedU32(uint32_t(r.constraintIndex), swap, stream);
        writeCookedU32(levelStoredIndex(r.next), swap, stream);
    }
}

// Fills the object from the stream, or leaves it empty and returns the failure. Once something is
// wrong, the sound flag turns the remaining counts into 0 and skips their loops.
bool ClothLevelData::readSection(PhysicsStream& stream, bool swap) {
    reset();
    const uint32_t stored = readCookedU32(swap, stream);
    if (stream.readFailed()) {
        return levelRefuse("cut before the level count");
    }
    if (stored > uint32_t(kClothMaxLevels)) {
        return levelRefuse("more levels than a cloth has");
    }
    if (stored == 0) {
        return true;
    }
    const auto readInt = [&]() { return int32_t(readCookedU32(swap, stream)); };
    bool sound = true;
    for (uint32_t l = 0; l < stored && sound; ++l) {
        const uint32_t constraints = readCookedU32(swap, stream);
        // The count is compared with the bytes left before the array is resized, so a damaged
        // count cannot ask for a huge allocation. The 16 bytes are the two particles and two
        // lengths of one stored constraint.
        sound = !levelCountTooLarge(constraints, 16, stream) && levelConstraints[l].resize(constraints);
        for (uint32_t i = 0; sound && i < constraints; ++i) {
            ClothLevelConstraint& c = levelConstraints[l][i];
            c.particle0 = readInt();
            c.particle1 = readInt();
            c.directLength = readCookedF32(swap, stream);
            c.pathLength = readCookedF32(swap, stream);
            c.disabled = 0;
        }
        const uint32_t particles = sound ? readCookedU32(swap, stream) : 0;
        sound = sound && !levelCountTooLarge(particles, 4, stream) && levelParticles[l].resize(particles);
        for (uint32_t i = 0; sound && i < particles; ++i) {
            levelParticles[l][i] = readInt();
        }
    }
    const uint32_t records = sound ? readCookedU32(swap, stream) : 0;
    sound = sound && !levelCountTooLarge(records, 16, stream) && particleRecords.resize(records);
    for (uint32_t i = 0; sound && i < records; ++i) {
        ClothParticleLevelRecord& r = particleRecords[i];
        r.firstWeight = readInt();
        r.weightCount = readInt();
        r.topLevel = readInt();
        r.firstReference = readInt();
    }
    const uint32_t weightCount = sound ? readCookedU32(swap, stream) : 0;
    sound = sound && !levelCountTooLarge(weightCount, 8, stream) && weightIndices.resize(weightCount) &&
            weights.resize(weightCount);
    for (uint32_t i = 0; sound && i < weightCount; ++i) {
        weightIndices[i] = readInt();
        weights[i] = readCookedF32(swap, stream);
    }
    const uint32_t referenceCount = sound ? readCookedU32(swap, stream) : 0;
    sound = sound && !levelCountTooLarge(referenceCount, 12, stream) && references.resize(referenceCount);
    for (uint32_t i = 0; sound && i < referenceCount; ++i) {
        // Braces guarantee evaluation from left to right, so the three words are read in their
        // stored order.
        references[i] = ClothConstraintReference{readInt(), readInt(), readInt()};
    }
    // Set before the check below, which uses it as the limit for levels.
    levelCount = int32_t(stored);
    if (!sound || stream.readFailed() || !sectionIndicesSound()) {
        reset();
        return levelRefuse("counts past the data, or an index or length the arrays cannot hold");
    }
    return true;
}

// Checks what the solve and the disabling walk later use as indices without testing. Cycles in the
// reference lists are not looked for; disableParticle bounds its walk instead.
bool ClothLevelData::sectionIndicesSound() const {
    const uint32_t particles = particleRecords.size();
    for (int32_t l = 0; l < levelCount; ++l) {
        for (const ClothLevelConstraint& c : levelConstraints[l]) {
            if (!levelIndexIn(c.particle0, particles) || !levelIndexIn(c.particle1, particles) ||
                !std::isfinite(c.pathLength) || !std::isfinite(c.directLength)) {
                return false;
            }
        }
        for (int32_t p : levelParticles[l]) {
            if (!levelIndexIn(p, particles)) {
                return false;
            }
        }
    }
    for (const ClothParticleLevelRecord& r : particleRecords) {
        // A record without weights may have any start. Otherwise the whole run must lie in the
        // weight array, and the 64-bit sum keeps a start near the 32-bit maximum from overflowing.
        const bool weightsSound =
            r.weightCount == 0 || (r.weightCount > 0 && r.firstWeight >= 0 &&
                                   int64_t(r.firstWeight) + r.weightCount <= int64_t(weightIndices.size()));
        if (!levelIndexIn(r.topLevel, uint32_t(levelCount)) || !weightsSound ||
            (r.firstReference != -1 && !levelIndexIn(r.firstReference, references.size()))) {
            return false;
        }
    }
    for (uint32_t i = 0; i < weightIndices.size(); ++i) {
        if (!levelIndexIn(weightIndices[i], particles) || !std::isfinite(weights[i])) {
            return false;
        }
    }
    for (const ClothConstraintReference& r : references) {
        // The level is tested first because the next condition uses it to pick the constraint
        // list.
        if (!levelIndexIn(r.level, uint32_t(levelCount)) ||
            !levelIndexIn(r.constraintIndex, levelConstraints[r.level].size()) ||
            (r.next != -1 && !levelIndexIn(r.next, references.size()))) {
            return false;
        }
    }
    return true;
}

} // namespace vireo::physicssdk
