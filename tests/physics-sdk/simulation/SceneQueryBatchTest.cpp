// Batched scene queries: every kind's record takes the stated number of words (a planes record 6 + 4n) and
// the records follow one another directly, each answered once in order with its user value and the answer
// the query itself gives; a report answering 2 stops the batch and the buffer is emptied anyway; a
// background batch gives the same answers as an immediate one; recording while a job is pending changes
// nothing and finish without blocking keeps a job that has not run; the scene's own scheduler without
// workers warns (206) and runs the batch at once; the scene destroys the batches still listed.
#include "physics-sdk/simulation/SceneQueryBatch.h"

#include "core/jobs/JobQueue.h"
#include "physics-sdk/simulation/JobQueueTaskScheduler.h"
#include "physics-sdk/simulation/SimpleShapes.h"
#include "support/SdkSceneFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

namespace vireo::physicssdk {
namespace {

// One answer as the report received it, in a form two runs can be compared by.
struct Answer {
    uint32_t userValue;
    char kind; // 'r' result, 'h' raycast hit, 's' shapes, 'w' sweep hits
    // Holds 0 or 1 for a plain result, hasHit for a raycast and the count for shapes and sweep
    // hits, so an answer that found nothing still differs from no answer.
    uint32_t value;
    // Raycast and sweep hits keep the order they arrived in, while overlapped shapes are sorted by
    // onShapes.
    std::vector<void*> shapes;
    // Distances for 'h' and fractions for 'w'. It stays empty for 'r' and 's'.
    std::vector<float> distances;

    // Distances are compared without a tolerance, so an immediate and a background run must
    // compute the same floats, not merely close ones.
    bool operator==(const Answer& other) const {
        return userValue == other.userValue && kind == other.kind && value == other.value &&
               shapes == other.shapes && distances == other.distances;
    }
};

// Copies what it is handed, because the hit and shape arrays belong to the caller. The shape
// pointers serve as identities and are not owned. Every callback ends in keep, which stores the
// answer and decides whether the batch goes on.
class RecordingReport final : public SceneQueryReport {
public:
    uint32_t onResult(uint32_t userValue, bool result) override {
        return keep(Answer{userValue, 'r', result ? 1u : 0u, {}, {}});
    }
    uint32_t onRaycastHit(uint32_t userValue, uint32_t hasHit, const RaycastHit* hit) override {
        Answer answer{userValue, 'h', hasHit, {}, {}};
        // A null hit is still recorded, with empty lists, so the answer keeps its place in the
        // order and counts towards abortAt.
        if (hit != nullptr) {
            answer.shapes.push_back(hit->shape);
            answer.distances.push_back(hit->distance);
        }
        return keep(std::move(answer));
    }
    uint32_t onShapes(uint32_t userValue, uint32_t count, void* const* shapes) override {
        Answer answer{userValue, 's', count, std::vector<void*>(shapes, shapes + count), {}};
        // Sorting by address removes the order in which the query found the shapes, so two runs
        // compare equal when each call reports the same set. The same set split differently over
        // calls would still differ.
        std::sort(answer.shapes.begin(), answer.shapes.end());
        return keep(std::move(answer));
    }
    uint32_t onSweepHits(uint32_t userValue, uint32_t count, const SweepHit* hits) override {
        Answer answer{userValue, 'w', count, {}, {}};
        for (uint32_t i = 0; i < count; ++i) {
            answer.shapes.push_back(hits[i].hitShape);
            answer.distances.push_back(hits[i].fraction);
        }
        return keep(std::move(answer));
    }

    std::vector<Answer> answers;
    // Index, counted from 0, of the answer that gets the abort. The default is the largest size_t,
    // which no index here reaches, so a batch then runs through.
    size_t abortAt = ~size_t(0);

private:
    uint32_t keep(Answer answer) {
        answers.push_back(std::move(answer));
        // The answer is stored before the check, so the aborting one is in the list too. With
        // abortAt 0 the first push makes the size 1, and 1 - 1 equals 0.
        return answers.size() - 1 == abortAt ? kQueryReportAbort : kQueryReportContinue;
    }
};

// A scheduler that keeps the submitted task until the test runs it.
class HeldTaskScheduler final : public SceneTaskScheduler {
public:
    // One slot is enough because the tests using this scheduler submit at most one job. A second
    // submit would replace the first.
    void submit(SceneTask* task) override { held = task; }
    int32_t runWorkerTask(int32_t) override { return kSchedulerRanNothing; }
    // Returns without running the held task, so the tests using this scheduler ask with
    // finish(false), which does not wait.
    void waitAll() override {}
    int32_t runBackgroundTask(int32_t) override { return kSchedulerRanNothing; }
    int32_t handleRequest(int32_t, void*, void*) override { return 0; }
    SceneTask* held = nullptr;
};

Ray rayAlong(const Vector3& origin, const Vector3& direction) {
    return Ray{origin, direction};
}

class SceneQueryBatchTest : public SdkSceneFixture {
protected:
    void SetUp() override {
        SdkSceneFixture::SetUp();
        SceneDescriptor descriptor;
        m_scene = createScene(descriptor);
        ASSERT_NE(m_scene, nullptr);
        m_core = m_scene->getLowLevelScene();
        // A row of static spheres and boxes along z, each its own user-facing object.
        for (int i = 0; i < 6; ++i) {
            ShapeCreationRecord record;
            // Even i gives spheres at z = 3, 9 and 15, odd i gives boxes at z = 6, 12 and 18. With
            // a reach of 0.5 the first surface on the z axis lies at 2.5, and neighbours are 2
            // apart.
            record.kind = i % 2 == 0 ? kShapeSphere : kShapeBox;
            record.radius = 0.5f;
            record.halfExtents.set(0.5f, 0.5f, 0.5f);
            record.localPosition.set(0.0f, 0.0f, 3.0f * float(i + 1));
            auto* shape = keepShape(m_core->createShape(record));
            ASSERT_NE(shape, nullptr);
            shape->interfaceObject = shape;
        }
        // Committed once the whole row exists and before the first query of a test.
        m_core->pruningManager.commit();
    }

    // One record of each kind, user values 100 + kind.
    void queueEveryKind(SceneQueryBatch& batch) {
        // The volumes are placed so that the shapes queries find something. An empty one reports
        // nothing, and its user value would then be absent from the order check.
        const Ray ray = rayAlong({0, 0, 0}, {0, 0, 1});
        // Covers z from 4 to 8 and so meets just the box at 6: the sphere at 3 ends at 3.5 and the
        // one at 9 starts at 8.5.
        const BoundingSphere sphere{{0, 0, 6}, 2.0f};
        MinMaxBox box;
        box.set(-1, -1, 2, 1, 1, 10);
        Matrix3x3 identity;
        identity.setIdentity();
        OrientedBox oriented;
        // Spans z from 5 to 13 around its centre, which takes in the shapes at 6, 9 and 12.
        oriented.set(Vector3{0, 0, 9}, Vector3{1, 1, 4}, identity);
        simulation::CapsuleVolume capsule;
        capsule.ends[0] = Vector3{0, 0, 2};
        capsule.ends[1] = Vector3{0, 0, 8};
        // The radius extends the ends at 2 and 8 to 1.75 and 8.25. That reaches the shapes at 3
        // and 6 and stops short of the sphere at 9, whose surface starts at 8.5.
        capsule.radius = 0.25f;
        // A point is inside where normal times point plus distance is not positive: -z + 5 gives z
        // of at least 5, z - 13 gives z of at most 13, and x - 4 gives x of at most 4. The shapes
        // at 6, 9 and 12 lie in between.
        const Plane planes[3] = {Plane{{0, 0, -1}, 5.0f}, Plane{{0, 0, 1}, -13.0f}, Plane{{1, 0, 0}, -4.0f}};
        const uint32_t all = kQueryAllShapes;
        batch.queueRaycastAny(ray, kUnlimitedValue, nullptr, 100, all, ~0u, nullptr);
        batch.queueRaycastClosest(ray, kUnlimitedValue, nullptr, 0, 101, all, ~0u, nullptr);
        // The limit of 10 keeps the surfaces at 2.5, 5.5 and 8.5 and leaves out the box at 12,
        // whose face is at 11.5.
        batch.queueRaycastAll(ray, 10.0f, 0, 102, all, ~0u, nullptr);
        batch.queueSphereAny(sphere, 103, all, ~0u, nullptr);
        batch.queueMinMaxBoxAny(box, 104, all, ~0u, nullptr);
        batch.queueOrientedBoxAny(oriented, 105, all, ~0u, nullptr);
        batch.queueCapsuleAny(capsule, 106, all, ~0u, nullptr);
        batch.queueSphereShapes(sphere, 107, all, ~0u, nullptr);
        batch.queueMinMaxBoxShapes(box, 108, all, ~0u, nullptr);
        batch.queueOrientedBoxShapes(oriented, 109, all, ~0u, nullptr);
        batch.queueCapsuleShapes(capsule, 110, all, ~0u, nullptr);
        batch.queuePlanesShapes(3, planes, 111, all, ~0u, nullptr);
        // The small box travels 20 along z, past the last box at 18, so with the all-hits flag it
        // can meet the whole row.
        batch.queueOrientedBoxSweep(OrientedBox{}.set(Vector3{0, 0, 0}, Vector3{0.2f, 0.2f, 0.2f}, identity),
                                    Vector3{0, 0, 20}, kSceneSweepStatics | kSceneSweepAllHits, 112, all, ~0u,
                                    nullptr);
        // This capsule already overlaps the shapes at 3 and 6 at the start, so a motion of one
        // unit is enough for an answer.
        batch.queueCapsuleSweep(capsule, Vector3{0, 0, 1}, kSceneSweepStatics, 113, all, ~0u, nullptr);
    }

    SceneQueryBatch* makeBatch(SceneQueryReport& report,
                               const SceneQueryBatchDescriptor* settings = nullptr) {
        SceneQueryBatchDescriptor descriptor;
        if (settings != nullptr) {
            descriptor = *settings;
        }
        // Written after the settings are copied, so the caller's settings need not name a report.
        // The batch answers through this address, so the report must stay alive until the batch
        // has run.
        descriptor.report = &report;
        return createQueryBatch(*m_core, descriptor);
    }

    SdkScene* m_scene = nullptr;
    SceneCore* m_core = nullptr;
};

TEST_F(SceneQueryBatchTest, TheRecordsFollowOneAnotherAndEachIsAnsweredInOrder) {
    // The words of each kind's record: five header words and the payload (a planes record of three planes).
    const uint32_t expectedWords[kQueryBatchKindCount] = {13, 14, 13, 9,  11,        20, 12,
                                                          9,  11, 20, 12, 6 + 4 * 3, 24, 16};
    RecordingReport report;
    SceneQueryBatch* batch = makeBatch(report);
    ASSERT_NE(batch, nullptr);
    queueEveryKind(*batch);
    uint32_t total = 0;
    for (uint32_t words : expectedWords) {
        total += words;
    }
    // The sum is 202. Padding between records or a dropped record would show as a different count.
    EXPECT_EQ(batch->wordCount(), total);
    batch->execute();
    EXPECT_EQ(batch->wordCount(), 0u);
    // Every record was read at its place: each user value answered, in order (the all-hits kinds once per
    // batch of shapes or hits, nothing when there is none).
    std::vector<uint32_t> users;
    for (const Answer& answer : report.answers) {
        // Looks at the last stored value alone, so it folds neighbouring repeats: 102, 102, 103
        // becomes 102, 103. A value that came back later would be listed twice and fail the
        // comparison.
        if (users.empty() || users.back() != answer.userValue) {
            users.push_back(answer.userValue);
        }
    }
    EXPECT_EQ(users,
              (std::vector<uint32_t>{100, 101, 102, 103, 104, 105, 106, 107, 108, 109, 110, 111, 112, 113}));
    // The answers are the queries' own.
    const Ray ray = rayAlong({0, 0, 0}, {0, 0, 1});
    RaycastHit hit;
    // The same raycast as record 101, run directly on the scene with the same mask and reach,
    // gives the shape the batch must have reported.
    void* closest =
        raycastClosestShape(*m_core, ray, kQueryAllShapes, hit, ~0u, kUnlimitedValue, 0, nullptr, nullptr);
    ASSERT_NE(closest, nullptr);
    // Index 1 belongs to record 101 because the any-raycast before it gives exactly one answer, at
    // index 0.
    EXPECT_EQ(report.answers[1].shapes, std::vector<void*>{closest});
    EXPECT_EQ(report.answers[0].value, 1u);
    releaseQueryBatch(*m_core, batch);
}

TEST_F(SceneQueryBatchTest, EachKindsRecordHasItsStatedSize) {
    const Ray ray = rayAlong({0, 0, 0}, {0, 0, 1});
    const BoundingSphere sphere{{0, 0, 6}, 2.0f};
    MinMaxBox box;
    box.set(-1, -1, 2, 1, 1, 10);
    Matrix3x3 identity;
    identity.setIdentity();
    OrientedBox oriented;
    oriented.set(Vector3{0, 0, 9}, Vector3{1, 1, 4}, identity);
    simulation::CapsuleVolume capsule{{Vector3{0, 0, 2}, Vector3{0, 0, 8}}, 0.25f};
    const Plane planes[2] = {Plane{{0, 0, -1}, 5.0f}, Plane{{0, 0, 1}, -13.0f}};
    const uint32_t all = kQueryAllShapes;
    // The queue functions capture the volumes above by reference, so they may be called only while
    // this test body is running.
    struct Case {
        const char* name;
        uint32_t words;
        std::function<void(SceneQueryBatch&)> queue;
    };
    const Case cases[] = {
        {"raycast any", 13,
         [&](SceneQueryBatch& b) { b.queueRaycastAny(ray, 5.0f, nullptr, 1, all, ~0u, nullptr); }},
        {"raycast closest", 14,
         [&](SceneQueryBatch& b) { b.queueRaycastClosest(ray, 5.0f, nullptr, 0, 1, all, ~0u, nullptr); }},
        {"raycast all", 13,
         [&](SceneQueryBatch& b) { b.queueRaycastAll(ray, 5.0f, 0, 1, all, ~0u, nullptr); }},
        {"sphere any", 9, [&](SceneQueryBatch& b) { b.queueSphereAny(sphere, 1, all, ~0u, nullptr); }},
        {"box any", 11, [&](SceneQueryBatch& b) { b.queueMinMaxBoxAny(box, 1, all, ~0u, nullptr); }},
        {"oriented box any", 20,
         [&](SceneQueryBatch& b) { b.queueOrientedBoxAny(oriented, 1, all, ~0u, nullptr); }},
        {"capsule any", 12, [&](SceneQueryBatch& b) { b.queueCapsuleAny(capsule, 1, all, ~0u, nullptr); }},
        {"sphere shapes", 9, [&](SceneQueryBatch& b) { b.queueSphereShapes(sphere, 1, all, ~0u, nullptr); }},
        {"box shapes", 11, [&](SceneQueryBatch& b) { b.queueMinMaxBoxShapes(box, 1, all, ~0u, nullptr); }},
        {"oriented box shapes", 20,
         [&](SceneQueryBatch& b) { b.queueOrientedBoxShapes(oriented, 1, all, ~0u, nullptr); }},
        {"capsule shapes", 12,
         [&](SceneQueryBatch& b) { b.queueCapsuleShapes(capsule, 1, all, ~0u, nullptr); }},
        {"no planes", 6, [&](SceneQueryBatch& b) { b.queuePlanesShapes(0, nullptr, 1, all, ~0u, nullptr); }},
        {"two planes", 14, [&](SceneQueryBatch& b) { b.queuePlanesShapes(2, planes, 1, all, ~0u, nullptr); }},
        {"box sweep", 24,
         [&](SceneQueryBatch& b) {
             // The first 1 is the sweep flags and the second the user value.
             b.queueOrientedBoxSweep(oriented, Vector3{0, 0, 1}, 1, 1, all, ~0u, nullptr);
         }},
        {"capsule sweep", 16,
         [&](SceneQueryBatch& b) {
             b.queueCapsuleSweep(capsule, Vector3{0, 0, 1}, 1, 1, all, ~0u, nullptr);
         }},
    };
    RecordingReport report;
    SceneQueryBatch* batch = makeBatch(report);
    ASSERT_NE(batch, nullptr);
    for (const Case& c : cases) {
        // Nothing is executed in this test, so the buffer keeps growing, up to 204 words, and each
        // size is taken as a difference. A record's size therefore must not depend on where it
        // starts. The case without planes is the header and the plane count, 5 + 1 = 6.
        const uint32_t before = batch->wordCount();
        c.queue(*batch);
        EXPECT_EQ(batch->wordCount() - before, c.words) << c.name;
    }
    releaseQueryBatch(*m_core, batch);
}

TEST_F(SceneQueryBatchTest, AReportAnsweringTwoStopsTheBatchAndTheBufferIsEmptied) {
    RecordingReport report;
    report.abortAt = 0;
    SceneQueryBatch* batch = makeBatch(report);
    ASSERT_NE(batch, nullptr);
    const Ray ray = rayAlong({0, 0, 0}, {0, 0, 1});
    batch->queueRaycastAny(ray, kUnlimitedValue, nullptr, 1, kQueryAllShapes, ~0u, nullptr);
    batch->queueRaycastAny(ray, kUnlimitedValue, nullptr, 2, kQueryAllShapes, ~0u, nullptr);
    batch->queueRaycastAll(ray, kUnlimitedValue, 0, 3, kQueryAllShapes, ~0u, nullptr);
    batch->execute();
    // An any-raycast answers whether it hits or not, so a single answer shows that the second
    // record was skipped and not merely empty.
    ASSERT_EQ(report.answers.size(), 1u);
    EXPECT_EQ(report.answers[0].userValue, 1u);
    EXPECT_EQ(batch->wordCount(), 0u);
    // An abort inside the all-hits raycast ends it after its first hit, and the batch there.
    RecordingReport second;
    // Index 0 goes to the any-raycast and index 1 to the first hit of the unlimited all-hits
    // raycast, which has six shapes in its path. If the abort ended that raycast alone, user value
    // 3 would follow as a third answer.
    second.abortAt = 1;
    SceneQueryBatch* other = makeBatch(second);
    ASSERT_NE(other, nullptr);
    other->queueRaycastAny(ray, kUnlimitedValue, nullptr, 1, kQueryAllShapes, ~0u, nullptr);
    other->queueRaycastAll(ray, kUnlimitedValue, 0, 2, kQueryAllShapes, ~0u, nullptr);
    other->queueRaycastAny(ray, kUnlimitedValue, nullptr, 3, kQueryAllShapes, ~0u, nullptr);
    other->execute();
    ASSERT_EQ(second.answers.size(), 2u);
    EXPECT_EQ(second.answers[1].userValue, 2u);
    releaseQueryBatch(*m_core, batch);
    releaseQueryBatch(*m_core, other);
}

TEST_F(SceneQueryBatchTest, RecordingWhileAJobIsPendingChangesNothingAndAnUnfinishedJobIsKept) {
    HeldTaskScheduler scheduler;
    SceneQueryBatchDescriptor settings;
    settings.executionMode = kQueryBatchBackground;
    settings.userScheduler = &scheduler;
    RecordingReport report;
    SceneQueryBatch* batch = makeBatch(report, &settings);
    ASSERT_NE(batch, nullptr);
    const Ray ray = rayAlong({0, 0, 0}, {0, 0, 1});
    batch->queueRaycastAny(ray, kUnlimitedValue, nullptr, 7, kQueryAllShapes, ~0u, nullptr);
    // Hands the work to the held scheduler and returns, which leaves the batch between submitted
    // and run for the checks that follow.
    batch->execute();
    ASSERT_NE(scheduler.held, nullptr);
    EXPECT_TRUE(batch->hasPendingJob());
    const uint32_t words = batch->wordCount();
    // An any-query reports its result either way, so if this record slipped in, user value 8 would
    // turn up among the answers.
    batch->queueSphereAny(BoundingSphere{{0, 0, 3}, 1.0f}, 8, kQueryAllShapes, ~0u, nullptr);
    EXPECT_EQ(batch->wordCount(), words);
    // The task has been submitted but not run, so finish must answer false and leave it in place.
    // The scheduler still holds its address and runs it next.
    EXPECT_FALSE(batch->finish(false));
    EXPECT_TRUE(batch->hasPendingJob());
    // Runs on this thread, so the report needs no locking and its answers can be read directly
    // afterwards.
    scheduler.held->run();
    EXPECT_TRUE(batch->finish(false));
    EXPECT_FALSE(batch->hasPendingJob());
    ASSERT_EQ(report.answers.size(), 1u);
    EXPECT_EQ(report.answers[0].userValue, 7u);
    releaseQueryBatch(*m_core, batch);
}

TEST_F(SceneQueryBatchTest, TheScenesOwnSchedulerWithoutWorkersWarnsAndRunsTheBatchAtOnce) {
    HeldTaskScheduler own;
    SceneQueryBatchDescriptor settings;
    settings.executionMode = kQueryBatchBackground;
    settings.ownScheduler = &own;
    // With no user scheduler set, the batch turns to the scene's own. Zero workers means that no
    // thread would pick up a submitted task.
    settings.ownWorkerCount = 0;
    RecordingReport report;
    SceneQueryBatch* batch = makeBatch(report, &settings);
    ASSERT_NE(batch, nullptr);
    batch->queueRaycastAny(rayAlong({0, 0, 0}, {0, 0, 1}), kUnlimitedValue, nullptr, 1, kQueryAllShapes, ~0u,
                           nullptr);
    batch->execute();
    EXPECT_EQ(lastReportCode(), kPhysicsErrorWarning);
    // Nothing was submitted: the batch ran inside execute, so its answer is there before finish is
    // called and finish has no job to wait for.
    EXPECT_EQ(own.held, nullptr);
    EXPECT_EQ(report.answers.size(), 1u);
    EXPECT_TRUE(batch->finish(false));
    releaseQueryBatch(*m_core, batch);
}

TEST_F(SceneQueryBatchTest, TheSceneDestroysTheBatchesStillListed) {
    // A scene made and released leaves the same blocks behind with two unreleased batches (one holding a
    // record) as without them.
    const auto blocksLeftByAScene = [&](uint32_t batches) {
        // Counted before the scene exists, so the difference covers creation, batches and release.
        // The two differences are compared with each other and not with zero, so blocks that a
        // scene leaves behind by itself do not matter.
        const size_t before = m_allocator.liveBlocks();
        SdkScene* scene = createScene(SceneDescriptor{});
        // An EXPECT, because a failing ASSERT returns without a value and this lambda has to
        // return a count.
        EXPECT_NE(scene, nullptr);
        // Declared outside the loop, so it is still alive when the scene is released together with
        // the batches that point to it.
        RecordingReport report;
        for (uint32_t i = 0; i < batches; ++i) {
            SceneQueryBatchDescriptor descriptor;
            descriptor.report = &report;
            SceneQueryBatch* batch = createQueryBatch(*scene->getLowLevelScene(), descriptor);
            EXPECT_NE(batch, nullptr);
            batch->queueSphereAny(BoundingSphere{{0, 0, 0}, 1.0f}, i, kQueryAllShapes, ~0u, nullptr);
        }
        // Confirms that the batches are on the scene's list before the release that has to destroy
        // them.
        EXPECT_EQ(scene->getLowLevelScene()->queryBatches.size(), batches);
        m_root->releaseScene(scene);
        return m_allocator.liveBlocks() - before;
    };
    const size_t withoutBatches = blocksLeftByAScene(0);
    EXPECT_EQ(blocksLeftByAScene(2), withoutBatches);
}

using SceneQueryBatchThreadTest = SceneQueryBatchTest;

// The fixture comes through an alias, so this test has a suite name of its own and can be filtered
// apart from the tests that start no worker threads.
TEST_F(SceneQueryBatchThreadTest, ABackgroundBatchGivesTheSameAnswersAsAnImmediateOne) {
    RecordingReport immediateReport;
    SceneQueryBatch* immediate = makeBatch(immediateReport);
    ASSERT_NE(immediate, nullptr);
    queueEveryKind(*immediate);
    immediate->execute();

    JobQueue queue(2, 4, -1);
    // Lives outside the block because its answers are compared after the batch and the scheduler
    // are gone.
    RecordingReport backgroundReport;
    {
        JobQueueTaskScheduler scheduler(queue);
        SceneQueryBatchDescriptor settings;
        settings.executionMode = kQueryBatchBackground;
        settings.userScheduler = &scheduler;
        SceneQueryBatch* background = makeBatch(backgroundReport, &settings);
        ASSERT_NE(background, nullptr);
        queueEveryKind(*background);
        background->execute();
        // Waits for the job to end. Without this, a worker could still be adding answers while the
        // batch is released and the lists are compared.
        EXPECT_TRUE(background->finish(true));
        releaseQueryBatch(*m_core, background);
    }
    // Two empty lists would also compare equal, so this makes sure there is something to compare.
    EXPECT_FALSE(immediateReport.answers.empty());
    EXPECT_EQ(backgroundReport.answers, immediateReport.answers);
    releaseQueryBatch(*m_core, immediate);
}

} // namespace
} // namespace vireo::physicssdk
