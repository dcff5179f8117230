#pragma once
// Determinism compared after every step: two runs of one scene (on 1 and on 4 workers, twice in one process,
// saved and restored, ...) record their whole state after each step, body by body and field by field, and
// the comparison names the first step, body and field where the runs part, bit for bit.
//
// A run records into a StepState: for each body (by its index in the run) its named fields as floats; a
// vector or quaternion is added as its named lanes ("position.x"). Two runs that can live side by side are
// stepped in turns by compareRunsStepByStep, which stops at the first step that differs; a run that needs
// the whole fixture to itself records a StepTrace (one state per step) and compareStepTraces compares two.
// The result reads as a gtest assertion: EXPECT_TRUE(runsAgree(compareRunsStepByStep(...))).

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace vireo::testsupport {

class StepState {
public:
    struct Field {
        uint32_t body;
        std::string name;
        float value;
    };

    void clear() { m_fields.clear(); }
    void add(uint32_t body, const std::string& name, float value) { m_fields.push_back({body, name, value}); }
    // A vector's x, y and z lanes.
    template <typename Vector> void addVector(uint32_t body, const std::string& name, const Vector& v) {
        add(body, name + ".x", v.x);
        add(body, name + ".y", v.y);
        add(body, name + ".z", v.z);
    }
    // A quaternion's x, y, z and w lanes.
    template <typename Quaternion>
    void addQuaternion(uint32_t body, const std::string& name, const Quaternion& q) {
        addVector(body, name, q);
        add(body, name + ".w", q.w);
    }
    const std::vector<Field>& fields() const { return m_fields; }

private:
    std::vector<Field> m_fields;
};

using StepTrace = std::vector<StepState>;

// The whole motion state of the physics SDK's low-level bodies (LowLevelBody: pose and both velocities),
// each body by its index in the list.
template <typename Body> void addLowLevelBodies(StepState& state, const std::vector<Body*>& bodies) {
    for (uint32_t i = 0; i < bodies.size(); ++i) {
        state.addVector(i, "position", bodies[i]->position);
        state.addQuaternion(i, "orientation", bodies[i]->orientation);
        state.addVector(i, "linear velocity", bodies[i]->linearVelocity);
        state.addVector(i, "angular velocity", bodies[i]->angularVelocity);
    }
}

// The whole motion state of the physics SDK's rigid bodies (RigidBodyCore: mass pose, both velocities and
// the actor pose the user reads), each body by its index in the list.
template <typename Body> void addRigidBodies(StepState& state, const std::vector<Body*>& bodies) {
    for (uint32_t i = 0; i < bodies.size(); ++i) {
        state.addVector(i, "pose position", bodies[i]->pose.position);
        state.addQuaternion(i, "pose rotation", bodies[i]->pose.rotation);
        state.addVector(i, "mass position", bodies[i]->massPose.position);
        state.addQuaternion(i, "mass rotation", bodies[i]->massPose.rotation);
        state.addVector(i, "linear velocity", bodies[i]->linearVelocity);
        state.addVector(i, "angular velocity", bodies[i]->angularVelocity);
    }
}

// Where two runs part: the step after which their states first differ (counted from 1), the body and the
// field, and the two values. `parted` is false when the runs agree on every step compared.
struct StepDivergence {
    bool parted = false;
    uint32_t step = 0;
    uint32_t body = 0;
    std::string field;
    float first = 0.0f;
    float second = 0.0f;
    uint32_t stepsCompared = 0;

    std::string describe() const {
        std::ostringstream out;
        if (!parted) {
            out << "the runs agree on all " << stepsCompared << " steps";
            return out.str();
        }
        out.precision(9);
        out << "the runs part after step " << step << ": body " << body << "'s " << field << " is " << first
            << " in the first run and " << second << " in the second";
        return out.str();
    }
};

namespace stepcomparison {

inline bool sameBits(float a, float b) {
    uint32_t x;
    uint32_t y;
    std::memcpy(&x, &a, sizeof x);
    std::memcpy(&y, &b, sizeof y);
    return x == y;
}

} // namespace stepcomparison

// The first field where the two states of a step differ in value (bit for bit), in body or in name; the
// states of two runs of one scene list the same fields in the same order, so a state longer than the other
// parts at the first field the shorter lacks.
inline StepDivergence compareStepStates(uint32_t step, const StepState& first, const StepState& second) {
    StepDivergence divergence;
    const std::vector<StepState::Field>& a = first.fields();
    const std::vector<StepState::Field>& b = second.fields();
    const size_t common = a.size() < b.size() ? a.size() : b.size();
    for (size_t i = 0; i < common; ++i) {
        if (a[i].body != b[i].body || a[i].name != b[i].name) {
            divergence = {true,       step,
                          a[i].body,  a[i].name + " (the second run records " + b[i].name + ")",
                          a[i].value, b[i].value};
            return divergence;
        }
        if (!stepcomparison::sameBits(a[i].value, b[i].value)) {
            divergence = {true, step, a[i].body, a[i].name, a[i].value, b[i].value};
            return divergence;
        }
    }
    if (a.size() != b.size()) {
        const StepState::Field& extra = a.size() > b.size() ? a[common] : b[common];
        divergence = {true, step, extra.body, extra.name + " (recorded by one run only)", 0.0f, 0.0f};
    }
    return divergence;
}

// Steps two runs in turns, each call stepping its run once and recording its state after the step (the
// argument: the step's number, from 1), and compares the two states after every step; stops at the first
// step where they part.
inline StepDivergence compareRunsStepByStep(uint32_t steps,
                                            const std::function<void(uint32_t, StepState&)>& first,
                                            const std::function<void(uint32_t, StepState&)>& second) {
    StepState a;
    StepState b;
    for (uint32_t step = 1; step <= steps; ++step) {
        a.clear();
        b.clear();
        first(step, a);
        second(step, b);
        StepDivergence divergence = compareStepStates(step, a, b);
        divergence.stepsCompared = step;
        if (divergence.parted) {
            return divergence;
        }
    }
    StepDivergence agreed;
    agreed.stepsCompared = steps;
    return agreed;
}

// Compares two recorded runs step by step; a run with fewer steps parts at the first step it lacks.
inline StepDivergence compareStepTraces(const StepTrace& first, const StepTrace& second) {
    const size_t common = first.size() < second.size() ? first.size() : second.size();
    for (size_t i = 0; i < common; ++i) {
        StepDivergence divergence = compareStepStates(uint32_t(i + 1), first[i], second[i]);
        divergence.stepsCompared = uint32_t(i + 1);
        if (divergence.parted) {
            return divergence;
        }
    }
    StepDivergence result;
    result.stepsCompared = uint32_t(common);
    if (first.size() != second.size()) {
        result.parted = true;
        result.step = uint32_t(common + 1);
        result.field = "the state (recorded by one run only)";
    }
    return result;
}

// The comparison as a gtest assertion that describes where the runs part.
inline testing::AssertionResult runsAgree(const StepDivergence& divergence) {
    if (!divergence.parted) {
        return testing::AssertionSuccess() << divergence.describe();
    }
    return testing::AssertionFailure() << divergence.describe();
}

} // namespace vireo::testsupport
