// The sample game's frame time and memory, headless (-nographic) and on the desktop OpenGL device on Mesa
// off screen (-gfx-opengl, no DISPLAY), over 1,000 and over 10,000 frames. The sample builder writes the
// game's data folder into a scratch folder once, beside a copy of the program, and every run starts the
// program there as a child process in batch mode (the options of `./build.sh run`, the sound mixed into a
// WAV file of the scratch folder) with the sample's bundle server serving the game's second scene as that
// command starts it, its log sent through a pipe to this process.
//
// The frame loop is timed without the start-up and the shut-down from the log's own lines, stamped as they
// arrive through the pipe (every log line is flushed when written): from "Installed the start-up data and
// its first scene", which the start-up writes right before the main loop, to "The frame limit of N frames
// is reached", which the loop writes after its last frame. Mean frame time is that span over N. The game
// runs on a fixed 30 frames a second of game time, so its frames follow each other as fast as the machine
// draws them. Peak memory is the child's peak resident set (wait4's ru_maxrss). While a run goes on, its
// resident set (VmRSS of /proc/<pid>/status) is sampled every 20 ms, and the samples inside the loop (its
// first tenth left out as warm-up) give its growth in kB per 1,000 frames: rss_slope is the median of the
// least-squares slopes of ten stretches of equal time, which a few one-time steps (heap pages first touched
// once) do not move, and rss_ls_slope the least-squares slope of the whole window, which such a step does.
//
// Each iteration runs the 1,000-frame run and then the 10,000-frame run of one renderer; the 10,000-frame
// run is compared with the 1,000-frame run of the same iteration: peak_ratio (10,000 over 1,000) stays near
// 1.0 when memory stays flat, and frame_ratio does when frames cost the same all along (below 1.0 by what
// the first frames' compiles and cache fills cost; frame_ms_past_1k, the difference of the two runs' loops
// over the 9,000 frames between them, is the frame time after them). The growth's aim, at most 10 kB per
// 1,000 frames, is printed beside the slopes (rss_slope_aim_kB_per_1k_frames). The benchmark knows
// nothing of what the scene holds. `./build.sh bench` runs it from the optimised build; program_build in the
// context says which build the program came from (a sanitizer build's figures are not the program's).
//
// The game for two (BM_SampleGameForTwo, headless, one bundle server for both): the program as the server
// (-host-game on any free port, the recording replayed for N frames) and a second copy with a data folder of
// its own as the client
// (-join-game), which joins through a UDP forwarder of this process on the loopback that counts the bytes
// each way. The server's loop runs from "Network game: a player joined" (its wait for the client left out)
// to its frame limit; both children's peak resident sets come from wait4. The reference is the game for one
// in the same iteration over the same frames: frame_ratio_vs_one_player is the server's mean frame time over
// the single program's, peak_ratio_vs_one_player the server's peak over its peak.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <memory>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <string_view>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <arpa/inet.h>
#include <atomic>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>

extern char** environ;

namespace {

using SampleBenchClock = std::chrono::steady_clock;

constexpr char kLoopStartLine[] = "Installed the start-up data and its first scene";
constexpr char kLoopEndLine[] = "The frame limit of ";
// The game's line once the second scene from the bundle server is in.
constexpr char kSecondSceneLine[] = "BannerFetch: the second scene '";
constexpr int kRssSampleMilliseconds = 20;
// The share of the loop at its start left out of the slope: the first frames still touch fresh memory.
constexpr double kSlopeWarmUpShare = 0.1;

// The program beside the sample game's data folder, in a scratch folder made once and removed at exit.
class SampleBenchFolder {
public:
    SampleBenchFolder() {
        char pattern[] = "/tmp/vireo-samplegame-bench-XXXXXX";
        if (mkdtemp(pattern) == nullptr) {
            return;
        }
        folder = pattern;
        program = folder + "/vireo";
        std::error_code error;
        std::filesystem::copy_file(VIREO_PROGRAM_PATH, program, error);
        const std::string build = std::string("'") + VIREO_SAMPLE_BUILDER_PATH + "' '" + program +
                                  "_content' > '" + folder + "/builder.txt' 2>&1";
        ready = !error && std::system(build.c_str()) == 0;
    }
    ~SampleBenchFolder() {
        if (!folder.empty()) {
            std::error_code error;
            std::filesystem::remove_all(folder, error);
        }
    }

    std::string folder;
    std::string program;
    bool ready = false;
};

const SampleBenchFolder& sampleBenchFolder() {
    static const SampleBenchFolder folder;
    return folder;
}

// The client's own copy for the game for two.
const SampleBenchFolder& sampleBenchClientFolder() {
    static const SampleBenchFolder folder;
    return folder;
}

// The sample's bundle server for one run of the game, serving its second scene as `./build.sh run` starts
// it for each run: it serves the data folder's bundle and leaves its address beside it, where the game
// reads it (a server lives two minutes at most, so each run has its own). Stopped when it goes.
class SampleBenchBundleServer {
public:
    explicit SampleBenchBundleServer(const SampleBenchFolder& folder) {
        const std::string served = folder.program + "_content/served";
        const std::string address = served + "/address.txt";
        std::error_code error;
        std::filesystem::remove(address, error);
        std::vector<std::string> arguments = {VIREO_SAMPLE_BUNDLE_SERVER_PATH, served + "/banner.bundle",
                                              address};
        std::vector<char*> argv;
        for (std::string& argument : arguments) {
            argv.push_back(argument.data());
        }
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        const std::string log = folder.folder + "/bundle-server.txt";
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
        posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
        if (posix_spawn(&process, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
            process = -1;
        }
        posix_spawn_file_actions_destroy(&actions);
        // Ready once the address is there (within five seconds).
        for (int attempt = 0; process > 0 && attempt < 50; ++attempt) {
            if (std::filesystem::file_size(address, error) > 0 && !error) {
                ready = true;
                break;
            }
            usleep(100000);
        }
    }
    ~SampleBenchBundleServer() {
        if (process > 0) {
            kill(process, SIGTERM);
            int status = 0;
            while (waitpid(process, &status, 0) < 0 && errno == EINTR) {
            }
        }
    }
    SampleBenchBundleServer(const SampleBenchBundleServer&) = delete;
    SampleBenchBundleServer& operator=(const SampleBenchBundleServer&) = delete;

    bool ready = false;

private:
    pid_t process = -1;
};

struct SampleBenchRss {
    double seconds = 0.0;
    double kilobytes = 0.0;
};

// What one run of the program measured.
struct SampleBenchRun {
    bool ok = false;
    std::string failure;
    double loopSeconds = 0.0;
    double peakMegabytes = 0.0;
    double slopeKilobytesPer1000Frames = 0.0;
    double leastSquaresKilobytesPer1000Frames = 0.0;
};

double sampleBenchSince(SampleBenchClock::time_point start) {
    return std::chrono::duration<double>(SampleBenchClock::now() - start).count();
}

// The child's resident set in kB, or a negative value once it is gone.
double sampleBenchReadRss(pid_t child) {
    std::ifstream status("/proc/" + std::to_string(child) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) {
            return std::strtod(line.c_str() + 6, nullptr);
        }
    }
    return -1.0;
}

// The samples between the two times.
std::vector<SampleBenchRss> sampleBenchWindow(const std::vector<SampleBenchRss>& samples, double from,
                                              double to) {
    std::vector<SampleBenchRss> window;
    for (const SampleBenchRss& sample : samples) {
        if (sample.seconds >= from && sample.seconds <= to) {
            window.push_back(sample);
        }
    }
    return window;
}

// The least-squares slope (kB a second) of the samples.
double sampleBenchLeastSquaresSlope(const std::vector<SampleBenchRss>& samples) {
    double n = 0.0;
    double sumT = 0.0;
    double sumR = 0.0;
    double sumTT = 0.0;
    double sumTR = 0.0;
    for (const SampleBenchRss& sample : samples) {
        n += 1.0;
        sumT += sample.seconds;
        sumR += sample.kilobytes;
        sumTT += sample.seconds * sample.seconds;
        sumTR += sample.seconds * sample.kilobytes;
    }
    const double spread = n * sumTT - sumT * sumT;
    return n < 3.0 || spread <= 0.0 ? 0.0 : (n * sumTR - sumT * sumR) / spread;
}

// The stretches of equal time the window is cut into for the growth measure.
constexpr int kSlopeStretches = 10;

// The median of the least-squares slopes (kB a second) of the window's kSlopeStretches stretches of equal
// time. A steady growth shows in every stretch; a one-time step (heap pages first touched as a buffer lands
// at a new place) only in the stretch it falls in, so up to four steps in ten stretches leave the median with
// the level ones: it measures growth, not steps that happen to fall inside the window.
double sampleBenchMedianStretchSlope(const std::vector<SampleBenchRss>& samples) {
    if (samples.size() < 2) {
        return 0.0;
    }
    const double from = samples.front().seconds;
    const double span = samples.back().seconds - from;
    std::vector<std::vector<SampleBenchRss>> stretches(kSlopeStretches);
    for (const SampleBenchRss& sample : samples) {
        const int at = span > 0.0 ? static_cast<int>((sample.seconds - from) / span * kSlopeStretches) : 0;
        stretches[static_cast<size_t>(std::min(at, kSlopeStretches - 1))].push_back(sample);
    }
    std::vector<double> slopes;
    for (const std::vector<SampleBenchRss>& stretch : stretches) {
        if (stretch.size() >= 3) {
            slopes.push_back(sampleBenchLeastSquaresSlope(stretch));
        }
    }
    if (slopes.empty()) {
        return 0.0;
    }
    std::sort(slopes.begin(), slopes.end());
    const size_t middle = slopes.size() / 2;
    return slopes.size() % 2 != 0 ? slopes[middle] : 0.5 * (slopes[middle - 1] + slopes[middle]);
}

// The environment of the parent without a display (the device draws off screen) and without a log path
// that would take the log away from the pipe; the settings and the runtime folder go to the scratch folder.
std::vector<std::string> sampleBenchEnvironment(const std::string& folder) {
    std::vector<std::string> entries;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string text = *entry;
        if (text.rfind("DISPLAY=", 0) == 0 || text.rfind("WAYLAND_DISPLAY=", 0) == 0 ||
            text.rfind("VIREO_LOG_FILE=", 0) == 0 || text.rfind("XDG_CONFIG_HOME=", 0) == 0 ||
            text.rfind("XDG_RUNTIME_DIR=", 0) == 0) {
            continue;
        }
        entries.push_back(text);
    }
    entries.push_back("XDG_CONFIG_HOME=" + folder);
    entries.push_back("XDG_RUNTIME_DIR=" + folder);
    return entries;
}

std::vector<char*> sampleBenchPointers(std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    for (std::string& text : texts) {
        pointers.push_back(text.data());
    }
    pointers.push_back(nullptr);
    return pointers;
}

// Starts the program with its standard output and error on the pipe's write end.
pid_t sampleBenchStart(const SampleBenchFolder& folder, const char* renderer, int frames, int pipeWrite,
                       int pipeRead, const std::vector<std::string>& more = {}) {
    std::vector<std::string> arguments = {
        folder.program, renderer,      "-batch-run",         "-batch-mode",
        "-logfile",     "/dev/stdout", "-audio-output-file", folder.folder + "/vireo-audio.wav"};
    if (frames > 0) {
        arguments.push_back("-frames");
        arguments.push_back(std::to_string(frames));
    }
    arguments.insert(arguments.end(), more.begin(), more.end());
    std::vector<std::string> environment = sampleBenchEnvironment(folder.folder);
    std::vector<char*> argv = sampleBenchPointers(arguments);
    std::vector<char*> envp = sampleBenchPointers(environment);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeWrite, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, pipeWrite, STDERR_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeWrite);
    posix_spawn_file_actions_addclose(&actions, pipeRead);
    pid_t child = -1;
    if (posix_spawn(&child, folder.program.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0) {
        child = -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    return child;
}

// Reads what the child wrote, stamping the loop's first and last lines when they arrive, and samples the
// child's resident set between reads until the pipe closes.
struct SampleBenchWatch {
    std::string output;
    size_t scanned = 0;
    double loopStart = -1.0;
    double loopEnd = -1.0;
    std::vector<SampleBenchRss> samples;
    const char* startLine = kLoopStartLine;
    double nextSample = 0.0;

    void scanLines(double now) {
        size_t end;
        while ((end = output.find('\n', scanned)) != std::string::npos) {
            const std::string_view line(output.data() + scanned, end - scanned);
            if (loopStart < 0.0 && line.find(startLine) != std::string_view::npos) {
                loopStart = now;
            }
            if (loopEnd < 0.0 && line.find(kLoopEndLine) != std::string_view::npos) {
                loopEnd = now;
            }
            scanned = end + 1;
        }
    }

    // Until the pipe closes, or (with a text) until the output holds the text: true then.
    bool follow(pid_t child, int pipeRead, SampleBenchClock::time_point start, const char* until = nullptr) {
        char buffer[16384];
        for (;;) {
            if (until != nullptr && output.find(until) != std::string::npos) {
                return true;
            }
            const double now = sampleBenchSince(start);
            if (now >= nextSample) {
                const double kilobytes = sampleBenchReadRss(child);
                if (kilobytes > 0.0) {
                    samples.push_back({now, kilobytes});
                }
                nextSample = now + kRssSampleMilliseconds * 0.001;
            }
            pollfd wait{pipeRead, POLLIN, 0};
            const int timeout =
                std::max(0, static_cast<int>((nextSample - sampleBenchSince(start)) * 1000.0));
            const int ready = poll(&wait, 1, timeout);
            if (ready < 0 && errno == EINTR) {
                continue;
            }
            if (ready <= 0) {
                continue;
            }
            const ssize_t got = read(pipeRead, buffer, sizeof(buffer));
            if (got < 0 && errno == EINTR) {
                continue;
            }
            if (got <= 0) {
                return false;
            }
            output.append(buffer, static_cast<size_t>(got));
            scanLines(sampleBenchSince(start));
        }
    }
};

// The last lines of the child's output, for a failure's message.
std::string sampleBenchTail(const std::string& output) {
    constexpr size_t kTail = 1500;
    return output.size() <= kTail ? output : output.substr(output.size() - kTail);
}

SampleBenchRun sampleBenchRun(const char* renderer, int frames) {
    SampleBenchRun run;
    const SampleBenchFolder& folder = sampleBenchFolder();
    if (!folder.ready) {
        run.failure = "the sample game's data folder could not be written";
        return run;
    }
    int pipeEnds[2];
    if (pipe2(pipeEnds, O_CLOEXEC) != 0) {
        run.failure = "no pipe";
        return run;
    }
    const SampleBenchBundleServer bundleServer(folder);
    if (!bundleServer.ready) {
        close(pipeEnds[0]);
        close(pipeEnds[1]);
        run.failure = "the sample's bundle server did not start";
        return run;
    }
    const SampleBenchClock::time_point start = SampleBenchClock::now();
    const pid_t child = sampleBenchStart(folder, renderer, frames, pipeEnds[1], pipeEnds[0]);
    close(pipeEnds[1]);
    if (child < 0) {
        close(pipeEnds[0]);
        run.failure = "the program could not be started";
        return run;
    }
    SampleBenchWatch watch;
    watch.follow(child, pipeEnds[0], start);
    close(pipeEnds[0]);
    int status = 0;
    rusage usage{};
    while (wait4(child, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        run.failure =
            "the program failed (status " + std::to_string(status) + "):\n" + sampleBenchTail(watch.output);
        return run;
    }
    if (watch.loopStart < 0.0 || watch.loopEnd <= watch.loopStart) {
        run.failure = "the log has no start or end of the frame loop:\n" + sampleBenchTail(watch.output);
        return run;
    }
    if (watch.output.find(kSecondSceneLine) == std::string::npos) {
        run.failure = "the game did not install its second scene:\n" + sampleBenchTail(watch.output);
        return run;
    }
    run.ok = true;
    run.loopSeconds = watch.loopEnd - watch.loopStart;
    // ru_maxrss is in kB on Linux.
    run.peakMegabytes = static_cast<double>(usage.ru_maxrss) / 1024.0;
    const std::vector<SampleBenchRss> window = sampleBenchWindow(
        watch.samples, watch.loopStart + run.loopSeconds * kSlopeWarmUpShare, watch.loopEnd);
    const double secondsPer1000Frames = run.loopSeconds / frames * 1000.0;
    run.slopeKilobytesPer1000Frames = sampleBenchMedianStretchSlope(window) * secondsPer1000Frames;
    run.leastSquaresKilobytesPer1000Frames = sampleBenchLeastSquaresSlope(window) * secondsPer1000Frames;
    return run;
}

// A UDP forwarder on the loopback: the client sends to its own port, each datagram goes on to the server
// from a second socket, and the server's answers go back to the client; the bytes are counted each way.
class SampleBenchRelay {
public:
    explicit SampleBenchRelay(int serverPort) {
        clientSide = bindLoopback();
        serverSide = bindLoopback();
        server.sin_family = AF_INET;
        server.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        server.sin_port = htons(static_cast<uint16_t>(serverPort));
        if (clientSide >= 0 && serverSide >= 0) {
            worker = std::thread([this] { forward(); });
        }
    }
    ~SampleBenchRelay() {
        stop.store(true);
        if (worker.joinable()) {
            worker.join();
        }
        for (int socket : {clientSide, serverSide}) {
            if (socket >= 0) {
                close(socket);
            }
        }
    }
    SampleBenchRelay(const SampleBenchRelay&) = delete;
    SampleBenchRelay& operator=(const SampleBenchRelay&) = delete;

    bool ready() const { return worker.joinable(); }
    int port() const {
        sockaddr_in address{};
        socklen_t length = sizeof(address);
        getsockname(clientSide, reinterpret_cast<sockaddr*>(&address), &length);
        return ntohs(address.sin_port);
    }

    std::atomic<uint64_t> toServer{0};
    std::atomic<uint64_t> toClient{0};

private:
    static int bindLoopback() {
        const int socket = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (socket >= 0 && bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
            close(socket);
            return -1;
        }
        return socket;
    }

    void forward() {
        char buffer[65536];
        sockaddr_in client{};
        bool haveClient = false;
        while (!stop.load()) {
            pollfd sockets[2] = {{clientSide, POLLIN, 0}, {serverSide, POLLIN, 0}};
            if (poll(sockets, 2, 10) <= 0) {
                continue;
            }
            if ((sockets[0].revents & POLLIN) != 0) {
                socklen_t length = sizeof(client);
                const ssize_t got = recvfrom(clientSide, buffer, sizeof(buffer), 0,
                                             reinterpret_cast<sockaddr*>(&client), &length);
                if (got > 0) {
                    haveClient = true;
                    toServer += static_cast<uint64_t>(got);
                    sendto(serverSide, buffer, static_cast<size_t>(got), 0,
                           reinterpret_cast<sockaddr*>(&server), sizeof(server));
                }
            }
            if ((sockets[1].revents & POLLIN) != 0) {
                const ssize_t got = recv(serverSide, buffer, sizeof(buffer), 0);
                if (got > 0 && haveClient) {
                    toClient += static_cast<uint64_t>(got);
                    sendto(clientSide, buffer, static_cast<size_t>(got), 0,
                           reinterpret_cast<sockaddr*>(&client), sizeof(client));
                }
            }
        }
    }

    int clientSide = -1;
    int serverSide = -1;
    sockaddr_in server{};
    std::atomic<bool> stop{false};
    std::thread worker;
};

// What one run of the game for two measured: the server's as one run's, the client's peak, the bytes a
// second of the server's loop each way.
struct SampleBenchPairRun {
    SampleBenchRun server;
    double clientPeakMegabytes = 0.0;
    double bytesPerSecondToServer = 0.0;
    double bytesPerSecondToClient = 0.0;
};

constexpr char kHostingLine[] = "Network game: hosting on port ";
constexpr char kJoinedLine[] = "Network game: a player joined";

SampleBenchPairRun sampleBenchPairRun(int frames) {
    SampleBenchPairRun pair;
    SampleBenchRun& run = pair.server;
    const SampleBenchFolder& folder = sampleBenchFolder();
    const SampleBenchFolder& clientFolder = sampleBenchClientFolder();
    if (!folder.ready || !clientFolder.ready) {
        run.failure = "the sample game's data folders could not be written";
        return pair;
    }
    // Both fetch the second scene from one bundle server, as `./build.sh run` starts the game for two.
    const SampleBenchBundleServer bundleServer(folder);
    std::error_code copyError;
    std::filesystem::copy_file(folder.program + "_content/served/address.txt",
                               clientFolder.program + "_content/served/address.txt",
                               std::filesystem::copy_options::overwrite_existing, copyError);
    if (!bundleServer.ready || copyError) {
        run.failure = "the sample's bundle server did not start";
        return pair;
    }
    int serverPipe[2];
    int clientPipe[2];
    if (pipe2(serverPipe, O_CLOEXEC) != 0) {
        run.failure = "no pipe";
        return pair;
    }
    if (pipe2(clientPipe, O_CLOEXEC) != 0) {
        close(serverPipe[0]);
        close(serverPipe[1]);
        run.failure = "no pipe";
        return pair;
    }
    const SampleBenchClock::time_point start = SampleBenchClock::now();
    const pid_t server =
        sampleBenchStart(folder, "-nographic", frames, serverPipe[1], serverPipe[0], {"-host-game", "0"});
    close(serverPipe[1]);
    SampleBenchWatch serverWatch;
    serverWatch.startLine = kJoinedLine;
    pid_t client = -1;
    std::unique_ptr<SampleBenchRelay> relay;
    if (server >= 0 && serverWatch.follow(server, serverPipe[0], start, kHostingLine)) {
        const size_t at = serverWatch.output.find(kHostingLine);
        relay = std::make_unique<SampleBenchRelay>(
            std::atoi(serverWatch.output.c_str() + at + sizeof(kHostingLine) - 1));
        if (relay->ready()) {
            client = sampleBenchStart(clientFolder, "-nographic", 0, clientPipe[1], clientPipe[0],
                                      {"-join-game", "127.0.0.1:" + std::to_string(relay->port())});
        }
    }
    close(clientPipe[1]);
    SampleBenchWatch clientWatch;
    std::thread clientReader;
    if (client >= 0) {
        clientReader = std::thread([&] { clientWatch.follow(client, clientPipe[0], start); });
    }
    if (server >= 0) {
        serverWatch.follow(server, serverPipe[0], start);
    }
    close(serverPipe[0]);
    int serverStatus = 0;
    rusage serverUsage{};
    while (server >= 0 && wait4(server, &serverStatus, 0, &serverUsage) < 0 && errno == EINTR) {
    }
    int clientStatus = 0;
    rusage clientUsage{};
    if (client >= 0) {
        clientReader.join();
        while (wait4(client, &clientStatus, 0, &clientUsage) < 0 && errno == EINTR) {
        }
    }
    close(clientPipe[0]);
    const uint64_t toServer = relay != nullptr ? relay->toServer.load() : 0;
    const uint64_t toClient = relay != nullptr ? relay->toClient.load() : 0;
    relay.reset();
    if (server < 0 || client < 0) {
        run.failure =
            "the server or the client could not be started:\n" + sampleBenchTail(serverWatch.output);
        return pair;
    }
    if (!WIFEXITED(serverStatus) || WEXITSTATUS(serverStatus) != 0 || !WIFEXITED(clientStatus) ||
        WEXITSTATUS(clientStatus) != 0) {
        run.failure = "the server or the client failed:\n" + sampleBenchTail(serverWatch.output) + "\n" +
                      sampleBenchTail(clientWatch.output);
        return pair;
    }
    if (serverWatch.loopStart < 0.0 || serverWatch.loopEnd <= serverWatch.loopStart) {
        run.failure =
            "the server's log has no start or end of the frame loop:\n" + sampleBenchTail(serverWatch.output);
        return pair;
    }
    run.ok = true;
    run.loopSeconds = serverWatch.loopEnd - serverWatch.loopStart;
    run.peakMegabytes = static_cast<double>(serverUsage.ru_maxrss) / 1024.0;
    const std::vector<SampleBenchRss> window =
        sampleBenchWindow(serverWatch.samples, serverWatch.loopStart + run.loopSeconds * kSlopeWarmUpShare,
                          serverWatch.loopEnd);
    const double secondsPer1000Frames = run.loopSeconds / frames * 1000.0;
    run.slopeKilobytesPer1000Frames = sampleBenchMedianStretchSlope(window) * secondsPer1000Frames;
    run.leastSquaresKilobytesPer1000Frames = sampleBenchLeastSquaresSlope(window) * secondsPer1000Frames;
    pair.clientPeakMegabytes = static_cast<double>(clientUsage.ru_maxrss) / 1024.0;
    pair.bytesPerSecondToServer = static_cast<double>(toServer) / run.loopSeconds;
    pair.bytesPerSecondToClient = static_cast<double>(toClient) / run.loopSeconds;
    return pair;
}

void sampleBenchReport(benchmark::State& state, const char* suffix, const SampleBenchRun& run, int frames) {
    state.counters[std::string("frame_ms_") + suffix] = run.loopSeconds / frames * 1000.0;
    state.counters[std::string("peak_MB_") + suffix] = run.peakMegabytes;
    state.counters[std::string("rss_slope_kB_per_1k_frames_") + suffix] = run.slopeKilobytesPer1000Frames;
    state.counters[std::string("rss_ls_slope_kB_per_1k_frames_") + suffix] =
        run.leastSquaresKilobytesPer1000Frames;
}

constexpr int kShortRunFrames = 1000;
constexpr int kLongRunFrames = 10000;

void BM_SampleGame(benchmark::State& state, const char* renderer) {
    SampleBenchRun shortRun;
    SampleBenchRun longRun;
    for (auto _ : state) {
        shortRun = sampleBenchRun(renderer, kShortRunFrames);
        if (shortRun.ok) {
            longRun = sampleBenchRun(renderer, kLongRunFrames);
        }
        const SampleBenchRun& failed = !shortRun.ok ? shortRun : longRun;
        if (!failed.ok) {
            state.SkipWithError(failed.failure.c_str());
            return;
        }
        state.SetIterationTime(longRun.loopSeconds);
    }
    sampleBenchReport(state, "1k", shortRun, kShortRunFrames);
    sampleBenchReport(state, "10k", longRun, kLongRunFrames);
    state.counters["frame_ratio_10k_vs_1k"] =
        (longRun.loopSeconds / kLongRunFrames) / (shortRun.loopSeconds / kShortRunFrames);
    state.counters["peak_ratio_10k_vs_1k"] = longRun.peakMegabytes / shortRun.peakMegabytes;
    // The most the resident set's growth aims at: flat, within 10 kB per 1,000 frames.
    state.counters["rss_slope_aim_kB_per_1k_frames"] = 10.0;
    // The frames past the first 1,000, from the two runs' difference: the first frames still compile and
    // fill caches, which the 10,000-frame mean spreads thinner.
    state.counters["frame_ms_past_1k"] =
        (longRun.loopSeconds - shortRun.loopSeconds) / (kLongRunFrames - kShortRunFrames) * 1000.0;
}

// The game for two against the game for one, headless, over 1,000 and 10,000 frames each.
void BM_SampleGameForTwo(benchmark::State& state) {
    SampleBenchPairRun pairs[2];
    SampleBenchRun singles[2];
    const int lengths[2] = {kShortRunFrames, kLongRunFrames};
    for (auto _ : state) {
        double timed = 0.0;
        for (int k = 0; k < 2; ++k) {
            singles[k] = sampleBenchRun("-nographic", lengths[k]);
            pairs[k] = sampleBenchPairRun(lengths[k]);
            const SampleBenchRun& failed = !singles[k].ok ? singles[k] : pairs[k].server;
            if (!failed.ok) {
                state.SkipWithError(failed.failure.c_str());
                return;
            }
            timed += pairs[k].server.loopSeconds;
        }
        state.SetIterationTime(timed);
    }
    const char* suffixes[2] = {"1k", "10k"};
    for (int k = 0; k < 2; ++k) {
        const std::string suffix = suffixes[k];
        sampleBenchReport(state, ("server_" + suffix).c_str(), pairs[k].server, lengths[k]);
        state.counters["client_peak_MB_" + suffix] = pairs[k].clientPeakMegabytes;
        state.counters["bytes_per_s_to_server_" + suffix] = pairs[k].bytesPerSecondToServer;
        state.counters["bytes_per_s_to_client_" + suffix] = pairs[k].bytesPerSecondToClient;
        state.counters["frame_ratio_vs_one_player_" + suffix] =
            pairs[k].server.loopSeconds / singles[k].loopSeconds;
        state.counters["peak_ratio_vs_one_player_" + suffix] =
            pairs[k].server.peakMegabytes / singles[k].peakMegabytes;
    }
    state.counters["server_peak_ratio_10k_vs_1k"] =
        pairs[1].server.peakMegabytes / pairs[0].server.peakMegabytes;
    state.counters["client_peak_ratio_10k_vs_1k"] =
        pairs[1].clientPeakMegabytes / pairs[0].clientPeakMegabytes;
}

BENCHMARK(BM_SampleGameForTwo)->Unit(benchmark::kSecond)->UseManualTime()->Iterations(1);

BENCHMARK_CAPTURE(BM_SampleGame, nographic, "-nographic")
    ->Unit(benchmark::kSecond)
    ->UseManualTime()
    ->Iterations(1);
BENCHMARK_CAPTURE(BM_SampleGame, opengl, "-gfx-opengl")
    ->Unit(benchmark::kSecond)
    ->UseManualTime()
    ->Iterations(1);

} // namespace

int main(int argc, char** argv) {
    benchmark::AddCustomContext("program_build", VIREO_PROGRAM_BUILD);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
