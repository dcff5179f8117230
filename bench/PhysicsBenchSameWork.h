#pragma once
// What the physics step benchmarks check before they time: that the engine and its reference did the
// same work. Each side's untimed run counts its awake bodies after every step (the awake body-steps) and
// ends in a record of every body's centre, its fastest body's speed and the number asleep; the two ends
// must both be at rest, agree body by body within a distance, and hold the same number asleep.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace vireo {

struct PhysicsBenchEnd {
    std::vector<double> positions;
    double fastest = 0.0;
    uint32_t asleep = 0;
    uint64_t awakeBodySteps = 0;

    void add(double x, double y, double z, double speed, bool awake) {
        positions.insert(positions.end(), {x, y, z});
        fastest = std::max(fastest, speed);
        asleep += awake ? 0 : 1;
    }
    // The largest distance of a body from the same body in the other end (infinite when the counts differ).
    double farthestFrom(const PhysicsBenchEnd& other) const {
        double farthest = positions.size() == other.positions.size() ? 0.0 : INFINITY;
        for (size_t i = 0; i + 2 < positions.size() && i + 2 < other.positions.size(); i += 3) {
            const double dx = positions[i] - other.positions[i],
                         dy = positions[i + 1] - other.positions[i + 1],
                         dz = positions[i + 2] - other.positions[i + 2];
            farthest = std::max(farthest, std::sqrt(dx * dx + dy * dy + dz * dz));
        }
        return farthest;
    }
};

// A body's speed with its corners' (|v| + |w| r, r the farthest point of the body from its centre).
inline double physicsBenchSpeed(double vx, double vy, double vz, double wx, double wy, double wz, double r) {
    return std::sqrt(vx * vx + vy * vy + vz * vz) + std::sqrt(wx * wx + wy * wy + wz * wz) * r;
}

// Null when the reference ended in the same state as ours (both at rest below restSpeed, every body within
// agreement of ours, as many asleep), else what differs; what differs is printed with the two ends' figures.
inline const char* physicsBenchDisagreement(const char* reference, const PhysicsBenchEnd& ours,
                                            const PhysicsBenchEnd& theirs, double restSpeed,
                                            double agreement) {
    const char* fault = nullptr;
    if (!(ours.fastest < restSpeed) || !(theirs.fastest < restSpeed)) {
        fault = "a world's bodies are not at rest at the end";
    } else if (!(theirs.farthestFrom(ours) < agreement)) {
        fault = "the reference's bodies did not end where ours did";
    } else if (ours.asleep != theirs.asleep) {
        fault = "the worlds ended with different numbers of bodies asleep";
    }
    if (fault != nullptr) {
        std::fprintf(
            stderr, "against %s: fastest body %.4f m/s (ours %.4f), %.4f m from ours, asleep %u (ours %u)\n",
            reference, theirs.fastest, ours.fastest, theirs.farthestFrom(ours), theirs.asleep, ours.asleep);
    }
    return fault;
}

// The untimed run of a world that checks the work: steps, counting the awake bodies after each one, then
// the world's end. World has step(), awakeBodies() and end().
template <typename World> PhysicsBenchEnd physicsBenchCheckedRun(World& world, uint32_t steps) {
    uint64_t awakeBodySteps = 0;
    for (uint32_t s = 0; s < steps; ++s) {
        world.step();
        awakeBodySteps += world.awakeBodies();
    }
    PhysicsBenchEnd end = world.end();
    end.awakeBodySteps = awakeBodySteps;
    return end;
}

} // namespace vireo
