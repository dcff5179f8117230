// The Vorbis setup registry and the Vorbis packet codec, on a file made by oggenc whose packets are taken
// out of their Ogg pages here with libogg: the setup decodes for its channels and rate and is shared by
// identifier with a use count, releases free it and a release too many answers 33; data that is no setup
// packet, a cut setup, a bad channel count and an identifier given without data are refused and leave no
// entry. The bare packets, each behind a two-byte length, decode to the samples oggdec gives for the file;
// seeks with and without a seek table land on the frame oggdec has there; a packet longer than a packet
// may be and a read shorter than a frame are refused.
#include "AudioCodecSupport.h"
#include "support/OutsideAudioMedia.h"
#include "support/VorbisPackets.h"

#include "audio-engine/VorbisPacketCodec.h"

#include "audio-engine/VorbisSetupRegistry.h"

#include <gtest/gtest.h>
#include <vorbis/codec.h>

#include <cstring>
#include <string>
#include <vector>

namespace vireo {
namespace {

using test::OutsideAudioMedia;

class VorbisSetupRegistryTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(OutsideAudioMedia::have("oggenc") && OutsideAudioMedia::have("sox"));
        ASSERT_TRUE(
            media.run("sox -n -r 44100 -c 2 -b 16 -e signed s.wav synth 2 sine 440 sine 660 vol 0.6"));
        ASSERT_TRUE(media.run("oggenc -Q -q 4 s.wav -o f.ogg"));
        ASSERT_TRUE(media.run("oggdec -Q -R f.ogg -o r.raw"));
        std::vector<std::vector<uint8_t>> headers = test::oggVorbisPackets(media.bytes("f.ogg"));
        ASSERT_GT(headers.size(), 3u);
        // The streams these setups serve use blocks of 256 and 2048 frames.
        ASSERT_EQ(headers[0][28], (11 << 4) | 8);
        setup = headers[2];
        audio.assign(headers.begin() + 3, headers.end());
        reference = media.bytes("r.raw");
    }

    OutsideAudioMedia media;
    std::vector<uint8_t> setup;
    std::vector<std::vector<uint8_t>> audio;
    std::vector<uint8_t> reference;
};

constexpr uint32_t kVorbisSetupTestId = 0x5E7A0001;

TEST_F(VorbisSetupRegistryTest, SetupIsDecodedOnceAndSharedUntilItsLastRelease) {
    ASSERT_EQ(registerVorbisSetup(2, 44100, kVorbisSetupTestId, setup.data(), uint32_t(setup.size())),
              kAudioResultOk);
    int32_t uses = 0;
    const vorbis_info* info = findVorbisSetup(kVorbisSetupTestId, &uses);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(uses, 1);
    EXPECT_EQ(info->channels, 2);
    EXPECT_EQ(info->rate, 44100);
    EXPECT_EQ(vorbis_info_blocksize(const_cast<vorbis_info*>(info), 0), kVorbisPacketShortBlock);
    EXPECT_EQ(vorbis_info_blocksize(const_cast<vorbis_info*>(info), 1), kVorbisPacketLongBlock);
    // A second registration, even without data, shares the entry.
    ASSERT_EQ(registerVorbisSetup(2, 44100, kVorbisSetupTestId, nullptr, 0), kAudioResultOk);
    EXPECT_EQ(findVorbisSetup(kVorbisSetupTestId, &uses), info);
    EXPECT_EQ(uses, 2);
    EXPECT_EQ(releaseVorbisSetup(kVorbisSetupTestId), kAudioResultOk);
    EXPECT_EQ(findVorbisSetup(kVorbisSetupTestId, &uses), info);
    EXPECT_EQ(uses, 1);
    EXPECT_EQ(releaseVorbisSetup(kVorbisSetupTestId), kAudioResultOk);
    EXPECT_EQ(findVorbisSetup(kVorbisSetupTestId, &uses), nullptr);
    EXPECT_EQ(uses, 0);
    EXPECT_EQ(releaseVorbisSetup(kVorbisSetupTestId), kAudioResultNotFound);
}

struct RefusedSetupCase {
    const char* name;
    int32_t channels;
    void (*damage)(std::vector<uint8_t>& setup);
    bool withData;
    AudioEngineResult result;
};

class VorbisRefusedSetupTest : public VorbisSetupRegistryTest,
                               public testing::WithParamInterface<RefusedSetupCase> {};

TEST_P(VorbisRefusedSetupTest, RefusedSetupLeavesNoEntry) {
    const RefusedSetupCase& c = GetParam();
    std::vector<uint8_t> bytes = setup;
    c.damage(bytes);
    EXPECT_EQ(registerVorbisSetup(c.channels, 44100, kVorbisSetupTestId + 1,
                                  c.withData ? bytes.data() : nullptr,
                                  c.withData ? uint32_t(bytes.size()) : 0),
              c.result)
        << c.name;
    EXPECT_EQ(findVorbisSetup(kVorbisSetupTestId + 1), nullptr) << c.name;
    EXPECT_EQ(releaseVorbisSetup(kVorbisSetupTestId + 1), kAudioResultNotFound) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Table, VorbisRefusedSetupTest,
    testing::Values(
        RefusedSetupCase{"NotASetupPacket", 2, [](std::vector<uint8_t>& s) { s[0] = 1; }, true,
                         kAudioResultUnsupportedFormat},
        RefusedSetupCase{"WrongCodecName", 2, [](std::vector<uint8_t>& s) { s[3] = 'X'; }, true,
                         kAudioResultUnsupportedFormat},
        RefusedSetupCase{"ShorterThanItsSignature", 2, [](std::vector<uint8_t>& s) { s.resize(5); }, true,
                         kAudioResultUnsupportedFormat},
        RefusedSetupCase{"CutSetup", 2, [](std::vector<uint8_t>& s) { s.resize(s.size() / 3); }, true,
                         kAudioResultFileError},
        RefusedSetupCase{"NoChannels", 0, [](std::vector<uint8_t>&) {}, true, kAudioResultFileError},
        RefusedSetupCase{"NotGivenAndNotBuiltIn", 2, [](std::vector<uint8_t>&) {}, false,
                         kAudioResultNotFound}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace vireo

namespace vireo {
namespace {

using test::OpenedCodec;

constexpr uint32_t kVorbisPacketTestId = 0x5E7A0002;
constexpr uint32_t kVorbisPacketTestRate = 44100;

class VorbisPacketCodecTest : public VorbisSetupRegistryTest {
protected:
    void SetUp() override {
        VorbisSetupRegistryTest::SetUp();
        ASSERT_EQ(registerVorbisSetup(2, 44100, kVorbisPacketTestId, setup.data(), uint32_t(setup.size())),
                  kAudioResultOk);
        registered = true;
    }
    void TearDown() override {
        if (registered)
            releaseVorbisSetup(kVorbisPacketTestId);
    }
    // The packets behind two-byte lengths, and the seek table the test computes from their block sizes.
    std::vector<uint8_t> stream(std::vector<VorbisPacketSeekEntry>* table = nullptr) const {
        std::vector<uint8_t> out;
        const vorbis_info* info = findVorbisSetup(kVorbisPacketTestId);
        long previous = 0;
        uint64_t completed = 0;
        for (const std::vector<uint8_t>& packet : audio) {
            ogg_packet op{};
            op.packet = const_cast<uint8_t*>(packet.data());
            op.bytes = long(packet.size());
            const long size = vorbis_packet_blocksize(const_cast<vorbis_info*>(info), &op);
            if (previous)
                completed += uint64_t(previous + size) / 4;
            previous = size;
            if (table) {
                const uint64_t second = table->size() + 1;
                if (completed >= second * kVorbisPacketTestRate)
                    table->push_back({uint32_t(completed), uint32_t(out.size())});
            }
            test::appendVorbisPacket(out, packet);
        }
        return out;
    }
    bool registered = false;
};

std::vector<uint8_t> vorbisPacketTestRead(CodecInstance* codec, uint32_t bytes, AudioEngineResult* last) {
    std::vector<uint8_t> out(bytes);
    uint32_t total = 0;
    *last = kAudioResultOk;
    while (total < bytes) {
        uint32_t got = 0;
        *last =
            codec->state.instance->description.read(&codec->state, out.data() + total, bytes - total, &got);
        total += got;
        if (*last != kAudioResultOk || got == 0)
            break;
    }
    out.resize(total);
    return out;
}

TEST_F(VorbisPacketCodecTest, PacketsDecodeToTheEncodersOwnDecodingAndSeekToItsFrames) {
    std::vector<VorbisPacketSeekEntry> table;
    std::vector<uint8_t> bytes = stream(&table);
    ASSERT_GE(table.size(), 1u);
    // Three bytes before the packets: the stream starts at a data offset.
    bytes.insert(bytes.begin(), {0xAA, 0xBB, 0xCC});
    OpenedCodec opened(getVorbisPacketCodecDescription(), bytes);
    // The codec never opens a file on its own.
    EXPECT_EQ(opened.result, kAudioResultUnsupportedFormat);
    ASSERT_NE(opened.codec, nullptr);
    ASSERT_EQ(vorbisPacketOpenStream(opened.codec, 2, 44100, kVorbisPacketTestId, 3, 2, 2, table.data(),
                                     uint32_t(table.size())),
              kAudioResultOk);
    AudioEngineResult last = kAudioResultOk;
    std::vector<uint8_t> decoded =
        vorbisPacketTestRead(opened.codec, uint32_t(reference.size()) + 65536, &last);
    EXPECT_EQ(last, kAudioResultEndOfFile);
    // The decoder's last packet runs past the file's stated end, which oggdec cuts off.
    ASSERT_GE(decoded.size(), reference.size());
    EXPECT_TRUE(std::equal(reference.begin(), reference.end(), decoded.begin()));
    for (uint32_t frame : {0u, 1u, 577u, 44099u, 44101u, 70001u, 88000u}) {
        ASSERT_EQ(opened.codec->state.instance->description.setPosition(&opened.codec->state, 0, frame,
                                                                        kPositionUnitSamples),
                  kAudioResultOk)
            << frame;
        std::vector<uint8_t> got = vorbisPacketTestRead(opened.codec, 256, &last);
        ASSERT_EQ(got.size(), 256u) << frame;
        EXPECT_TRUE(std::equal(got.begin(), got.end(), reference.begin() + long(frame) * 4)) << frame;
    }
    // Without a table every seek scans from the data start.
    ASSERT_EQ(vorbisPacketOpenStream(opened.codec, 2, 44100, kVorbisPacketTestId, 3, 2, 2, nullptr, 0),
              kAudioResultOk);
    ASSERT_EQ(opened.codec->state.instance->description.setPosition(&opened.codec->state, 0, 60000,
                                                                    kPositionUnitSamples),
              kAudioResultOk);
    std::vector<uint8_t> got = vorbisPacketTestRead(opened.codec, 256, &last);
    ASSERT_EQ(got.size(), 256u);
    EXPECT_TRUE(std::equal(got.begin(), got.end(), reference.begin() + 60000 * 4));
    // Less than a frame reads nothing.
    uint32_t none = 7;
    uint8_t small[3] = {};
    EXPECT_EQ(opened.codec->state.instance->description.read(&opened.codec->state, small, 3, &none),
              kAudioResultOk);
    EXPECT_EQ(none, 0u);
}

TEST_F(VorbisPacketCodecTest, OversizedPacketIsRefusedByReadAndSeek) {
    std::vector<uint8_t> bytes = stream();
    bytes.insert(bytes.begin(), {0x01, 0x18}); // 6145 bytes announced
    bytes.resize(bytes.size() + 6145);
    OpenedCodec opened(getVorbisPacketCodecDescription(), bytes);
    ASSERT_NE(opened.codec, nullptr);
    ASSERT_EQ(vorbisPacketOpenStream(opened.codec, 2, 44100, kVorbisPacketTestId, 0, 2, 2, nullptr, 0),
              kAudioResultOk);
    AudioEngineResult last = kAudioResultOk;
    EXPECT_TRUE(vorbisPacketTestRead(opened.codec, 4096, &last).empty());
    EXPECT_EQ(last, kAudioResultNotFound);
    EXPECT_EQ(opened.codec->state.instance->description.setPosition(&opened.codec->state, 0, 1000,
                                                                    kPositionUnitSamples),
              kAudioResultNotFound);
    // An unregistered setup and a framing the banks do not use are refused.
    EXPECT_EQ(vorbisPacketOpenStream(opened.codec, 2, 44100, kVorbisPacketTestId + 7, 0, 2, 2, nullptr, 0),
              kAudioResultNotFound);
    EXPECT_EQ(vorbisPacketOpenStream(opened.codec, 2, 44100, kVorbisPacketTestId, 0, 5, 20, nullptr, 0),
              kAudioResultNotFound);
}

} // namespace
} // namespace vireo
