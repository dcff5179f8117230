// The audio engine's compressed codecs against the libraries' own decode loops in the same run, each
// ratio printed (ours / reference; the aims are 1.05 for Ogg Vorbis against libvorbisfile's loop and 1.1
// for MPEG audio against libmpg123's). Both sides decode the same file from memory into a 16 KB buffer;
// the files are made by oggenc and ffmpeg when the benchmark starts.

#include "audio-engine/AudioCodec.h"
#include "audio-engine/AudioCodecs.h"
#include "audio-engine/AudioEngineFile.h"
#include "audio-engine/AudioEngineMemory.h"

#include <benchmark/benchmark.h>
#include <mpg123.h>
#include <vorbis/vorbisfile.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

namespace vireo {
namespace {

using CodecsBenchClock = std::chrono::steady_clock;
// Size in bytes of one read on both sides: 4096 frames of 16-bit stereo.
constexpr uint32_t kCodecsBenchPiece = 16384;

// Ten seconds of stereo music-like sound, encoded by the outside tool; empty when it is missing.
std::vector<uint8_t> codecsBenchFile(const char* encode, const char* name) {
    // mkdtemp writes the folder's name over the X's, so this has to be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/vireo-codecs-bench-XXXXXX";
    const char* made = mkdtemp(pattern);
    if (!made)
        return {};
    std::string folder = made;
    std::string command =
        "cd '" + folder +
        "' && sox -n -r 44100 -c 2 -b 16 -e signed s.wav synth 10 sine 440 pinknoise vol 0.5 && " + encode +
        " >/dev/null 2>&1";
    std::vector<uint8_t> bytes;
    // The steps are joined by &&, so a failure in cd, sox or the encoder gives a nonzero status
    // and leaves bytes empty, which codecsBenchRun reports. The folder is removed either way.
    if (std::system(command.c_str()) == 0) {
        std::ifstream in(folder + "/" + name, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    std::system(("rm -rf '" + folder + "'").c_str());
    return bytes;
}

// Our side: the codec opened on a memory file, read to its end through the instance's read path.
uint64_t codecsBenchOurs(const CodecDescription* description, const std::vector<uint8_t>& bytes,
                         uint8_t* buffer) {
    auto* file = VIREO_AUDIO_NEW(AudioMemoryFile);
    file->setBlock(bytes.data(), uint32_t(bytes.size()));
    file->initialize(nullptr, 0);
    file->open(nullptr, 0, false, nullptr, 0);
    CodecInstance* codec = nullptr;
    createCodecInstance(nullptr, description, &codec);
    codec->file = file;
    // description->open is handed just the state, so the file is set there as well as on the
    // instance.
    codec->state.file = file;
    uint64_t total = 0;
    if (description->open(&codec->state, 0, nullptr) == kAudioResultOk)
        for (;;) {
            uint32_t got = 0;
            AudioEngineResult result = codec->read(buffer, kCodecsBenchPiece, &got);
            // Counted before the result is tested, because the read that ends the loop may still
            // have delivered bytes.
            total += got;
            if (result != kAudioResultOk)
                break;
        }
    CodecInstance::release(codec);
    return total;
}

// The encoded file with a read position, used by the callbacks of both reference decoders. at
// stays between 0 and the size: reads clamp to what is left and seeks outside are refused.
struct CodecsBenchMemory {
    const std::vector<uint8_t>* bytes;
    size_t at = 0;
};

// Follows fread: the result is in items, not bytes. With 100 bytes left, a request for 8192 items
// of size 1 copies 100 and returns 100; at the end it returns 0.
size_t codecsBenchVorbisRead(void* out, size_t size, size_t count, void* source) {
    auto* memory = static_cast<CodecsBenchMemory*>(source);
    size_t want = size * count;
    size_t left = memory->bytes->size() - memory->at;
    size_t n = want < left ? want : left;
    std::memcpy(out, memory->bytes->data() + memory->at, n);
    memory->at += n;
    return size ? n / size : 0;
}

// Follows fseek: 0 on success and -1 otherwise, with the position left as it was. A target equal
// to the size is allowed, since a decoder may seek to the end to learn the length.
int codecsBenchVorbisSeek(void* source, ogg_int64_t offset, int origin) {
    auto* memory = static_cast<CodecsBenchMemory*>(source);
    int64_t base = origin == SEEK_SET   ? 0
                   : origin == SEEK_CUR ? int64_t(memory->at)
                                        : int64_t(memory->bytes->size());
    int64_t target = base + offset;
    if (target < 0 || target > int64_t(memory->bytes->size()))
        return -1;
    memory->at = size_t(target);
    return 0;
}

long codecsBenchVorbisTell(void* source) {
    return long(static_cast<CodecsBenchMemory*>(source)->at);
}

uint64_t codecsBenchVorbisReference(const std::vector<uint8_t>& bytes, uint8_t* buffer) {
    CodecsBenchMemory memory{&bytes};
    OggVorbis_File decoder;
    // The close callback is null because memory is a local with nothing to close; ov_clear frees
    // the decoder's own state.
    ov_callbacks callbacks{codecsBenchVorbisRead, codecsBenchVorbisSeek, nullptr, codecsBenchVorbisTell};
    if (ov_open_callbacks(&memory, &decoder, nullptr, 0, callbacks) != 0)
        return 0;
    uint64_t total = 0;
    int link = 0;
    long got = 0;
    // The arguments 0, 2, 1 ask for little-endian, 16-bit, signed samples. One call may return
    // less than a full buffer, so the loop runs until 0 at the end or a negative error.
    while ((got = ov_read(&decoder, reinterpret_cast<char*>(buffer), kCodecsBenchPiece, 0, 2, 1, &link)) > 0)
        total += uint64_t(got);
    ov_clear(&decoder);
    return total;
}

ssize_t codecsBenchMpegRead(void* source, void* out, size_t size) {
    auto* memory = static_cast<CodecsBenchMemory*>(source);
    size_t left = memory->bytes->size() - memory->at;
    size_t n = size < left ? size : left;
    std::memcpy(out, memory->bytes->data() + memory->at, n);
    memory->at += n;
    return ssize_t(n);
}

// Unlike the Vorbis callback, this one follows lseek and returns the new position.
off_t codecsBenchMpegSeek(void* source, off_t offset, int origin) {
    auto* memory = static_cast<CodecsBenchMemory*>(source);
    int64_t base = origin == SEEK_SET   ? 0
                   : origin == SEEK_CUR ? int64_t(memory->at)
                                        : int64_t(memory->bytes->size());
    int64_t target = base + offset;
    if (target < 0 || target > int64_t(memory->bytes->size()))
        return -1;
    memory->at = size_t(target);
    return off_t(target);
}

uint64_t codecsBenchMpegReference(const std::vector<uint8_t>& bytes, uint8_t* buffer) {
    CodecsBenchMemory memory{&bytes};
    mpg123_handle* decoder = mpg123_new(nullptr, nullptr);
    mpg123_param(decoder, MPG123_ADD_FLAGS, MPG123_QUIET, 0.0);
    // Clears the accepted output formats so that the next line leaves a single one, 16-bit stereo
    // at 44100 Hz. Otherwise the decoder could choose another, and the byte totals would not
    // compare.
    mpg123_format_none(decoder);
    mpg123_format(decoder, 44100, MPG123_STEREO, MPG123_ENC_SIGNED_16);
    mpg123_replace_reader_handle(decoder, codecsBenchMpegRead, codecsBenchMpegSeek, nullptr);
    uint64_t total = 0;
    if (mpg123_open_handle(decoder, &memory) == MPG123_OK) {
        for (;;) {
            size_t done = 0;
            int result = mpg123_read(decoder, buffer, kCodecsBenchPiece, &done);
            total += done;
            // MPG123_NEW_FORMAT announces the stream's format and is not an end, so reading goes
            // on. Any other result, MPG123_DONE included, stops the loop after its bytes are
            // counted.
            if (result != MPG123_OK && result != MPG123_NEW_FORMAT)
                break;
        }
        mpg123_close(decoder);
    }
    mpg123_delete(decoder);
    return total;
}

void codecsBenchRun(benchmark::State& state, const CodecDescription* description,
                    const std::vector<uint8_t>& bytes,
                    uint64_t (*reference)(const std::vector<uint8_t>&, uint8_t*)) {
    if (bytes.empty()) {
        state.SkipWithError("the outside encoder is missing");
        return;
    }
    std::vector<uint8_t> buffer(kCodecsBenchPiece);
    CodecsBenchClock::duration ours{}, theirs{};
    uint64_t oursBytes = 0, theirBytes = 0;
    bool oursFirst = true;
    for (auto _ : state) {
        // The order alternates so that neither side always runs on a warmer cache.
        for (int side = 0; side < 2; ++side) {
            const auto t0 = CodecsBenchClock::now();
            // With oursFirst true, side 0 is ours and side 1 the reference; with it false, the two
            // swap. Each side runs once per iteration either way.
            if ((side == 0) == oursFirst) {
                oursBytes = codecsBenchOurs(description, bytes, buffer.data());
                ours += CodecsBenchClock::now() - t0;
            } else {
                theirBytes = reference(bytes, buffer.data());
                theirs += CodecsBenchClock::now() - t0;
            }
        }
        oursFirst = !oursFirst;
    }
    // Compares the last iteration's totals, since the ratio means something just when both sides
    // produced the same number of bytes.
    if (oursBytes != theirBytes)
        state.SkipWithError("the two sides decoded different amounts");
    const double iterations = double(state.iterations());
    state.counters["ours_ms"] = std::chrono::duration<double>(ours).count() * 1e3 / iterations;
    state.counters["reference_ms"] = std::chrono::duration<double>(theirs).count() * 1e3 / iterations;
    state.counters["ours_ratio"] =
        std::chrono::duration<double>(ours).count() / std::chrono::duration<double>(theirs).count();
}

void BM_VorbisDecode(benchmark::State& state) {
    // Static, so the file is encoded on the first entry, before the timed loop, and reused if the
    // function is entered again.
    static const std::vector<uint8_t> bytes = codecsBenchFile("oggenc -Q -q 5 s.wav -o f.ogg", "f.ogg");
    codecsBenchRun(state, getVorbisCodecDescription(), bytes, codecsBenchVorbisReference);
}
BENCHMARK(BM_VorbisDecode)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_MpegDecode(benchmark::State& state) {
    static const std::vector<uint8_t> bytes =
        codecsBenchFile("ffmpeg -i s.wav -c:a libmp3lame -b:a 192k f.mp3", "f.mp3");
    codecsBenchRun(state, getMpegCodecDescription(), bytes, codecsBenchMpegReference);
}
BENCHMARK(BM_MpegDecode)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
} // namespace vireo

BENCHMARK_MAIN();
