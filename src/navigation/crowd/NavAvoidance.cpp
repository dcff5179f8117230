// Avoidance velocity sampling: candidate velocities on rings around a centre are scored against the
// agent's neighbours (moving circles) and nearby walls, and the search is refined around the best one.
#include "navigation/crowd/NavCrowdSteps.h"

#include "navigation/mesh/NavGeometry.h"

#include <cmath>
#include <new>

namespace vireo {

namespace {

// The centre point plus at most 4 rings of 32 points, 129 in all. It must agree with the limits
// chooseVelocity puts on the ring settings, or the pattern array would overflow.
constexpr int kNavMaxPatternPoints = 1 + 4 * 32;

float navClamp(float v, float low, float high) {
    return v < low ? low : (v > high ? high : v);
}

float navLengthXZ(float x, float z) {
    return std::sqrt(x * x + z * z);
}

} // namespace

// The object is constructed in memory from allocateNavigation, so it must be released through
// destroyAvoidanceSampler and not with delete. Null when the allocation fails.
NavAvoidanceSampler* createAvoidanceSampler() {
    void* memory = allocateNavigation(sizeof(NavAvoidanceSampler));
    return memory != nullptr ? new (memory) NavAvoidanceSampler() : nullptr;
}

void destroyAvoidanceSampler(NavAvoidanceSampler* sampler) {
    if (sampler != nullptr) {
        sampler->~NavAvoidanceSampler();
        freeNavigation(sampler);
    }
}

// Movers beyond the capacity are dropped silently, so those added first are the ones that count.
// The directions dp and np stay zero until precompute fills them.
void NavAvoidanceSampler::addMover(const Vector3& position, float radius, float weight,
                                   const Vector3& velocity, const Vector3& steering) {
    if (moverCount >= kNavMaxNeighbours) {
        return;
    }
    NavAvoidanceMover& mover = movers[moverCount++];
    mover.position = position;
    mover.radius = radius;
    mover.weight = weight;
    mover.velocity = velocity;
    mover.steeringVelocity = steering;
    mover.dp = mover.np = Vector3{0, 0, 0};
}

// A full list drops further walls; touching is decided later, in precompute.
void NavAvoidanceSampler::addWall(const Vector3& start, const Vector3& end) {
    if (wallCount >= kNavMaxNearbyWalls) {
        return;
    }
    walls[wallCount++] = NavAvoidanceWall{start, end, false};
}

// Has to run after the movers and walls are added and before scoring. Both lookAheadTime and
// maxSpeed are divided by, so they must not be 0.
void NavAvoidanceSampler::precompute(const Vector3& position, const Vector3& steering, float maxSpeed,
                                     const NavAvoidanceSettings& set) {
    for (int i = 0; i < moverCount; ++i) {
        NavAvoidanceMover& mover = movers[i];
        Vector3 dp{mover.position.x - position.x, mover.position.y - position.y,
                   mover.position.z - position.z};
        const float dvx = mover.steeringVelocity.x - steering.x;
        const float dvz = mover.steeringVelocity.z - steering.z;
        // With the centres practically on one spot there is no direction to normalise, so the x
        // axis is used instead of dividing by zero.
        if (dp.x * dp.x + dp.y * dp.y + dp.z * dp.z < kNavEpsilon) {
            dp.x = 1;
        }
        const float length = std::sqrt(dp.x * dp.x + dp.y * dp.y + dp.z * dp.z);
        dp = Vector3{dp.x / length, dp.y / length, dp.z / length};
        mover.dp = dp;
        // Of the two perpendiculars of dp, this takes the one on the side the mover steers towards
        // relative to the agent. With dp (1, 0, 0) and a relative steering of (0, 0, -1) the
        // expression is 1 and np becomes (0, 0, -1), given a tolerance near 0.
        mover.np =
            dp.z * dvx - dp.x * dvz < kNavSideTolerance ? Vector3{-dp.z, 0, dp.x} : Vector3{dp.z, 0, -dp.x};
    }
    for (int i = 0; i < wallCount; ++i) {
        float t = 0;
        walls[i].touching =
            distanceSquaredToSegmentXZ(position, walls[i].start, walls[i].end, t) < kNavSmallDistance;
    }
    settings = set;
    inverseLookAheadTime = 1.0f / set.lookAheadTime;
    inverseMaxSpeed = 1.0f / maxSpeed;
}

// Finds when circle b, moving by v, starts and stops overlapping a resting circle a, as the roots
// of A*t*t - 2*B*t + C = 0. With the centres 10 apart, both radii 1 and a speed of 2 straight at
// a: A = 4, B = 20, C = 96, D = 16, so t0 = 4 and t1 = 6. Times are negative for contact in the
// past, and t0 < 0 < t1 means the circles overlap now.
bool circleContactInterval(const Vector3& a, const Vector3& b, const Vector3& v, float ra, float rb,
                           float& t0, float& t1) {
    const float sx = a.x - b.x;
    const float sz = a.z - b.z;
    const float A = v.x * v.x + v.z * v.z;
    // Without relative motion there are no contact times, even for overlapping circles, and A
    // could not be divided by.
    if (A < kNavSmallDistance) {
        return false;
    }
    const float B = v.x * sx + v.z * sz;
    const float r = ra + rb;
    const float C = sx * sx + sz * sz - r * r;
    const float D = B * B - A * C;
    if (D < 0) {
        return false;
    }
    const float root = std::sqrt(D);
    t0 = (B - root) / A;
    t1 = (B + root) / A;
    return true;
}

// Time at which a point starting at o with velocity u crosses the segment from p to q, or
// kNavLargeValue when it is parallel, moving away or passing beside the ends. For p (5, -1), q (5,
// 1), o (0, 0) and u (2, 0) in x and z: d = -4, t = -10 / -4 = 2.5 and s = 0.5, a hit in the
// middle.
float raySegmentTime(const Vector3& p, const Vector3& u, const Vector3& q, const Vector3& o) {
    const float vx = q.x - p.x;
    const float vz = q.z - p.z;
    const float wx = o.x - p.x;
    const float wz = o.z - p.z;
    const float d = u.z * vx - u.x * vz;
    if (std::fabs(d) < kNavParallelEpsilon) {
        return kNavLargeValue;
    }
    const float t = (vz * wx - vx * wz) / d;
    if (t < 0) {
        return kNavLargeValue;
    }
    const float s = (wx * u.z - wz * u.x) / d;
    if (s < 0 || s > 1) {
        return kNavLargeValue;
    }
    return t;
}

// Lower is better. The penalty adds the distance from the steering velocity, the distance from the
// current velocity, the passing side and the nearness of the first contact, each with its own
// weight.
float NavAvoidanceSampler::scoreCandidate(const Vector3& candidate, const Vector3& position, float radius,
                                          const Vector3& velocity, const Vector3& steering) const {
    float tmin = settings.lookAheadTime;
    float side = 0;
    for (int i = 0; i < moverCount; ++i) {
        const NavAvoidanceMover& mover = movers[i];
        // The weight is this agent's share of the avoiding. At 1 the candidate is measured against
        // the mover's velocity, as if the mover held its course; at 0 the mover's velocity drops
        // out and the agent's own takes its place.
        const Vector3 vab{candidate.x - (velocity.x + (mover.velocity.x - velocity.x) * mover.weight), 0,
                          candidate.z - (velocity.z + (mover.velocity.z - velocity.z) * mover.weight)};
        // The side penalty needs motion towards the mover and towards its np side together: the
        // smaller of the two values counts, and a candidate heading to the other side gets 0.
        const float ahead = kNavAvoidanceScale * (1 + mover.dp.x * vab.x + mover.dp.z * vab.z);
        const float across = 2 * (mover.np.x * vab.x + mover.np.z * vab.z);
        side += navClamp(ahead < across ? ahead : across, 0, 1);
        float t0 = 0;
        float t1 = 0;
        if (circleContactInterval(mover.position, position, vab, radius, mover.radius, t0, t1) && t0 <= t1) {
            // Getting out must score better than pushing further in. With the centres 1 apart, a
            // radius sum of 2 and speed 1, moving in gives t0 = -1 and moving out gives t0 = -3,
            // so leaving counts as the later contact.
            if (t0 < 0 && t1 > 0) {
                t0 = -t0 * kNavAvoidanceScale; // already overlapping
            }
            if (t0 >= 0 && t0 < tmin) {
                tmin = t0;
            }
        }
    }
    if (moverCount > 0) {
        side /= static_cast<float>(moverCount);
    }
    float tseg = settings.lookAheadTime;
    for (int i = 0; i < wallCount; ++i) {
        const NavAvoidanceWall& wall = walls[i];
        // A wall being touched blocks by direction. A candidate leading off it on the open side
        // ignores the wall; one leading into it, along it or standing still gets contact time 0,
        // which no other wall can undercut.
        if (wall.touching) {
            const float dx = wall.end.x - wall.start.x;
            const float dz = wall.end.z - wall.start.z;
            if (dz * candidate.x - candidate.z * dx > 0) {
                continue;
            }
            tseg = 0;
            break;
        }
        const float t = raySegmentTime(wall.start, candidate, wall.end, position);
        tseg = t < tseg ? t : tseg;
    }
    // Wall times count double, so a wall 1 second away weighs like a mover 2 seconds away.
    tmin = 2 * tseg < tmin ? 2 * tseg : tmin;
    // Without contact inside the look-ahead time the last quotient divides by about 1; at
    // immediate contact kNavImpactEpsilon alone keeps the divisor above 0.
    return settings.steeringVelocityWeight * navLengthXZ(candidate.x - steering.x, candidate.z - steering.z) *
               inverseMaxSpeed +
           settings.currentVelocityWeight * navLengthXZ(candidate.x - velocity.x, candidate.z - velocity.z) *
               inverseMaxSpeed +
           settings.passingSideWeight * side +
           settings.contactTimeWeight / (tmin * inverseLookAheadTime + kNavImpactEpsilon);
}

// Returns the number of candidates scored. With nothing to avoid the steering velocity is taken as
// it is, and a steering speed near 0 plans a standstill before precompute would divide by it.
int NavAvoidanceSampler::chooseVelocity(const Vector3& position, float radius, float steeringSpeed,
                                        const Vector3& velocity, const Vector3& steering,
                                        const Vector3& steeringTarget, Vector3& outPlanned,
                                        const NavAvoidanceSettings& set) {
    (void)steeringTarget;
    if (moverCount == 0 && wallCount == 0) {
        outPlanned = steering;
        return 0;
    }
    outPlanned = Vector3{0, 0, 0};
    if (steeringSpeed < kNavEpsilon) {
        return 0;
    }
    precompute(position, steering, steeringSpeed, set);
    const int nd = set.pointsPerRing < 1 ? 1 : (set.pointsPerRing > 32 ? 32 : set.pointsPerRing);
    const int nr = set.ringCount < 1 ? 1 : (set.ringCount > 4 ? 4 : set.ringCount);
    const float da = kNavFullTurn / static_cast<float>(nd);
    // The pattern is turned to the steering direction. When steering is steeringSpeed long, the
    // first point of the outer ring is the steering velocity itself: for speed 2 and centreShare
    // 0.4 the centre lies at 0.8 and the radius is 1.2.
    const float base = std::atan2(steering.z, steering.x);
    float pattern[kNavMaxPatternPoints][2];
    int points = 0;
    pattern[points][0] = 0;
    pattern[points][1] = 0;
    ++points;
    for (int j = 0; j < nr; ++j) {
        // Rings run from the outside in: two rings have radii 1 and 0.5.
        const float r = static_cast<float>(nr - j) / static_cast<float>(nr);
        float a = base + ((j & 1) != 0 ? kNavAvoidanceScale * da : 0.0f);
        for (int i = 0; i < nd; ++i) {
            pattern[points][0] = std::cos(a) * r;
            pattern[points][1] = std::sin(a) * r;
            ++points;
            a += da;
        }
    }
    Vector3 centre{steering.x * set.centreShare, 0, steering.z * set.centreShare};
    float cr = steeringSpeed * (1 - set.centreShare);
    // The slack keeps candidates at exactly full speed from being dropped through rounding.
    const float limit = (steeringSpeed + kNavSampleSlack) * (steeringSpeed + kNavSampleSlack);
    int scored = 0;
    // Each pass searches a smaller pattern around the last winner. The pattern includes its own
    // centre, so that winner is scored again and a later pass cannot end with a worse one. With 0
    // passes the starting centre is returned unscored.
    for (int pass = 0; pass < set.refinePasses; ++pass) {
        float best = kNavLargeValue;
        Vector3 bestVelocity{0, 0, 0};
        for (int k = 0; k < points; ++k) {
            const Vector3 candidate{centre.x + pattern[k][0] * cr, 0, centre.z + pattern[k][1] * cr};
            if (candidate.x * candidate.x + candidate.z * candidate.z > limit) {
                continue;
            }
            const float penalty = scoreCandidate(candidate, position, radius, velocity, steering);
            ++scored;
            if (penalty < best) {
                best = penalty;
                bestVelocity = candidate;
            }
        }
        centre = bestVelocity;
        cr *= kNavAvoidanceScale;
    }
    outPlanned = centre;
    return scored;
}

void planAgentVelocity(NavCrowdAgent& agent, const NavCrowdUpdateContext& context,
                       NavAvoidanceSampler& sampler) {
    // The planned velocity stays as it was while the agent is traversing.
    if (agent.state == kNavAgentTraversing) {
        return;
    }
    if ((agent.settings.behaviourFlags & kNavAgentAvoids) == 0) {
        agent.plannedVelocity = agent.steeringVelocity;
        return;
    }
    // The sampler is shared between calls, so the previous agent's movers and walls must go first.
    sampler.clear();
    const int32_t agentItems = context.activeAgentCount;
    // The agent must be an element of context.agents, not a copy, because its slot comes from its
    // address.
    const int32_t slot = static_cast<int32_t>(&agent - context.agents);
    const NavNeighbour* neighbours = context.neighbourLists[slot].entries;
    const int32_t neighbourCount = context.neighbourCounts[slot];
    for (int i = 0; i < neighbourCount; ++i) {
        const int32_t id = neighbours[i].id;
        // Neighbour ids number the active agents first and the active obstacles after them. With
        // 10 active agents, id 7 is activeAgents[7] and id 12 is activeObstacles[2].
        if (id < agentItems) {
            const NavCrowdAgent& other = context.agents[context.activeAgents[id]];
            // Against a numerically higher priority this agent does all the avoiding, against a
            // lower one the other's velocity is left out, and equals share.
            const float weight = other.settings.priority == agent.settings.priority
                                     ? kNavEqualShare
                                     : (other.settings.priority > agent.settings.priority ? 1.0f : 0.0f);
            sampler.addMover(other.position, other.settings.radius, weight, other.velocity,
                             other.steeringVelocity);
        } else if (id - agentItems < context.activeObstacleCount) {
            const NavCrowdObstacle& obstacle = context.obstacles[context.activeObstacles[id - agentItems]];
            // An obstacle does not give way, so the agent carries the full weight; its velocity
            // also stands in for a steering velocity.
            sampler.addMover(obstacle.position, obstacle.radius, 1.0f, obstacle.velocity, obstacle.velocity);
        }
    }
    const Vector3& p = agent.position;
    for (int i = 0; i < agent.nearbyWalls.wallCount; ++i) {
        const Vector3& s = agent.nearbyWalls.segments[i].start;
        const Vector3& e = agent.nearbyWalls.segments[i].end;
        // Walls are one-sided, decided by the order of their ends. Seen from (0, 0), a wall from
        // (5, 1) to (5, -1) in x and z gives 10, and with its ends swapped -10.
        if ((e.x - p.x) * (s.z - p.z) - (e.z - p.z) * (s.x - p.x) >= kNavSegmentSideThreshold) {
            sampler.addWall(s, e);
        }
    }
    const Vector3 target = agent.cornerCount > 0 ? agent.cornerPositions[0] : agent.corridor.target;
    // A level outside the table falls back to the settings of level 0.
    const uint8_t level =
        agent.settings.avoidanceLevel < kNavAvoidanceLevels ? agent.settings.avoidanceLevel : 0;
    sampler.chooseVelocity(agent.position, agent.settings.radius, agent.steeringSpeed, agent.velocity,
                           agent.steeringVelocity, target, agent.plannedVelocity,
                           context.avoidanceSettings[level]);
}

} // namespace vireo
