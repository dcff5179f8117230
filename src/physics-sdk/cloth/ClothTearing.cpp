// Tearing: one particle becomes several. The triangles around it are grouped into fans that stay
// connected; the first fan keeps the particle, every further fan gets a copy appended to the particle
// array. The user's numbering grows through externalToInternal and parentIndices, and every cut between
// two triangles is recorded as a split record.
#include "physics-sdk/cloth/ClothMath.h"
#include "physics-sdk/cloth/CoreCloth.h"
#include "physics-sdk/foundation/PhysicsErrors.h"

#include <vector>

namespace vireo::physicssdk {

namespace {

// A triangle's centroid is a third of its corners' sum.
constexpr float kTearTriangleCentroid = 1.0f / 3.0f;

struct TearCorner {
    uint32_t entry;     // P's place in primitiveIndices
    uint32_t next;      // the corner after P in the triangle's order
    uint32_t afterNext; // the one after that
    int32_t fan;
    int32_t side;
    uint32_t triangle;
};

struct TearUserTriple {
    uint32_t oldIndex;
    uint32_t newIndex;
    int32_t fan;
};

class TearFans {
public:
    TearFans(std::vector<TearCorner>& corners, bool particleTearable,
             const ClothArray<ClothParticle>& particles)
        : m_corners(corners), m_tearable(particleTearable), m_particles(particles) {}

    // Fan numbers for every corner; the number of fans.
    int32_t build() {
        int32_t g = 0;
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

bool CoreCloth::tearCapacityAllows(uint32_t copies) {
    if (uint64_t(receiveBuffers.maxVertices) < uint64_t(particles.size()) + copies ||
        uint64_t(externalToInternal.size()) + copies > uint64_t(receiveBuffers.maxVertices)) {
        reportPhysicsError(kPhysicsErrorWarning, __FILE__, __LINE__, nullptr,
                           "a tear would give the cloth more vertices than its receive buffers hold");
        return false;
    }
    return true;
}

bool CoreCloth::splitClothParticle(uint32_t p, const Vector3* normal) {
    if (p >= particles.size() || (particles[p].flags & (kParticleHeld | kParticleHeldRigidly)) != 0) {
        return false;
    }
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
    particles[p].flags &= ~kParticleTearPreferred;
    const auto fanParticle = [p, r](int32_t fan) { return fan <= 0 ? p : r + uint32_t(fan) - 1; };
    for (uint32_t f = 1; f <= copies; ++f) {
        ClothParticle copy = particles[p];
        copy.flags &= ~kParticlePinned;
        particles.pushBack(copy);
        useCounts.pushBack(p < useCounts.size() ? useCounts[p] : 0);
    }
    // Cuts between triangles of different fans, over the edges the two triangles share.
    for (size_t i = 0; i < corners.size(); ++i) {
        for (size_t j = i + 1; j < corners.size(); ++j) {
            if (corners[i].fan == corners[j].fan) {
                continue;
            }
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
        if (e.copyA < 0) {
            if (a != p && b != p) {
                if (e.wingC == pc && fanOf(a, b, p) > 0) {
                    e.wingC = int32_t(fanParticle(fanOf(a, b, p)));
                } else if (e.wingD == pc && fanOf(a, b, p) > 0) {
                    e.wingD = int32_t(fanParticle(fanOf(a, b, p)));
                }
                continue;
            }
            const int32_t fc = e.wingC >= 0 ? fanOf(a, b, uint32_t(e.wingC)) : 0;
            uint32_t& end = a == p ? e.vertexA : e.vertexB;
            if (e.wingD < 0) {
                if (fc > 0) {
                    end = fanParticle(fc);
                }
                continue;
            }
            const int32_t fd = fanOf(a, b, uint32_t(e.wingD));
            if (fc == fd) {
                if (fc > 0) {
                    end = fanParticle(fc);
                }
                continue;
            }
            e.copyA = int32_t(a);
            e.copyB = int32_t(b);
            if (fc > 0) {
                end = fanParticle(fc);
            }
            if (fd > 0) {
                (a == p ? e.copyA : e.copyB) = int32_t(fanParticle(fd));
            }
            neighbours.push_back(a == p ? b : a);
            continue;
        }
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
    for (const TearCorner& c : corners) {
        if (c.fan > 0) {
            primitiveIndices[c.entry] = fanParticle(c.fan);
        }
    }
    // The user numbering: the first fan keeps the user index, later fans get new ones whose parent it is.
    std::vector<TearUserTriple> triples;
    for (const TearCorner& c : corners) {
        const uint32_t user = publishedIndices[c.entry];
        bool same = false;
        bool other = false;
        for (const TearUserTriple& t : triples) {
            if (t.oldIndex == user && t.fan == c.fan) {
                publishedIndices[c.entry] = t.newIndex;
                same = true;
                break;
            }
            other = other || t.oldIndex == user;
        }
        if (same) {
            continue;
        }
        if (other) {
            const uint32_t added = externalToInternal.size();
            publishedIndices[c.entry] = added;
            externalToInternal.pushBack(fanParticle(c.fan));
            parentIndices.pushBack(user);
            triples.push_back(TearUserTriple{user, added, c.fan});
        } else {
            triples.push_back(TearUserTriple{user, user, c.fan});
            externalToInternal[user] = fanParticle(c.fan);
        }
    }
    for (uint32_t v : neighbours) {
        if ((particles[v].flags & (kParticleHeld | kParticleHeldRigidly)) == 0) {
            particles[v].flags |= kParticleTearPreferred;
            if (normal != nullptr) {
                splitClothParticle(v, nullptr);
            }
        }
    }
    parentsChanged = indicesChanged = topologyChanged = 1;
    return true;
}

bool CoreCloth::splitSoftBodyParticle(uint32_t, const Vector3*) {
    // Soft bodies keep their particles whole.
    return false;
}

bool CoreCloth::tearStretchedEdges() {
    const uint32_t present = constraints.size();
    bool tore = false;
    for (uint32_t i = 0; i < present; ++i) {
        const ClothConstraint e = constraints[i];
        const ClothParticle& a = particles[e.vertexA];
        const ClothParticle& b = particles[e.vertexB];
        if (((a.flags | b.flags) & kParticleRemoved) != 0) {
            continue;
        }
        const bool aCandidate = (a.flags & (kParticleTearable | kParticlePinned)) == kParticleTearable;
        const bool bCandidate = (b.flags & (kParticleTearable | kParticlePinned)) == kParticleTearable;
        if (!aCandidate && !bCandidate) {
            continue;
        }
        const Vector3 d = clothSub(a.position, b.position);
        const float limit = tearStretchLimit * e.restLength();
        if (clothLengthSq(d) < limit * limit) {
            continue;
        }
        uint32_t chosen;
        if (!aCandidate) {
            chosen = e.vertexB;
        } else if (!bCandidate || (a.flags & kParticleTearPreferred) != 0) {
            chosen = e.vertexA;
        } else if ((b.flags & kParticleTearPreferred) != 0) {
            chosen = e.vertexB;
        } else {
            chosen = (tearParity & 1) != 0 ? e.vertexB : e.vertexA;
        }
        tore = splitClothParticle(chosen, &d) || tore;
    }
    if (tore) {
        wakeUp(wakeTimer);
    }
    return tore;
}

bool CoreCloth::tearStretchedTetraEdges() {
    return false;
}

} // namespace vireo::physicssdk
