// Recording into audio clips through the audio manager, from an ALSA capture PCM that the test's own ALSA
// configuration defines, reading the samples of a WAV file that sox made: the device list under unique
// names (two devices of one name get a suffix), a name not listed records from device 0, a one-shot
// recording holds the file's first second and stands at the clip's end, the arguments are checked, and
// nothing is offered without the recording permission. A device appearing while the mix goes to a WAV
// file leaves the file whole.
#include "AudioTestWorld.h"

#include "../support/OutsideAudioMedia.h"
#include "../support/ReportCapture.h"
#include "../support/TestAlsaCapture.h"

#include "core/objects/InstanceIds.h"

#include <algorithm>

namespace vireo::test {
namespace {

constexpr int32_t kRecordRate = 22050;
bool g_recordingPermitted = false;

class AudioRecordingTest : public AudioTestWorld {
protected:
    void SetUp() override {
        AudioTestWorld::SetUp();
        g_recordingPermitted = true;
        setAudioRecordingPermissionQuery([] { return g_recordingPermitted; });
    }
    void TearDown() override {
        AudioTestWorld::TearDown();
        setAudioRecordingPermissionQuery(nullptr);
    }

    // The 16-bit samples of a 1.5 s mono WAV file made by sox (a 500 Hz sine), as the WAV file holds them.
    std::vector<int16_t> wavSamples() {
        EXPECT_TRUE(OutsideAudioMedia::have("sox"));
        EXPECT_TRUE(media.run("sox -n -r 22050 -c 1 -b 16 -e signed voice.wav synth 1.5 sine 500 vol 0.5"));
        EXPECT_TRUE(media.run("sox voice.wav -t raw voice.raw"));
        const std::vector<uint8_t> raw = media.bytes("voice.raw");
        std::vector<int16_t> samples(raw.size() / 2);
        for (size_t i = 0; i < samples.size(); ++i)
            samples[i] = int16_t(raw[2 * i] | (raw[2 * i + 1] << 8));
        return samples;
    }
    static std::vector<uint8_t> bytesOf(const std::vector<int16_t>& samples) {
        std::vector<uint8_t> out;
        for (int16_t s : samples)
            appendLe16(out, uint16_t(s));
        return out;
    }

    OutsideAudioMedia media;
};

TEST_F(AudioRecordingTest, AOneShotRecordingHoldsTheDevicesSamplesUntilTheClipIsFull) {
    const std::vector<int16_t> samples = wavSamples();
    ASSERT_EQ(samples.size(), 33075u);
    TestAlsaCapture alsa(bytesOf(samples));
    startAudio();
    const StringVector names = manager->getRecordDeviceNames();
    const auto listed = std::find(names.begin(), names.end(), String(TestAlsaCapture::kDeviceName));
    ASSERT_NE(listed, names.end());
    const int32_t device = manager->findRecordDevice(TestAlsaCapture::kDeviceName);
    EXPECT_EQ(device, int32_t(listed - names.begin()));

    const int32_t id = manager->startRecording(device, false, 1, kRecordRate);
    ASSERT_NE(id, 0);
    auto* clip = static_cast<AudioClipAsset*>(findObjectByInstanceId(id));
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->getLengthSamples(), uint32_t(kRecordRate));
    EXPECT_TRUE(manager->isRecording(device));
    // The device delivers its samples as fast as they are read: each frame's update takes what came, and
    // a one-shot recording stands at the clip's end once it is full.
    for (int32_t i = 0; i < 64 && manager->getRecordPosition(device) != uint32_t(kRecordRate); ++i)
        frames(1);
    EXPECT_EQ(manager->getRecordPosition(device), uint32_t(kRecordRate));
    std::vector<float> recorded(kRecordRate);
    clip->getData(recorded.data(), kRecordRate, 0);
    int32_t differing = 0;
    for (int32_t i = 0; i < kRecordRate; ++i)
        differing += std::lround(recorded[i] * kPcm16FullScale) != samples[i] ? 1 : 0;
    EXPECT_EQ(differing, 0) << "the clip holds the WAV file's first second";
    EXPECT_TRUE(manager->stopRecording(device));
    EXPECT_FALSE(manager->isRecording(device));
}

TEST_F(AudioRecordingTest, TwoDevicesOfOneNameAreListedApartAndAnUnknownNameIsDeviceZero) {
    TestAlsaCapture alsa(bytesOf(std::vector<int16_t>(4000, 100)), false, 2);
    startAudio();
    const String name(TestAlsaCapture::kDeviceName);
    String suffixed(name);
    suffixed += " (1)";
    const StringVector names = manager->getRecordDeviceNames();
    const auto first = std::find(names.begin(), names.end(), name);
    ASSERT_NE(first, names.end());
    const auto second = std::find(names.begin(), names.end(), suffixed);
    ASSERT_NE(second, names.end());
    EXPECT_EQ(manager->findRecordDevice(name), int32_t(first - names.begin()));
    EXPECT_EQ(manager->findRecordDevice(suffixed), int32_t(second - names.begin()));
    EXPECT_EQ(manager->findRecordDevice("No such microphone"), 0);
}

TEST_F(AudioRecordingTest, BadArgumentsAndAMissingPermissionRecordNothing) {
    TestAlsaCapture alsa(bytesOf(std::vector<int16_t>(4000, 100)));
    startAudio();
    const int32_t device = manager->findRecordDevice(TestAlsaCapture::kDeviceName);
    {
        ReportCapture reports;
        EXPECT_EQ(manager->startRecording(device, false, 0, kRecordRate), 0);
        EXPECT_EQ(manager->startRecording(device, false, 1, 0), 0);
        EXPECT_EQ(reports.count(), 2u);
    }
    EXPECT_FALSE(manager->isRecording(device));
    g_recordingPermitted = false;
    EXPECT_TRUE(manager->getRecordDeviceNames().empty());
    EXPECT_EQ(manager->startRecording(device, false, 1, kRecordRate), 0);
    EXPECT_FALSE(manager->isRecording(device));
}

TEST_F(AudioRecordingTest, ADeviceAppearingWhileTheMixGoesToAFileLeavesTheFileWhole) {
    startAudio();
    frames(4);
    {
        // The engine hears of the new device list at its next query, and tells the manager at the update.
        TestAlsaCapture alsa(bytesOf(std::vector<int16_t>(4000, 100)), false, 2);
        manager->getRecordDeviceNames();
        frames(4);
    }
    const uint32_t mixed = mixedFrames();
    finish();
    const std::string stat = wavRunCommand("sox '" + outputPath + "' -n stat 2>&1");
    EXPECT_EQ(wavFieldAfter(stat, "Samples read"), double(mixed) * 2.0)
        << "every mixed stereo frame is in the file";
}

} // namespace
} // namespace vireo::test
