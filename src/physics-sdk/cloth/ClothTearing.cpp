// Tearing: one particle becomes several. The triangles around it are grouped into fans that stay
// connected; the first fan keeps the particle, every further fan gets a copy appended to the particle
// array. The user's numbering grows through externalToInternal and parentIndices, and every cut between
// two triangles is recorded as a split record.
#include "physics-sdk/cloth/ClothMath.h"
#include "physics-sdk/cloth/CoreCloth.h"
#include "physics-sdk/foundation/PhysicsErrors.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace vireo::physicssdk {

namespace {

// A triangle's centroid is a third of its corners' sum.
constexpr float kTearTriangleCentroid = 1.0f / 3.0f;

// One triangle that touches P, the particle being split. It keeps the outer vertices under their
// old numbers, so lookups stay valid while constraints and triangles are being rewritten.
struct TearCorner {
    uint32_t entry;     // P's place in primitiveIndices
    uint32_t next;      // the corner after P in the triangle's order
    uint32_t afterNext; // the one after that
    // -1 until TearFans assigns a number. Fan 0 stays with P, and a higher fan goes to a copy.
    int32_t fan;
    // 1 or -1 for the side of the cut plane the centroid lies on, and 1 throughout when no plane
    // is given.
    int32_t side;
    uint32_t triangle;
};

// Remembers which user index a pair of old user index and fan received, so further corners with
// the same pair share it.
struct TearUserTriple {
    uint32_t oldIndex;
    uint32_t newIndex;
    int32_t fan;
};

// Groups the triangles around P by walking from one to the next over the edges they share at P.
// Corners must arrive with fan -1, and the numbers are written into them.
class TearFans {
public:
    TearFans(std::vector<TearCorner>& corners, bool particleTearable,
             const ClothArray<ClothParticle>& particles)
        : m_corners(corners), m_tearable(particleTearable), m_particles(particles) {}

    // Fan numbers for every corner; the number of fans.
    int32_t build() {
        int32_t g = 0;
        // A corner not yet reached opens a new fan, which spreads from both of its outer vertices.
        // Six triangles in a closed ring, cut three and three across tearable edges, give two fans
        // and so one copy.
        for (TearCorner& start : m_corners) {
            if (start.fan >= 0) {
                continue;
            }
            start.fan = g;
            walk(start.next, start.side, g);
            walk(start.afterNext, start.side, g);
            ++g;
        }
        return g;
    }

private:
    // Crosses the edge from P to m into an ungrouped triangle and continues from that triangle's
    // other outer vertex. A triangle on the other side of the cut joins only if P is tearable and
    // m is not. The side compared remains that of the fan's first triangle, and the walk ends
    // because each step uses up a corner.
    void walk(uint32_t m, int32_t side, int32_t g) {
        for (;;) {
            TearCorner* found = nullptr;
            const bool mTearable = (m_particles[m].flags & kParticleTearable) != 0;
            for (TearCorner& c : m_corners) {
                if (c.fan < 0 && (c.next == m || c.afterNext == m) &&
                    (c.side == side || (m_tearable && !mTearable))) {
                    found = &c;
                    break;
                }
            }
            if (found == nullptr) {
                return;
            }
            found->fan = g;
            m = found->next == m ? found->afterNext : found->next;
        }
    }

    std::vector<TearCorner>& m_corners;
    bool m_tearable;
    const ClothArray<ClothParticle>& m_particles;
};

} // namespace

// Must be asked before anything is appended, because a split has no way back once it has begun.
// The sums are made in 64 bits so they cannot wrap.
bool CoreCloth::tearCapacityAllows(uint32_t copies) {
    if (uint64_t(receiveBuffers.maxVertices) < uint64_t(particles.size()) + copies ||
        uint64_t(externalToInternal.size()) + copies > uint64_t(receiveBuffers.maxVertices)) {
        reportPhysicsError(kPhysicsErrorWarning, __FILE__, __LINE__, nullptr,
                           "a tear would give the cloth more vertices than its receive buffers hold");
        return false;
    }
    return true;
}

// Splits P along the plane through it with the given normal. Without a normal it separates only
// triangles that no longer connect through an edge at P. False means nothing was changed: P is
// held, all its triangles form one fan, or there is no room for the copies.
bool CoreCloth::splitClothParticle(uint32_t p, const Vector3* normal) {
    if (p >= particles.size() || (particles[p].flags & (kParticleHeld | kParticleHeldRigidly)) != 0) {
        return false;
    }
    // The first copy's index. Fan f above zero becomes particle r + f - 1, so with r 100 fans 0, 1
    // and 2 map to P, 100 and 101.
    const uint32_t r = particles.size();
    std::vector<TearCorner> corners;
    const float planeOffset = normal != nullptr ? clothDot(*normal, particles[p].position) : 0.0f;
    for (uint32_t t = 0; t < triangleCount; ++t) {
        for (uint32_t k = 0; k < 3; ++k) {
            if (primitiveIndices[3 * t + k] != p) {
                continue;
            }
            TearCorner c{3 * t + k,
                         primitiveIndices[3 * t + (k + 1) % 3],
                         primitiveIndices[3 * t + (k + 2) % 3],
                         -1,
                         1,
                         t};
            if (normal != nullptr) {
                const Vector3 centroid =
                    clothScale(clothAdd(clothAdd(particles[p].position, particles[c.next].position),
                                        particles[c.afterNext].position),
                               kTearTriangleCentroid);
                // Only the sign of the comparison counts, so the normal need not have unit length.
                // A centroid exactly on the plane goes to side -1.
                c.side = clothDot(*normal, centroid) > planeOffset ? 1 : -1;
            }
            corners.push_back(c);
            break;
        }
    }
    TearFans fans(corners, (particles[p].flags & kParticleTearable) != 0, particles);
    const int32_t fanCount = fans.build();
    const uint32_t copies = fanCount > 0 ? uint32_t(fanCount - 1) : 0;
    if (copies == 0 || !tearCapacityAllows(copies)) {
        return false;
    }
    // The copies must exist before any index refers to them. The array may move as it grows, so
    // particles are addressed by index from here on.
    appendParticleCopies(p, copies, true);
    const auto fanParticle = [p, r](int32_t fan) { return fan <= 0 ? p : r + uint32_t(fan) - 1; };
    // Cuts between triangles of different fans, over the edges the two triangles share.
    for (size_t i = 0; i < corners.size(); ++i) {
        for (size_t j = i + 1; j < corners.size(); ++j) {
            if (corners[i].fan == corners[j].fan) {
                continue;
            }
            // Shared edges are recognised by equal vertex numbers in either direction. This works
            // only while both triangles still name P, so it precedes the rewriting of
            // primitiveIndices below.
            const uint32_t* a = &primitiveIndices[3 * corners[i].triangle];
            const uint32_t* b = &primitiveIndices[3 * corners[j].triangle];
            for (uint32_t e = 0; e < 3; ++e) {
                for (uint32_t f = 0; f < 3; ++f) {
                    const uint32_t a0 = a[e], a1 = a[(e + 1) % 3], b0 = b[f], b1 = b[(f + 1) % 3];
                    if ((a0 == b0 && a1 == b1) || (a0 == b1 && a1 == b0)) {
                        clothSplitRecords.pushBack(ClothSplitRecord{corners[i].triangle, corners[j].triangle,
                                                                    uint8_t(e), uint8_t(f), 0});
                    }
                }
            }
        }
    }
    // The fan of the triangle made of P and the two other vertices (0 when no corner has it).
    const auto fanOf = [&corners, p](uint32_t x, uint32_t y, uint32_t z) -> int32_t {
        // The lookup uses the old vertex numbers stored in the corners, so it still answers
        // correctly after some constraints have been changed.
        uint32_t others[2];
        uint32_t n = 0;
        for (uint32_t v : {x, y, z}) {
            if (v != p && n < 2) {
                others[n++] = v;
            }
        }
        if (n != 2) {
            return 0;
        }
        for (const TearCorner& c : corners) {
            if ((c.next == others[0] && c.afterNext == others[1]) ||
                (c.next == others[1] && c.afterNext == others[0])) {
                return c.fan;
            }
        }
        return 0;
    };
    std::vector<uint32_t> neighbours;
    for (uint32_t i = 0; i < constraints.size(); ++i) {
        ClothConstraint& e = constraints[i];
        const uint32_t a = e.vertexA, b = e.vertexB;
        const int32_t pc = int32_t(p);
        // A constraint can serve two triangles, one with wingC and one with wingD. While copyA is
        // negative both use vertexA and vertexB. Once the edge is cut, the wingD triangle has its
        // own ends in copyA and copyB.
        if (e.copyA < 0) {
            if (a != p && b != p) {
                // The edge does not touch P, but P may be the corner opposite to it, and that
                // corner follows its triangle's fan.
                if (e.wingC == pc && fanOf(a, b, p) > 0) {
                    e.wingC = int32_t(fanParticle(fanOf(a, b, p)));
                } else if (e.wingD == pc && fanOf(a, b, p) > 0) {
                    e.wingD = int32_t(fanParticle(fanOf(a, b, p)));
                }
                continue;
            }
            const int32_t fc = e.wingC >= 0 ? fanOf(a, b, uint32_t(e.wingC)) : 0;
            uint32_t& end = a == p ? e.vertexA : e.vertexB;
            // With a single triangle on the edge there is nothing to separate: the end simply
            // follows that triangle.
            if (e.wingD < 0) {
                if (fc > 0) {
                    end = fanParticle(fc);
                }
                continue;
            }
            const int32_t fd = fanOf(a, b, uint32_t(e.wingD));
            // Both triangles went to the same fan, so the edge stays whole and moves with them.
            if (fc == fd) {
                if (fc > 0) {
                    end = fanParticle(fc);
                }
                continue;
            }
            // The cut runs along this edge. Both ends are copied from the values read before any
            // change, then P is replaced in each half by its own fan's particle. For fans 0 and 1,
            // the main half keeps P and the copy gets r.
            e.copyA = int32_t(a);
            e.copyB = int32_t(b);
            if (fc > 0) {
                end = fanParticle(fc);
            }
            if (fd > 0) {
                (a == p ? e.copyA : e.copyB) = int32_t(fanParticle(fd));
            }
            // The far end of a cut edge is where the tear can continue.
            neighbours.push_back(a == p ? b : a);
            continue;
        }
        // An edge cut earlier has two independent halves, and P may occur in one or both. The two
        // tests are made before either half is altered.
        const bool inMain = a == p || b == p || e.wingC == pc;
        const bool inCopy = e.copyA == pc || e.copyB == pc || e.wingD == pc;
        if (inMain) {
            const int32_t f = e.wingC >= 0 ? fanOf(a, b, uint32_t(e.wingC)) : 0;
            if (f > 0) {
                if (e.vertexA == p) {
                    e.vertexA = fanParticle(f);
                } else if (e.vertexB == p) {
                    e.vertexB = fanParticle(f);
                } else {
                    e.wingC = int32_t(fanParticle(f));
                }
            }
        }
        if (inCopy && e.wingD >= 0) {
            const int32_t f = fanOf(uint32_t(e.copyA), uint32_t(e.copyB), uint32_t(e.wingD));
            if (f > 0) {
                if (e.copyA == pc) {
                    e.copyA = int32_t(fanParticle(f));
                } else if (e.copyB == pc) {
                    e.copyB = int32_t(fanParticle(f));
                } else {
                    e.wingD = int32_t(fanParticle(f));
                }
            }
        }
    }
    // Triangles change only now, because the cut records above compare their old numbers.
    for (const TearCorner& c : corners) {
        if (c.fan > 0) {
            primitiveIndices[c.entry] = fanParticle(c.fan);
        }
    }
    std::vector<uint32_t> entries;
    std::vector<int32_t> entryFans;
    for (const TearCorner& c : corners) {
        entries.push_back(c.entry);
        entryFans.push_back(c.fan);
    }
    renumberUserIndices(p, entryFans.data(), entries.data(), uint32_t(entries.size()), r);
    for (uint32_t v : neighbours) {
        // The mark makes later tears start from this vertex. With a normal given, the neighbour is
        // also split at once, but only where its triangles have already come apart. That call
        // passes no normal, so the recursion stops one level down.
        if ((particles[v].flags & (kParticleHeld | kParticleHeldRigidly)) == 0) {
            particles[v].flags |= kParticleTearPreferred;
            if (normal != nullptr) {
                splitClothParticle(v, nullptr);
            }
        }
    }
    parentsChanged = indicesChanged = topologyChanged = 1;
    tellSplit(p);
    return true;
}

// Takes P out of the hierarchy and the particle graph, whose links describe the connections P had
// before the split. The copies are not entered in either.
void CoreCloth::tellSplit(uint32_t p) {
    hierarchy.disableParticle(int32_t(p));
    particleGraph.removeParticle(int32_t(p));
}

void CoreCloth::appendParticleCopies(uint32_t p, uint32_t copies, bool clearPinned) {
    // Cleared before copying, so neither P nor its copies keep the preference that may have led to
    // this split.
    particles[p].flags &= ~kParticleTearPreferred;
    for (uint32_t f = 1; f <= copies; ++f) {
        // Copied to a local first, because appending may move the array and a reference into it
        // would then dangle.
        ClothParticle copy = particles[p];
        if (clearPinned) {
            copy.flags &= ~kParticlePinned;
        }
        particles.pushBack(copy);
        // useCounts runs parallel to the particles and has to grow with them.
        useCounts.pushBack(p < useCounts.size() ? useCounts[p] : 0);
    }
}

// Gives the user's vertices their new numbers, one per pair of user index and fan. If user index 7
// appears in fans 0, 0 and 1 and 40 user vertices exist, the entries become 7, 7 and 40, with 7 as
// the parent of 40.
void CoreCloth::renumberUserIndices(uint32_t particle, const int32_t* fans, const uint32_t* entries,
                                    uint32_t count, uint32_t firstNew) {
    const auto fanParticle = [particle, firstNew](int32_t fan) {
        return fan <= 0 ? particle : firstNew + uint32_t(fan) - 1;
    };
    // The first fan keeps the user index, later fans get new ones whose parent it is.
    std::vector<TearUserTriple> triples;
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t user = publishedIndices[entries[i]];
        bool same = false;
        bool other = false;
        for (const TearUserTriple& t : triples) {
            if (t.oldIndex == user && t.fan == fans[i]) {
                publishedIndices[entries[i]] = t.newIndex;
                same = true;
                break;
            }
            other = other || t.oldIndex == user;
        }
        if (same) {
            continue;
        }
        if (other) {
            // The new user index is the table's current size, so externalToInternal and
            // parentIndices must stay equally long for the parent to land at the same index.
            const uint32_t added = externalToInternal.size();
            publishedIndices[entries[i]] = added;
            externalToInternal.pushBack(fanParticle(fans[i]));
            parentIndices.pushBack(user);
            triples.push_back(TearUserTriple{user, added, fans[i]});
        } else {
            triples.push_back(TearUserTriple{user, user, fans[i]});
            // The fan met first keeps the user index even if it is not fan 0. The index then has
            // to point at that fan's copy instead of P.
            if (user < externalToInternal.size()) {
                externalToInternal[user] = fanParticle(fans[i]);
            }
        }
    }
}

namespace {

// A tetrahedron's centroid is a quarter of its corners' sum.
constexpr float kTearTetrahedronCentroid = 0.25f;

// One tetrahedron listed for P, the particle being split, with what is needed to move it to a copy
// after the shared arrays have changed.
struct TetraTearCorner {
    uint32_t entry;     // P's place in primitiveIndices
    uint32_t others[3]; // the other corners in the tetrahedron's order after P
    // -1 until buildTetraFans assigns a number. A collapsed tetrahedron starts at 0, so the search
    // passes it by.
    int32_t fan;
    int32_t side;
    uint32_t tetrahedron;
    int32_t constraint; // the tetrahedron's constraint record, -1 when it has none
    bool holdsP;        // false for a collapsed tetrahedron that no longer names P
};

bool tetraCornerHas(const TetraTearCorner& c, uint32_t v) {
    return c.others[0] == v || c.others[1] == v || c.others[2] == v;
}

// The fans of the tetrahedra around P: tetrahedra sharing a face through P stay together when they lie on
// the same side of the cut, or when that face cannot tear.
int32_t buildTetraFans(std::vector<TetraTearCorner>& corners, const ClothArray<ClothParticle>& particles) {
    int32_t g = 0;
    std::vector<std::pair<uint32_t, uint32_t>> pending;
    for (TetraTearCorner& start : corners) {
        if (start.fan >= 0) {
            continue;
        }
        start.fan = g;
        const int32_t side = start.side;
        pending.clear();
        // Two outer corners together with P name a face, so others 4, 7 and 9 give the faces
        // (4,7), (7,9) and (9,4).
        pending.emplace_back(start.others[0], start.others[1]);
        pending.emplace_back(start.others[1], start.others[2]);
        pending.emplace_back(start.others[2], start.others[0]);
        while (!pending.empty()) {
            const auto [u, v] = pending.back();
            pending.pop_back();
            // The face can tear only if both of its outer corners can. Otherwise the tetrahedron
            // behind it joins whatever its side.
            const bool tearable = (particles[u].flags & kParticleTearable) != 0 &&
                                  (particles[v].flags & kParticleTearable) != 0;
            for (TetraTearCorner& c : corners) {
                if (c.fan >= 0 || !tetraCornerHas(c, u) || !tetraCornerHas(c, v) ||
                    (c.side != side && tearable)) {
                    continue;
                }
                c.fan = g;
                uint32_t w = c.others[0];
                for (uint32_t k = 0; k < 3; ++k) {
                    if (c.others[k] != u && c.others[k] != v) {
                        w = c.others[k];
                    }
                }
                // The tetrahedron was entered through face (u,v), so the two faces left to explore
                // are those with its remaining corner w.
                pending.emplace_back(u, w);
                pending.emplace_back(v, w);
                // A face has at most two tetrahedra, so once the one behind it is found the search
                // can stop.
                break;
            }
        }
        ++g;
    }
    return g;
}

// The three particles of face f of the tetrahedron whose corners start at c, sorted.
void tetraFaceParticles(const uint32_t* c, uint32_t f, uint32_t (&out)[3]) {
    for (uint32_t k = 0; k < 3; ++k) {
        out[k] = c[kTetraFaceCorners[f][k]];
    }
    // Sorting lets two tetrahedra that list the same face in different orders compare equal:
    // (9,4,7) and (7,9,4) both become (4,7,9).
    std::sort(out, out + 3);
}

} // namespace

// The tetrahedral counterpart of splitClothParticle. It finds the tetrahedra through the
// per-vertex list, which it must keep correct for P and its copies so that they can be split
// again.
bool CoreCloth::splitSoftBodyParticle(uint32_t p, const Vector3* normal) {
    if (p >= particles.size()) {
        return false;
    }
    const uint32_t own = particles[p].flags;
    // An attachment blocks the split, while a hold that comes from a contact does not. An earlier
    // failure for lack of room is final, and the last test makes sure P has a range pair to read.
    if ((own & (kParticleHeldRigidly | kParticleSplitFailed)) != 0 ||
        ((own & kParticleHeld) != 0 && (own & kParticleInContact) == 0) ||
        tetraRangeOfVertex.size() < 2 * (uint64_t(p) + 1)) {
        return false;
    }
    const uint32_t r = particles.size();
    const uint32_t first = tetraRangeOfVertex[2 * p];
    const uint32_t listed = tetraRangeOfVertex[2 * p + 1];
    if (uint64_t(first) + listed > tetraOfVertex.size()) {
        return false;
    }
    const float planeOffset = normal != nullptr ? clothDot(*normal, particles[p].position) : 0.0f;
    std::vector<TetraTearCorner> corners;
    for (uint32_t j = 0; j < listed; ++j) {
        const uint32_t t = tetraOfVertex[first + j];
        const uint32_t* c = &primitiveIndices[4 * t];
        uint32_t k = 0;
        // k ends at 4 when the tetrahedron no longer names P, and the entry then falls back to
        // corner 0, which belongs to another particle. Code that writes through entry must check
        // holdsP first.
        while (k < 4 && c[k] != p) {
            ++k;
        }
        // A collapsed tetrahedron no longer names P; it keeps its place in the list with P's first fan.
        TetraTearCorner corner{4 * t + (k < 4 ? k : 0),
                               {c[(k + 1) % 4], c[(k + 2) % 4], c[(k + 3) % 4]},
                               k < 4 ? -1 : 0,
                               1,
                               t,
                               2 * uint64_t(t) + 1 < tetraConstraintMap.size() ? tetraConstraintMap[2 * t + 1]
                                                                               : -1,
                               k < 4};
        if (normal != nullptr && k < 4) {
            Vector3 sum = particles[c[0]].position;
            for (uint32_t m = 1; m < 4; ++m) {
                sum = clothAdd(sum, particles[c[m]].position);
            }
            corner.side = clothDot(*normal, clothScale(sum, kTearTetrahedronCentroid)) > planeOffset ? 1 : -1;
        }
        corners.push_back(corner);
    }
    const int32_t fanCount = buildTetraFans(corners, particles);
    const uint32_t copies = fanCount > 0 ? uint32_t(fanCount - 1) : 0;
    if (copies == 0) {
        return false;
    }
    if (!tearCapacityAllows(copies)) {
        // Stops this particle from being tried again, which would repeat the capacity warning on
        // later steps.
        particles[p].flags |= kParticleSplitFailed;
        return false;
    }
    appendParticleCopies(p, copies, false);
    const auto fanParticle = [p, r](int32_t fan) { return fan <= 0 ? p : r + uint32_t(fan) - 1; };
    const auto tearable = [this](uint32_t v) { return (particles[v].flags & kParticleTearable) != 0; };
    // Cuts between tetrahedra of different fans, over the tearable faces the two share.
    for (size_t i = 0; i < corners.size(); ++i) {
        for (size_t j = i + 1; j < corners.size(); ++j) {
            // Faces are compared while both tetrahedra still name P, so this has to come before
            // primitiveIndices changes.
            if (corners[i].fan == corners[j].fan || !corners[i].holdsP || !corners[j].holdsP) {
                continue;
            }
            const uint32_t* a = &primitiveIndices[4 * corners[i].tetrahedron];
            const uint32_t* b = &primitiveIndices[4 * corners[j].tetrahedron];
            for (uint32_t fa = 0; fa < 4; ++fa) {
                uint32_t faceA[3];
                tetraFaceParticles(a, fa, faceA);
                if (!tearable(faceA[0]) || !tearable(faceA[1]) || !tearable(faceA[2])) {
                    continue;
                }
                for (uint32_t fb = 0; fb < 4; ++fb) {
                    uint32_t faceB[3];
                    tetraFaceParticles(b, fb, faceB);
                    if (faceA[0] == faceB[0] && faceA[1] == faceB[1] && faceA[2] == faceB[2]) {
                        softBodySplitRecords.pushBack(ClothSplitRecord{
                            corners[i].tetrahedron, corners[j].tetrahedron, uint8_t(fa), uint8_t(fb), 0});
                    }
                }
            }
        }
    }
    std::vector<uint32_t> entries;
    std::vector<int32_t> entryFans;
    for (const TetraTearCorner& c : corners) {
        if (!c.holdsP) {
            continue;
        }
        if (c.fan > 0) {
            primitiveIndices[c.entry] = fanParticle(c.fan);
        }
        entries.push_back(c.entry);
        entryFans.push_back(c.fan);
    }
    renumberUserIndices(p, entryFans.data(), entries.data(), uint32_t(entries.size()), r);
    // P's list of tetrahedra by fan; every copy takes its fan's part of the same storage.
    std::vector<uint32_t> fanStarts(size_t(fanCount) + 1, 0);
    // A counting sort by fan. Fans 0, 1, 0, 1, 1 give starts 0, 2 and 5: P keeps two tetrahedra
    // from first on, and the copy gets three from first + 2.
    for (const TetraTearCorner& c : corners) {
        ++fanStarts[size_t(c.fan) + 1];
    }
    for (size_t f = 1; f < fanStarts.size(); ++f) {
        fanStarts[f] += fanStarts[f - 1];
    }
    std::vector<uint32_t> fill(fanStarts.begin(), fanStarts.end() - 1);
    for (const TetraTearCorner& c : corners) {
        // Overwriting the list in place loses nothing, since the corners hold the tetrahedron
        // numbers read from it.
        tetraOfVertex[first + fill[size_t(c.fan)]++] = c.tetrahedron;
    }
    tetraRangeOfVertex[2 * p + 1] = fanStarts[1];
    for (int32_t f = 1; f < fanCount; ++f) {
        // The pairs are appended in fan order, so they match the copies' particle indices provided
        // the table held exactly one pair per particle before.
        tetraRangeOfVertex.pushBack(first + fanStarts[size_t(f)]);
        tetraRangeOfVertex.pushBack(fanStarts[size_t(f) + 1] - fanStarts[size_t(f)]);
    }
    // The constraint records follow their tetrahedra; the edges through P take their rest lengths back.
    std::vector<std::pair<uint32_t, int32_t>> others;
    for (const TetraTearCorner& c : corners) {
        if (!c.holdsP) {
            continue;
        }
        for (uint32_t v : c.others) {
            others.emplace_back(v, c.fan);
        }
        if (c.constraint < 0 || uint32_t(c.constraint) >= constraints.size()) {
            continue;
        }
        ClothConstraint& record = constraints[uint32_t(c.constraint)];
        // The record is searched for P on its own, without assuming that its corners are in the
        // same order as primitiveIndices.
        for (uint32_t k = 0; k < 4; ++k) {
            if (record.corner(k) != p) {
                continue;
            }
            if (c.fan > 0) {
                record.setCorner(k, fanParticle(c.fan));
            }
            // Three of the six edges meet at P. One that was switched off here relied on another
            // record, which may now belong to a different fan, so a positive length makes this
            // tetrahedron hold the edge itself.
            for (uint32_t e = 0; e < 6; ++e) {
                if (kTetraEdgeCorners[e][0] == k || kTetraEdgeCorners[e][1] == k) {
                    record.values[e] = std::fabs(record.values[e]);
                }
            }
            break;
        }
    }
    // Neighbours shared by two fans lie on the cut: they tear next.
    std::sort(others.begin(), others.end());
    std::vector<uint32_t> neighbours;
    for (size_t i = 0; i < others.size();) {
        size_t j = i;
        bool twoFans = false;
        while (j < others.size() && others[j].first == others[i].first) {
            twoFans = twoFans || others[j].second != others[i].second;
            ++j;
        }
        if (twoFans && others[i].first != p) {
            neighbours.push_back(others[i].first);
        }
        i = j;
    }
    for (uint32_t v : neighbours) {
        if (v < particles.size() && (particles[v].flags & (kParticleHeld | kParticleHeldRigidly)) == 0) {
            particles[v].flags |= kParticleTearPreferred;
            if (normal != nullptr) {
                // Without a normal the neighbour splits only where its tetrahedra have already
                // separated, and this second call does not go on to further neighbours.
                splitSoftBodyParticle(v, nullptr);
            }
        }
    }
    parentsChanged = indicesChanged = topologyChanged = 1;
    tellSplit(p);
    return true;
}

// Splits one end of each edge stretched to its limit, using the edge's direction as the cut's
// normal, so the tear opens across the pull.
bool CoreCloth::tearStretchedEdges() {
    const uint32_t present = constraints.size();
    bool tore = false;
    for (uint32_t i = 0; i < present; ++i) {
        // The record is copied because a split rewrites constraints. The particle references below
        // must not be used after the split, which may move the particle array.
        const ClothConstraint e = constraints[i];
        const ClothParticle& a = particles[e.vertexA];
        const ClothParticle& b = particles[e.vertexB];
        if (((a.flags | b.flags) & kParticleRemoved) != 0) {
            continue;
        }
        // Masking both bits and comparing with one asks for tearable and not pinned in a single
        // test.
        const bool aCandidate = (a.flags & (kParticleTearable | kParticlePinned)) == kParticleTearable;
        const bool bCandidate = (b.flags & (kParticleTearable | kParticlePinned)) == kParticleTearable;
        if (!aCandidate && !bCandidate) {
            continue;
        }
        const Vector3 d = clothSub(a.position, b.position);
        // Compared as squares to avoid a root. With tearStretchLimit 1.5 and rest length 0.1 the
        // limit is 0.15, so an edge 0.2 long gives 0.04 against 0.0225 and tears.
        const float limit = tearStretchLimit * e.restLength();
        if (clothLengthSq(d) < limit * limit) {
            continue;
        }
        uint32_t chosen;
        // A lone candidate is taken as it is. Between two, the one marked by an earlier split
        // wins, with vertexA checked first, so a tear tends to go on from where it stopped. With
        // no mark, the low bit of tearParity decides.
        if (!aCandidate) {
            chosen = e.vertexB;
        } else if (!bCandidate || (a.flags & kParticleTearPreferred) != 0) {
            chosen = e.vertexA;
        } else if ((b.flags & kParticleTearPreferred) != 0) {
            chosen = e.vertexB;
        } else {
            chosen = (tearParity & 1) != 0 ? e.vertexB : e.vertexA;
        }
        // The split stands on the left of the or, so it still runs after an earlier edge has torn.
        tore = splitClothParticle(chosen, &d) || tore;
    }
    if (tore) {
        wakeUp(wakeTimer);
    }
    return tore;
}

bool CoreCloth::tearStretchedTetraEdges() {
    const uint32_t present = constraints.size();
    bool tore = false;
    for (uint32_t i = 0; i < present; ++i) {
        for (uint32_t e = 0; e < 6; ++e) {
            // Fetched again for each edge, because a split at the previous edge may have replaced
            // a corner or switched edges back on in this same record.
            const ClothConstraint& record = constraints[i];
            const float restLength = record.values[e];
            if (restLength < 0.0f) {
                continue;
            }
            const uint32_t f = record.corner(kTetraEdgeCorners[e][0]);
            const uint32_t g = record.corner(kTetraEdgeCorners[e][1]);
            if (f >= particles.size() || g >= particles.size()) {
                continue;
            }
            const bool fTearable = (particles[f].flags & kParticleTearable) != 0;
            const bool gTearable = (particles[g].flags & kParticleTearable) != 0;
            if (!fTearable && !gTearable) {
                continue;
            }
            const Vector3 d = clothSub(particles[f].position, particles[g].position);
            const float limit = tearStretchLimit * restLength;
            if (clothLengthSq(d) < limit * limit) {
                continue;
            }
            uint32_t chosen;
            // If only one end can tear it is chosen. If both can, f is taken only when an earlier
            // split marked it, and g in all other cases.
            if (!fTearable) {
                chosen = g;
            } else if (!gTearable || (particles[f].flags & kParticleTearPreferred) != 0) {
                chosen = f;
            } else {
                chosen = g;
            }
            tore = splitSoftBodyParticle(chosen, &d) || tore;
        }
    }
    // New particles and cut edges need further steps to settle, so the sleep countdown starts
    // again.
    if (tore) {
        wakeUp(wakeTimer);
    }
    return tore;
}

} // namespace vireo::physicssdk
