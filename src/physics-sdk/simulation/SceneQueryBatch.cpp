// The scene query batch: recording, running at once or as a background job, and the report adapters.

#include "physics-sdk/simulation/SceneQueryBatch.h"

#include "physics-sdk/foundation/PhysicsErrors.h"
#include "physics-sdk/foundation/PhysicsMemory.h"
#include "physics-sdk/foundation/SdkObjectMemory.h"
#include "physics-sdk/lowlevel/PhysicsThread.h"

#include <atomic>
#include <cstring>
#include <new>
#include <thread>

namespace vireo::physicssdk {

// The background job: runs the batch on a scheduler thread, then sets its event. The event wakes the
// waiter while its setter may still be inside it, so the job also says when its thread has let go of it
// for good; only then may the job (and its event) be destroyed.
class SceneQueryBatchJob final : public SceneTask {
public:
    // Keeps the batch by reference, so the batch has to outlive the job; ~SceneQueryBatch() sees
    // to that by calling finish(true) while a job is pending.
    explicit SceneQueryBatchJob(SceneQueryBatch& batch) : m_batch(batch) {}
    void run() override {
        m_batch.run();
        m_done.set();
        // This store is the thread's last touch of the job. Its release order pairs with the
        // acquire load in wait(), so a waiter that reads true knows m_done.set() has returned and
        // may delete the job.
        m_released.store(true, std::memory_order_release);
    }
    // True once the job ran and its thread is done with it (without block: only when that is so now).
    bool wait(bool block) {
        // Without block the timeout is 0, which makes this a poll: a batch that is still running
        // answers false at once.
        if (!m_done.wait(block ? kWaitForever : 0)) {
            return false;
        }
        // The event may already be seen as set while run() is still inside set() or just short of
        // its last store. That gap is a few instructions long, so a blocking caller yields in a
        // loop instead of sleeping. Leaving on the event alone would let finish() free the event
        // under its setter.
        while (!m_released.load(std::memory_order_acquire)) {
            if (!block) {
                return false;
            }
            std::this_thread::yield();
        }
        return true;
    }

private:
    SceneQueryBatch& m_batch;
    SyncEvent m_done;
    std::atomic<bool> m_released{false};
};

namespace {

// Words of a whole record, header included, indexed by QueryBatchKind, so the order here has to
// follow the enumeration. An any-hit raycast is 5 header words + 6 for the ray + 1 distance + 1
// cache index = 13; an oriented box sweep is 5 + 15 + 3 for the motion + 1 for the flags = 24. The
// 6 of the planes kind is 5 + 1 for the plane count, the planes themselves coming on top. A change
// to what a queue method writes needs the same change here and in runRecord().
constexpr uint32_t kBatchRecordWords[kQueryBatchKindCount] = {13, 14, 13, 9,  11, 20, 12,
                                                              9,  11, 20, 12, 6,  24, 16};

// ---- words in and out ----

class BatchWriter {
public:
    // Writes from the given address onwards with no bounds check; the caller must have reserved
    // the words. Field order in these methods must match BatchReader exactly, because nothing in
    // the buffer names the fields.
    explicit BatchWriter(uint32_t* words) : m_words(words) {}
    void word(uint32_t value) { m_words[m_at++] = value; }
    // The float's bits are copied, not converted, so every value comes back from the reader
    // unchanged: 1.0f is stored as 0x3F800000. memcpy also avoids accessing a uint32_t as a float,
    // which the language's aliasing rules forbid.
    void real(float value) { std::memcpy(&m_words[m_at++], &value, sizeof(float)); }
    void vector(const Vector3& v) {
        real(v.x);
        real(v.y);
        real(v.z);
    }
    void ray(const Ray& r) {
        vector(r.origin);
        vector(r.direction);
    }
    void sphere(const BoundingSphere& s) {
        vector(s.centre);
        real(s.radius);
    }
    void box(const MinMaxBox& b) {
        vector(b.minimum);
        vector(b.maximum);
    }
    // Fifteen words: 3 for the centre, 3 for the extents and the 9 rotation elements in index
    // order.
    void orientedBox(const OrientedBox& b) {
        vector(b.centre);
        vector(b.extents);
        for (int i = 0; i < 9; ++i) {
            real(b.rotation.m[i]);
        }
    }
    void capsule(const simulation::CapsuleVolume& c) {
        vector(c.ends[0]);
        vector(c.ends[1]);
        real(c.radius);
    }

private:
    uint32_t* m_words;
    uint32_t m_at = 0;
};

class BatchReader {
public:
    // The mirror of BatchWriter. runRecord() starts it at the record's first word and lets it run
    // on from the header into the payload, whereas the queue methods use a second writer that
    // starts after the header.
    explicit BatchReader(const uint32_t* words) : m_words(words) {}
    uint32_t word() { return m_words[m_at++]; }
    float real() {
        float value;
        std::memcpy(&value, &m_words[m_at++], sizeof(float));
        return value;
    }
    Vector3 vector() {
        // The components are read in separate statements because their order is the order of the
        // words; as arguments of one call they could be evaluated in any order.
        Vector3 v;
        v.x = real();
        v.y = real();
        v.z = real();
        return v;
    }
    Ray ray() {
        Ray r;
        r.origin = vector();
        r.direction = vector();
        return r;
    }
    BoundingSphere sphere() {
        BoundingSphere s;
        s.centre = vector();
        s.radius = real();
        return s;
    }
    MinMaxBox box() {
        MinMaxBox b;
        b.minimum = vector();
        b.maximum = vector();
        return b;
    }
    OrientedBox orientedBox() {
        OrientedBox b;
        b.centre = vector();
        b.extents = vector();
        for (int i = 0; i < 9; ++i) {
            b.rotation.m[i] = real();
        }
        return b;
    }
    simulation::CapsuleVolume capsule() {
        simulation::CapsuleVolume c;
        c.ends[0] = vector();
        c.ends[1] = vector();
        c.radius = real();
        return c;
    }

private:
    const uint32_t* m_words;
    uint32_t m_at = 0;
};

// ---- report adapters: each passes results on while the report's answer is not the abort code ----

class BatchRaycastAdapter final : public RaycastReport {
public:
    BatchRaycastAdapter(SceneQueryReport& report, uint32_t userValue)
        : m_report(report), m_userValue(userValue) {}
    bool onHit(const RaycastHit& hit) override {
        // Hits arrive singly here, so the user's report is called with a count of 1 for each. Any
        // answer other than kQueryReportContinue ends this query, while run() gives up the rest of
        // the batch only for kQueryReportAbort.
        answer = m_report.onRaycastHit(m_userValue, 1, &hit);
        return answer == kQueryReportContinue;
    }
    // Kept because the query functions return a hit count, not what the report said; runRecord()
    // hands it to run(). It starts as continue, so a query that finds nothing and never calls the
    // report lets the batch go on.
    uint32_t answer = kQueryReportContinue;

private:
    SceneQueryReport& m_report;
    uint32_t m_userValue;
};

// Passes whole batches through unchanged. The shapes array is the query's own buffer, so a report
// that wants the shapes later has to copy them during the call.
class BatchShapesAdapter final : public ShapeOverlapReport {
public:
    BatchShapesAdapter(SceneQueryReport& report, uint32_t userValue)
        : m_report(report), m_userValue(userValue) {}
    bool onShapes(uint32_t count, void* const* shapes) override {
        answer = m_report.onShapes(m_userValue, count, shapes);
        return answer == kQueryReportContinue;
    }
    uint32_t answer = kQueryReportContinue;

private:
    SceneQueryReport& m_report;
    uint32_t m_userValue;
};

// Serves both sweep modes: in all-hits mode it is handed batches, in first-hit mode the single
// hit, and the last answer is kept for runRecord().
class BatchSweepAdapter final : public SweepBatchReport {
public:
    BatchSweepAdapter(SceneQueryReport& report, uint32_t userValue)
        : m_report(report), m_userValue(userValue) {}
    bool onHits(uint32_t count, const SweepHit* hits) override {
        answer = m_report.onSweepHits(m_userValue, count, hits);
        return answer == kQueryReportContinue;
    }
    uint32_t answer = kQueryReportContinue;

private:
    SceneQueryReport& m_report;
    uint32_t m_userValue;
};

// The header of a record as it was written.
struct BatchHeader {
    QueryBatchKind kind;
    uint32_t userValue;
    uint32_t shapeTypes;
    uint32_t groups;
    // Null when the query was queued without a filter. The batch stores the caller's address and
    // not the mask, so the GroupMask must stay valid and unchanged until the batch has run.
    const GroupMask* filter;
};

} // namespace

uint32_t queryBatchRecordWords(QueryBatchKind kind) {
    // A kind outside the table gives 0, which runRecord() and run() take as a record that cannot
    // be stepped over. For the planes kind this is only the fixed part.
    const auto index = static_cast<uint32_t>(kind);
    return index < kQueryBatchKindCount ? kBatchRecordWords[index] : 0;
}

SceneQueryBatch::SceneQueryBatch(SceneCore& scene, const SceneQueryBatchDescriptor& descriptor)
    : m_scene(scene), m_descriptor(descriptor) {}

SceneQueryBatch::~SceneQueryBatch() {
    // Destruction blocks until a submitted job has run, so the user's report can still be called
    // from the scheduler's thread during it.
    if (m_pendingJob != nullptr) {
        // The job still reads the buffer: it must have finished before both go.
        finish(true);
    }
    m_commands.destroy();
    m_pointers.release();
}

void SceneQueryBatch::destroyListed() {
    // Frees the object itself, so it must have come from sdkNew, as in createQueryBatch(), and may
    // not be touched after this call.
    sdkDelete(this);
}

// ---- recording ----

uint32_t SceneQueryBatch::pointerWord(const void* pointer) {
    // Pointers are kept in a side table and the record holds a 32-bit index, so that a record is
    // made of whole words whatever the pointer size. The same pointer queued twice simply gets two
    // entries.
    if (pointer == nullptr) {
        return kQueryBatchNoPointer;
    }
    const uint32_t index = m_pointers.size();
    return m_pointers.pushBack(const_cast<void*>(pointer)) ? index : kQueryBatchNoPointer;
}

const void* SceneQueryBatch::pointerOf(uint32_t word) const {
    // Any word that is not a current index reads back as null, the no-pointer word among them.
    // Indices are meaningful only until run() clears the table.
    return word < m_pointers.size() ? m_pointers.at(word) : nullptr;
}

uint32_t* SceneQueryBatch::reserveRecord(QueryBatchKind kind, uint32_t words, uint32_t userValue,
                                         uint32_t shapeTypes, uint32_t groups,
                                         const GroupMask* groupFilterMask) {
    // Recording is refused while a job is pending, because the job reads both arrays on another
    // thread and growing them here could move them. It opens again once finish() has deleted the
    // job, not as soon as the job has run.
    if (m_pendingJob != nullptr) {
        return nullptr;
    }
    // Comparing the free room with words, instead of count + words with the capacity, keeps the
    // test from wrapping for a very large planes record.
    if (m_commands.capacity - m_commands.count < words && !m_commands.reserveMore(words)) {
        return nullptr;
    }
    // Room for the record's pointers (the filter and a cache) first, so that none of them is lost.
    if (m_pointers.capacity() < m_pointers.size() + 2 &&
        !m_pointers.reserveExact(2 * m_pointers.size() + 2)) {
        // Nothing has been appended yet, so a failure here leaves the batch as it was. The growth
        // above at least doubles: with 5 pointers and a capacity of 6, 6 < 7 asks for 12; an empty
        // table asks for 2.
        return nullptr;
    }
    uint32_t* record = m_commands.data + m_commands.count;
    // From here on nothing can fail, and the count already covers the payload. The caller
    // therefore has to fill all of it, or run() would read words that were never written.
    m_commands.count += words;
    BatchWriter header(record);
    header.word(static_cast<uint32_t>(kind));
    header.word(userValue);
    header.word(shapeTypes);
    header.word(groups);
    header.word(pointerWord(groupFilterMask));
    return record + kQueryBatchHeaderWords;
}

bool SceneQueryBatch::queueRaycastAny(const Ray& ray, float maxDistance, ShapeCore** cache,
                                      uint32_t userValue, uint32_t shapeTypes, uint32_t groups,
                                      const GroupMask* groupFilterMask) {
    const QueryBatchKind kind = QueryBatchKind::RaycastAny;
    if (uint32_t* payload = reserveRecord(kind, queryBatchRecordWords(kind), userValue, shapeTypes, groups,
                                          groupFilterMask)) {
        BatchWriter out(payload);
        out.ray(ray);
        out.real(maxDistance);
        // Takes the second of the two pointer slots that reserveRecord() made room for. The
        // address of the caller's cache variable is stored, not the shape in it: the variable is
        // read and written when the batch runs, possibly on a scheduler thread, and must live
        // until then.
        out.word(pointerWord(cache));
    }
    return false;
}

bool SceneQueryBatch::queueRaycastClosest(const Ray& ray, float maxDistance, ShapeCore** cache,
                                          uint32_t hintFlags, uint32_t userValue, uint32_t shapeTypes,
                                          uint32_t groups, const GroupMask* groupFilterMask) {
    const QueryBatchKind kind = QueryBatchKind::RaycastClosest;
    if (uint32_t* payload = reserveRecord(kind, queryBatchRecordWords(kind), userValue, shapeTypes, groups,
                                          groupFilterMask)) {
        BatchWriter out(payload);
        out.ray(ray);
        out.real(maxDistance);
        out.word(pointerWord(cache));
        // The hint flags come after the cache index, and runRecord() reads them in that order.
        out.word(hintFlags);
    }
    return false;
}

bool SceneQueryBatch::queueRaycastAll(const Ray& ray, float maxDistance, uint32_t hintFlags,
                                      uint32_t userValue, uint32_t shapeTypes, uint32_t groups,
                                      const GroupMask* groupFilterMask) {
    const QueryBatchKind kind = QueryBatchKind::RaycastAll;
    if (uint32_t* payload = reserveRecord(kind, queryBatchRecordWords(kind), userValue, shapeTypes, groups,
                                          groupFilterMask)) {
        BatchWriter out(payload);
        out.ray(ray);
        out.real(maxDistance);
        out.word(hintFlags);
    }
    return false;
}

// Defines one queue method per volume kind. The payload is the volume alone, so the any and the
// all-shapes forms of a volume write the same words and differ only in the kind, by which
// runRecord() picks the query.
#define VIREO_QUERY_BATCH_VOLUME(name, type, kindName, writeName)                                            \
    bool SceneQueryBatch::name(const type& volume, uint32_t userValue, uint32_t shapeTypes, uint32_t groups, \
                               const GroupMask* groupFilterMask) {                                           \
        const QueryBatchKind kind = QueryBatchKind::kindName;                                                \
        if (uint32_t* payload = reserveRecord(kind, queryBatchRecordWords(kind), userValue, shapeTypes,      \
                                              groups, groupFilterMask)) {                                    \
            BatchWriter(payload).writeName(volume);                                                          \
        }                                                                                                    \
        return false;                                                                                        \
    }

VIREO_QUERY_BATCH_VOLUME(queueSphereAny, BoundingSphere, SphereAny, sphere)
VIREO_QUERY_BATCH_VOLUME(queueMinMaxBoxAny, MinMaxBox, MinMaxBoxAny, box)
VIREO_QUERY_BATCH_VOLUME(queueOrientedBoxAny, OrientedBox, OrientedBoxAny, orientedBox)
VIREO_QUERY_BATCH_VOLUME(queueCapsuleAny, simulation::CapsuleVolume, CapsuleAny, capsule)
VIREO_QUERY_BATCH_VOLUME(queueSphereShapes, BoundingSphere, SphereShapes, sphere)
VIREO_QUERY_BATCH_VOLUME(queueMinMaxBoxShapes, MinMaxBox, MinMaxBoxShapes, box)
VIREO_QUERY_BATCH_VOLUME(queueOrientedBoxShapes, OrientedBox, OrientedBoxShapes, orientedBox)
VIREO_QUERY_BATCH_VOLUME(queueCapsuleShapes, simulation::CapsuleVolume, CapsuleShapes, capsule)

#undef VIREO_QUERY_BATCH_VOLUME

bool SceneQueryBatch::queuePlanesShapes(uint32_t planeCount, const Plane* planes, uint32_t userValue,
                                        uint32_t shapeTypes, uint32_t groups,
                                        const GroupMask* groupFilterMask) {
    const QueryBatchKind kind = QueryBatchKind::PlanesShapes;
    // A count that would overflow the record size is no record at all.
    if (planes == nullptr && planeCount != 0) {
        // A null array is accepted with a count of 0, which gives a record with no planes.
        return false;
    }
    // Dividing first keeps the check itself from overflowing. With 6 fixed words and 4 per plane
    // the limit is (4294967295 - 6) / 4 = 1073741822 planes, whose record of 4294967294 words
    // still fits 32 bits.
    if (planeCount > (0xFFFFFFFFu - queryBatchRecordWords(kind)) / kQueryBatchPlaneWords) {
        return false;
    }
    const uint32_t words = queryBatchRecordWords(kind) + kQueryBatchPlaneWords * planeCount;
    if (uint32_t* payload = reserveRecord(kind, words, userValue, shapeTypes, groups, groupFilterMask)) {
        BatchWriter out(payload);
        // The count leads the payload because it is what lets runRecord() work out the length of
        // this one variable-sized record.
        out.word(planeCount);
        for (uint32_t i = 0; i < planeCount; ++i) {
            out.vector(planes[i].normal);
            out.real(planes[i].d);
        }
    }
    return false;
}

bool SceneQueryBatch::queueOrientedBoxSweep(const OrientedBox& box, const Vector3& motion,
                                            uint32_t sweepFlags, uint32_t userValue, uint32_t shapeTypes,
                                            uint32_t groups, const GroupMask* groupFilterMask) {
    const QueryBatchKind kind = QueryBatchKind::OrientedBoxSweep;
    if (uint32_t* payload = reserveRecord(kind, queryBatchRecordWords(kind), userValue, shapeTypes, groups,
                                          groupFilterMask)) {
        BatchWriter out(payload);
        // Box, motion, flags: the capsule sweep keeps the same order after its own volume, which
        // lets runRecord() read the tail of both kinds with shared code.
        out.orientedBox(box);
        out.vector(motion);
        out.word(sweepFlags);
    }
    return false;
}

bool SceneQueryBatch::queueCapsuleSweep(const simulation::CapsuleVolume& capsule, const Vector3& motion,
                                        uint32_t sweepFlags, uint32_t userValue, uint32_t shapeTypes,
                                        uint32_t groups, const GroupMask* groupFilterMask) {
    const QueryBatchKind kind = QueryBatchKind::CapsuleSweep;
    if (uint32_t* payload = reserveRecord(kind, queryBatchRecordWords(kind), userValue, shapeTypes, groups,
                                          groupFilterMask)) {
        BatchWriter out(payload);
        out.capsule(capsule);
        out.vector(motion);
        out.word(sweepFlags);
    }
    return false;
}

// ---- running ----

uint32_t SceneQueryBatch::runRecord(const uint32_t* words, uint32_t& size) {
    // Decodes one record, runs its query at once and returns the report's answer. The size goes
    // out separately, so run() can step to the next record even when the query found nothing.
    BatchReader in(words);
    BatchHeader header;
    header.kind = static_cast<QueryBatchKind>(in.word());
    header.userValue = in.word();
    header.shapeTypes = in.word();
    header.groups = in.word();
    header.filter = static_cast<const GroupMask*>(pointerOf(in.word()));
    // Set before the query runs, since the cases below return directly. The planes case adds its
    // planes to it.
    size = queryBatchRecordWords(header.kind);
    // Not null here: run() returns early when the descriptor has no report.
    SceneQueryReport& report = *m_descriptor.report;
    const uint32_t user = header.userValue;
    SceneCore& scene = m_scene;
    switch (header.kind) {
    case QueryBatchKind::RaycastAny: {
        // The fields are read into locals first because C++ leaves the evaluation order of call
        // arguments open, and each read moves the reader on.
        const Ray ray = in.ray();
        const float maxDistance = in.real();
        auto** cache = static_cast<ShapeCore**>(const_cast<void*>(pointerOf(in.word())));
        return report.onResult(user, raycastAnyShape(scene, ray, header.shapeTypes, header.groups,
                                                     maxDistance, header.filter, cache));
    }
    case QueryBatchKind::RaycastClosest: {
        const Ray ray = in.ray();
        const float maxDistance = in.real();
        auto** cache = static_cast<ShapeCore**>(const_cast<void*>(pointerOf(in.word())));
        const uint32_t hintFlags = in.word();
        RaycastHit hit;
        if (raycastClosestShape(scene, ray, header.shapeTypes, hit, header.groups, maxDistance, hintFlags,
                                header.filter, cache) != nullptr) {
            // The hit is a local of this case, so the pointer given to the report is good only
            // during the call.
            return report.onRaycastHit(user, 1, &hit);
        }
        // A miss is reported too, with a count of 0 and no hits, so each closest-hit raycast that
        // runs gives the report exactly one call.
        return report.onRaycastHit(user, 0, nullptr);
    }
    case QueryBatchKind::RaycastAll: {
        const Ray ray = in.ray();
        const float maxDistance = in.real();
        const uint32_t hintFlags = in.word();
        BatchRaycastAdapter adapter(report, user);
        raycastAllShapes(scene, ray, &adapter, header.shapeTypes, header.groups, maxDistance, hintFlags,
                         header.filter);
        return adapter.answer;
    }
    case QueryBatchKind::SphereAny:
        return report.onResult(
            user, overlapSphereAny(scene, in.sphere(), header.shapeTypes, header.groups, header.filter));
    case QueryBatchKind::MinMaxBoxAny:
        return report.onResult(
            user, overlapMinMaxBoxAny(scene, in.box(), header.shapeTypes, header.groups, header.filter));
    case QueryBatchKind::OrientedBoxAny:
        return report.onResult(user, overlapOrientedBoxAny(scene, in.orientedBox(), header.shapeTypes,
                                                           header.groups, header.filter));
    case QueryBatchKind::CapsuleAny:
        return report.onResult(
            user, overlapCapsuleAny(scene, in.capsule(), header.shapeTypes, header.groups, header.filter));
    case QueryBatchKind::SphereShapes: {
        // A count of 0 with no buffer makes the query use its own buffer of 64 entries. With 150
        // overlapping shapes the report is called with 64, 64 and 22, as long as it answers
        // continue. The other overlap cases work the same way.
        BatchShapesAdapter adapter(report, user);
        overlapSphereShapes(scene, in.sphere(), header.shapeTypes, 0, nullptr, &adapter, header.groups,
                            header.filter, true);
        return adapter.answer;
    }
    case QueryBatchKind::MinMaxBoxShapes: {
        BatchShapesAdapter adapter(report, user);
        overlapMinMaxBoxShapes(scene, in.box(), header.shapeTypes, 0, nullptr, &adapter, header.groups,
                               header.filter, true);
        return adapter.answer;
    }
    case QueryBatchKind::OrientedBoxShapes: {
        BatchShapesAdapter adapter(report, user);
        overlapOrientedBoxShapes(scene, in.orientedBox(), header.shapeTypes, 0, nullptr, &adapter,
                                 header.groups, header.filter, true);
        return adapter.answer;
    }
    case QueryBatchKind::CapsuleShapes: {
        BatchShapesAdapter adapter(report, user);
        overlapCapsuleShapes(scene, in.capsule(), header.shapeTypes, 0, nullptr, &adapter, header.groups,
                             header.filter, true);
        return adapter.answer;
    }
    case QueryBatchKind::PlanesShapes: {
        const uint32_t planeCount = in.word();
        // Done before anything can return, so the step is right on all paths: 3 planes make 6 + 4
        // * 3 = 18 words.
        size += kQueryBatchPlaneWords * planeCount;
        RecordArray<Plane, kPhysicsTagQueryBuffer> planes;
        for (uint32_t i = 0; i < planeCount; ++i) {
            Plane plane;
            plane.normal = in.vector();
            plane.d = in.real();
            if (!planes.pushBack(plane)) {
                // Out of memory drops this one query without a call to the report. The size is
                // already complete, so the batch goes on with the next record.
                return kQueryReportContinue;
            }
        }
        BatchShapesAdapter adapter(report, user);
        // With no planes there is no first element to take the address of, hence the null.
        overlapPlanesShapes(scene, planeCount, planeCount != 0 ? &planes[0] : nullptr, header.shapeTypes, 0,
                            nullptr, &adapter, header.groups, header.filter);
        return adapter.answer;
    }
    case QueryBatchKind::OrientedBoxSweep:
    case QueryBatchKind::CapsuleSweep: {
        const bool isBox = header.kind == QueryBatchKind::OrientedBoxSweep;
        // Only the volume that was recorded may be read, as a read of the other would shift the
        // motion and the flags. The conditional evaluates just the chosen side; the other volume
        // is a placeholder that is not used.
        const OrientedBox box = isBox ? in.orientedBox() : OrientedBox{};
        const simulation::CapsuleVolume capsule = isBox ? simulation::CapsuleVolume{} : in.capsule();
        const Vector3 motion = in.vector();
        BatchSweepAdapter adapter(report, user);
        SceneSweepArguments arguments;
        // Whether static or dynamic shapes are swept against is decided by these flags, since
        // SceneSweepArguments has no shape-type field.
        arguments.flags = in.word();
        // The user value travels in the pointer's bits and is copied into every hit. It is not an
        // address and must not be dereferenced; casting it back through uintptr_t gives the
        // number.
        arguments.userData = reinterpret_cast<void*>(static_cast<uintptr_t>(user));
        arguments.report = &adapter;
        arguments.groups = header.groups;
        arguments.groupFilterMask = header.filter;
        if (isBox) {
            sweepOrientedBox(scene, box, motion, arguments);
        } else {
            sweepCapsule(scene, capsule, motion, arguments);
        }
        return adapter.answer;
    }
    }
    // An unknown kind cannot be stepped over: the rest of the buffer is not read.
    size = 0;
    return kQueryReportAbort;
}

void SceneQueryBatch::run() {
    // Without a report nobody could receive the results, so the recorded queries are dropped
    // without being run.
    if (m_commands.count == 0 || m_descriptor.report == nullptr) {
        m_commands.clear();
        m_pointers.clear();
        return;
    }
    uint32_t at = 0;
    // Records lie end to end, and at is the word offset of the next one. A 13-word raycast
    // followed by a 9-word sphere test is read at 0 and 13, and the loop ends at 22.
    while (at < m_commands.count) {
        uint32_t size = 0;
        const uint32_t answer = runRecord(m_commands.data + at, size);
        if (answer == kQueryReportAbort || size == 0) {
            break;
        }
        at += size;
    }
    // Reached after an abort as well, so the queries left over are discarded and not kept for the
    // next execute(). Both arrays are emptied together because the records hold indices into the
    // pointer table.
    m_commands.clear();
    m_pointers.clear();
}

void SceneQueryBatch::execute() {
    // A batch that was already submitted is not started twice; the call does nothing until
    // finish() has collected the job.
    if (m_pendingJob != nullptr) {
        return;
    }
    if (m_descriptor.executionMode == kQueryBatchImmediate) {
        run();
        return;
    }
    // The user's scheduler takes precedence. The worker count is checked only for the scene's own
    // scheduler, where a job submitted with no workers would have no thread to run it.
    SceneTaskScheduler* scheduler =
        m_descriptor.userScheduler != nullptr ? m_descriptor.userScheduler : m_descriptor.ownScheduler;
    if (scheduler == nullptr ||
        (scheduler == m_descriptor.ownScheduler && m_descriptor.ownWorkerCount == 0)) {
        reportPhysicsError(kPhysicsErrorWarning, __FILE__, __LINE__, nullptr,
                           "SceneQueryBatch::execute: the scene's scheduler has no worker threads; the batch "
                           "runs on the calling thread");
        run();
        return;
    }
    // The job is stored before it is submitted, so from that moment reserveRecord() refuses new
    // records and finish() has something to wait for. If the allocation fails, the batch runs on
    // the calling thread instead.
    m_pendingJob = sdkNew<SceneQueryBatchJob>(kPhysicsTagQueryBatchJob, *this);
    if (m_pendingJob == nullptr) {
        run();
        return;
    }
    scheduler->submit(m_pendingJob);
}

bool SceneQueryBatch::finish(bool block) {
    // True as well when nothing was submitted, so it may be called after an immediate run. The
    // pending pointer is not synchronised and run() leaves it alone; execute(), finish() and the
    // queue methods therefore belong on one thread at a time.
    if (m_pendingJob == nullptr) {
        return true;
    }
    if (!m_pendingJob->wait(block)) {
        return false;
    }
    // Allowed only after wait() has returned true, when the scheduler's thread is done with the
    // job and its event.
    sdkDelete(m_pendingJob);
    m_pendingJob = nullptr;
    return true;
}

SceneQueryBatch* createQueryBatch(SceneCore& scene, const SceneQueryBatchDescriptor& descriptor) {
    auto* batch = sdkNew<SceneQueryBatch>(kPhysicsTagQueryBatch, scene, descriptor);
    if (batch == nullptr) {
        return nullptr;
    }
    // The scene keeps a list of its batches as SceneListedBatch pointers. A batch that cannot be
    // listed is destroyed again, so the caller gets either a listed batch or null.
    if (!scene.queryBatches.pushBack(static_cast<SceneListedBatch*>(batch))) {
        batch->destroyListed();
        return nullptr;
    }
    return batch;
}

void releaseQueryBatch(SceneCore& scene, SceneQueryBatch* batch) {
    if (batch == nullptr) {
        return;
    }
    // Taken off the list first, so the scene holds no pointer to a destroyed batch. The
    // destruction that follows waits for a pending job, so this call may block.
    scene.queryBatches.removeSwapLast(static_cast<SceneListedBatch*>(batch), nullptr);
    batch->destroyListed();
}

} // namespace vireo::physicssdk
