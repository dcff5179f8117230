// Covers the replication interface's reading and writing of a component's states: counts cut to the
// state count (past it, negative, null records), states built before they are read, the weight written
// unchanged, received records with a flag other than 0 or 1 or a non-finite weight or time refused with
// one report while the sound ones of the same call are written, and the process-wide publication.
#include "animation/binding/AnimationReplication.h"
#include "support/EntityTestWorld.h"
#include "support/ReportCapture.h"
#include "world/Transform.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace vireo {

namespace {

// Quiet NaN and infinity can be stored and compared without trapping, so the table of received
// records can hold them as plain constants; the negative case negates the infinity.
constexpr float kReplicationNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kReplicationInfinity = std::numeric_limits<float>::infinity();
constexpr int kReplicationStateCount = 3;

// Compares floats exactly, since a record should pass through reading and writing without
// arithmetic. A NaN field makes the result false even against the same record, so refused records
// are checked through the value that stays in the state.
bool replicationTestSame(const ReplicatedStateRecord& a, const ReplicatedStateRecord& b) {
    return a.enabled == b.enabled && a.weight == b.weight && a.time == b.time;
}

} // namespace

// States kept beside the interface; they are built (all disabled, weight and time 0) on first count.
class ReplicationTestStates final : public AnimationReplicationInterface {
public:
    int getStateCount(Component&) override {
        // An empty vector stands for states not built yet. Tests that assign the states beforehand
        // skip this branch, and builds then stays 0.
        if (states.empty()) {
            states.assign(kReplicationStateCount, ReplicatedStateRecord{});
            ++builds;
        }
        return static_cast<int>(states.size());
    }
    std::vector<ReplicatedStateRecord> states;
    int builds = 0;

protected:
    // Neither accessor checks the index or builds the states, so the caller must ask for the count
    // first and keep the index in 0 to count - 1.
    ReplicatedStateRecord readState(Component&, int index) override { return states[index]; }
    void writeState(Component&, int index, const ReplicatedStateRecord& record) override {
        states[index] = record;
    }
};

class AnimationReplicationTest : public ::testing::Test {
protected:
    void SetUp() override {
        startEntityTestWorld(nullptr, nullptr);
        // The cast is unchecked and relies on the class id passed here. The replication double
        // ignores its component argument, so the object only supplies a valid reference.
        component = static_cast<Transform*>(
            produceObject(Transform::kClassId, 0, kMemLabelObject, kCreateRegistered));
    }
    void TearDown() override { stopEntityTestWorld(); }

    Transform* component = nullptr;
    // GoogleTest constructs a new fixture for each test, so every test starts with no states and
    // builds at 0.
    ReplicationTestStates replication;
};

TEST_F(AnimationReplicationTest, ReadingUnbuiltStatesBuildsThemAndReportsThemDisabledAtRest) {
    ReplicatedStateRecord records[kReplicationStateCount];
    // Filled with non-zero values so that the zeros expected below can only come from the read.
    for (ReplicatedStateRecord& record : records) {
        record = {1, 5.0f, 5.0f};
    }
    replication.readStates(*component, records, kReplicationStateCount);
    EXPECT_EQ(replication.builds, 1);
    for (const ReplicatedStateRecord& record : records) {
        EXPECT_TRUE(replicationTestSame(record, ReplicatedStateRecord{0, 0.0f, 0.0f}));
    }
}

TEST_F(AnimationReplicationTest, CountsAreCutToTheComponentsStates) {
    struct Case {
        const char* what;
        int count;
        bool nullRecords;
        // How many leading states the call should reach; a count of 2 expects enabled flags 1, 1,
        // 0 after the write.
        int written;
    };
    const Case cases[] = {
        {"all states", kReplicationStateCount, false, kReplicationStateCount},
        {"fewer", 2, false, 2},
        {"past the state count", kReplicationStateCount + 4, false, kReplicationStateCount},
        {"negative", -1, false, 0},
        {"zero", 0, false, 0},
        {"null records", kReplicationStateCount, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        replication.states.assign(kReplicationStateCount, ReplicatedStateRecord{});
        // Four records longer than the state count, so the largest count in the table, 7, still
        // lies within the buffer.
        std::vector<ReplicatedStateRecord> sent(kReplicationStateCount + 4,
                                                ReplicatedStateRecord{1, 0.5f, 2.0f});
        replication.writeStates(*component, c.nullRecords ? nullptr : sent.data(), c.count);
        for (int i = 0; i < kReplicationStateCount; ++i) {
            EXPECT_EQ(replication.states[i].enabled, i < c.written ? 1 : 0) << i;
        }
        // The flag 7 marks untouched entries. For a count of 7 over 3 states, entries 0 to 2 read
        // back the 1 just written and entries 3 to 6 keep their 7.
        std::vector<ReplicatedStateRecord> read(kReplicationStateCount + 4,
                                                ReplicatedStateRecord{7, 7.0f, 7.0f});
        replication.readStates(*component, c.nullRecords ? nullptr : read.data(), c.count);
        for (int i = 0; i < kReplicationStateCount + 4; ++i) {
            const bool reached = i < c.written;
            EXPECT_EQ(read[i].enabled, reached ? 1 : 7) << i;
        }
    }
}

TEST_F(AnimationReplicationTest, UnsoundReceivedRecordsAreRefusedAndTheirStatesKeepTheirValues) {
    struct Case {
        const char* what;
        ReplicatedStateRecord record;
        bool sound;
    };
    const Case cases[] = {
        {"a weight past 1 is written unchanged", {1, 3.5f, 1.25f}, true},
        {"a negative time", {0, 0.5f, -2.0f}, true},
        {"a NaN weight", {1, kReplicationNaN, 1.0f}, false},
        {"a NaN time", {1, 1.0f, kReplicationNaN}, false},
        {"an infinite time", {1, 1.0f, kReplicationInfinity}, false},
        {"a negative infinite weight", {1, -kReplicationInfinity, 1.0f}, false},
        {"a flag of 2", {2, 1.0f, 1.0f}, false},
    };
    // Differs from the sound record and from each record in the table, so a state's final value
    // shows whether it was written.
    const ReplicatedStateRecord kept{1, 0.25f, 4.0f};
    const ReplicatedStateRecord sound{1, 0.75f, 0.5f};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        replication.states.assign(kReplicationStateCount, kept);
        // The record under test sits between two sound ones: state 2 shows that a refusal neither
        // ends the loop nor shifts later records.
        const ReplicatedStateRecord sent[kReplicationStateCount] = {sound, c.record, sound};
        // Declared inside the loop, before the write, so each case counts its own reports.
        ReportCapture reports;
        replication.writeStates(*component, sent, kReplicationStateCount);
        EXPECT_EQ(reports.count(), c.sound ? 0u : 1u);
        EXPECT_TRUE(replicationTestSame(replication.states[0], sound));
        EXPECT_TRUE(replicationTestSame(replication.states[1], c.sound ? c.record : kept));
        EXPECT_TRUE(replicationTestSame(replication.states[2], sound));
        EXPECT_EQ(isReplicatedStateRecordSound(c.record), c.sound);
    }
}

TEST_F(AnimationReplicationTest, TheInterfaceIsPublishedProcessWide) {
    // The published pointer outlives this test while the fixture's member does not, so the earlier
    // value is put back at the end. EXPECT failures don't leave the test, so the restore still
    // runs after one.
    AnimationReplicationInterface* before = getAnimationReplicationInterface();
    setAnimationReplicationInterface(&replication);
    EXPECT_EQ(getAnimationReplicationInterface(), &replication);
    setAnimationReplicationInterface(nullptr);
    EXPECT_EQ(getAnimationReplicationInterface(), nullptr);
    setAnimationReplicationInterface(before);
}

} // namespace vireo
