// The linker interface end to end: the result code of every call (versions, callback slots, null
// arguments, modes, descriptors, calls before any package, a second write), the '7' 'z' refusal and a
// single '7' going to the reader, the deselect-all that waits for the next package, renames through the
// callback and messages delivered at the write, package files by narrow and UTF-16 path (missing,
// directory and short files give 8); the image of a small link read back by the runtime's rules.
#include "LinkHarness.h"

#include "support/ProctexTestPackages.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace vireo {
namespace {

using test::LinkHarness;
using test::LinkOutcome;

// The refused calls come before the accepted ones, so one linker and one job made here serve the
// rest of the checks.
TEST(PackageLinkerTest, CreationChecksItsArgumentsAndTheMajorVersion) {
    PackageLinker* linker = nullptr;
    EXPECT_EQ(linkerCreate(nullptr, kLinkerInterfaceVersion, 19), kLinkBadArgument);
    // 0x20000 and 0x1FFFF differ by one, yet the first is refused and the second accepted. The
    // major version is therefore the upper 16 bits (2 against 1), and the lower 16 bits may hold
    // their highest value without causing a refusal.
    EXPECT_EQ(linkerCreate(&linker, 0x20000, 19), kLinkBadVersion);
    EXPECT_EQ(linker, nullptr);
    ASSERT_EQ(linkerCreate(&linker, 0x1FFFF, 19), kLinkOk);
    ASSERT_NE(linker, nullptr);
    EXPECT_EQ(linker->options.words[kLinkerOptionDedupFlags], 255u);
    EXPECT_EQ(linker->options.words[kLinkerOptionMaxImageSize], 0u);
    EXPECT_EQ(linker->options.words[kLinkerOptionAliasFlags], 255u);
    EXPECT_EQ(linkerSetCallback(linker, 5, nullptr), kLinkBadArgument);
    EXPECT_EQ(linkerSetCallback(linker, -1, nullptr), kLinkBadArgument);
    EXPECT_EQ(linkerSetCallback(nullptr, 1, nullptr), kLinkBadArgument);
    // A null function is accepted for slot 0, so the refusals of 5 and -1 come from the slot index
    // and the third from the null linker.
    EXPECT_EQ(linkerSetCallback(linker, 0, nullptr), kLinkOk);
    LinkJob* job = nullptr;
    EXPECT_EQ(linkerCreateJob(nullptr, linker), kLinkBadArgument);
    EXPECT_EQ(linkerCreateJob(&job, nullptr), kLinkBadArgument);
    ASSERT_EQ(linkerCreateJob(&job, linker), kLinkOk);
    EXPECT_EQ(linkerReleaseJob(job), kLinkOk);
    EXPECT_EQ(linkerReleaseJob(nullptr), kLinkBadArgument);
    EXPECT_EQ(linkerRelease(linker), kLinkOk);
    EXPECT_EQ(linkerRelease(nullptr), kLinkBadArgument);
}

TEST(PackageLinkerTest, CallsBeforeAnyPackageAndASecondWrite) {
    LinkHarness h;
    uint32_t id = 0;
    PackedOutputDesc desc;
    // With no reference output, a descriptor needs all three of these fields. Setting them makes
    // it complete, so the kLinkFailed below comes from the job having no package and not from
    // kLinkIncompleteDesc.
    desc.channelFlag = 1;
    desc.formatHigh = 0;
    desc.formatLow = 0;
    EXPECT_EQ(linkerSelectOutput(h.job, kSelectSelect, 7), kLinkFailed);
    EXPECT_EQ(linkerSelectOutput(h.job, kSelectDeselect, 7), kLinkFailed);
    // Mode 3 gives kLinkBadArgument although the job has no package either, so the mode is checked
    // before the package state.
    EXPECT_EQ(linkerSelectOutput(h.job, 3, 7), kLinkBadArgument);
    EXPECT_EQ(linkerSelectOutput(nullptr, kSelectSelect, 7), kLinkBadArgument);
    // Both calls pass null values, but only id 0 is a bad argument. Id 5 gets as far as the
    // lookup, which fails without a package.
    EXPECT_EQ(linkerSetInputValue(h.job, 0, nullptr), kLinkBadArgument);
    EXPECT_EQ(linkerSetInputValue(h.job, 5, nullptr), kLinkFailed);
    EXPECT_EQ(linkerAddPackedOutput(h.job, &id, &desc), kLinkFailed);
    EXPECT_EQ(linkerAddPackageData(h.job, nullptr, 4), kLinkBadArgument);
    PackageSource bad;
    bad.kind = 3;
    EXPECT_EQ(linkerAddPackage(h.job, &bad), kLinkBadArgument);
    EXPECT_EQ(linkerAddPackage(h.job, nullptr), kLinkBadArgument);
    // The start values are deliberately neither null nor zero: they show that a write with nothing
    // to link still clears both results. The pointer is never read through.
    const uint8_t* data = reinterpret_cast<const uint8_t*>(1);
    uint32_t size = 7;
    EXPECT_EQ(linkerWriteResult(h.job, &data, &size), kLinkNothingLinked);
    EXPECT_EQ(data, nullptr);
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(linkerWriteResult(h.job, nullptr, &size), kLinkBadArgument);

    LinkOutcome first = h.link({test::proctexPlainPackage({1}, {})});
    EXPECT_EQ(first.result, kLinkOk);
    EXPECT_GT(first.size, 0u);
    // The first write used up the package, so a second one without a new package reports nothing
    // linked rather than repeating the image.
    LinkOutcome second = h.link({});
    EXPECT_EQ(second.result, kLinkNothingLinked);
    EXPECT_EQ(second.size, 0u);
}

TEST(PackageLinkerTest, PackedOutputDescriptorsAreCheckedBeforeTheContext) {
    LinkHarness h;
    ASSERT_EQ(h.link({test::proctexPlainPackage({1}, {})}).result, kLinkOk);
    std::vector<uint8_t> package = test::proctexPlainPackage({1}, {});
    ASSERT_EQ(linkerAddPackageData(h.job, package.data(), static_cast<uint32_t>(package.size())), kLinkOk);
    uint32_t id = 0;
    PackedOutputDesc desc;
    desc.referenceOutputId = 1;
    // The reference to output 1 is valid here, so only conversion mode 4 can be the cause of the
    // refusal.
    desc.conversionMode = 4;
    EXPECT_EQ(linkerAddPackedOutput(h.job, &id, &desc), kLinkBadArgument);
    desc.conversionMode = 0;
    // A width without a height is refused. Setting the height to 4 as well completes the size, and
    // the same descriptor is accepted at the end of the test.
    desc.width = 4;
    EXPECT_EQ(linkerAddPackedOutput(h.job, &id, &desc), kLinkBadArgument);
    desc.height = 4;
    EXPECT_EQ(linkerAddPackedOutput(h.job, nullptr, &desc), kLinkBadArgument);
    EXPECT_EQ(linkerAddPackedOutput(h.job, &id, nullptr), kLinkBadArgument);
    // This descriptor names no reference output, so it must state its own channel flag and both
    // format fields. The two calls below each leave something unset and get kLinkIncompleteDesc.
    PackedOutputDesc noReference;
    noReference.channelFlag = 0;
    EXPECT_EQ(linkerAddPackedOutput(h.job, &id, &noReference), kLinkIncompleteDesc);
    noReference.channelFlag = 1;
    noReference.formatHigh = 0;
    EXPECT_EQ(linkerAddPackedOutput(h.job, &id, &noReference), kLinkIncompleteDesc);
    EXPECT_EQ(linkerAddChannelOutput(h.job, &id, 0, 0, 2, nullptr), kLinkBadArgument);
    ChannelBlock block;
    // An unknown source id is a failed lookup (kLinkFailed), unlike the null block above, which is
    // a bad argument.
    block.channels[0].sourceOutputId = 77;
    EXPECT_EQ(linkerAddChannelOutput(h.job, &id, 0, 0, 2, &block), kLinkFailed);
    block.channels[0].sourceOutputId = 1;
    EXPECT_EQ(linkerAddChannelOutput(h.job, &id, 0, 0, 2, &block), kLinkOk);
    // The package's own output has id 1, so the first added output gets 2 and the next 3. None of
    // the refused calls above used up an id.
    EXPECT_EQ(id, 2u);
    EXPECT_EQ(linkerAddPackedOutput(h.job, &id, &desc), kLinkOk);
    EXPECT_EQ(id, 3u);
}

TEST(PackageLinkerTest, SevenZipDataIsRefusedUnreadAndASingleSevenGoesToTheReader) {
    LinkHarness h;
    LinkOutcome outcome = h.link({{'7', 'z', 1, 2}, {'7'}});
    // Both adds return the same code, so the number of messages is what tells the two cases apart.
    EXPECT_EQ(outcome.addResults, (std::vector<int32_t>{kLinkRefused, kLinkRefused}));
    // Only the single byte reached the reader, which found it shorter than a header.
    ASSERT_EQ(outcome.record.messages.size(), 1u);
    EXPECT_NE(outcome.record.messages[0].second.find("1001"), std::string::npos);
    EXPECT_EQ(outcome.record.messages[0].first, kLinkLevelError);
}

TEST(PackageLinkerTest, ADeselectAllBeforeAnyPackageIsAppliedToTheNextPackage) {
    LinkHarness h;
    LinkOutcome outcome = h.link({}, [](LinkJob* job) {
        // Unlike selecting or deselecting a single id, deselect-all succeeds without a package,
        // because the job can keep the request until a context exists.
        EXPECT_EQ(linkerSelectOutput(job, kSelectDeselectAll, 0), kLinkOk);
        std::vector<uint8_t> package = test::proctexPlainPackage({4, 5}, {}, 2);
        EXPECT_EQ(linkerAddPackageData(job, package.data(), static_cast<uint32_t>(package.size())), kLinkOk);
        EXPECT_TRUE(job->context()->selectionMode());
        // Everything starts deselected, so selecting 5 leaves output 4 out: the image then has one
        // output and the single node it needs.
        EXPECT_EQ(linkerSelectOutput(job, kSelectSelect, 5), kLinkOk);
        const uint8_t* data = nullptr;
        uint32_t size = 0;
        // A failing ASSERT inside this lambda leaves only the lambda; the check after the link
        // still runs.
        ASSERT_EQ(linkerWriteResult(job, &data, &size), kLinkOk);
        test::ParsedImage image = test::PackageImageParser(data, size, false).parse();
        ASSERT_TRUE(image.ok) << image.error;
        ASSERT_EQ(image.outputs.size(), 1u);
        EXPECT_EQ(image.outputs[0].id, 5u);
        EXPECT_EQ(image.nodes.size(), 1u);
    });
    // The write inside the lambda already took the package, so the harness's own write finds
    // nothing.
    EXPECT_EQ(outcome.result, kLinkNothingLinked);
}

TEST(PackageLinkerTest, RenamesReachTheCallbackAndMessagesWaitForTheWrite) {
    LinkHarness h;
    LinkOutcome outcome =
        h.link({test::proctexPlainPackage({5}, {{0, 3}}), test::proctexPlainPackage({5}, {{0, 3}})});
    // Both packages use output 5 and input 3. The second package's ids move to the next free ones,
    // 5 to 6 and 3 to 4, and each record starts with 0 for an output or 1 for an input.
    EXPECT_EQ(outcome.record.renames, (std::vector<test::RecordedRename>{{0, 5, 6}, {1, 3, 4}}));
    EXPECT_TRUE(outcome.record.messages.empty());

    // Without callbacks the clash of the two outputs 5 is kept as a message in the context instead
    // of being reported as a rename.
    LinkHarness quiet(19, false);
    std::vector<uint8_t> p = test::proctexPlainPackage({5}, {});
    ASSERT_EQ(linkerAddPackageData(quiet.job, p.data(), static_cast<uint32_t>(p.size())), kLinkOk);
    ASSERT_EQ(linkerAddPackageData(quiet.job, p.data(), static_cast<uint32_t>(p.size())), kLinkOk);
    EXPECT_EQ(quiet.job->context()->messages().size(), 1u);
    test::LinkRecord record;
    test::linkHarnessRecord() = &record;
    // The callback is installed only after both adds, so the message it receives must have been
    // stored until the write.
    linkerSetCallback(quiet.linker, kLinkerCallbackMessage,
                      reinterpret_cast<LinkerCallback>(&test::linkHarnessMessage));
    const uint8_t* data = nullptr;
    // The size pointer may be null; only the data pointer is required.
    ASSERT_EQ(linkerWriteResult(quiet.job, &data, nullptr), kLinkOk);
    test::linkHarnessRecord() = nullptr;
    ASSERT_EQ(record.messages.size(), 1u);
    EXPECT_NE(record.messages[0].second.find("12290"), std::string::npos);
}

class PackageFileTest : public testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the X characters in place, so the pattern has to be a writable array.
        char pattern[] = "/tmp/proctex-link-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
    }
    void TearDown() override {
        // The contents go first because rmdir removes only an empty directory. Tests that did not
        // create one of these entries just get an ignored error.
        std::remove((folder + "/package").c_str());
        rmdir((folder + "/sub").c_str());
        rmdir(folder.c_str());
    }
    std::string folder;
};

TEST_F(PackageFileTest, PackagesAreReadFromNarrowAndWidePathsAndUnreadableOnesGiveEight) {
    std::vector<uint8_t> package = test::proctexPlainPackage({9}, {});
    std::string path = folder + "/package";
    {
        // The inner scope closes the stream, so the bytes are in the file before the linker reads
        // it.
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(package.data()),
                  static_cast<std::streamsize>(package.size()));
    }
    LinkHarness h;
    PackageSource narrow;
    narrow.kind = kPackageSourceNarrowPath;
    narrow.pointer = path.c_str();
    narrow.userValue = 3;
    EXPECT_EQ(linkerAddPackage(h.job, &narrow), kLinkOk);
    // Widening char by char gives correct UTF-16 only because the path is plain ASCII.
    std::u16string wide(path.begin(), path.end());
    PackageSource utf16;
    utf16.kind = kPackageSourceWidePath;
    utf16.pointer = wide.c_str();
    EXPECT_EQ(linkerAddPackage(h.job, &utf16), kLinkOk);
    EXPECT_EQ(h.job->context()->graphs().size(), 2u);
    // The first graph comes from the narrow source, whose user value of 3 was carried along with
    // the package.
    EXPECT_EQ(h.job->context()->graphs().front().userValue, 3);
    std::string missing = folder + "/missing";
    narrow.pointer = missing.c_str();
    EXPECT_EQ(linkerAddPackage(h.job, &narrow), kLinkSourceUnreadable);
    std::string sub = folder + "/sub";
    // A directory exists and can be opened, but gives no file bytes, so this takes a different way
    // to the same code than the missing path.
    ASSERT_EQ(mkdir(sub.c_str(), 0700), 0);
    narrow.pointer = sub.c_str();
    EXPECT_EQ(linkerAddPackage(h.job, &narrow), kLinkSourceUnreadable);
    const uint8_t* data = nullptr;
    // The failed adds leave the two good packages in place, and the link still succeeds.
    EXPECT_EQ(linkerWriteResult(h.job, &data, nullptr), kLinkOk);
}

TEST_F(PackageFileTest, AShortReadGivesEight) {
    std::string path = folder + "/package";
    std::vector<uint8_t> package = test::proctexPlainPackage({9}, {});
    {
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(package.data()),
                  static_cast<std::streamsize>(package.size()));
    }
    LinkHarness h;
    // A regular file of the right size whose reads fail: the size says more bytes than the read gives.
    int fd = open(path.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    // The descriptor is write-only: its size can be queried, but read fails. The test keeps
    // ownership of it and closes it afterwards.
    EXPECT_EQ(h.job->addPackageStream(fd, 0), kLinkSourceUnreadable);
    close(fd);
    // The failed read happens before a context is created, so the job is still in its state from
    // before any package.
    EXPECT_EQ(h.job->context(), nullptr);
}

} // namespace
} // namespace vireo
