// Covers the node image operations: clamped node sizes (0x25 gives 16 x 32, 0xFF 2048 x 2048), output
// formats and format classes, the octave steps of a resize seen through the kernels they queue (64 x 16
// to 16 x 64 halves the width twice before doubling the height twice; 16 x 16 to 64 x 32 doubles the width
// and then both), an input already at its size returned with one more reference and no job, one copy job
// for equal sizes into a destination, references balanced over a step chain, 8-bit grey images (no step
// kernel serves them: the resize gives nothing rather than a kernel reading past them), the parameter
// image, and the uniform colour decoder.
#include "proctex/eval/TexgenEvaluation.h"
#include "proctex/eval/TexgenImageOps.h"
#include "proctex/runtime/TexgenImage.h"
#include "proctex/runtime/TexgenInstance.h"
#include "proctex/runtime/TexgenJobs.h"
#include "proctex/runtime/TexgenPackage.h"
#include "support/ProctexPackageWriter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <mutex>
#include <vector>

namespace vireo {
namespace {

// A fixture builds an instance and a small package, replaces the step kernels with one that
// records its calls, and lets the resize functions queue jobs against it. Tests drain the queue
// through steps() and compare the recorded kernel ids, sizes and modes with the expected chain, so
// no pixel content matters. The records are plain numbers copied out of the job, which keeps them
// readable after a step's images are released. The size, format and step-choice tests call pure
// functions and need no fixture.
struct StepRecord {
    uint32_t kernelId;
    uint32_t log2Width;
    uint32_t log2Height;
    uint32_t mode;
};

// Guards the push in the kernel, which may run on worker threads. Tests read the list without the
// lock, so they must drain the jobs first.
std::mutex g_opsLock;
std::vector<StepRecord> g_opsSteps;

void opsRecordingKernel(TexgenKernelCall* call) {
    // The same kernel is also entered for phases without the setup bit. Recording at setup alone
    // keeps the list at one entry per job, which the exact list comparisons depend on.
    if ((call->phase & kPhaseSetup) == 0) {
        return;
    }
    std::lock_guard<std::mutex> guard(g_opsLock);
    // Slot 0 is the image being written, so a record holds the size after its step, not before it.
    const TexgenImage* destination = call->job->images[0];
    g_opsSteps.push_back(
        {call->job->kernelId, destination->log2Width, destination->log2Height, call->job->params[0]});
}

class ImageOpsTest : public testing::Test {
protected:
    void SetUp() override {
        installTexgenEvaluation();
        ASSERT_EQ(texgenCreateInstance(&instance, nullptr, kTexgenInterfaceVersion, 0), kTexgenSuccess);
        test::ProctexTestPackage description;
        description.nodes.push_back({12, 0x44, 0, 0, {}, {}});
        blob = test::writeProctexPackage(description);
        ASSERT_EQ(texgenCreatePackage(&package, instance, blob.data(), blob.size(), nullptr), kTexgenSuccess);
        // Covers ids 0x0F00 to 0x0F1F, which must include the kStep ids expected below, since a
        // step served by another kernel would leave no record.
        for (uint32_t variant = 0; variant < 0x20; ++variant) {
            texgenInstallKernel(instance, 0x0F00 + variant, opsRecordingKernel);
        }
        // The list is global and outlives a fixture, so without this a test would start with the
        // steps of the one before.
        g_opsSteps.clear();
    }
    // Queued jobs are finished before the package they belong to goes away. The pool count then
    // catches a reference left behind, so each test must release what it created or was handed.
    void TearDown() override {
        finishKernelJobs(package);
        EXPECT_EQ(texgenReleasePackage(package), kTexgenSuccess);
        EXPECT_EQ(instance->imagePool.countInUse(), 0u);
        EXPECT_EQ(texgenDestroyInstance(instance), kTexgenSuccess);
    }
    // The caller owns the one reference of the new image and must release it before TearDown.
    TexgenImage* image(uint32_t log2Width, uint32_t log2Height, uint8_t format) {
        TexgenImage* made = texgenImageCreate(instance, log2Width, log2Height, format);
        EXPECT_TRUE(texgenImageAllocatePixels(package, made));
        return made;
    }
    // Waits for the queued jobs, then lists ids in recorded order. It does not clear the list, so
    // a second call in one test returns the earlier steps too. Read g_opsSteps directly only after
    // calling this.
    std::vector<uint32_t> steps() {
        finishKernelJobs(package);
        std::vector<uint32_t> ids;
        for (const StepRecord& record : g_opsSteps) {
            ids.push_back(record.kernelId);
        }
        return ids;
    }

    TexgenInstance* instance = nullptr;
    TexgenPackage* package = nullptr;
    test::ProctexTestBlob blob;
};

TEST(ImageOpsSizeTest, NodeSidesAreClampedToSixteenAndTwoThousandFortyEight) {
    uint8_t sides[2] = {};
    // The high nibble gives the width and the low one the height, both as log2. Here 2 is raised
    // to 4 and 5 stays, and the return value matches the width entry.
    EXPECT_EQ(getNodeLog2Size(sides, 0x25), 4u);
    EXPECT_EQ(sides[1], 5);
    getNodeLog2Size(sides, 0xFF);
    EXPECT_EQ(sides[0], 11);
    EXPECT_EQ(sides[1], 11);
    // Each side is clamped by itself: 0xA is in range and stays 10, while 3 is raised to 4.
    getNodeLog2Size(sides, 0xA3);
    EXPECT_EQ(sides[0], 10);
    EXPECT_EQ(sides[1], 4);
}

TEST(ImageOpsSizeTest, TheOutputFormatFollowsTheKindsColourBitUnlessByteTwoAsksForEightBitGrey) {
    const uint8_t grey[4] = {4, 0x44, 0x01, 0};
    const uint8_t colour[4] = {5, 0x44, 0x00, 0};
    // Shares kind 5 with the colour node above, so the grey result can come only from byte 2. The
    // 0x01 in the first node leaves the kind in charge.
    const uint8_t byteGrey[4] = {5, 0x44, 0x02, 0};
    EXPECT_EQ(getNodeOutputFormat(grey), kTexFormatGrey16);
    EXPECT_EQ(getNodeOutputFormat(colour), kTexFormatRgba8);
    EXPECT_EQ(getNodeOutputFormat(byteGrey), kTexFormatGrey8);
    EXPECT_EQ(getNodeFormatClass(grey), 1u);
    EXPECT_EQ(getNodeFormatClass(colour), 2u);
    EXPECT_EQ(getNodeFormatClass(byteGrey), 3u);
}

TEST(ImageOpsSizeTest, StepsNeverMixDirections) {
    for (uint32_t w = 4; w <= 11; ++w) {
        for (uint32_t h = 4; h <= 11; ++h) {
            for (uint32_t tw = 4; tw <= 11; ++tw) {
                for (uint32_t th = 4; th <= 11; ++th) {
                    const TexgenSizeStep step = texgenSizeStep(w, h, tw, th);
                    // The product is negative exactly when one axis shrinks while the other grows,
                    // as with -1 and 1. Zero or a positive value means one axis moves or both go
                    // the same way.
                    EXPECT_GE(step.width * step.height, 0);
                    if (w != tw || h != th) {
                        // A zero step short of the target would leave a chain of steps without
                        // progress.
                        EXPECT_TRUE(step.width != 0 || step.height != 0);
                        // Each step moves towards the target on the axes it changes.
                        EXPECT_TRUE(step.width == 0 || (step.width < 0) == (tw < w));
                        EXPECT_TRUE(step.height == 0 || (step.height < 0) == (th < h));
                    }
                }
            }
        }
    }
}

TEST_F(ImageOpsTest, SixtyFourBySixteenToSixteenBySixtyFourHalvesTheWidthFirst) {
    TexgenImage* source = image(6, 4, kTexFormatRgba8);
    TexgenImage* result = resizeImageTo(package, source, 4, 6, kResizeClampBoth);
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->log2Width, 4);
    EXPECT_EQ(result->log2Height, 6);
    // The destinations run 32 x 16, 16 x 16, 16 x 32, 16 x 64. The + 1 goes with kResizeClampBoth
    // rather than with colour: the 16-bit grey copy further down has it too, and resizes with mode
    // 0 do not.
    EXPECT_EQ(steps(), (std::vector<uint32_t>{kStepHalveWidth + 1, kStepHalveWidth + 1, kStepDoubleHeight + 1,
                                              kStepDoubleHeight + 1}));
    // The kernel receives the caller's mode with kResizeAlways added; a mode of 0 arrives as that
    // flag alone.
    EXPECT_EQ(g_opsSteps[0].mode, kResizeClampBoth | kResizeAlways);
    EXPECT_EQ(g_opsSteps[1].log2Width, 4u);
    EXPECT_EQ(g_opsSteps[2].log2Height, 5u);
    texgenImageRelease(package, result);
    texgenImageRelease(package, source);
}

TEST_F(ImageOpsTest, SixteenToSixtyFourByThirtyTwoDoublesTheWidthThenBoth) {
    TexgenImage* source = image(4, 4, kTexFormatGrey16);
    TexgenImage* result = resizeImageTo(package, source, 6, 5, 0);
    ASSERT_NE(result, nullptr);
    // Width needs two doublings and height one, so the lone width step comes first, giving 32 x
    // 16, and the shared step ends at 64 x 32.
    EXPECT_EQ(steps(), (std::vector<uint32_t>{kStepDoubleWidth, kStepDoubleBoth}));
    EXPECT_EQ(g_opsSteps[0].mode, kResizeAlways);
    texgenImageRelease(package, result);
    texgenImageRelease(package, source);
}

TEST_F(ImageOpsTest, AnImageAlreadyAtItsSizeComesBackWithOneMoreReferenceAndNoJob) {
    TexgenImage* source = image(5, 5, kTexFormatRgba8);
    TexgenImage* result = resizeImageTo(package, source, 5, 5, kResizeClampBoth);
    EXPECT_EQ(result, source);
    // The result is the source itself, so the caller holds two references and must release both,
    // just as with a newly made image.
    EXPECT_EQ(source->referenceCount, 2u);
    EXPECT_TRUE(steps().empty());
    EXPECT_EQ(resizeImageTo(package, nullptr, 5, 5, 0), nullptr);
    texgenImageRelease(package, result);
    texgenImageRelease(package, source);
}

TEST_F(ImageOpsTest, FillingADestinationOfTheSameSizeIsOneCopyJob) {
    TexgenImage* source = image(5, 4, kTexFormatGrey16);
    TexgenImage* destination = image(5, 4, kTexFormatGrey16);
    resizeImageInto(package, destination, source, kResizeClampBoth);
    EXPECT_EQ(steps(), (std::vector<uint32_t>{kStepCopy + 1}));
    TexgenImage* wide = image(7, 4, kTexFormatGrey16);
    resizeImageInto(package, destination, wide, 0);
    // The first entry is left from the earlier copy. 128 x 16 then goes through 64 x 16 to 32 x
    // 16, and with no copy after it the last halving has to write the destination itself.
    EXPECT_EQ(steps(), (std::vector<uint32_t>{kStepCopy + 1, kStepHalveWidth, kStepHalveWidth}));
    EXPECT_EQ(g_opsSteps.back().log2Width, 5u);
    // Checked after the jobs are drained: filling a destination hands out no reference, and the
    // finished jobs keep none.
    EXPECT_EQ(destination->referenceCount, 1u);
    EXPECT_EQ(source->referenceCount, 1u);
    EXPECT_EQ(wide->referenceCount, 1u);
    texgenImageRelease(package, wide);
    texgenImageRelease(package, destination);
    texgenImageRelease(package, source);
}

TEST_F(ImageOpsTest, AnEightBitGreyImageIsNotResizedForNoStepKernelServesIt) {
    TexgenImage* grey = image(5, 5, kTexFormatGrey8);
    EXPECT_EQ(resizeImageTo(package, grey, 6, 6, kResizeClampBoth), nullptr);
    TexgenImage* destination = image(5, 5, kTexFormatGrey8);
    // Equal sizes fail here as well, because filling a destination takes a copy kernel. The
    // equal-size resizeImageTo below succeeds because it needs no kernel and just returns its
    // input.
    EXPECT_FALSE(resizeImageInto(package, destination, grey, 0));
    EXPECT_TRUE(steps().empty());
    TexgenImage* same = resizeImageTo(package, grey, 5, 5, 0);
    EXPECT_EQ(same, grey);
    texgenImageRelease(package, same);
    texgenImageRelease(package, destination);
    texgenImageRelease(package, grey);
}

TEST_F(ImageOpsTest, TheParameterImageIsEightByEightColourWithPixels) {
    TexgenImage* parameters = createParamImage(package);
    ASSERT_NE(parameters, nullptr);
    EXPECT_EQ(parameters->log2Width, 3);
    EXPECT_EQ(parameters->format, kTexFormatRgba8);
    // 8 x 8 pixels at four bytes each, which also fixes the height that is not checked directly.
    EXPECT_EQ(texgenImageByteSize(parameters), 256u);
    EXPECT_NE(parameters->pixels, nullptr);
    releaseNodeImage(package, parameters);
}

TEST_F(ImageOpsTest, TheUniformColourDecoderReadsAColourForKindThirteenAndAGreyOtherwise) {
    // Kind 13, size 0x56, colour mode 1 (four floats) in byte 3 bits 0-1.
    std::vector<uint32_t> words = {13u | 0x56u << 8 | 0u << 16 | 1u << 24, 0x3F800000u, 0x3F000000u,
                                   0x3E800000u, 0x3F400000u};
    TexgenEvalContext* context = &package->contextA;
    // The context belongs to the package, while the words are local to this test. The header is
    // put back at the end so that TearDown does not meet pointers into a destroyed vector; the
    // checks in between are EXPECTs, which do not return early.
    const TexgenPackageHeader saved = context->header;
    context->header.blobStart = reinterpret_cast<const uint8_t*>(words.data());
    context->header.blobEnd = context->header.blobStart + words.size() * 4;
    UniformColorRecord record{};
    const uint8_t* cursor = context->header.blobStart;
    decodeUniformColorNode(context, &cursor, &record);
    EXPECT_EQ(record.header.kind, 13);
    EXPECT_EQ(record.header.sizeByte, 0x56);
    EXPECT_EQ(record.color[1], 0.5f);
    EXPECT_EQ(record.color[3], 0.75f);
    // One header word and four floats, 20 bytes, are consumed, so the cursor lands exactly on the
    // end.
    EXPECT_EQ(cursor, context->header.blobEnd);
    // Kind 12 with the same mode reads a grey: 1.0 from the first float. The alpha of 1.0 cannot
    // come from the stream, whose fourth float is 0.75.
    words[0] = 12u | 0x44u << 8 | 1u << 24;
    cursor = context->header.blobStart;
    decodeUniformColorNode(context, &cursor, &record);
    EXPECT_EQ(record.color[0], 1.0f);
    EXPECT_EQ(record.color[3], 1.0f);
    // With mode 0 the default colour is used, although floats still follow the header word.
    words[0] = 13u | 0x44u << 8;
    cursor = context->header.blobStart;
    decodeUniformColorNode(context, &cursor, &record);
    EXPECT_EQ(record.color[0], kUniformColorDefault[0]);
    context->header = saved;
}

} // namespace
} // namespace vireo
