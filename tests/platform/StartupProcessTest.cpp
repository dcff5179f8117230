// The program as a process: a copy of it in a folder of its own, the sample game's data folder written
// beside it by the sample-game builder, then a run headless for some frames; the start-up errors of a
// missing data folder, a missing marker file and damaged start-up data, each one error text and exit code 1;
// and a first scene or scripts whose files are damaged, missing or not files at all, each named with what is
// wrong, and exit code 1; damage inside the first scene's objects and table (bytes that do not match, a class
// that cannot be made, a script class not found, destroyed entries, references of the wrong class, a
// procedural package that cannot be linked), each reported naming the object and the field, counted in the
// scene's summary line (a material's link, asked for when it awakes, among them), and ending a batch run
// with exit code 1 unless it is told to carry on; and an install folder whose name holds bytes that are
// not UTF-8 or a backslash. The sample game's parts run in the program: its 2D scene, its walker round the
// carving obstacle, the walker's figure walked by its animator, its screenshot; and the sample played through
// Direct3D 11 to the score desktop OpenGL plays it to.
#include "gfx/images/ImageView.h"
#include "gfx/images/PngImage.h"
#include "gfx/mesh/Mesh.h"
#include "gfx/mesh/MeshRenderers.h"
#include "gfx/shaders/Material.h"
#include "gfx/textures/Texture2D.h"
#include "host/HostTestSupport.h"
#include "platform/MainWindow.h"
#include "render/Camera.h"
#include "render/lighting/Light.h"
#include "resources/PackageFormat.h"
#include "serialize/PagedSources.h"
#include "support/PackageWriter.h"
#include "world/entities/Entity.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace vireo {

namespace {

namespace fs = std::filesystem;

constexpr const char* kStartupProcessProgram = VIREO_PROGRAM_PATH;
constexpr const char* kStartupProcessBuilder = VIREO_SAMPLE_BUILDER_PATH;
constexpr int kStartupProcessTimeoutSeconds = 120;

struct StartupProcessResult {
    int exitCode = -1; // -1: killed or timed out
    std::string output;
};

std::string startupProcessRead(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

int startupProcessCount(const std::string& text, const std::string& part) {
    int count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) {
        ++count;
    }
    return count;
}

// Every thread's call stack of a program that did not end in time, through gdb where the machine has it, so
// that a hang says where it waits.
std::string startupProcessStacks(pid_t pid, const fs::path& outputFile) {
    fs::path stacksFile = outputFile;
    stacksFile += ".stacks";
    const std::string pidText = std::to_string(pid);
    std::vector<std::string> command = {"gdb", "-batch", "-nx", "-p", pidText, "-ex", "thread apply all bt"};
    std::vector<char*> argv;
    for (std::string& argument : command) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, stacksFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t gdb = 0;
    const int spawned = posix_spawnp(&gdb, "gdb", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        return "(no gdb to describe the program's threads)\n";
    }
    int status = 0;
    ::waitpid(gdb, &status, 0);
    return startupProcessRead(stacksFile);
}

// A folder as the program's start-up line names it: from the working folder it inherits from the test when
// it lies inside it, else whole.
std::string startupLineName(const fs::path& folder) {
    const fs::path relative = folder.lexically_relative(fs::current_path());
    if (relative.empty() || *relative.begin() == ".." || relative == ".") {
        return folder.string();
    }
    return relative.string();
}

// Runs the program with its output in a file: standard output and error together, or standard error in a
// file of its own when one is given. A program still running after the time limit is described (its output
// so far and its threads' stacks) and killed.
StartupProcessResult startupProcessRun(const std::vector<std::string>& command, const fs::path& outputFile,
                                       const fs::path& errorFile = fs::path(),
                                       const fs::path& workingFolder = fs::path()) {
    StartupProcessResult result;
    std::vector<char*> argv;
    for (const std::string& argument : command) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (errorFile.empty()) {
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
    } else {
        posix_spawn_file_actions_addopen(&actions, 2, errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    }
    if (!workingFolder.empty()) {
        posix_spawn_file_actions_addchdir_np(&actions, workingFolder.c_str());
    }
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        result.output = "could not start " + command[0];
        return result;
    }
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::seconds(kStartupProcessTimeoutSeconds);
    int status = 0;
    for (;;) {
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid) {
            break;
        }
        if (std::chrono::steady_clock::now() > deadline) {
            const std::string stacks = startupProcessStacks(pid, outputFile);
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            result.output = "timed out; its output so far:\n" + startupProcessRead(outputFile) +
                            (errorFile.empty() ? std::string() : startupProcessRead(errorFile)) +
                            "\nits threads:\n" + stacks;
            return result;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (WIFEXITED(status)) {
        result.exitCode = WEXITSTATUS(status);
    }
    result.output = startupProcessRead(outputFile);
    return result;
}

} // namespace

namespace {

// A run of the program that several cases read: its result and the log it left in its data folder.
struct StartupProcessSharedRun {
    StartupProcessResult result;
    std::string log;
};

// Links the program into a folder (beside the test's working folder, so that it can be linked rather than
// copied).
void startupProcessPlaceProgram(const fs::path& program) {
    std::error_code error;
    fs::create_hard_link(kStartupProcessProgram, program, error);
    if (error) {
        fs::copy_file(kStartupProcessProgram, program);
    }
}

} // namespace

class StartupProcessTestFixture : public testing::Test {
protected:
    // The suite's folder holds the sample game's data folder, written once by the builder for every case, and
    // the runs that several cases read.
    static void SetUpTestSuite() {
        s_suiteFolder = fs::absolute("startup-process-" + std::to_string(::getpid()) + "-suite");
        fs::remove_all(s_suiteFolder);
        fs::create_directories(s_suiteFolder);
    }
    static void TearDownTestSuite() {
        s_sharedRuns.clear();
        s_built.reset();
        fs::remove_all(s_suiteFolder);
    }

    void SetUp() override {
        static int counter = 0;
        m_folder =
            fs::absolute("startup-process-" + std::to_string(::getpid()) + "-" + std::to_string(++counter));
        fs::remove_all(m_folder);
        fs::create_directories(m_folder);
        m_program = m_folder / "vireo";
        startupProcessPlaceProgram(m_program);
        m_environment.emplace_back("XDG_CONFIG_HOME", m_scratch.path().c_str());
        m_environment.emplace_back("XDG_RUNTIME_DIR", m_scratch.path().c_str());
        m_environment.emplace_back("DISPLAY", nullptr);
        m_environment.emplace_back("VIREO_LOG_FILE", nullptr);
    }
    void TearDown() override { fs::remove_all(m_folder); }

    // The sample game's data folder, written by the builder: a copy of the suite's one build, since the runs
    // write their logs and screenshots into the folder they run on and some cases damage it.
    void buildDataFolder(const fs::path& folder) {
        if (s_built == nullptr) {
            s_built = std::make_unique<StartupProcessResult>(startupProcessRun(
                {kStartupProcessBuilder, suiteDataFolder().string()}, s_suiteFolder / "builder.txt"));
        }
        ASSERT_EQ(s_built->exitCode, 0) << s_built->output;
        // A normal build reports nothing (every report names its source file).
        EXPECT_EQ(s_built->output.find(".cpp:"), std::string::npos) << s_built->output;
        fs::copy(suiteDataFolder(), folder,
                 fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    }
    static fs::path suiteDataFolder() { return s_suiteFolder / "vireo_content"; }

    // The program run with the options on the undamaged sample, once for the suite in a folder of its own:
    // the cases that read the same run's output and log share it.
    const StartupProcessSharedRun& sharedRun(const std::vector<std::string>& options) {
        std::string key;
        for (const std::string& option : options) {
            key += option + '\n';
        }
        std::unique_ptr<StartupProcessSharedRun>& shared = s_sharedRuns[key];
        if (shared == nullptr) {
            const fs::path folder = s_suiteFolder / ("run-" + std::to_string(s_sharedRuns.size()));
            fs::create_directories(folder);
            startupProcessPlaceProgram(folder / "vireo");
            buildDataFolder(folder / "vireo_content");
            std::vector<std::string> command = options;
            command.insert(command.begin(), (folder / "vireo").string());
            shared = std::make_unique<StartupProcessSharedRun>();
            shared->result = startupProcessRun(command, folder / "output.txt");
            shared->log = startupProcessRead(folder / "vireo_content" / "vireo.log");
        }
        return *shared;
    }

    fs::path dataFolder() const { return m_folder / "vireo_content"; }

    StartupProcessResult run(std::vector<std::string> options) {
        options.insert(options.begin(), m_program.string());
        return startupProcessRun(options, m_folder / "output.txt");
    }

    // The same with standard error in its own file.
    StartupProcessResult runWithErrorFile(std::vector<std::string> options, const fs::path& errorFile) {
        options.insert(options.begin(), m_program.string());
        return startupProcessRun(options, m_folder / "output.txt", errorFile);
    }

    static void expectNoSanitizerReport(const std::string& output) {
        EXPECT_EQ(output.find("Sanitizer"), std::string::npos) << output;
        EXPECT_EQ(output.find("runtime error"), std::string::npos) << output;
    }

    static fs::path s_suiteFolder;
    static std::unique_ptr<StartupProcessResult> s_built;
    static std::map<std::string, std::unique_ptr<StartupProcessSharedRun>> s_sharedRuns;

    HostTestScratch m_scratch;
    std::deque<HostTestEnvironment> m_environment;
    fs::path m_folder;
    fs::path m_program;
};

fs::path StartupProcessTestFixture::s_suiteFolder;
std::unique_ptr<StartupProcessResult> StartupProcessTestFixture::s_built;
std::map<std::string, std::unique_ptr<StartupProcessSharedRun>> StartupProcessTestFixture::s_sharedRuns;

TEST_F(StartupProcessTestFixture, AHeadlessRunStartsLoadsTheSceneRunsItsFramesAndShutsDown) {
    buildDataFolder(dataFolder());
    const StartupProcessResult result = run({"-nographic", "-batch-run", "-batch-mode", "-frames", "12"});
    EXPECT_EQ(result.exitCode, 0) << result.output;
    expectNoSanitizerReport(result.output);
    EXPECT_NE(result.output.find("Vireo: data folder '" + startupLineName(dataFolder()) + "'"),
              std::string::npos)
        << result.output;
    // The start-up data turns the log file on: it lies in the data folder under its default name.
    const std::string log = startupProcessRead(dataFolder() / "vireo.log");
    const char* expectedInOrder[] = {"Starting the graphics systems",
                                     "Loading the first scene from 'mainData'",
                                     "Installed the start-up data and its first scene: 537 objects",
                                     "the first scene loaded with 0 errors\n",
                                     // The camera renders every frame: the ground (200 triangles over 121
                                     // vertices), the cube (12 over 24) and the script's terrain (one patch:
                                     // its 512 triangles as one strip of 573 with the joins, over 289), each
                                     // in its base pass and in one additive pass for
                                     // the point light, and the sky's cube (12 over 24); the world text's
                                     // mesh (22 over 48: 12 characters, 11 drawn) and the screen text's line
                                     // (50 over 336: 84 units with its markup, 25 glyphs drawn); the null
                                     // device renders no shadow map. The fountain's sparks are one more
                                     // draw: one quad (2 triangles over 4 vertices) in the first frame, two
                                     // more in each frame after it (60 a second at 30 frames a second).
                                     // The 2D scene's four sprites (its boxes and its plank) are a quad
                                     // each (2 triangles over 4 vertices), drawn once. The terrain's four
                                     // firs within 7.5 units are their mesh, a draw per part (the trunk 12
                                     // over 24, the needles 32 over 64); the six farther ones would be
                                     // billboards, which need the render targets the null device lacks, so
                                     // they are not drawn. Its grass is four patch meshes of camera-facing
                                     // quads (1514 quads: 3028 triangles over 6056 vertices).
                                     // The navigation obstacle's cylinder (96 triangles over 102
                                     // vertices) and the walker's skinned figure (20 blocks: 240 triangles
                                     // over 480 vertices) are drawn like the player's, in the base pass and
                                     // the point light's.
                                     // The movie screen's quad (2 over 4) is drawn once, in its unlit
                                     // pass, and so is the swatch's.
                                     // The physics yard's 25 boxes (12 over 24 each) and 2 balls (768
                                     // over 425 each) are drawn like the player's, in the base pass and the
                                     // point light's; so are its later parts: the mesh ramp (12 over 24),
                                     // the cart's body and its gate's two posts (boxes), and the same
                                     // sphere for the ramp's ball, the cart's four wheels and the balls
                                     // on the terrain, but for one of these two, out of the point light's
                                     // range, drawn in its base pass only. Its flag's pole and its
                                     // target box (boxes), its rope's five capsules (816 triangles over
                                     // 500 vertices each) and its flag's cloth (a grid of 11 x 7: 120
                                     // triangles over 77 vertices) are drawn in both passes too.
                                     // The HUD's overlay canvas draws after the cameras, outside these
                                     // counts.
                                     "Frame draws: 123 draw calls, 0 batched, "
                                     "27744 primitives, 22743 vertices",
                                     "The frame limit of 12 frames is reached", "Vireo: shut down"};
    size_t at = 0;
    for (const char* line : expectedInOrder) {
        const size_t found = log.find(line, at);
        EXPECT_NE(found, std::string::npos) << "missing or out of order: " << line << "\n" << log;
        if (found != std::string::npos) {
            at = found;
        }
    }
    EXPECT_EQ(startupProcessCount(log, "Start-up error"), 0) << log;
    // The data is complete: no manager is made for it. No line names a source position that is no file of
    // the script (the logging binding's own) or a path of the machine that built the program.
    EXPECT_EQ(startupProcessCount(log, " global managers; created with their defaults"), 0) << log;
    EXPECT_EQ(startupProcessCount(log, "(<script>:"), 0) << log;
    EXPECT_EQ(startupProcessCount(log, " (/"), 0) << log;
    EXPECT_EQ(startupProcessCount(log, "\n(/"), 0) << log;
    // Nor does a line name the data folder's own path: its files (the script assemblies, a screenshot
    // not written) are named from it.
    EXPECT_EQ(startupProcessCount(log, dataFolder().string()), 0) << log;
    EXPECT_NE(log.find("Loading the script assembly Managed/VireoEngine.dll\n"), std::string::npos) << log;
}

// The sample's 2D scene runs in the program: its script starts the hinge's motor, the world steps with the
// frames, and after a second of game time (30 frames at the fixed 30 a second) the plank has turned by the
// motor's 120 degrees and the boxes have fallen and come to rest in a stack on the ground collider (the
// top one's centre near 2.5 box heights of 0.4 above the ground).
TEST_F(StartupProcessTestFixture, TheSampleGames2DBoxesFallIntoAStackAndItsHingeTurns) {
    buildDataFolder(dataFolder());
    const StartupProcessResult result = run({"-nographic", "-batch-run", "-batch-mode", "-frames", "32"});
    EXPECT_EQ(result.exitCode, 0) << result.output;
    expectNoSanitizerReport(result.output);
    const std::string log = startupProcessRead(dataFolder() / "vireo.log");
    EXPECT_EQ(startupProcessCount(log, "PlanarScene: the hinge turns at 120 degrees per second"), 1) << log;
    const std::string report = "PlanarScene: time 1.00 hinge angle ";
    const size_t at = log.find(report);
    ASSERT_NE(at, std::string::npos) << log;
    float angle = 0.0f;
    float height = 0.0f;
    ASSERT_EQ(std::sscanf(log.c_str() + at + report.size(), "%f box height %f", &angle, &height), 2) << log;
    EXPECT_NEAR(angle, 120.0f, 6.0f) << log;
    EXPECT_NEAR(height, 1.0f, 0.08f) << log;
}

// The sample's walker: the recorded input's first click sends it from x -3 at z 1.5 to a point beyond the
// carving cylinder at (1, 1.5) of radius 0.5, straight through the cylinder but for the hole the cylinder
// cuts. Four times a second the log has its position: it moves on towards the point, passes the cylinder,
// and keeps off it by its own radius (0.6) but for the crowd's slack.
TEST_F(StartupProcessTestFixture, TheSampleGamesWalkerWalksRoundTheCarvingObstacle) {
    const StartupProcessSharedRun& shared =
        sharedRun({"-nographic", "-batch-run", "-batch-mode", "-frames", "60"});
    const StartupProcessResult& result = shared.result;
    EXPECT_EQ(result.exitCode, 0) << result.output;
    expectNoSanitizerReport(result.output);
    const std::string& log = shared.log;
    EXPECT_EQ(startupProcessCount(log, ": walker sent to x "), 1) << log;
    EXPECT_EQ(log.find("cannot join the crowd"), std::string::npos) << log;
    constexpr float kObstacleX = 1.0f;
    constexpr float kObstacleZ = 1.5f;
    constexpr float kObstacleRadius = 0.5f;
    constexpr float kWalkerRadius = 0.6f;
    const std::string report = "NavPatrol: time ";
    float lastX = -100.0f;
    float nearest = 100.0f;
    int reports = 0;
    for (size_t at = log.find(report); at != std::string::npos; at = log.find(report, at + 1)) {
        float time = 0, x = 0, z = 0, distance = 0;
        ASSERT_EQ(std::sscanf(log.c_str() + at, "NavPatrol: time %f walker at x %f z %f obstacle distance %f",
                              &time, &x, &z, &distance),
                  4)
            << log.substr(at, 100);
        EXPECT_GE(x, lastX) << log.substr(at, 100);
        lastX = x;
        const float computed = std::hypot(x - kObstacleX, z - kObstacleZ);
        EXPECT_NEAR(distance, computed, 0.02f) << log.substr(at, 100);
        nearest = std::min(nearest, computed);
        ++reports;
    }
    EXPECT_GE(reports, 7) << log;
    EXPECT_GT(lastX, kObstacleX + kObstacleRadius + kWalkerRadius) << log;
    EXPECT_GE(nearest, kObstacleRadius + kWalkerRadius / 2) << log;
}

// The walker's skinned figure: its script sets the animator's Speed from the walker's navigation agent, and
// the animator's state machine goes from Idle into Walk once the agent is under way (the script logs each
// change of state).
TEST_F(StartupProcessTestFixture, TheSampleGamesWalkerFigureWalksOnceItsAgentIsUnderWay) {
    const StartupProcessSharedRun& shared =
        sharedRun({"-nographic", "-batch-run", "-batch-mode", "-frames", "60"});
    const StartupProcessResult& result = shared.result;
    EXPECT_EQ(result.exitCode, 0) << result.output;
    expectNoSanitizerReport(result.output);
    const std::string& log = shared.log;
    EXPECT_GE(startupProcessCount(log, "CharacterAnimation: the walker walks"), 1) << log;
    EXPECT_EQ(startupProcessCount(log, "CharacterAnimation: the walker has no"), 0) << log;
}

// The sample's script asks for a screenshot on its third frame. Headless, the null device draws nothing: no
// picture is written, so the screenshot a drawn run left in the data folder stays as it was, and the log
// says why.
TEST_F(StartupProcessTestFixture, AHeadlessRunWritesNoScreenshotAndLeavesTheOneOfADrawnRunAsItWas) {
    buildDataFolder(dataFolder());
    const std::string earlier = "the picture of a drawn run";
    {
        std::ofstream out(dataFolder() / "sample-frame-3.png", std::ios::binary);
        out << earlier;
    }
    const StartupProcessResult result = run({"-nographic", "-batch-run", "-batch-mode", "-frames", "12"});
    EXPECT_EQ(result.exitCode, 0) << result.output;
    const std::string log = startupProcessRead(dataFolder() / "vireo.log");
    EXPECT_EQ(startupProcessRead(dataFolder() / "sample-frame-3.png"), earlier);
    EXPECT_EQ(startupProcessCount(log, "draws no picture"), 1) << log;
    EXPECT_EQ(startupProcessCount(log, "Screenshot: the"), 0) << log; // neither capture nor write failed
}

// The per-frame draw-count lines of a log, in order.
std::vector<std::string> frameDrawLines(const std::string& log) {
    std::vector<std::string> lines;
    for (size_t at = log.find("Frame draws: "); at != std::string::npos;
         at = log.find("Frame draws: ", at + 1)) {
        lines.push_back(log.substr(at, log.find('\n', at) - at));
    }
    return lines;
}

TEST_F(StartupProcessTestFixture, TheThreadedDeviceRunsTheSampleWithTheSameDrawCountsAsTheDirectDevice) {
    buildDataFolder(dataFolder());
    const StartupProcessResult direct = run({"-nographic", "-batch-run", "-batch-mode", "-frames", "20"});
    EXPECT_EQ(direct.exitCode, 0) << direct.output;
    const std::string directLog = startupProcessRead(dataFolder() / "vireo.log");
    EXPECT_EQ(directLog.find("rendering on its own thread"), std::string::npos) << directLog;

    const StartupProcessResult threaded =
        run({"-nographic", "-batch-run", "-batch-mode", "-frames", "20", "-gfx-threaded"});
    EXPECT_EQ(threaded.exitCode, 0) << threaded.output;
    expectNoSanitizerReport(threaded.output);
    const std::string threadedLog = startupProcessRead(dataFolder() / "vireo.log");
    EXPECT_NE(threadedLog.find("Graphics device: rendering on its own thread"), std::string::npos)
        << threadedLog;
    EXPECT_NE(threadedLog.find("Vireo: shut down"), std::string::npos) << threadedLog;
    const std::vector<std::string> lines = frameDrawLines(threadedLog);
    EXPECT_FALSE(lines.empty()) << threadedLog;
    EXPECT_EQ(lines, frameDrawLines(directLog));
    EXPECT_EQ(startupProcessCount(threadedLog, "Start-up error"), 0) << threadedLog;
}

// The sample through Direct3D 11 over the host layer: the device named in the log, the screen mode taken
// by its swap chain, and the recorded input's clicks landing where they do on desktop OpenGL, so that the
// game ends with the same score.
TEST_F(StartupProcessTestFixture, Direct3D11PlaysTheSampleToTheScoreOfDesktopOpenGL) {
    buildDataFolder(dataFolder());
    const auto finalScore = [](const std::string& log) {
        const size_t at = log.rfind("Final score: ");
        return at == std::string::npos ? std::string() : log.substr(at, log.find(' ', at + 13) - at);
    };
    const StartupProcessResult opengl = run({"-gfx-opengl", "-batch-run", "-batch-mode", "-frames", "120"});
    EXPECT_EQ(opengl.exitCode, 0) << opengl.output;
    const std::string openglScore = finalScore(startupProcessRead(dataFolder() / "vireo.log"));
    const StartupProcessResult direct3D11 =
        run({"-gfx-direct3d11", "-batch-run", "-batch-mode", "-frames", "120"});
    EXPECT_EQ(direct3D11.exitCode, 0) << direct3D11.output;
    expectNoSanitizerReport(direct3D11.output);
    const std::string log = startupProcessRead(dataFolder() / "vireo.log");
    EXPECT_NE(log.find("Graphics device: Direct3D 11 on Vireo Direct3D 11 layer"), std::string::npos) << log;
    EXPECT_EQ(log.find("The screen mode cannot be changed"), std::string::npos) << log;
    EXPECT_FALSE(openglScore.empty());
    EXPECT_EQ(finalScore(log), openglScore) << log;
    EXPECT_EQ(startupProcessCount(log, "Start-up error"), 0) << log;
}

// The sample's script finds the player by name and turns it by the frame's time times its speed, the other
// way from the time the recorded input's space key reverses it; each report it writes holds the clock and
// the angle read back from the transform, which must agree.
TEST_F(StartupProcessTestFixture, TheSampleScriptTurnsThePlayerAsTheClockGoes) {
    const StartupProcessSharedRun& shared =
        sharedRun({"-nographic", "-batch-run", "-batch-mode", "-frames", "100"});
    const StartupProcessResult& result = shared.result;
    EXPECT_EQ(result.exitCode, 0) << result.output;
    expectNoSanitizerReport(result.output);
    const std::string& log = shared.log;
    EXPECT_NE(log.find("Loaded the script assemblies: all"), std::string::npos) << log;

    const std::string startText = "Spinner: turning Player from time ";
    const size_t startAt = log.find(startText);
    ASSERT_NE(startAt, std::string::npos) << log;
    double startTime = 0.0;
    double speed = 0.0;
    ASSERT_EQ(std::sscanf(log.c_str() + startAt + startText.size(), "%lf at %lf", &startTime, &speed), 2);
    EXPECT_DOUBLE_EQ(speed, 90.0);
    const std::string reverseText = "Spinner: the player turns the other way at ";
    const size_t reverseAt = log.find(reverseText);
    ASSERT_NE(reverseAt, std::string::npos) << log;
    double reversedSpeed = 0.0;
    double reverseTime = 0.0;
    ASSERT_EQ(std::sscanf(log.c_str() + reverseAt + reverseText.size(),
                          "%lf degrees per second from time %lf", &reversedSpeed, &reverseTime),
              2);
    EXPECT_DOUBLE_EQ(reversedSpeed, -speed);

    std::vector<std::pair<double, double>> reports;
    for (size_t at = log.find("Spinner: time "); at != std::string::npos;
         at = log.find("Spinner: time ", at + 1)) {
        double time = 0.0;
        double angle = 0.0;
        ASSERT_EQ(std::sscanf(log.c_str() + at, "Spinner: time %lf angle %lf", &time, &angle), 2);
        reports.emplace_back(time, angle);
    }
    // 100 frames at 30 frames per game second: three reports, a second apart.
    ASSERT_EQ(reports.size(), 3u) << log;
    for (size_t i = 0; i < reports.size(); ++i) {
        const auto [time, angle] = reports[i];
        if (i > 0) {
            EXPECT_NEAR(time - reports[i - 1].first, 1.0, 1e-3);
        }
        const double turned = time <= reverseTime
                                  ? speed * (time - startTime)
                                  : speed * (reverseTime - startTime) + reversedSpeed * (time - reverseTime);
        const double expected = std::fmod(turned, 360.0);
        double difference = std::fmod(std::fabs(angle - expected), 360.0);
        difference = std::min(difference, 360.0 - difference);
        EXPECT_LT(difference, 0.05) << "time " << time << " angle " << angle << " expected " << expected;
    }
}

// The sample's animation component plays the player's clip from the first frame: the cube rises a quarter
// of a unit a second from its resting height, as each of the script's reports shows.
TEST_F(StartupProcessTestFixture, TheSamplePlayersClipRaisesTheCubeAsTheClockGoes) {
    const StartupProcessSharedRun& shared =
        sharedRun({"-nographic", "-batch-run", "-batch-mode", "-frames", "100"});
    const StartupProcessResult& result = shared.result;
    EXPECT_EQ(result.exitCode, 0) << result.output;
    const std::string& log = shared.log;
    std::vector<double> heights;
    for (size_t at = log.find("Spinner: time "); at != std::string::npos;
         at = log.find("Spinner: time ", at + 1)) {
        double time = 0.0;
        double angle = 0.0;
        int frame = 0;
        double height = 0.0;
        ASSERT_EQ(std::sscanf(log.c_str() + at, "Spinner: time %lf angle %lf frame %d height %lf", &time,
                              &angle, &frame, &height),
                  4)
            << log;
        // The clip starts with the first frame's clock; the report follows its frame's sample by at
        // most a frame (1/30 s).
        EXPECT_NEAR(height, 0.5 + 0.25 * time, 0.25 / 30.0 + 1e-3) << "time " << time;
        heights.push_back(height);
    }
    ASSERT_EQ(heights.size(), 3u) << log;
    EXPECT_GT(heights[2] - heights[0], 0.45);
}

TEST_F(StartupProcessTestFixture, TheLogGoesWhereTheCommandLineSaysOrNowhereAndAnOldLogStaysThen) {
    buildDataFolder(dataFolder());
    const fs::path given = m_folder / "chosen.log";
    StartupProcessResult result =
        run({"-nographic", "-batch-run", "-batch-mode", "-frames", "3", "-logfile", given.string()});
    EXPECT_EQ(result.exitCode, 0) << result.output;
    EXPECT_NE(startupProcessRead(given).find("Vireo: shut down"), std::string::npos);
    EXPECT_FALSE(fs::exists(dataFolder() / "vireo.log"));

    // Without a log an earlier file is neither deleted nor written.
    {
        std::ofstream old(dataFolder() / "vireo.log");
        old << "an earlier run";
    }
    result = run({"-nographic", "-batch-run", "-batch-mode", "-frames", "3", "-nolog"});
    EXPECT_EQ(result.exitCode, 0) << result.output;
    EXPECT_EQ(startupProcessRead(dataFolder() / "vireo.log"), "an earlier run");
    EXPECT_NE(result.output.find("Vireo: shut down"), std::string::npos) << "the lines go to the output";
}

// The log never deletes what its path names. A path that is not a regular file is written as it is when
// the system lets it be opened without waiting (a device); a folder, a named pipe that nobody reads, a
// path below a file, and a device that takes no bytes (a full disk) are each said once on standard error,
// and the run goes on.
TEST_F(StartupProcessTestFixture, ALogPathThatIsNoRegularFileIsNeverDeletedAndAFailedLogIsSaidOnce) {
    buildDataFolder(dataFolder());
    std::ofstream(m_folder / "file") << "in the way";
    ASSERT_EQ(::mkfifo((m_folder / "pipe").c_str(), 0644), 0);
    fs::create_directory(m_folder / "folder");
    // The devices are reached through links of the test's own: a program that deleted its log path would
    // take the link, never the machine's device node.
    fs::create_symlink("/dev/full", m_folder / "full-device");
    fs::create_symlink("/dev/null", m_folder / "null-device");
    struct Case {
        const char* name;
        fs::path path;
        bool said; // one line on standard error
    };
    const Case cases[] = {
        {"folder", m_folder / "folder", true},
        {"named pipe without a reader", m_folder / "pipe", true},
        {"below a file", m_folder / "file" / "vireo.log", true},
        {"a full device", m_folder / "full-device", true},
        {"the null device", m_folder / "null-device", false},
    };
    const fs::path errorFile = m_folder / "errors.txt";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::file_type before = fs::symlink_status(c.path).type();
        const StartupProcessResult result = runWithErrorFile(
            {"-nographic", "-batch-run", "-batch-mode", "-frames", "2", "-logfile", c.path.string()},
            errorFile);
        EXPECT_EQ(result.exitCode, 0) << result.output;
        const std::string errors = startupProcessRead(errorFile);
        expectNoSanitizerReport(result.output + errors);
        EXPECT_EQ(
            startupProcessCount(errors, "Vireo: the log file '" + c.path.string() + "' cannot be written ("),
            c.said ? 1 : 0)
            << errors;
        EXPECT_EQ(fs::symlink_status(c.path).type(), before);
    }
    EXPECT_EQ(startupProcessRead(m_folder / "file"), "in the way");
    EXPECT_EQ(fs::status("/dev/full").type(), fs::file_type::character);
    EXPECT_EQ(fs::status("/dev/null").type(), fs::file_type::character);
}

// The sample-game builder given a folder relative to its working folder.
TEST_F(StartupProcessTestFixture, TheBuilderWritesARelativeFolderAndTheProgramRunsOnIt) {
    const StartupProcessResult built = startupProcessRun({kStartupProcessBuilder, "vireo_content"},
                                                         m_folder / "builder.txt", fs::path(), m_folder);
    ASSERT_EQ(built.exitCode, 0) << built.output;
    EXPECT_TRUE(fs::is_regular_file(dataFolder() / "builtin" / "default_resources")) << built.output;
    const StartupProcessResult result = run({"-nographic", "-batch-run", "-batch-mode", "-frames", "2"});
    EXPECT_EQ(result.exitCode, 0) << result.output;
}

TEST_F(StartupProcessTestFixture, TheFourLetterFolderBesideTheProgramServesWhenTheNamedOneIsMissing) {
    buildDataFolder(m_folder / "game");
    const StartupProcessResult result = run({"-nographic", "-batch-run", "-batch-mode", "-frames", "2"});
    EXPECT_EQ(result.exitCode, 0) << result.output;
    EXPECT_NE(result.output.find("Vireo: data folder '" + startupLineName(m_folder / "game") + "'"),
              std::string::npos)
        << result.output;
}

// The install's folder is named by whoever installed it, with any bytes: one that is not UTF-8 (the script
// runtime takes the assembly's name escaped) and a backslash, which on this system is a byte of the name
// and no separator. The program and its data folder moved there run the sample's scripts as anywhere.
TEST_F(StartupProcessTestFixture, AnInstallFolderNamedWithAnyBytesRunsTheSampleAndItsScripts) {
    buildDataFolder(dataFolder());
    const fs::path built = dataFolder();
    const fs::path program = m_program;
    for (const char* name : {"install\xFF\xFE"
                             "folder",
                             "install\\folder", "back\\slash\xFF"}) {
        const fs::path install = m_folder / name;
        SCOPED_TRACE(install.string());
        fs::create_directory(install);
        fs::rename(program, install / "vireo");
        fs::rename(built, install / "vireo_content");
        m_program = install / "vireo";
        const StartupProcessResult result = run({"-nographic", "-batch-run", "-batch-mode", "-frames", "12"});
        EXPECT_EQ(result.exitCode, 0) << result.output;
        expectNoSanitizerReport(result.output);
        EXPECT_NE(
            result.output.find("Vireo: data folder '" + startupLineName(install / "vireo_content") + "'"),
            std::string::npos)
            << result.output;
        const std::string log = startupProcessRead(install / "vireo_content" / "vireo.log");
        EXPECT_NE(log.find("Loaded the script assemblies: all"), std::string::npos) << log;
        EXPECT_NE(log.find("Spinner: turning Player from time "), std::string::npos) << log;
        EXPECT_NE(log.find("the first scene loaded with 0 errors\n"), std::string::npos) << log;
        // Back in place for the next name.
        fs::rename(install / "vireo", program);
        fs::rename(install / "vireo_content", built);
    }
    m_program = program;
}

// Started from a working folder whose path is not UTF-8 (the script runtime would end the process the first
// time it reads it), the program stops at start-up with a message naming the folder and exit code 1.
TEST_F(StartupProcessTestFixture, AWorkingFolderNamedWithBytesThatAreNotUtf8IsRefusedWithAMessage) {
    buildDataFolder(dataFolder());
    const fs::path working = m_folder / "caf\xE9";
    fs::create_directory(working);
    std::vector<std::string> command = {m_program.string(), "-nographic", "-batch-run",
                                        "-batch-mode",      "-frames",    "2"};
    const StartupProcessResult result =
        startupProcessRun(command, m_folder / "output.txt", fs::path(), working);
    EXPECT_EQ(result.exitCode, 1) << result.output;
    EXPECT_NE(
        result.output.find("The working folder '" + (m_folder / "caf%E9").string() + "' is not UTF-8 text"),
        std::string::npos)
        << result.output;
    EXPECT_EQ(result.output.find("aborted"), std::string::npos) << result.output;
    expectNoSanitizerReport(result.output);
}

TEST_F(StartupProcessTestFixture, MissingOrDamagedDataIsOneStartupErrorAndExitCode1) {
    struct Case {
        const char* name;
        // What is done to the sample's data folder before the run (null: no folder at all).
        void (*damage)(const fs::path& folder);
        const char* expected;
        bool batch;
    };
    const Case cases[] = {
        {"no data folder", nullptr, "The data folder of vireo could not be found", true},
        {"no marker file", [](const fs::path& folder) { fs::remove(folder / "mainData"); },
         "The data folder of vireo could not be found", true},
        {"damaged start-up data",
         [](const fs::path& folder) {
             std::string bytes = startupProcessRead(folder / "mainData");
             bytes.resize(bytes.size() / 3);
             for (size_t i = 0; i < bytes.size(); i += 7) {
                 bytes[i] = static_cast<char>(bytes[i] ^ 0x5A);
             }
             std::ofstream(folder / "mainData", std::ios::binary | std::ios::trunc) << bytes;
         },
         "could not be read: it is damaged or not a package this program reads", true},
        {"start-up data without its managers",
         [](const fs::path& folder) {
             fs::copy_file(folder / "mainShared", folder / "mainData", fs::copy_options::overwrite_existing);
         },
         "lacks the manager of slot 0", true},
        // Not in batch mode: headless shows the errors on the output, never in a window.
        {"no data folder, not in batch mode", nullptr, "The data folder of vireo could not be found", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dataFolder());
        if (c.damage != nullptr) {
            buildDataFolder(dataFolder());
            c.damage(dataFolder());
        }
        std::vector<std::string> options = {"-nographic", "-frames", "2"};
        if (c.batch) {
            options.push_back("-batch-mode");
        }
        const StartupProcessResult result = run(options);
        EXPECT_EQ(result.exitCode, 1) << result.output;
        expectNoSanitizerReport(result.output);
        EXPECT_EQ(startupProcessCount(result.output, "Start-up error: "), 1) << result.output;
        EXPECT_NE(result.output.find(c.expected), std::string::npos) << result.output;
        EXPECT_EQ(result.output.find("Vireo: shut down"), std::string::npos) << result.output;
    }
}

namespace {

// Damage done to one file of the sample's data folder, as a user's copy might suffer it.
void startupProcessTruncate(const fs::path& file) {
    std::string bytes = startupProcessRead(file);
    bytes.resize(bytes.size() / 2);
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

void startupProcessZero(const fs::path& file) {
    const std::string zeros(fs::file_size(file), '\0');
    std::ofstream(file, std::ios::binary | std::ios::trunc) << zeros;
}

void startupProcessGarble(const fs::path& file) {
    std::string bytes(fs::file_size(file), '\0');
    uint32_t state = 0x9E3779B9u;
    for (char& byte : bytes) {
        state = state * 1664525u + 1013904223u;
        byte = static_cast<char>(state >> 24);
    }
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

void startupProcessReplaceByFolder(const fs::path& file) {
    fs::remove(file);
    fs::create_directory(file);
}

void startupProcessReplaceByPipe(const fs::path& file) {
    fs::remove(file);
    ASSERT_EQ(::mkfifo(file.c_str(), 0644), 0);
}

// A link to itself: no one, not even the superuser, can open it.
void startupProcessReplaceByLinkLoop(const fs::path& file) {
    fs::remove(file);
    fs::create_symlink(file.filename(), file);
}

void startupProcessMakeUnreadable(const fs::path& file) {
    fs::permissions(file, fs::perms::none);
}

} // namespace

// A copy of the data folder with one file of the first scene or of its scripts damaged, as a new user might
// have it: the run ends at once with exit code 1, and the error names the file and what is wrong with it.
// A named pipe is refused without being waited on.
TEST_F(StartupProcessTestFixture, DamagedOrMissingContentOfTheFirstSceneOrItsScriptsEndsTheRunNamingTheFile) {
    struct Case {
        const char* name;
        const char* file; // inside the data folder
        void (*damage)(const fs::path& file);
        const char* expected;
        bool needsPermissions; // only meaningful for a user whom file permissions bind
    };
    const char* const sceneNeeds = "The first scene needs the package file '";
    const char* const refused = "', which cannot be read: its header is refused (";
    const char* const assembly = "The script assembly '";
    const char* const runtimeRefused = "' could not be loaded: the script runtime refused it";
    const Case cases[] = {
        {"dependency package truncated", "mainShared", startupProcessTruncate, refused, false},
        {"dependency package zeroed", "mainShared", startupProcessZero, refused, false},
        {"dependency package a folder", "mainShared", startupProcessReplaceByFolder,
         "', which is a folder, not a file", false},
        {"dependency package missing", "mainShared", [](const fs::path& file) { fs::remove(file); },
         "', which is missing", false},
        {"dependency package a named pipe", "mainShared", startupProcessReplaceByPipe,
         "', which is a named pipe, not a regular file", false},
        {"dependency package a link to itself", "mainShared", startupProcessReplaceByLinkLoop,
         "', which cannot be opened: Too many levels of symbolic links", false},
        {"dependency package unreadable", "mainShared", startupProcessMakeUnreadable,
         "', which cannot be opened: Permission denied", true},
        // Sparse: no disk holds its bytes.
        {"dependency package of 4 GiB", "mainShared",
         [](const fs::path& file) { fs::resize_file(file, uint64_t{1} << 32); },
         "', which is 4294967296 bytes, more than the 4294967295 it may hold", false},
        {"game assembly missing", "Managed/VireoGame.dll", [](const fs::path& file) { fs::remove(file); },
         "' is missing", false},
        {"game assembly garbage", "Managed/VireoGame.dll", startupProcessGarble, runtimeRefused, false},
        {"game assembly truncated", "Managed/VireoGame.dll", startupProcessTruncate, runtimeRefused, false},
        {"engine assembly truncated", "Managed/VireoEngine.dll", startupProcessTruncate, runtimeRefused,
         false},
        {"game assembly a named pipe", "Managed/VireoGame.dll", startupProcessReplaceByPipe,
         "' is a named pipe, not a regular file", false},
    };
    const bool permissionsBind = ::geteuid() != 0;
    // One build, a fresh copy of it for each case.
    const fs::path pristine = m_folder / "pristine";
    buildDataFolder(pristine);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needsPermissions && !permissionsBind) {
            // The superuser opens a file whatever its mode; the link loop stands for an unreadable file.
            continue;
        }
        fs::remove_all(dataFolder());
        fs::copy(pristine, dataFolder(), fs::copy_options::recursive);
        const fs::path file = dataFolder() / c.file;
        c.damage(file);
        const StartupProcessResult result = run({"-nographic", "-batch-run", "-batch-mode", "-frames", "2"});
        if (c.needsPermissions) {
            fs::permissions(file, fs::perms::owner_all);
        }
        EXPECT_EQ(result.exitCode, 1) << result.output;
        expectNoSanitizerReport(result.output);
        // Batch mode writes the heading and the errors to standard error.
        const bool isAssembly = std::string(c.file).rfind("Managed/", 0) == 0;
        const std::string heading = isAssembly ? "The game's scripts could not be loaded\n"
                                               : "The game's first scene could not be loaded\n";
        const std::string named =
            std::string(isAssembly ? assembly : sceneNeeds) + file.string() + c.expected;
        EXPECT_NE(result.output.find(heading + named), std::string::npos) << named << "\n" << result.output;
        EXPECT_EQ(result.output.find("The frame limit"), std::string::npos)
            << "no frame runs: " << result.output;
    }
}

TEST_F(StartupProcessTestFixture, InBatchModeTheHeadingAndTheErrorsGoToStandardErrorAndTheLog) {
    // No data folder: the log file is never opened, so the log is the standard output.
    const fs::path errorFile = m_folder / "errors.txt";
    const StartupProcessResult result =
        runWithErrorFile({"-nographic", "-batch-mode", "-frames", "2"}, errorFile);
    EXPECT_EQ(result.exitCode, 1) << result.output;
    const std::string errors = startupProcessRead(errorFile);
    expectNoSanitizerReport(result.output + errors);
    EXPECT_NE(errors.find("The game's data could not be found\nThe data folder of vireo could not be found"),
              std::string::npos)
        << errors;
    EXPECT_EQ(startupProcessCount(errors, "could not be found. It is the folder"), 1) << errors;
    EXPECT_EQ(startupProcessCount(result.output, "Start-up error: The data folder of vireo"), 1)
        << result.output;
    EXPECT_NE(
        result.output.find("Start-up failed: The game's data could not be found\nThe data folder of vireo"),
        std::string::npos)
        << result.output;

    // The fourteen-character batch flag does the same.
    const StartupProcessResult again = runWithErrorFile({"-nographic", "-noninteractive"}, errorFile);
    EXPECT_EQ(again.exitCode, 1) << again.output;
    EXPECT_NE(startupProcessRead(errorFile).find("The game's data could not be found"), std::string::npos);
}

} // namespace vireo

namespace vireo {

namespace {

// One package of the sample, its table changed and written back in place: only values change, so the
// metadata keeps its length and every object stays where it is.
struct StartupProcessPackage {
    std::string bytes;
    PackageLayout layout;
    PackageMetadata metadata;

    // The nth entry (from 0) of a class.
    PackageObjectEntry& entryOfClass(int32_t classId, int nth = 0) {
        for (PackageObjectEntry& entry : metadata.objects) {
            if (entry.classId == classId && nth-- == 0) {
                return entry;
            }
        }
        ADD_FAILURE() << "no entry of class " << classId;
        return metadata.objects[0];
    }

    // Points the one stored reference of holder's data that names (file 0) an entry of class fromClass at
    // the local id to instead.
    void retarget(const PackageObjectEntry& holder, int32_t fromClass, int32_t to) {
        int found = 0;
        for (size_t at = holder.start; at + 8 <= static_cast<size_t>(holder.start + holder.size); ++at) {
            int32_t words[2];
            std::memcpy(words, bytes.data() + at, sizeof(words));
            if (words[0] != 0 || words[1] == 0) {
                continue;
            }
            for (const PackageObjectEntry& entry : metadata.objects) {
                if (entry.localId == words[1] && entry.classId == fromClass) {
                    std::memcpy(bytes.data() + at + 4, &to, sizeof(to));
                    ++found;
                }
            }
        }
        EXPECT_EQ(found, 1) << "references to class " << fromClass;
    }
};

void startupProcessEditPackage(const fs::path& file,
                               const std::function<void(StartupProcessPackage&)>& edit) {
    StartupProcessPackage package;
    package.bytes = startupProcessRead(file);
    FilePagedInput source(String(file.c_str()), 4096, 4);
    ASSERT_EQ(readPackageLayout(source, 0, package.layout), PackageHeaderStatus::kAccepted);
    const auto* table =
        reinterpret_cast<const uint8_t*>(package.bytes.data()) + package.layout.metadataOffset;
    ASSERT_TRUE(parsePackageMetadata(table, package.layout.metadataLength, package.layout, 0, file.c_str(),
                                     package.metadata));
    edit(package);
    DynamicArray<uint8_t> written;
    writePackageMetadata(package.metadata, package.layout.formatVersion, package.layout.bigEndian,
                         package.layout.dataOffset, written);
    ASSERT_EQ(written.size(), package.layout.metadataLength);
    std::memcpy(package.bytes.data() + package.layout.metadataOffset, written.data(), written.size());
    std::ofstream(file, std::ios::binary | std::ios::trunc) << package.bytes;
}

// Every occurrence of a text in a file replaced by one of the same length.
void startupProcessReplaceText(const fs::path& file, const std::string& text, const std::string& by) {
    std::string bytes = startupProcessRead(file);
    int replaced = 0;
    for (size_t at = bytes.find(text); at != std::string::npos; at = bytes.find(text, at + by.size())) {
        bytes.replace(at, text.size(), by);
        ++replaced;
    }
    EXPECT_GT(replaced, 0) << text;
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

std::string startupProcessSummaryLine(int errors) {
    return "the first scene loaded with " + std::to_string(errors) + " errors\n";
}

} // namespace

// The undamaged sample loads with 0 errors (the headless run above); each damage here is reported naming
// the object (and the field of a reference), counted in the summary line, and ends the batch run before
// its first frame with exit code 1; the carry-on option runs the frames and ends with 0.
TEST_F(StartupProcessTestFixture, DamageInsideTheFirstSceneIsReportedCountedAndEndsTheBatchRun) {
    struct Case {
        const char* name;
        void (*damage)(const fs::path& folder);
        std::vector<std::string> expected; // fragments of the error lines
        int errors;
    };
    const Case cases[] = {
        {"an object whose bytes do not match its type",
         [](const fs::path& folder) {
             startupProcessEditPackage(folder / "mainData", [](StartupProcessPackage& package) {
                 package.entryOfClass(Light::kClassId).size += 4;
             });
         },
         {"The stored object of class 'Light' (local id ", "bytes were stored"},
         1},
        {"a class that cannot be made",
         [](const fs::path& folder) {
             startupProcessEditPackage(folder / "mainData", [](StartupProcessPackage& package) {
                 package.entryOfClass(Light::kClassId, 1).classId = 30000;
             });
         },
         {"has the class id 30000, which is no class this program knows; it is not loaded",
          "The Entity stored as local id "},
         3},
        {"a script class not found",
         [](const fs::path& folder) {
             startupProcessReplaceText(folder / "mainShared", "Spinner", "Spinnex");
         },
         {"The script class cannot be found: check that the script compiled and that its class is named like "
          "its file [Spinnex]"},
         1},
        {"a destroyed table entry",
         [](const fs::path& folder) {
             startupProcessEditPackage(folder / "mainData", [](StartupProcessPackage& package) {
                 package.entryOfClass(Texture2D::kClassId).destroyed = 1;
             });
         },
         {"is marked destroyed in its package's table; it is not loaded", "The Material stored as local id "},
         2},
        {"a renderer's material naming a mesh",
         [](const fs::path& folder) {
             startupProcessEditPackage(folder / "mainData", [](StartupProcessPackage& package) {
                 const PackageObjectEntry& renderer = package.entryOfClass(UnskinnedRenderer::kClassId);
                 package.retarget(renderer, Material::kClassId, package.entryOfClass(Mesh::kClassId).localId);
             });
         },
         {"The UnskinnedRenderer stored as local id ", "its field 'materials' names local id ",
          "an object of class 'Mesh' where it takes a 'Material'"},
         1},
        {"a component's owner naming a texture",
         [](const fs::path& folder) {
             startupProcessEditPackage(folder / "mainData", [](StartupProcessPackage& package) {
                 const PackageObjectEntry& camera = package.entryOfClass(Camera::kClassId);
                 package.retarget(camera, Entity::kClassId,
                                  package.entryOfClass(Texture2D::kClassId).localId);
             });
         },
         // The entity that lists the camera takes it back, which is reported too.
         {"The Camera stored as local id ", "its field 'owner' names local id ",
          "an object of class 'Texture2D' where it takes a 'Entity'; the reference is dropped",
          "Component had no entity; it now belongs to the entity that lists it [Camera]"},
         2},
        {"a damaged procedural package",
         [](const fs::path& folder) {
             // The swatch's stored package loses its container magic: its link is refused.
             startupProcessReplaceText(folder / "mainData", "ZEKT", "ZEKX");
         },
         {"The inputs of a procedural material's package could not be learned"},
         1},
        {"the camera destroyed",
         [](const fs::path& folder) {
             startupProcessEditPackage(folder / "mainData", [](StartupProcessPackage& package) {
                 package.entryOfClass(Camera::kClassId).destroyed = 1;
             });
         },
         {"is marked destroyed in its package's table; it is not loaded", "The Entity stored as local id "},
         3},
    };
    const fs::path pristine = m_folder / "pristine";
    buildDataFolder(pristine);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dataFolder());
        fs::copy(pristine, dataFolder(), fs::copy_options::recursive);
        c.damage(dataFolder());
        const StartupProcessResult result = run({"-nographic", "-batch-run", "-batch-mode", "-frames", "3"});
        EXPECT_EQ(result.exitCode, 1) << result.output;
        expectNoSanitizerReport(result.output);
        const std::string log = startupProcessRead(dataFolder() / "vireo.log");
        for (const std::string& fragment : c.expected) {
            EXPECT_NE(log.find(fragment), std::string::npos) << fragment << "\n" << log;
        }
        EXPECT_EQ(startupProcessCount(log, startupProcessSummaryLine(c.errors)), 1) << log;
        EXPECT_NE(result.output.find("The batch run ends: the first scene loaded with " +
                                     std::to_string(c.errors) + " errors"),
                  std::string::npos)
            << result.output;
        EXPECT_EQ(log.find("The frame limit"), std::string::npos) << "no frame runs: " << log;
        EXPECT_NE(log.find("Vireo: shut down"), std::string::npos) << log;
    }

    // Told to carry on, the same run plays its frames and ends as an undamaged one.
    const StartupProcessResult carried =
        run({"-nographic", "-batch-run", "-batch-mode", "-frames", "3", "-batch-ignore-load-errors"});
    EXPECT_EQ(carried.exitCode, 0) << carried.output;
    const std::string log = startupProcessRead(dataFolder() / "vireo.log");
    EXPECT_EQ(startupProcessCount(log, startupProcessSummaryLine(std::rbegin(cases)->errors)), 1) << log;
    EXPECT_NE(log.find("The frame limit of 3 frames is reached"), std::string::npos) << log;
}

} // namespace vireo
