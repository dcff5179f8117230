// libFuzzer entry point for the Vorbis setup registry and the Vorbis packet codec: the input is a
// two-byte setup length, that many setup bytes (registered for two channels at 22050 Hz) and a stream of
// packets behind two-byte lengths; the stream is read to its end and sought. Any input must end in a
// result code, with no read past the input and the registration released.
#include "AudioCodecFuzz.h"
#include "support/OutsideAudioMedia.h"
#include "support/VorbisPackets.h"

#include "audio-engine/VorbisPacketCodec.h"
#include "audio-engine/VorbisSetupRegistry.h"

namespace vireo {
namespace {

constexpr uint32_t kVorbisPacketFuzzSetupId = 0xF0225E70;
constexpr int32_t kVorbisPacketFuzzChannels = 2;
constexpr int32_t kVorbisPacketFuzzRate = 22050;

void vorbisPacketFuzzWriteSeeds(FuzzSeeds& seeds) {
    test::OutsideAudioMedia media;
    if (!media.run(
            "sox -n -r 22050 -c 2 -b 16 -e signed s.wav synth 0.3 sine 440 && oggenc -Q s.wav -o f.ogg"))
        return;
    std::vector<std::vector<uint8_t>> packets = test::oggVorbisPackets(media.bytes("f.ogg"));
    if (packets.size() < 4)
        return;
    std::vector<uint8_t> input = {uint8_t(packets[2].size()), uint8_t(packets[2].size() >> 8)};
    input.insert(input.end(), packets[2].begin(), packets[2].end());
    for (size_t p = 3; p < packets.size(); ++p)
        test::appendVorbisPacket(input, packets[p]);
    seeds.add("stereo", input.data(), input.size());
}

void vorbisPacketFuzzRead(CodecInstance* codec) {
    std::vector<uint8_t> buffer(16384);
    uint32_t total = 0;
    for (;;) {
        uint32_t got = 0;
        AudioEngineResult result =
            codec->description.read(&codec->state, buffer.data(), uint32_t(buffer.size()), &got);
        if (got > buffer.size())
            __builtin_trap(); // a read never reports more than it was given room for
        total += got;
        if (result != kAudioResultOk || got == 0 || total > kAudioFuzzReadBound)
            break;
    }
}

void vorbisPacketFuzzOneInput(const uint8_t* data, size_t size) {
    if (size < 2 || size > 0x7FFFFFFF)
        return;
    const uint32_t setupBytes = std::min<uint32_t>(uint32_t(data[0] | data[1] << 8), uint32_t(size - 2));
    if (registerVorbisSetup(kVorbisPacketFuzzChannels, kVorbisPacketFuzzRate, kVorbisPacketFuzzSetupId,
                            data + 2, setupBytes) != kAudioResultOk)
        return;
    auto* file = VIREO_AUDIO_NEW(AudioMemoryFile);
    file->setBlock(data, uint32_t(size));
    file->initialize(nullptr, 0);
    CodecInstance* codec = nullptr;
    if (file->open(nullptr, 0, false, nullptr, 0) == kAudioResultOk &&
        createCodecInstance(nullptr, getVorbisPacketCodecDescription(), &codec) == kAudioResultOk) {
        codec->file = file;
        codec->state.file = file;
        codec->state.fileSize = uint32_t(size);
        if (vorbisPacketOpenStream(codec, kVorbisPacketFuzzChannels, kVorbisPacketFuzzRate,
                                   kVorbisPacketFuzzSetupId, 2 + setupBytes, 2, 2, nullptr,
                                   0) == kAudioResultOk) {
            vorbisPacketFuzzRead(codec);
            for (uint32_t frame : {0u, 3000u, 30000u})
                if (codec->description.setPosition(&codec->state, 0, frame, kPositionUnitSamples) ==
                    kAudioResultOk)
                    vorbisPacketFuzzRead(codec);
        }
        codec->file = nullptr;
        codec->state.file = nullptr;
        CodecInstance::release(codec);
    }
    file->close();
    audioDelete(file);
    if (releaseVorbisSetup(kVorbisPacketFuzzSetupId) != kAudioResultOk ||
        findVorbisSetup(kVorbisPacketFuzzSetupId))
        __builtin_trap(); // the one registration is released whole
}

} // namespace
} // namespace vireo

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    vireo::fuzzSetUpProcess();
    vireo::fuzzWriteSeedsWhenAsked(vireo::vorbisPacketFuzzWriteSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vireo::vorbisPacketFuzzOneInput(data, size);
    return 0;
}
