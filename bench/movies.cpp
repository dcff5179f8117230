// Decoding a 720p Ogg Theora + Vorbis movie (made at run time by ffmpeg: 5 seconds of its moving test
// picture at 25 frames a second, with a tone) and converting every frame into a movie texture's pixel
// buffer, against ffmpeg -threads 1 decoding the same file's video into its null output in the same run.
// Both sides decode the Theora stream only: the movie texture decodes its sound only while an audio
// channel plays it (none here), so ffmpeg is told to leave the sound out (-an); our side still cuts and
// queues the sound's pages, and converts each frame to RGB, which ffmpeg's null output does not. ffmpeg's
// process start-up counts on the reference's side. The movie's clock follows a clock the benchmark moves
// half a frame per update, so no frame is dropped. Counters: each side's milliseconds per movie, the frames
// we showed and ours_ratio (ours / reference; the aim is at most 1 / 0.8).
#include "audio/AudioModule.h"
#include "audio/MovieTextureAsset.h"
#include "core/objects/ClassRegistry.h"
#include "support/EntityTestWorld.h"
#include "world/TimeManager.h"
#include "world/entities/ManagerTable.h"

#include <benchmark/benchmark.h>

#include <chrono>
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
    const std::string reference =
        "ffmpeg -hide_banner -loglevel error -threads 1 -an -i '" + file.path + "' -f null - </dev/null";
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
        if (std::system(reference.c_str()) != 0) {
            state.SkipWithError("ffmpeg failed");
            break;
        }
        const auto end = MovieBenchClock::now();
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
}

} // namespace

BENCHMARK(movieBenchDecode)->Unit(benchmark::kMillisecond)->Iterations(3);

BENCHMARK_MAIN();
