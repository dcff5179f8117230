// Covers the runtime's C interface: every entry point's result codes in the order its checks run (a table
// of calls whose arguments fail several checks at once, so that the first check must win), the instance
// pool (a ninth instance, slot reuse, creation without SSE2), callbacks (index 13 changes nothing), a
// misaligned blob that is refused before it is read, a render by a missing id that leaves the queue
// unchanged, texgenRun on an active loop, and texgenFetchOutput's range checks where first + count wraps.
#include "RuntimeTestSupport.h"

#include <functional>
#include <string>

namespace vireo {
namespace {

using test::RuntimeFixture;
using test::RuntimeLog;

// Each failing call keeps the faults of the later checks, so the result shows which check runs
// first: the null out pointer wins over version 0x20000 and flags 1, and that version wins over
// the flags. 0x10003 and 0x1FFFF both pass as versions, so the low 16 bits may differ from one
// accepted value to the next, while an upper half of 2 is refused.
TEST(InterfaceInstanceTest, CreationChecksItsArgumentsInOrder) {
    TexgenInstance* instance = nullptr;
    EXPECT_EQ(texgenCreateInstance(nullptr, nullptr, 0x20000, 1), kTexgenInvalidArgument);
    EXPECT_EQ(texgenCreateInstance(&instance, nullptr, 0x20000, 1), kTexgenUnsupportedVersion);
    EXPECT_EQ(texgenCreateInstance(&instance, nullptr, 0x10003, 1), kTexgenUnsupportedFlags);
    EXPECT_EQ(instance, nullptr);
    // Flags of -1 are accepted here although 1 was refused above.
    ASSERT_EQ(texgenCreateInstance(&instance, nullptr, 0x1FFFF, -1), kTexgenSuccess);
    EXPECT_EQ(texgenDestroyInstance(instance), kTexgenSuccess);
    // The variable still holds the old pointer after the first destroy. A pointer to a destroyed
    // slot, a structure outside the pool and null all have to give the same result.
    EXPECT_EQ(texgenDestroyInstance(instance), kTexgenInvalidInstance);
    TexgenInstance notPooled{};
    EXPECT_EQ(texgenDestroyInstance(&notPooled), kTexgenInvalidInstance);
    EXPECT_EQ(texgenDestroyInstance(nullptr), kTexgenInvalidInstance);
}

// The array takes up the whole pool, so the extra creation has no slot left. Slot 3 is then the
// only free one, which is why the next creation must return exactly that address.
TEST(InterfaceInstanceTest, ANinthInstanceIsRefusedAndAFreedSlotIsReused) {
    texgenOverrideCoreCount(1);
    TexgenInstance* instances[kTexgenInstanceCount] = {};
    for (TexgenInstance*& instance : instances) {
        ASSERT_EQ(texgenCreateInstance(&instance, nullptr, kTexgenInterfaceVersion, 0), kTexgenSuccess);
    }
    TexgenInstance* ninth = nullptr;
    EXPECT_EQ(texgenCreateInstance(&ninth, nullptr, kTexgenInterfaceVersion, 0), kTexgenNoFreeInstance);
    TexgenInstance* freed = instances[3];
    EXPECT_EQ(texgenDestroyInstance(freed), kTexgenSuccess);
    ASSERT_EQ(texgenCreateInstance(&ninth, nullptr, kTexgenInterfaceVersion, 0), kTexgenSuccess);
    EXPECT_EQ(ninth, freed);
    // EXPECT_EQ continues after a mismatch, so storing the new pointer keeps the final loop on
    // live instances even if another slot was handed out.
    instances[3] = ninth;
    for (TexgenInstance* instance : instances) {
        EXPECT_EQ(texgenDestroyInstance(instance), kTexgenSuccess);
    }
    texgenOverrideCoreCount(0);
}

TEST(InterfaceInstanceTest, AProcessorWithoutSse2FailsCreationAndFreesTheSlot) {
    texgenOverrideCoreCount(2);
    texgenOverrideProcessorFeatures(1 | 1u << 3); // SSE without SSE2
    TexgenInstance* instance = nullptr;
    EXPECT_EQ(texgenCreateInstance(&instance, nullptr, kTexgenInterfaceVersion, 0),
              kTexgenInitialisationFailed);
    // The override has to go before the pool is filled, or these creations would fail for the same
    // reason. Filling all eight slots is the proof that the failed creation gave its slot back:
    // with one still taken, the eighth creation would be refused.
    texgenOverrideProcessorFeatures(0);
    TexgenInstance* instances[kTexgenInstanceCount] = {};
    for (TexgenInstance*& made : instances) {
        ASSERT_EQ(texgenCreateInstance(&made, nullptr, kTexgenInterfaceVersion, 0), kTexgenSuccess);
    }
    for (TexgenInstance* made : instances) {
        EXPECT_EQ(texgenDestroyInstance(made), kTexgenSuccess);
    }
    texgenOverrideCoreCount(0);
}

// Reads the features of the machine the test runs on, so it passes only where SSE2 is present.
TEST(InterfaceInstanceTest, TheFeatureWordSaysSse2OnThisProcessor) {
    const uint32_t features = readProcessorFeatures();
    EXPECT_EQ(features & 1u, 1u);
    EXPECT_NE(features & kTexgenFeatureSse2, 0u);
}

// The instance tests above use plain TEST because this fixture holds an instance of its own, which
// takes a pool slot and would make filling all eight fail.
class InterfaceTest : public RuntimeFixture {};

TEST_F(InterfaceTest, SetCallbackChecksTheInstanceThenTheIndexAndIndex13ChangesNothing) {
    // Entry 12 is the neighbour just below the refused index; a write clamped into range would put
    // null there.
    const TexgenCallback before = instance->callbacks[12];
    EXPECT_EQ(texgenSetCallback(nullptr, 13, nullptr), kTexgenInvalidInstance);
    EXPECT_EQ(texgenSetCallback(instance, 13, nullptr), kTexgenInvalidArgument);
    EXPECT_EQ(texgenSetCallback(instance, -1, nullptr), kTexgenInvalidArgument);
    EXPECT_EQ(instance->callbacks[12], before);
}

// The first two calls leave the later arguments null as well, so only the order of the checks
// decides the code. The unpooled instance comes with a good blob, which leaves the instance as its
// one fault.
TEST_F(InterfaceTest, CreatePackageChecksOutThenInstanceThenDataThenAlignment) {
    test::ProctexTestBlob blob = test::writeProctexPackage(test::runtimeChainPackage());
    TexgenPackage* package = nullptr;
    EXPECT_EQ(texgenCreatePackage(nullptr, nullptr, nullptr, 0, nullptr), kTexgenInvalidPackage);
    EXPECT_EQ(texgenCreatePackage(&package, nullptr, nullptr, 0, nullptr), kTexgenInvalidInstance);
    TexgenInstance notPooled{};
    EXPECT_EQ(texgenCreatePackage(&package, &notPooled, blob.data(), blob.size(), nullptr),
              kTexgenInvalidInstance);
    EXPECT_EQ(texgenCreatePackage(&package, instance, nullptr, blob.size(), nullptr), kTexgenInvalidArgument);
    // Two bytes before the end of a four-byte buffer: a read of the claimed size would leave the buffer.
    const int64_t before = test::RuntimeAllocations::calls;
    // A uint32_t array starts on a four-byte boundary, so adding 2 is certain to give a misaligned
    // address.
    auto* shortBuffer = new uint32_t[1];
    EXPECT_EQ(
        texgenCreatePackage(&package, instance, reinterpret_cast<uint8_t*>(shortBuffer) + 2, 1000, nullptr),
        kTexgenDataNotAligned);
    delete[] shortBuffer;
    // The counter follows the runtime's allocator and not this test's own new and delete; an equal
    // count means the blob was refused before any block was requested.
    EXPECT_EQ(test::RuntimeAllocations::calls, before);
    // Pointer, size and alignment are good from here on, so the refusal can only come from loading
    // the changed header.
    blob.put16(0, 0x0084); // version 4
    EXPECT_EQ(texgenCreatePackage(&package, instance, blob.data(), blob.size(), nullptr),
              kTexgenPackageNotLoaded);
    EXPECT_EQ(package, nullptr);
}

// One call of the table: the entry point with arguments that fail the named check (and often later ones).
struct InterfaceCall {
    // Printed when the row fails, since all rows share one EXPECT_EQ.
    const char* name;
    std::function<int32_t(TexgenPackage*)> call;
    // The bare result code; 23, for example, is kTexgenUnknownOutputId.
    int32_t expected;
};

TEST_F(InterfaceTest, PackageEntryPointsReturnTheFirstFailingCheck) {
    TexgenPackage* package = load(test::runtimeChainPackage());
    ASSERT_NE(package, nullptr);
    const float value[4] = {0.5f, 0, 0, 0};
    // Index 0 is valid and 9 is not, so the check has to look past the first entry of the list.
    const uint32_t badList[2] = {0, 9};
    const uint32_t ids[2] = {10, 11};
    TexgenInputInfo inputInfo{};
    TexgenOutputInfo outputInfo{};
    // Real storage, so the wrapping row cannot fail for a null result. There first 1 plus count
    // 0xFFFFFFFF is 0 in 32 bits, which a plain comparison of the sum with the two outputs would
    // let through.
    TexgenOutputData data[2]{};
    // The rows run in order on one package, and no row renders anything, which is why the last
    // one, a fetch by the valid id 20, finds its output not ready. Its count of 7 exceeds the two
    // outputs yet does not give the range error, unlike the fetches by index. Among those, first 3
    // with count 0 gives 1 and first 1 with count 0 gives 16, so the range is checked before the
    // empty count.
    const std::vector<InterfaceCall> calls = {
        {"release null", [](TexgenPackage*) { return texgenReleasePackage(nullptr); }, 9},
        {"input info null package", [](TexgenPackage*) { return texgenGetInputInfo(nullptr, 5, nullptr); },
         9},
        {"input info index before null result",
         [](TexgenPackage* p) { return texgenGetInputInfo(p, 1, nullptr); }, 1},
        {"input info null result", [](TexgenPackage* p) { return texgenGetInputInfo(p, 0, nullptr); }, 16},
        {"input info", [&](TexgenPackage* p) { return texgenGetInputInfo(p, 0, &inputInfo); }, 0},
        {"set input null package",
         [](TexgenPackage*) { return texgenSetInput(nullptr, 0, 9, 99, nullptr, 0); }, 9},
        {"set input index first", [](TexgenPackage* p) { return texgenSetInput(p, 0, 1, 99, nullptr, 0); },
         1},
        {"set input missing value", [](TexgenPackage* p) { return texgenSetInput(p, 0, 0, 3, nullptr, 0); },
         16},
        {"set input other type with value",
         [&](TexgenPackage* p) { return texgenSetInput(p, 0, 0, 1, value, 0); }, 12},
        {"set input image type without value",
         [](TexgenPackage* p) { return texgenSetInput(p, 0, 0, 5, nullptr, 0); }, 12},
        {"set input other type, no value, flag",
         [](TexgenPackage* p) { return texgenSetInput(p, 0x800, 0, 1, nullptr, 0); }, 0},
        {"set input", [&](TexgenPackage* p) { return texgenSetInput(p, 0, 0, 0, value, 3); }, 0},
        {"output info null package", [](TexgenPackage*) { return texgenGetOutputInfo(nullptr, 9, nullptr); },
         9},
        {"output info index", [](TexgenPackage* p) { return texgenGetOutputInfo(p, 2, nullptr); }, 1},
        {"output info null result", [](TexgenPackage* p) { return texgenGetOutputInfo(p, 1, nullptr); }, 16},
        {"output info", [&](TexgenPackage* p) { return texgenGetOutputInfo(p, 1, &outputInfo); }, 0},
        {"render null package", [](TexgenPackage*) { return texgenQueueRender(nullptr, 0, nullptr, 0, 0); },
         9},
        {"render index past outputs",
         [&](TexgenPackage* p) { return texgenQueueRender(p, 0, badList, 2, 0); }, 1},
        {"render unknown id", [&](TexgenPackage* p) { return texgenQueueRender(p, 2, ids, 2, 0); }, 23},
        {"render empty list", [&](TexgenPackage* p) { return texgenQueueRender(p, 2, ids, 0, 0); }, 22},
        {"cancel null package", [](TexgenPackage*) { return texgenCancelRenders(nullptr); }, 9},
        {"run null package", [](TexgenPackage*) { return texgenRun(nullptr, 0); }, 9},
        {"settings null package",
         [](TexgenPackage*) { return texgenApplySettings(nullptr, 0, nullptr, nullptr, 0); }, 9},
        {"fetch null package", [](TexgenPackage*) { return texgenFetchOutput(nullptr, 0, 0, 0, nullptr); },
         9},
        {"fetch unknown id", [](TexgenPackage* p) { return texgenFetchOutput(p, 2, 11, 5, nullptr); }, 23},
        {"fetch past the outputs", [](TexgenPackage* p) { return texgenFetchOutput(p, 0, 1, 2, nullptr); },
         1},
        {"fetch first past the outputs",
         [](TexgenPackage* p) { return texgenFetchOutput(p, 0, 3, 0, nullptr); }, 1},
        {"fetch where first plus count wraps",
         [&](TexgenPackage* p) { return texgenFetchOutput(p, 0, 1, 0xFFFFFFFFu, data); }, 1},
        {"fetch zero count", [](TexgenPackage* p) { return texgenFetchOutput(p, 0, 1, 0, nullptr); }, 16},
        {"fetch null result", [](TexgenPackage* p) { return texgenFetchOutput(p, 0, 0, 1, nullptr); }, 16},
        {"fetch by id not ready", [&](TexgenPackage* p) { return texgenFetchOutput(p, 2, 20, 7, data); }, 18},
    };
    for (const InterfaceCall& entry : calls) {
        EXPECT_EQ(entry.call(package), entry.expected) << entry.name;
    }
    // Both structures started zeroed and were filled by the two rows that expect 0, so these
    // checks must follow the loop.
    EXPECT_EQ(inputInfo.id, 7u);
    EXPECT_EQ(inputInfo.type, 0u);
    EXPECT_EQ(outputInfo.id, 20u);
    EXPECT_EQ(outputInfo.width, 16u);
    EXPECT_EQ(outputInfo.format, 0x02);
}

TEST_F(InterfaceTest, ARenderByAMissingIdLeavesTheQueueUnchanged) {
    TexgenPackage* package = load(test::runtimeChainPackage());
    ASSERT_NE(package, nullptr);
    // 20 is the id of output 1 and 15 belongs to no output. With the valid id first, a queue that
    // took entries while still checking them would be left with one.
    const uint32_t ids[2] = {20, 15};
    EXPECT_EQ(texgenQueueRender(package, 2, ids, 2, 5), kTexgenUnknownOutputId);
    EXPECT_EQ(package->queue.head, nullptr);
    // An empty queue is no error for the loop, and tag 5 must not turn up in the log.
    EXPECT_EQ(texgenRun(package, 0), kTexgenSuccess);
    EXPECT_TRUE(RuntimeLog::tags().empty());
}

// The callback is a plain function pointer and cannot capture, so the package and the nested
// result pass through globals. The -1 remains if the callback never runs.
TexgenPackage* g_interfaceRunPackage = nullptr;
int32_t g_interfaceRunResult = -1;

// Replaces the logging callback, so it calls RuntimeLog::done itself to keep the tags recorded.
// The nested texgenRun happens while the outer one is still on the stack.
void interfaceRunFromDone(TexgenPackage* package, uint32_t tag) {
    RuntimeLog::done(package, tag);
    g_interfaceRunResult = texgenRun(g_interfaceRunPackage, 0);
}

TEST_F(InterfaceTest, RunOnAPackageWhoseLoopIsActiveIsBusy) {
    TexgenPackage* package = load(test::runtimeChainPackage());
    ASSERT_NE(package, nullptr);
    g_interfaceRunPackage = package;
    texgenSetCallback(instance, 4, reinterpret_cast<TexgenCallback>(&interfaceRunFromDone));
    // A marker with no output list is enough to bring callback 4 with tag 1.
    ASSERT_EQ(texgenQueueRender(package, kTexgenRenderMarker, nullptr, 0, 1), kTexgenSuccess);
    EXPECT_EQ(texgenRun(package, 0), kTexgenSuccess);
    EXPECT_EQ(g_interfaceRunResult, kTexgenPackageBusy);
    // A single tag shows that the refused nested run did not make the request complete a second
    // time.
    EXPECT_EQ(RuntimeLog::tags(), std::vector<uint32_t>{1});
}

} // namespace
} // namespace vireo
