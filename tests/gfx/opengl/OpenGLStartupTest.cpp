// The program on the desktop OpenGL device: the sample game's data folder, then the program run as a
// process with -gfx-opengl for some frames, once without a display (the main window is the window system's
// own and the device draws off screen), once in an X11 window of an Xvfb of the test's own, and once without
// a display behind the threaded front end, the whole device on its render thread. Each run must start the
// device on Mesa, run its frames and shut down cleanly; the render-thread run draws the unthreaded run's
// frames.
#include "host/HostTestSupport.h"
#include "support/XvfbServer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <utility>
#include <vector>

namespace vireo {

namespace {

std::string openGLStartupRead(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace

struct OpenGLStartupCase {
    const char* name;
    bool inX11Window;
    const char* options;
};

// The program's output and log of one run.
struct OpenGLStartupRun {
    int status = -1;
    std::string printed;
    std::string log;
};

// The "Frame draws:" lines of a log, in order: the program logs the counts of its first frame and of every
// frame whose counts differ from the frame before.
std::vector<std::string> openGLStartupDrawCountLines(const std::string& log) {
    std::vector<std::string> lines;
    std::istringstream in(log);
    std::string line;
    while (std::getline(in, line)) {
        const size_t at = line.find("Frame draws:");
        if (at != std::string::npos) {
            lines.push_back(line.substr(at));
        }
    }
    return lines;
}

class OpenGLStartupTest : public testing::TestWithParam<OpenGLStartupCase> {
protected:
    // The sample game's data folder and the program beside it, in a scratch folder of its own.
    OpenGLStartupRun runSampleGame(const std::string& options) {
        auto folder = std::make_unique<HostTestScratch>();
        const std::string data = *folder / "vireo_content";
        const std::string build = std::string(VIREO_SAMPLE_BUILDER_PATH) + " " + data + " > /dev/null";
        OpenGLStartupRun run;
        EXPECT_EQ(std::system(build.c_str()), 0);
        // The program finds its data folder beside itself.
        const std::string program = *folder / "vireo";
        EXPECT_EQ(std::system(("cp " + std::string(VIREO_PROGRAM_PATH) + " " + program).c_str()), 0);
        const std::string output = *folder / "output.txt";
        const std::string command =
            program + " -batch-run -batch-mode -frames 20 -gfx-opengl " + options + " > " + output + " 2>&1";
        run.status = std::system(command.c_str());
        run.printed = openGLStartupRead(output);
        run.log = openGLStartupRead(data + "/vireo.log");
        folders.push_back(std::move(folder));
        return run;
    }

    std::vector<std::unique_ptr<HostTestScratch>> folders;
};

TEST_P(OpenGLStartupTest, TheSampleGameRunsItsFramesOnTheDeviceAndShutsDown) {
    const OpenGLStartupCase& testCase = GetParam();
    HostTestScratch scratch;
    HostTestEnvironment runtime("XDG_RUNTIME_DIR", scratch.path().c_str());
    HostTestEnvironment config("XDG_CONFIG_HOME", scratch.path().c_str());
    HostTestEnvironment logFile("VIREO_LOG_FILE", nullptr);
    std::unique_ptr<XvfbServer> server;
    std::unique_ptr<HostTestEnvironment> display;
    if (testCase.inX11Window) {
        server = std::make_unique<XvfbServer>();
        ASSERT_TRUE(server->start()) << "Xvfb could not be started";
        display = std::make_unique<HostTestEnvironment>("DISPLAY", server->name().c_str());
    } else {
        display = std::make_unique<HostTestEnvironment>("DISPLAY", nullptr);
    }

    const OpenGLStartupRun run = runSampleGame(testCase.options);
    const std::string& printed = run.printed;
    const std::string& log = run.log;
    ASSERT_TRUE(WIFEXITED(run.status)) << printed;
    EXPECT_EQ(WEXITSTATUS(run.status), 0) << printed;
    EXPECT_EQ(printed.find("Sanitizer"), std::string::npos) << printed;
    EXPECT_EQ(printed.find("runtime error"), std::string::npos) << printed;

    const char* expectedInOrder[] = {"Requested graphics renderer: OpenGL (0)", "OpenGL renderer: llvmpipe",
                                     "Installed the start-up data and its first scene",
                                     "The frame limit of 20 frames is reached", "Vireo: shut down"};
    size_t at = 0;
    for (const char* line : expectedInOrder) {
        const size_t found = log.find(line, at);
        EXPECT_NE(found, std::string::npos) << "missing or out of order: " << line << "\n" << log;
        if (found != std::string::npos) {
            at = found;
        }
    }
    EXPECT_EQ(log.find("Start-up error"), std::string::npos) << log;
    // Every operation the frames use is the device's own: no base default reports that it is missing.
    EXPECT_EQ(log.find("Graphics device operation not supported"), std::string::npos) << log;
    EXPECT_EQ(printed.find("Graphics device operation not supported"), std::string::npos) << printed;
    // The context is current on the one thread that draws: no switch of it fails.
    EXPECT_EQ(log.find("cannot make the context"), std::string::npos) << log;
    EXPECT_EQ(log.find("OpenGL: cannot"), std::string::npos) << log;
    EXPECT_EQ(printed.find("OpenGL: cannot"), std::string::npos) << printed;

    const std::vector<std::string> drawCounts = openGLStartupDrawCountLines(log);
    EXPECT_FALSE(drawCounts.empty()) << log;
    // On the render thread the device draws what the main thread draws without it, frame for frame.
    if (std::string(testCase.options).find("-gfx-threaded") != std::string::npos) {
        EXPECT_NE(log.find("Graphics device: rendering on its own thread"), std::string::npos) << log;
        const OpenGLStartupRun unthreaded = runSampleGame("");
        ASSERT_TRUE(WIFEXITED(unthreaded.status)) << unthreaded.printed;
        EXPECT_EQ(drawCounts, openGLStartupDrawCountLines(unthreaded.log)) << log << "\n" << unthreaded.log;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Screens, OpenGLStartupTest,
    testing::Values(OpenGLStartupCase{"WithoutADisplay", false, ""},
                    OpenGLStartupCase{"InAnX11Window", true, ""},
                    OpenGLStartupCase{"WithoutADisplayOnTheRenderThread", false, "-gfx-threaded"},
                    OpenGLStartupCase{"InAnX11WindowOnTheRenderThread", true, "-gfx-threaded"}),
    [](const testing::TestParamInfo<OpenGLStartupCase>& info) { return info.param.name; });

} // namespace vireo
