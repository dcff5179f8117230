// Covers kernel jobs and the worker pool, through a recording kernel (a test double of the kernel calling
// convention) and a kernel that computes every pixel from its source and position: chains of sixteen
// fused block-wise jobs, a joining job that does not read the chain's output, one work item for a single
// block, the cut into 2^ceil(log2 W) parts, work only on admitted workers (W = 1 runs on the waiting
// thread; settings 9, 1, 9 leave worker 1 idle), jobs without a kernel, and bit-equal results with one
// admitted worker, all of them and core counts forced to 1, 2, 7 and 32; the kernel tables with and
// without SSE2.
#include "RuntimeTestSupport.h"

#include "core/threads/Thread.h"
#include "core/threads/ThreadId.h"
#include "proctex/kernels/AffineKernels.h"
#include "proctex/kernels/BlendKernels.h"
#include "proctex/kernels/CompressionKernels.h"
#include "proctex/kernels/ConversionKernels.h"
#include "proctex/kernels/ResampleKernels.h"

#include <algorithm>
#include <memory>

namespace vireo {
namespace {

using test::RuntimeFixture;

// One entry per call of the recording kernel. destination and source are the block pointers the
// call received, which inside a fused chain can be scratch memory and not the pixels of the job's
// images. job stays a plain pointer that the chain tests follow after finishKernelJobs, for images
// and params, so job records have to stay readable until then.
struct KernelRecord {
    TexgenKernelJob* job;
    uint32_t phase;
    uint8_t* destination;
    uint8_t* source;
    uint32_t firstRow;
    uint32_t endRow;
    uint32_t firstColumn;
    uint32_t endColumn;
    ThreadId thread;
};

// Kernels run on several workers at once, so each access to the record list holds this lock. The
// list is global because a kernel is a plain function without state of its own.
std::mutex g_kernelLock;
std::vector<KernelRecord> g_kernelRecords;

// Records every phase it is called for and writes no pixels, so the tests using it look at how
// work was cut and placed, not at image content. currentThreadId() is taken inside the call and
// therefore names the worker that ran this item.
void jobsRecordingKernel(TexgenKernelCall* call) {
    std::lock_guard<std::mutex> guard(g_kernelLock);
    g_kernelRecords.push_back({call->job, call->phase, call->blockData[0], call->blockData[1],
                               call->firstBlockRow, call->endBlockRow, call->firstBlockColumn,
                               call->endBlockColumn, currentThreadId()});
}

// Copies out the records of one phase, in the order the calls took the lock. That order follows
// from thread timing as soon as two items can run side by side, so callers sort the result or
// avoid relying on it. The phase is compared for equality here, while the computing kernels below
// test it as a bit.
std::vector<KernelRecord> jobsRecords(uint32_t phase) {
    std::lock_guard<std::mutex> guard(g_kernelLock);
    std::vector<KernelRecord> found;
    for (const KernelRecord& record : g_kernelRecords) {
        if (record.phase == phase) {
            found.push_back(record);
        }
    }
    return found;
}

// Whole-image kernel: every pixel of the range's blocks becomes a function of its source pixel and index.
void jobsMixKernel(TexgenKernelCall* call) {
    // The kernel is called for other phases as well; pixels may be written in the range phase
    // alone, or the work would be done more than once.
    if ((call->phase & kPhaseRange) == 0) {
        return;
    }
    TexgenKernelJob* job = call->job;
    const TexgenImage* destination = job->images[0];
    const TexgenImage* source = job->images[1];
    for (uint32_t row = call->firstBlockRow; row < call->endBlockRow; ++row) {
        for (uint32_t column = call->firstBlockColumn; column < call->endBlockColumn; ++column) {
            // Pixels are stored block after block, 256 to each 16 x 16 block, so a row of blocks
            // holds 16 * 2^log2Width of them. With log2Width 8, the block at row 1, column 3
            // starts at pixel 256 * 3 + (1 << 12) = 4864.
            const uint32_t first = 256 * column + (row << (destination->log2Width + 4));
            for (uint32_t i = first; i < first + 256; ++i) {
                for (uint32_t c = 0; c < 4; ++c) {
                    const uint8_t in = source->pixels[4 * i + c];
                    // The index i goes into the value, so a block computed at the wrong place
                    // gives different bytes even where the source bytes agree. The cast keeps the
                    // sum modulo 256, which the model in the bit-equality test repeats.
                    destination->pixels[4 * i + c] =
                        static_cast<uint8_t>(in * 5 + i * (c + 1) + job->params[0]);
                }
            }
        }
    }
}

// Block-wise kernel that continues chains: every byte of the block plus the job's first parameter.
void jobsAddKernel(TexgenKernelCall* call) {
    if ((call->phase & kPhaseBlock) == 0) {
        return;
    }
    // A block is 256 pixels of 4 bytes, 1024 bytes. The kernel touches nothing but the two block
    // pointers it is handed, which is what lets it be fused: in a chain blockData[1] may be the
    // scratch block the job before has just filled.
    for (uint32_t i = 0; i < 1024; ++i) {
        call->blockData[0][i] = static_cast<uint8_t>(call->blockData[1][i] + call->job->params[0]);
    }
}

inline constexpr uint32_t kJobsJoiningId = 0x702; // family 0x700: joins the chain it reads
inline constexpr uint32_t kJobsRowsId = 0x1702;   // family 0x1700: whole image, by block rows
// The high byte of an id is the family and the low byte the variant, here 0x1F and 0x02. No test
// installs a kernel under this id.
inline constexpr uint32_t kJobsNoFamilyId = 0x1F02;

// Keeps the images a test makes through image() and releases them through one package, the last
// one passed in, so a test must not mix packages here. Tests that bring their own JobsPoolRun
// release their image themselves and empty the list, since that package is gone before TearDown
// runs.
class JobsTest : public RuntimeFixture {
protected:
    void SetUp() override {
        RuntimeFixture::SetUp();
        std::lock_guard<std::mutex> guard(g_kernelLock);
        // The record list outlives a single test, so records left by the previous one would spoil
        // the counts.
        g_kernelRecords.clear();
    }
    void TearDown() override {
        // Images go back through their package, so this has to come before the base class tears
        // down.
        for (TexgenImage* image : images) {
            texgenImageRelease(owner, image);
        }
        images.clear();
        RuntimeFixture::TearDown();
    }
    TexgenImage* image(TexgenPackage* package, uint32_t log2Width, uint32_t log2Height) {
        owner = package;
        TexgenImage* made = texgenImageCreate(package->instance, log2Width, log2Height, kTexFormatRgba8);
        EXPECT_NE(made, nullptr);
        EXPECT_TRUE(texgenImageAllocatePixels(package, made));
        // The pixels start from a known value, because the recording kernel leaves them as they
        // are.
        std::memset(made->pixels, 0, texgenImageByteSize(made));
        images.push_back(made);
        return made;
    }
    void submit(TexgenPackage* package, uint32_t id, TexgenImage* destination, TexgenImage* source,
                uint32_t param) {
        TexgenKernelJob* job = createKernelJob(package, id, destination, source, nullptr, nullptr);
        ASSERT_NE(job, nullptr);
        // The parameter has to be in place before submission, after which a worker may run the
        // job. The recording tests use it as the job's number.
        job->params[0] = param;
        submitKernelJob(package, job);
    }
    TexgenPackage* owner = nullptr;
    std::vector<TexgenImage*> images;
};

// Each job reads what the one before it wrote: job 0 writes pair[0], job 1 reads pair[0] and
// writes pair[1], and so on. The images are 16 x 16, a single block, so a job yields exactly one
// block record and 17 records mean that no job was lost or repeated.
TEST_F(JobsTest, SeventeenChainableJobsFormAChainOfSixteenAndANewChainForTheSeventeenth) {
    TexgenPackage* package = load(test::runtimeChainPackage());
    texgenInstallKernel(instance, kJobsJoiningId, jobsRecordingKernel);
    TexgenImage* pair[2] = {image(package, 4, 4), image(package, 4, 4)};
    for (uint32_t k = 0; k < 17; ++k) {
        submit(package, kJobsJoiningId, pair[k % 2], pair[(k + 1) % 2], k);
    }
    finishKernelJobs(package);
    const std::vector<KernelRecord> blocks = jobsRecords(kPhaseBlock);
    ASSERT_EQ(blocks.size(), 17u);
    // Inside a chain every job but the last writes a scratch block; the sixteenth and the seventeenth
    // write their own destinations.
    std::vector<uint32_t> real;
    for (const KernelRecord& record : blocks) {
        if (record.destination == record.job->images[0]->pixels) {
            real.push_back(record.job->params[0]);
        }
    }
    // Parameters number the jobs from 0, so 15 is the sixteenth job, the end of the full chain,
    // and 16 the new chain. Their order is certain although workers are involved: job 16 reads
    // pair[1], which job 15 writes, so it must run later.
    EXPECT_EQ(real, (std::vector<uint32_t>{15, 16}));
    // Setup is expected once per job, fused or not.
    EXPECT_EQ(jobsRecords(kPhaseSetup).size(), 17u);
    texgenInstallKernel(instance, kJobsJoiningId, nullptr);
}

// Both jobs carry the id that joins chains, but job 1 reads c and not a, the output of job 0. Had
// they been fused, job 0 would have written to a scratch block and a would have missed its result.
TEST_F(JobsTest, AJoiningJobThatDoesNotReadTheChainsOutputStartsANewChain) {
    TexgenPackage* package = load(test::runtimeChainPackage());
    texgenInstallKernel(instance, kJobsJoiningId, jobsRecordingKernel);
    TexgenImage* a = image(package, 4, 4);
    TexgenImage* b = image(package, 4, 4);
    TexgenImage* c = image(package, 4, 4);
    submit(package, kJobsJoiningId, a, c, 0);
    submit(package, kJobsJoiningId, b, c, 1);
    finishKernelJobs(package);
    const std::vector<KernelRecord> blocks = jobsRecords(kPhaseBlock);
    ASSERT_EQ(blocks.size(), 2u);
    // Two chains of one job each, on workers in either order: each wrote its own destination and read c.
    for (const KernelRecord& record : blocks) {
        EXPECT_EQ(record.destination, record.job->images[0]->pixels);
        EXPECT_EQ(record.source, c->pixels);
    }
    // Which chain is recorded first depends on the workers, so the test asks for two different
    // destinations, not for a order of a and b.
    EXPECT_NE(blocks[0].destination, blocks[1].destination);
    EXPECT_TRUE(blocks[0].destination == a->pixels || blocks[0].destination == b->pixels);
    texgenInstallKernel(instance, kJobsJoiningId, nullptr);
}

TEST_F(JobsTest, AJobWhoseIdSelectsNoKernelLeavesItsDestinationAlone) {
    TexgenPackage* package = load(test::runtimeChainPackage());
    TexgenImage* destination = image(package, 5, 5);
    // A pattern other than the zeros from image() also reveals a job that merely clears its
    // destination.
    std::memset(destination->pixels, 0x5A, texgenImageByteSize(destination));
    submit(package, kJobsNoFamilyId, destination, nullptr, 0);
    submit(package, 0x1500, destination, nullptr, 0); // a family whose table stays empty
    finishKernelJobs(package);
    EXPECT_TRUE(std::all_of(destination->pixels, destination->pixels + texgenImageByteSize(destination),
                            [](uint8_t byte) { return byte == 0x5A; }));
}

// An instance of its own with forced core count and settings, running one whole-image job by rows.
struct JobsPoolRun {
    TexgenInstance* instance = nullptr;
    TexgenPackage* package = nullptr;
    // Being a member, the blob is destroyed after the destructor's body has released the package,
    // so its bytes last as long as the package does.
    test::ProctexTestBlob blob = test::writeProctexPackage(test::runtimeChainPackage());

    JobsPoolRun(int32_t cores, const TexgenSettings& settings) {
        texgenOverrideCoreCount(cores);
        EXPECT_EQ(texgenCreateInstance(&instance, nullptr, kTexgenInterfaceVersion, 0), kTexgenSuccess);
        // The forced count is global and has to cover the creation of this instance alone; setting
        // 0 right after keeps it away from instances made later.
        texgenOverrideCoreCount(0);
        EXPECT_EQ(texgenCreatePackage(&package, instance, blob.data(), blob.size(), &settings),
                  kTexgenSuccess);
    }
    ~JobsPoolRun() {
        // The package belongs to the instance and goes first. Images released through the package
        // must be gone before this destructor runs.
        EXPECT_EQ(texgenReleasePackage(package), kTexgenSuccess);
        EXPECT_EQ(texgenDestroyInstance(instance), kTexgenSuccess);
    }
};

// Seven workers would ask for 8 parts, but a 16 x 16 image has one block row and one block column,
// so there is nothing to cut and one range call must do all of it.
TEST_F(JobsTest, OneBlockIsOneWorkItemWhateverTheWorkerCount) {
    const TexgenSettings settings{};
    JobsPoolRun run(7, settings);
    texgenInstallKernel(run.instance, kJobsRowsId, jobsRecordingKernel);
    TexgenImage* destination = image(run.package, 4, 4);
    submit(run.package, kJobsRowsId, destination, nullptr, 0);
    finishKernelJobs(run.package);
    EXPECT_EQ(jobsRecords(kPhaseRange).size(), 1u);
    // run ends with the test body, before TearDown. The image is released while its package still
    // exists, and the list is emptied so that TearDown does not release it again through a dead
    // package.
    texgenImageRelease(run.package, destination);
    images.clear();
}

TEST_F(JobsTest, ThreeAdmittedWorkersCutSixteenBlockRowsIntoFourParts) {
    TexgenSettings settings{};
    // Workers 0, 1 and 2 keep the default setting, so W is 3 although 7 cores are forced.
    // ceil(log2 3) is 2, which gives 4 parts; the 256 x 256 image has 16 block rows, so each part
    // takes 4.
    for (int i = 3; i < kTexgenMaxWorkers; ++i) {
        settings.workers[i] = kTexgenWorkerExcluded;
    }
    JobsPoolRun run(7, settings);
    texgenInstallKernel(run.instance, kJobsRowsId, jobsRecordingKernel);
    TexgenImage* destination = image(run.package, 8, 8);
    submit(run.package, kJobsRowsId, destination, nullptr, 0);
    finishKernelJobs(run.package);
    std::vector<KernelRecord> parts = jobsRecords(kPhaseRange);
    ASSERT_EQ(parts.size(), 4u);
    // Records arrive in the order the workers ran the parts; sorting by first row makes the
    // comparison independent of timing.
    std::sort(parts.begin(), parts.end(),
              [](const KernelRecord& a, const KernelRecord& b) { return a.firstRow < b.firstRow; });
    for (uint32_t i = 0; i < 4; ++i) {
        EXPECT_EQ(parts[i].firstRow, 4 * i);
        EXPECT_EQ(parts[i].endRow, 4 * i + 4);
        // The cut is by rows alone: each part spans all 256 / 16 = 16 block columns.
        EXPECT_EQ(parts[i].firstColumn, 0u);
        EXPECT_EQ(parts[i].endColumn, 16u);
    }
    texgenImageRelease(run.package, destination);
    images.clear();
}

// With W = 1 the cut is 2^0 = 1, so each of the two jobs stays one item of 16 block rows. The test
// thread is the one that waits in finishKernelJobs, hence both records must carry its id, even
// with 4 cores forced.
TEST_F(JobsTest, WithOnlyWorkerZeroAdmittedEveryItemRunsOnTheWaitingThreadsOfWorkers) {
    TexgenSettings settings{};
    for (int i = 1; i < kTexgenMaxWorkers; ++i) {
        settings.workers[i] = kTexgenWorkerExcluded;
    }
    JobsPoolRun run(4, settings);
    texgenInstallKernel(run.instance, kJobsRowsId, jobsRecordingKernel);
    TexgenImage* destination = image(run.package, 8, 8);
    submit(run.package, kJobsRowsId, destination, nullptr, 0);
    submit(run.package, kJobsRowsId, destination, nullptr, 1);
    finishKernelJobs(run.package);
    const std::vector<KernelRecord> parts = jobsRecords(kPhaseRange);
    ASSERT_EQ(parts.size(), 2u);
    for (const KernelRecord& part : parts) {
        EXPECT_EQ(part.thread, currentThreadId());
        EXPECT_EQ(part.endRow - part.firstRow, 16u);
    }
    texgenImageRelease(run.package, destination);
    images.clear();
}

TEST_F(JobsTest, SettingsNineOneNineGiveTheWorkToWorkersZeroAndTwoOfWorkers) {
    TexgenSettings settings{};
    settings.workers[0] = 9;
    settings.workers[1] = kTexgenWorkerExcluded;
    settings.workers[2] = 9;
    JobsPoolRun run(3, settings);
    texgenInstallKernel(run.instance, kJobsRowsId, jobsRecordingKernel);
    TexgenImage* destination = image(run.package, 8, 8);
    // Two admitted workers cut each job into 2 parts, so 8 jobs make 16 range calls.
    for (uint32_t k = 0; k < 8; ++k) {
        submit(run.package, kJobsRowsId, destination, nullptr, k);
    }
    finishKernelJobs(run.package);
    // An excluded worker still has a thread object, so its id can be compared. The ids must be
    // read while run is alive, as the workers belong to its instance.
    const ThreadId worker1 = run.instance->workerPool.workers[1].thread->getThreadId();
    const ThreadId worker2 = run.instance->workerPool.workers[2].thread->getThreadId();
    const std::vector<KernelRecord> parts = jobsRecords(kPhaseRange);
    ASSERT_EQ(parts.size(), 16u);
    size_t onWorker2 = 0;
    for (const KernelRecord& part : parts) {
        EXPECT_NE(part.thread, worker1);
        onWorker2 += part.thread == worker2 ? 1 : 0;
    }
    // Worker 2 must get exactly one part of every job. The test thus expects a fixed division
    // between the workers, not one that depends on who happens to be free.
    EXPECT_EQ(onWorker2, 8u);
    texgenImageRelease(run.package, destination);
    images.clear();
}

// The same jobs (a whole-image mix, then three fused block-wise adds) on a 256 x 128 image.
std::vector<uint8_t> jobsRender(int32_t cores, bool allAdmitted) {
    TexgenSettings settings{};
    if (!allAdmitted) {
        for (int i = 1; i < kTexgenMaxWorkers; ++i) {
            settings.workers[i] = kTexgenWorkerExcluded;
        }
    }
    JobsPoolRun run(cores, settings);
    texgenInstallKernel(run.instance, kJobsRowsId, jobsMixKernel);
    texgenInstallKernel(run.instance, kJobsJoiningId, jobsAddKernel);
    texgenInstallKernel(run.instance, 0x1102, jobsAddKernel); // starts a chain
    TexgenImage* source = texgenImageCreate(run.instance, 8, 7, kTexFormatRgba8);
    TexgenImage* mixed = texgenImageCreate(run.instance, 8, 7, kTexFormatRgba8);
    TexgenImage* added[2] = {texgenImageCreate(run.instance, 8, 7, kTexFormatRgba8),
                             texgenImageCreate(run.instance, 8, 7, kTexFormatRgba8)};
    for (TexgenImage* made : {source, mixed, added[0], added[1]}) {
        EXPECT_TRUE(texgenImageAllocatePixels(run.package, made));
    }
    for (size_t i = 0; i < texgenImageByteSize(source); ++i) {
        // i * 31 alone repeats every 256 bytes, which would make all blocks alike. The term i >> 9
        // grows by one every 512 bytes and runs from 0 to 255 over the 131072 bytes, so data taken
        // from another block shows up.
        source->pixels[i] = static_cast<uint8_t>(i * 31 + (i >> 9));
    }
    auto submitOne = [&](uint32_t id, TexgenImage* destination, TexgenImage* from, uint32_t param) {
        TexgenKernelJob* job = createKernelJob(run.package, id, destination, from, nullptr, nullptr);
        job->params[0] = param;
        submitKernelJob(run.package, job);
    };
    // The chain that follows reads mixed, so the result is right only if all parts of this job are
    // done before any block of the chain starts.
    submitOne(kJobsRowsId, mixed, source, 3);
    submitOne(0x1102, added[0], mixed, 7);
    submitOne(kJobsJoiningId, added[1], added[0], 11);
    // The last add writes back into added[0], where the chain began. Jobs inside a chain write
    // scratch blocks, so the intermediate images need not hold their results and the final
    // destination is the one to compare.
    submitOne(kJobsJoiningId, added[0], added[1], 13);
    finishKernelJobs(run.package);
    std::vector<uint8_t> result(added[0]->pixels, added[0]->pixels + texgenImageByteSize(added[0]));
    for (TexgenImage* made : {source, mixed, added[0], added[1]}) {
        texgenImageRelease(run.package, made);
    }
    return result;
}

// The render on one core serves as reference and is itself checked against a plain loop, so an
// error shared by all worker counts cannot pass as agreement.
TEST_F(JobsTest, ResultsAreBitEqualOnOneAdmittedWorkerAllOfThemAndForcedCoreCountsOfWorkers) {
    const std::vector<uint8_t> reference = jobsRender(1, true);
    // The test's model of the same work: mix, then +7 +11 +13 per byte.
    std::vector<uint8_t> model(reference.size());
    // For byte 1027: in is 1027 * 31 + 2 = 31839, or 95 modulo 256; pixel 256 and channel 3 give
    // 95 * 5 + 256 * 4 + 3 = 1502, or 222; the three adds make it 253. Pixel 256 is the first of
    // the second block, since the model counts in storage order as the kernel does.
    for (size_t i = 0; i < model.size(); ++i) {
        const uint8_t in = static_cast<uint8_t>(i * 31 + (i >> 9));
        const uint32_t pixel = static_cast<uint32_t>(i / 4);
        const uint32_t channel = static_cast<uint32_t>(i % 4);
        const uint8_t mixed = static_cast<uint8_t>(in * 5 + pixel * (channel + 1) + 3);
        model[i] = static_cast<uint8_t>(mixed + 7 + 11 + 13);
    }
    EXPECT_EQ(reference, model);
    // 7 is not a power of two, so its parts outnumber the workers, and 32 exceeds the image's 8
    // block rows.
    for (int32_t cores : {2, 7, 32}) {
        EXPECT_EQ(jobsRender(cores, true), reference) << cores << " cores";
        EXPECT_EQ(jobsRender(cores, false), reference) << cores << " cores, worker 0 alone";
    }
}

} // namespace
} // namespace vireo

namespace vireo {
namespace {

// The mask has bits 0 and 3 set but not the SSE2 bit, so other features alone must not bring in a
// kernel. Entries point to an empty kernel and not to null, so a looked-up entry can be called
// without a check.
TEST(KernelTableTest, WithoutSse2EveryEntryIsTheEmptyKernel) {
    auto tables = std::make_unique<TexgenKernelTables>();
    texgenFillKernelTables(*tables, 1 | 1u << 3);
    for (uint32_t family = 0; family < kTexgenFamilyCount; ++family) {
        for (uint32_t variant = 0; variant < kTexgenFamilyTableSize; ++variant) {
            EXPECT_EQ(tables->entries[family][variant], &texgenEmptyKernel);
        }
    }
}

// An id splits into family and variant: 0x0F13 is family 15, variant 0x13. The first checks pin
// ids to functions; the later ones cover a gap inside a filled family (0x0603), families without a
// table and a variant beyond the table's size, all of which must yield the empty kernel and not
// read outside the tables.
TEST(KernelTableTest, WithSse2TheKernelIdsNameTheirKernels) {
    auto tables = std::make_unique<TexgenKernelTables>();
    texgenFillKernelTables(*tables, 1 | kTexgenFeatureSse2);
    EXPECT_EQ(texgenLookupKernel(*tables, 0x0F13), &copyBlockGrey);
    EXPECT_EQ(texgenLookupKernel(*tables, 0x0F14), &copyBlockColour);
    EXPECT_EQ(texgenLookupKernel(*tables, 0x0F05), &upsample2xHorizontal);
    EXPECT_EQ(texgenLookupKernel(*tables, 0x0F00), &sampleAffineGrey);
    EXPECT_EQ(texgenLookupKernel(*tables, 0x0B02), &blendRgbaCopy);
    EXPECT_EQ(texgenLookupKernel(*tables, 0x0B19), &blendGreyMin);
    EXPECT_EQ(texgenLookupKernel(*tables, 0x0500), &compressBlocksBc1);
    EXPECT_EQ(texgenLookupKernel(*tables, 0x0606), &exportLinearRgba8);
    EXPECT_EQ(texgenLookupKernel(*tables, 0x0603), &texgenEmptyKernel);
    EXPECT_EQ(texgenLookupKernel(*tables, 0x0300), &texgenEmptyKernel); // family 3 has no table
    EXPECT_EQ(texgenLookupKernel(*tables, 0x1200), &texgenEmptyKernel); // nor family 18
    EXPECT_EQ(texgenLookupKernel(*tables, 0x1500), &texgenEmptyKernel);
    EXPECT_EQ(texgenLookupKernel(*tables, 0x0FFF), &texgenEmptyKernel); // past the table
}

} // namespace
} // namespace vireo
