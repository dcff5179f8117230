#pragma once
// Bullet's dynamics world with two rules of the engine's bodies that Bullet's own bodies lack, so that a
// benchmark's reference simulates the bodies the engine's RigidBody makes: the physics SDK's energy sleep
// test in place of Bullet's own (the engine's bodies have it on; Bullet's rest speeds held for a time is
// another rule, under which the same spheres fell asleep up to twice as early), and the bodies' angular speed
// limit.
//
// The sleep test, after every step for every awake body: while its wake counter is below the energy window
// (0.4 s), the velocities estimated from the pose's change over the step are added to two running sums,
// and when the energy of the sums, 1/2 (|linear|^2 + sum of (I_i / m) angular_i^2), passes the threshold
// times (touches + 1) the counter is raised to min(energy / threshold, 2) x 0.4 + (touches + 1) dt and the
// sums start again; then the counter counts down by dt, and a body whose counter reaches 0 sleeps. A body
// that starts a new touch, or that Bullet's islands wake, gets the counter 0.4 (a wake-up never lowers
// it). Touches are the body's contact manifolds holding points, counted after each step's collision
// detection.
//
// The angular speed limit: at the start of each step an awake body's angular velocity longer than the limit
// is scaled to it (the engine limits it after the step's forces and before the solve; gravity turns nothing,
// so for these bodies that is the same place).

#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cfloat>
#include <vector>

namespace vireo {

// The energy window and the counter every wake-up gives, in seconds (the SDK's and the engine's 0.4).
constexpr float kPhysicsBenchEnergyWindow = 0.4f;

class PhysicsBenchEngineRulesWorld : public btDiscreteDynamicsWorld {
public:
    PhysicsBenchEngineRulesWorld(btDispatcher* dispatcher, btBroadphaseInterface* broadPhase,
                                 btConstraintSolver* solver, btCollisionConfiguration* configuration)
        : btDiscreteDynamicsWorld(dispatcher, broadPhase, solver, configuration) {}

    // The energy threshold (the engine body's) and the counter a new body starts with.
    void sleepByEnergy(float threshold, float startCounter) {
        m_threshold = threshold;
        m_startCounter = startCounter;
    }
    // The largest angular speed of every body (rad/s).
    void limitAngularSpeed(float limit) { m_angularSpeedLimit = limit; }
    // A dynamic body added after sleepByEnergy: its test state starts from its pose and the start counter.
    void addSleepingRuleBody(btRigidBody* body) {
        body->setUserIndex3(static_cast<int>(m_states.size()));
        m_states.push_back(BodyState{body->getWorldTransform(), m_startCounter});
        addRigidBody(body);
    }

protected:
    void internalSingleStepSimulation(btScalar dt) override {
        for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
            btRigidBody* body = m_nonStaticRigidBodies[i];
            const btVector3 w = body->getAngularVelocity();
            const btScalar speed = w.length();
            if (body->isActive() && speed > m_angularSpeedLimit) {
                body->setAngularVelocity(w * (m_angularSpeedLimit / speed));
            }
        }
        btDiscreteDynamicsWorld::internalSingleStepSimulation(dt);
    }

    void updateActivationState(btScalar dt) override {
        countTouches();
        for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
            btRigidBody* body = m_nonStaticRigidBodies[i];
            const int index = body->getUserIndex3();
            if (index < 0 || index >= static_cast<int>(m_states.size())) {
                continue;
            }
            BodyState& state = m_states[static_cast<size_t>(index)];
            if (body->getActivationState() == ISLAND_SLEEPING) {
                state.previous = body->getWorldTransform();
                continue;
            }
            if (state.asleep) {
                // Bullet's islands woke it (an awake body touches it).
                state.asleep = false;
                wake(state, kPhysicsBenchEnergyWindow);
            }
            testEnergy(*body, state, dt);
            state.previous = body->getWorldTransform();
            if (state.touchesNow > state.touches) {
                wake(state, kPhysicsBenchEnergyWindow);
            }
            state.touches = state.touchesNow;
            if (state.asleep) {
                body->setActivationState(ISLAND_SLEEPING);
                body->setLinearVelocity(btVector3(0, 0, 0));
                body->setAngularVelocity(btVector3(0, 0, 0));
            } else if (body->getActivationState() != DISABLE_DEACTIVATION) {
                body->setActivationState(ACTIVE_TAG);
            }
        }
    }

private:
    struct BodyState {
        btTransform previous;
        float counter = 0.0f;
        btVector3 linearSum{0, 0, 0};
        btVector3 angularSum{0, 0, 0};
        int touches = 0;
        int touchesNow = 0;
        bool asleep = false;
    };

    static void wake(BodyState& state, float counter) {
        if (!(state.counter < counter)) {
            return;
        }
        state.counter = counter;
        state.asleep = false;
    }

    void countTouches() {
        for (BodyState& state : m_states) {
            state.touchesNow = 0;
        }
        btDispatcher* dispatcher = getDispatcher();
        for (int i = 0; i < dispatcher->getNumManifolds(); ++i) {
            const btPersistentManifold* manifold = dispatcher->getManifoldByIndexInternal(i);
            if (manifold->getNumContacts() == 0) {
                continue;
            }
            for (const btCollisionObject* object : {manifold->getBody0(), manifold->getBody1()}) {
                const int index = object->getUserIndex3();
                if (!object->isStaticOrKinematicObject() && index >= 0 &&
                    index < static_cast<int>(m_states.size())) {
                    ++m_states[static_cast<size_t>(index)].touchesNow;
                }
            }
        }
    }

    void testEnergy(const btRigidBody& body, BodyState& state, float dt) {
        if (state.counter < kPhysicsBenchEnergyWindow) {
            const float inverseDt = dt > 0.0f ? 1.0f / dt : 0.0f;
            const btTransform& pose = body.getWorldTransform();
            const btVector3 linear = (pose.getOrigin() - state.previous.getOrigin()) * inverseDt;
            btQuaternion delta = pose.getRotation() * state.previous.getRotation().inverse();
            if (delta.w() < 0.0f) {
                delta = -delta;
            }
            const btVector3 worldAngular(2.0f * delta.x() * inverseDt, 2.0f * delta.y() * inverseDt,
                                         2.0f * delta.z() * inverseDt);
            const btVector3 angular = pose.getBasis().transpose() * worldAngular;
            const float n = static_cast<float>(state.touches);
            const float threshold = m_threshold * (n + 1.0f);
            state.linearSum += linear;
            state.angularSum += angular;
            const btVector3& inverseInertia = body.getInvInertiaDiagLocal();
            float rotational = 0.0f;
            for (int k = 0; k < 3; ++k) {
                const float component = state.angularSum[k];
                rotational += (1.0f / inverseInertia[k]) * component * component;
            }
            const float energy = 0.5f * (state.linearSum.length2() + body.getInvMass() * rotational);
            if (energy > threshold) {
                wake(state, std::min(energy / threshold, 2.0f) * kPhysicsBenchEnergyWindow + (n + 1.0f) * dt);
                state.linearSum.setZero();
                state.angularSum.setZero();
            }
        }
        float counter = state.counter;
        if (counter != 0.0f) {
            counter -= dt;
        }
        if (!(counter > 0.0f)) {
            counter = 0.0f;
            state.asleep = true;
            state.linearSum.setZero();
            state.angularSum.setZero();
        }
        state.counter = counter;
    }

    float m_threshold = 0.0f;
    float m_angularSpeedLimit = FLT_MAX;
    float m_startCounter = kPhysicsBenchEnergyWindow;
    std::vector<BodyState> m_states;
};

} // namespace vireo
