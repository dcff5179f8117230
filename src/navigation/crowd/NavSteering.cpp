// The per-agent motion steps of the crowd update: steering toward the first corner with arrival braking
// and separation, integration, collision resolution between agents and obstacles, and the entry and
// animation of off-mesh link traversals.
#include "navigation/crowd/NavCrowdSteps.h"
#include "navigation/mesh/NavGeometry.h"

#include <cmath>

namespace vireo {

namespace {

// An obstacle's priority in collision resolution: every agent gives way to it fully.
constexpr int32_t kNavObstaclePriority = 255;

float navShareOf(int32_t own, int32_t other) {
    return own == other ? kNavEqualShare : (other > own ? 1.0f : 0.0f);
}

float navLength3(const Vector3& v) {
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

float navLengthSquared3(const Vector3& v) {
    return v.x * v.x + v.y * v.y + v.z * v.z;
}

} // namespace

Vector3 horizontalDirection(const Vector3& from, const Vector3& to) {
    const float dx = to.x - from.x;
    const float dz = to.z - from.z;
    const float length = std::sqrt(dx * dx + dz * dz);
    if (length <= 0) {
        return Vector3{0, 0, 0};
    }
    return Vector3{dx / length, 0, dz / length};
}

void approachVector(const Vector3& target, Vector3& v, float maxStep) {
    const Vector3 d{target.x - v.x, target.y - v.y, target.z - v.z};
    const float length = navLength3(d);
    if (length <= maxStep) {
        v = target;
        return;
    }
    const float s = maxStep / length;
    v = Vector3{v.x + d.x * s, v.y + d.y * s, v.z + d.z * s};
}

float distanceToPathEnd(const NavCrowdAgent& agent, float limit) {
    float d = limit;
    if (agent.cornerCount == 0) {
        d = std::sqrt(distanceSquaredXZ(agent.position, agent.corridor.target));
    } else if ((agent.cornerMarks[agent.cornerCount - 1] & kNavCornerEnd) != 0) {
        d = std::sqrt(distanceSquaredXZ(agent.position, agent.cornerPositions[agent.cornerCount - 1]));
    }
    return d < limit ? d : limit;
}

// ---- steering ----

// Whether the agent arrives this step, else how much it slows; false when it does not brake at all.
void navSteerBraking(NavCrowdAgent& agent, float dt, Vector3& arrivalPosition, bool& arrived) {
    const float r2 = 2 * agent.settings.radius;
    const float d = distanceToPathEnd(agent, r2);
    const float speed = navLength3(agent.velocity);
    const float step = speed * dt;
    if ((d < step + kNavSmallDistance && d < r2) || (r2 < step && distanceToPathEnd(agent, step) < step)) {
        agent.steeringSpeed = 0;
        agent.corridor.arriveAtTarget();
        arrivalPosition = agent.corridor.position;
        arrived = true;
        agent.velocity = Vector3{0, 0, 0};
        agent.nearbyWalls.clear();
        agent.braking = 1;
    } else if (d < r2 && agent.settings.speedLimit * d < r2 * speed) {
        agent.steeringSpeed = speed - speed * speed * dt / (2 * d);
        agent.nearbyWalls.clear();
        agent.braking = 1;
    }
}

void navSteerSeparation(const NavCrowdAgent& agent, const NavCrowdUpdateContext& context, Vector3& v) {
    const float sepDist = agent.settings.radius * kNavSeparationDistanceFactor;
    const int32_t agentItems = context.activeAgentCount;
    Vector3 sum{0, 0, 0};
    int count = 0;
    const int32_t slot = static_cast<int32_t>(&agent - context.agents);
    const NavNeighbour* neighbours = context.neighbourLists[slot].entries;
    const int32_t neighbourCount = context.neighbourCounts[slot];
    for (int i = 0; i < neighbourCount; ++i) {
        const int32_t id = neighbours[i].id;
        if (id >= agentItems) {
            continue;
        }
        const NavCrowdAgent& other = context.agents[context.activeAgents[id]];
        const Vector3& otherPosition = context.stagePositions[id];
        const Vector3 o{agent.position.x - otherPosition.x, 0, agent.position.z - otherPosition.z};
        const float q = o.x * o.x + o.z * o.z;
        if (q < kNavEpsilon || q > sepDist * sepDist) {
            continue;
        }
        const float dist = std::sqrt(q);
        const float ratio = dist / sepDist;
        const float w = (1 - ratio * ratio) * kNavSeparationWeight;
        const float weight = 2 * navShareOf(agent.settings.priority, other.settings.priority) * w / dist;
        sum.x += o.x * weight;
        sum.z += o.z * weight;
        ++count;
    }
    if (count > kNavSmallDistance) {
        v.x += sum.x / static_cast<float>(count);
        v.z += sum.z / static_cast<float>(count);
        const float lengthSquared = navLengthSquared3(v);
        const float limit = agent.steeringSpeed * agent.steeringSpeed;
        if (lengthSquared > limit) {
            const float s = limit / lengthSquared;
            v = Vector3{v.x * s, v.y * s, v.z * s};
        }
    }
}

void steerAgent(NavCrowdAgent& agent, const NavCrowdUpdateContext& context, float dt,
                Vector3& arrivalPosition, bool& arrived) {
    arrived = false;
    agent.braking = 0;
    if (agent.state == kNavAgentIdle || agent.state == kNavAgentTraversing) {
        agent.steeringSpeed = 0;
        agent.steeringVelocity = Vector3{0, 0, 0};
        return;
    }
    Vector3 direction{0, 0, 0};
    if (agent.state == kNavAgentWalking) {
        if (agent.cornerCount > 0) {
            direction = horizontalDirection(agent.position, agent.cornerPositions[0]);
        } else if (agent.corridor.pathCount > 0) {
            direction = horizontalDirection(agent.position, agent.corridor.target);
        }
    }
    agent.steeringSpeed =
        agent.stopped != 0 || agent.state == kNavAgentWaitingAtLink ? 0.0f : agent.settings.speedLimit;
    if ((agent.settings.behaviourFlags & kNavAgentBrakes) != 0) {
        navSteerBraking(agent, dt, arrivalPosition, arrived);
    }
    Vector3 v{direction.x * agent.steeringSpeed, 0, direction.z * agent.steeringSpeed};
    navSteerSeparation(agent, context, v);
    agent.steeringVelocity = v;
}

// ---- integration ----

void integrateAgent(NavCrowdAgent& agent, float dt) {
    agent.measuredVelocity = agent.position;
    if (agent.state == kNavAgentTraversing) {
        return;
    }
    agent.position.x += agent.velocity.x * dt;
    agent.position.y += agent.velocity.y * dt;
    agent.position.z += agent.velocity.z * dt;
    const float step = agent.settings.accelerationLimit * dt;
    if (agent.braking != 0) {
        if (navLengthSquared3(agent.velocity) >= navLengthSquared3(agent.steeringVelocity)) {
            agent.velocity = agent.plannedVelocity = agent.steeringVelocity;
        } else {
            approachVector(agent.steeringVelocity, agent.velocity, step);
            agent.steeringVelocity = agent.plannedVelocity = agent.velocity;
        }
        return;
    }
    approachVector(agent.plannedVelocity, agent.velocity, step);
}

// ---- collision resolution ----

void NavCrowd::resolveCollisions(const NavCrowdUpdateContext& context) {
    constexpr int kIterations = 4;
    const int32_t n = m_activeAgentCount;
    for (int iteration = 0; iteration < kIterations; ++iteration) {
        for (int32_t k = 0; k < n; ++k) {
            const int32_t slot = m_activeAgents[k];
            NavCrowdAgent& agent = m_agents[slot];
            if (agent.state == kNavAgentTraversing) {
                continue;
            }
            agent.displacement = Vector3{0, 0, 0};
            int count = 0;
            const NavNeighbour* neighbours = m_neighbourLists[slot].entries;
            for (int i = 0; i < m_neighbourCounts[slot]; ++i) {
                const int32_t id = neighbours[i].id;
                Vector3 otherPosition;
                float otherRadius;
                int32_t otherPriority;
                int32_t otherIndex;
                if (id < n) {
                    const NavCrowdAgent& other = m_agents[m_activeAgents[id]];
                    otherPosition = other.position;
                    otherRadius = other.settings.radius;
                    otherPriority = other.settings.priority;
                    otherIndex = m_activeAgents[id];
                } else {
                    const int32_t j = id - n;
                    if (j >= context.activeObstacleCount) {
                        continue;
                    }
                    const NavCrowdObstacle& obstacle = m_obstacles[m_activeObstacles[j]];
                    otherPosition = obstacle.position;
                    otherRadius = obstacle.radius;
                    otherPriority = kNavObstaclePriority;
                    otherIndex = n;
                }
                const float r = agent.settings.radius + otherRadius;
                Vector3 o{agent.position.x - otherPosition.x, 0, agent.position.z - otherPosition.z};
                const float q = o.x * o.x + o.z * o.z;
                if (q > r * r) {
                    continue;
                }
                const float dist = std::sqrt(q);
                const float pen = r - dist;
                float factor;
                if (dist < kNavSmallDistance) {
                    const Vector3& s = agent.steeringVelocity;
                    o = m_activeAgents[k] > otherIndex ? Vector3{-s.z, 0, s.x} : Vector3{s.z, 0, -s.x};
                    factor = kNavSideTolerance;
                } else {
                    factor = navShareOf(agent.settings.priority, otherPriority) * pen * kNavSeparationWeight /
                             dist;
                }
                agent.displacement.x += o.x * factor;
                agent.displacement.z += o.z * factor;
                ++count;
            }
            if (count > kNavSmallDistance) {
                agent.displacement.x /= static_cast<float>(count);
                agent.displacement.z /= static_cast<float>(count);
            }
        }
        for (int32_t k = 0; k < n; ++k) {
            NavCrowdAgent& agent = m_agents[m_activeAgents[k]];
            if (agent.state != kNavAgentTraversing) {
                agent.position.x += agent.displacement.x;
                agent.position.z += agent.displacement.z;
            }
        }
    }
}

// ---- off-mesh links ----

void NavCrowd::triggerOffMeshLinks() {
    for (int32_t k = 0; k < m_activeAgentCount; ++k) {
        const int32_t slot = m_activeAgents[k];
        NavCrowdAgent& agent = m_agents[slot];
        if (agent.state == kNavAgentTraversing) {
            continue;
        }
        const float trigger = agent.settings.radius * kNavLinkTriggerFactor;
        const int last = agent.cornerCount - 1;
        if (agent.cornerCount > 0 && (agent.cornerMarks[last] & kNavCornerOffMesh) != 0 &&
            distanceSquaredXZ(agent.cornerPositions[last], agent.position) < trigger * trigger) {
            agent.state = kNavAgentWaitingAtLink;
        } else if (agent.state == kNavAgentWaitingAtLink) {
            agent.state = kNavAgentWalking;
        }
        if (agent.state != kNavAgentWaitingAtLink) {
            continue;
        }
        const NavPolygonRef link = agent.cornerPolygons[last];
        if (isLinkOccupied(link)) {
            continue;
        }
        NavOffMeshTraversal& traversal = m_traversals[slot];
        if (!agent.corridor.passOffMeshLink(link, traversal.linkStart, traversal.linkEnd, *m_query)) {
            agent.corridor.setValid(false);
            continue;
        }
        occupyLink(link);
        traversal.initialPosition = agent.position;
        traversal.linkRef = link;
        traversal.elapsed = 0;
        traversal.length = std::sqrt(distanceSquaredXZ(traversal.linkStart, traversal.linkEnd));
        agent.state = kNavAgentTraversing;
        agent.cornerCount = 0;
        m_neighbourCounts[slot] = 0;
    }
}

// Point a + (b - a) x t.
Vector3 navLerp(const Vector3& a, const Vector3& b, float t) {
    return Vector3{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t};
}

void NavCrowd::advanceOffMeshTraversals(float dt) {
    for (int32_t k = 0; k < m_activeAgentCount; ++k) {
        const int32_t slot = m_activeAgents[k];
        NavCrowdAgent& agent = m_agents[slot];
        NavOffMeshTraversal& traversal = m_traversals[slot];
        if (agent.stopped != 0 || traversal.linkRef == 0 ||
            (agent.settings.behaviourFlags & kNavAgentTraversesLinks) == 0) {
            continue;
        }
        traversal.elapsed += 2 * agent.settings.speedLimit * dt;
        if (traversal.elapsed > traversal.length) {
            completeOffMeshTraversal(slot);
        }
        const float approach = agent.settings.radius * kNavLinkTriggerFactor;
        const float share = traversal.length * kNavLinkApproachFactor;
        const float a = approach < share ? approach : share;
        Vector3 direction;
        // A link of no horizontal length (or no approach) has nothing to interpolate over: the agent is
        // placed at the end of the stretch it is on instead of dividing by zero.
        if (traversal.elapsed < a) {
            agent.position = navLerp(traversal.initialPosition, traversal.linkStart, traversal.elapsed / a);
            direction = horizontalDirection(traversal.initialPosition, traversal.linkStart);
        } else {
            const float span = traversal.length - a;
            agent.position =
                span > 0 ? navLerp(traversal.linkStart, traversal.linkEnd, (traversal.elapsed - a) / span)
                         : traversal.linkEnd;
            direction = horizontalDirection(traversal.linkStart, traversal.linkEnd);
        }
        agent.velocity =
            Vector3{direction.x * agent.settings.speedLimit, 0, direction.z * agent.settings.speedLimit};
    }
}

} // namespace vireo
