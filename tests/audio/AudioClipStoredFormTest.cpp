// The audio clip's stored forms beyond the current in-stream one: a streamed clip whose bytes stay in the
// package's streamed side file (read back as a path, offset and size, and played from there), and the
// older forms of versions 1 to 3 converted to the current fields (older PCM wrapped as RIFF/WAVE, 16-bit
// samples of the other byte order swapped, the Ogg layout probed for its channels); and stored clips cut or
// damaged in each form, refused with a report; and the create-info record a clip hands the engine.
#include "AudioTestWorld.h"

#include "../support/ObjectStreams.h"
#include "../support/ReportCapture.h"

#include "audio-engine/AudioEngineSound.h"
#include "serialize/PagedSources.h"

#include <fstream>
#include <string>

namespace vireo::test {
namespace {

class AudioClipStoredFormTest : public AudioTestWorld {
protected:
    static AudioClipAsset* newClip() {
        auto* clip = static_cast<AudioClipAsset*>(
            produceObject(AudioClipAsset::kClassId, 0, kMemLabelObject, kCreateRegistered));
        clip->reset();
        return clip;
    }

    // The stored bytes of a streamed clip of no bytes, its empty data block's count replaced by the size and
    // offset of its bytes in the streamed side file.
    static DynamicArray<uint8_t> streamedClipStream(int32_t size, int32_t offset) {
        AudioClipAsset* stored = newClip();
        stored->loadType = kClipLoadStream;
        stored->soundType = kSoundTypeWav;
        stored->format = kSampleFormatPcm16;
        stored->is3D = false;
        DynamicArray<uint8_t> bytes = writeObjectStream(*stored, 0);
        destroyObject(stored);
        bytes.resize(bytes.size() - 4);
        for (int32_t value : {size, offset}) {
            uint8_t word[4];
            std::memcpy(word, &value, 4);
            for (uint8_t b : word) {
                bytes.pushBack(b);
            }
        }
        return bytes;
    }

    // Reads bytes into clip as a package with a streamed side file at sidePath reads them.
    static bool readWithStreamedSideFile(AudioClipAsset& clip, DynamicArray<uint8_t>& bytes,
                                         const std::string& sidePath) {
        ResourceSideData side(String(sidePath.c_str()), true);
        ByteArrayPagedInput source(&bytes);
        StreamReader reader(0);
        reader.cursor.setSideData(nullptr, nullptr, &side);
        reader.cursor.open(&source, 0, static_cast<uint32_t>(bytes.size()));
        clip.transferStreamRead(reader);
        const bool whole = !reader.cursor.hasFailed() && reader.cursor.remainingBytes() == 0;
        reader.cursor.close();
        return whole;
    }

    std::string sideFilePath() const { return outputPath + ".stream"; }
    void writeSideFile(const std::vector<uint8_t>& bytes) const {
        std::ofstream out(sideFilePath(), std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    void TearDown() override {
        AudioTestWorld::TearDown();
        std::remove(sideFilePath().c_str());
    }
};

TEST_F(AudioClipStoredFormTest, AStreamedClipPlaysItsBytesFromThePackagesStreamedSideFile) {
    // Other data first, so that the clip's bytes lie at an offset inside the file.
    std::vector<uint8_t> side(1000, 0x5a);
    const std::vector<uint8_t> tone = sineWavImage(440.0, 0.5, 1.0);
    side.insert(side.end(), tone.begin(), tone.end());
    writeSideFile(side);

    DynamicArray<uint8_t> bytes = streamedClipStream(static_cast<int32_t>(tone.size()), 1000);
    AudioClipAsset* clip = newClip();
    ASSERT_TRUE(readWithStreamedSideFile(*clip, bytes, sideFilePath()));
    EXPECT_EQ(std::string(clip->externalPath.c_str()), sideFilePath());
    EXPECT_EQ(clip->externalOffset, 1000);
    EXPECT_EQ(clip->externalSize, static_cast<int32_t>(tone.size()));
    EXPECT_TRUE(clip->data.empty());

    startAudio();
    addListener();
    clip->awake(0);
    ASSERT_NE(clip->sound, nullptr);
    EXPECT_TRUE(clip->isStream());
    EXPECT_EQ(clip->frequency, kAudioTestRate);
    playingSource(clip, {0.0f, 0.0f, 1.0f});
    frames(4);
    const uint32_t phase = frames(24);
    finish();
    const WaveMeasure measured = waveMeasure(outputPath, phase, 9600, 0, 440.0, 400, 480);
    EXPECT_NEAR(measured.peakFrequency, 440.0, 1.0);
    EXPECT_GT(measured.amplitude, 0.2);
}

// What the engine's file open was handed: the name's code units up to the first zero, and the wide flag.
struct SeenFileOpen {
    std::u16string units;
    std::string bytes;
    int32_t wide = -1;
};
SeenFileOpen g_seenFileOpen;

AudioEngineResult seenFileOpenRecord(const char* name, int32_t wide, uint32_t*, void**, void**) {
    g_seenFileOpen.wide = wide;
    g_seenFileOpen.bytes = name;
    g_seenFileOpen.units.clear();
    for (const char16_t* unit = reinterpret_cast<const char16_t*>(name); wide != 0 && *unit != 0; ++unit) {
        g_seenFileOpen.units.push_back(*unit);
    }
    return kAudioResultFileNotFound;
}
AudioEngineResult seenFileClose(void*, void*) {
    return kAudioResultOk;
}
AudioEngineResult seenFileRead(void*, void*, uint32_t, uint32_t* bytesRead, void*) {
    *bytesRead = 0;
    return kAudioResultEndOfFile;
}

// A plain name reaches the engine as UTF-16 with the mode bit that says so; a name already marked, a
// memory block and user data keep their form.
TEST_F(AudioClipStoredFormTest, TheManagerHandsTheEngineAPlainNameAsUtf16) {
    startAudio();
    AudioSoundCreateInfo info;
    info.fileOpen = seenFileOpenRecord;
    info.fileClose = seenFileClose;
    info.fileRead = seenFileRead;
    const char* name = "kl\xC3\xA4nge/t\xC3\xB6n.ogg";
    ReportCapture reports;
    g_seenFileOpen = SeenFileOpen();
    EXPECT_EQ(manager->createSound(name, info, kClipModeBase | kSoundModeStream), nullptr);
    EXPECT_EQ(g_seenFileOpen.wide, 1);
    EXPECT_EQ(g_seenFileOpen.units, std::u16string(u"kl\u00E4nge/t\u00F6n.ogg"));
    g_seenFileOpen = SeenFileOpen();
    EXPECT_EQ(manager->createSound(name, info, kClipModeBase | kSoundModeStream | kClipModeUnicodeName),
              nullptr);
    EXPECT_EQ(g_seenFileOpen.wide, 0);
    EXPECT_EQ(g_seenFileOpen.bytes, std::string(name));
}

// The record the clip hands the engine names its own size, whatever the caller's record held before.
TEST_F(AudioClipStoredFormTest, TheCreateInfoRecordCarriesItsSizeAndTheClipsFormat) {
    AudioClipAsset* clip = newClip();
    clip->channels = 2;
    clip->frequency = 22050;
    clip->format = kSampleFormatPcm16;
    clip->soundType = kSoundTypeWav;
    clip->data.resize(20);
    AudioSoundCreateInfo info;
    info.size = 0;
    clip->fillCreateInfo(info);
    EXPECT_EQ(info.size, 136);
    EXPECT_EQ(info.length, 20u);
    EXPECT_EQ(info.channels, 2);
    EXPECT_EQ(info.defaultFrequency, 22050);
    EXPECT_EQ(info.format, kSampleFormatPcm16);
    EXPECT_EQ(info.codecType, kSoundTypeWav);
    EXPECT_EQ(info.userData, clip);
    destroyObject(clip);
}

TEST_F(AudioClipStoredFormTest, WithoutAStreamedSideFileAStreamedClipKeepsItsBytesInTheStream) {
    AudioClipAsset* stored = newClip();
    const std::vector<uint8_t> tone = sineWavImage(440.0, 0.5, 0.1);
    stored->data.resize(tone.size());
    std::memcpy(stored->data.data(), tone.data(), tone.size());
    stored->loadType = kClipLoadStream;
    stored->soundType = kSoundTypeWav;
    DynamicArray<uint8_t> bytes = writeObjectStream(*stored, 0);
    AudioClipAsset* copy = newClip();
    ASSERT_TRUE(readObjectStream(*copy, bytes));
    EXPECT_TRUE(copy->externalPath.empty());
    ASSERT_EQ(copy->data.size(), tone.size());
    EXPECT_EQ(std::memcmp(copy->data.data(), tone.data(), tone.size()), 0);
}

TEST_F(AudioClipStoredFormTest, StreamedDataOfANegativeRangeOrPastItsFileIsReportedAndTheClipIsSilent) {
    writeSideFile(sineWavImage(440.0, 0.5, 0.1));
    startAudio();
    struct Case {
        int32_t size;
        int32_t offset;
        const char* report;
    };
    for (const Case& c : {Case{-4, 0, "names streamed data"}, Case{100, -1, "names streamed data"},
                          Case{100, 1 << 30, "could not be loaded"}}) {
        SCOPED_TRACE(c.offset);
        ReportCapture reports;
        DynamicArray<uint8_t> bytes = streamedClipStream(c.size, c.offset);
        AudioClipAsset* clip = newClip();
        EXPECT_TRUE(readWithStreamedSideFile(*clip, bytes, sideFilePath()));
        clip->awake(0);
        EXPECT_EQ(clip->sound, nullptr);
        EXPECT_EQ(clip->loadState, kClipNotLoaded);
        EXPECT_TRUE(reports.contains(c.report));
    }
}

// The bytes of an older stored clip, in the stored tree's order and the chosen byte order.
struct OlderClipBytes {
    explicit OlderClipBytes(bool bigEndian) : swapped(bigEndian) {}
    void word(int32_t value) {
        uint8_t out[4];
        std::memcpy(out, &value, 4);
        if (swapped) {
            std::swap(out[0], out[3]);
            std::swap(out[1], out[2]);
        }
        for (uint8_t b : out) {
            bytes.pushBack(b);
        }
    }
    void byte(uint8_t value) { bytes.pushBack(value); }
    void pad() {
        while (bytes.size() % 4 != 0) {
            bytes.pushBack(0);
        }
    }
    void block(const std::vector<uint8_t>& data) {
        word(static_cast<int32_t>(data.size()));
        for (uint8_t b : data) {
            bytes.pushBack(b);
        }
        pad();
    }
    bool swapped;
    DynamicArray<uint8_t> bytes;
};

void readOlderClip(AudioClipAsset& clip, const TypeTree& tree, const DynamicArray<uint8_t>& bytes,
                   bool swapped) {
    ByteArrayPagedInput source(&bytes);
    ConvertingReader reader;
    const auto size = static_cast<uint32_t>(bytes.size());
    reader.initialize(&tree, 0, size, swapped ? kTransferSwapBytes : 0).open(&source, 0, size);
    clip.transferConvertingRead(reader);
    reader.cursor.close();
}

// A clip of version 1 or 2: the layout index, the rate, the sample bytes and the decode-at-load flag.
void readLayoutClip(AudioClipAsset& clip, int32_t version, int32_t layout, int32_t rate,
                    const std::vector<uint8_t>& samples, bool decodeAtLoad, bool swapped) {
    TypeTree tree;
    TypeTreeBuilder builder(&tree, 0, nullptr, 0);
    builder.beginNode(kRootFieldName, AudioClipAsset::kClassName, nullptr, 0);
    builder.setVersion(version);
    int32_t word = 0;
    bool flag = false;
    builder.transfer(word, "format");
    builder.transfer(word, version == 1 ? "rate" : "sampleRate");
    uint32_t count = 0;
    builder.transferDataBlockSize(count, "data");
    builder.transfer(flag, "decodeAtLoad");
    builder.endNode();
    OlderClipBytes bytes(swapped);
    bytes.word(layout);
    bytes.word(rate);
    bytes.block(samples);
    bytes.byte(decodeAtLoad ? 1 : 0);
    readOlderClip(clip, tree, bytes.bytes, swapped);
}

uint32_t littleWord(const DynamicArray<uint8_t>& data, size_t at) {
    return static_cast<uint32_t>(data[at]) | static_cast<uint32_t>(data[at + 1]) << 8 |
           static_cast<uint32_t>(data[at + 2]) << 16 | static_cast<uint32_t>(data[at + 3]) << 24;
}

TEST_F(AudioClipStoredFormTest, OlderPcmLayoutsBecomeRiffWaveClipsOfTheirChannels) {
    std::vector<uint8_t> samples(1000);
    for (size_t i = 0; i < samples.size(); ++i) {
        samples[i] = static_cast<uint8_t>(i * 7);
    }
    struct Case {
        int32_t version;
        int32_t layout;
        bool swapped;
        int32_t channels;
    };
    for (const Case& c : {Case{1, 1, false, 1}, Case{2, 2, false, 1}, Case{2, 0, false, 2},
                          Case{1, 4, true, 2}, Case{2, 1, true, 1}}) {
        SCOPED_TRACE(testing::Message() << "version " << c.version << " layout " << c.layout);
        AudioClipAsset* clip = newClip();
        readLayoutClip(*clip, c.version, c.layout, 22050, samples, false, c.swapped);
        EXPECT_EQ(clip->channels, c.channels);
        EXPECT_EQ(clip->is3D, c.channels == 1);
        EXPECT_EQ(clip->frequency, 22050);
        EXPECT_EQ(clip->format, kSampleFormatPcm16);
        EXPECT_EQ(clip->soundType, kSoundTypeWav);
        EXPECT_EQ(clip->loadType, kClipLoadCompressed);
        ASSERT_EQ(clip->data.size(), 1044u);
        EXPECT_EQ(std::memcmp(clip->data.data(), "RIFF", 4), 0);
        EXPECT_EQ(littleWord(clip->data, 4), 1036u);
        EXPECT_EQ(littleWord(clip->data, 28), static_cast<uint32_t>(22050 * 2 * c.channels));
        EXPECT_EQ(littleWord(clip->data, 40), 1000u);
        // Samples of the other byte order arrive in this one.
        for (size_t i = 0; i < samples.size(); i += 2) {
            const uint8_t low = c.swapped ? samples[i + 1] : samples[i];
            const uint8_t high = c.swapped ? samples[i] : samples[i + 1];
            ASSERT_EQ(clip->data[kWavHeaderBytes + i], low) << i;
            ASSERT_EQ(clip->data[kWavHeaderBytes + i + 1], high) << i;
        }
    }
}

TEST_F(AudioClipStoredFormTest, TheOlderOggLayoutKeepsItsBytesAndTakesTheProbedChannels) {
    std::vector<uint8_t> ogg(64, 0);
    std::memcpy(ogg.data(), "OggS", 4);
    ogg[5] = 0x02;
    ogg[28] = 1;
    std::memcpy(ogg.data() + 29, "vorbis", 6);
    ogg[39] = 1;
    for (const bool swapped : {false, true}) {
        AudioClipAsset* clip = newClip();
        readLayoutClip(*clip, 2, 5, 44100, ogg, true, swapped);
        EXPECT_EQ(clip->soundType, kSoundTypeOggVorbis);
        EXPECT_EQ(clip->channels, 1);
        EXPECT_TRUE(clip->is3D);
        EXPECT_EQ(clip->loadType, kClipLoadDecompress);
        ASSERT_EQ(clip->data.size(), ogg.size());
        EXPECT_EQ(std::memcmp(clip->data.data(), ogg.data(), ogg.size()), 0);
    }
    // Bytes that do not probe as Ogg Vorbis count as two channels.
    AudioClipAsset* unknown = newClip();
    readLayoutClip(*unknown, 2, 5, 44100, std::vector<uint8_t>(64, 1), true, false);
    EXPECT_EQ(unknown->channels, 2);
    EXPECT_FALSE(unknown->is3D);
}

TEST_F(AudioClipStoredFormTest, AnUnknownOlderLayoutIsReportedAndLeavesASilentClip) {
    for (const int32_t layout : {6, -1, 1 << 20}) {
        ReportCapture reports;
        AudioClipAsset* clip = newClip();
        readLayoutClip(*clip, 1, layout, 22050, std::vector<uint8_t>(100, 3), true, false);
        EXPECT_TRUE(reports.contains("unknown stored sample layout")) << layout;
        EXPECT_TRUE(clip->data.empty());
        startAudio();
        clip->awake(0);
        EXPECT_EQ(clip->sound, nullptr);
    }
}

TEST_F(AudioClipStoredFormTest, VersionThreeReadsItsTypeAndDataAndNegatesItsDecodeFlag) {
    const std::vector<uint8_t> tone = sineWavImage(440.0, 0.5, 0.05);
    for (const bool decodeAtLoad : {true, false}) {
        TypeTree tree;
        TypeTreeBuilder builder(&tree, 0, nullptr, 0);
        builder.beginNode(kRootFieldName, AudioClipAsset::kClassName, nullptr, 0);
        builder.setVersion(3);
        int32_t word = 0;
        bool flag = false;
        builder.transfer(word, "soundType");
        builder.transfer(flag, "is3D");
        builder.align();
        uint32_t count = 0;
        builder.transferDataBlockSize(count, "data");
        builder.transfer(flag, "decodeAtLoad");
        builder.endNode();
        OlderClipBytes bytes(false);
        bytes.word(kSoundTypeWav);
        bytes.byte(0);
        bytes.pad();
        bytes.block(tone);
        bytes.byte(decodeAtLoad ? 1 : 0);
        AudioClipAsset* clip = newClip();
        readOlderClip(*clip, tree, bytes.bytes, false);
        EXPECT_EQ(clip->soundType, kSoundTypeWav);
        EXPECT_FALSE(clip->is3D);
        EXPECT_EQ(clip->loadType, decodeAtLoad ? kClipLoadDecompress : kClipLoadCompressed);
        ASSERT_EQ(clip->data.size(), tone.size());
        EXPECT_EQ(std::memcmp(clip->data.data(), tone.data(), tone.size()), 0);
    }
}

// Stored clips cut short or with a data count past their bytes, in the current form and in the older ones:
// each read fails with a report and leaves the clip without bytes it does not have, and no sound is made of
// them.
TEST_F(AudioClipStoredFormTest, CutAndDamagedStoredClipsAreRefusedWithAReport) {
    const std::vector<uint8_t> tone = sineWavImage(440.0, 0.5, 0.05);
    AudioClipAsset* stored = newClip();
    stored->soundType = kSoundTypeWav;
    stored->format = kSampleFormatPcm16;
    stored->data.resize(tone.size());
    std::memcpy(stored->data.data(), tone.data(), tone.size());
    const DynamicArray<uint8_t> current = writeObjectStream(*stored, 0);
    destroyObject(stored);
    // The data block closes the stream: its count, then the bytes padded to 4.
    const size_t countAt = current.size() - ((tone.size() + 3) & ~size_t{3}) - 4;
    auto cut = [](const DynamicArray<uint8_t>& bytes, size_t length) {
        DynamicArray<uint8_t> out;
        for (size_t i = 0; i < length; ++i) {
            out.pushBack(bytes[i]);
        }
        return out;
    };
    auto withCount = [&](int32_t count) {
        DynamicArray<uint8_t> out = cut(current, current.size());
        std::memcpy(out.data() + countAt, &count, 4);
        return out;
    };
    struct CurrentCase {
        const char* name;
        DynamicArray<uint8_t> bytes;
    };
    CurrentCase currentCases[] = {
        {"cut in the settings", cut(current, 10)},
        {"cut in the data count", cut(current, countAt + 2)},
        {"cut in the data", cut(current, countAt + 4 + tone.size() / 2)},
        {"a data count past the bytes", withCount(0x7FFFFFF0)},
        {"a negative data count", withCount(-8)},
    };
    startAudio();
    for (CurrentCase& c : currentCases) {
        SCOPED_TRACE(c.name);
        ReportCapture reports;
        AudioClipAsset* clip = newClip();
        EXPECT_FALSE(readObjectStream(*clip, c.bytes));
        EXPECT_GE(reports.count(), 1u);
        EXPECT_LT(clip->data.size(), tone.size());
        clip->awake(0);
        EXPECT_EQ(clip->sound, nullptr);
    }
    // The older forms: version 2's PCM layout and version 3's image, cut in their data or with a count past
    // it.
    struct OlderCase {
        const char* name;
        int32_t version;
        size_t keep;   // bytes kept of the stored form (0: all)
        int32_t count; // the data count written (0: the true one)
    };
    const OlderCase olderCases[] = {
        {"version 2 cut in its data", 2, 8 + 4 + 100, 0},
        {"version 2 with a count past its bytes", 2, 0, 0x7FFFFFF0},
        {"version 3 cut in its data", 3, 8 + 4 + 100, 0},
        {"version 3 with a count past its bytes", 3, 0, 0x7FFFFFF0},
    };
    for (const OlderCase& c : olderCases) {
        SCOPED_TRACE(c.name);
        TypeTree tree;
        TypeTreeBuilder builder(&tree, 0, nullptr, 0);
        builder.beginNode(kRootFieldName, AudioClipAsset::kClassName, nullptr, 0);
        builder.setVersion(c.version);
        int32_t word = 0;
        bool flag = false;
        uint32_t count = 0;
        builder.transfer(word, c.version == 3 ? "soundType" : "format");
        if (c.version == 3) {
            builder.transfer(flag, "is3D");
            builder.align();
        } else {
            builder.transfer(word, "sampleRate");
        }
        builder.transferDataBlockSize(count, "data");
        builder.transfer(flag, "decodeAtLoad");
        builder.endNode();
        OlderClipBytes bytes(false);
        bytes.word(c.version == 3 ? kSoundTypeWav : 1);
        if (c.version == 3) {
            bytes.byte(0);
            bytes.pad();
        } else {
            bytes.word(22050);
        }
        bytes.word(c.count != 0 ? c.count : static_cast<int32_t>(tone.size()));
        for (uint8_t b : tone) {
            bytes.bytes.pushBack(b);
        }
        bytes.pad();
        bytes.byte(1);
        DynamicArray<uint8_t> stored = c.keep != 0 ? cut(bytes.bytes, c.keep) : bytes.bytes;
        ReportCapture reports;
        AudioClipAsset* clip = newClip();
        readOlderClip(*clip, tree, stored, false);
        EXPECT_GE(reports.count(), 1u);
        EXPECT_LT(clip->data.size(), tone.size());
        clip->awake(0);
        EXPECT_EQ(clip->sound, nullptr);
    }
}

} // namespace
} // namespace vireo::test
