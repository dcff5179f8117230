// Decoding a 720p Ogg Theora + Vorbis movie (made at run time by ffmpeg: 5 seconds of its moving test
// picture at 25 frames a second, with a tone) and converting every frame into a movie texture's pixel
// buffer, against libtheora and libogg called in this process doing the same: the pages of the file read
// through libogg, the Theora stream's packets decoded by th_decode_packetin, and every decoded frame
// converted by the same BT.601 studio-range table conversion (8.8 fixed point, the picture upside down
// into a 32-bit buffer of the same size), in the same run. The movie texture decodes its sound only while
// an audio channel plays it (none here), so the reference decodes no sound either; our side still cuts and
// queues the sound's pages. The movie texture's last picture is checked against the reference's after every
// round. The movie's clock follows a clock the benchmark moves half a frame per update, two updates a
// frame. Counters: each side's milliseconds per movie, the frames we showed (the reference converts every
// frame it decodes; a frame the player decodes but does not show is not converted), ours_ratio
// (ours / reference) and beside it ours_aim (at most 1 / 0.8).
#include "audio/AudioModule.h"
#include "audio/MovieTextureAsset.h"
#include "core/objects/ClassRegistry.h"
#include "support/EntityTestWorld.h"
#include "world/TimeManager.h"
#include "world/entities/ManagerTable.h"

#include <benchmark/benchmark.h>
#include <ogg/ogg.h>
#include <theora/theoradec.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

using MovieBenchClock = std::chrono::steady_clock;

constexpr int kMovieBenchFrames = 125;
// The most the movie texture's time over libtheora's aims at: 1 / 0.8.
constexpr double kMovieBenchAim = 1.0 / 0.8;

class MovieBenchTime final : public vireo::TimeSource {
public:
    double readRealtimeSeconds() override { return now; }
    void sleep(double) override {}
    double now = 10.0;
};

// The test movie in a scratch folder that lives as long as the process.
struct MovieBenchFile {
    MovieBenchFile() {
        char pattern[] = "/tmp/vireo-movie-bench-XXXXXX";
        if (mkdtemp(pattern) == nullptr) {
            return;
        }
        folder = pattern;
        path = folder + "/movie.ogv";
        const std::string line =
            "ffmpeg -hide_banner -loglevel error -y -f lavfi -i testsrc2=s=1280x720:r=25:d=5 -f lavfi -i "
            "sine=f=440:r=44100:d=5 -ac 2 -c:v libtheora -q:v 7 -c:a libvorbis -q:a 4 '" +
            path + "'";
        if (std::system(line.c_str()) != 0) {
            return;
        }
        std::ifstream in(path, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    ~MovieBenchFile() {
        if (!folder.empty()) {
            std::system(("rm -rf '" + folder + "'").c_str());
        }
    }
    std::string folder;
    std::string path;
    std::vector<uint8_t> bytes;
};

// The reference's conversion tables: BT.601 studio range in 8.8 fixed point, and a clamp table indexed from
// -384 to 639.
struct MovieBenchTables {
    int32_t luma[256];
    int32_t redFromV[256];
    int32_t greenFromV[256];
    int32_t greenFromU[256];
    int32_t blueFromU[256];
    uint8_t clampStorage[1024];
    MovieBenchTables() {
        for (int32_t i = 0; i < 256; ++i) {
            luma[i] = (298 * (i - 16)) >> 8;
            redFromV[i] = (409 * (i - 128) + 128) >> 8;
            greenFromV[i] = (208 * (i - 128) + 128) >> 8;
            greenFromU[i] = (100 * (i - 128) + 128) >> 8;
            blueFromU[i] = (516 * (i - 128) + 128) >> 8;
        }
        for (int32_t i = -384; i < 640; ++i) {
            clampStorage[i + 384] = static_cast<uint8_t>(std::clamp(i, 0, 255));
        }
    }
    const uint8_t* clamp() const { return clampStorage + 384; }
};

// One pixel, bytes alpha, red, green, blue in memory; the alpha byte is kept.
inline uint32_t movieBenchPixel(const MovieBenchTables& tables, const uint8_t* clamp, uint32_t old,
                                uint8_t lumaValue, int32_t r, int32_t g, int32_t b) {
    const int32_t l = tables.luma[lumaValue];
    return (old & 0xFFu) | uint32_t(clamp[l + r]) << 8 | uint32_t(clamp[l - g]) << 16 |
           uint32_t(clamp[l + b]) << 24;
}

// One 4:2:0 frame (even width and height, as the test movie's) into the buffer, bottom row first: two rows
// at a time, one chroma pair for each 2 x 2 square.
void movieBenchConvert(const MovieBenchTables& tables, const th_info& info, const th_ycbcr_buffer planes,
                       std::vector<uint32_t>& pixels) {
    const int32_t width = static_cast<int32_t>(info.pic_width);
    const int32_t height = static_cast<int32_t>(info.pic_height);
    const uint8_t* clamp = tables.clamp();
    for (int32_t y = 0; y + 1 < height; y += 2) {
        const uint8_t* luma0 =
            planes[0].data + static_cast<ptrdiff_t>(planes[0].stride) * (y + info.pic_y) + info.pic_x;
        const uint8_t* luma1 = luma0 + planes[0].stride;
        const ptrdiff_t chromaRow = static_cast<ptrdiff_t>(planes[1].stride) * ((y + info.pic_y) >> 1);
        const uint8_t* u = planes[1].data + chromaRow + (info.pic_x >> 1);
        const uint8_t* v = planes[2].data + chromaRow + (info.pic_x >> 1);
        uint32_t* row0 = pixels.data() + static_cast<size_t>(height - 1 - y) * width;
        uint32_t* row1 = row0 - width;
        for (int32_t x = 0; x + 1 < width; x += 2) {
            const int32_t r = tables.redFromV[v[x >> 1]];
            const int32_t g = tables.greenFromU[u[x >> 1]] + tables.greenFromV[v[x >> 1]];
            const int32_t b = tables.blueFromU[u[x >> 1]];
            row0[x] = movieBenchPixel(tables, clamp, row0[x], luma0[x], r, g, b);
            row0[x + 1] = movieBenchPixel(tables, clamp, row0[x + 1], luma0[x + 1], r, g, b);
            row1[x] = movieBenchPixel(tables, clamp, row1[x], luma1[x], r, g, b);
            row1[x + 1] = movieBenchPixel(tables, clamp, row1[x + 1], luma1[x + 1], r, g, b);
        }
    }
}

// The reference: every Theora frame of the file decoded and converted; the number of frames, -1 on failure.
int movieBenchReference(const std::vector<uint8_t>& bytes, const MovieBenchTables& tables,
                        std::vector<uint32_t>& pixels) {
    ogg_sync_state sync;
    ogg_sync_init(&sync);
    char* buffer = ogg_sync_buffer(&sync, static_cast<long>(bytes.size()));
    std::memcpy(buffer, bytes.data(), bytes.size());
    ogg_sync_wrote(&sync, static_cast<long>(bytes.size()));
    th_info info;
    th_comment comment;
    th_info_init(&info);
    th_comment_init(&comment);
    th_setup_info* setup = nullptr;
    th_dec_ctx* decoder = nullptr;
    ogg_stream_state video;
    bool haveVideo = false;
    int headers = 0;
    int frames = 0;
    ogg_page page;
    ogg_packet packet;
    while (ogg_sync_pageout(&sync, &page) == 1) {
        if (!haveVideo && ogg_page_bos(&page)) {
            // A stream whose first packet is a Theora header is the video; the sound's streams are left.
            ogg_stream_state candidate;
            ogg_stream_init(&candidate, ogg_page_serialno(&page));
            ogg_stream_pagein(&candidate, &page);
            if (ogg_stream_packetout(&candidate, &packet) == 1 &&
                th_decode_headerin(&info, &comment, &setup, &packet) > 0) {
                video = candidate;
                haveVideo = true;
                headers = 1;
            } else {
                ogg_stream_clear(&candidate);
            }
            continue;
        }
        if (!haveVideo || ogg_page_serialno(&page) != video.serialno) {
            continue;
        }
        ogg_stream_pagein(&video, &page);
        while (ogg_stream_packetout(&video, &packet) == 1) {
            if (headers < 3) {
                if (th_decode_headerin(&info, &comment, &setup, &packet) <= 0) {
                    return -1;
                }
                if (++headers == 3) {
                    decoder = th_decode_alloc(&info, setup);
                    pixels.assign(static_cast<size_t>(info.pic_width) * info.pic_height, 0x000000FFu);
                }
                continue;
            }
            ogg_int64_t granule = 0;
            if (decoder == nullptr || th_decode_packetin(decoder, &packet, &granule) < 0) {
                continue;
            }
            th_ycbcr_buffer planes;
            th_decode_ycbcr_out(decoder, planes);
            movieBenchConvert(tables, info, planes, pixels);
            ++frames;
        }
    }
    if (decoder != nullptr) {
        th_decode_free(decoder);
    }
    th_setup_free(setup);
    th_comment_clear(&comment);
    th_info_clear(&info);
    if (haveVideo) {
        ogg_stream_clear(&video);
    }
    ogg_sync_clear(&sync);
    return decoder != nullptr ? frames : -1;
}

// Whether the movie texture's buffer holds the reference's picture: the same rows (bottom row first), each
// buffer row one padding column wider than the picture.
bool movieBenchSamePicture(vireo::MovieTextureAsset& movie, const std::vector<uint32_t>& pixels) {
    const uint32_t* buffer = movie.getPixelBuffer();
    const size_t width = static_cast<size_t>(movie.width), height = static_cast<size_t>(movie.height);
    if (buffer == nullptr || width * height != pixels.size()) {
        return false;
    }
    for (size_t row = 0; row < height; ++row) {
        if (std::memcmp(buffer + row * static_cast<size_t>(movie.bufferWidth), pixels.data() + row * width,
                        width * sizeof(uint32_t)) != 0) {
            return false;
        }
    }
    return true;
}

void movieBenchDecode(benchmark::State& state) {
    static MovieBenchFile file;
    if (file.bytes.empty()) {
        state.SkipWithError("ffmpeg could not make the movie");
        return;
    }
    MovieBenchTime time;
    vireo::setTimeSource(&time);
    vireo::startEntityTestWorld(
        [] {
            vireo::registerTimeManagerClass();
            static const bool recorded = [] {
                vireo::registerAudioClasses(nullptr);
                return true;
            }();
            (void)recorded;
        },
        nullptr);
    vireo::setManagerInTable(vireo::kManagerSlotTime,
                             vireo::produceObject(vireo::TimeManager::kClassId, 0, vireo::kMemLabelObject,
                                                  vireo::kCreateRegistered));
    auto* movie = static_cast<vireo::MovieTextureAsset*>(vireo::produceObject(
        vireo::MovieTextureAsset::kClassId, 0, vireo::kMemLabelObject, vireo::kCreateRegistered));
    movie->reset();
    movie->movieData.resize(file.bytes.size());
    std::memcpy(movie->movieData.data(), file.bytes.data(), file.bytes.size());
    const MovieBenchTables tables;
    std::vector<uint32_t> referencePixels;
    MovieBenchClock::duration ours{}, theirs{};
    int64_t shown = 0;
    for (auto _ : state) {
        const auto start = MovieBenchClock::now();
        movie->awake(0);
        movie->play();
        int64_t frames = 0;
        for (int step = 0; step < 4 * kMovieBenchFrames && movie->isPlayingNow(); ++step) {
            // Two updates a frame, as a game drawing at 50 frames a second: the player decodes a frame
            // ahead in the update after it showed one, and shows every frame.
            time.now += 0.5 / 25.0;
            movie->uploaded = false;
            movie->update();
            frames += movie->uploaded ? 1 : 0;
        }
        const auto middle = MovieBenchClock::now();
        movie->stop();
        if (movieBenchReference(file.bytes, tables, referencePixels) != kMovieBenchFrames) {
            state.SkipWithError("libtheora did not decode every frame");
            break;
        }
        const auto end = MovieBenchClock::now();
        // Stopping rewinds the movie but keeps the buffer, so its last picture is there to compare.
        if (!movieBenchSamePicture(*movie, referencePixels)) {
            state.SkipWithError("the movie texture's last picture differs from libtheora's");
            break;
        }
        ours += middle - start;
        theirs += end - middle;
        shown += frames;
    }
    vireo::setManagerInTable(vireo::kManagerSlotTime, nullptr);
    vireo::stopEntityTestWorld(nullptr);
    vireo::setTimeSource(nullptr);
    const double iterations = double(state.iterations());
    state.counters["frames"] = double(shown) / iterations;
    state.counters["ours_ms"] = std::chrono::duration<double>(ours).count() * 1e3 / iterations;
    state.counters["reference_ms"] = std::chrono::duration<double>(theirs).count() * 1e3 / iterations;
    state.counters["ours_ratio"] =
        std::chrono::duration<double>(ours).count() / std::chrono::duration<double>(theirs).count();
    state.counters["ours_aim"] = kMovieBenchAim;
    std::printf("720p movie of %d frames: movie texture %.1f ms, libtheora with the same conversion %.1f ms, "
                "ratio %.2f (aim at most %.2f)\n",
                kMovieBenchFrames, state.counters["ours_ms"].value, state.counters["reference_ms"].value,
                state.counters["ours_ratio"].value, kMovieBenchAim);
}

} // namespace

BENCHMARK(movieBenchDecode)->Unit(benchmark::kMillisecond)->Iterations(3);

BENCHMARK_MAIN();
