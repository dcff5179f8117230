// libFuzzer entry point for the audio clip's stored forms: the current form read by the plain or the
// byte-swapped reader, with or without a streamed side file (whose size and offset the stream then names),
// and the older forms of versions 1, 2 and 3 read by the converting reader. Whatever the bytes, the clip
// that comes out either names a range of the side file it was read with or none, wraps older PCM in a
// RIFF/WAVE header whose lengths match its bytes, and its sound is made by the engine (from the side file
// or its bytes) or refused with a result: a read past the side file, its bytes or the stream is a finding.
// The first byte selects: bit 0 the swapped reader, bits 1-2 the form (0 current, 1-3 that older
// version), bit 3 a side file, bits 4-7 the page size. The seeds are clips stored in each form.
#include "AudioCodecFuzz.h"
#include "FuzzSupport.h"
#include "StoredObjectFuzz.h"
#include "support/TrackerModuleWriter.h"

#include "audio-engine/AudioEngineSound.h"
#include "audio/AudioClipAsset.h"
#include "serialize/ConvertingReader.h"
#include "serialize/TypeTree.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <unistd.h>

namespace vireo {
namespace {

constexpr uint8_t kClipFuzzSwapped = 0x01;
constexpr uint8_t kClipFuzzFormMask = 0x06;
constexpr int kClipFuzzFormShift = 1;
constexpr uint8_t kClipFuzzSideFile = 0x08;
// The side file: a RIFF/WAVE tone of this many 16-bit mono frames, written once per process.
constexpr uint32_t kClipFuzzSideFrames = 2048;

std::vector<uint8_t> clipFuzzTone(uint32_t frames) {
    std::vector<uint8_t> image(kWavHeaderBytes + frames * 2);
    buildWavHeader(image.data(), frames * 2, 1, 22050, 16);
    for (uint32_t i = 0; i < frames; ++i) {
        const auto value = static_cast<int16_t>(std::lround(8000.0 * std::sin(0.05 * i)));
        image[kWavHeaderBytes + 2 * i] = static_cast<uint8_t>(value & 0xff);
        image[kWavHeaderBytes + 2 * i + 1] = static_cast<uint8_t>((value >> 8) & 0xff);
    }
    return image;
}

const std::string& clipFuzzSidePath() {
    static const std::string path = [] {
        const std::string made = "/tmp/vireo-clip-fuzz-side-" + std::to_string(getpid()) + ".resource";
        const std::vector<uint8_t> tone = clipFuzzTone(kClipFuzzSideFrames);
        std::FILE* out = std::fopen(made.c_str(), "wb");
        if (out == nullptr || std::fwrite(tone.data(), 1, tone.size(), out) != tone.size()) {
            std::fprintf(stderr, "the side file %s cannot be written\n", made.c_str());
            std::abort();
        }
        std::fclose(out);
        return made;
    }();
    return path;
}

// The type tree of an older version: the fields of versions 1 and 2 (layout index, rate under each
// version's name, sample bytes, decode-at-load flag) or of version 3 (type, 3D flag, bytes, a flag).
void clipFuzzOlderTree(TypeTree& tree, int32_t version) {
    TypeTreeBuilder builder(&tree, 0, nullptr, 0);
    builder.beginNode(kRootFieldName, AudioClipAsset::kClassName, nullptr, 0);
    builder.setVersion(version);
    int32_t word = 0;
    bool flag = false;
    uint32_t count = 0;
    if (version == 3) {
        builder.transfer(word, "soundType");
        builder.transfer(flag, "is3D");
        builder.align();
        builder.transferDataBlockSize(count, "data");
        builder.transfer(flag, "decodeAtLoad");
    } else {
        builder.transfer(word, "format");
        builder.transfer(word, version == 1 ? "rate" : "sampleRate");
        builder.transferDataBlockSize(count, "data");
        builder.transfer(flag, "decodeAtLoad");
    }
    builder.endNode();
}

void clipFuzzRead(AudioClipAsset& clip, const uint8_t* data, size_t size) {
    const uint8_t selector = data[0];
    const int32_t form = (selector & kClipFuzzFormMask) >> kClipFuzzFormShift;
    if (form == 0 && (selector & kClipFuzzSideFile) == 0) {
        fuzzReadStoredObject(clip, data, size);
        return;
    }
    const auto total = static_cast<uint32_t>(size - 1);
    DynamicArray<uint8_t> bytes;
    bytes.resizeUninitialized(total);
    std::memcpy(bytes.data(), data + 1, total);
    ByteArrayPagedInput source(&bytes);
    if (form == 0) {
        ResourceSideData side(String(clipFuzzSidePath().c_str()), true);
        StreamReader reader(0);
        reader.cursor.setSideData(nullptr, nullptr, &side);
        reader.cursor.open(&source, 0, total);
        clip.transferStreamRead(reader);
        reader.cursor.close();
        return;
    }
    TypeTree tree;
    clipFuzzOlderTree(tree, form);
    ConvertingReader reader;
    reader.initialize(&tree, 0, total, (selector & kClipFuzzSwapped) != 0 ? kTransferSwapBytes : 0)
        .open(&source, 0, total);
    clip.transferConvertingRead(reader);
    reader.cursor.close();
}

void clipFuzzCheck(AudioClipAsset& clip, int32_t form) {
    if (!clip.externalPath.empty()) {
        if (std::strcmp(clip.externalPath.c_str(), clipFuzzSidePath().c_str()) != 0 ||
            clip.externalOffset < 0 || clip.externalSize < 0) {
            std::abort();
        }
    }
    // A clip of versions 1 and 2 wrapped as RIFF/WAVE by the reader (the other forms hold their bytes as
    // stored): the header's lengths are its bytes'.
    if ((form == 1 || form == 2) && clip.data.size() >= kWavHeaderBytes &&
        std::memcmp(clip.data.data(), "RIFF", 4) == 0 && clip.soundType == kSoundTypeWav) {
        uint32_t riff = 0;
        uint32_t samples = 0;
        std::memcpy(&riff, clip.data.data() + 4, 4);
        std::memcpy(&samples, clip.data.data() + 40, 4);
        if (riff != samples + 36 || samples + kWavHeaderBytes != clip.data.size()) {
            std::abort();
        }
    }
}

// The mix rate of this target's system: a module clip is decoded whole at load, up to the player's bound
// on a song's length (ten minutes), which at a low rate costs a fraction of a second of mixing.
constexpr int32_t kClipFuzzMixRate = 8000;

// The process's one system for the clips, as audioFuzzSystem's but mixing at kClipFuzzMixRate; null when
// it cannot start.
AudioEngineSystem* clipFuzzSystem() {
    static AudioEngineSystem* const system = [] {
        AudioEngineSystem* made = nullptr;
        if (audioEngineCreateSystem(&made) != kAudioResultOk) {
            return static_cast<AudioEngineSystem*>(nullptr);
        }
        AudioEngineSystem::selectOutputPlugin(made, kOutputTypeSilentUpdate);
        AudioEngineSystem::setMixFormat(made, kClipFuzzMixRate, kSampleFormatPcm16, 0, 0, 1);
        if (AudioEngineSystem::init(made, 32, 0, nullptr) != kAudioResultOk) {
            AudioEngineSystem::release(made);
            return static_cast<AudioEngineSystem*>(nullptr);
        }
        return made;
    }();
    return system;
}

// The sound as the clip would have it made: from the side file's range or from its bytes.
void clipFuzzMakeSound(AudioClipAsset& clip) {
    AudioEngineSystem* system = clipFuzzSystem();
    if (system == nullptr || (clip.externalPath.empty() && clip.data.empty())) {
        return;
    }
    AudioSoundCreateInfo info;
    clip.fillCreateInfo(info);
    const uint32_t mode = clip.getCreationMode();
    const char* name = !clip.externalPath.empty() ? clip.externalPath.c_str()
                                                  : reinterpret_cast<const char*>(clip.data.data());
    AudioEngineSound* sound = nullptr;
    if (AudioEngineSystem::createSound(system, name, mode, &info, &sound) == kAudioResultOk &&
        sound != nullptr) {
        uint32_t length = 0;
        AudioEngineSound::getLength(sound, &length, kPositionUnitSamples);
        AudioEngineSound::release(sound);
    }
}

DynamicArray<uint8_t> clipFuzzOlderSeed(uint8_t selector, const std::vector<uint8_t>& body) {
    DynamicArray<uint8_t> out;
    out.pushBack(selector);
    for (uint8_t b : body) {
        out.pushBack(b);
    }
    return out;
}

void clipFuzzPutWord(std::vector<uint8_t>& out, int32_t value, bool swapped) {
    uint8_t word[4];
    std::memcpy(word, &value, 4);
    if (swapped) {
        std::swap(word[0], word[3]);
        std::swap(word[1], word[2]);
    }
    out.insert(out.end(), word, word + 4);
}

void clipFuzzWriteSeeds(FuzzSeeds& seeds) {
    const std::vector<uint8_t> tone = clipFuzzTone(64);
    // The current form: a clip holding its bytes, and a streamed clip whose stream names its side range.
    {
        AudioClipAsset clip(kMemLabelObject, kCreateRegistered);
        clip.soundType = kSoundTypeWav;
        clip.format = kSampleFormatPcm16;
        clip.data.resizeUninitialized(tone.size());
        std::memcpy(clip.data.data(), tone.data(), tone.size());
        seeds.add("current", fuzzStoredObjectSeed(clip, 0x30u, 0));
    }
    {
        AudioClipAsset clip(kMemLabelObject, kCreateRegistered);
        clip.soundType = kSoundTypeWav;
        clip.format = kSampleFormatPcm16;
        clip.loadType = kClipLoadStream;
        DynamicArray<uint8_t> stream = writeObjectStream(clip, 0);
        stream.resize(stream.size() - 4);
        std::vector<uint8_t> range;
        clipFuzzPutWord(range, static_cast<int32_t>(kWavHeaderBytes + kClipFuzzSideFrames * 2), false);
        clipFuzzPutWord(range, 0, false);
        for (uint8_t b : range) {
            stream.pushBack(b);
        }
        seeds.add("streamed", fuzzStoredSeed(kClipFuzzSideFile | 0x30u, stream));
    }
    // A module clip decoded at load whose song would run for days: its decoded length is bounded.
    {
        test::ModWriter writer;
        test::ModSample sample;
        sample.data = test::trackerSine8(32, 16);
        sample.loopLengthWords = static_cast<uint16_t>(sample.data.size() / 2);
        writer.setSample(1, sample);
        writer.setOrders(std::vector<uint8_t>(128, 0));
        writer.setCell(0, 0, 0, test::ModCell{428, 1, 0xF, 31});
        writer.setCell(0, 0, 1, test::ModCell{0, 0, 0xF, 32});
        for (int32_t row = 0; row < 64; ++row) {
            writer.setCell(0, row, 2, test::ModCell{0, 0, 0xE, 0xEF});
        }
        const std::vector<uint8_t> module = writer.bytes();
        AudioClipAsset clip(kMemLabelObject, kCreateRegistered);
        clip.soundType = kSoundTypeModModule;
        clip.data.resizeUninitialized(module.size());
        std::memcpy(clip.data.data(), module.data(), module.size());
        seeds.add("finding-module-song-of-days", fuzzStoredObjectSeed(clip, 0x30u, 0));
    }
    // The older forms: versions 1 and 2 (a layout of 16-bit mono PCM, the rate, the samples, the flag) and
    // version 3 (the WAV type, 2D, the image, the flag), in both byte orders.
    for (int32_t version = 1; version <= 3; ++version) {
        for (bool swapped : {false, true}) {
            std::vector<uint8_t> body;
            const std::vector<uint8_t>& samples =
                version == 3 ? tone : std::vector<uint8_t>(tone.begin() + kWavHeaderBytes, tone.end());
            if (version == 3) {
                clipFuzzPutWord(body, kSoundTypeWav, swapped);
                body.push_back(0);
                body.resize(4 * ((body.size() + 3) / 4), 0);
            } else {
                clipFuzzPutWord(body, 1, swapped);
                clipFuzzPutWord(body, 22050, swapped);
            }
            clipFuzzPutWord(body, static_cast<int32_t>(samples.size()), swapped);
            body.insert(body.end(), samples.begin(), samples.end());
            body.resize(4 * ((body.size() + 3) / 4), 0);
            body.push_back(1);
            const auto selector = static_cast<uint8_t>((swapped ? kClipFuzzSwapped : 0) |
                                                       (version << kClipFuzzFormShift) | 0x30u);
            char name[32];
            std::snprintf(name, sizeof(name), "version-%d-%s", version, swapped ? "swapped" : "plain");
            seeds.add(name, clipFuzzOlderSeed(selector, body));
        }
    }
}

} // namespace
} // namespace vireo

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    vireo::fuzzSetUpProcess();
    vireo::clipFuzzSidePath();
    vireo::fuzzWriteSeedsWhenAsked(vireo::clipFuzzWriteSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vireo;
    if (size < 2 || size > (1u << 20)) {
        return 0;
    }
    AudioClipAsset clip(kMemLabelObject, kCreateRegistered);
    clipFuzzRead(clip, data, size);
    clipFuzzCheck(clip, (data[0] & kClipFuzzFormMask) >> kClipFuzzFormShift);
    clipFuzzMakeSound(clip);
    return 0;
}
